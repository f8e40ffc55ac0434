// Pictures outside the skin folder: an absolute path is taken whole as the
// image's file (whatever it holds), drawn from where it is, and read again
// once forgotten.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>

#include "support/temp_folder.h"
#include "ui/control.h"
#include "ui/resource_manager.h"
#include "ui/ui_types.h"

namespace ririr {
namespace {

std::string SavePicture(const std::string& path, QColor colour) {
  QImage image(8, 6, QImage::Format_ARGB32);
  image.fill(colour);
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  return path;
}

TEST(ImagePath, AnAbsolutePathIsTakenWholeAsTheFile) {
  for (const std::string path : {"/home/user/wall.png", "/home/user/a file='b.png' corner='1,1,1,1'.png",
                                 "/tmp/trailing blank.png ", "/tmp/back\\slash.png"}) {
    const ImageSpec spec = ParseImageSpec(path);
    EXPECT_EQ(spec.file, path);
    EXPECT_FALSE(spec.source.has_value());
    EXPECT_EQ(spec.corner, Edges{});
  }
  // Skin-relative references are read as before.
  EXPECT_EQ(ParseImageSpec(" common/base1.png ").file, "common/base1.png");
  EXPECT_EQ(ParseImageSpec("file='a.png' source='0,0,2,2'").file, "a.png");
}

TEST(ImagePath, APictureOutsideTheSkinFolderIsDrawnAndReadAgainOnceForgotten) {
  testing::TempFolder folder;
  CResourceManager& resources = CResourceManager::Instance();
  const std::string previousSkin = resources.GetSkinFolder();
  resources.SetSkinFolder(folder.Path() + "skin/");
  const std::string path = SavePicture(folder.Path() + "own picture.png", QColor(10, 200, 30));

  CControlUI control;
  control.resize(8, 6);
  control.SetBkImage(path);
  EXPECT_EQ(control.grab().toImage().pixelColor(4, 3), QColor(10, 200, 30));

  SavePicture(path, QColor(200, 10, 30));
  EXPECT_EQ(resources.LoadImage(path).toImage().pixelColor(4, 3), QColor(10, 200, 30));  // cached
  resources.ForgetImage(path);
  EXPECT_EQ(resources.LoadImage(path).toImage().pixelColor(4, 3), QColor(200, 10, 30));
  resources.ForgetImage(path);

  // A backslash in an absolute path is part of a name, not a separator.
  const std::string slashed = SavePicture(folder.Path() + "back\\slash.png", QColor(1, 2, 250));
  EXPECT_EQ(resources.SkinPath(slashed), slashed);
  EXPECT_EQ(resources.LoadImage(slashed).toImage().pixelColor(0, 0), QColor(1, 2, 250));
  resources.ForgetImage(slashed);
  EXPECT_EQ(resources.SkinPath("common\\base1.png"), folder.Path() + "skin/common/base1.png");
  resources.SetSkinFolder(previousSkin);
}

}  // namespace
}  // namespace ririr
