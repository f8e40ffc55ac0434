/*
 * Runs CHttpClient against in-process local servers and checks, line by line, the request line,
 * the header block and the body that arrive. It also checks how the reply body is copied into a
 * caller buffer and how outcome, bytes, status and LastError report each case. The
 * "NO_LINK_SERVER" marker written when nothing was sent is checked, along with total, send and
 * receive time-outs and cancellation through Abort or a stop event. Further tests cover the choice
 * between the target, the configured proxy and the environment's proxy, TLS certificate checks,
 * and clients on several threads. EnvironmentProxyFor is tested apart with a lookup function fed
 * from a map.
 */
#include "net/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "local_server/local_server.h"
#include "platform/event.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace ririr {
namespace {

using testing::LocalServer;
using testing::ReceivedRequest;
using testing::RefusingPort;
using testing::ScopedEnv;
using testing::TlsIdentity;

// Every test starts without proxy variables, whatever the machine has set.
class HttpClientTest : public ::testing::Test {
 protected:
  // Each proxy variable is cleared in both spellings, because the lookup treats some upper-case
  // names as distinct. A proxy set on the machine running the tests would otherwise change where
  // requests go.
  ScopedEnv httpProxy_{"http_proxy", nullptr};
  ScopedEnv httpProxyUpper_{"HTTP_PROXY", nullptr};
  ScopedEnv httpsProxy_{"https_proxy", nullptr};
  ScopedEnv httpsProxyUpper_{"HTTPS_PROXY", nullptr};
  ScopedEnv allProxy_{"all_proxy", nullptr};
  ScopedEnv allProxyUpper_{"ALL_PROXY", nullptr};
  ScopedEnv noProxy_{"no_proxy", nullptr};
  ScopedEnv noProxyUpper_{"NO_PROXY", nullptr};
};

// A view of the string's bytes with no copy. A temporary string passed in lives until the end of
// the full expression, which includes the Request call.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Every request gets the same canned response.
LocalServer::Handler Answer(const std::string& response) {
  return [response](const ReceivedRequest&) { return std::optional<std::string>(response); };
}

// Returns no response, so the server never answers. The time-out and cancellation tests rely on
// this.
LocalServer::Handler Silent() {
  return [](const ReceivedRequest&) { return std::optional<std::string>(); };
}

// A buffer with guard bytes behind the part handed to the client.
struct GuardedBuffer {
  explicit GuardedBuffer(size_t capacity, char fill = '\0') : bytes(capacity + kGuard, fill), size(capacity) {
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(capacity), bytes.end(), '\x5A');
  }
  std::span<char> Span() { return {bytes.data(), size}; }
  bool GuardIntact() const {
    for (size_t i = size; i < bytes.size(); ++i) {
      if (bytes[i] != '\x5A') return false;
    }
    return true;
  }
  std::string Text(size_t n) const { return std::string(bytes.data(), n); }
  static constexpr size_t kGuard = 64;
  std::vector<char> bytes;
  size_t size;
};

TEST_F(HttpClientTest, PostSendsTheHeaderBlockAndTheBodyAsTheyStand) {
  LocalServer server(Answer(LocalServer::Response(200, "{\"ok\":1}")));
  ASSERT_TRUE(server.Ok());
  CHttpClient client;
  // 22 bytes including a trailing NUL. The length constructor keeps the NUL, so Content-Length 22
  // and the byte-exact body show the client does not stop at a zero byte.
  const std::string body("app_key=K&version=105\0", 22);
  GuardedBuffer buffer(1024);
  const HttpResult result =
      client.Request("POST", server.BaseUrl() + "/api/updates?a=1", Bytes(body), buffer.Span(), false);

  EXPECT_EQ(result.outcome, HttpOutcome::kOk);
  EXPECT_EQ(result.status, 200);
  ASSERT_EQ(result.bytes, 8);
  EXPECT_EQ(buffer.Text(8), "{\"ok\":1}");
  const std::vector<ReceivedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "POST /api/updates?a=1 HTTP/1.1");
  // The whole vector is compared, which fixes the order of the header lines and allows no extra
  // lines. Note that Accept has no space after the colon.
  const std::vector<std::string> expected = {
      "Host: 127.0.0.1:" + std::to_string(server.Port()),
      "User-Agent: WinHTTP Client/1.0",
      "Content-Length: 22",
      "Content-Type: application/x-www-form-urlencoded",
      "Accept:application/prs.Brimo.v1+json",
  };
  EXPECT_EQ(requests[0].headerLines, expected);
  EXPECT_EQ(requests[0].body, body);
}

TEST_F(HttpClientTest, GetCarriesTheSameHeadersWithALengthOfZeroAndNoBody) {
  LocalServer server(Answer(LocalServer::Response(200, "x")));
  ASSERT_TRUE(server.Ok());
  CHttpClient client;
  client.Settings().userAgent = "Probe/2";
  GuardedBuffer buffer(16);
  // The lower-case method is accepted, and a GET still sends Content-Length 0 and Content-Type.
  // The User-Agent comes from Settings.
  const HttpResult result = client.Request("get", server.BaseUrl() + "/", {}, buffer.Span(), false);
  EXPECT_EQ(result.outcome, HttpOutcome::kOk);
  const std::vector<ReceivedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "GET / HTTP/1.1");
  const std::vector<std::string> expected = {
      "Host: 127.0.0.1:" + std::to_string(server.Port()),
      "User-Agent: Probe/2",
      "Content-Length: 0",
      "Content-Type: application/x-www-form-urlencoded",
      "Accept:application/prs.Brimo.v1+json",
  };
  EXPECT_EQ(requests[0].headerLines, expected);
  EXPECT_EQ(requests[0].body, "");
}

TEST_F(HttpClientTest, MethodsAreTakenInAnyCaseAndSentInUpperCase) {
  for (const char* method : {"post", "Post", "POST", "get", "gEt"}) {
    SCOPED_TRACE(method);
    // A fresh server per method makes Requests()[0] the request of this method.
    LocalServer server(Answer(LocalServer::Response(200, "")));
    ASSERT_TRUE(server.Ok());
    CHttpClient client;
    GuardedBuffer buffer(16);
    const HttpResult result = client.Request(method, server.BaseUrl() + "/p", {}, buffer.Span(), false);
    EXPECT_EQ(result.outcome, HttpOutcome::kOk);
    EXPECT_EQ(result.bytes, 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string verb = std::tolower(method[0]) == 'p' ? "POST" : "GET";
    EXPECT_EQ(server.Requests()[0].requestLine, verb + " /p HTTP/1.1");
  }
}

TEST_F(HttpClientTest, RefusedArgumentsLeaveTheBufferAndTheNetworkAlone) {
  LocalServer server(Answer(LocalServer::Response(200, "x")));
  ASSERT_TRUE(server.Ok());
  struct Case {
    const char* method;
    std::string url;
    uint32_t error;
  };
  // Only POST and GET in any case pass. Each refusal returns -1 bytes and kInvalidArgument, and
  // LastError tells a bad method from an empty URL.
  const std::vector<Case> cases = {
      {"PUT", server.BaseUrl() + "/", kHttpErrorInvalidMethod},
      {"", server.BaseUrl() + "/", kHttpErrorInvalidMethod},
      {"POSTX", server.BaseUrl() + "/", kHttpErrorInvalidMethod},
      {"POST", "", kHttpErrorEmptyUrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    CHttpClient client;
    GuardedBuffer buffer(32, '#');
    const HttpResult result = client.Request(c.method, c.url, Bytes("a=1"), buffer.Span(), false);
    EXPECT_EQ(result.bytes, -1);
    EXPECT_EQ(result.outcome, HttpOutcome::kInvalidArgument);
    EXPECT_EQ(client.LastError(), c.error);
    EXPECT_EQ(buffer.Text(32), std::string(32, '#'));
  }
  // No connection was made across all cases, so the arguments are checked before any network use.
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(HttpClientTest, BodiesArriveWholeAndAreCutAtTheBufferCapacity) {
  constexpr size_t kCapacity = 4096;
  std::string large;
  // A cycling a to z pattern, so a cut at the wrong offset shows in the compared text.
  for (size_t i = 0; i < 3 * kCapacity; ++i) large.push_back(static_cast<char>('a' + i % 26));
  struct Case {
    const char* name;
    size_t size;
    bool chunked;
  };
  const std::vector<Case> cases = {
      {"small, length", 100, false},        {"small, chunked", 100, true},
      {"exactly full, length", kCapacity, false}, {"exactly full, chunked", kCapacity, true},
      {"one over, length", kCapacity + 1, false}, {"one over, chunked", kCapacity + 1, true},
      {"three times, length", 3 * kCapacity, false}, {"three times, chunked", 3 * kCapacity, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = large.substr(0, c.size);
    LocalServer server(Answer(c.chunked ? LocalServer::ChunkedResponse(200, body, 1000)
                                        : LocalServer::Response(200, body)));
    ASSERT_TRUE(server.Ok());
    CHttpClient client;
    GuardedBuffer buffer(kCapacity);
    const HttpResult result = client.Request("GET", server.BaseUrl() + "/", {}, buffer.Span(), false);
    // For example, 4097 bytes keep 4096 and report kTooLarge. Exactly 4096 bytes fill the buffer
    // and still report kOk, because only a body longer than the capacity counts as too large.
    const size_t kept = std::min(c.size, kCapacity);
    EXPECT_EQ(result.bytes, static_cast<int32_t>(kept));
    EXPECT_EQ(result.outcome, c.size > kCapacity ? HttpOutcome::kTooLarge : HttpOutcome::kOk);
    EXPECT_EQ(buffer.Text(kept), body.substr(0, kept));
    EXPECT_TRUE(buffer.GuardIntact());
  }
}

TEST_F(HttpClientTest, AReplyLargerThanTheServicesBufferStopsAtItsEnd) {
  constexpr size_t kCapacity = 102400;
  // A body 5000 bytes over a 102400-byte buffer. The client fills the buffer to its end, reports
  // kTooLarge and leaves the guard untouched.
  const std::string body(kCapacity + 5000, 'z');
  LocalServer server(Answer(LocalServer::Response(200, body)));
  ASSERT_TRUE(server.Ok());
  CHttpClient client;
  GuardedBuffer buffer(kCapacity);
  const HttpResult result = client.Request("POST", server.BaseUrl() + "/api/updates", Bytes("x"), buffer.Span(), false);
  EXPECT_EQ(result.outcome, HttpOutcome::kTooLarge);
  EXPECT_EQ(result.bytes, static_cast<int32_t>(kCapacity));
  EXPECT_TRUE(buffer.GuardIntact());
}

TEST_F(HttpClientTest, AnErrorStatusStillYieldsItsBody) {
  LocalServer server(Answer(LocalServer::Response(404, "not here")));
  ASSERT_TRUE(server.Ok());
  CHttpClient client;
  GuardedBuffer buffer(64);
  const HttpResult result = client.Request("GET", server.BaseUrl() + "/missing", {}, buffer.Span(), false);
  // The outcome reports the exchange, not the HTTP status. A 404 with a body is kOk, with the
  // status and body kept.
  EXPECT_EQ(result.outcome, HttpOutcome::kOk);
  EXPECT_EQ(result.status, 404);
  ASSERT_EQ(result.bytes, 8);
  EXPECT_EQ(buffer.Text(8), "not here");
}

TEST_F(HttpClientTest, ARefusedConnectionLeavesTheNoLinkMarker) {
  RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  CHttpClient client;
  GuardedBuffer buffer(64, '#');
  const HttpResult result = client.Request(
      "POST", "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/api/updates", Bytes("a"), buffer.Span(), false);
  // LastError carries the curl code. The buffer gets the marker text and its NUL, 15 bytes, and
  // the 16th byte still holds the '#' fill, so nothing beyond the marker is written.
  EXPECT_EQ(result.bytes, 0);
  EXPECT_EQ(result.outcome, HttpOutcome::kNotSent);
  EXPECT_EQ(client.LastError(), static_cast<uint32_t>(CURLE_COULDNT_CONNECT));
  EXPECT_EQ(buffer.Text(16), std::string("NO_LINK_SERVER\0#", 16));
}

TEST_F(HttpClientTest, TheMarkerNeverRunsPastASmallBuffer) {
  RefusingPort refusing;
  CHttpClient client;
  // With five bytes the marker is cut to its first five characters with no terminator, and the
  // guard stays intact.
  GuardedBuffer buffer(5, '#');
  const HttpResult result =
      client.Request("GET", "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/", {}, buffer.Span(), false);
  EXPECT_EQ(result.outcome, HttpOutcome::kNotSent);
  EXPECT_EQ(buffer.Text(5), "NO_LI");
  EXPECT_TRUE(buffer.GuardIntact());
}

TEST_F(HttpClientTest, AMalformedUrlOrAnotherSchemeIsNotSent) {
  // An empty host, a non-HTTP scheme or text that is no URL all end unsent, with the marker and a
  // nonzero LastError.
  for (const char* url : {"http://", "ftp://127.0.0.1/x", "file:///etc/passwd", "not a url"}) {
    SCOPED_TRACE(url);
    CHttpClient client;
    GuardedBuffer buffer(32);
    const HttpResult result = client.Request("GET", url, {}, buffer.Span(), false);
    EXPECT_EQ(result.outcome, HttpOutcome::kNotSent);
    EXPECT_EQ(result.bytes, 0);
    EXPECT_EQ(buffer.Text(15), std::string("NO_LINK_SERVER\0", 15));
    EXPECT_NE(client.LastError(), 0u);
  }
}

TEST_F(HttpClientTest, ASilentServerIsLeftWhenTheTotalTimeOutPasses) {
  LocalServer server(Silent());
  ASSERT_TRUE(server.Ok());
  CHttpClient client;
  // The server receives the request but never answers. After 300 ms the client gives up with
  // kTimedOut and curl's time-out code.
  client.Settings().totalTimeoutMs = 300;
  GuardedBuffer buffer(64);
  const HttpResult result = client.Request("POST", server.BaseUrl() + "/api/updates", Bytes("a"), buffer.Span(), false);
  EXPECT_EQ(result.outcome, HttpOutcome::kTimedOut);
  EXPECT_EQ(result.bytes, 0);
  EXPECT_EQ(client.LastError(), static_cast<uint32_t>(CURLE_OPERATION_TIMEDOUT));
  // It was sent: no marker.
  EXPECT_EQ(buffer.bytes[0], '\0');
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpClientTest, ASilentServerIsLeftWhenTheReceiveTimeOutPasses) {
  LocalServer server(Silent());
  ASSERT_TRUE(server.Ok());
  CHttpClient client;
  // With only the send and receive limits set, a silent server also ends in kTimedOut.
  client.Settings().sendTimeoutMs = 500;
  client.Settings().receiveTimeoutMs = 500;
  GuardedBuffer buffer(64);
  const HttpResult result = client.Request("GET", server.BaseUrl() + "/", {}, buffer.Span(), false);
  EXPECT_EQ(result.outcome, HttpOutcome::kTimedOut);
  EXPECT_EQ(result.bytes, 0);
}

TEST_F(HttpClientTest, AbortEndsARequestThatWaitsOnASilentServer) {
  LocalServer server(Silent());
  ASSERT_TRUE(server.Ok());
  CHttpClient client;
  HttpResult result;
  std::vector<char> buffer(64);
  std::thread requester(
      [&] { result = client.Request("POST", server.BaseUrl() + "/api/updates", Bytes("a"), buffer, false); });
  // Aborting only after the server has seen the request makes Abort hit a request that is waiting,
  // not one that has not started. The join comes before the assertion so the thread always ends.
  const bool arrived = testing::WaitUntil([&] { return !server.Requests().empty(); });
  client.Abort();
  requester.join();
  ASSERT_TRUE(arrived);
  EXPECT_EQ(result.outcome, HttpOutcome::kCancelled);

  // Until cleared, every request ends at once without touching the network.
  const int connections = server.Connections();
  // The connection count does not change, so a cancelled request never reaches the network.
  EXPECT_EQ(client.Request("GET", server.BaseUrl() + "/", {}, buffer, false).outcome, HttpOutcome::kCancelled);
  EXPECT_EQ(server.Connections(), connections);
  client.ClearAbort();
  client.Settings().totalTimeoutMs = 200;
  // After ClearAbort the request goes out again and runs into the 200 ms total time-out.
  EXPECT_EQ(client.Request("GET", server.BaseUrl() + "/", {}, buffer, false).outcome, HttpOutcome::kTimedOut);
}

TEST_F(HttpClientTest, TheStopEventEndsARequestThatWaits) {
  LocalServer server(Silent());
  ASSERT_TRUE(server.Ok());
  CHttpClient client;
  CEvent stop;
  // Setting the event from this thread ends the request that another thread left waiting on the
  // silent server.
  client.SetStopEvent(&stop);
  HttpResult result;
  std::vector<char> buffer(64);
  std::thread requester([&] { result = client.Request("GET", server.BaseUrl() + "/", {}, buffer, false); });
  const bool arrived = testing::WaitUntil([&] { return !server.Requests().empty(); });
  stop.Set();
  requester.join();
  ASSERT_TRUE(arrived);
  EXPECT_EQ(result.outcome, HttpOutcome::kCancelled);
}

TEST_F(HttpClientTest, TheEnvironmentsProxyIsTriedWhenTheHostCannotBeReached) {
  RefusingPort refusing;
  LocalServer proxy(Answer(LocalServer::Response(200, "via proxy")));
  ASSERT_TRUE(proxy.Ok());
  ScopedEnv http("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str());
  CHttpClient client;
  GuardedBuffer buffer(64);
  const std::string target = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/api/updates";
  // The target refuses connections, so the request is retried through http_proxy. The proxy sees
  // the absolute URL in the request line, and usedProxy is set.
  const HttpResult result = client.Request("POST", target, Bytes("k=v"), buffer.Span(), false);
  EXPECT_EQ(result.outcome, HttpOutcome::kOk);
  EXPECT_TRUE(result.usedProxy);
  ASSERT_EQ(result.bytes, 9);
  EXPECT_EQ(buffer.Text(9), "via proxy");
  const std::vector<ReceivedRequest> requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "POST " + target + " HTTP/1.1");
  EXPECT_EQ(requests[0].body, "k=v");
}

TEST_F(HttpClientTest, AReachableHostIsAskedDirectlyEvenWithAProxyInTheEnvironment) {
  LocalServer server(Answer(LocalServer::Response(200, "direct")));
  LocalServer proxy(Answer(LocalServer::Response(200, "via proxy")));
  ASSERT_TRUE(server.Ok() && proxy.Ok());
  ScopedEnv http("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str());
  CHttpClient client;
  GuardedBuffer buffer(64);
  const HttpResult result = client.Request("GET", server.BaseUrl() + "/", {}, buffer.Span(), false);
  EXPECT_EQ(result.outcome, HttpOutcome::kOk);
  EXPECT_FALSE(result.usedProxy);
  EXPECT_EQ(buffer.Text(6), "direct");
  // The proxy is never contacted when the target answers directly.
  EXPECT_EQ(proxy.Connections(), 0);
}

TEST_F(HttpClientTest, NoProxyKeepsTheFallBackAway) {
  RefusingPort refusing;
  LocalServer proxy(Answer(LocalServer::Response(200, "via proxy")));
  ASSERT_TRUE(proxy.Ok());
  ScopedEnv http("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str());
  // The exception list, with a space after its comma, covers 127.0.0.1. The refused request is
  // therefore not retried through the proxy and ends unsent with the marker.
  ScopedEnv noProxy("no_proxy", "localhost, 127.0.0.1");
  CHttpClient client;
  GuardedBuffer buffer(64);
  const HttpResult result = client.Request(
      "GET", "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/", {}, buffer.Span(), false);
  EXPECT_EQ(result.outcome, HttpOutcome::kNotSent);
  EXPECT_EQ(buffer.Text(14), "NO_LINK_SERVER");
  EXPECT_EQ(proxy.Connections(), 0);
}

TEST_F(HttpClientTest, TheConfiguredProxyIsUsedFirstWithItsCredentials) {
  LocalServer server(Answer(LocalServer::Response(200, "direct")));
  LocalServer proxy(Answer(LocalServer::Response(200, "via proxy")));
  ASSERT_TRUE(server.Ok() && proxy.Ok());
  CHttpClient client;
  client.Settings().proxyServer = "127.0.0.1:" + std::to_string(proxy.Port());
  client.Settings().proxyUserName = "user";
  client.Settings().proxyPassword = "secret";
  GuardedBuffer buffer(64);
  // The last argument true sends the request through the configured proxy first, even though the
  // target is reachable, and with Basic credentials.
  const HttpResult result = client.Request("GET", server.BaseUrl() + "/x", {}, buffer.Span(), true);
  EXPECT_EQ(result.outcome, HttpOutcome::kOk);
  EXPECT_TRUE(result.usedProxy);
  EXPECT_EQ(server.Connections(), 0);
  const std::vector<ReceivedRequest> requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "GET " + server.BaseUrl() + "/x HTTP/1.1");
  // "user:secret" in Base64.
  EXPECT_NE(std::find(requests[0].headerLines.begin(), requests[0].headerLines.end(),
                      "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ="),
            requests[0].headerLines.end());

  // Without the flag the configured proxy stays unused.
  const HttpResult direct = client.Request("GET", server.BaseUrl() + "/x", {}, buffer.Span(), false);
  EXPECT_FALSE(direct.usedProxy);
  EXPECT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(server.Requests().size(), 1u);
}

// Only the fields shown are checked. The send and receive time-outs were not changed before the
// reset, so they check the defaults themselves.
TEST_F(HttpClientTest, ResetSettingsRestoresTheDefaults) {
  CHttpClient client;
  client.Settings().userAgent = "x";
  client.Settings().verifyServerCertificate = false;
  client.Settings().proxyServer = "p:1";
  client.Settings().connectTimeoutMs = 5;
  client.ResetSettings();
  EXPECT_EQ(client.Settings().userAgent, "WinHTTP Client/1.0");
  EXPECT_TRUE(client.Settings().verifyServerCertificate);
  EXPECT_EQ(client.Settings().proxyServer, "");
  EXPECT_EQ(client.Settings().connectTimeoutMs, 60000);
  EXPECT_EQ(client.Settings().sendTimeoutMs, 30000);
  EXPECT_EQ(client.Settings().receiveTimeoutMs, 30000);
}

TEST_F(HttpClientTest, ASelfSignedCertificateIsRefusedUnlessTheSettingsAllowIt) {
  TlsIdentity identity;
  ASSERT_TRUE(identity.Ok());
  LocalServer server(Answer(LocalServer::Response(200, "secret")), &identity);
  ASSERT_TRUE(server.Ok());
  const std::string url = server.BaseUrl() + "/api/updates";

  CHttpClient client;
  GuardedBuffer buffer(64);
  // The self-signed certificate fails verification during connection setup. The outcome is
  // kNotSent with the marker, and the server records no request.
  const HttpResult refused = client.Request("POST", url, Bytes("a=1"), buffer.Span(), false);
  EXPECT_EQ(refused.outcome, HttpOutcome::kNotSent);
  EXPECT_EQ(refused.bytes, 0);
  EXPECT_EQ(client.LastError(), static_cast<uint32_t>(CURLE_PEER_FAILED_VERIFICATION));
  EXPECT_EQ(buffer.Text(14), "NO_LINK_SERVER");
  EXPECT_TRUE(server.Requests().empty());

  // The same client, with verification turned off, completes the request and the body arrives.
  client.Settings().verifyServerCertificate = false;
  GuardedBuffer accepted(64);
  const HttpResult result = client.Request("POST", url, Bytes("a=1"), accepted.Span(), false);
  EXPECT_EQ(result.outcome, HttpOutcome::kOk);
  ASSERT_EQ(result.bytes, 6);
  EXPECT_EQ(accepted.Text(6), "secret");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].body, "a=1");
}

TEST_F(HttpClientTest, ClientsOnSeveralThreadsWorkSideBySide) {
  LocalServer server(Answer(LocalServer::Response(200, "hello")));
  ASSERT_TRUE(server.Ok());
  constexpr int kThreads = 4;
  std::vector<HttpResult> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread owns its client and buffer and writes only its own slot of `results`, so the
    // threads share only the server.
    threads.emplace_back([&, i] {
      CHttpClient client;
      std::vector<char> buffer(64);
      results[static_cast<size_t>(i)] = client.Request("GET", server.BaseUrl() + "/", {}, buffer, false);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const HttpResult& r : results) {
    EXPECT_EQ(r.outcome, HttpOutcome::kOk);
    EXPECT_EQ(r.bytes, 5);
  }
  // One connection per request.
  EXPECT_EQ(server.Connections(), kThreads);
}

// The environment of the next EnvironmentProxyFor call.
std::map<std::string, std::string> g_environment;
const char* LookUp(const char* name) {
  const auto it = g_environment.find(name);
  return it != g_environment.end() ? it->second.c_str() : nullptr;
}

TEST(EnvironmentProxy, FollowsTheSchemeAndTheExceptionList) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* url;
    const char* proxy;
  };
  // As the cases show, http uses only lower-case http_proxy, while https_proxy and all_proxy are
  // honoured in both spellings. An empty http_proxy falls through to all_proxy. In no_proxy, "*"
  // matches every host, names match without regard to case and also match subdomains, a leading
  // dot still matches the bare name, and the port is ignored. "ample.org" is not a match for
  // example.org, and [::1] matches "::1". Other schemes and text that is no URL get no proxy.
  const std::vector<Case> cases = {
      {{}, "http://example.org/", ""},
      {{{"http_proxy", "http://p:1"}}, "http://example.org/", "http://p:1"},
      {{{"HTTP_PROXY", "http://p:1"}}, "http://example.org/", ""},
      {{{"http_proxy", "http://p:1"}}, "https://example.org/", ""},
      {{{"https_proxy", "http://s:2"}}, "https://example.org/", "http://s:2"},
      {{{"HTTPS_PROXY", "http://s:3"}}, "https://example.org/", "http://s:3"},
      {{{"all_proxy", "http://a:4"}}, "https://example.org/", "http://a:4"},
      {{{"ALL_PROXY", "http://a:5"}}, "http://example.org/", "http://a:5"},
      {{{"http_proxy", ""}, {"all_proxy", "http://a:4"}}, "http://example.org/", "http://a:4"},
      {{{"http_proxy", "http://p:1"}, {"no_proxy", "*"}}, "http://example.org/", ""},
      {{{"http_proxy", "http://p:1"}, {"no_proxy", "example.org"}}, "http://www.Example.org/x", ""},
      {{{"http_proxy", "http://p:1"}, {"no_proxy", ".example.org"}}, "http://example.org/", ""},
      {{{"http_proxy", "http://p:1"}, {"NO_PROXY", "other.org, example.org"}}, "http://example.org:81/", ""},
      {{{"http_proxy", "http://p:1"}, {"no_proxy", "ample.org"}}, "http://example.org/", "http://p:1"},
      {{{"http_proxy", "http://p:1"}, {"no_proxy", "::1"}}, "http://[::1]:8080/", ""},
      {{{"http_proxy", "http://p:1"}}, "ftp://example.org/", ""},
      {{{"http_proxy", "http://p:1"}}, "not a url", ""},
  };
  for (const Case& c : cases) {
    g_environment = c.env;
    SCOPED_TRACE(c.url);
    EXPECT_EQ(EnvironmentProxyFor(c.url, &LookUp), c.proxy);
  }
  g_environment.clear();
}

}  // namespace
}  // namespace ririr
