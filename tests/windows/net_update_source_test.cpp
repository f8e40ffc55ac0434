// The settings window's source over the update service: what a check's
// answer shows, and a source without a configured service, which asks
// nobody.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/net_update_source.h"

namespace ririr {
namespace {

UpdateModelEntry MouseRow() {
  UpdateModelEntry row = UpdateModels()[0];
  row.version = 0x0105;
  return row;
}

TEST(NetUpdateSource, AnAnswerShowsItsStatusAndOnlyAWebAddressOfANewerVersion) {
  struct Case {
    UpdateRowResult result;
    std::string url;
    UpdateRowStatus status;
    std::string shownUrl;
    std::string newest;
  };
  const Case cases[] = {
      {UpdateRowResult::kNewer, "https://example.test/fw.bin", UpdateRowStatus::kNewer, "https://example.test/fw.bin",
       "V0106"},
      {UpdateRowResult::kNewer, "file:///etc/passwd", UpdateRowStatus::kNewer, "", "V0106"},
      {UpdateRowResult::kNewer, "javascript:alert(1)", UpdateRowStatus::kNewer, "", "V0106"},
      {UpdateRowResult::kSame, "https://example.test/fw.bin", UpdateRowStatus::kSame, "", ""},
      {UpdateRowResult::kNoServer, "", UpdateRowStatus::kNoServer, "", ""},
      {UpdateRowResult::kNoInformation, "", UpdateRowStatus::kNoInformation, "", ""},
      {UpdateRowResult::kCancelled, "", UpdateRowStatus::kChecking, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.result));
    UpdateInfo info;
    info.result = c.result;
    info.offeredText = "V0106";
    info.downloadUrl = c.url;
    const UpdateRowInfo shown = UpdateRowFromCheck(MouseRow(), info);
    EXPECT_EQ(shown.status, c.status);
    EXPECT_EQ(shown.downloadUrl, c.shownUrl);
    EXPECT_EQ(shown.newestVersion, c.newest);
    EXPECT_EQ(shown.currentVersion, InstalledVersionText(MouseRow()));
  }
}

TEST(NetUpdateSource, WithoutAServiceNobodyIsAskedAndEveryRowSaysSo) {
  CNetUpdateSource source("", HttpClientSettings{});
  EXPECT_FALSE(source.Start({MouseRow(), MouseRow()}));
  const UpdateProgress progress = source.Poll();
  EXPECT_TRUE(progress.finished);
  ASSERT_EQ(progress.rows.size(), 2u);
  for (const UpdateRowInfo& row : progress.rows) EXPECT_EQ(row.status, UpdateRowStatus::kNotConfigured);
  EXPECT_TRUE(source.Stop(500));
}

}  // namespace
}  // namespace ririr
