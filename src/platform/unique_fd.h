// Ownership of a file descriptor: closed when its owner goes, handed on by
// move, given up with Release.
#pragma once

#include <unistd.h>

#include <utility>

namespace ririr {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes ownership of `fd`; a negative value owns nothing.
  explicit UniqueFd(int fd) : fd_(fd < 0 ? -1 : fd) {}
  ~UniqueFd() { Close(); }

  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  // The descriptor, still owned; -1 when there is none.
  int Get() const { return fd_; }
  bool IsValid() const { return fd_ >= 0; }
  explicit operator bool() const { return IsValid(); }

  // Gives the descriptor up without closing it; the owner is empty afterwards.
  int Release() { return std::exchange(fd_, -1); }

  // Closes the owned descriptor (if any) and takes `fd` instead.
  void Reset(int fd = -1) {
    if (fd == fd_) return;
    Close();
    fd_ = fd < 0 ? -1 : fd;
  }

  // Closes the owned descriptor now; 0 on success (or when there was none),
  // else -1 with errno set, as close() reports. The descriptor is released
  // either way: Linux frees it even when close() fails, so it is never
  // closed twice.
  int Close() {
    const int fd = Release();
    return fd < 0 ? 0 : ::close(fd);
  }

 private:
  int fd_ = -1;
};

}  // namespace ririr
