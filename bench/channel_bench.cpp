// Throughput of the command channel against the emulator with 1 ms latency
// per report in each direction, next to the physical bound of a full-speed
// HID link that moves one report per millisecond each way.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "device/device_channel.h"
#include "device/light_frame_worker.h"
#include "emulator/emulator.h"
#include "platform/event.h"

namespace {

using namespace ririr;

struct Rig {
  std::shared_ptr<emu::Emulator> emulator = std::make_shared<emu::Emulator>();
  std::unique_ptr<CDeviceChannel> channel;

  explicit Rig(emu::Link link) {
    const int keyboard = emulator->AddProduct(
        emu::ProductKind::Keyboard,
        link == emu::Link::Receiver ? emu::Attachment::Receiver : emu::Attachment::Cable);
    emulator->SetLatency(keyboard, std::chrono::milliseconds(1));
    channel = std::make_unique<CDeviceChannel>(emulator);
    const bool receiver = link == emu::Link::Receiver;
    channel->OpenInterface(receiver ? ChannelSide::Receiver : ChannelSide::Wired,
                           emulator->CommandPath(keyboard, link));
    channel->SetMode(receiver ? kModeReceiver : kModeCable);
  }
};

size_t Frames(size_t bytes, size_t chunk) { return (bytes + chunk - 1) / chunk; }

// The keyboard's per-key frame: 170 zones x 3 bytes, sent by cable.
void BM_KeyboardLightFrame510(benchmark::State& state) {
  Rig rig(emu::Link::Cable);
  std::vector<uint8_t> frame(510, 0x40);
  for (auto _ : state) {
    if (rig.channel->CmdLightFrame(frame.data(), frame.size()) != kResultSuccess) {
      state.SkipWithError("light frame failed");
      break;
    }
  }
  const double reports = static_cast<double>(Frames(frame.size(), kCableChunkSize));
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  // Each chunk is one report out and one reply in, strictly alternating.
  state.counters["bound_frames_per_s"] = 1000.0 / (2.0 * reports);
}
BENCHMARK(BM_KeyboardLightFrame510)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same frames as the program sends them: handed to the keyboard's frame
// worker, which sends each on its own thread. Every frame differs from the
// last (an unchanged one is not sent); the next is handed over as soon as
// one went out, so the worker never waits for work.
void BM_KeyboardLightFrame510ThroughWorker(benchmark::State& state) {
  Rig rig(emu::Link::Cable);
  std::vector<uint8_t> frame(510, 0x40);
  CEvent sent(CEvent::Mode::kAutoReset, false);
  std::atomic<bool> failed{false};
  CLightFrameWorker* self = nullptr;
  CLightFrameWorker worker([&](const uint8_t* bytes, size_t length) {
    const int result = rig.channel->CmdLightFrame(bytes, length);
    if (result != kResultSuccess) failed = true;
    std::vector<uint8_t> next(bytes, bytes + length);
    ++next[0];
    self->Submit(next.data(), next.size());
    sent.Set();
    return result;
  });
  self = &worker;
  worker.Start();
  worker.Submit(frame.data(), frame.size());
  for (auto _ : state) {
    if (!sent.Wait(1000) || failed) {
      state.SkipWithError("light frame failed");
      break;
    }
  }
  worker.Stop(1000, [&] { rig.channel->Wired().AbortTransfers(); });
  const double reports = static_cast<double>(Frames(frame.size(), kCableChunkSize));
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  state.counters["bound_frames_per_s"] = 1000.0 / (2.0 * reports);
}
BENCHMARK(BM_KeyboardLightFrame510ThroughWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A 512-byte key-table write (begin and end not included).
void BM_KeyTableWrite512(benchmark::State& state) {
  const auto link = state.range(0) == 0 ? emu::Link::Cable : emu::Link::Receiver;
  Rig rig(link);
  std::vector<uint8_t> table(512, 0x10);
  for (auto _ : state) {
    if (rig.channel->CmdWriteKeyTable(0, table.data(), table.size()) != kResultSuccess) {
      state.SkipWithError("key-table write failed");
      break;
    }
  }
  const size_t chunk = link == emu::Link::Cable ? kCableChunkSize : kReceiverChunkSize;
  state.SetLabel(link == emu::Link::Cable ? "cable" : "receiver");
  state.counters["bound_ms"] = 2.0 * static_cast<double>(Frames(table.size(), chunk));
}
BENCHMARK(BM_KeyTableWrite512)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
