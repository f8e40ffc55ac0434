// A tiny HTTP(S) server on 127.0.0.1 for the network tests and the scenario
// runner's update service: it listens on a
// free port, reads each request (head and Content-Length body), records it,
// and answers with the raw bytes the test's handler returns, or keeps the
// connection open without a word when the handler says so. Connections are
// served one after another on the server's own thread. With a TLS identity it
// speaks TLS (OpenSSL) with a self-signed certificate made at run time.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ririr::testing {

struct ReceivedRequest {
  std::string requestLine;               // "POST /api/updates HTTP/1.1"
  std::vector<std::string> headerLines;  // in order, without line ends
  std::string body;                      // Content-Length bytes
};

// A self-signed certificate for 127.0.0.1 and its key, made fresh.
class TlsIdentity {
 public:
  TlsIdentity();
  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;
  bool Ok() const { return context_ != nullptr; }
  SSL_CTX* Context() const { return context_; }

 private:
  SSL_CTX* context_ = nullptr;
};

class LocalServer {
 public:
  // The raw response to send; nothing keeps the connection open and silent
  // until the client closes it or the server stops.
  using Handler = std::function<std::optional<std::string>(const ReceivedRequest&)>;

  explicit LocalServer(Handler handler, const TlsIdentity* tls = nullptr);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  bool Ok() const { return port_ != 0; }
  uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>" (or https).
  std::string BaseUrl() const;

  std::vector<ReceivedRequest> Requests() const;
  // Connections accepted so far.
  int Connections() const { return connections_.load(); }

  // A plain response with a Content-Length body.
  static std::string Response(int status, const std::string& body,
                              const std::string& extraHeaders = "");
  // The same body sent in chunks of `chunk` bytes.
  static std::string ChunkedResponse(int status, const std::string& body, size_t chunk);

 private:
  void Run();
  void Serve(int fd);

  Handler handler_;
  const TlsIdentity* tls_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens: a bound socket that never
// listens, so connections to it are refused while it lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t Port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace ririr::testing
