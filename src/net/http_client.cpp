/*
 * Sends one HTTP GET or POST through libcurl's easy interface in at most two attempts: first
 * straight to the host or through the configured proxy, then, only when nothing was sent, through
 * the proxy the environment names. EnvironmentProxyFor and NoProxyListed pick that proxy from the
 * variables, and Request builds a fresh handle per attempt and sorts how it ended into an
 * HttpOutcome. CHttpClientAccess holds libcurl's callbacks. Its socket open and close keep the
 * client's socket list, which Abort shuts down. Body copies the response into the caller's buffer
 * through the attempt's Transfer, and Progress polls the abort flag and the stop event so a
 * running transfer can end.
 */
#include "net/http_client.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/event.h"

namespace ririr {

namespace {

// libcurl's process-wide set-up, done once whichever thread asks first, and
// never undone (other threads may still be inside a request at exit).
bool EnsureCurlReady() {
  static std::once_flag once;
  static bool ready = false;
  // Whatever the first curl_global_init returns is kept for good: a failed set-up is never
  // retried, and every later call reports the same result.
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value of an environment variable; "" when unset.
std::string EnvValue(EnvironmentLookup lookup, const char* name) {
  const char* value = lookup(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Whether a "no_proxy" list names `host`.
bool NoProxyListed(std::string_view list, std::string host) {
  // Brackets are stripped from both the host and the entries, so a host "[::1]" matches an entry
  // "::1" or "[::1]".
  host = Lower(host);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find_first_of(", \t", pos);
    if (end == std::string_view::npos) end = list.size();
    std::string entry = Lower(list.substr(pos, end - pos));
    // Separators are commas, spaces or tabs, and runs of them only yield empty entries, which are
    // skipped.
    pos = end + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') entry = entry.substr(1, entry.size() - 2);
    while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    if (entry.empty()) continue;
    if (host == entry) return true;
    // Suffix match on a label boundary only. With the entry "example.com", "api.example.com"
    // matches because a '.' precedes the suffix, while "badexample.com" does not. The leading-dot
    // strip above makes ".example.com" behave the same way.
    if (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Scheme (lower case) and host of a URL; false when it cannot be split.
bool SplitUrl(const std::string& url, std::string& scheme, std::string& host) {
  // curl_url parses the URL with libcurl's own rules, so the scheme and host agree with what the
  // transfer will use. Each extracted part is freed with curl_free.
  std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* part = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK) return false;
  scheme = Lower(part);
  curl_free(part);
  part = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK) return false;
  host = part;
  curl_free(part);
  return true;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Seconds, rounded up, at least 1.
long WholeSeconds(int milliseconds) { return std::max<long>(1, (static_cast<long>(milliseconds) + 999) / 1000); }

// Turns values of 0 or below into 1 ms for the connect and total time-outs.
long AtLeastOne(int milliseconds) { return std::max<long>(1, milliseconds); }

}  // namespace

const char* Describe(HttpOutcome outcome) {
  switch (outcome) {
    case HttpOutcome::kOk:
      return "ok";
    case HttpOutcome::kInvalidArgument:
      return "invalid argument";
    case HttpOutcome::kNotSent:
      return "not sent";
    case HttpOutcome::kNoResponse:
      return "no response";
    case HttpOutcome::kTimedOut:
      return "timed out";
    case HttpOutcome::kTooLarge:
      return "response too large";
    case HttpOutcome::kCancelled:
      return "cancelled";
  }
  // Reached only for a value outside the enumerators, since the switch covers all of them.
  return "?";
}

std::vector<std::string> RequestHeaderLines(int32_t bodyLength) {
  return {
      "Content-Length: " + std::to_string(bodyLength),
      "Content-Type: application/x-www-form-urlencoded",
      "Accept:application/prs.Brimo.v1+json",
  };
}

std::string EnvironmentProxyFor(std::string_view url, EnvironmentLookup lookup) {
  if (lookup == nullptr) return {};
  std::string scheme;
  std::string host;
  if (!SplitUrl(std::string(url), scheme, host)) return {};
  std::string proxy;
  if (scheme == "http") {
    // Only the lower-case name: a web server's CGI environment sets
    // HTTP_PROXY from a request header.
    proxy = EnvValue(lookup, "http_proxy");
  } else if (scheme == "https") {
    proxy = EnvValue(lookup, "https_proxy");
    if (proxy.empty()) proxy = EnvValue(lookup, "HTTPS_PROXY");
  } else {
    return {};
  }
  if (proxy.empty()) proxy = EnvValue(lookup, "all_proxy");
  if (proxy.empty()) proxy = EnvValue(lookup, "ALL_PROXY");
  if (proxy.empty()) return {};
  std::string noProxy = EnvValue(lookup, "no_proxy");
  if (noProxy.empty()) noProxy = EnvValue(lookup, "NO_PROXY");
  if (NoProxyListed(noProxy, host)) return {};
  return proxy;
}

// One per attempt, so a fall-back attempt writes its body from buffer[0] again with a fresh count.
// truncated records that Body refused bytes.
struct CHttpClient::Transfer {
  CHttpClient* client = nullptr;
  std::span<char> buffer;
  size_t written = 0;
  bool truncated = false;
};

// The callbacks reach the client's private socket list through this.
struct CHttpClientAccess {
  // Holding the mutex while checking aborted_ and adding the descriptor means an Abort either
  // refuses this socket or finds it in the list to shut down. It cannot miss it in between.
  // SOCK_CLOEXEC keeps the descriptor from leaking into child processes.
  static curl_socket_t OpenSocket(void* user, curlsocktype /*purpose*/, curl_sockaddr* address) {
    CHttpClient* client = static_cast<CHttpClient*>(user);
    std::lock_guard lock(client->socketsMutex_);
    if (client->aborted_.load()) return CURL_SOCKET_BAD;
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    client->sockets_.push_back(fd);
    return fd;
  }

  static int CloseSocket(void* user, curl_socket_t fd) {
    CHttpClient* client = static_cast<CHttpClient*>(user);
    std::lock_guard lock(client->socketsMutex_);
    // The descriptor leaves the list before it is closed, and both happen under the mutex, so
    // Abort only ever shuts down descriptors that are still open for this client, never a number
    // reused elsewhere.
    std::erase(client->sockets_, fd);
    return ::close(fd);
  }

  static size_t Body(char* data, size_t size, size_t count, void* user) {
    CHttpClient::Transfer* transfer = static_cast<CHttpClient::Transfer*>(user);
    const size_t length = size * count;
    // Example: a 10-byte buffer with 8 written and a 5-byte chunk gives take 2. The body stops at
    // the buffer's end, truncated is set, and libcurl then ends with a write error, which Request
    // reports as kTooLarge.
    const size_t room = transfer->buffer.size() - transfer->written;
    const size_t take = std::min(length, room);
    if (take > 0) std::memcpy(transfer->buffer.data() + transfer->written, data, take);
    transfer->written += take;
    if (take < length) {
      // Returning less than was handed over ends the transfer.
      transfer->truncated = true;
      return take;
    }
    return length;
  }

  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const CHttpClient* client = static_cast<CHttpClient::Transfer*>(user)->client;
    // A nonzero return makes libcurl stop the transfer with CURLE_ABORTED_BY_CALLBACK.
    // CURLOPT_NOPROGRESS 0 is what makes libcurl call this while the transfer runs.
    if (client->aborted_.load()) return 1;
    if (client->stop_ != nullptr && client->stop_->IsSet()) return 1;
    return 0;
  }
};

// The set-up result is ignored here; Request checks it again before every request.
CHttpClient::CHttpClient() { EnsureCurlReady(); }

CHttpClient::~CHttpClient() = default;

void CHttpClient::ResetSettings() { settings_ = HttpClientSettings{}; }

// Setting the flag under the socket mutex orders it against OpenSocket, so no socket can be opened
// after this without seeing the flag.
void CHttpClient::Abort() {
  std::lock_guard lock(socketsMutex_);
  aborted_.store(true);
  // Wakes a transfer that waits on one of these sockets; the descriptors
  // stay open until libcurl closes them.
  for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
}

// Only clears the flag. Requests that already ended as cancelled stay so.
void CHttpClient::ClearAbort() { aborted_.store(false); }

HttpResult CHttpClient::Request(std::string_view method, const std::string& url, std::span<const uint8_t> body,
                                std::span<char> buffer, bool useConfiguredProxy) {
  HttpResult result;
  if (url.empty()) {
    lastError_ = kHttpErrorEmptyUrl;
    result.bytes = -1;
    result.outcome = HttpOutcome::kInvalidArgument;
    return result;
  }
  std::string verb(method);
  // The method is matched without regard to case and then used upper-cased for the checks below.
  for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (verb != "GET" && verb != "POST") {
    lastError_ = kHttpErrorInvalidMethod;
    result.bytes = -1;
    result.outcome = HttpOutcome::kInvalidArgument;
    return result;
  }
  if (body.size() > static_cast<size_t>(INT32_MAX)) {
    lastError_ = kHttpErrorInvalidMethod;
    result.bytes = -1;
    result.outcome = HttpOutcome::kInvalidArgument;
    return result;
  }
  if (!EnsureCurlReady()) {
    lastError_ = CURLE_FAILED_INIT;
    result.bytes = -1;
    result.outcome = HttpOutcome::kNotSent;
    return result;
  }

  struct Plan {
    std::string proxy;  // "" goes straight to the host
    bool configured;
  };
  std::vector<Plan> plans;
  // An empty proxyServer means the first attempt goes straight to the host even when the caller
  // asks for the configured proxy.
  const bool configured = useConfiguredProxy && !settings_.proxyServer.empty();
  plans.push_back({configured ? settings_.proxyServer : std::string(), configured});

  bool sent = false;
  // At most two attempts. The loop stops after the first attempt whose request actually left the
  // client.
  for (size_t i = 0; i < 2 && !sent; ++i) {
    if (i == 1) {
      // The first attempt could not send: ask the user's proxy settings.
      std::string proxy = EnvironmentProxyFor(url, [](const char* name) -> const char* { return std::getenv(name); });
      // No second attempt when the environment names no proxy, or names the same route the first
      // attempt already used.
      if (proxy.empty() || proxy == plans[0].proxy) break;
      DebugLogF("http: no connection, trying the proxy %s", proxy.c_str());
      plans.push_back({proxy, false});
    }
    Transfer transfer;
    transfer.client = this;
    transfer.buffer = buffer;
    CURL* raw = curl_easy_init();
    // Without a handle nothing is sent, so the marker is written below.
    if (raw == nullptr) {
      lastError_ = CURLE_FAILED_INIT;
      break;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(raw);
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const std::string& line : RequestHeaderLines(static_cast<int32_t>(body.size()))) {
      // On success, curl_slist_append hands back the list's head, often the same pointer the
      // unique_ptr already owns. Releasing first stops reset from freeing the list that the new
      // head still includes. On failure it returns null and leaves the old list owned, and the
      // remaining lines are dropped.
      curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
      if (grown == nullptr) break;
      (void)headers.release();
      headers.reset(grown);
    }
    // libcurl would add "Expect: 100-continue" to larger bodies.
    if (curl_slist* grown = curl_slist_append(headers.get(), "Expect:")) {
      (void)headers.release();
      headers.reset(grown);
    }

    const Plan& plan = plans[i];
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, and redirects are not followed, so the transfer never
    // leaves the given host or proxy.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals, for example for resolver time-outs, which do not mix with
    // other threads in the process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_USERAGENT, settings_.userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (verb == "POST") {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
    } else if (!body.empty()) {
      // A GET that carries a body (its length is in Content-Length).
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    } else {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    if (verb == "POST" || !body.empty()) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    // The proxy is decided here; the environment is consulted only by the
    // fall-back above.
    curl_easy_setopt(h, CURLOPT_PROXY, plan.proxy.c_str());
    // An empty CURLOPT_PROXY selects no proxy even when proxy variables are set, and an empty
    // CURLOPT_NOPROXY excludes no host. The route is therefore exactly the plan's.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (plan.configured) {
      if (!settings_.proxyUserName.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, settings_.proxyUserName.c_str());
        if (!settings_.proxyPassword.empty()) {
          curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, settings_.proxyPassword.c_str());
        }
      }
    }
    const long verify = settings_.verifyServerCertificate ? 1L : 0L;
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, verify);
    // Host-name checking level 2 requires the certificate to match the host. Both checks are
    // switched off together.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, settings_.verifyServerCertificate ? 2L : 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, AtLeastOne(settings_.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, AtLeastOne(settings_.totalTimeoutMs));
    // The transfer fails when it moves less than 1 byte per second for the larger of the send and
    // receive time-outs. With the defaults of 30000 ms, that is 30 s.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     WholeSeconds(std::max(settings_.sendTimeoutMs, settings_.receiveTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &CHttpClientAccess::OpenSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &CHttpClientAccess::CloseSocket);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CHttpClientAccess::Body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CHttpClientAccess::Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

    // A cancellation already pending skips curl_easy_perform, so no connection is opened.
    const bool cancelledBefore = aborted_.load() || (stop_ != nullptr && stop_->IsSet());
    const CURLcode code = cancelledBefore ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(h);
    long requestSize = 0;
    // CURLINFO_REQUEST_SIZE counts the request bytes sent. Zero means the request never went out,
    // which is the condition for the fall-back attempt.
    if (!cancelledBefore) curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestSize);
    const bool cancelled = code == CURLE_ABORTED_BY_CALLBACK || aborted_.load() ||
                           (stop_ != nullptr && stop_->IsSet() && code != CURLE_OK);
    if (code != CURLE_OK) lastError_ = static_cast<uint32_t>(code);
    if (cancelled) {
      result.outcome = HttpOutcome::kCancelled;
      // A cancelled request returns at once with whatever body bytes were written. No fall-back
      // attempt follows.
      result.bytes = static_cast<int32_t>(transfer.written);
      return result;
    }
    sent = requestSize > 0;
    if (!sent) {
      DebugLogF("http: request not sent (%s)", curl_easy_strerror(code));
      continue;
    }
    result.usedProxy = !plan.proxy.empty();
    result.bytes = static_cast<int32_t>(transfer.written);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    // Truncation is checked first because a cut body also makes libcurl return an error code.
    if (transfer.truncated) {
      result.outcome = HttpOutcome::kTooLarge;
    } else if (code == CURLE_OK) {
      result.outcome = HttpOutcome::kOk;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      result.outcome = HttpOutcome::kTimedOut;
    } else {
      result.outcome = HttpOutcome::kNoResponse;
    }
    if (code != CURLE_OK) DebugLogF("http: %s (%s)", Describe(result.outcome), curl_easy_strerror(code));
  }
  if (!sent) {
    // The marker and its zero byte, as much as fits.
    const size_t length = std::min(buffer.size(), kNoLinkServerMarker.size() + 1);
    for (size_t k = 0; k < length; ++k) buffer[k] = k < kNoLinkServerMarker.size() ? kNoLinkServerMarker[k] : '\0';
    result.bytes = 0;
    result.outcome = HttpOutcome::kNotSent;
  }
  return result;
}

}  // namespace ririr
