// The plain side of the update page: which rows are asked about, versions
// as shown, the page state from the rows' statuses, which download
// addresses may be opened, and the check-date file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/text_file.h"
#include "windows/update_rows.h"

namespace ririr {
namespace {

// Rows follow the table's order, not the order of connection: kind 1 connected before kind 0 still
// gives MS then KB. A version of 0, a kind outside the table, or kind 3 gives no row. The program
// row comes last and is left out when its version is 0.
TEST(UpdateRows, OneRowPerConnectedProductWithAVersionAndOneForTheProgram) {
  const auto& table = UpdateModels();
  struct Case {
    const char* what;
    std::vector<KindFirmware> connected;
    int32_t program;
    std::vector<std::pair<std::string, int32_t>> rows;  // kind2 and version, in order
  };
  const Case cases[] = {
      {"mouse and keyboard", {{1, 0x0104}, {0, 0x0105}}, 10, {{"MS", 0x0105}, {"KB", 0x0104}, {"AP", 10}}},
      {"nothing connected", {}, 2302, {{"AP", 2302}}},
      {"a product without a version", {{0, 0}, {2, 0x0103}}, 10, {{"T48", 0x0103}, {"AP", 10}}},
      {"two mice: the first stands for both", {{0, 0x0105}, {0, 0x0200}}, 10, {{"MS", 0x0105}, {"AP", 10}}},
      {"the headset has no row of its own", {{3, 0x0100}}, 10, {{"AP", 10}}},
      {"rows outside the table", {{-1, 5}, {4, 5}, {99, 5}}, 10, {{"AP", 10}}},
      {"no program version", {{0, 0x0105}}, 0, {{"MS", 0x0105}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table is passed in, and the check after the loop shows it is left unchanged.
    const std::vector<UpdateModelEntry> rows = BuildUpdateRows(table, c.connected, c.program);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].kind2, c.rows[i].first) << i;
      EXPECT_EQ(rows[i].version, c.rows[i].second) << i;
    }
  }
  // The table itself is left as it was.
  for (const UpdateModelEntry& row : table) EXPECT_EQ(row.version, 0);
}

TEST(UpdateRows, VersionsAsShown) {
  // Four lowercase hex digits after a V, zero-padded.
  EXPECT_EQ(FormatFirmwareVersion(0x0105), "V0105");
  EXPECT_EQ(FormatFirmwareVersion(0xABCD), "Vabcd");
  EXPECT_EQ(FormatFirmwareVersion(0), "V0000");
  UpdateModelEntry device = UpdateModels()[0];
  device.version = 0x0106;
  EXPECT_EQ(InstalledVersionText(device), "V0106");
  // The program row's number is shown as dotted digits, 10 as "1.0", not as hex.
  UpdateModelEntry program = UpdateModels().back();
  program.version = 10;
  EXPECT_EQ(InstalledVersionText(program), "1.0");
}

TEST(UpdateRows, TheProgramsVersionNumber) {
  const std::pair<const char*, int32_t> cases[] = {
      {"2.3.0.2", 2302}, {"1.0", 10}, {"7", 7}, {"..1..", 1}, {"", 0}, {"...", 0},
      {"2.3-beta", 0},   {"v2.3", 0}, {" 2.3", 0}, {"2147483647", 2147483647}, {"2147483648", 0},
      {"99999999999999999999", 0},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(ApplicationVersionNumber(text), number) << text;
}

TEST(UpdateRows, RowNamesAndStatusKeys) {
  EXPECT_EQ(UpdateRowNameKey("MS"), "ms_device_name_text");
  EXPECT_EQ(UpdateRowNameKey("KB"), "kb_device_name_text");
  EXPECT_EQ(UpdateRowNameKey("T48"), "hard_mp_device_name_text");
  EXPECT_EQ(UpdateRowNameKey("AP"), "update_app_name_text");
  // An unknown kind2 has no name key.
  EXPECT_EQ(UpdateRowNameKey("XY"), "");
  // Every status has a key of its own.
  const UpdateRowStatus all[] = {UpdateRowStatus::kChecking, UpdateRowStatus::kNewer, UpdateRowStatus::kSame,
                                 UpdateRowStatus::kNoServer, UpdateRowStatus::kNoInformation,
                                 UpdateRowStatus::kNotConfigured};
  std::vector<std::string> keys;
  for (const UpdateRowStatus status : all) {
    const std::string key = UpdateStatusKey(status);
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << key;
    keys.push_back(key);
    // Only kNewer and kSame count as an answer from the server.
    EXPECT_EQ(IsAnswered(status), status == UpdateRowStatus::kNewer || status == UpdateRowStatus::kSame);
  }
}

TEST(UpdateRows, ThePageStateNeverCallsAFailedCheckUpToDate) {
  using S = UpdateRowStatus;
  struct Case {
    std::vector<S> statuses;
    UpdatePageState state;
  };
  // kNewer anywhere means an update is available. Otherwise any kSame means up to date. With no
  // answered row, failed, unconfigured or still-checking, the result is no information, and so is
  // an empty list.
  const Case cases[] = {
      {{}, UpdatePageState::kNoInformation},
      {{S::kSame}, UpdatePageState::kUpToDate},
      {{S::kSame, S::kNewer}, UpdatePageState::kUpdateAvailable},
      {{S::kNoServer, S::kNewer}, UpdatePageState::kUpdateAvailable},
      {{S::kNoServer, S::kSame}, UpdatePageState::kUpToDate},
      {{S::kNoServer}, UpdatePageState::kNoInformation},
      {{S::kNoInformation, S::kNotConfigured}, UpdatePageState::kNoInformation},
      {{S::kChecking}, UpdatePageState::kNoInformation},
  };
  for (const Case& c : cases) {
    std::vector<UpdateRowInfo> rows;
    // Only the status differs from row to row.
    for (const S status : c.statuses) rows.push_back(UpdateRowInfo{"MS", "V0105", "", status, ""});
    EXPECT_EQ(DecidePageState(rows), c.state) << c.statuses.size();
  }
  EXPECT_STREQ(UpdatePageStateKey(UpdatePageState::kChecking), "GetUpdateInfoText");
  EXPECT_STREQ(UpdatePageStateKey(UpdatePageState::kUpdateAvailable), "HaveUpdateInfoText");
  EXPECT_STREQ(UpdatePageStateKey(UpdatePageState::kNoInformation), "NoUpdateInfoText");
  EXPECT_STREQ(UpdatePageStateKey(UpdatePageState::kUpToDate), "UpdateIsLastText");
}

TEST(UpdateRows, WebAddresses) {
  // Only http and https are accepted, with the scheme in any case, and a host is required; user
  // info, a port and a bracketed IPv6 host are allowed. Spaces, tabs, a backslash, an embedded NUL
  // (the 22-character string is the 20-character prefix, the NUL and "x") and a 2068-character
  // address are all refused.
  const std::pair<std::string, bool> cases[] = {
      {"https://example.org/a.zip", true},
      {"http://example.org", true},
      {"HtTpS://example.org/?q=1#x", true},
      {"https://user@example.org:8443/x", true},
      {"https://[::1]/x", true},
      {"https://", false},
      {"https:///x", false},
      {"https://?x", false},
      {"https://user@/x", false},
      {"https://:80/x", false},
      {"http:/example.org", false},
      {"httpx://example.org", false},
      {"ftp://example.org", false},
      {"file:///etc/passwd", false},
      {"mailto:a@example.org", false},
      {"javascript:alert(1)", false},
      {" https://example.org", false},
      {"https://example.org/a b", false},
      {"https://example.org/\t", false},
      {"https://example.org\\x", false},
      {std::string("https://example.org/\0x", 22), false},
      {"https://example.org/" + std::string(2048, 'a'), false},
      {"", false},
  };
  for (const auto& [url, web] : cases) EXPECT_EQ(IsWebAddress(url), web) << url;
}

}  // namespace
}  // namespace ririr
