// A small synchronous HTTP client on libcurl's easy interface: one GET or
// POST with a fixed header set, the whole response body collected into the
// caller's buffer.
//
// Every request is bounded in time (connect, send/receive idle and total
// time-outs) and can be cancelled from another thread with Abort, so a
// worker that runs requests stops within its bounded wait. HTTPS server
// certificates are verified unless the settings say otherwise. Redirects are
// not followed: the client only ever talks to the host it was given (or to
// a proxy).
//
// Proxy order: the first attempt goes straight to the host, or through the
// configured proxy when the caller asks for it. When that attempt could not
// send the request (no connection, refused, TLS failure), the user's proxy
// from the environment (http_proxy, https_proxy, all_proxy, honouring
// no_proxy) is tried once, if one applies to the URL.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ririr {

class CEvent;

// Written (with its terminating zero byte) at the start of the response
// buffer when no request could be sent.
inline constexpr std::string_view kNoLinkServerMarker = "NO_LINK_SERVER";

// Last-error values of the argument checks (as the platform's error codes
// are numbered). Other failures record libcurl's CURLcode.
inline constexpr uint32_t kHttpErrorEmptyUrl = 3;
inline constexpr uint32_t kHttpErrorInvalidMethod = 87;

struct HttpClientSettings {
  std::string userAgent = "WinHTTP Client/1.0";
  // Used only when a request asks for the configured proxy ("host:port" or
  // a proxy URL). User name and password are sent only when not empty.
  std::string proxyServer;
  std::string proxyUserName;
  std::string proxyPassword;
  // When false, an HTTPS server is accepted whatever its certificate (unknown
  // authority, expired, other name). The caller takes this from the settings
  // store; the default is to verify.
  bool verifyServerCertificate = true;
  // Time-outs in milliseconds (values below 1 are treated as 1). Resolving
  // and connecting (including the TLS handshake) share the connect time-out;
  // sending or receiving fails when no byte moves for the send or receive
  // time-out (counted in whole seconds, rounded up); the whole attempt fails
  // when it exceeds the total time-out.
  int connectTimeoutMs = 60000;
  int sendTimeoutMs = 30000;
  int receiveTimeoutMs = 30000;
  int totalTimeoutMs = 120000;
};

// How a request ended.
enum class HttpOutcome {
  kOk,               // a response was received (whatever its status)
  kInvalidArgument,  // empty URL or a method other than GET/POST; result -1
  kNotSent,          // no attempt could send the request; the marker is in the buffer
  kNoResponse,       // sent, but no (complete) response came back
  kTimedOut,         // sent, and a time-out ended the wait for the response
  kTooLarge,         // the body was cut at the buffer's capacity
  kCancelled,        // Abort was called (or the stop event was set)
};

const char* Describe(HttpOutcome outcome);

struct HttpResult {
  // Response bytes written from the start of the buffer (0 when none), or -1
  // when the arguments were refused.
  int32_t bytes = 0;
  HttpOutcome outcome = HttpOutcome::kNotSent;
  long status = 0;          // the HTTP status code; 0 when no response
  bool usedProxy = false;   // the request that went out went through a proxy
};

// The header lines sent with every request, in order (without line ends).
// Content-Type is sent with GET as well; Content-Length is the body length.
std::vector<std::string> RequestHeaderLines(int32_t bodyLength);

// The proxy the environment names for `url` ("" when none applies): for
// http URLs "http_proxy" (lower case only), for https URLs "https_proxy" or
// "HTTPS_PROXY", then "all_proxy" or "ALL_PROXY"; none when "no_proxy" (or
// "NO_PROXY") lists the URL's host ("*" for every host; an entry matches the
// host itself and the names below it). `getenv` is the variable look-up.
using EnvironmentLookup = const char* (*)(const char* name);
std::string EnvironmentProxyFor(std::string_view url, EnvironmentLookup lookup);

class CHttpClient {
 public:
  CHttpClient();
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // The settings of the next requests.
  HttpClientSettings& Settings() { return settings_; }
  const HttpClientSettings& Settings() const { return settings_; }
  // Puts every setting back to its default.
  void ResetSettings();

  // The last error recorded by Request: kHttpErrorEmptyUrl,
  // kHttpErrorInvalidMethod, a CURLcode, or 0.
  uint32_t LastError() const { return lastError_; }

  // Sends one request. `method` is "GET" or "POST" in any case (sent in upper
  // case). The body goes out as given (POST); its length is sent as
  // Content-Length. The response body is written from buffer[0] on; nothing
  // is ever written past the buffer, and a body that does not fit is cut and
  // reported as kTooLarge. When no request could be sent, the buffer starts
  // with kNoLinkServerMarker and a zero byte (as much as fits). With
  // `useConfiguredProxy` the first attempt goes through
  // Settings().proxyServer.
  HttpResult Request(std::string_view method, const std::string& url, std::span<const uint8_t> body,
                     std::span<char> buffer, bool useConfiguredProxy);

  // Cancels the request running on another thread (its connections are shut
  // down at once) and makes every later request end as kCancelled until
  // ClearAbort. Safe from any thread.
  void Abort();
  void ClearAbort();
  bool IsAborted() const { return aborted_.load(); }

  // An event that cancels requests when set (checked while a request runs;
  // Abort is the faster way). May be null. Not owned.
  void SetStopEvent(const CEvent* stop) { stop_ = stop; }

  // One attempt's state, for libcurl's callbacks.
  struct Transfer;

 private:
  HttpClientSettings settings_;
  uint32_t lastError_ = 0;
  const CEvent* stop_ = nullptr;
  std::atomic<bool> aborted_{false};
  // The sockets of the running request, shut down by Abort.
  std::mutex socketsMutex_;
  std::vector<int> sockets_;

  friend struct CHttpClientAccess;
};

}  // namespace ririr
