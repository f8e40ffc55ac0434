/*
 * Exercises CSettingsStore, a file-backed store of typed values (32-bit numbers, text and bytes)
 * addressed by a key path and a value name, kept as a JSON file. Each test works in its own
 * TempFolder, and a second store on the same path sees what an earlier one wrote. Writes go
 * through the atomic-file path, whose test hook can make them fail. The tests cover the on-disk
 * layout, type checks, case-insensitive names, deletion, missing, unusable and corrupt files,
 * failed writes and concurrent writers.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_reader.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace ririr {
namespace {

using testing::LogCapture;
using testing::ScopedEnv;
using testing::TempFolder;

constexpr std::string_view kKey = kApplicationSettingsKey;

// Reads the raw file under the same size limit the store uses; a failed read fails the test and
// gives an empty string.
std::string FileText(const std::string& path) {
  std::string text;
  EXPECT_EQ(ReadRegularFile(path, kSettingsFileLimit, text), FileReadResult::kOk);
  return text;
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(SettingsStore, DefaultFileLivesInTheConfigFolder) {
  TempFolder temp;
  // XDG_CONFIG_HOME points at the temp folder only for this scope; the default path is that folder
  // plus an application folder and settings.json.
  ScopedEnv config("XDG_CONFIG_HOME", temp.Path().c_str());
  EXPECT_EQ(CSettingsStore::DefaultFilePath(), temp.Path() + "Ririr ezudoror/settings.json");
}

TEST(SettingsStore, EachTypeRoundTripsThroughTheFile) {
  TempFolder temp;
  const std::string path = temp.Path() + "settings.json";
  // Bytes at both ends of the range and across the 0x7F/0x80 boundary, so the hex form must keep
  // every value and its leading zeros.
  const std::vector<uint8_t> blob = {0x00, 0x01, 0x7F, 0x80, 0xFF};
  {
    CSettingsStore store(path);
    ASSERT_TRUE(store.SetDword(kKey, kLanguageValueName, 15));
    ASSERT_TRUE(store.SetDword(kKey, "Max", 0xFFFFFFFFu));
    ASSERT_TRUE(store.SetString(kKey, "Name", "语言 ünïcode"));
    ASSERT_TRUE(store.SetBinary(kKey, "Blob", blob));
    // An empty byte value is still a value: it must be found and read back as empty.
    ASSERT_TRUE(store.SetBinary(kKey, "Empty", std::vector<uint8_t>{}));
  }
  CSettingsStore reopened(path);
  uint32_t dword = 0;
  ASSERT_TRUE(reopened.GetDword(kKey, "LANGUAGE", dword));
  EXPECT_EQ(dword, 15u);
  ASSERT_TRUE(reopened.GetDword(kKey, "Max", dword));
  EXPECT_EQ(dword, 0xFFFFFFFFu);
  std::string text;
  ASSERT_TRUE(reopened.GetString(kKey, "Name", text));
  EXPECT_EQ(text, "语言 ünïcode");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(reopened.GetBinary(kKey, "Blob", bytes));
  EXPECT_EQ(bytes, blob);
  // Preloaded with one byte to prove that GetBinary empties the output for an empty value instead
  // of leaving it alone.
  bytes = {1};
  ASSERT_TRUE(reopened.GetBinary(kKey, "Empty", bytes));
  EXPECT_TRUE(bytes.empty());

  // The file holds the documented layout: typed values under the key, bytes
  // in hex, text in UTF-8.
  const std::string file = FileText(path);
  // Raw string: the doubled backslash is the JSON escape of the single backslash in the key path.
  EXPECT_TRUE(Contains(file, R"("SOFTWARE\\Ririr ezudoror")")) << file;
  EXPECT_TRUE(Contains(file, R"("REG_DWORD")")) << file;
  EXPECT_TRUE(Contains(file, R"("REG_SZ")")) << file;
  EXPECT_TRUE(Contains(file, R"("00017f80ff")")) << file;
  EXPECT_TRUE(Contains(file, "语言 ünïcode")) << file;
}

TEST(SettingsStore, GettersRefuseAnotherTypeOrAMissingValue) {
  TempFolder temp;
  CSettingsStore store(temp.Path() + "settings.json");
  ASSERT_TRUE(store.SetString(kKey, "Text", "12"));
  ASSERT_TRUE(store.SetDword(kKey, "Number", 12));

  // Sentinel values: every refused get below must leave its output untouched.
  uint32_t dword = 7;
  std::string text = "unchanged";
  std::vector<uint8_t> bytes = {9};
  EXPECT_FALSE(store.GetDword(kKey, "Text", dword));
  EXPECT_FALSE(store.GetString(kKey, "Number", text));
  EXPECT_FALSE(store.GetBinary(kKey, "Text", bytes));
  EXPECT_FALSE(store.GetDword(kKey, "Missing", dword));
  // The value name exists, but under kKey, so another key path finds nothing.
  EXPECT_FALSE(store.GetDword("SOFTWARE\\Other", "Number", dword));
  EXPECT_EQ(dword, 7u);
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(bytes, std::vector<uint8_t>{9});
  // The caller can tell a value of another type from a missing one.
  EXPECT_EQ(store.ValueType(kKey, "Text"), "REG_SZ");
  EXPECT_EQ(store.ValueType(kKey, "Number"), "REG_DWORD");
  // An empty type string means the value is absent.
  EXPECT_EQ(store.ValueType(kKey, "Missing"), "");

  // A later write of another type replaces the value.
  ASSERT_TRUE(store.SetDword(kKey, "Text", 3));
  ASSERT_TRUE(store.GetDword(kKey, "Text", dword));
  EXPECT_EQ(dword, 3u);
}

TEST(SettingsStore, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  TempFolder temp;
  const std::string path = temp.Path() + "settings.json";
  CSettingsStore store(path);
  ASSERT_TRUE(store.SetDword("SOFTWARE\\Ririr ezudoror", "Language", 1));
  // Differs only in case, so it updates the same value; the file keeps the first write's spelling
  // of both key and name.
  ASSERT_TRUE(store.SetDword("software\\RIRIR EZUDOROR", "LANGUAGE", 2));
  uint32_t dword = 0;
  ASSERT_TRUE(store.GetDword("Software\\ririr ezudoror", "language", dword));
  EXPECT_EQ(dword, 2u);
  const std::string text = FileText(path);
  EXPECT_TRUE(Contains(text, R"("SOFTWARE\\Ririr ezudoror")")) << text;
  EXPECT_TRUE(Contains(text, R"("Language")")) << text;
  EXPECT_FALSE(Contains(text, "RIRIR")) << text;
  EXPECT_FALSE(Contains(text, "LANGUAGE")) << text;
}

TEST(SettingsStore, DeleteValueRemovesItAndAnEmptiedKey) {
  TempFolder temp;
  CSettingsStore store(temp.Path() + "settings.json");
  ASSERT_TRUE(store.SetDword(kKey, "A", 1));
  ASSERT_TRUE(store.SetDword(kKey, "B", 2));
  // "a" deletes "A" because names compare without case; a second delete finds nothing and returns
  // false.
  EXPECT_TRUE(store.DeleteValue(kKey, "a"));
  EXPECT_FALSE(store.DeleteValue(kKey, "A"));
  uint32_t dword = 0;
  EXPECT_FALSE(store.GetDword(kKey, "A", dword));
  EXPECT_TRUE(store.KeyExists(kKey));
  // Deleting the last value also removes the key.
  EXPECT_TRUE(store.DeleteValue(kKey, "B"));
  EXPECT_FALSE(store.KeyExists(kKey));
}

TEST(SettingsStore, MissingFileReadsAsEmptyAndIsCreatedOnWrite) {
  TempFolder temp;
  // Two folder levels are missing; the first write must create them.
  const std::string path = temp.Path() + "sub/folder/settings.json";
  CSettingsStore store(path);
  uint32_t dword = 42;
  EXPECT_FALSE(store.GetDword(kKey, kLanguageValueName, dword));
  EXPECT_EQ(dword, 42u);
  EXPECT_FALSE(store.KeyExists(kKey));
  // A failed read of a missing file creates nothing; the file first appears on the first Set.
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(store.SetDword(kKey, kLanguageValueName, 1));
  EXPECT_TRUE(std::filesystem::exists(path));
}

// What is at the path when the store cannot read it as a file. The store
// neither reads (nor blocks on) it, nor replaces it, nor moves it aside.
struct UnusableCase {
  const char* name;
  // Plants the object at the path and reports whether that worked; type is what must still be
  // there afterwards.
  bool (*make)(const std::string& path);
  std::filesystem::file_type type;
};

TEST(SettingsStore, WhatIsNotAReadableFileIsLeftAlone) {
  const UnusableCase cases[] = {
      {"folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; },
       std::filesystem::file_type::directory},
      {"FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
       std::filesystem::file_type::fifo},
      {"file over the size limit",
       [](const std::string& path) {
         std::string text = "{}";
         // One byte over kSettingsFileLimit.
         text.resize(kSettingsFileLimit + 1, ' ');
         return WriteFileAtomically(path, text);
       },
       std::filesystem::file_type::regular},
      {"link to nothing", [](const std::string& path) { return ::symlink("gone.json", path.c_str()) == 0; },
       std::filesystem::file_type::symlink},
  };
  for (const UnusableCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string path = temp.Path() + "settings.json";
    ASSERT_TRUE(c.make(path));
    CSettingsStore store(path);
    uint32_t dword = 7;
    EXPECT_FALSE(store.GetDword(kKey, kLanguageValueName, dword));
    EXPECT_EQ(dword, 7u);
    // Writes are refused too, so what is at the path is not replaced.
    EXPECT_FALSE(store.SetDword(kKey, kLanguageValueName, 1));
    // The caller can say why, naming the file.
    EXPECT_NE(store.LastError().find(path), std::string::npos) << store.LastError();
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), c.type);
    // Unlike a corrupt file, nothing is moved aside to ".bad".
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".bad")));
  }
}

TEST(SettingsStore, CorruptFileIsKeptAsideAndNeverOverwritten) {
  // Nesting past the parser's limit (a file of 2 KB) must not stop the
  // program: it is kept aside like any other unusable file.
  std::string deepObject = "{ \"SOFTWARE\\\\Ririr ezudoror\": ";
  // 300 nested objects inside the key's object; with the outer object that makes 301 openings,
  // closed by the 301 braces below.
  for (int i = 0; i < 300; ++i) deepObject += "{\"a\":";
  deepObject += "1" + std::string(301, '}');
  // A cut-off object, a top-level array, an empty file, a top-level string, 1200 unclosed brackets
  // and over-deep nesting.
  const std::string corrupt[] = {"{ \"SOFTWARE\\\\Ririr ezudoror\": { \"LANGUAGE\": ",
                                 "[1, 2, 3]",
                                 "",
                                 "\"text\"",
                                 std::string(1200, '['),
                                 deepObject};
  for (const std::string& content : corrupt) {
    SCOPED_TRACE(content.substr(0, 60));
    TempFolder temp;
    const std::string path = temp.Path() + "settings.json";
    ASSERT_TRUE(WriteFileAtomically(path, content));
    // A ".bad" from before must survive, so the new corrupt copy takes the next name, ".bad.1".
    ASSERT_TRUE(WriteFileAtomically(path + ".bad", "an older corrupt file"));

    LogCapture log;
    CSettingsStore store(path);
    uint32_t dword = 5;
    EXPECT_FALSE(store.GetDword(kKey, kLanguageValueName, dword));
    EXPECT_EQ(dword, 5u);
    // The write succeeds once the corrupt file has been moved aside; the new file starts empty and
    // holds only this value.
    ASSERT_TRUE(store.SetDword(kKey, kLanguageValueName, 2));
    ASSERT_TRUE(store.GetDword(kKey, kLanguageValueName, dword));
    EXPECT_EQ(dword, 2u);

    std::string kept;
    ASSERT_EQ(ReadRegularFile(path + ".bad.1", kSettingsFileLimit, kept), FileReadResult::kOk);
    EXPECT_EQ(kept, content);
    ASSERT_EQ(ReadRegularFile(path + ".bad", kSettingsFileLimit, kept), FileReadResult::kOk);
    EXPECT_EQ(kept, "an older corrupt file");
    // The log names the file the corrupt content was moved to.
    EXPECT_TRUE(log.Contains("kept as " + path + ".bad.1"));
  }
}

TEST(SettingsStore, FailedWriteKeepsThePreviousValues) {
  TempFolder temp;
  CSettingsStore store(temp.Path() + "settings.json");
  ASSERT_TRUE(store.SetDword(kKey, kLanguageValueName, 1));
  // A hook that returns false fails every stage of an atomic write; it is cleared right after, so
  // later writes work again.
  SetAtomicWriteHookForTesting([](AtomicWriteStage, const std::string&) { return false; });
  const bool written = store.SetDword(kKey, kLanguageValueName, 2);
  SetAtomicWriteHookForTesting({});
  EXPECT_FALSE(written);
  EXPECT_EQ(store.LastError(), temp.Path() + "settings.json cannot be written");
  // The next successful write clears LastError.
  ASSERT_TRUE(store.SetDword(kKey, "Other", 5));
  EXPECT_EQ(store.LastError(), "");
  uint32_t dword = 0;
  ASSERT_TRUE(store.GetDword(kKey, kLanguageValueName, dword));
  // The value from before the failed write is still the one stored.
  EXPECT_EQ(dword, 1u);
}

TEST(SettingsStore, ConcurrentWritersLoseNoValue) {
  TempFolder temp;
  CSettingsStore store(temp.Path() + "settings.json");
  constexpr int kThreads = 4;
  constexpr int kValuesEach = 6;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes its own names with distinct values (thread 2, item 3 gives 203), so a
    // write lost between threads shows as a missing or wrong value.
    threads.emplace_back([&store, t] {
      for (int i = 0; i < kValuesEach; ++i) {
        store.SetDword(kKey, "v" + std::to_string(t) + "_" + std::to_string(i), static_cast<uint32_t>(t * 100 + i));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValuesEach; ++i) {
      uint32_t dword = 0;
      ASSERT_TRUE(store.GetDword(kKey, "v" + std::to_string(t) + "_" + std::to_string(i), dword));
      EXPECT_EQ(dword, static_cast<uint32_t>(t * 100 + i));
    }
  }
}

}  // namespace
}  // namespace ririr
