/*
 * Tests the macro folder operations behind the editor: name rules, and adding, renaming, deleting,
 * importing and exporting macros through the macro.config list with one events file per
 * identifier. They also cover rewriting key assignments after a delete and the row edits of an
 * event list. Most operation tests first take a snapshot of the list text and the set of file
 * names, then compare after a refusal or failure, so a failed call must leave the folder exactly
 * as it was. FailingWrites and ReadOnlyFolder force the write failures. The permission tests skip
 * under root, because file modes do not stop root.
 */
#include "macro/macro_editing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "macro/macro_files.h"
#include "platform/atomic_file.h"
#include "profile/json_file.h"
#include "support/text_file.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

namespace ririr::macro {
namespace {

using testing::FailingWrites;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Every file name in the folder.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  // Only the names are compared, not the contents; before-and-after sets show that no file was
  // created or left behind.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Writes a list of {name, guid} entries and an events file for each.
void WriteList(const std::string& folder, const std::vector<MacroListEntry>& entries) {
  // The list is written first, then one events file per entry holding a single event, so every
  // entry has a saved file with known bytes.
  ASSERT_TRUE(WriteMacroList(folder, entries));
  for (const MacroListEntry& entry : entries) {
    ASSERT_TRUE(WriteMacroFile(folder, entry.name, entry.guid, {{10, 4, true, 300}}));
  }
}

std::vector<MacroListEntry> Entries(const std::vector<std::string>& names) {
  std::vector<MacroListEntry> entries;
  // Identifiers share one fixed prefix and end in 100 + i, so they are distinct, and each position
  // equals the entry's index in the list.
  for (size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], "2020_01_01_00_00_00_" + std::to_string(100 + i), i});
  return entries;
}

std::vector<std::string> NamesOf(const std::string& folder) {
  std::vector<std::string> names;
  // Goes through ReadMacroList, which drops list slots that are not usable entries, as the
  // AddMacro tests below show.
  for (const MacroListEntry& entry : ReadMacroList(folder)) names.push_back(entry.name);
  return names;
}

// Makes a folder read-only for the life of the object.
class ReadOnlyFolder {
 public:
  // Mode 0555 removes write permission, so creating, replacing or removing files inside the folder
  // fails. The destructor restores 0755 so the folder can be cleaned up afterwards. Copying is
  // deleted so that only one object restores the mode.
  explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) { ::chmod(path_.c_str(), 0555); }
  ~ReadOnlyFolder() { ::chmod(path_.c_str(), 0755); }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::string path_;
};

// ---- Names ----

TEST(MacroNames, CompareWithoutRegardToCase) {
  EXPECT_TRUE(SameMacroName("Macro_1", "mACRO_1"));
  // Case folding applies to whole names only: macro_1 does not match macro_10 as a prefix.
  EXPECT_FALSE(SameMacroName("macro_1", "macro_10"));
  EXPECT_FALSE(SameMacroName("macro_1", "macro_2"));
  EXPECT_TRUE(IsBlankMacroName(""));
  EXPECT_TRUE(IsBlankMacroName(" \t "));
  EXPECT_FALSE(IsBlankMacroName(" a "));
  // Picks the lowest unused number, ignoring case: with 1, 2 and 4 taken, the result is macro_3.
  EXPECT_EQ(FreeDefaultMacroName({"macro_1", "MACRO_2", "macro_4"}), "macro_3");
  // The suffix counts from (1) and is also compared without case, so RELOAD(1) blocks (1) and the
  // result is Reload(2).
  EXPECT_EQ(FreeMacroNameVariant("Reload", {"reload", "RELOAD(1)"}), "Reload(2)");
  // Reload2 has no parentheses and is a different name, so the bare name is still free.
  EXPECT_EQ(FreeMacroNameVariant("Reload", {"Reload2"}), "Reload");
}

// ---- Add ----

TEST(AddMacro, IntoAnEmptyFolderWritesTheFileAndTheList) {
  TempFolder folder;
  const MacroListChange change = AddMacro(folder.Path());
  ASSERT_EQ(change.result, MacroListResult::kOk);
  EXPECT_EQ(change.name, "macro_1");
  EXPECT_EQ(change.index, 0u);
  const std::vector<MacroListEntry> expected = {{"macro_1", change.guid, 0}};
  EXPECT_EQ(ReadMacroList(folder.Path()), expected);
  const std::optional<std::string> path = MacroFilePath(folder.Path(), change.guid);
  ASSERT_TRUE(path);
  EXPECT_TRUE(Exists(*path));
  // The new macro has a file on disk, but that file holds no events.
  EXPECT_TRUE(ReadMacroEvents(folder.Path(), change.guid).empty());
  // The identifier has the timestamp form.
  EXPECT_EQ(change.guid.size(), std::string("2023_05_17_14_03_09_042").size());
}

TEST(AddMacro, TakesTheFirstFreeNumberWithoutRegardToCase) {
  TempFolder folder;
  WriteList(folder.Path(), Entries({"macro_1", "Macro_2", "MACRO_4"}));
  const MacroListChange change = AddMacro(folder.Path());
  ASSERT_EQ(change.result, MacroListResult::kOk);
  EXPECT_EQ(change.name, "macro_3");
  // The index is the new entry's position at the end of the list, not the number in its name.
  EXPECT_EQ(change.index, 3u);
  EXPECT_EQ(NamesOf(folder.Path()), (std::vector<std::string>{"macro_1", "Macro_2", "MACRO_4", "macro_3"}));
}

TEST(AddMacro, KeepsUnusableEntriesSoThatMacroIndexesStay) {
  TempFolder folder;
  // The middle slot is a bare number: ReadMacroList skips it, but the list still keeps it as a
  // slot.
  WriteText(folder.Path() + "macro.config",
            R"({"MacroInfo":[{"MacroName":"a","Guid":"g1"}, 7, {"MacroName":"c","Guid":"g3"}]})");
  const MacroListChange change = AddMacro(folder.Path());
  ASSERT_EQ(change.result, MacroListResult::kOk);
  // The new entry lands in slot 3 because the unusable slot is still counted.
  EXPECT_EQ(change.index, 3u);
  const std::vector<MacroListEntry> entries = ReadMacroList(folder.Path());
  ASSERT_EQ(entries.size(), 3u);
  // position keeps the raw slot number, so c stays at 2 and indexes that refer to it still reach
  // it.
  EXPECT_EQ(entries[1].position, 2u);
  EXPECT_EQ(entries[2].position, 3u);
}

TEST(AddMacro, RefusedAtFiftyMacros) {
  TempFolder folder;
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) names.push_back("m" + std::to_string(i));
  ASSERT_TRUE(WriteMacroList(folder.Path(), Entries(names)));
  const std::string before = ReadText(MacroListPath(folder.Path()));
  // At fifty entries nothing is written: the list text is unchanged and macro.config is the only
  // file, since WriteMacroList writes no events files.
  EXPECT_EQ(AddMacro(folder.Path()).result, MacroListResult::kLimitReached);
  EXPECT_EQ(ReadText(MacroListPath(folder.Path())), before);
  EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"macro.config"});

  // One fewer is still taken.
  names.pop_back();
  ASSERT_TRUE(WriteMacroList(folder.Path(), Entries(names)));
  // Forty-nine entries still accept one more, which brings the list to exactly fifty.
  EXPECT_EQ(AddMacro(folder.Path()).result, MacroListResult::kOk);
  EXPECT_EQ(ReadMacroList(folder.Path()).size(), 50u);
}

TEST(AddMacro, NeverReusesAnIdentifierTheListNames) {
  TempFolder folder;
  std::set<std::string> guids;
  for (int i = 0; i < 5; ++i) {
    const MacroListChange change = AddMacro(folder.Path());
    ASSERT_EQ(change.result, MacroListResult::kOk);
    // Five adds run back to back, and each must still get an identifier not used before.
    EXPECT_TRUE(guids.insert(change.guid).second) << change.guid;
  }
  EXPECT_EQ(NamesOf(folder.Path()), (std::vector<std::string>{"macro_1", "macro_2", "macro_3", "macro_4", "macro_5"}));
}

TEST(AddMacro, AFailedListWriteRemovesTheNewFileAgain) {
  TempFolder folder;
  WriteList(folder.Path(), Entries({"macro_1"}));
  const std::string before = ReadText(MacroListPath(folder.Path()));
  const std::set<std::string> files = FilesIn(folder.Path());
  {
    // With the list write failing, the test expects any events file made for the new macro to be
    // removed again, so the file set matches the earlier snapshot.
    FailingWrites failing("macro.config");
    EXPECT_EQ(AddMacro(folder.Path()).result, MacroListResult::kWriteFailed);
  }
  EXPECT_EQ(ReadText(MacroListPath(folder.Path())), before);
  EXPECT_EQ(FilesIn(folder.Path()), files);
}

TEST(AddMacro, AFailedMacroFileWriteLeavesTheListAlone) {
  TempFolder folder;
  WriteList(folder.Path(), Entries({"macro_1"}));
  const std::string before = ReadText(MacroListPath(folder.Path()));
  {
    FailingWrites failing(".mac");
    // When the events file cannot be written, the list must stay as it was, so no entry ever names
    // a file that was never made.
    EXPECT_EQ(AddMacro(folder.Path()).result, MacroListResult::kWriteFailed);
  }
  EXPECT_EQ(ReadText(MacroListPath(folder.Path())), before);
}

TEST(AddMacro, AMalformedListIsKeptAsideNotOverwritten) {
  TempFolder folder;
  WriteText(folder.Path() + "macro.config", "{ not json");
  // An unparseable list does not block adding: its text moves unchanged to macro.config.bad, and a
  // fresh list starts with macro_1.
  const MacroListChange change = AddMacro(folder.Path());
  ASSERT_EQ(change.result, MacroListResult::kOk);
  EXPECT_EQ(ReadText(folder.Path() + "macro.config.bad"), "{ not json");
  EXPECT_EQ(NamesOf(folder.Path()), std::vector<std::string>{"macro_1"});
}

TEST(AddMacro, AnUnreadableListChangesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempFolder folder;
  WriteList(folder.Path(), Entries({"macro_1"}));
  ::chmod(MacroListPath(folder.Path()).c_str(), 0200);
  const std::set<std::string> files = FilesIn(folder.Path());
  // Unlike a malformed list, an unreadable one returns kListUnreadable and creates nothing: no
  // .bad copy and no events file.
  EXPECT_EQ(AddMacro(folder.Path()).result, MacroListResult::kListUnreadable);
  EXPECT_EQ(FilesIn(folder.Path()), files);
  ::chmod(MacroListPath(folder.Path()).c_str(), 0644);
  EXPECT_EQ(NamesOf(folder.Path()), std::vector<std::string>{"macro_1"});
}

// ---- Rename ----

TEST(RenameMacro, Cases) {
  struct Case {
    size_t index;
    std::string name;
    MacroListResult result;
    std::vector<std::string> names;  // the list afterwards
  };
  // Every case starts from a fresh folder holding macro_1, macro_2 and Fire; each refusal must
  // leave those names as they were.
  const std::vector<Case> cases = {
      {1, "Reload", MacroListResult::kOk, {"macro_1", "Reload", "Fire"}},
      {1, "宏 二", MacroListResult::kOk, {"macro_1", "宏 二", "Fire"}},
      {1, "FIRE", MacroListResult::kNameInUse, {"macro_1", "macro_2", "Fire"}},
      {1, "Macro_2", MacroListResult::kNameInUse, {"macro_1", "macro_2", "Fire"}},  // its own name counts too
      {1, "", MacroListResult::kNameEmpty, {"macro_1", "macro_2", "Fire"}},
      {1, "  \t", MacroListResult::kNameEmpty, {"macro_1", "macro_2", "Fire"}},
      {3, "Other", MacroListResult::kNoSuchMacro, {"macro_1", "macro_2", "Fire"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteList(folder.Path(), Entries({"macro_1", "macro_2", "Fire"}));
    const MacroListChange change = RenameMacro(folder.Path(), c.index, c.name);
    EXPECT_EQ(change.result, c.result);
    EXPECT_EQ(NamesOf(folder.Path()), c.names);
    // change.name is only checked on success, where it must equal the requested name.
    if (c.result == MacroListResult::kOk) {
      EXPECT_EQ(change.name, c.name);
    }
  }
}

TEST(RenameMacro, TheMacroFileKeepsItsOldNameUntilSaved) {
  TempFolder folder;
  WriteList(folder.Path(), Entries({"macro_1"}));
  const std::string guid = ReadMacroList(folder.Path())[0].guid;
  const std::string file = ReadText(*MacroFilePath(folder.Path(), guid));
  // Renaming rewrites only the list; the events file keeps its bytes, including its stored name.
  ASSERT_EQ(RenameMacro(folder.Path(), 0, "Reload").result, MacroListResult::kOk);
  EXPECT_EQ(ReadText(*MacroFilePath(folder.Path(), guid)), file);
}

// ---- Delete ----

TEST(DeleteMacro, RemovesTheEntryThenItsFile) {
  TempFolder folder;
  WriteList(folder.Path(), Entries({"a", "b", "c"}));
  const std::vector<MacroListEntry> before = ReadMacroList(folder.Path());
  const MacroListChange change = DeleteMacro(folder.Path(), 1);
  ASSERT_EQ(change.result, MacroListResult::kOk);
  EXPECT_EQ(change.index, 1u);
  EXPECT_EQ(change.name, "b");
  EXPECT_EQ(NamesOf(folder.Path()), (std::vector<std::string>{"a", "c"}));
  // The file of the deleted entry is gone, while the files of its neighbours remain.
  EXPECT_FALSE(Exists(*MacroFilePath(folder.Path(), before[1].guid)));
  EXPECT_TRUE(Exists(*MacroFilePath(folder.Path(), before[0].guid)));
  EXPECT_TRUE(Exists(*MacroFilePath(folder.Path(), before[2].guid)));
  // Only two entries remain after the delete, so index 2 is now past the end.
  EXPECT_EQ(DeleteMacro(folder.Path(), 2).result, MacroListResult::kNoSuchMacro);
}

TEST(DeleteMacro, AFailedListWriteKeepsTheFile) {
  TempFolder folder;
  WriteList(folder.Path(), Entries({"a", "b"}));
  const std::string listBefore = ReadText(MacroListPath(folder.Path()));
  const std::set<std::string> files = FilesIn(folder.Path());
  {
    FailingWrites failing("macro.config");
    // The list write fails, so the entry stays listed and its file must stay too: neither the list
    // text nor the file set changes.
    EXPECT_EQ(DeleteMacro(folder.Path(), 0).result, MacroListResult::kWriteFailed);
  }
  EXPECT_EQ(ReadText(MacroListPath(folder.Path())), listBefore);
  EXPECT_EQ(FilesIn(folder.Path()), files);
}

TEST(DeleteMacro, KeepsAFileAnotherEntryStillNames) {
  TempFolder folder;
  // Both entries name the same identifier, so deleting one keeps the file that the other still
  // needs.
  WriteList(folder.Path(), {{"a", "shared", 0}, {"b", "shared", 1}});
  ASSERT_EQ(DeleteMacro(folder.Path(), 0).result, MacroListResult::kOk);
  EXPECT_TRUE(Exists(*MacroFilePath(folder.Path(), "shared")));
  EXPECT_EQ(NamesOf(folder.Path()), std::vector<std::string>{"b"});
}

TEST(MacroListOperations, InAReadOnlyFolderFailAndChangeNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempFolder folder;
  WriteList(folder.Path(), Entries({"a", "b"}));
  const std::string listBefore = ReadText(MacroListPath(folder.Path()));
  const std::set<std::string> files = FilesIn(folder.Path());
  // The source folder stays writable, so only writes into the read-only folder can fail.
  TempFolder source;
  WriteText(source.Path() + "in.mac", R"({"MacroName":"x","Events":[]})");
  {
    ReadOnlyFolder readOnly(folder.Path());
    EXPECT_EQ(AddMacro(folder.Path()).result, MacroListResult::kWriteFailed);
    EXPECT_EQ(RenameMacro(folder.Path(), 0, "z").result, MacroListResult::kWriteFailed);
    EXPECT_EQ(DeleteMacro(folder.Path(), 0).result, MacroListResult::kWriteFailed);
    EXPECT_EQ(ImportMacro(folder.Path(), source.Path() + "in.mac").result, MacroListResult::kWriteFailed);
    // Export reads from source, which has no list, so it returns kNoSuchMacro before anything
    // touches the read-only folder.
    EXPECT_EQ(ExportMacro(source.Path(), 0, folder.Path() + "out.mac"), MacroListResult::kNoSuchMacro);
  }
  // Checked after readOnly has restored the folder's mode, so the list can be read again.
  EXPECT_EQ(ReadText(MacroListPath(folder.Path())), listBefore);
  EXPECT_EQ(FilesIn(folder.Path()), files);
}

// ---- Import ----

TEST(ImportMacro, RefusesWhatIsNotAMacroFileAndChangesNothing) {
  struct Case {
    std::string what;
    std::string content;
    MacroListResult result;
  };
  // The JSON is otherwise valid, with an Events array, and is padded past 2 MiB, so only the size
  // check can refuse it.
  const std::string big = R"({"Events":[],"Padding":")" + std::string(2 * 1024 * 1024, 'x') + "\"}";
  // Every refused case lacks a top-level object with an Events array; each must leave the list
  // text and the file set as they were.
  const std::vector<Case> cases = {
      {"not JSON", "MZ\x90\x00 binary", MacroListResult::kNotAMacroFile},
      {"no Events", R"({"MacroName":"x","Version":64})", MacroListResult::kNotAMacroFile},
      {"Events not an array", R"({"Events":{"Type":1}})", MacroListResult::kNotAMacroFile},
      {"not an object", "[1, 2]", MacroListResult::kNotAMacroFile},
      {"2 MiB", big, MacroListResult::kSourceTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TempFolder source;
    WriteList(folder.Path(), Entries({"a"}));
    const std::string listBefore = ReadText(MacroListPath(folder.Path()));
    const std::set<std::string> files = FilesIn(folder.Path());
    WriteText(source.Path() + "in.mac", c.content);
    EXPECT_EQ(ImportMacro(folder.Path(), source.Path() + "in.mac").result, c.result);
    EXPECT_EQ(ReadText(MacroListPath(folder.Path())), listBefore);
    EXPECT_EQ(FilesIn(folder.Path()), files);
  }
  TempFolder folder;
  // A missing path and a folder path both count as unreadable sources.
  EXPECT_EQ(ImportMacro(folder.Path(), folder.Path() + "missing.mac").result, MacroListResult::kSourceUnreadable);
  EXPECT_EQ(ImportMacro(folder.Path(), folder.Path()).result, MacroListResult::kSourceUnreadable);
  // These failures create no list in the empty target folder.
  EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST(ImportMacro, CopiesTheFileByteForByteUnderAFreeName) {
  TempFolder folder;
  TempFolder source;
  WriteList(folder.Path(), Entries({"reload", "Reload(1)"}));
  const std::vector<MacroListEntry> before = ReadMacroList(folder.Path());
  const std::string content =
      R"({"MacroName":"RELOAD","Guid":"2020_01_01_00_00_00_100","Events":[{"Type":10,"Button":4,"Action":"down","Delay":"300"}],"Version":64})";
  WriteText(source.Path() + "in.mac", content);
  const MacroListChange change = ImportMacro(folder.Path(), source.Path() + "in.mac");
  ASSERT_EQ(change.result, MacroListResult::kOk);
  // The file's name RELOAD clashes with reload when case is ignored, and (1) is taken, so the
  // import becomes RELOAD(2) at the end of the list.
  EXPECT_EQ(change.name, "RELOAD(2)");
  EXPECT_EQ(change.index, 2u);
  // A new identifier: the existing macro whose identifier the file carries
  // is not overwritten.
  EXPECT_NE(change.guid, before[0].guid);
  // The copy keeps the source bytes, including the old Guid and MacroName fields inside it; only
  // the list carries the new identifier and name.
  EXPECT_EQ(ReadText(*MacroFilePath(folder.Path(), change.guid)), content);
  // The macro whose identifier the file carries still reads back its own single event.
  EXPECT_EQ(ReadMacroEvents(folder.Path(), before[0].guid), (std::vector<MacroEvent>{{10, 4, true, 300}}));
  EXPECT_NE(ReadText(*MacroFilePath(folder.Path(), before[0].guid)), content);
  EXPECT_EQ(NamesOf(folder.Path()), (std::vector<std::string>{"reload", "Reload(1)", "RELOAD(2)"}));
}

TEST(ImportMacro, AFileWithoutAUsableNameGetsTheDefaultName) {
  // A blank name and a name that is not a string both fall back to the first free default name,
  // which is macro_2 here.
  for (const std::string content : {R"({"MacroName":"  ","Events":[]})", R"({"MacroName":5,"Events":[]})"}) {
    SCOPED_TRACE(content);
    TempFolder folder;
    TempFolder source;
    WriteList(folder.Path(), Entries({"macro_1"}));
    WriteText(source.Path() + "in.mac", content);
    const MacroListChange change = ImportMacro(folder.Path(), source.Path() + "in.mac");
    ASSERT_EQ(change.result, MacroListResult::kOk);
    EXPECT_EQ(change.name, "macro_2");
  }
}

TEST(ImportMacro, AFailedListWriteRemovesTheCopy) {
  TempFolder folder;
  TempFolder source;
  WriteList(folder.Path(), Entries({"a"}));
  const std::set<std::string> files = FilesIn(folder.Path());
  // The smallest file the import accepts is an object with an empty Events array.
  WriteText(source.Path() + "in.mac", R"({"Events":[]})");
  {
    FailingWrites failing("macro.config");
    EXPECT_EQ(ImportMacro(folder.Path(), source.Path() + "in.mac").result, MacroListResult::kWriteFailed);
  }
  // The imported copy must be gone again, so the file set matches the snapshot.
  EXPECT_EQ(FilesIn(folder.Path()), files);
}

TEST(ImportMacro, RefusedAtFiftyMacros) {
  TempFolder folder;
  TempFolder source;
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) names.push_back("m" + std::to_string(i));
  ASSERT_TRUE(WriteMacroList(folder.Path(), Entries(names)));
  WriteText(source.Path() + "in.mac", R"({"Events":[]})");
  EXPECT_EQ(ImportMacro(folder.Path(), source.Path() + "in.mac").result, MacroListResult::kLimitReached);
  // When the list is full, nothing is copied in and the list alone remains.
  EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"macro.config"});
}

// ---- Export ----

TEST(ExportMacro, CopiesTheSavedFile) {
  TempFolder folder;
  TempFolder target;
  WriteList(folder.Path(), Entries({"a", "b"}));
  const std::string guid = ReadMacroList(folder.Path())[1].guid;
  ASSERT_EQ(ExportMacro(folder.Path(), 1, target.Path() + "out.mac"), MacroListResult::kOk);
  EXPECT_EQ(ReadText(target.Path() + "out.mac"), ReadText(*MacroFilePath(folder.Path(), guid)));
  // Index 2 is past the end of the two entries, and no output file appears.
  EXPECT_EQ(ExportMacro(folder.Path(), 2, target.Path() + "none.mac"), MacroListResult::kNoSuchMacro);
  EXPECT_FALSE(Exists(target.Path() + "none.mac"));
  // The parent folder of the target does not exist; the export fails rather than creating it.
  EXPECT_EQ(ExportMacro(folder.Path(), 0, target.Path() + "no/such/folder.mac"), MacroListResult::kWriteFailed);
}

TEST(ExportMacro, AMacroNeverSavedIsExportedWithoutEvents) {
  TempFolder folder;
  TempFolder target;
  // The list names an identifier with no events file. The export builds a file from the entry's
  // name with an empty Events array, and the output passes ImportMacro's checks.
  ASSERT_TRUE(WriteMacroList(folder.Path(), {{"a", "2020_01_01_00_00_00_100", 0}}));
  ASSERT_EQ(ExportMacro(folder.Path(), 0, target.Path() + "out.mac"), MacroListResult::kOk);
  Json::Value root;
  ASSERT_TRUE(ParseJsonText(ReadText(target.Path() + "out.mac"), root));
  EXPECT_EQ(root["MacroName"].asString(), "a");
  EXPECT_TRUE(root["Events"].isArray());
  EXPECT_EQ(root["Events"].size(), 0u);
  // And imports again.
  TempFolder other;
  EXPECT_EQ(ImportMacro(other.Path(), target.Path() + "out.mac").result, MacroListResult::kOk);
}

// ---- Keys after a delete ----

KeyRecord Key(uint16_t index, uint32_t code, uint32_t defaultCode) { return {index, code, defaultCode}; }

TEST(RenumberKeysAfterMacroDelete, DeletingMacroOneWhileKeysPlayMacrosOneAndThree) {
  // In these expectations, codes made with 0x70 or 0x71 play the macro numbered by their second
  // argument, and the third argument carries through unchanged.
  const std::vector<KeyRecord> keys = {
      Key(0, MakeAssignment(0x70, 1, 2), MakeAssignment(0x10, 0x01, 0)),
      Key(1, MakeAssignment(0x71, 3, 5), MakeAssignment(0x10, 0x02, 0)),
      Key(2, MakeAssignment(0x70, 0, 0), MakeAssignment(0x10, 0x04, 0)),
      Key(3, MakeAssignment(0x20, 0x00, 0x04), MakeAssignment(0x20, 0x00, 0x04)),
      // Not a macro code, though its middle byte is 3.
      Key(4, MakeAssignment(0x72, 3, 0), MakeAssignment(0x10, 0x08, 0)),
  };
  // Only macro codes count: key 4's middle byte is 3 but it plays nothing, and no key plays macro
  // 2.
  EXPECT_TRUE(AnyKeyPlaysMacro(keys, 1));
  EXPECT_FALSE(AnyKeyPlaysMacro(keys, 2));
  // Deleting macro 1 resets key 0, which played it, to its default code. Key 1 moves from macro 3
  // to 2. Key 2 plays macro 0, which lies before the deleted one, so it stays.
  const KeyRenumbering result = RenumberKeysAfterMacroDelete(keys, 1);
  EXPECT_TRUE(result.changed);
  const std::vector<KeyRecord> expected = {
      Key(0, MakeAssignment(0x10, 0x01, 0), MakeAssignment(0x10, 0x01, 0)),
      Key(1, MakeAssignment(0x71, 2, 5), MakeAssignment(0x10, 0x02, 0)),
      Key(2, MakeAssignment(0x70, 0, 0), MakeAssignment(0x10, 0x04, 0)),
      Key(3, MakeAssignment(0x20, 0x00, 0x04), MakeAssignment(0x20, 0x00, 0x04)),
      Key(4, MakeAssignment(0x72, 3, 0), MakeAssignment(0x10, 0x08, 0)),
  };
  EXPECT_EQ(result.keys, expected);
}

TEST(RenumberKeysAfterMacroDelete, NothingChangesWhenNoKeyPlaysThatMacroOrALaterOne) {
  const std::vector<KeyRecord> keys = {
      Key(0, MakeAssignment(0x70, 0, 1), MakeAssignment(0x10, 0x01, 0)),
      Key(1, MakeAssignment(0x13, 0x01, 0), MakeAssignment(0x13, 0x01, 0)),
  };
  // No key plays macro 4 or a higher one, so nothing shifts, changed stays false, and the keys
  // come back unchanged.
  const KeyRenumbering result = RenumberKeysAfterMacroDelete(keys, 4);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.keys, keys);
}

TEST(RenumberKeysAfterMacroDelete, DefaultCodesThatPlayMacrosMoveAlong) {
  const std::vector<KeyRecord> keys = {
      // The default plays the deleted macro: both become "none".
      Key(0, MakeAssignment(0x70, 2, 0), MakeAssignment(0x70, 2, 0)),
      // The default plays a later macro: it follows it to its new index.
      Key(1, MakeAssignment(0x10, 0x01, 0), MakeAssignment(0x71, 4, 9)),
  };
  const KeyRenumbering result = RenumberKeysAfterMacroDelete(keys, 2);
  EXPECT_TRUE(result.changed);
  // The default also plays the deleted macro, so there is nothing to fall back to and both codes
  // become 0.
  EXPECT_EQ(result.keys[0], Key(0, 0, 0));
  // Only the default moves, from macro 4 to macro 3; the current code plays no macro and is left
  // alone.
  EXPECT_EQ(result.keys[1], Key(1, MakeAssignment(0x10, 0x01, 0), MakeAssignment(0x71, 3, 9)));
}

// ---- Rows ----

std::vector<MacroEvent> Rows(int count) {
  std::vector<MacroEvent> rows;
  // Buttons 4 + i tell the rows apart, and delays 0, 10, 20 and so on let moved rows be checked.
  for (int i = 0; i < count; ++i) rows.push_back({kEventKey, 4 + i, true, static_cast<uint32_t>(10 * i)});
  return rows;
}

// The buttons of the rows, which tell the rows of Rows() apart.
std::vector<int> Buttons(const std::vector<MacroEvent>& rows) {
  std::vector<int> buttons;
  for (const MacroEvent& row : rows) buttons.push_back(row.button);
  return buttons;
}

TEST(RowMoves, AtTheEdgesAndInBetween) {
  using Move = RowEdit (*)(std::vector<MacroEvent>&, std::optional<size_t>);
  struct Case {
    const char* what;
    Move move;
    std::optional<size_t> selected;
    bool changed;
    std::optional<size_t> selection;
    std::vector<int> buttons;
  };
  // A move that cannot go further reports no change but keeps the selection, while a missing or
  // out-of-range selection comes back as nullopt. Deleting keeps the selection at the same index,
  // so the next row becomes selected, or the new last row when the last one goes.
  const std::vector<Case> cases = {
      {"up from 2", MoveRowUp, 2, true, 1, {4, 6, 5, 7}},
      {"up from 0", MoveRowUp, 0, false, 0, {4, 5, 6, 7}},
      {"down from 1", MoveRowDown, 1, true, 2, {4, 6, 5, 7}},
      {"down from last", MoveRowDown, 3, false, 3, {4, 5, 6, 7}},
      {"top from 2", MoveRowTop, 2, true, 0, {6, 4, 5, 7}},
      {"top from 0", MoveRowTop, 0, false, 0, {4, 5, 6, 7}},
      {"bottom from 1", MoveRowBottom, 1, true, 3, {4, 6, 7, 5}},
      {"bottom from last", MoveRowBottom, 3, false, 3, {4, 5, 6, 7}},
      {"up without selection", MoveRowUp, std::nullopt, false, std::nullopt, {4, 5, 6, 7}},
      {"down out of range", MoveRowDown, 4, false, std::nullopt, {4, 5, 6, 7}},
      {"top out of range", MoveRowTop, 9, false, std::nullopt, {4, 5, 6, 7}},
      {"bottom without selection", MoveRowBottom, std::nullopt, false, std::nullopt, {4, 5, 6, 7}},
      {"delete 1", DeleteRow, 1, true, 1, {4, 6, 7}},
      {"delete last", DeleteRow, 3, true, 2, {4, 5, 6}},
      {"delete without selection", DeleteRow, std::nullopt, false, std::nullopt, {4, 5, 6, 7}},
      {"delete out of range", DeleteRow, 4, false, std::nullopt, {4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case edits a fresh set of four rows.
    std::vector<MacroEvent> rows = Rows(4);
    const RowEdit edit = c.move(rows, c.selected);
    EXPECT_EQ(edit.changed, c.changed);
    EXPECT_EQ(edit.selection, c.selection);
    EXPECT_EQ(Buttons(rows), c.buttons);
  }
}

TEST(RowMoves, AMovedRowKeepsItsDelay) {
  std::vector<MacroEvent> rows = Rows(3);
  MoveRowTop(rows, 2);
  // The moved row keeps its own delay of 20 rather than taking the delay of the slot it lands in.
  EXPECT_EQ(rows[0], (MacroEvent{kEventKey, 6, true, 20}));
}

TEST(RowDelete, TheOnlyRowAndAll) {
  std::vector<MacroEvent> rows = Rows(1);
  // Deleting the only row leaves nothing to select.
  EXPECT_EQ(DeleteRow(rows, 0).selection, std::nullopt);
  EXPECT_TRUE(rows.empty());
  rows = Rows(3);
  const RowEdit edit = DeleteAllRows(rows);
  EXPECT_TRUE(edit.changed);
  EXPECT_FALSE(edit.selection);
  EXPECT_TRUE(rows.empty());
  // Clearing a list that is already empty reports no change.
  EXPECT_FALSE(DeleteAllRows(rows).changed);
}

TEST(MouseEventForInsert, EachMessageAndVariant) {
  struct Case {
    uint16_t message;
    int variant;
    int64_t distance;
    std::optional<MacroEvent> event;
  };
  // Going by the table, each message pair gives the press and release of a type-1 event with its
  // own button bit. The 0x20B pair picks 0x10 or 0x08 by variant 0 or 1, and variant 2 gives
  // nothing. For 0x200, variants 0 and 1 give type 4 and variants 2 and 3 give type 5, with a
  // press on even variants and the distance clamped to 0..255. Any other message gives nullopt.
  const std::vector<Case> cases = {
      {0x201, 0, 0, MacroEvent{1, 0x01, true, 50}},
      {0x202, 0, 0, MacroEvent{1, 0x01, false, 50}},
      {0x204, 0, 0, MacroEvent{1, 0x02, true, 50}},
      {0x205, 0, 0, MacroEvent{1, 0x02, false, 50}},
      {0x207, 0, 0, MacroEvent{1, 0x04, true, 50}},
      {0x208, 0, 0, MacroEvent{1, 0x04, false, 50}},
      {0x20B, 0, 0, MacroEvent{1, 0x10, true, 50}},
      {0x20C, 0, 0, MacroEvent{1, 0x10, false, 50}},
      {0x20B, 1, 0, MacroEvent{1, 0x08, true, 50}},
      {0x20C, 1, 0, MacroEvent{1, 0x08, false, 50}},
      {0x20B, 2, 0, std::nullopt},
      {0x200, 0, 20, MacroEvent{4, 20, true, 50}},
      {0x200, 1, 7, MacroEvent{4, 7, false, 50}},
      {0x200, 2, 255, MacroEvent{5, 255, true, 50}},
      {0x200, 3, 300, MacroEvent{5, 255, false, 50}},  // one byte: the longest move, not 300 - 256
      {0x200, 0, -5, MacroEvent{4, 0, true, 50}},
      {0x200, 4, 1, std::nullopt},
      {0x203, 0, 0, std::nullopt},
      {0x20A, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.message << " variant " << c.variant);
    EXPECT_EQ(MouseEventForInsert(c.message, c.variant, c.distance, 50), c.event);
  }
  // The delay is capped at 65535, the same cap the container applies.
  EXPECT_EQ(MouseEventForInsert(0x201, 0, 0, 70000)->delay, 65535u);
}

TEST(InsertRow, AClickAfterRowThreeLandsAtFourAndFive) {
  std::vector<MacroEvent> rows = Rows(6);
  // Without a place argument, the row goes after the selection: after row 3 it lands at 4 and
  // becomes selected. Passing that selection on puts the release at 5, right behind the press.
  RowEdit edit = InsertRow(rows, 3, *MouseEventForInsert(0x201, 0, 0, 50));
  edit = InsertRow(rows, edit.selection, *MouseEventForInsert(0x202, 0, 0, 50));
  EXPECT_EQ(edit.selection, 5u);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[4], (MacroEvent{1, 0x01, true, 50}));
  EXPECT_EQ(rows[5], (MacroEvent{1, 0x01, false, 50}));
  // The original rows from index 4 onward shift down by two.
  EXPECT_EQ(Buttons(rows), (std::vector<int>{4, 5, 6, 7, 1, 1, 8, 9}));
}

TEST(InsertRow, PlacesBySelection) {
  struct Case {
    const char* what;
    int count;
    std::optional<size_t> selected;
    InsertPlace place;
    size_t at;
  };
  // Without a usable selection, kAfter behaves as if row 0 were selected and kBefore inserts at
  // the top. An empty list takes the row at 0 either way, and every insert counts as a change.
  const std::vector<Case> cases = {
      {"after 0", 3, 0, InsertPlace::kAfter, 1},
      {"after last", 3, 2, InsertPlace::kAfter, 3},
      {"before 0", 3, 0, InsertPlace::kBefore, 0},
      {"before 2", 3, 2, InsertPlace::kBefore, 2},
      {"after, nothing selected", 3, std::nullopt, InsertPlace::kAfter, 1},
      {"before, nothing selected", 3, std::nullopt, InsertPlace::kBefore, 0},
      {"after, out of range", 3, 7, InsertPlace::kAfter, 1},
      {"after into an empty list", 0, std::nullopt, InsertPlace::kAfter, 0},
      {"before into an empty list", 0, std::nullopt, InsertPlace::kBefore, 0},
  };
  const MacroEvent inserted{4, 99, true, 50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MacroEvent> rows = Rows(c.count);
    const RowEdit edit = InsertRow(rows, c.selected, inserted, c.place);
    EXPECT_TRUE(edit.changed);
    EXPECT_EQ(edit.selection, c.at);
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.count + 1));
    EXPECT_EQ(rows[c.at], inserted);
  }
}

TEST(SetRowDelay, ParsesTheEditText) {
  struct Case {
    std::string text;
    uint32_t delay;
  };
  // Leading digits are read and the rest ignored. Empty text, letters or a leading minus give 0,
  // and values above 65535 are capped.
  const std::vector<Case> cases = {
      {"", 0}, {"0050", 50}, {"300", 300}, {"65535", 65535}, {"70000", 65535}, {"12ab", 12}, {"abc", 0}, {"-5", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<MacroEvent> rows = Rows(2);
    // Row 1 starts at 7, which no case produces, so every case is a change and must return true.
    rows[1].delay = 7;
    EXPECT_TRUE(SetRowDelay(rows, 1, c.text));
    EXPECT_EQ(rows[1].delay, c.delay);
    EXPECT_EQ(rows[0].delay, 0u);
  }
  std::vector<MacroEvent> rows = Rows(2);
  // Row 2 does not exist, so the call refuses.
  EXPECT_FALSE(SetRowDelay(rows, 2, "5"));
  // Row 1 of Rows(2) already holds 10, so nothing changes and the call returns false.
  EXPECT_FALSE(SetRowDelay(rows, 1, "10"));  // unchanged
  EXPECT_EQ(rows, Rows(2));
}

}  // namespace
}  // namespace ririr::macro
