// The language manager: the language list, language files, switching the
// language of every window, the text-query hook; the font table and the
// scale of all windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include "ui/font_table.h"
#include "ui/language_manager.h"
#include "windows_test_support.h"

namespace ririr {
namespace {

using windows_testing::FixtureSkin;

// Remembers the text it shows each time its text is (re)resolved.
class TextProbe : public CControlUI {
 public:
  // Each (re)resolution of the text appends one entry. The tests clear this before an action and
  // compare it with a one-element vector, so a reload that resolves twice, or not at all, fails
  // the check.
  std::vector<std::string> shown;

 protected:
  void OnTextChanged() override { shown.push_back(DisplayText()); }
};

// A window built from the "XML_LANG" layout. It supplies its own control class so the tests can
// watch text reloads, and both windows of the fixture load the same layout.
class LanguageWindow : public windows_testing::RecordingWindow {
 public:
  std::string GetSkinFile() const override { return "XML_LANG"; }
  // Only the class name "TextProbe", as matched by NameEquals, yields a control here. Every other
  // name returns nullptr.
  CControlUI* CreateControl(std::string_view className) override {
    if (NameEquals(className, "TextProbe")) return new TextProbe;
    return nullptr;
  }
  // Yields nullptr when "probe" is absent or is not a TextProbe. SetUp asserts it is non-null, so
  // the tests can dereference it directly.
  TextProbe* Probe() const { return dynamic_cast<TextProbe*>(FindControl("probe")); }
};

// Creates two windows from the same layout, so each language switch is checked against every live
// window and not only one.
class LanguageTest : public windows_testing::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(first.Create(nullptr, ""));
    ASSERT_TRUE(second.Create(nullptr, ""));
    ASSERT_NE(first.Probe(), nullptr);
    ASSERT_NE(second.Probe(), nullptr);
  }
  // Dereferences the result of FindControl without a check, so it must only be called with names
  // the layout defines.
  std::string Text(const LanguageWindow& window, std::string_view name) const {
    return window.FindControl(name)->GetText();
  }

  // Declared before the windows, so it is built from the fixture skin's list before they are and
  // destroyed after them.
  CLanguageManager language{FixtureSkin() + "Language.config"};
  LanguageWindow first;
  LanguageWindow second;
};

// Index 0 gives the English text and index 1 the German text. The "plain" control has a literal
// text that is not a resource, so it never changes. The "missing" key has no entry and shows the
// key itself.
TEST_F(LanguageTest, SwitchingReloadsTheResourceTextsOfEveryWindow) {
  for (const int index : {0, 1}) {
    first.Probe()->shown.clear();
    second.Probe()->shown.clear();
    ASSERT_TRUE(language.SetLanguage(index));
    const char* hello = index == 0 ? "Hello" : "Hallo";
    for (const LanguageWindow* window : {&first, &second}) {
      EXPECT_EQ(window->Probe()->shown, std::vector<std::string>{hello}) << "reloaded once, in the new language";
      EXPECT_EQ(Text(*window, "text_test"), hello);
      EXPECT_EQ(Text(*window, "plain"), "greeting") << "not a resource text";
      EXPECT_EQ(Text(*window, "missing"), "no_such_key") << "a missing key shows the key";
    }
  }
  EXPECT_EQ(language.CurrentIndex(), 1);
  ASSERT_TRUE(language.CurrentLanguage().has_value());
  EXPECT_EQ(language.CurrentLanguage()->name, "Deutsch");
  EXPECT_EQ(language.CurrentLanguage()->id, 7u);
}

// SetLanguage returns false when the index equals the current one, and the windows are not
// reloaded.
TEST_F(LanguageTest, ApplyingTheCurrentIndexAgainDoesNothing) {
  ASSERT_TRUE(language.SetLanguage(1));
  first.Probe()->shown.clear();
  EXPECT_FALSE(language.SetLanguage(1));
  EXPECT_TRUE(first.Probe()->shown.empty()) << "no reload";
  EXPECT_EQ(Text(first, "text_test"), "Hallo");
}

// Index 2 is listed but its file is absent, while 17 and -3 are outside the three entries. In each
// case SetLanguage still returns true and records the index, but the texts stay in the last
// language that loaded, "Hello". A manager whose list file does not exist accepts index 0 but has
// no current language.
TEST_F(LanguageTest, ALanguageWhoseFileOrEntryIsMissingKeepsTheTexts) {
  ASSERT_TRUE(language.SetLanguage(0));
  for (const int index : {2, 17, -3}) {  // file missing; no such entries
    EXPECT_TRUE(language.SetLanguage(index));
    EXPECT_EQ(language.CurrentIndex(), index);
    EXPECT_EQ(Text(first, "text_test"), "Hello");
  }
  CLanguageManager noList(FixtureSkin() + "no_such.config");
  EXPECT_TRUE(noList.SetLanguage(0));
  EXPECT_FALSE(noList.CurrentLanguage().has_value());
  EXPECT_TRUE(noList.Languages().empty());
}

// The hook is asked once per lookup, in order. A non-empty answer wins over the language file,
// nullopt falls through to the file, and a key the file also lacks comes back as itself. The
// text_test control resolves the key "greeting".
TEST_F(LanguageTest, TheQueryHookAnswersBeforeTheLanguageFile) {
  ASSERT_TRUE(language.SetLanguage(0));
  std::vector<std::string> asked;
  language.SetTextQueryHook([&](std::string_view key) -> std::optional<std::string> {
    asked.emplace_back(key);
    if (key == "greeting") return std::string("Hook greeting");
    return std::nullopt;
  });
  EXPECT_EQ(Text(first, "text_test"), "Hook greeting");
  EXPECT_EQ(language.GetText("message_text_22"), "Delete this profile?");
  EXPECT_EQ(language.GetText("no_such_key"), "no_such_key");
  EXPECT_EQ(asked, (std::vector<std::string>{"greeting", "message_text_22", "no_such_key"}));
}

// Ids 1, 7 and 9 map to their positions 0, 1 and 2. The unknown id 42 maps to 0.
TEST_F(LanguageTest, IndexOfAStoredLanguageId) {
  const struct {
    uint32_t id;
    int index;
  } cases[] = {{1, 0}, {7, 1}, {9, 2}, {42, 0}};
  for (const auto& c : cases) EXPECT_EQ(language.GetLanguageIndexById(c.id), c.index) << c.id;
  const std::vector<LanguageEntry> languages = language.Languages();
  ASSERT_EQ(languages.size(), 3u);
  EXPECT_EQ(languages[1], (LanguageEntry{7, "Deutsch", "lan_de.xml", "Deutsch"}));
}

// Keys are lowercased, so 'a_key' replaces 'A_Key' and the later text "three" wins. Entities are
// decoded (&#10; becomes a newline). Non-Text elements and a Text without a key are dropped.
TEST(LanguageFiles, TextsByKeyWithoutRegardToCase) {
  const auto texts = ParseLanguageFile(
      "<Language name='x'><Text key='A_Key'>one &amp; two</Text><Other/>"
      "<Text key='lines'>first&#10;second</Text><Text key='a_key'>three</Text><Text>no key</Text></Language>");
  ASSERT_TRUE(texts.has_value());
  EXPECT_EQ(*texts, (std::map<std::string, std::string>{{"a_key", "three"}, {"lines", "first\nsecond"}}));
}

// Each input is refused with a non-empty error: empty input, a root other than Language,
// mismatched tags, and non-XML.
TEST(LanguageFiles, FilesThatAreNotLanguageFilesAreRefused) {
  for (const char* xml : {"", "<Texts><Text key='a'>b</Text></Texts>", "<Language><Text key='a'>b</Language>",
                          "not xml at all"}) {
    std::string error;
    EXPECT_FALSE(ParseLanguageFile(xml, &error).has_value()) << xml;
    EXPECT_FALSE(error.empty()) << xml;
  }
}

// A missing field defaults to id 0 or an empty string. The lists refused are: an empty text, a
// root that is not an object, "Language" not being an array, truncated JSON, and no "Language"
// key.
TEST(LanguageFiles, ConfigListsWithMissingFieldsAndBrokenConfigs) {
  const auto list = ParseLanguageConfig(R"({"Language":[{"Language_name":"X"},{"Language_ID":3,"Language_file":"f"}]})");
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0], (LanguageEntry{0, "X", "", ""}));
  EXPECT_EQ((*list)[1], (LanguageEntry{3, "", "f", ""}));
  for (const char* json : {"", "[]", R"({"Language":{}})", R"({"Language":[)", R"({"Other":[]})"}) {
    EXPECT_FALSE(ParseLanguageConfig(json).has_value()) << json;
  }
}

// --- fonts and scale ------------------------------------------------------------------

TEST(FontTable, SizesAndStylesPerIdAtTwoScales) {
  CFontTable table;
  const struct {
    int id;
    int at96;
    int at144;
    bool bold;
    bool underline;
  } cases[] = {
      {-1, 14, 21, false, false}, {0, 15, 23, false, false}, {1, 14, 21, false, true},  {2, 18, 27, false, false},
      {3, 30, 45, false, false},  {4, 16, 24, false, false}, {5, 20, 30, false, false}, {6, 22, 33, false, false},
      {7, 14, 21, false, false},  {8, 12, 18, false, false}, {9, 11, 17, false, false}, {10, 10, 15, false, false},
      {11, 28, 42, false, false}, {50, 18, 27, true, false}, {12, 14, 21, false, false},
  };
  // Each size at 144 is the size at 96 times 1.5 with halves rounded up: 15 gives 23 and 11 gives
  // 17. The unknown ids -1 and 12 get 14 px, the same as id 7. Only id 50 is bold and only id 1 is
  // underlined.
  for (const auto& c : cases) {
    const QFont small = table.Font(c.id, 96);
    const QFont large = table.Font(c.id, 144);
    EXPECT_EQ(small.pixelSize(), c.at96) << c.id;
    EXPECT_EQ(large.pixelSize(), c.at144) << c.id;
    EXPECT_EQ(small.bold(), c.bold) << c.id;
    EXPECT_EQ(small.underline(), c.underline) << c.id;
    EXPECT_EQ(small.family(), table.Family()) << c.id;
  }
}

// An unknown family falls back to the application font. A name matched regardless of case comes
// back in the installed spelling: front().toUpper() resolves to front().
TEST(FontTable, TheFaceMapsToAnInstalledFamily) {
  const QStringList installed = QFontDatabase::families();
  const CFontTable table;
  EXPECT_TRUE(installed.contains(table.Family()) || table.Family() == QApplication::font().family());
  EXPECT_EQ(CFontTable::ResolveFamily({"No Such Family At All"}), QApplication::font().family());
  if (!installed.isEmpty()) {
    EXPECT_EQ(CFontTable::ResolveFamily({"No Such Family At All", installed.front().toUpper()}), installed.front());
  }
}

// The pairs are directional: 3 to 1 rebuilds but 1 to 4 does not, and 0 to 4 rebuilds while 3 to 4
// and 4 to 3 do not.
TEST(FontTable, LanguageChangesThatRebuildTheFonts) {
  const struct {
    int from;
    int to;
    bool rebuilds;
  } cases[] = {{-1, 3, true}, {3, 0, true}, {3, 1, true}, {3, 2, true}, {3, 15, true}, {15, 4, true},
               {2, 4, true},  {0, 4, true}, {3, 4, false}, {1, 4, false}, {4, 3, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(CFontTable::LanguageChangeRebuildsFonts(c.from, c.to), c.rebuilds) << c.from << " -> " << c.to;
  }
}

// The first .ttf found under /usr/share/fonts is copied under a private font's name, and a junk
// file takes another font's name. Only the real font counts, so the first load returns 1. A second
// load of the same folder, written with a trailing slash, registers nothing.
TEST(FontTable, PrivateFontsAreRegisteredOnceAndMissingOnesSkipped) {
  QString source;
  for (QDirIterator it("/usr/share/fonts", {"*.ttf"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    source = it.next();
    break;
  }
  if (source.isEmpty()) GTEST_SKIP() << "no TrueType font on this system to stand in for a private font";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QFile::copy(source, folder.filePath("Galdor-Regular.otf")));
  QFile junk(folder.filePath("Simplified_Chinese.ttf"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a font");
  junk.close();

  CFontTable table;
  EXPECT_EQ(table.LoadPrivateFonts(folder.path().toStdString()), 1);  // the other two files are missing
  EXPECT_EQ(table.LoadPrivateFonts(folder.path().toStdString() + "/"), 0);
}

class ScaleTest : public LanguageTest {};

// The "big" control uses the 30 px font. At 144 the 400×300 windows become 600×450 and "big"
// becomes 45 px. A scale of 100 is refused and leaves 144 in place. The final reset to 96 keeps
// later tests unscaled.
TEST_F(ScaleTest, ANewScaleResizesEveryWindowAndItsFonts) {
  CFontTable table;
  table.Install();
  table.Rebuild();
  EXPECT_EQ(first.FindControl("big")->font().pixelSize(), 30);
  EXPECT_TRUE(first.FindControl("bold")->font().bold());

  ASSERT_TRUE(ApplyScaleToAllWindows(144));
  for (const LanguageWindow* window : {&first, &second}) {
    EXPECT_EQ(window->GetDPI(), 144);
    EXPECT_EQ(window->size(), QSize(600, 450));
    EXPECT_EQ(window->FindControl("big")->font().pixelSize(), 45);
    EXPECT_EQ(window->FindControl("text_test")->height(), 45);
  }
  EXPECT_FALSE(ApplyScaleToAllWindows(100));
  EXPECT_EQ(first.GetDPI(), 144);
  ASSERT_TRUE(ApplyScaleToAllWindows(96));
  EXPECT_EQ(second.size(), QSize(400, 300));
}

// The destroyed window's pointer is only compared, never dereferenced, once IsWindowAlive reports
// it gone. AllWindows lists each live window exactly once.
TEST_F(ScaleTest, TheRegistryListsTheWindowsThatExist) {
  first.SetWindowText("first window");
  EXPECT_EQ(FindWindowByTitle("first window"), &first);
  const WindowImplBase* gone = nullptr;
  {
    LanguageWindow temporary;
    gone = &temporary;
    EXPECT_TRUE(IsWindowAlive(gone));
  }
  EXPECT_FALSE(IsWindowAlive(gone));
  const auto windows = AllWindows();
  EXPECT_EQ(std::count(windows.begin(), windows.end(), &first), 1);
  EXPECT_EQ(std::count(windows.begin(), windows.end(), &second), 1);
}

}  // namespace
}  // namespace ririr
