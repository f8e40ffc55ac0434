/*
 * Drives CUpdateChecker end to end against a local HTTP server whose handler answers by app key,
 * so each test controls what the service replies. A check is started with a setup of service URL,
 * rows and date folder. It posts one kRowChecked event per row, then one kFinished event carrying
 * the overall state and check date. The tests collect these with TakeEvents until the finish
 * arrives, then call Stop. They also check what was sent, whether the last-check date in the data
 * folder moved, and that Stop ends a thread stuck on a silent server.
 */
#include "net/update_checker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "local_server/local_server.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace ririr {
namespace {

using testing::LocalServer;
using testing::ReceivedRequest;
using testing::RefusingPort;
using testing::ScopedEnv;
using testing::TempFolder;

// The rows of a mouse with firmware 0x0105 and the program at 2302.
std::vector<UpdateModelEntry> MouseAndProgram() {
  // Firmware 0x0105 is sent to the service as "105" and shown as "V0105", as the request and event
  // checks below assert.
  const std::vector<int32_t> devices = {0x0105};
  return UpdateRowsToCheck(devices, 2302);
}

// Plays the service: answers each app key with the reply of the map, and
// anything else with a 404.
LocalServer::Handler Service(std::map<std::string, std::string> replies) {
  // The map is captured by value, so the handler does not depend on the argument after this
  // returns; it runs once for each request the server receives.
  return [replies](const ReceivedRequest& request) {
    // The checker's body ends in a NUL byte, and cutting at it keeps the prefix match on the text
    // alone; with no NUL, find returns npos and the whole body is kept.
    const std::string body = request.body.substr(0, request.body.find('\0'));
    for (const auto& [key, reply] : replies) {
      // The trailing '&' keeps a key from matching a longer key that merely starts with it.
      if (body.starts_with("app_key=" + key + "&")) {
        return std::optional<std::string>(LocalServer::Response(200, reply));
      }
    }
    // Rows whose key is not in the map get a 404 with an empty JSON object, which the tests below
    // expect to give no information.
    return std::optional<std::string>(LocalServer::Response(404, "{}"));
  };
}

class UpdateCheckerTest : public ::testing::Test {
 protected:
  // The configured string goes through UpdateServiceUrl, so tests may pass a full base URL or a
  // bare host and port; the last-check date lives in data_.
  UpdateCheckSetup Setup(const std::string& configured) {
    UpdateCheckSetup setup;
    setup.serviceUrl = UpdateServiceUrl(configured);
    setup.rows = MouseAndProgram();
    setup.dateFolder = data_.Path();
    return setup;
  }

  // Runs a check to its end and returns its events.
  std::vector<UpdateCheckEvent> RunToEnd(UpdateCheckSetup setup) {
    // Atomic because the callback may fire while the check is still running and this counter is
    // read afterwards.
    std::atomic<int> notified{0};
    EXPECT_TRUE(checker_.Start(std::move(setup), [&] { notified.fetch_add(1); }));
    std::vector<UpdateCheckEvent> events;
    // Each TakeEvents call returns what arrived since the previous one, so events are appended
    // across polls; the wait ends only when the last one is kFinished.
    testing::WaitUntil([&] {
      for (UpdateCheckEvent& e : checker_.TakeEvents()) events.push_back(std::move(e));
      return !events.empty() && events.back().kind == UpdateCheckEvent::Kind::kFinished;
    });
    // Stop still reports kEnded after the check finished on its own; kNotRunning is only seen when
    // no thread was started, as in the unconfigured test.
    EXPECT_EQ(checker_.Stop(), StopOutcome::kEnded);
    // One notification per event: the callback fires exactly once for each event queued.
    EXPECT_EQ(notified.load(), static_cast<int>(events.size()));
    return events;
  }

  // Proxy variables are cleared so requests to the local server are not routed through a proxy
  // taken from the environment.
  ScopedEnv noProxy_{"http_proxy", nullptr};
  ScopedEnv noAllProxy_{"all_proxy", nullptr};
  ScopedEnv noAllProxyUpper_{"ALL_PROXY", nullptr};
  TempFolder data_;
  TempFolder temp_;
  // Declared after temp_ because members are built in declaration order, so temp_.Path() exists
  // when TMPDIR is pointed at it; each row's download file is expected under it.
  ScopedEnv tmp_{"TMPDIR", temp_.Path().c_str()};
  // Declared last, so it is destroyed first, while the environment overrides are still in place.
  CUpdateChecker checker_;
};

TEST_F(UpdateCheckerTest, ANewerFirmwareIsReportedRowByRow) {
  LocalServer server(Service({
      {"BRIMO_1_RQ7M21ZB_MS_1", R"({"version":"0106","version_name":"1.06","path":"http://dl.example/ms"})"},
      {"BRIMO_0_ALL_T48_HX2_HX7_1", R"({"version":"2302","version_name":"2.3.0.2"})"},
  }));
  ASSERT_TRUE(server.Ok());
  const std::vector<UpdateCheckEvent> events = RunToEnd(Setup(server.BaseUrl()));

  // Two rows give two kRowChecked events plus the final kFinished.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, UpdateCheckEvent::Kind::kRowChecked);
  EXPECT_EQ(events[0].row, 0u);
  EXPECT_EQ(events[0].info.result, UpdateRowResult::kNewer);
  EXPECT_EQ(events[0].info.status, UpdateStatus::kNeedUpdate);
  EXPECT_EQ(events[0].info.name, "MS");
  EXPECT_EQ(events[0].info.installedText, "V0105");
  EXPECT_EQ(events[0].info.offeredText, "V0106");
  EXPECT_EQ(events[0].info.OpenableDownloadUrl(), "http://dl.example/ms");
  // Path() is joined with no separator added, so it must already end in one.
  EXPECT_EQ(events[0].info.localFile, temp_.Path() + "UpdateData/MS.exe");
  EXPECT_EQ(events[1].row, 1u);
  EXPECT_EQ(events[1].info.result, UpdateRowResult::kSame);
  EXPECT_EQ(events[1].info.status, UpdateStatus::kUpToDate);
  EXPECT_EQ(events[1].info.name, "AP");
  EXPECT_EQ(events[2].kind, UpdateCheckEvent::Kind::kFinished);
  EXPECT_EQ(events[2].state, UpdateOverallState::kUpdateAvailable);
  // A check that reached the service stores today's date in the data folder.
  EXPECT_EQ(ReadLastCheckDate(data_.Path()), TodayCheckDate());

  const std::vector<ReceivedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The explicit length keeps the trailing NUL, where the C-string constructor would stop: 41
  // characters of text plus the NUL make 42.
  EXPECT_EQ(requests[0].body, std::string("app_key=BRIMO_1_RQ7M21ZB_MS_1&version=105\0", 42));
  // Here 46 characters of text plus the NUL give 47.
  EXPECT_EQ(requests[1].body, std::string("app_key=BRIMO_0_ALL_T48_HX2_HX7_1&version=2302\0", 47));
}

TEST_F(UpdateCheckerTest, EverythingCurrentSaysSoWithTheDate) {
  LocalServer server(Service({
      {"BRIMO_1_RQ7M21ZB_MS_1", R"({"version":"0105"})"},
      {"BRIMO_0_ALL_T48_HX2_HX7_1", R"({"version":"2302","version_name":"2.3.0.2"})"},
  }));
  ASSERT_TRUE(server.Ok());
  const std::vector<UpdateCheckEvent> events = RunToEnd(Setup(server.BaseUrl()));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].info.result, UpdateRowResult::kSame);
  EXPECT_EQ(events[1].info.result, UpdateRowResult::kSame);
  EXPECT_EQ(events[2].state, UpdateOverallState::kUpToDate);
  // The finish event carries the date that was just stored.
  EXPECT_EQ(events[2].checkDate, TodayCheckDate());
}

TEST_F(UpdateCheckerTest, NoServerLeavesEveryRowWithoutInformationAndKeepsTheOldDate) {
  // A prior date is stored first so the test can see that a failed check leaves it untouched.
  ASSERT_TRUE(WriteLastCheckDate(data_.Path(), "2020-1-2"));
  RefusingPort refusing;
  // Every connection to the refusing port fails, and the address is passed without a scheme.
  const std::vector<UpdateCheckEvent> events = RunToEnd(Setup("127.0.0.1:" + std::to_string(refusing.Port())));
  ASSERT_EQ(events.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(events[i].info.result, UpdateRowResult::kNoServer);
    EXPECT_EQ(events[i].info.status, UpdateStatus::kNoInformation);
    EXPECT_EQ(events[i].info.offeredText, "");
  }
  EXPECT_EQ(events[0].info.installedText, "V0105");
  // With no reply, the program row shows "1.0" as its installed text, not 2302.
  EXPECT_EQ(events[1].info.installedText, "1.0");
  // No row reached the service, so the overall state is kNoUpdateInfo and the old date is
  // reported.
  EXPECT_EQ(events[2].state, UpdateOverallState::kNoUpdateInfo);
  EXPECT_EQ(events[2].checkDate, "2020-1-2");
  EXPECT_EQ(ReadLastCheckDate(data_.Path()), "2020-1-2");
}

TEST_F(UpdateCheckerTest, MalformedRepliesGiveNoInformationWhileOtherRowsDecide) {
  LocalServer server(Service({
      {"BRIMO_1_RQ7M21ZB_MS_1", "this is not JSON"},
      {"BRIMO_0_ALL_T48_HX2_HX7_1", R"({"version":"2302"})"},
  }));
  ASSERT_TRUE(server.Ok());
  std::vector<UpdateCheckEvent> events = RunToEnd(Setup(server.BaseUrl()));
  ASSERT_EQ(events.size(), 3u);
  // Text that is not JSON spoils only its own row; the program row's kSame answer still decides
  // the overall state.
  EXPECT_EQ(events[0].info.result, UpdateRowResult::kNoInformation);
  EXPECT_EQ(events[0].info.status, UpdateStatus::kNoInformation);
  EXPECT_EQ(events[1].info.result, UpdateRowResult::kSame);
  EXPECT_EQ(events[2].state, UpdateOverallState::kUpToDate);

  // Only unusable replies: the page does not claim to be up to date.
  LocalServer broken(Service({
      {"BRIMO_1_RQ7M21ZB_MS_1", R"({"version":5})"},
      {"BRIMO_0_ALL_T48_HX2_HX7_1", R"([1,2])"},
  }));
  ASSERT_TRUE(broken.Ok());
  events = RunToEnd(Setup(broken.BaseUrl()));
  ASSERT_EQ(events.size(), 3u);
  // A version given as a number and a reply that is an array are both unusable, so no row decides.
  EXPECT_EQ(events[0].info.result, UpdateRowResult::kNoInformation);
  EXPECT_EQ(events[1].info.result, UpdateRowResult::kNoInformation);
  EXPECT_EQ(events[2].state, UpdateOverallState::kNoUpdateInfo);
}

TEST_F(UpdateCheckerTest, WithoutAConfiguredServiceNobodyIsContacted) {
  LocalServer server(Service({}));
  ASSERT_TRUE(server.Ok());
  // Clearing the variable makes ConfiguredUpdateService("") find no service, so the setup carries
  // no URL.
  ScopedEnv env(kUpdateUrlVariable, nullptr);
  int notified = 0;
  // Start succeeds but finishes before returning: nothing is left running, and the single
  // kFinished event is already queued.
  ASSERT_TRUE(checker_.Start(Setup(ConfiguredUpdateService("")), [&] { ++notified; }));
  EXPECT_FALSE(checker_.IsRunning());
  const std::vector<UpdateCheckEvent> events = checker_.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, UpdateCheckEvent::Kind::kFinished);
  EXPECT_EQ(events[0].state, UpdateOverallState::kNotConfigured);
  EXPECT_EQ(notified, 1);
  // No thread was started, so Stop reports kNotRunning.
  EXPECT_EQ(checker_.Stop(), StopOutcome::kNotRunning);
  EXPECT_EQ(server.Connections(), 0);
  // An empty date shows nothing was ever stored.
  EXPECT_EQ(ReadLastCheckDate(data_.Path()), "");
}

TEST_F(UpdateCheckerTest, TheEnvironmentNamesTheServiceForTests) {
  LocalServer server(Service({{"BRIMO_1_RQ7M21ZB_MS_1", R"({"version":"0105"})"}}));
  ASSERT_TRUE(server.Ok());
  // With an empty argument, the service URL comes from this variable.
  ScopedEnv env(kUpdateUrlVariable, server.BaseUrl().c_str());
  const std::vector<UpdateCheckEvent> events = RunToEnd(Setup(ConfiguredUpdateService("")));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].info.result, UpdateRowResult::kSame);
  // The program row got the 404 page: no information.
  EXPECT_EQ(events[1].info.result, UpdateRowResult::kNoInformation);
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(UpdateCheckerTest, StopEndsTheThreadWithinItsBoundWhileTheServiceHangs) {
  // Returning no response makes the server hold the connection without ever answering.
  LocalServer server([](const ReceivedRequest&) { return std::optional<std::string>(); });
  ASSERT_TRUE(server.Ok());
  // Time-outs far longer than the stop bound: only the stop can end it.
  UpdateCheckSetup setup = Setup(server.BaseUrl());
  // Started without a callback.
  ASSERT_TRUE(checker_.Start(std::move(setup)));
  // Waiting for the first request ensures the thread is inside the hanging request when Stop is
  // called.
  ASSERT_TRUE(testing::WaitUntil([&] { return !server.Requests().empty(); }));
  EXPECT_TRUE(checker_.IsRunning());
  // Stop must end the thread within the bound even though the request never completes.
  EXPECT_EQ(checker_.Stop(kUpdateStopBoundMs), StopOutcome::kEnded);
  EXPECT_FALSE(checker_.IsRunning());
  // No answer and no verdict after a stop; the second row was never asked.
  EXPECT_TRUE(checker_.TakeEvents().empty());
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(ReadLastCheckDate(data_.Path()), "");

  // The checker can run again afterwards.
  LocalServer service(Service({{"BRIMO_1_RQ7M21ZB_MS_1", R"({"version":"0106"})"}}));
  ASSERT_TRUE(service.Ok());
  // The program row has no key in this map and gets the 404, but the mouse row reports kNewer.
  const std::vector<UpdateCheckEvent> events = RunToEnd(Setup(service.BaseUrl()));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].info.result, UpdateRowResult::kNewer);
}

TEST_F(UpdateCheckerTest, ASecondStartWaitsForTheFirstToBeStopped) {
  LocalServer server([](const ReceivedRequest&) { return std::optional<std::string>(); });
  ASSERT_TRUE(server.Ok());
  ASSERT_TRUE(checker_.Start(Setup(server.BaseUrl())));
  // While the first check is still running, a second Start is refused.
  EXPECT_FALSE(checker_.Start(Setup(server.BaseUrl())));
  // The first check is stuck on the silent server, and Stop ends it.
  EXPECT_EQ(checker_.Stop(), StopOutcome::kEnded);
}

}  // namespace
}  // namespace ririr
