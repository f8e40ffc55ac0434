// What the skin layer does with skin and language files that cannot be
// used: a FIFO (or folder) where a file belongs is refused at once instead
// of blocking start-up, the language list refuses JSON nested past the
// parser's limit without throwing, and a layout nested absurdly deep builds
// its first levels and the rest of the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/file_reader.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/language_manager.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "windows_test_support.h"

namespace ririr {
namespace {

using testing::LogCapture;
using testing::TempFolder;

// Runs `load` on this thread (controls belong to the UI thread) under a
// watchdog. Should the load block on the FIFO, the watchdog opens the
// FIFO's write end and closes it again, which ends the blocked open or read
// with an end of file, so the test fails instead of hanging.
bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& load) {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool fired = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
    fired = true;
    while (!done) {
      lock.unlock();
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      lock.lock();
      changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; });
    }
  });
  load();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  changed.notify_all();
  watchdog.join();
  return !fired;
}

class SkinFilesTest : public windows_testing::WindowsTest {
 protected:
  void TearDown() override {
    CResourceManager::Instance().SetSkinFolder(windows_testing::FixtureSkin());
    WindowsTest::TearDown();
  }
  CPaintManagerUI manager;
};

struct FifoCase {
  const char* file;  // the file name the FIFO takes in an empty skin folder
  // Loads through the code under test; returns whether the load reported
  // the file as unusable.
  std::function<bool(const std::string& folder)> load;
};

TEST_F(SkinFilesTest, AFifoInPlaceOfAFileIsRefusedWithoutBlocking) {
  const FifoCase cases[] = {
      {"Language.config",
       [](const std::string& folder) { return CLanguageManager(folder + "Language.config").Languages().empty(); }},
      {"lan_en.xml",
       [](const std::string& folder) { return !CLanguageManager(folder + "x.config").LoadLanguageFile(folder + "lan_en.xml"); }},
      {"layout.xml",
       [this](const std::string& folder) {
         CResourceManager::Instance().SetSkinFolder(folder);
         std::unique_ptr<CControlUI> root(CDialogBuilder::Create("layout.xml", nullptr, &manager));
         return root == nullptr && !CDialogBuilder::LastError().empty();
       }},
      {"res.xml",
       [](const std::string& folder) {
         CResourceManager::Instance().SetSkinFolder(folder);
         return CResourceManager::Instance().ResolveLayout("XML_MAIN") == folder + "XML_MAIN";
       }},
      {"style.qss", [](const std::string& folder) { return !CResourceManager::Instance().UseSkin(folder); }},
  };
  for (const FifoCase& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder temp;
    const std::string fifo = temp.Path() + c.file;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    LogCapture log;
    bool refused = false;
    EXPECT_TRUE(ReturnsWithoutAWriter(fifo, [&] { refused = c.load(temp.Path()); })) << "blocked on " << fifo;
    EXPECT_TRUE(refused);
    EXPECT_TRUE(log.Contains(fifo)) << "a log line names the file";
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left where it is";
  }
}

TEST_F(SkinFilesTest, ALanguageListNestedTooDeeplyIsRefusedAndLeftInPlace) {
  const std::string deep[] = {std::string(1200, '['), "{\"Language\":" + std::string(1200, '[')};
  for (const std::string& text : deep) {
    SCOPED_TRACE(text.substr(0, 20));
    std::optional<std::vector<LanguageEntry>> parsed;
    EXPECT_NO_THROW(parsed = ParseLanguageConfig(text));
    EXPECT_FALSE(parsed.has_value());

    TempFolder temp;
    const std::string path = temp.Path() + "Language.config";
    ASSERT_TRUE(WriteFileAtomically(path, text));
    LogCapture log;
    CLanguageManager language(path);
    EXPECT_NO_THROW(EXPECT_TRUE(language.Languages().empty()));
    EXPECT_NO_THROW(EXPECT_TRUE(language.SetLanguage(0)));
    EXPECT_FALSE(language.CurrentLanguage().has_value());
    EXPECT_EQ(language.GetLanguageIndexById(1), 0);
    EXPECT_TRUE(log.Contains(path)) << "a log line names the file";
    // The list lives in the read-only defaults: it is never renamed.
    std::string kept;
    ASSERT_EQ(ReadRegularFile(path, kSettingsFileLimit, kept), FileReadResult::kOk);
    EXPECT_EQ(kept, text);
  }
}

// The length of the chain of first children from `control` down.
int ChainLength(CControlUI* control) {
  int length = 0;
  while (control != nullptr) {
    ++length;
    auto* container = qobject_cast<CContainerUI*>(control);
    control = container != nullptr && container->GetCount() > 0 ? container->GetItemAt(0) : nullptr;
  }
  return length;
}

TEST_F(SkinFilesTest, LayoutNestingIsCappedAndTheRestOfTheFileBuilds) {
  constexpr int kLevels = 5000;
  std::string xml = "<VerticalLayout name=\"root\">";
  for (int i = 0; i < kLevels; ++i) xml += "<VerticalLayout>";
  xml += "<Label name=\"deepest\"/>";
  for (int i = 0; i < kLevels; ++i) xml += "</VerticalLayout>";
  xml += "<Label name=\"after\"/></VerticalLayout>";
  TempFolder temp;
  ASSERT_TRUE(WriteFileAtomically(temp.Path() + "deep.xml", xml));
  CResourceManager::Instance().SetSkinFolder(temp.Path());

  LogCapture log;
  std::unique_ptr<CControlUI> root(CDialogBuilder::Create("deep.xml", nullptr, &manager));
  ASSERT_NE(root, nullptr) << CDialogBuilder::LastError();
  manager.AttachRoot(root.get());
  EXPECT_EQ(ChainLength(root.get()), CDialogBuilder::kMaxNesting);
  EXPECT_EQ(manager.FindControl("deepest"), nullptr);
  CControlUI* after = manager.FindControl("after");
  ASSERT_NE(after, nullptr) << "the elements after the deep branch are built";
  EXPECT_EQ(after->GetParentControl(), root.get());
  EXPECT_EQ(qobject_cast<CContainerUI*>(root.get())->GetCount(), 2);
  EXPECT_EQ(log.CountContaining(temp.Path() + "deep.xml"), 1) << "one log line names the file";
}

TEST_F(SkinFilesTest, IncludedLayoutsCountTowardsTheSameCap) {
  // Each file nests 40 levels and includes the next one inside its deepest level.
  TempFolder temp;
  for (int file = 0; file < 3; ++file) {
    std::string xml;
    for (int i = 0; i < 40; ++i) xml += "<VerticalLayout>";
    if (file < 2) xml += "<Include source=\"part" + std::to_string(file + 1) + ".xml\"/>";
    for (int i = 0; i < 40; ++i) xml += "</VerticalLayout>";
    ASSERT_TRUE(WriteFileAtomically(temp.Path() + "part" + std::to_string(file) + ".xml", xml));
  }
  CResourceManager::Instance().SetSkinFolder(temp.Path());
  std::unique_ptr<CControlUI> root(CDialogBuilder::Create("part0.xml", nullptr, &manager));
  ASSERT_NE(root, nullptr) << CDialogBuilder::LastError();
  EXPECT_EQ(ChainLength(root.get()), CDialogBuilder::kMaxNesting);
}

}  // namespace
}  // namespace ririr
