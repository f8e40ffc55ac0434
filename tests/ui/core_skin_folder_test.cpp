// The skin read from a program folder whatever bytes its path holds: the
// kernel takes any bytes but "/" and NUL in a file name, and a folder named
// in a legacy encoding (such as Latin-1 "é", the single byte 0xE9) is not
// valid UTF-8.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_reader.h"
#include "support/temp_folder.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

using testing::TempFolder;

class NoCustomControls : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(std::string_view) override { return nullptr; }
};

// Puts the style sheet and the skin folder back as the other tests expect.
struct SkinGuard {
  ~SkinGuard() {
    qApp->setStyleSheet(QString());
    CResourceManager::Instance().SetSkinFolder({});
  }
};

TEST(SkinFolder, LoadsFromAProgramFolderWhateverBytesItsNameHolds) {
  const std::string shippedSkin = std::string(RIRIR_FIXTURES_DIR) + "/../../data/skin";
  const std::string layoutFixture = std::string(RIRIR_FIXTURES_DIR) + "/skin_core";
  std::string shippedStyle;
  ASSERT_EQ(ReadRegularFile(shippedSkin + "/style.qss", kJsonFileLimit, shippedStyle), FileReadResult::kOk);

  const char* const programFolders[] = {
      "Ririr ezudoror",
      "Ririr caf\xC3\xA9",  // "é" in UTF-8
      "Ririr caf\xE9",      // "é" in Latin-1: not UTF-8
      "Ririr \xFF\xFE",     // bytes that no UTF-8 text holds
  };
  for (const char* programFolder : programFolders) {
    SCOPED_TRACE(programFolder);
    TempFolder temp;
    const std::string program = temp.Path() + programFolder + "/";
    const std::string skin = program + "skin/";
    std::error_code error;
    std::filesystem::create_directories(program, error);
    ASSERT_FALSE(error) << error.message();
    std::filesystem::copy(shippedSkin, skin, std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    std::filesystem::copy(layoutFixture, program + "layouts", std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    SkinGuard guard;
    CResourceManager& resources = CResourceManager::Instance();

    // The style sheet and the images of the skin.
    ASSERT_TRUE(resources.UseSkin(skin));
    EXPECT_EQ(resources.GetSkinFolder(), skin);
    EXPECT_EQ(qApp->styleSheet().toStdString(), shippedStyle);
    const QPixmap icon = resources.LoadImage("common\\device_ico\\ms_device_selected.png");
    EXPECT_FALSE(icon.isNull());

    // A layout found through res.xml, with a file it includes.
    resources.SetSkinFolder(program + "layouts");
    NoCustomControls callback;
    CPaintManagerUI manager;
    std::unique_ptr<CControlUI> root(CDialogBuilder::Create("XML_PANEL", &callback, &manager));
    ASSERT_NE(root, nullptr) << CDialogBuilder::LastError();
    manager.AttachRoot(root.get());
    EXPECT_EQ(root->GetName(), "panel_root");
    EXPECT_NE(manager.FindControl("part_child"), nullptr);
  }
}

}  // namespace
}  // namespace ririr
