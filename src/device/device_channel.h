// One collection of one product, reached by cable or through its 2.4 GHz
// receiver, with one operation per command of the 64-byte command protocol.
// A device object owns two: the command channel (commands and light frames)
// and the input channel (whose interfaces its input threads read).
//
// Every command operation returns a result code (kResult*). Chunked transfers
// stop at the first frame whose result is not success.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "device/command_frame.h"
#include "device/hid_device.h"
#include "platform/event.h"

namespace ririr {

inline constexpr int kResultSuccess = 1;
inline constexpr int kResultNoResponse = 0;        // channel closed, or no (matching) response
inline constexpr int kResultWriteFailed = -1;
inline constexpr int kResultReceiverSilent = -101;  // the receiver answered for a silent device
inline constexpr int kResultStatusFF = -102;
inline constexpr int kResultStatusFE = -103;
inline constexpr int kResultInvalidArgument = -201;

inline constexpr int kCableTimeoutMs = 1000;
inline constexpr int kReceiverTimeoutMs = 5000;
inline constexpr uint8_t kCableChunkSize = 56;
inline constexpr uint8_t kReceiverChunkSize = 24;
inline constexpr uint16_t kMaxDataLength = 512;
inline constexpr size_t kDeviceInfoSize = 34;

// SetMode arguments.
inline constexpr int kModeCable = 1;
inline constexpr int kModeReceiver = 2;

enum class ChannelSide { Wired, Receiver };

// Human-readable name of a result code, for diagnostics.
const char* ResultName(int result);

class CDeviceChannel {
 public:
  explicit CDeviceChannel(std::shared_ptr<IHidBackend> backend = nullptr);
  ~CDeviceChannel();
  CDeviceChannel(const CDeviceChannel&) = delete;
  CDeviceChannel& operator=(const CDeviceChannel&) = delete;

  // --- interfaces
  // Opens one side (read and write, shared) under the I/O lock; the receiver
  // side also under the receiver lock. Returns the open result.
  bool OpenInterface(ChannelSide side, const std::string& path);
  void CloseInterface(ChannelSide side);
  void CloseAll();
  CHidDevice& Wired() { return wired_; }
  CHidDevice& Receiver() { return receiver_; }
  // The interface in use: the receiver in receiver mode, else the cable one.
  CHidDevice& InUse() { return wireless_ ? receiver_ : wired_; }

  // --- mode and sizes
  // Mode kModeReceiver selects the receiver with 24-byte chunks; any other
  // value the cable interface with 56-byte chunks.
  void SetMode(int mode);
  // Key-table length in bytes; values above 512 are refused (returns 0).
  int SetDataLength(int length);
  uint16_t DataLength() const { return dataLength_.load(); }
  uint16_t DataLength2() const { return kMaxDataLength; }
  uint8_t ChunkSize() const { return chunkSize_.load(); }
  bool Wireless() const { return wireless_.load(); }
  bool Opened() const { return opened_.load(); }
  bool Busy() const { return busy_.load(); }
  bool LightSynced() const { return lightSynced_.load(); }
  void SetLightSynced(bool synced);
  // Set whenever Opened(), Wireless() or LightSynced() may have changed, so
  // that the device's light thread sleeps until then instead of polling.
  // Auto-reset: the light thread is its one waiter.
  CEvent& StateChanged() { return stateChanged_; }
  // A second waiter (the light-sync thread, which serves several channels)
  // is told of the same changes through an event of its own; the channel
  // shares it, so either may go first. Null: nobody else waits.
  void WatchState(std::shared_ptr<CEvent> watcher);

  // --- exchanges
  // The logged exchange: one frame out, up to two reads for the matching
  // reply. Returns 1, 0 (closed / no matching reply), -1 (write failed) or
  // -101 (receiver answered for a silent device). `response` receives up to
  // responseLength bytes of the reply (may be null).
  int Exchange(const uint8_t* command, size_t commandLength, uint8_t* response,
               size_t responseLength);
  // The quiet exchange for light frames: cable interface, no log, one write
  // and one read without matching.
  int ExchangeQuiet(const uint8_t* command, size_t commandLength, uint8_t* response,
                    size_t responseLength);

  // --- commands
  int CmdBegin();
  int CmdEnd();
  // Reads the 34-byte information block; `deviceInfo` is written only on success.
  int CmdReadInfo(uint8_t* deviceInfo);
  int CmdReadMemory(uint16_t offset, uint8_t* destination, size_t length);
  int CmdWriteMemory(uint16_t offset, const uint8_t* source, size_t length);
  // Reads DataLength() bytes; `capacity` is the size of `destination`.
  int CmdReadKeyTable(uint8_t* destination, size_t capacity);
  // Writes DataLength() bytes of table 0; any other table number is refused.
  int CmdWriteKeyTable(int table, const uint8_t* source, size_t length);
  // Chunk k goes to offset base * stride + k * chunk size.
  int CmdWriteLightTable(int base, int stride, const uint8_t* source, size_t length);
  // A live light frame, chunk by chunk with the quiet exchange; chunks that
  // come while a logged exchange runs are dropped (and count as sent). When
  // `complete` is given it tells whether every chunk went out.
  int CmdLightFrame(const uint8_t* frame, size_t length, bool* complete = nullptr);
  int CmdWriteMacros(const uint8_t* source, size_t length);
  // Always 56-byte frames, whatever the chunk size.
  int CmdWriteShoot(const uint8_t* source, size_t length);
  // One frame: up to 56 bytes at `offset`.
  int CmdReadStatus(uint16_t offset, uint8_t* destination, size_t length);
  // Reads DataLength() / 3 bytes (the LED map).
  int CmdReadTable(uint8_t* destination, size_t capacity);
  int CmdLightControl();
  // Cable mode: online without I/O. Receiver mode: the 0xAA check.
  bool IsOnline();

  // The locks, for callers that must hold them around a sequence.
  std::recursive_mutex& IoLock() { return ioLock_; }
  std::recursive_mutex& ReceiverLock() { return receiverLock_; }
  std::recursive_mutex& CommandLock() { return commandLock_; }
  std::recursive_mutex& LightLock() { return lightLock_; }

 private:
  // One framed command under `lock` (nullptr = no channel lock); checks the
  // status byte of a matched reply.
  int CommandFrameExchange(std::recursive_mutex* lock, uint8_t code, uint8_t length,
                           uint16_t offset, const uint8_t* payload, uint8_t* reply);
  // Splits `length` bytes into frames of `chunk` bytes at start + k * chunk.
  int ChunkedRead(uint8_t code, uint16_t start, uint8_t* destination, size_t length);
  int ChunkedWrite(std::recursive_mutex* lock, uint8_t code, uint32_t start, uint8_t chunk,
                   const uint8_t* source, size_t length);
  void RefreshOpened();
  // Sets StateChanged() and the watcher's event.
  void TellStateChanged();

  std::atomic<uint16_t> dataLength_{kMaxDataLength};
  std::atomic<bool> busy_{false};
  std::atomic<bool> opened_{false};
  CEvent stateChanged_{CEvent::Mode::kAutoReset, false};
  std::mutex watcherLock_;
  std::shared_ptr<CEvent> stateWatcher_;  // under watcherLock_
  std::atomic<bool> lightSynced_{false};
  CHidDevice wired_;
  CHidDevice receiver_;
  std::recursive_mutex ioLock_;
  std::recursive_mutex receiverLock_;
  std::recursive_mutex commandLock_;
  std::recursive_mutex lightLock_;
  std::atomic<bool> wireless_{false};
  std::atomic<uint8_t> chunkSize_{kReceiverChunkSize};
};

// Formats a 64-byte frame as the two debug-log lines of 32 bytes each.
std::string FormatFrameLine(const uint8_t* bytes32);

}  // namespace ririr
