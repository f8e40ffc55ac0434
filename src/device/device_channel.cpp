/*
 * Implements the command channel over two HID interfaces, cable and receiver, of which the mode
 * selects one. Commands go through CommandFrameExchange into Exchange, which holds the I/O lock
 * across the write and the reads of its reply and marks the channel busy meanwhile. Chunked reads
 * and writes split the data into frames of the current chunk size at rising offsets. Live light
 * frames take the quiet exchange on the cable interface and drop chunks while a command runs.
 * Opening, closing, mode changes and light-sync changes refresh the opened flag and signal the
 * state events.
 */
#include "device/device_channel.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/debug_log.h"

namespace ririr {
namespace {

// The shoot table is written in full-payload frames whatever the mode.
constexpr uint8_t kShootChunkSize = 56;

// Logs the title, then the 64 bytes as two lines of 32.
void LogFrame(const char* title, const uint8_t* frame64) {
  DebugLog(title);
  DebugLog(FormatFrameLine(frame64));
  DebugLog(FormatFrameLine(frame64 + 32));
}

// Status byte of a matched reply as a result code.
int StatusResult(const uint8_t* reply) {
  // Any status other than the two failure codes counts as success.
  if (FrameStatus(reply) == kStatusFailFF) return kResultStatusFF;
  if (FrameStatus(reply) == kStatusFailFE) return kResultStatusFE;
  return kResultSuccess;
}

// A transfer must not run past the 16-bit offset space: the offset would wrap
// and the data would land elsewhere in device memory.
bool FitsOffsetSpace(uint32_t start, size_t length) {
  // Example: start 0xFFF0 with length 16 ends at 0xFFFF and fits, while length 17 would end at
  // 0x10000 and is refused. An empty transfer always fits.
  return length == 0 || start + length - 1 <= 0xFFFF;
}

}  // namespace

const char* ResultName(int result) {
  switch (result) {
    case kResultSuccess: return "success";
    case kResultNoResponse: return "channel closed or no response";
    case kResultWriteFailed: return "write failed";
    case kResultReceiverSilent: return "device behind the receiver is silent";
    case kResultStatusFF: return "device status 0xFF";
    case kResultStatusFE: return "device status 0xFE";
    case kResultInvalidArgument: return "invalid argument";
    default: return "unknown result";
  }
}

// Prints the 32 bytes as eight groups of four hex pairs joined by single spaces. Three spaces
// follow each of the first three groups, two follow the next four, and nothing follows the last.
std::string FormatFrameLine(const uint8_t* bytes32) {
  std::string line;
  line.reserve(32 * 3 + 16);
  char hex[4];
  for (int group = 0; group < 8; ++group) {
    for (int i = 0; i < 4; ++i) {
      // hex holds two digits and the terminator.
      std::snprintf(hex, sizeof hex, "%02x", bytes32[group * 4 + i]);
      line += hex;
      if (i < 3) line += ' ';
    }
    if (group < 3) line += "   ";
    else if (group < 7) line += "  ";
  }
  return line;
}

// Both interfaces are built on the same backend.
CDeviceChannel::CDeviceChannel(std::shared_ptr<IHidBackend> backend)
    : wired_(backend), receiver_(backend) {}

// Destruction closes both interfaces, which wakes any transfer still waiting on them.
CDeviceChannel::~CDeviceChannel() { CloseAll(); }

bool CDeviceChannel::OpenInterface(ChannelSide side, const std::string& path) {
  // Close first without the I/O lock: a transfer waiting on the old interface
  // (under that lock) is woken at once instead of running out its time limit.
  (side == ChannelSide::Receiver ? receiver_ : wired_).Close();
  std::lock_guard io(ioLock_);
  bool ok;
  if (side == ChannelSide::Receiver) {
    std::lock_guard receiver(receiverLock_);
    ok = receiver_.Open(path, true, true, true, false);
  } else {
    ok = wired_.Open(path, true, true, true, false);
  }
  // The opened flag follows only the side the mode selects, so opening the other side leaves it
  // unchanged.
  RefreshOpened();
  return ok;
}

void CDeviceChannel::CloseInterface(ChannelSide side) {
  // Closing wakes a transfer that waits on the interface; the I/O lock, which
  // that transfer holds, is taken only afterwards to update the state.
  (side == ChannelSide::Receiver ? receiver_ : wired_).Close();
  std::lock_guard io(ioLock_);
  RefreshOpened();
}

void CDeviceChannel::CloseAll() {
  CloseInterface(ChannelSide::Wired);
  CloseInterface(ChannelSide::Receiver);
}

void CDeviceChannel::RefreshOpened() {
  opened_.store(wireless_ ? receiver_.IsOpen() : wired_.IsOpen());
  TellStateChanged();
}

void CDeviceChannel::SetLightSynced(bool synced) {
  lightSynced_.store(synced);
  TellStateChanged();
}

void CDeviceChannel::WatchState(std::shared_ptr<CEvent> watcher) {
  std::lock_guard lock(watcherLock_);
  stateWatcher_ = std::move(watcher);
}

void CDeviceChannel::TellStateChanged() {
  // The channel's own event is set first. The watcher's event is then set under its lock, so
  // WatchState cannot swap the watcher mid-signal.
  stateChanged_.Set();
  std::lock_guard lock(watcherLock_);
  if (stateWatcher_) stateWatcher_->Set();
}

void CDeviceChannel::SetMode(int mode) {
  // Taking the I/O lock makes the switch wait for an exchange that currently holds it.
  std::lock_guard io(ioLock_);
  if (mode == kModeReceiver) {
    wireless_.store(true);
    chunkSize_.store(kReceiverChunkSize);
  } else {
    wireless_.store(false);
    chunkSize_.store(kCableChunkSize);
  }
  RefreshOpened();
}

int CDeviceChannel::SetDataLength(int length) {
  // Example: 512 is stored and returns 1, while 513 or -1 returns 0 and keeps the old length.
  if (length < 0 || length > kMaxDataLength) return 0;
  dataLength_.store(static_cast<uint16_t>(length));
  return 1;
}

int CDeviceChannel::Exchange(const uint8_t* command, size_t commandLength, uint8_t* response,
                             size_t responseLength) {
  // busy_ is set before anything else, so CmdLightFrame starts dropping chunks even while this
  // call waits for the I/O lock. Both return paths clear it.
  busy_.store(true);
  if (!opened_.load() || command == nullptr) {
    busy_.store(false);
    return kResultNoResponse;
  }
  CommandFrame frame{};
  // A command shorter than 64 bytes is zero-padded, and a longer one is cut to 64.
  std::memcpy(frame.data(), command, commandLength < frame.size() ? commandLength : frame.size());
  const uint8_t code = FrameCode(frame);
  LogFrame("命令", frame.data());

  // The mode is read once, so the interface and its time limit stay paired for the whole exchange.
  const bool wireless = wireless_.load();
  CHidDevice& device = wireless ? receiver_ : wired_;
  const int timeout = wireless ? kReceiverTimeoutMs : kCableTimeoutMs;

  int result;
  bool written = false;
  CommandFrame reply{};
  {
    // The command and its reply form one exchange: a light chunk sent from
    // another thread must not come between them and take the reply.
    std::lock_guard io(ioLock_);
    if (!device.IsOpen()) {
      // Closed since the check above: nothing is sent.
      result = kResultNoResponse;
    } else {
      written = device.Write(frame.data(), frame.size(), nullptr, timeout) == 1;
      result = written ? kResultSuccess : kResultWriteFailed;
    }
    if (written) {
      // A stale reply (to an earlier, timed-out command) may come first; one
      // more read gives the device's answer to this command. Two foreign
      // replies in a row mean no answer to this command at all.
      result = kResultNoResponse;
      for (int attempt = 0; attempt < 2; ++attempt) {
        reply.fill(0);
        if (device.Read(reply.data(), reply.size(), nullptr, timeout) != 1) {
          // Nothing arrived within the time limit, or the device is gone:
          // waiting a second full time limit would only freeze the caller.
          result = kResultNoResponse;
          break;
        }
        // A reply counts as the answer when its command code matches. Its status byte is checked
        // later, by CommandFrameExchange.
        if (FrameCode(reply) == code) {
          result = kResultSuccess;
          break;
        }
        // In receiver mode, a foreign reply carrying the online-check code ends the wait at once
        // with the silent-device result.
        if (wireless && FrameCode(reply) == kCmdOnlineCheck) {
          result = kResultReceiverSilent;
          break;
        }
      }
    }
  }
  // The reply is logged and copied whenever the command went out, even when no matching answer
  // came. Callers must check the result before trusting the bytes.
  if (written) {
    LogFrame("返回", reply.data());
    if (response != nullptr) {
      std::memcpy(response, reply.data(), responseLength < reply.size() ? responseLength : reply.size());
    }
  }
  busy_.store(false);
  return result;
}

// Unlike Exchange, this ignores opened_, sets no busy flag, logs nothing and takes the first reply
// whatever its code. It always uses the cable interface and its time limit. The I/O lock is
// recursive, so a caller that already holds it, like CmdLightFrame, can take it again here.
int CDeviceChannel::ExchangeQuiet(const uint8_t* command, size_t commandLength, uint8_t* response,
                                  size_t responseLength) {
  if (command == nullptr) return kResultNoResponse;
  CommandFrame frame{};
  std::memcpy(frame.data(), command, commandLength < frame.size() ? commandLength : frame.size());
  std::lock_guard io(ioLock_);
  if (wired_.Write(frame.data(), frame.size(), nullptr, kCableTimeoutMs) != 1) return kResultWriteFailed;
  CommandFrame reply{};
  if (wired_.Read(reply.data(), reply.size(), nullptr, kCableTimeoutMs) != 1) return kResultNoResponse;
  if (response != nullptr) {
    std::memcpy(response, reply.data(), responseLength < reply.size() ? responseLength : reply.size());
  }
  return kResultSuccess;
}

// The optional lock serialises whole commands between threads, above the I/O lock. The reply is
// copied only after a successful exchange, but then even when the status byte reports a failure.
int CDeviceChannel::CommandFrameExchange(std::recursive_mutex* lock, uint8_t code, uint8_t length,
                                         uint16_t offset, const uint8_t* payload, uint8_t* reply) {
  const CommandFrame frame = MakeCommandFrame(code, length, offset, payload);
  CommandFrame answer{};
  int result;
  if (lock != nullptr) {
    std::lock_guard guard(*lock);
    result = Exchange(frame.data(), frame.size(), answer.data(), answer.size());
  } else {
    result = Exchange(frame.data(), frame.size(), answer.data(), answer.size());
  }
  if (result != kResultSuccess) return result;
  result = StatusResult(answer.data());
  if (reply != nullptr) std::memcpy(reply, answer.data(), answer.size());
  return result;
}

int CDeviceChannel::ChunkedRead(uint8_t code, uint16_t start, uint8_t* destination, size_t length) {
  if (length != 0 && destination == nullptr) return kResultInvalidArgument;
  // An empty read does no I/O and only reports whether the channel is open.
  if (length == 0) return opened_.load() ? kResultSuccess : kResultNoResponse;
  // The chunk size is read once, so a mode switch mid-transfer cannot change the frame sizes.
  // Example: 34 bytes at chunk 24 are read as 24 bytes at offset 0 and 10 at offset 24, and at
  // chunk 56 as one frame of 34.
  const uint8_t chunk = chunkSize_.load();
  if (!FitsOffsetSpace(start, length)) return kResultInvalidArgument;
  CommandFrame reply{};
  for (size_t done = 0; done < length; done += chunk) {
    const size_t n = length - done < chunk ? length - done : chunk;
    const int result = CommandFrameExchange(&commandLock_, code, static_cast<uint8_t>(n),
                                            static_cast<uint16_t>(start + done), nullptr, reply.data());
    if (result != kResultSuccess) return result;
    // Each reply's payload is copied straight to its place. When a later chunk fails, the bytes
    // already read stay in destination.
    std::memcpy(destination + done, FramePayload(reply), n);
  }
  return kResultSuccess;
}

// The chunk size is an argument so that the shoot write can use 56 bytes in every mode. A failure
// leaves the earlier chunks already written on the device.
int CDeviceChannel::ChunkedWrite(std::recursive_mutex* lock, uint8_t code, uint32_t start,
                                 uint8_t chunk, const uint8_t* source, size_t length) {
  if (length != 0 && source == nullptr) return kResultInvalidArgument;
  if (length == 0) return opened_.load() ? kResultSuccess : kResultNoResponse;
  if (!FitsOffsetSpace(start, length)) return kResultInvalidArgument;
  for (size_t done = 0; done < length; done += chunk) {
    const size_t n = length - done < chunk ? length - done : chunk;
    const int result = CommandFrameExchange(lock, code, static_cast<uint8_t>(n),
                                            static_cast<uint16_t>(start + done), source + done, nullptr);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

int CDeviceChannel::CmdBegin() {
  return CommandFrameExchange(&commandLock_, kCmdBegin, 0, 0, nullptr, nullptr);
}

int CDeviceChannel::CmdEnd() {
  // The device needs a moment after the last write before it commits.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return CommandFrameExchange(&commandLock_, kCmdEnd, 0, 0, nullptr, nullptr);
}

int CDeviceChannel::CmdReadInfo(uint8_t* deviceInfo) {
  if (deviceInfo == nullptr) return kResultInvalidArgument;
  // The read goes into a local buffer, so deviceInfo is untouched when any chunk fails.
  uint8_t buffer[kDeviceInfoSize] = {};
  const int result = ChunkedRead(kCmdReadInfo, 0, buffer, sizeof buffer);
  if (result == kResultSuccess) std::memcpy(deviceInfo, buffer, sizeof buffer);
  return result;
}

int CDeviceChannel::CmdReadMemory(uint16_t offset, uint8_t* destination, size_t length) {
  return ChunkedRead(kCmdReadMemory, offset, destination, length);
}

int CDeviceChannel::CmdWriteMemory(uint16_t offset, const uint8_t* source, size_t length) {
  return ChunkedWrite(&commandLock_, kCmdWriteMemory, offset, chunkSize_.load(), source, length);
}

int CDeviceChannel::CmdReadKeyTable(uint8_t* destination, size_t capacity) {
  const uint16_t length = dataLength_.load();
  // A capacity below the table length is refused before any I/O.
  if (capacity < length) return kResultInvalidArgument;
  return ChunkedRead(kCmdReadKeyTable, 0, destination, length);
}

int CDeviceChannel::CmdWriteKeyTable(int table, const uint8_t* source, size_t length) {
  const uint16_t dataLength = dataLength_.load();
  // At least DataLength() bytes are required, and exactly that many are written; any extra bytes
  // are ignored.
  if (table != 0 || length < dataLength) return kResultInvalidArgument;
  return ChunkedWrite(&commandLock_, kCmdWriteKeyTable, 0, chunkSize_.load(), source, dataLength);
}

int CDeviceChannel::CmdWriteLightTable(int base, int stride, const uint8_t* source, size_t length) {
  if (base < 0 || stride < 0) return kResultInvalidArgument;
  // The product is computed in 64 bits, so a large base times stride cannot overflow before the
  // range check. For example, base 3 and stride 120 give start 360, and ChunkedWrite then checks
  // the end of the transfer too.
  const uint64_t start = static_cast<uint64_t>(base) * static_cast<uint64_t>(stride);
  if (start > 0xFFFF) return kResultInvalidArgument;
  // lightLock_ is used rather than commandLock_, so table writes are serialised with live light
  // frames.
  return ChunkedWrite(&lightLock_, kCmdWriteLightTable, static_cast<uint32_t>(start),
                      chunkSize_.load(), source, length);
}

int CDeviceChannel::CmdLightFrame(const uint8_t* frame, size_t length, bool* complete) {
  // complete starts true and turns false at the first dropped chunk.
  if (complete != nullptr) *complete = true;
  if (length != 0 && frame == nullptr) return kResultInvalidArgument;
  // Light frames go out on the cable interface, so the empty case checks that side, not opened_.
  if (length == 0) return wired_.IsOpen() ? kResultSuccess : kResultNoResponse;
  const uint8_t chunk = chunkSize_.load();
  if (!FitsOffsetSpace(0, length)) return kResultInvalidArgument;
  for (size_t done = 0; done < length; done += chunk) {
    const size_t n = length - done < chunk ? length - done : chunk;
    // Both locks are taken per chunk and released between chunks, so a command can start between
    // two chunks.
    std::lock_guard guard(lightLock_);
    // Under the I/O lock, so that a command that starts now waits for this
    // chunk's exchange instead of sharing the wire with it.
    std::lock_guard io(ioLock_);
    if (busy_.load()) {
      // A command exchange is running: this chunk is dropped, the next frame
      // brings fresh colours anyway.
      DebugLog("放弃灯光数据");
      if (complete != nullptr) *complete = false;
      continue;
    }
    const CommandFrame command = MakeCommandFrame(kCmdLightFrame, static_cast<uint8_t>(n),
                                                  static_cast<uint16_t>(done), frame + done);
    const int result = ExchangeQuiet(command.data(), command.size(), nullptr, 0);
    // A failed quiet exchange ends the frame at once, whereas a dropped chunk does not.
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

int CDeviceChannel::CmdWriteMacros(const uint8_t* source, size_t length) {
  return ChunkedWrite(&commandLock_, kCmdWriteMacros, 0, chunkSize_.load(), source, length);
}

int CDeviceChannel::CmdWriteShoot(const uint8_t* source, size_t length) {
  // With no channel lock, only the per-exchange I/O lock orders these frames against other
  // commands.
  return ChunkedWrite(nullptr, kCmdWriteShoot, 0, kShootChunkSize, source, length);
}

int CDeviceChannel::CmdReadStatus(uint16_t offset, uint8_t* destination, size_t length) {
  // One frame carries at most 56 bytes, so longer reads are refused rather than split.
  if (destination == nullptr || length > kCommandMaxPayload) return kResultInvalidArgument;
  if (!FitsOffsetSpace(offset, length)) return kResultInvalidArgument;
  CommandFrame reply{};
  const int result = CommandFrameExchange(&commandLock_, kCmdReadStatus, static_cast<uint8_t>(length),
                                          offset, nullptr, reply.data());
  if (result == kResultSuccess) std::memcpy(destination, FramePayload(reply), length);
  return result;
}

int CDeviceChannel::CmdReadTable(uint8_t* destination, size_t capacity) {
  // This is integer division: the default length of 512 gives 170 bytes.
  const size_t length = dataLength_.load() / 3;
  if (capacity < length) return kResultInvalidArgument;
  return ChunkedRead(kCmdReadTable, 0, destination, length);
}

int CDeviceChannel::CmdLightControl() {
  return CommandFrameExchange(&commandLock_, kCmdLightControl, 0, 0, nullptr, nullptr);
}

bool CDeviceChannel::IsOnline() {
  // In cable mode the check passes without any I/O.
  if (!wireless_.load()) return true;
  const CommandFrame frame = MakeCommandFrame(kCmdOnlineCheck, 0, 0);
  CommandFrame reply{};
  int result;
  {
    std::lock_guard guard(commandLock_);
    // commandLock_ keeps the check from interleaving with a chunked command from another thread.
    result = Exchange(frame.data(), frame.size(), reply.data(), reply.size());
  }
  // Online requires a matched reply, a status that is neither failure code, and 0xFF as the first
  // payload byte.
  return result == kResultSuccess && FrameStatus(reply) != kStatusFailFF &&
         FrameStatus(reply) != kStatusFailFE && FramePayload(reply)[0] == kOnlinePresent;
}

}  // namespace ririr
