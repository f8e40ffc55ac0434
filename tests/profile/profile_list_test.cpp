// The profile list: every operation on the list file and the profile files,
// checked on disk afterwards, and what happens when files cannot be used or
// not be written.
#include "profile/profile_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "profile/json_file.h"
#include "profile_test_util.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::Exists;
using testing::Parse;
using testing::ReadBack;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;
using R = ProfileListResult;

// The shipped default profiles are reached from the fixtures folder two levels up, so the shape
// tests use the real files.
const std::string kShippedDefaults = std::string(RIRIR_FIXTURES_DIR) + "/../../data/DefaultData/";

// Tests compare new and reset profiles against this text with only profilename and profileUUID
// replaced, which shows nothing else is added.
constexpr const char* kMouseDefault = R"({"Device":[{"DPIStages":{"StageActive":1,"StageDPIs":[]},
                                          "LightInfo":{"SelectItem":2,"Light":3}}],
                                          "profilename":"Default","profileUUID":""})";
// Empty equaliser slots and EqType 0 let the headset reset test tell kept slots from default ones.
constexpr const char* kHeadsetDefault = R"({"Device":[{"SystemSetStages":{"EqType":0},
                                            "CustomEQNameInfo":[],"CustomEQHzValueInfo":[]}],
                                            "profilename":"Default","profileUUID":""})";

// Every file of a folder with its content.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // Keyed by file name, so comparing two snapshots catches any file added, removed or changed;
  // directory_iterator does not descend into subfolders.
  std::map<std::string, std::string> files;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    files[item.path().filename().string()] = ReadText(item.path().string());
  }
  return files;
}

// Removes a failure hook of the atomic writes and the test clock at the end of a test.
struct HookGuard {
  // Passing empty functions clears both hooks, so a hook that fails writes cannot leak into a
  // later test.
  ~HookGuard() {
    SetAtomicWriteHookForTesting({});
    SetTimestampClockForTesting({});
  }
};

// Makes a folder read-only for the scope; writable again afterwards so that
// it can be removed.
struct ReadOnlyFolder {
  // 0555 takes away write permission, so creating, renaming or removing files in the folder fails;
  // 0755 gives it back so TempFolder can clean up. The chmod results are not checked.
  explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) { ::chmod(path_.c_str(), 0555); }
  ~ReadOnlyFolder() { ::chmod(path_.c_str(), 0755); }
  std::string path_;
};

class ProfileListTest : public ::testing::Test {
 protected:
  // Every test starts with the mouse default; tests of other kinds or of broken defaults overwrite
  // this file.
  void SetUp() override { WriteText(defaultPath_, kMouseDefault); }

  // Each call builds a fresh object over the same data folder and default, which is how the tests
  // model a restart.
  CProfileList MakeList(int kind = kProfileKindMouse) const { return CProfileList(kind, data_, defaultPath_); }

  // Writes a list file with these names and identifiers, a profile file for
  // each holding its names and a marker, and the stored selection.
  void WriteListWith(const std::vector<ProfileEntry>& entries, int select = 0) {
    // Entries carry the same keys the list code writes, profileislink and profilelinkmame
    // included, as the first-use test checks, so fixtures look like files the code made itself.
    Json::Value root;
    root["profilelist"] = Json::Value(Json::arrayValue);
    for (const ProfileEntry& entry : entries) {
      Json::Value element;
      element["profilename"] = entry.name;
      element["profileUUID"] = entry.id;
      element["profileislink"] = 0;
      element["profilelinkmame"] = "";
      root["profilelist"].append(element);
      // Each profile gets a Marker holding its own identifier, so a later copy, reset or import
      // shows whose settings ended up in a file.
      Json::Value profile = Parse(R"({"Device":[{"LightInfo":{"Light":1}}]})");
      profile["profilename"] = entry.name;
      profile["profileUUID"] = entry.id;
      profile["Device"][0]["Marker"] = entry.id;
      WriteText(ProfileFile(entry.id), StyledJsonText(profile));
    }
    // The selection is written as given; tests that need a non-integer value patch it in
    // afterwards.
    root["profileselect"] = select;
    WriteText(ListFile(), StyledJsonText(root));
  }

  std::string ListFile() const { return data_ + "ProfileList.ini"; }
  std::string ProfileFile(const std::string& id) const { return data_ + id + ".Json"; }

  // Read from the list file on disk, not from the object, so these helpers check what a restart
  // would see.
  std::vector<std::string> NamesOnDisk() const {
    std::vector<std::string> names;
    const Json::Value root = ReadBack(ListFile());
    for (const Json::Value& entry : root["profilelist"]) names.push_back(entry["profilename"].asString());
    return names;
  }
  std::string IdOnDisk(unsigned index) const {
    return ReadBack(ListFile())["profilelist"][index]["profileUUID"].asString();
  }
  int SelectionOnDisk() const { return ReadBack(ListFile())["profileselect"].asInt(); }
  // Counts only .Json files, so the list file and any .bad copy are left out; the extension
  // compare is case-sensitive.
  size_t ProfileFileCount() const {
    size_t count = 0;
    for (const auto& item : std::filesystem::directory_iterator(data_)) {
      count += item.path().extension() == ".Json" ? 1 : 0;
    }
    return count;
  }

  // folder_ must be declared before data_, and defaults_ before defaultPath_, because members are
  // initialised in declaration order and the paths are taken from the folders.
  TempFolder folder_;
  // Defaults live in their own folder so Snapshot and ProfileFileCount of the data folder never
  // include the default file.
  TempFolder defaults_;
  const std::string data_ = folder_.Path();
  const std::string defaultPath_ = defaults_.Path() + "mouse.Json";
  // Declared last, so it is destroyed first and the hooks are cleared before the folders are
  // removed.
  HookGuard guard_;
};

const std::vector<ProfileEntry> kFour = {{"one", "id_1"}, {"two", "id_2"}, {"three", "id_3"}, {"four", "id_4"}};

// ---- names ----------------------------------------------------------------

TEST(ProfileNames, CompareWithoutRegardToCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Each pair is also checked in swapped order below, so the comparison must be symmetric; bytes
  // that are not valid UTF-8 compare equal only when identical, a truncated sequence included.
  const Case cases[] = {
      {"Profile1", "profile1", true},   {"GAME copy", "game COPY", true},
      {"\xC3\x84rger", "\xC3\xA4rger", true},                         // Ärger / ärger
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1", true},                 // ΣΑ / σα
      {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8", true},  // ПРИ / при
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93" "D\xC5\xB9", true},  // Łódź / łÓDŹ
      {"\xE9\x85\x8D\xE7\xBD\xAE", "\xE9\x85\x8D\xE7\xBD\xAE", true},  // CJK as they are
      {"profile1", "profile1 ", false}, {"profile1", "profile2", false}, {"a", "", false},
      {"\xC3\x97", "\xC3\xB7", false},  // × and ÷ are no case pair
      {"\xFF", "\xFE", false},          {"\xFF", "\xFF", true},         {"a\xC3", "a\xC3", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameNameIgnoringCase(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

// Empty counts as blank, and the multibyte sequences in the blank list count like ASCII spaces;
// any other character, even an underscore, makes a name non-blank.
TEST(ProfileNames, BlankMeansOnlyWhiteSpace) {
  for (const char* blank : {"", "   ", "\t\n ", "\xE3\x80\x80", "\xC2\xA0 "}) EXPECT_TRUE(IsBlankName(blank)) << blank;
  for (const char* name : {"a", "  a ", "\xE9\x85\x8D", "_"}) EXPECT_FALSE(IsBlankName(name)) << name;
}

// An identifier becomes part of a file path, so only names without a path separator of either
// style, without a newline, and other than empty, "." or ".." pass; a dot inside a name is fine.
TEST(ProfileNames, IdentifiersMustStayInTheFolder) {
  for (const char* id : {"2023_05_17_14_03_09_042", "abc", "a.b"}) EXPECT_TRUE(IsPlainProfileId(id)) << id;
  for (const char* id : {"", ".", "..", "../x", "a/b", "a\\b", "a\nb"}) EXPECT_FALSE(IsPlainProfileId(id)) << id;
}

// ---- shapes of imported files -----------------------------------------------

TEST(ProfileShape, ShippedDefaultsFitTheirOwnKindAndNotOthers) {
  // Wired and wireless kinds of the same device accept the same shipped default, while each file
  // is refused as kWrongKind for the other kinds.
  struct Case {
    const char* file;
    int kind;
    R expected;
  };
  const Case cases[] = {
      {"mouse", kProfileKindMouse, R::kOk},         {"mouse", kProfileKindMouseWireless, R::kOk},
      {"keyboard", kProfileKindKeyboard, R::kOk},   {"keyboard", kProfileKindKeyboardWireless, R::kOk},
      {"MousePad", kProfileKindMousePad, R::kOk},   {"HD", kProfileKindHeadset, R::kOk},
      {"mouse", kProfileKindKeyboard, R::kWrongKind}, {"keyboard", kProfileKindMouse, R::kWrongKind},
      {"HD", kProfileKindMouse, R::kWrongKind},     {"mouse", kProfileKindHeadset, R::kWrongKind},
      {"keyboard", kProfileKindMousePad, R::kWrongKind}, {"HD", kProfileKindKeyboard, R::kWrongKind},
  };
  for (const Case& c : cases) {
    const Json::Value profile = ReadJsonFile(kShippedDefaults + c.file + ".Json");
    EXPECT_EQ(CheckProfileShape(profile, c.kind), c.expected) << c.file << " as kind " << c.kind;
  }
}

// A profile needs an object root with profilename, profileUUID and a non-empty Device array
// holding an object; any one missing gives kNotAProfile.
TEST(ProfileShape, RefusesWhatIsNotAProfile) {
  for (const char* text :
       {"null", "[]", "3", R"({"profilename":"a","profileUUID":"b"})",
        R"({"profilename":"a","profileUUID":"b","Device":{}})", R"({"profilename":"a","profileUUID":"b","Device":[]})",
        R"({"profilename":"a","profileUUID":"b","Device":[null]})", R"({"profilename":"a","profileUUID":"b","Device":[[1]]})",
        R"({"profileUUID":"b","Device":[{}]})", R"({"profilename":"a","Device":[{}]})"}) {
    EXPECT_EQ(CheckProfileShape(Parse(text), kProfileKindMouse), R::kNotAProfile) << text;
  }
  // Only the presence of the two keys is checked, not their types, and unknown keys in the node do
  // not make a mouse profile wrong.
  EXPECT_EQ(CheckProfileShape(Parse(R"({"profilename":1,"profileUUID":2,"Device":[{"Unknown":1}]})"), kProfileKindMouse),
            R::kOk);
}

// ---- InitProfileList ----------------------------------------------------------

TEST_F(ProfileListTest, FirstUseMakesProfile1FromTheDefault) {
  // With no list file, InitProfileList builds one entry named profile1 from the default, stores
  // index 0 and makes it active.
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  EXPECT_EQ(NamesOnDisk(), std::vector<std::string>{"profile1"});
  EXPECT_EQ(SelectionOnDisk(), 0);
  // The identifier is generated, so it is read back from disk rather than predicted.
  const std::string id = IdOnDisk(0);
  EXPECT_EQ(list.ActiveId(), id);
  EXPECT_EQ(list.ActiveIndex(), 0);
  EXPECT_EQ(list.Entries(), (std::vector<ProfileEntry>{{"profile1", id}}));
  const Json::Value entry = ReadBack(ListFile())["profilelist"][0];
  EXPECT_EQ(entry["profileislink"], Json::Value(0));
  EXPECT_EQ(entry["profilelinkmame"], Json::Value(""));

  // The new profile file is the default with only name and identifier filled in.
  Json::Value expected = Parse(kMouseDefault);
  expected["profilename"] = "profile1";
  expected["profileUUID"] = id;
  EXPECT_EQ(ReadBack(ProfileFile(id)), expected);
  // Exactly one .Json file shows that no stray temporary or duplicate profile was left.
  EXPECT_EQ(ProfileFileCount(), 1u);
}

// A usable list is read without being rewritten: its bytes are compared before and after.
TEST_F(ProfileListTest, AnExistingListKeepsItsStoredSelection) {
  WriteListWith(kFour, 2);
  const std::string before = ReadText(ListFile());
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  EXPECT_EQ(list.ActiveId(), "id_3");
  EXPECT_EQ(list.Entries(), kFour);
  EXPECT_EQ(ReadText(ListFile()), before);
  EXPECT_EQ(ProfileFileCount(), 4u);
}

TEST_F(ProfileListTest, AStoredSelectionOutsideTheListBecomesTheFirstProfile) {
  // An index past the end, a negative, a string, a fraction and null each fall back to index 0,
  // and the corrected value is written back to the list file.
  for (const char* select : {"4", "-1", "\"2\"", "1.5", "null"}) {
    SCOPED_TRACE(select);
    WriteListWith(kFour, 0);
    Json::Value root = ReadBack(ListFile());
    root["profileselect"] = Parse(select);
    WriteText(ListFile(), StyledJsonText(root));
    CProfileList list = MakeList();
    ASSERT_EQ(list.InitProfileList(), R::kOk);
    EXPECT_EQ(list.ActiveId(), "id_1");
    EXPECT_EQ(ReadBack(ListFile())["profileselect"], Json::Value(0));
  }
}

TEST_F(ProfileListTest, AnUnusableListIsKeptAsideBeforeANewOneIsMade) {
  // Broken JSON, an empty file, a non-array list, a non-object root and a list with no usable
  // entry are each renamed to ProfileList.ini.bad unchanged before a fresh profile1 list is made.
  for (const char* text : {"{ not json", "", R"({"profilelist":{}})", R"([1,2])",
                           R"({"profilelist":[7,{"profileUUID":"../escape"}]})"}) {
    SCOPED_TRACE(text);
    // A separate folder per case keeps one case's .bad file from being overwritten or counted by
    // the next.
    TempFolder folder;
    WriteText(folder.Path() + "ProfileList.ini", text);
    CProfileList list(kProfileKindMouse, folder.Path(), defaultPath_);
    ASSERT_EQ(list.InitProfileList(), R::kOk);
    ASSERT_TRUE(Exists(folder.Path() + "ProfileList.ini.bad"));
    EXPECT_EQ(ReadText(folder.Path() + "ProfileList.ini.bad"), text);
    EXPECT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(ReadBack(folder.Path() + "ProfileList.ini")["profilelist"][0]["profilename"].asString(), "profile1");
  }
}

TEST_F(ProfileListTest, AnUnusableListThatCannotBeKeptAsideIsLeftAlone) {
  // Root ignores the folder permissions, so the failure this test needs would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteText(ListFile(), "{ broken");
  // With the folder read-only the list cannot be moved aside, so InitProfileList returns
  // kListUnusable and leaves the broken file, with no entries and no active profile.
  ReadOnlyFolder readOnly(data_);
  CProfileList list = MakeList();
  EXPECT_EQ(list.InitProfileList(), R::kListUnusable);
  EXPECT_EQ(ReadText(ListFile()), "{ broken");
  EXPECT_TRUE(list.Entries().empty());
  EXPECT_EQ(list.ActiveId(), "");
}

// The appended entries test filtering: an identifier with .. is dropped, a second entry with id_a
// is dropped, a bare string is dropped, and a non-string name is replaced by the identifier, as
// the expected entries show.
TEST_F(ProfileListTest, EntriesThatCouldReachOtherFilesAreLeftOut) {
  WriteListWith({{"a", "id_a"}, {"b", "id_b"}});
  Json::Value root = ReadBack(ListFile());
  root["profilelist"].append(Parse(R"({"profilename":"evil","profileUUID":"../outside"})"));
  root["profilelist"].append(Parse(R"({"profilename":"twin","profileUUID":"id_a"})"));
  root["profilelist"].append(Parse(R"("just text")"));
  root["profilelist"].append(Parse(R"({"profilename":5,"profileUUID":"id_c"})"));
  WriteText(ListFile(), StyledJsonText(root));
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  EXPECT_EQ(list.Entries(), (std::vector<ProfileEntry>{{"a", "id_a"}, {"b", "id_b"}, {"id_c", "id_c"}}));

  // Deleting "b" rewrites the list without the twin, whose file stays "a"'s.
  ASSERT_EQ(list.Select(1), R::kOk);
  // Select(1) is "b" among the filtered entries; Delete removes only id_b's file and rewrites the
  // list from the filtered entries, so the twin and the dropped ones are gone while id_a's file
  // stays.
  ASSERT_EQ(list.Delete(), R::kOk);
  EXPECT_TRUE(Exists(ProfileFile("id_a")));
  EXPECT_FALSE(Exists(ProfileFile("id_b")));
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"a", "id_c"}));
}

// ---- Select -----------------------------------------------------------------

TEST_F(ProfileListTest, SelectStoresTheIndexAndMakesTheEntryActive) {
  WriteListWith(kFour, 0);
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  ASSERT_EQ(list.Select(3), R::kOk);
  EXPECT_EQ(list.ActiveId(), "id_4");
  EXPECT_EQ(SelectionOnDisk(), 3);
  EXPECT_EQ(list.Select(4), R::kIndexOutOfRange);
  EXPECT_EQ(list.Select(-1), R::kIndexOutOfRange);
  EXPECT_EQ(list.ActiveId(), "id_4");
  EXPECT_EQ(SelectionOnDisk(), 3);
}

// The object keeps the active profile by identifier and rereads the list file for each operation,
// so when another writer moves "two" to index 2, Rename still finds it there.
TEST_F(ProfileListTest, TheActiveProfileFollowsItsIdentifierNotItsPosition) {
  WriteListWith(kFour, 1);
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  // Another writer puts an entry in front; the active profile is still "two".
  WriteListWith({{"zero", "id_0"}, {"one", "id_1"}, {"two", "id_2"}}, 1);
  ASSERT_EQ(list.Rename("deux"), R::kOk);
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"zero", "one", "deux"}));
  EXPECT_EQ(list.ActiveIndex(), 2);
  // Once it is gone, the operations on the active profile refuse.
  WriteListWith({{"zero", "id_0"}});
  // The braced list evaluates every call in order, so each operation is tried; with id_2 gone all
  // five refuse and the list file keeps only "zero".
  for (R result : {list.Copy(), list.Rename("x"), list.Reset(), list.Delete(), list.Export(data_ + "out.json")}) {
    EXPECT_EQ(result, R::kNoActiveProfile);
  }
  EXPECT_EQ(NamesOnDisk(), std::vector<std::string>{"zero"});
}

// ---- Add --------------------------------------------------------------------

TEST_F(ProfileListTest, AddTakesTheFirstFreeNumberAndStoresTheNewIndex) {
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  const std::string first = list.ActiveId();
  // Add names each new profile profileN with the lowest N not taken and stores the new index as
  // the selection.
  ASSERT_EQ(list.Add(), R::kOk);
  ASSERT_EQ(list.Add(), R::kOk);
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"profile1", "profile2", "profile3"}));
  EXPECT_EQ(SelectionOnDisk(), 2);
  EXPECT_EQ(list.ActiveId(), first);  // the device keeps its profile until one is selected

  // The added profile's file is the default with its own name and identifier, like the first one.
  const std::string third = IdOnDisk(2);
  Json::Value expected = Parse(kMouseDefault);
  expected["profilename"] = "profile3";
  expected["profileUUID"] = third;
  EXPECT_EQ(ReadBack(ProfileFile(third)), expected);

  // After "profile2" is deleted, its name is free again.
  ASSERT_EQ(list.Select(1), R::kOk);
  // Deleting profile2 frees its number, so the next Add reuses 2 but appends at the end, giving
  // profile1, profile3, profile2.
  ASSERT_EQ(list.Delete(), R::kOk);
  ASSERT_EQ(list.Add(), R::kOk);
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"profile1", "profile3", "profile2"}));
  // Three .Json files show that Delete removed one file and Add wrote one.
  EXPECT_EQ(ProfileFileCount(), 3u);

  // A restart makes the profile added last the active one.
  CProfileList restarted = MakeList();
  // The stored selection, index 2, was set by the last Add, so a new object makes that profile
  // active.
  ASSERT_EQ(restarted.InitProfileList(), R::kOk);
  EXPECT_EQ(restarted.ActiveId(), IdOnDisk(2));
}

TEST_F(ProfileListTest, AddSkipsNamesTakenInAnotherCase) {
  // Profile1 and PROFILE2 block profile1 and profile2 because names compare without case, so Add
  // picks profile3.
  WriteListWith({{"Profile1", "id_1"}, {"PROFILE2", "id_2"}});
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  ASSERT_EQ(list.Add(), R::kOk);
  EXPECT_EQ(NamesOnDisk().back(), "profile3");
}

// 49 entries plus one Add reach 50; the next Add returns kLimitReached and leaves every file as it
// was.
TEST_F(ProfileListTest, AddStopsAtFifty) {
  std::vector<ProfileEntry> entries;
  for (int i = 0; i < 49; ++i) entries.push_back({"p" + std::to_string(i), "id_" + std::to_string(i)});
  WriteListWith(entries);
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  ASSERT_EQ(list.Add(), R::kOk);
  EXPECT_EQ(list.Entries().size(), 50u);
  const auto before = Snapshot(data_);
  EXPECT_EQ(list.Add(), R::kLimitReached);
  EXPECT_EQ(Snapshot(data_), before);
  // Copies and imports are not limited.
  EXPECT_EQ(list.Copy(), R::kOk);
  // The Copy gives 51 entries, so the limit of 50 applies to Add only.
  EXPECT_EQ(NamesOnDisk().size(), 51u);
}

TEST_F(ProfileListTest, ProfilesMadeInTheSameMillisecondGetDifferentIdentifiers) {
  // The clock returns the same millisecond on every call, so three profiles made in a row must
  // still get three different identifiers, each matching the profileUUID inside its file.
  SetTimestampClockForTesting([] { return int64_t{1684332189042}; });
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  ASSERT_EQ(list.Add(), R::kOk);
  ASSERT_EQ(list.Copy(), R::kOk);
  const std::set<std::string> ids = {IdOnDisk(0), IdOnDisk(1), IdOnDisk(2)};
  EXPECT_EQ(ids.size(), 3u);
  for (const std::string& id : ids) EXPECT_EQ(ReadBack(ProfileFile(id))["profileUUID"].asString(), id);
}

TEST_F(ProfileListTest, ANewIdentifierNeverNamesAnEntryWhoseFileIsMissing) {
  // The clock stands still; the identifier it gives is an entry's already.
  SetTimestampClockForTesting([] { return int64_t{1684332189042}; });
  // FormatTimestampId gives the identifier the frozen clock would produce, and the entry holding
  // it has no file, so Add has to check the list entries and not just the existing files.
  const std::string taken = FormatTimestampId(1684332189042);
  WriteListWith({{"a", taken}});
  std::filesystem::remove(ProfileFile(taken));
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  ASSERT_EQ(list.Add(), R::kOk);
  EXPECT_NE(IdOnDisk(1), taken);
  // No file under the taken identifier shows that Add did not write there either.
  EXPECT_FALSE(Exists(ProfileFile(taken)));
}

// ---- Copy -------------------------------------------------------------------

TEST_F(ProfileListTest, CopyDuplicatesTheSettingsUnderANewNameAndIdentifier) {
  // Copy adds " copy" to the active name until the name is free without regard to case: "game
  // copy" clashes with "Game Copy", so the first copy is "game copy copy" and the second "game
  // copy copy copy".
  WriteListWith({{"game", "id_g"}, {"Game Copy", "id_x"}}, 1);
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  ASSERT_EQ(list.Select(0), R::kOk);
  ASSERT_EQ(list.Copy(), R::kOk);
  ASSERT_EQ(list.Copy(), R::kOk);
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"game", "Game Copy", "game copy copy", "game copy copy copy"}));
  // Unlike Add, Copy leaves the stored selection and the active profile where they were.
  EXPECT_EQ(SelectionOnDisk(), 0);
  EXPECT_EQ(list.ActiveId(), "id_g");

  const std::string id = IdOnDisk(2);
  const Json::Value copy = ReadBack(ProfileFile(id));
  // The copy carries the source's Device data, Marker included, under its own name and identifier,
  // and the source file keeps its name.
  EXPECT_EQ(copy["Device"], ReadBack(ProfileFile("id_g"))["Device"]);
  EXPECT_EQ(copy["Device"][0]["Marker"].asString(), "id_g");
  EXPECT_EQ(copy["profilename"].asString(), "game copy copy");
  EXPECT_EQ(copy["profileUUID"].asString(), id);
  EXPECT_EQ(ReadBack(ProfileFile("id_g"))["profilename"].asString(), "game");
}

// ---- Rename -----------------------------------------------------------------

TEST_F(ProfileListTest, RenameChecksBlankAndTakenNames) {
  WriteListWith(kFour, 1);
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  struct Case {
    const char* name;
    R expected;
  };
  // Other profiles' names in another case are taken, and names of white space only are blank; none
  // of these changes any file.
  const Case cases[] = {
      {"ONE", R::kNameTaken}, {"Three", R::kNameTaken}, {"   ", R::kBlankName}, {"", R::kBlankName},
      {"\t\xE3\x80\x80", R::kBlankName},
  };
  const auto before = Snapshot(data_);
  for (const Case& c : cases) EXPECT_EQ(list.Rename(c.name), c.expected) << c.name;
  EXPECT_EQ(Snapshot(data_), before);

  // Its own name in another case is no clash.
  ASSERT_EQ(list.Rename("TWO"), R::kOk);
  // Names are stored exactly as given, with leading and trailing spaces kept.
  ASSERT_EQ(list.Rename("  spaced \xE9\x85\x8D "), R::kOk);
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"one", "  spaced \xE9\x85\x8D ", "three", "four"}));
  // Rename rewrites the profile file's name too, keeping its identifier and settings.
  const Json::Value profile = ReadBack(ProfileFile("id_2"));
  EXPECT_EQ(profile["profilename"].asString(), "  spaced \xE9\x85\x8D ");
  EXPECT_EQ(profile["profileUUID"].asString(), "id_2");
  EXPECT_EQ(profile["Device"][0]["Marker"].asString(), "id_2");
  EXPECT_EQ(list.Entries()[1].name, "  spaced \xE9\x85\x8D ");
}

// A profile file that cannot be read still lets Rename change the list entry; the damaged file is
// left byte for byte as it was.
TEST_F(ProfileListTest, RenameLeavesAnUnusableProfileFileAlone) {
  WriteListWith(kFour, 0);
  WriteText(ProfileFile("id_1"), "{ damaged");
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  ASSERT_EQ(list.Rename("first"), R::kOk);
  EXPECT_EQ(NamesOnDisk()[0], "first");
  EXPECT_EQ(ReadText(ProfileFile("id_1")), "{ damaged");
}

// ---- Reset ------------------------------------------------------------------

TEST_F(ProfileListTest, ResetRestoresTheDefaultAndKeepsNameAndIdentifier) {
  // Reset replaces the active profile's file with the default and puts the old name and identifier
  // back in; other profiles, such as id_2, keep their settings.
  WriteListWith(kFour, 2);
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  ASSERT_EQ(list.Reset(), R::kOk);
  Json::Value expected = Parse(kMouseDefault);
  expected["profilename"] = "three";
  expected["profileUUID"] = "id_3";
  EXPECT_EQ(ReadBack(ProfileFile("id_3")), expected);
  EXPECT_EQ(ReadBack(ProfileFile("id_2"))["Device"][0]["Marker"].asString(), "id_2");
}

// For a headset, Reset keeps the current CustomEQNameInfo and CustomEQHzValueInfo but takes
// SystemSetStages from the default, and the Marker disappears because the rest of the node comes
// from the default.
TEST_F(ProfileListTest, ResetOfAHeadsetKeepsTheUsersEqualiserSlots) {
  WriteText(defaultPath_, kHeadsetDefault);
  WriteListWith({{"hd", "id_h"}});
  const Json::Value names = Parse(R"([{"Name":"Bass"},{"Name":"Voice"}])");
  const Json::Value values = Parse(R"([[{"value":3},{"value":-2}],[{"value":1}]])");
  Json::Value current = ReadBack(ProfileFile("id_h"));
  current["Device"][0]["CustomEQNameInfo"] = names;
  current["Device"][0]["CustomEQHzValueInfo"] = values;
  current["Device"][0]["SystemSetStages"] = Parse(R"({"EqType":13})");
  WriteText(ProfileFile("id_h"), StyledJsonText(current));

  CProfileList list = MakeList(kProfileKindHeadset);
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  ASSERT_EQ(list.Reset(), R::kOk);
  const Json::Value node = ReadBack(ProfileFile("id_h"))["Device"][0];
  EXPECT_EQ(node["CustomEQNameInfo"], names);
  EXPECT_EQ(node["CustomEQHzValueInfo"], values);
  EXPECT_EQ(node["SystemSetStages"], Parse(R"({"EqType":0})"));
  EXPECT_FALSE(node.isMember("Marker"));

  // A mouse keeps nothing of its own.
  WriteText(defaultPath_, kMouseDefault);
  // The same headset content reset as a mouse loses its equaliser slots, so keeping them depends
  // on the kind.
  WriteText(ProfileFile("id_h"), StyledJsonText(current));
  CProfileList mouse = MakeList(kProfileKindMouse);
  ASSERT_EQ(mouse.InitProfileList(), R::kOk);
  ASSERT_EQ(mouse.Reset(), R::kOk);
  EXPECT_FALSE(ReadBack(ProfileFile("id_h"))["Device"][0].isMember("CustomEQNameInfo"));
}

// An empty default, a broken one, one without Device and one with an empty Device, and then no
// default file at all, each give kDefaultUnusable while the data folder stays unchanged.
TEST_F(ProfileListTest, ResetWithoutAUsableDefaultKeepsTheProfile) {
  WriteListWith(kFour, 0);
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  const auto before = Snapshot(data_);
  for (const char* text : {"", "{ broken", R"({"profilename":"x"})", R"({"Device":[]})"}) {
    WriteText(defaultPath_, text);
    EXPECT_EQ(list.Reset(), R::kDefaultUnusable) << text;
  }
  std::filesystem::remove(defaultPath_);
  EXPECT_EQ(list.Reset(), R::kDefaultUnusable);
  EXPECT_EQ(Snapshot(data_), before);
}

// ---- Delete -----------------------------------------------------------------

TEST_F(ProfileListTest, DeleteMovesTheSelectionToThePreviousProfile) {
  // Delete moves the selection to the index before the removed one, or keeps 0 when the first
  // goes: deleting index 3 selects 2 (id_3), index 0 keeps 0, which now holds id_2, and index 1
  // selects 0 (id_1).
  struct Case {
    int selected;
    int expectedSelection;
    const char* expectedActive;
  };
  for (const Case& c : {Case{3, 2, "id_3"}, Case{0, 0, "id_2"}, Case{1, 0, "id_1"}}) {
    SCOPED_TRACE(c.selected);
    WriteListWith(kFour, c.selected);
    CProfileList list = MakeList();
    ASSERT_EQ(list.InitProfileList(), R::kOk);
    const std::string removed = list.ActiveId();
    ASSERT_EQ(list.Delete(), R::kOk);
    EXPECT_EQ(SelectionOnDisk(), c.expectedSelection);
    EXPECT_EQ(list.ActiveId(), c.expectedActive);
    // The object's stored selection matches the file after Delete.
    EXPECT_EQ(list.StoredSelection(), c.expectedSelection);
    EXPECT_FALSE(Exists(ProfileFile(removed)));
    EXPECT_EQ(ProfileFileCount(), 3u);
    EXPECT_EQ(NamesOnDisk().size(), 3u);
    // Every entry left in the list still has its profile file.
    for (const ProfileEntry& entry : list.Entries()) EXPECT_TRUE(Exists(ProfileFile(entry.id))) << entry.id;
  }
}

TEST_F(ProfileListTest, TheLastProfileCannotBeDeleted) {
  // With one profile, Delete returns kLastProfile and neither the files nor the active profile
  // change.
  WriteListWith({{"only", "id_o"}});
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  const auto before = Snapshot(data_);
  EXPECT_EQ(list.Delete(), R::kLastProfile);
  EXPECT_EQ(Snapshot(data_), before);
  EXPECT_EQ(list.ActiveId(), "id_o");
}

// ---- Import and export ------------------------------------------------------

TEST_F(ProfileListTest, ImportNamesTheProfileAfterTheFile) {
  // Import names a profile after the file's stem and ignores the profilename and profileUUID
  // inside it; a taken name gets a counter in brackets appended, so three imports of game.json
  // give game, game(1) and game(1)(2).
  WriteListWith({{"mine", "id_m"}});
  TempFolder outside;
  const std::string game = outside.Path() + "game.json";
  const std::string text = R"({"Device":[{"DPIStages":{"StageActive":2}}],"profilename":"ignored",
                               "profileUUID":"id_m","Extra":true})";
  WriteText(game, text);
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(list.Import(game), R::kOk);
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"mine", "game", "game(1)", "game(1)(2)"}));
  // Import appends without changing the selection, and the source file is only read.
  EXPECT_EQ(SelectionOnDisk(), 0);
  EXPECT_EQ(ReadText(game), text);

  // The file's own identifier names an existing profile, which stays as it was.
  EXPECT_EQ(ReadBack(ProfileFile("id_m"))["Device"][0]["Marker"].asString(), "id_m");
  // Each imported profile gets a fresh identifier written into its file, keeps the Device data and
  // unknown keys such as Extra, and never takes over id_m.
  std::set<std::string> ids;
  for (unsigned i = 1; i < 4; ++i) {
    const std::string id = IdOnDisk(i);
    ids.insert(id);
    const Json::Value imported = ReadBack(ProfileFile(id));
    EXPECT_EQ(imported["profileUUID"].asString(), id);
    EXPECT_EQ(imported["profilename"].asString(), NamesOnDisk()[i]);
    EXPECT_EQ(imported["Device"], Parse(text)["Device"]);
    EXPECT_EQ(imported["Extra"], Json::Value(true));
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.count("id_m"), 0u);
}

TEST_F(ProfileListTest, AnImportThatIsNotAProfileChangesNothing) {
  WriteListWith(kFour, 1);
  TempFolder outside;
  const std::string good = R"({"Device":[{"DPIStages":{}}],"profilename":"a","profileUUID":"b"})";
  const std::string big = outside.Path() + "big.json";
  // The oversized file is the good profile plus a 2 MiB Pad string, so only its size can make it
  // fail.
  WriteText(big, good.substr(0, good.size() - 1) + R"(,"Pad":")" + std::string(2 * 1024 * 1024, 'x') + "\"}");
  const std::string fifo = outside.Path() + "fifo.json";
  // A FIFO is not a regular file and is expected as kUnreadable; a plain open for reading would
  // wait for a writer, so the test depends on Import refusing it without blocking.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The shipped keyboard default is a valid profile of another kind, so it gives kWrongKind for a
  // mouse list.
  const std::string keyboard = kShippedDefaults + "keyboard.Json";

  struct Case {
    std::string path;
    const char* text;  // written to path when not null
    R expected;
  };
  // Each failure has its own code: unparsable or shapeless text gives kNotAProfile, a directory or
  // a FIFO kUnreadable, and an absent path kMissing.
  const Case cases[] = {
      {outside.Path() + "text.json", "hello", R::kNotAProfile},
      {outside.Path() + "empty.json", "", R::kNotAProfile},
      {outside.Path() + "array.json", "[1,2]", R::kNotAProfile},
      {outside.Path() + "nodevice.json", R"({"profilename":"a","profileUUID":"b"})", R::kNotAProfile},
      {outside.Path() + "nullnode.json", R"({"profilename":"a","profileUUID":"b","Device":[null]})", R::kNotAProfile},
      {keyboard, nullptr, R::kWrongKind},
      {big, nullptr, R::kTooLarge},
      {fifo, nullptr, R::kUnreadable},
      {outside.Path(), nullptr, R::kUnreadable},
      {outside.Path() + "absent.json", nullptr, R::kMissing},
  };
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  const auto before = Snapshot(data_);
  for (const Case& c : cases) {
    // A null text means the path already exists in the state the case needs.
    if (c.text != nullptr) WriteText(c.path, c.text);
    EXPECT_EQ(list.Import(c.path), c.expected) << c.path;
  }
  EXPECT_EQ(Snapshot(data_), before);
  EXPECT_EQ(list.Entries(), kFour);

  // The same content just under the limit is taken.
  WriteText(outside.Path() + "fine.json", good);
  // The same content without the padding is accepted, so the earlier refusals came from the files
  // themselves and not from the list.
  EXPECT_EQ(list.Import(outside.Path() + "fine.json"), R::kOk);
}

TEST_F(ProfileListTest, ExportAndImportGiveTheSameSettingsUnderANewIdentifier) {
  WriteListWith(kFour, 2);
  TempFolder outside;
  const std::string exported = outside.Path() + "three.json";
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  // Export writes the active profile's JSON as stored, identifier included.
  ASSERT_EQ(list.Export(exported), R::kOk);
  EXPECT_EQ(ReadBack(exported), ReadBack(ProfileFile("id_3")));

  ASSERT_EQ(list.Import(exported), R::kOk);
  // Importing it back finds "three" taken and names the new profile "three(1)", with an identifier
  // other than id_3.
  EXPECT_EQ(NamesOnDisk().back(), "three(1)");
  const std::string id = IdOnDisk(4);
  EXPECT_NE(id, "id_3");
  EXPECT_EQ(ReadBack(ProfileFile(id))["Device"], ReadBack(ProfileFile("id_3"))["Device"]);

  // Writing over an existing file replaces it.
  ASSERT_EQ(list.Select(0), R::kOk);
  ASSERT_EQ(list.Export(exported), R::kOk);
  EXPECT_EQ(ReadBack(exported)["profileUUID"].asString(), "id_1");
}

TEST_F(ProfileListTest, ExportReportsWhatItCannotDo) {
  WriteListWith(kFour, 0);
  TempFolder outside;
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  // A target folder that does not exist gives kWriteFailed, a missing profile file kMissing and a
  // damaged one kNotAProfile, and none of them leaves an output file.
  EXPECT_EQ(list.Export(outside.Path() + "no/such/folder/out.json"), R::kWriteFailed);
  std::filesystem::remove(ProfileFile("id_1"));
  EXPECT_EQ(list.Export(outside.Path() + "out.json"), R::kMissing);
  WriteText(ProfileFile("id_1"), "{ damaged");
  EXPECT_EQ(list.Export(outside.Path() + "out.json"), R::kNotAProfile);
  EXPECT_FALSE(Exists(outside.Path() + "out.json"));
}

// ---- failed writes ------------------------------------------------------------

TEST_F(ProfileListTest, InAReadOnlyFolderEveryChangeFailsAndNothingChanges) {
  // Once the folder is read-only, every change returns kWriteFailed and leaves the files, the
  // object's entries and the active profile as before.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteListWith(kFour, 1);
  TempFolder outside;
  const std::string game = outside.Path() + "game.json";
  WriteText(game, R"({"Device":[{}],"profilename":"a","profileUUID":"b"})");
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  const auto before = Snapshot(data_);
  ReadOnlyFolder readOnly(data_);
  EXPECT_EQ(list.Select(3), R::kWriteFailed);
  EXPECT_EQ(list.Add(), R::kWriteFailed);
  EXPECT_EQ(list.Copy(), R::kWriteFailed);
  EXPECT_EQ(list.Rename("new"), R::kWriteFailed);
  EXPECT_EQ(list.Reset(), R::kWriteFailed);
  EXPECT_EQ(list.Delete(), R::kWriteFailed);
  EXPECT_EQ(list.Import(game), R::kWriteFailed);
  EXPECT_EQ(Snapshot(data_), before);
  EXPECT_EQ(list.ActiveId(), "id_2");
  EXPECT_EQ(list.Entries(), kFour);
  // Reading and exporting still work.
  EXPECT_EQ(list.Export(outside.Path() + "out.json"), R::kOk);
  // A new object still reads the list and its selection, since nothing was written.
  CProfileList again = MakeList();
  EXPECT_EQ(again.InitProfileList(), R::kOk);
  EXPECT_EQ(again.ActiveId(), "id_2");
}

TEST_F(ProfileListTest, WhenTheListCannotBeWrittenNoProfileFileIsAddedOrRemoved) {
  WriteListWith(kFour, 0);
  TempFolder outside;
  const std::string game = outside.Path() + "game.json";
  WriteText(game, R"({"Device":[{}],"profilename":"a","profileUUID":"b"})");
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  const auto before = Snapshot(data_);
  int profileWrites = 0;
  // The hook fails only the list file's atomic write just before its rename and lets every profile
  // write through, counting them.
  SetAtomicWriteHookForTesting([&](AtomicWriteStage stage, const std::string& path) {
    if (stage != AtomicWriteStage::kBeforeRename) return true;
    if (path == ListFile()) return false;
    ++profileWrites;
    return true;
  });
  EXPECT_EQ(list.Add(), R::kWriteFailed);
  EXPECT_EQ(list.Copy(), R::kWriteFailed);
  EXPECT_EQ(list.Import(game), R::kWriteFailed);
  // Add, Copy and Import each wrote a profile file before the list write failed, and the unchanged
  // snapshot shows each one removed it again.
  EXPECT_EQ(profileWrites, 3);  // each wrote its profile file first
  EXPECT_EQ(list.Delete(), R::kWriteFailed);  // and keeps the file the list still names
  EXPECT_EQ(list.Select(2), R::kWriteFailed);
  EXPECT_EQ(Snapshot(data_), before);
  EXPECT_EQ(list.Entries(), kFour);
}

TEST_F(ProfileListTest, ARenameWhoseProfileFileCannotBeWrittenRestoresTheList) {
  WriteListWith(kFour, 0);
  CProfileList list = MakeList();
  ASSERT_EQ(list.InitProfileList(), R::kOk);
  const auto before = Snapshot(data_);
  SetAtomicWriteHookForTesting([&](AtomicWriteStage stage, const std::string& path) {
    // The hook fails only id_1's profile file, the active profile's, just before its rename.
    return stage != AtomicWriteStage::kBeforeRename || path != ProfileFile("id_1");
  });
  // The failed Rename leaves every file, the list file included, as it was, and the object's
  // entries unchanged.
  EXPECT_EQ(list.Rename("first"), R::kWriteFailed);
  EXPECT_EQ(Snapshot(data_), before);
  EXPECT_EQ(list.Entries(), kFour);
}

TEST_F(ProfileListTest, FirstUseInAFolderThatCannotTakeTheListLeavesNoProfileFile) {
  // Failing the list write on first use must leave no profile1 file, no entries and no active
  // profile.
  SetAtomicWriteHookForTesting([&](AtomicWriteStage stage, const std::string& path) {
    return stage != AtomicWriteStage::kBeforeRename || path != ListFile();
  });
  CProfileList list = MakeList();
  EXPECT_EQ(list.InitProfileList(), R::kWriteFailed);
  EXPECT_TRUE(Snapshot(data_).empty());
  EXPECT_TRUE(list.Entries().empty());
  EXPECT_EQ(list.ActiveId(), "");
}

}  // namespace
}  // namespace ririr
