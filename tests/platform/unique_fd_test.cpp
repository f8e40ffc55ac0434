/*
 * Tests UniqueFd, which owns one file descriptor and closes it when destroyed, assigned over or
 * reset. Moving hands the descriptor to another owner, and Release gives it up without closing it.
 * WatchedPipe hands a pipe's write end to the owner under test and probes it through the
 * non-blocking read end: EAGAIN while the write end is open, end of file once it is closed.
 */
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ririr {
namespace {

// A pipe whose write end is handed to a UniqueFd; the read end tells whether
// the write end is still open (EAGAIN) or was closed (end of file).
class WatchedPipe {
 public:
  WatchedPipe() {
    int fds[2] = {-1, -1};
    // O_NONBLOCK makes the probe return at once instead of waiting for data that never comes.
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    readEnd_.Reset(fds[0]);
    // Kept as a bare int: only the UniqueFd under test ever closes the write end.
    writeEnd_ = fds[1];
  }
  int WriteEnd() const { return writeEnd_; }
  bool WriteEndClosed() const {
    char byte = 0;
    const ssize_t n = ::read(readEnd_.Get(), &byte, 1);
    // Any other result, such as a byte read or another error, fails the test.
    EXPECT_TRUE(n == 0 || (n < 0 && errno == EAGAIN)) << "read gave " << n;
    return n == 0;
  }

 private:
  UniqueFd readEnd_;
  int writeEnd_ = -1;
};

TEST(UniqueFd, ClosesWhatItOwnsWhenItGoes) {
  WatchedPipe pipe;
  {
    UniqueFd owner(pipe.WriteEnd());
    EXPECT_TRUE(owner.IsValid());
    EXPECT_TRUE(static_cast<bool>(owner));
    EXPECT_EQ(owner.Get(), pipe.WriteEnd());
    EXPECT_FALSE(pipe.WriteEndClosed());
  }
  EXPECT_TRUE(pipe.WriteEndClosed());
}

TEST(UniqueFd, MovingHandsTheDescriptorOn) {
  WatchedPipe pipe;
  UniqueFd first(pipe.WriteEnd());
  {
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.IsValid());  // a moved-from owner is empty
    EXPECT_EQ(first.Get(), -1);
    EXPECT_EQ(second.Get(), pipe.WriteEnd());
    UniqueFd third;
    // Move assignment into an empty owner; the descriptor stays open until third goes.
    third = std::move(second);
    EXPECT_FALSE(second.IsValid());
    EXPECT_FALSE(pipe.WriteEndClosed());
  }
  EXPECT_TRUE(pipe.WriteEndClosed());
}

TEST(UniqueFd, AssigningOrResettingClosesThePreviousDescriptor) {
  WatchedPipe a;
  WatchedPipe b;
  WatchedPipe c;
  UniqueFd owner(a.WriteEnd());
  // Assigning a new owner closes a's descriptor.
  owner = UniqueFd(b.WriteEnd());
  EXPECT_TRUE(a.WriteEndClosed());
  EXPECT_FALSE(b.WriteEndClosed());
  owner.Reset(c.WriteEnd());
  EXPECT_TRUE(b.WriteEndClosed());
  EXPECT_FALSE(c.WriteEndClosed());
  owner.Reset(c.WriteEnd());  // the same descriptor again stays open
  EXPECT_FALSE(c.WriteEndClosed());
  owner.Reset();
  EXPECT_FALSE(owner.IsValid());
  EXPECT_TRUE(c.WriteEndClosed());
}

TEST(UniqueFd, ReleaseGivesTheDescriptorUpWithoutClosingIt) {
  WatchedPipe pipe;
  int released = -1;
  {
    UniqueFd owner(pipe.WriteEnd());
    released = owner.Release();
    EXPECT_FALSE(owner.IsValid());
  }
  EXPECT_EQ(released, pipe.WriteEnd());
  EXPECT_FALSE(pipe.WriteEndClosed());
  UniqueFd again(released);
  // Close returns 0 after closing; on an empty owner it also returns 0.
  EXPECT_EQ(again.Close(), 0);
  EXPECT_FALSE(again.IsValid());
  EXPECT_TRUE(pipe.WriteEndClosed());
  EXPECT_EQ(again.Close(), 0);  // nothing left to close
}

TEST(UniqueFd, NegativeValuesOwnNothing) {
  // Any negative value is held as -1, so Get gives -1.
  UniqueFd none(-5);
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.Get(), -1);
  EXPECT_FALSE(UniqueFd().IsValid());
}

}  // namespace
}  // namespace ririr
