/*
 * Exercises the update check from request to verdict. UpdateRowsToCheck picks rows from the model
 * table, and each row becomes an app key and a POST body. UpdateServiceUrl turns the configured
 * host into the service address, and CheckUpdateRow sends the body and hands the reply to
 * ParseUpdateReply. OverallStateAfterCheck folds the per-row results, and LookOfUpdateStatus maps
 * each status to its display. Further cases cover the last-check date file, which download links
 * may be opened, and where downloads are stored, with network cases run against a loopback
 * LocalServer or a port that refuses connections.
 */
#include "net/update_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "local_server/local_server.h"
#include "support/temp_folder.h"
#include "support/text_file.h"

namespace ririr {
namespace {

using testing::LocalServer;
using testing::ReceivedRequest;
using testing::RefusingPort;
using testing::ScopedEnv;
using testing::TempFolder;

// Copies entry `index` of the model table and gives the copy `version`, so each test can ask about
// any row without touching the table itself.
UpdateModelEntry Row(size_t index, int32_t version) {
  UpdateModelEntry row = UpdateModels()[index];
  row.version = version;
  return row;
}

// Row 0 is the device row labelled MS and row 3 the program row, model ALL and label AP; the
// device version is written in hex because device rows show and send versions in base 16.
const UpdateModelEntry kMouseRow = Row(0, 0x0105);
const UpdateModelEntry kProgramRow = Row(3, 2302);

// Copies the body byte for byte, embedded zero bytes included, so it can be compared with literals
// whose length is given.
std::string BodyText(const std::vector<uint8_t>& body) { return std::string(body.begin(), body.end()); }

TEST(UpdateRequest, KeysAndBodiesNameTheRowAndItsVersion) {
  EXPECT_EQ(UpdateAppKey(kMouseRow), "BRIMO_1_RQ7M21ZB_MS_1");
  EXPECT_EQ(UpdateAppKey(Row(2, 7)), "BRIMO_2_RQ7M30ZB_1_T48_1");
  EXPECT_EQ(UpdateAppKey(kProgramRow), "BRIMO_0_ALL_T48_HX2_HX7_1");
  // A row whose version is zero gets the key NULL instead of its table key; the body for Row(1,
  // 0xABCD) below shows that row's real key.
  EXPECT_EQ(UpdateAppKey(Row(1, 0)), "NULL");

  // The zero byte at the end belongs to the body.
  EXPECT_EQ(BodyText(UpdateRequestBody(kMouseRow)), std::string("app_key=BRIMO_1_RQ7M21ZB_MS_1&version=105\0", 42));
  // Device rows send the version in lowercase hex without padding (0x0105 gives 105, 0xABCD gives
  // abcd), the program row in decimal; each literal length counts the closing zero byte, 41
  // visible bytes plus one for the MS row.
  EXPECT_EQ(BodyText(UpdateRequestBody(Row(1, 0xABCD))),
            std::string("app_key=BRIMO_1_RQ7M24ZB_KB_1&version=abcd\0", 43));
  EXPECT_EQ(BodyText(UpdateRequestBody(kProgramRow)),
            std::string("app_key=BRIMO_0_ALL_T48_HX2_HX7_1&version=2302\0", 47));
}

TEST(UpdateRequest, InstalledVersionsShowInTheirRowsBase) {
  // Hex versions are padded to at least four digits after the V, so 0x0105 shows as V0105 while a
  // fifth digit, as in V12345, is kept rather than cut.
  EXPECT_EQ(InstalledVersionText(0x0105, true), "V0105");
  EXPECT_EQ(InstalledVersionText(0x12345, true), "V12345");
  EXPECT_EQ(InstalledVersionText(2302, false), "V2302");
  EXPECT_EQ(UpdateRowLabel(kMouseRow), "MS");
  EXPECT_EQ(UpdateRowLabel(kProgramRow), "AP");
}

TEST(UpdateRequest, TheProgramVersionIsItsDigitsWithoutDots) {
  // The cases pin the rule: dots are dropped and the digits read as one decimal number, so 0.1.0
  // gives 010, that is 10, and 3.1-beta gives 31; no digits gives 0, and 99.99.99.99.99 would be
  // 9999999999, past int32, so it also gives 0.
  const std::vector<std::pair<const char*, int32_t>> cases = {
      {"2.3.0.2", 2302}, {"1.0", 10}, {"0.1.0", 10}, {"", 0}, {"abc", 0}, {"3.1-beta", 31}, {"99.99.99.99.99", 0},
  };
  for (const auto& [text, version] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseInstalledVersion(text), version);
  }
}

TEST(UpdateRequest, OnlyRowsWithAVersionAreAskedAbout) {
  // The middle device reports 0 and is skipped; the program row follows the device rows, carrying
  // the program version passed as the second argument.
  const std::vector<int32_t> devices = {0x0105, 0, 0x0200};
  std::vector<UpdateModelEntry> rows = UpdateRowsToCheck(devices, 2302);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind2, "MS");
  EXPECT_EQ(rows[0].version, 0x0105);
  EXPECT_EQ(rows[1].kind2, "T48");
  EXPECT_EQ(rows[1].version, 0x0200);
  EXPECT_EQ(rows[2].model, "ALL");
  EXPECT_EQ(rows[2].version, 2302);

  // No device and no known program version: nothing to ask.
  EXPECT_TRUE(UpdateRowsToCheck({}, 0).empty());
  // A longer list than the table has device rows is not read past them.
  const std::vector<int32_t> many = {1, 2, 3, 4, 5, 6};
  // Only the first three entries pair with device rows 0 to 2 and the rest are ignored; a program
  // version of 0 adds no program row, so the third row carries 3.
  rows = UpdateRowsToCheck(many, 0);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].version, 3);
}

TEST(UpdateServiceAddress, IsBuiltFromTheConfiguredHost) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", ""},
      {"updates.example.com", "http://updates.example.com/api/updates"},
      {"127.0.0.1:8080", "http://127.0.0.1:8080/api/updates"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/api/updates"},
      {"HTTPS://host/base//", "https://host/base/api/updates"},
      {"ftp://host", ""},
      {"file:///etc", ""},
      {"http://", ""},
      {"host name", ""},
      {"host\n", ""},
  };
  for (const auto& [configured, url] : cases) {
    SCOPED_TRACE(configured);
    EXPECT_EQ(UpdateServiceUrl(configured), url);
  }
}

TEST(UpdateServiceAddress, TheEnvironmentOverridesTheStoredValue) {
  {
    ScopedEnv env(kUpdateUrlVariable, nullptr);
    // With the variable unset or empty, the stored value is used as it is, an empty stored value
    // included.
    EXPECT_EQ(ConfiguredUpdateService("stored.example"), "stored.example");
    EXPECT_EQ(ConfiguredUpdateService(""), "");
  }
  {
    ScopedEnv env(kUpdateUrlVariable, "");
    EXPECT_EQ(ConfiguredUpdateService("stored.example"), "stored.example");
  }
  {
    // Any non-empty value of the variable wins over the stored one, even when nothing is stored.
    ScopedEnv env(kUpdateUrlVariable, "http://127.0.0.1:9");
    EXPECT_EQ(ConfiguredUpdateService("stored.example"), "http://127.0.0.1:9");
    EXPECT_EQ(ConfiguredUpdateService(""), "http://127.0.0.1:9");
  }
}

TEST(UpdateReply, ANewerDeviceVersionIsOffered) {
  // 0106 read in hex is above the row's 0x0105, so the row is kNewer with status kNeedUpdate, and
  // both versions are shown in the row's V-prefixed form.
  const UpdateInfo info = ParseUpdateReply(
      R"({"version":"0106","version_name":"1.06","path":"https://dl.example/ms.bin","name":"X","device_id":12})",
      kMouseRow);
  EXPECT_EQ(info.result, UpdateRowResult::kNewer);
  EXPECT_EQ(info.status, UpdateStatus::kNeedUpdate);
  EXPECT_EQ(info.installedText, "V0105");
  EXPECT_EQ(info.offeredText, "V0106");
  EXPECT_EQ(info.versionName, "1.06");
  EXPECT_EQ(info.downloadUrl, "https://dl.example/ms.bin");
  EXPECT_EQ(info.deviceId, 12);
}

TEST(UpdateReply, TheProgramRowComparesInDecimalAndOffersTheVersionName) {
  // For the program row the offered text is the reply's version_name as given, not a V-prefixed
  // number, while the installed text stays V2302.
  const UpdateInfo info = ParseUpdateReply(R"({"version":"2303","version_name":"2.3.0.3"})", kProgramRow);
  EXPECT_EQ(info.result, UpdateRowResult::kNewer);
  EXPECT_EQ(info.installedText, "V2302");
  EXPECT_EQ(info.offeredText, "2.3.0.3");
}

TEST(UpdateReply, VersionsAreComparedAsNumbersInTheRowsBase) {
  struct Case {
    const char* reply;
    const UpdateModelEntry* row;
    UpdateRowResult result;
  };
  // The reply's version is read in the row's base and must be strictly greater to count as newer:
  // 0104 and -1 stay kSame, a 0x prefix and leading blanks are accepted and text after the digits
  // is ignored, so " 106 beta" reads as 0x106.
  const std::vector<Case> cases = {
      {R"({"version":"0105"})", &kMouseRow, UpdateRowResult::kSame},
      {R"({"version":"0104"})", &kMouseRow, UpdateRowResult::kSame},
      // "10a" is 0x10a in a device row, above 0x105.
      {R"({"version":"10a"})", &kMouseRow, UpdateRowResult::kNewer},
      {R"({"version":"0x106"})", &kMouseRow, UpdateRowResult::kNewer},
      {R"({"version":" 106 beta"})", &kMouseRow, UpdateRowResult::kNewer},
      {R"({"version":"-1"})", &kMouseRow, UpdateRowResult::kSame},
      {R"({"version":"2302"})", &kProgramRow, UpdateRowResult::kSame},
      // In the program's row "10a" is 10.
      {R"({"version":"10a"})", &kProgramRow, UpdateRowResult::kSame},
      {R"({"version":"99999999999"})", &kProgramRow, UpdateRowResult::kNewer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // An eleven-digit decimal version still reads and counts as newer for the program row, while
    // twenty digits, a case in the next test, give no information.
    const UpdateInfo info = ParseUpdateReply(c.reply, *c.row);
    EXPECT_EQ(info.result, c.result);
    EXPECT_EQ(info.status,
              c.result == UpdateRowResult::kNewer ? UpdateStatus::kNeedUpdate : UpdateStatus::kUpToDate);
  }
}

TEST(UpdateReply, UnusableRepliesGiveNoInformation) {
  // A reply that is not a JSON object with a readable string version, or that has a known field of
  // the wrong type (path, name and version_name must be strings, device_id an integer that fits),
  // yields kNoInformation; the last entry, 200 nested arrays, must end the same way.
  const std::vector<std::string> replies = {
      "",
      "NO_LINK_SERVER",
      "<html>busy</html>",
      "[]",
      "\"0106\"",
      "{}",
      R"({"version":null})",
      R"({"version":262})",
      R"({"version":["0106"]})",
      R"({"version":"zz"})",
      R"({"version":""})",
      R"({"version":"99999999999999999999"})",
      R"({"version":"0106","path":7})",
      R"({"version":"0106","name":{}})",
      R"({"version":"0106","version_name":true})",
      R"({"version":"0106","device_id":"12"})",
      R"({"version":"0106","device_id":1.5})",
      R"({"version":"0106","device_id":99999999999})",
      R"({"version":"0106")",
      std::string(200, '[') + std::string(200, ']'),
  };
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    // Even with no usable reply, the row's own installed text and label are filled in, and nothing
    // is offered or linked.
    const UpdateInfo info = ParseUpdateReply(reply, kMouseRow);
    EXPECT_EQ(info.result, UpdateRowResult::kNoInformation);
    EXPECT_EQ(info.status, UpdateStatus::kNoInformation);
    EXPECT_EQ(info.offeredText, "");
    EXPECT_EQ(info.downloadUrl, "");
    EXPECT_EQ(info.installedText, "V0105");
    EXPECT_EQ(info.name, "MS");
  }
}

TEST(UpdateReply, AReplyEndsAtItsFirstZeroByte) {
  // Whatever follows the first zero byte, padding or garbage, is ignored, so the reply is judged
  // only by the JSON before it.
  const std::string padded = std::string(R"({"version":"0106"})") + std::string(40, '\0');
  EXPECT_EQ(ParseUpdateReply(padded, kMouseRow).result, UpdateRowResult::kNewer);
  const std::string behind = std::string(R"({"version":"0106"})") + '\0' + "garbage";
  EXPECT_EQ(ParseUpdateReply(behind, kMouseRow).result, UpdateRowResult::kNewer);
}

TEST(UpdateInfoRecord, OnlyWebAddressesAreOfferedForOpening) {
  // Only http and https links with a host and without spaces or control characters are offered;
  // the scheme matches in any case and the link comes back unchanged, uppercase scheme included.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"http://dl.example/a.bin", "http://dl.example/a.bin"},
      {"HTTPS://dl.example/a.bin", "HTTPS://dl.example/a.bin"},
      {"", ""},
      {"http://", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"/tmp/x.exe", ""},
      {"ftp://dl.example/a", ""},
      {"http://dl.example/a b", ""},
      {"http://dl.example/\x01", ""},
  };
  for (const auto& [url, openable] : cases) {
    SCOPED_TRACE(url);
    UpdateInfo info;
    info.downloadUrl = url;
    EXPECT_EQ(info.OpenableDownloadUrl(), openable);
  }
}

TEST(UpdateStatusLooks, FollowTheStatusTable) {
  struct Case {
    int status;
    const char* textId;
    bool enabled;
    uint32_t color;
    bool progress;
    bool done;
  };
  // Statuses 1 and 2 share a look, and 9 and -1, outside the table, fall back to the look of
  // status 0; the disabled text color is not listed per case because it follows from the text
  // color.
  const std::vector<Case> cases = {
      {0, "LessUpdateText", false, 0xFFFFFFFF, false, false},
      {1, "NeedUpdateText", true, 0xFF0099FF, false, false},
      {2, "NeedUpdateText", true, 0xFF0099FF, false, false},
      {3, "DownloadWaitText", false, 0xFF0099FF, false, false},
      {4, "DownloadIngText", false, 0xFF0099FF, true, false},
      {5, "DownloadOkText", false, 0xFF0099FF, false, true},
      {6, "UpdateIngText", false, 0xFF0099FF, true, false},
      {7, "UpdateOkText", false, 0xFFFFFFFF, false, false},
      {8, "UpdateFailText", true, 0xFF0099FF, false, false},
      {9, "LessUpdateText", false, 0xFFFFFFFF, false, false},
      {-1, "LessUpdateText", false, 0xFFFFFFFF, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The cast also produces values outside the enumerators, which is how the fallback is reached.
    const UpdateStatusLook look = LookOfUpdateStatus(static_cast<UpdateStatus>(c.status));
    EXPECT_STREQ(look.textId, c.textId);
    EXPECT_EQ(look.checkBoxEnabled, c.enabled);
    EXPECT_EQ(look.textColor, c.color);
    EXPECT_EQ(look.disabledTextColor, c.color == 0xFFFFFFFF ? 0xFF666666u : 0xFF0078C8u);
    EXPECT_EQ(look.progressShown, c.progress);
    EXPECT_EQ(look.doneShown, c.done);
  }
}

TEST(UpdateOverall, ANewerRowWinsThenAnAnswerThenNothing) {
  // Builds rows that carry only a result; every other field keeps its default.
  auto rows = [](std::initializer_list<UpdateRowResult> results) {
    std::vector<UpdateInfo> out;
    for (UpdateRowResult r : results) {
      UpdateInfo info;
      info.result = r;
      out.push_back(info);
    }
    return out;
  };
  using R = UpdateRowResult;
  using S = UpdateOverallState;
  // Any kNewer row makes an update available; failing that, any kSame row means up to date, even
  // beside unreachable servers; failing that, including no rows at all, there is no update
  // information.
  EXPECT_EQ(OverallStateAfterCheck(rows({R::kSame, R::kNewer, R::kNoServer})), S::kUpdateAvailable);
  EXPECT_EQ(OverallStateAfterCheck(rows({R::kSame, R::kSame})), S::kUpToDate);
  EXPECT_EQ(OverallStateAfterCheck(rows({R::kNoServer, R::kSame})), S::kUpToDate);
  EXPECT_EQ(OverallStateAfterCheck(rows({R::kNoServer, R::kNoServer})), S::kNoUpdateInfo);
  EXPECT_EQ(OverallStateAfterCheck(rows({R::kNoInformation, R::kNoServer})), S::kNoUpdateInfo);
  EXPECT_EQ(OverallStateAfterCheck(rows({R::kNoInformation})), S::kNoUpdateInfo);
  EXPECT_EQ(OverallStateAfterCheck(rows({})), S::kNoUpdateInfo);
  EXPECT_STREQ(OverallStateTextId(S::kUpToDate), "UpdateIsLastText");
  EXPECT_STREQ(OverallStateTextId(S::kChecking), "GetUpdateInfoText");
}

TEST(UpdateDateFile, KeepsTheDateOfTheLastCheck) {
  TempFolder folder;
  // Dates are year-month-day without zero padding; the file updatetime.config sits directly in the
  // folder, whose path ends in a separator, and holds an updatelasttime object whose value member
  // is the date.
  EXPECT_EQ(FormatCheckDate(2024, 5, 7), "2024-5-7");
  EXPECT_EQ(ReadLastCheckDate(folder.Path()), "");
  ASSERT_TRUE(WriteLastCheckDate(folder.Path(), "2024-5-7"));
  EXPECT_EQ(ReadLastCheckDate(folder.Path()), "2024-5-7");
  const std::string text = testing::ReadText(folder.Path() + "updatetime.config");
  EXPECT_NE(text.find("\"updatelasttime\""), std::string::npos);
  EXPECT_NE(text.find("\"value\" : \"2024-5-7\""), std::string::npos);

  // Any content without updatelasttime as an object holding a string value reads as no date, an
  // empty file and a bare string value included.
  for (const char* content : {"", "not json", "[]", R"({"updatelasttime":"2024-5-7"})",
                              R"({"updatelasttime":{"value":5}})", R"({"updatelasttime":{}})"}) {
    SCOPED_TRACE(content);
    testing::WriteText(folder.Path() + "updatetime.config", content);
    EXPECT_EQ(ReadLastCheckDate(folder.Path()), "");
  }
  // The date of today has no leading zeros.
  const std::string today = TodayCheckDate();
  // Only the shape of today's date is checked, so the test does not depend on the day it runs.
  EXPECT_EQ(std::count(today.begin(), today.end(), '-'), 2);
  EXPECT_NE(today.front(), '0');
  // A folder that is not there cannot be written.
  EXPECT_FALSE(WriteLastCheckDate(folder.Path() + "missing", "2024-5-7"));
  EXPECT_FALSE(WriteCheckDateFile(folder.Path() + "missing/updatetime.config", "2024-5-7"));
}

TEST(UpdateCheck, PostsTheRowToTheServiceAndReadsTheAnswer) {
  // Every request gets the same 200 reply, whose name field differs from the row label.
  LocalServer server([](const ReceivedRequest&) {
    return std::optional<std::string>(LocalServer::Response(
        200, R"({"version":"0106","version_name":"1.06","path":"http://dl.example/ms","name":"other"})"));
  });
  ASSERT_TRUE(server.Ok());
  CHttpClient client;
  const UpdateInfo info = CheckUpdateRow(client, UpdateServiceUrl(server.BaseUrl()), kMouseRow);
  EXPECT_EQ(info.result, UpdateRowResult::kNewer);
  EXPECT_EQ(info.offeredText, "V0106");
  EXPECT_EQ(info.downloadUrl, "http://dl.example/ms");
  // The row's label, whatever the reply called it.
  EXPECT_EQ(info.name, "MS");
  const std::vector<ReceivedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "POST /api/updates HTTP/1.1");
  // The body on the wire is exactly the bytes of UpdateRequestBody, closing zero byte included.
  EXPECT_EQ(requests[0].body, std::string("app_key=BRIMO_1_RQ7M21ZB_MS_1&version=105\0", 42));
}

TEST(UpdateCheck, ServiceFailuresAreToldApart) {
  struct Case {
    const char* name;
    std::optional<std::string> response;
    UpdateRowResult result;
  };
  // A server that answers, even with an error page or with a reply longer than
  // kUpdateReplyCapacity, gives kNoInformation; only a connection that ends with no answer counts
  // as kNoServer.
  const std::vector<Case> cases = {
      {"error page", LocalServer::Response(500, "<html>oops</html>"), UpdateRowResult::kNoInformation},
      {"oversized", LocalServer::Response(200, "{\"version\":\"" + std::string(kUpdateReplyCapacity, '1') + "\"}"),
       UpdateRowResult::kNoInformation},
      {"closed without answer", std::string(), UpdateRowResult::kNoServer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server is built for each case, so its request count starts at zero and must reach
    // exactly one.
    LocalServer server([&](const ReceivedRequest&) { return c.response; });
    ASSERT_TRUE(server.Ok());
    CHttpClient client;
    const UpdateInfo info = CheckUpdateRow(client, UpdateServiceUrl(server.BaseUrl()), kMouseRow);
    EXPECT_EQ(info.result, c.result);
    EXPECT_EQ(info.status, UpdateStatus::kNoInformation);
    EXPECT_EQ(info.offeredText, "");
    EXPECT_EQ(server.Requests().size(), 1u);
  }

  RefusingPort refusing;
  CHttpClient client;
  // Connecting to a refused port gives kNoServer, yet the row's label AP and an installed text are
  // still set.
  const UpdateInfo info =
      CheckUpdateRow(client, UpdateServiceUrl("127.0.0.1:" + std::to_string(refusing.Port())), kProgramRow);
  EXPECT_EQ(info.result, UpdateRowResult::kNoServer);
  EXPECT_EQ(info.status, UpdateStatus::kNoInformation);
  EXPECT_EQ(info.name, "AP");
  EXPECT_EQ(info.installedText, "1.0");
}

TEST(UpdateCheck, WithoutAServiceNobodyIsAsked) {
  CHttpClient client;
  // An empty address, as UpdateServiceUrl gives for an empty or bad host, leaves the row kPending
  // and the client unused, its last error still 0.
  const UpdateInfo info = CheckUpdateRow(client, "", kMouseRow);
  EXPECT_EQ(info.result, UpdateRowResult::kPending);
  EXPECT_EQ(info.status, UpdateStatus::kNoInformation);
  EXPECT_EQ(client.LastError(), 0u);
}

TEST(UpdateCheck, TheLocalFileLiesInTheTemporaryFolder) {
  TempFolder folder;
  // UpdateLocalFile builds its path from TMPDIR, creates the UpdateData subfolder there, and names
  // the file after the row label plus .exe.
  ScopedEnv tmp("TMPDIR", folder.Path().c_str());
  const std::string path = UpdateLocalFile("MS");
  EXPECT_EQ(path, folder.Path() + "UpdateData/MS.exe");
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() + "UpdateData"));
}

}  // namespace
}  // namespace ririr
