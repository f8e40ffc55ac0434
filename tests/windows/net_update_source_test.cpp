// The settings window's source over the update service: what a check's
// answer shows, and a source without a configured service, which asks
// nobody.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "local_server/local_server.h"
#include "windows/net_update_source.h"

namespace ririr {
namespace {

// Copies the first entry of UpdateModels and sets its installed version to 0x0105; every test here
// checks this row.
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
  // Only kNewer carries the offered version, and only an https address survives; other schemes are
  // cleared while the status stays kNewer. kSame drops the address it was given, and kCancelled is
  // shown as still checking.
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
    // The installed version text comes from the row, whatever the answer.
    EXPECT_EQ(shown.currentVersion, InstalledVersionText(MouseRow()));
  }
}

TEST(NetUpdateSource, WithoutAServiceNobodyIsAskedAndEveryRowSaysSo) {
  // An empty service address means no service is configured.
  CNetUpdateSource source("", HttpClientSettings{});
  int woken = 0;
  // Start returns false because there is nothing to ask, and the callback is never called.
  EXPECT_FALSE(source.Start({MouseRow(), MouseRow()}, [&] { ++woken; }));
  const UpdateProgress progress = source.Poll();
  // An immediate Poll is already finished, with one kNotConfigured row per requested row: two
  // here.
  EXPECT_TRUE(progress.finished);
  ASSERT_EQ(progress.rows.size(), 2u);
  for (const UpdateRowInfo& row : progress.rows) EXPECT_EQ(row.status, UpdateRowStatus::kNotConfigured);
  // No worker runs, so Stop with bound 500 succeeds.
  EXPECT_TRUE(source.Stop(500));
  // Everything was known at Start: nobody needs waking.
  EXPECT_EQ(woken, 0);
}

TEST(NetUpdateSource, TheWorkerWakesTheReaderAfterEachAnswer) {
  // Connections to this port are refused, so the single row ends as kNoServer without waiting on a
  // real service.
  testing::RefusingPort refusing;
  CNetUpdateSource source("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/update", HttpClientSettings{});
  std::mutex mutex;
  std::condition_variable wake;
  int woken = 0;
  // The callback runs on the worker thread; the mutex guards woken, which this thread reads.
  ASSERT_TRUE(source.Start({MouseRow()}, [&] {
    const std::lock_guard lock(mutex);
    ++woken;
    wake.notify_all();
  }));
  // Every wake-up comes after what it announces: once the worker has said
  // so twice (the row, then the end), Poll shows both.
  {
    std::unique_lock lock(mutex);
    // Waits up to 10 seconds for both wake-ups.
    ASSERT_TRUE(wake.wait_for(lock, std::chrono::seconds(10), [&] { return woken >= 2; }));
  }
  const UpdateProgress progress = source.Poll();
  EXPECT_TRUE(progress.finished);
  ASSERT_EQ(progress.rows.size(), 1u);
  // A refused connection shows as kNoServer.
  EXPECT_EQ(progress.rows[0].status, UpdateRowStatus::kNoServer);
  // The worker has finished, so Stop returns within its 500 bound.
  EXPECT_TRUE(source.Stop(500));
}

}  // namespace
}  // namespace ririr
