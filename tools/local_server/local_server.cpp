/*
 * Runs the loopback test server. The constructor binds a free port and starts a thread in Run,
 * which polls the listening socket together with an eventfd, accepts one connection at a time and
 * hands it to Serve. Serve wraps the descriptor in a Connection, plain or TLS, reads the head up
 * to the blank line, splits it into the request line and header lines, reads the Content-Length
 * body, records the request under the mutex, then writes the handler's bytes or waits for the
 * client to close. The destructor writes the eventfd, which ends every blocked poll so the thread
 * can be joined. TlsIdentity supplies the SSL context every TLS connection shares, and
 * RefusingPort binds a port without listening.
 */
#include "local_server/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace ririr::testing {

namespace {

// Port 0 lets the kernel pick a free port, and getsockname reads back the one it chose.
bool BindLoopback(int fd, uint16_t& port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  port = ntohs(address.sin_port);
  return true;
}

// Each char goes through unsigned char, since std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One accepted connection, plain or TLS. Reads wait in poll together with
// the server's wake descriptor, so a stop never waits on a client.
class Connection {
 public:
  // The SSL object is only bound to the descriptor here; nothing is exchanged until Handshake.
  Connection(int fd, int wakeFd, SSL_CTX* tls) : fd_(fd), wakeFd_(wakeFd) {
    if (tls != nullptr) {
      ssl_ = SSL_new(tls);
      SSL_set_fd(ssl_, fd_);
    }
  }
  // The descriptor is closed for plain and TLS connections alike, after SSL_shutdown sends the TLS
  // close notice.
  ~Connection() {
    if (ssl_ != nullptr) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(fd_);
  }

  // False when the server stops or the handshake fails.
  bool Handshake() {
    if (ssl_ == nullptr) return true;
    while (true) {
      const int r = SSL_accept(ssl_);
      if (r == 1) return true;
      const int error = SSL_get_error(ssl_, r);
      // Any error other than wanting more I/O ends the handshake; otherwise it waits for the
      // socket or the stop signal and tries again.
      if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
      if (!WaitReadable()) return false;
    }
  }

  // Some bytes appended to `out`; false at the end of the stream, on an
  // error or when the server stops.
  bool ReadSome(std::string& out) {
    char chunk[4096];
    while (true) {
      // Bytes OpenSSL has already decrypted are read without polling, since the socket may hold
      // nothing more while they wait in the buffer.
      if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
        if (!WaitReadable()) return false;
      }
      if (ssl_ != nullptr) {
        const int r = SSL_read(ssl_, chunk, sizeof chunk);
        if (r > 0) {
          out.append(chunk, static_cast<size_t>(r));
          return true;
        }
        const int error = SSL_get_error(ssl_, r);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
        return false;
      }
      const ssize_t r = ::recv(fd_, chunk, sizeof chunk, 0);
      if (r > 0) {
        out.append(chunk, static_cast<size_t>(r));
        return true;
      }
      // recv returning 0, the peer closing, and -1, an error, both end the read.
      return false;
    }
  }

  void WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      if (ssl_ != nullptr) {
        const int r = SSL_write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done));
        // A failed write stops silently; a partial write advances `done` and loops for the rest.
        if (r <= 0) return;
        done += static_cast<size_t>(r);
      } else {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const ssize_t r = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (r <= 0) return;
        done += static_cast<size_t>(r);
      }
    }
  }

  // Waits until the client closes the connection or the server stops.
  void WaitForClose() {
    std::string ignored;
    while (ReadSome(ignored)) ignored.clear();
  }

 private:
  bool WaitReadable() {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (true) {
      // No timeout: only data, a hangup or the wake descriptor ends the wait.
      const int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      // The wake descriptor is checked first, so a stop wins even when client data is also ready;
      // its count is never read, so it stays readable and every later wait returns too.
      if (fds[1].revents != 0) return false;
      // Any event on the socket, a hangup or error included, counts as readable; the read that
      // follows reports it.
      return fds[0].revents != 0;
    }
  }

  int fd_;
  int wakeFd_;
  SSL* ssl_ = nullptr;
};

}  // namespace

TlsIdentity::TlsIdentity() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  bool ok = key != nullptr && certificate != nullptr && context != nullptr;
  if (ok) {
    // Version value 2 marks an X.509 v3 certificate, which the extension below needs.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago to a day ahead, so a small clock difference does not reject it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Issuer and subject are the same name, which with the signature by its own key makes the
    // certificate self-signed.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
    // The subject alternative name carries the IP address, for clients that match the host in that
    // extension; if it cannot be built the certificate goes without it.
    if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1")) {
      X509_add_ext(certificate, san, -1);
      X509_EXTENSION_free(san);
    }
    // The && chain stops at the first failed step, leaving ok false.
    ok = X509_sign(certificate, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(context, certificate) == 1 &&
         SSL_CTX_use_PrivateKey(context, key) == 1;
  }
  if (ok) {
    // The context is kept only when every step worked, so Ok() reports the result; the local
    // certificate and key references are freed either way.
    context_ = context;
  } else if (context != nullptr) {
    SSL_CTX_free(context);
  }
  X509_free(certificate);
  EVP_PKEY_free(key);
}

TlsIdentity::~TlsIdentity() {
  if (context_ != nullptr) SSL_CTX_free(context_);
}

LocalServer::LocalServer(Handler handler, const TlsIdentity* tls) : handler_(std::move(handler)), tls_(tls) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
  uint16_t port = 0;
  // Any failure leaves port_ at 0, so Ok() is false and no thread starts; the destructor closes
  // whichever descriptors did open.
  if (listenFd_ < 0 || wakeFd_ < 0 || !BindLoopback(listenFd_, port) || ::listen(listenFd_, 16) != 0) return;
  port_ = port;
  // The thread starts last, after port_ is set.
  thread_ = std::thread([this] { Run(); });
}

LocalServer::~LocalServer() {
  if (wakeFd_ >= 0) {
    // Adding 1 makes the eventfd readable, which wakes Run and any connection blocked in poll; the
    // (void)! discards the write's result.
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
  }
  // The join waits for the connection being served to finish, which the wake signal makes prompt.
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string LocalServer::BaseUrl() const {
  return std::string(tls_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<ReceivedRequest> LocalServer::Requests() const {
  // The list is copied under the lock, because the server thread appends to it.
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string LocalServer::Response(int status, const std::string& body, const std::string& extraHeaders) {
  // Response(200, "ok") gives "HTTP/1.1 200 Status\r\nContent-Length: 2\r\nConnection:
  // close\r\n\r\nok"; each extra header must end in \r\n, since the blank line follows directly.
  return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

std::string LocalServer::ChunkedResponse(int status, const std::string& body, size_t chunk) {
  std::string out = "HTTP/1.1 " + std::to_string(status) +
                    " Status\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  char size[32];
  // Each chunk's size is written in hex: a 10-byte body in chunks of 4 gives chunks of 4, 4 and 2;
  // an empty body gives only the final chunk.
  for (size_t at = 0; at < body.size(); at += chunk) {
    const size_t n = std::min(chunk, body.size() - at);
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    out += size;
    out += body.substr(at, n);
    out += "\r\n";
  }
  // A zero-size chunk and a blank line end the body.
  return out + "0\r\n\r\n";
}

void LocalServer::Run() {
  pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  while (true) {
    const int r = ::poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    // On a poll error or a stop the thread ends.
    if (r <= 0 || fds[1].revents != 0) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept just goes back to polling.
    if (fd < 0) continue;
    connections_.fetch_add(1);
    // Serving inline makes the next connection wait until this one ends.
    Serve(fd);
  }
}

void LocalServer::Serve(int fd) {
  Connection connection(fd, wakeFd_, tls_ != nullptr ? tls_->Context() : nullptr);
  // A failed handshake closes the connection without recording anything.
  if (!connection.Handshake()) return;
  std::string data;
  size_t headEnd = std::string::npos;
  // Reads until the blank line; a client that closes before sending it leaves no recorded request.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    if (!connection.ReadSome(data)) return;
  }
  ReceivedRequest request;
  const std::string head = data.substr(0, headEnd);
  size_t at = 0;
  bool first = true;
  size_t contentLength = 0;
  // The <= also takes the last line, which has no \r\n of its own, and `at` passes the end after
  // it.
  while (at <= head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(at, end - at);
    at = end + 2;
    if (first) {
      request.requestLine = line;
      first = false;
      continue;
    }
    request.headerLines.push_back(line);
    if (Lower(line).starts_with("content-length:")) {
      // 15 is the length of "content-length:"; strtoul skips the spaces after it, text that is not
      // a number gives 0, and a later such header overrides an earlier one.
      contentLength = static_cast<size_t>(std::strtoul(line.c_str() + 15, nullptr, 10));
    }
  }
  // Bytes already read past the blank line are the start of the body.
  std::string body = data.substr(headEnd + 4);
  while (body.size() < contentLength) {
    // A client that closes early leaves a shorter body, which is still recorded.
    if (!connection.ReadSome(body)) break;
  }
  request.body = body;
  // An empty handler is treated like a handler that returns nothing.
  std::optional<std::string> response = handler_ ? handler_(request) : std::nullopt;
  {
    std::lock_guard lock(mutex_);
    // The request is recorded before any response is written, so a client that has its reply finds
    // its request in Requests().
    requests_.push_back(std::move(request));
  }
  if (response) {
    connection.WriteAll(*response);
  } else {
    // Without a response the connection stays open and silent until the client closes or the
    // server stops.
    connection.WaitForClose();
  }
}

RefusingPort::RefusingPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  uint16_t port = 0;
  if (fd_ >= 0 && BindLoopback(fd_, port)) port_ = port;
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace ririr::testing
