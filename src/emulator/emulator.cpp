/*
 * Emulates plugged USB HID devices for tests, with every product, interface, connection, fault and
 * traffic record held in one Bus under a single mutex. Plugging creates an Interface with one path
 * per collection in the Bus path map; Emulator::Open turns a path into an EmuConnection that
 * registers on that Interface. A Write waits one product latency, matches faults, logs the frame,
 * lets the receiver or the firmware answer, applies the fault effects and delivers the reply with
 * a due time to every reading connection of the same collection. Read hands out queued reports
 * once they are due, and unplugging marks the connections gone and wakes the change watches.
 */
#include "emulator/emulator.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "device/command_frame.h"
#include "emulator/emulator_layout.h"

namespace ririr::emu {
namespace {

using Clock = std::chrono::steady_clock;

// Unread input reports kept per connection; older ones are dropped first.
constexpr size_t kConnectionQueueLimit = 64;

// Declared early because Interface keeps raw pointers to its open connections, which register in
// Emulator::Open and remove themselves in their destructor.
class EmuConnection;

// One plugged USB interface: created when a cable or receiver is plugged and
// retired (present = false) when it is pulled. Connections keep it alive.
struct Interface {
  // Index into Bus::products; products are only ever appended, so this index stays valid.
  int product = -1;
  Link link = Link::Cable;
  // Taken from Bus::nextInterfaceNumber, so a re-plugged link gets a new number and the paths are
  // built from it again.
  uint32_t number = 0;
  HidAttributes attributes;
  std::vector<std::string> paths;  // one per collection, in descriptor order
  // Cleared by Unplug; connections still hold the Interface through their shared pointer after it
  // is retired.
  bool present = true;
  // Read and changed only under the bus mutex; Deliver and Unplug walk this list.
  std::vector<EmuConnection*> connections;  // open connections, any collection
};

// The state of one link (cable or receiver) of a product.
struct Identity {
  std::shared_ptr<Interface> iface;  // set while plugged
  // Reset on each plug; the StaleReply fault replays it when its code differs from the current
  // command.
  std::optional<Frame> lastReply;    // last reply delivered on this identity
};

// One emulated product. Its firmware is shared by both links, so memory written over the cable is
// seen over the receiver.
struct Product {
  ProductKind kind = ProductKind::Mouse;
  std::unique_ptr<EmulatedFirmware> firmware;
  Identity cable;
  Identity receiver;
  // Only affects the receiver link: when false, the receiver answers every command with data byte
  // 0 and notifications skip the receiver.
  bool linked = true;
  // One-way delay: a written frame reaches the firmware one latency after the call, and its reply
  // becomes readable one more latency later.
  Clock::duration latency{};
};

struct FaultEntry {
  // Taken from Bus::nextFaultId, which starts at 1 and is never reset, so ids stay unique even
  // after ClearFaults.
  int id = 0;
  FaultSpec spec;
  int matched = 0;  // matching frames seen, including skipped ones
  int hits = 0;     // frames the fault acted on
};

// What the faults matching one frame do to it.
struct FaultEffects {
  bool silence = false;
  bool writeFailure = false;
  bool unplug = false;
  bool wrongEcho = false;
  bool staleReply = false;
  bool corruptChecksum = false;
  // When several matching faults set a status, the last one in injection order wins.
  std::optional<uint8_t> status;
  // Summed over every matching Latency fault.
  Clock::duration extraLatency{};
};

struct QueuedReport {
  // Read will not hand out the report before this time.
  Clock::time_point due;
  std::vector<uint8_t> bytes;
};

// A code other than `code` and other than the receiver's 0xAA, so that a
// reply carrying it is recognisably not the answer to `code`.
uint8_t OtherCode(uint8_t code) {
  // Example: 0x05 becomes 0x85; 0x2A would become 0xAA, so it becomes 0x2A ^ 0x40 = 0x6A instead.
  uint8_t other = static_cast<uint8_t>(code ^ 0x80);
  if (other == kCmdOnlineCheck) other = static_cast<uint8_t>(code ^ 0x40);
  return other;
}

// Builds the receiver's own answer: reply code kCmdOnlineCheck, status OK and a single data byte.
Frame ReceiverReply(const Frame& frame, uint8_t data0) {
  return MakeResponseFrame(frame, kCmdOnlineCheck, kStatusOk, &data0, 1);
}

// Any matches both links; any other value matches only itself.
bool LinkMatches(Link wanted, Link actual) { return wanted == Link::Any || wanted == actual; }

// The bus: every product, plugged interface, open connection, fault and
// traffic record, under one mutex. Firmware calls are made with the mutex
// held, which serialises them per product. Waits (latency, reads) release it.
class Bus {
 public:
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<Product>> products;
  // Path to its interface and collection index; filled by Plug, erased by Unplug, looked up by
  // Open and Exists.
  std::map<std::string, std::pair<std::shared_ptr<Interface>, size_t>> paths;
  uint32_t nextInterfaceNumber = 0;
  std::vector<FaultEntry> faults;
  int nextFaultId = 1;
  // Ordered by increasing sequence, which Emulator::Traffic relies on for its binary search.
  std::deque<TrafficRecord> traffic;
  size_t trafficLimit = Emulator::kTrafficLimit;
  // Starts at 1, so a traffic mark of 0 selects every record still kept.
  uint64_t nextSequence = 1;
  // Given to products added later; SetLatency with a negative product also updates it.
  Clock::duration defaultLatency{};
  // Plugs and unplugs so far, for the change watches.
  uint64_t presenceChanges = 0;
  std::condition_variable presenceChanged;

  // Returns null for a negative or too-large index, so the public calls turn unknown products into
  // no-ops.
  Product* ProductAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= products.size()) return nullptr;
    return products[static_cast<size_t>(index)].get();
  }

  // Any value other than Receiver, including Any, selects the cable.
  static Identity& IdentityOf(Product& product, Link link) {
    return link == Link::Receiver ? product.receiver : product.cable;
  }

  // Every frame in either direction gets the next sequence number; once the log exceeds
  // trafficLimit the oldest records go, and a limit of 0 keeps it empty.
  void Record(int product, Link link, bool toDevice, bool outputReport, const std::string& path,
              const uint8_t* bytes, size_t length) {
    TrafficRecord record;
    record.sequence = nextSequence++;
    record.product = product;
    record.link = link;
    record.toDevice = toDevice;
    record.outputReport = outputReport;
    record.path = path;
    record.bytes.assign(bytes, bytes + length);
    traffic.push_back(std::move(record));
    while (traffic.size() > trafficLimit) traffic.pop_front();
  }

  void Plug(int index, Link link);
  void Unplug(int index, Link link);
  // Wakes the change watches: an interface came or went.
  void NotePresenceChange() {
    ++presenceChanges;
    presenceChanged.notify_all();
  }
  // Sends one input report on a collection of an interface: logged once,
  // queued on every open reading connection of that collection.
  void Deliver(Interface& iface, size_t collection, const uint8_t* bytes, size_t length,
               Clock::time_point due);
  // Sends a notification code on the product's notify collection over the links that match.
  void Notify(int index, uint16_t code, Link link);
  // Combines the effects of all faults that match one frame and advances their counters.
  FaultEffects MatchFaults(int product, Link link, uint8_t code);
};

// One open collection. State other than the constants is guarded by the bus mutex.
class EmuConnection : public IHidConnection {
 public:
  // The layout reference points into the static collection table of the product kind, so it
  // outlives the connection.
  EmuConnection(std::shared_ptr<Bus> bus, std::shared_ptr<Interface> iface, size_t collection,
                const CollectionLayout& layout, const HidOpenMode& mode)
      : bus_(std::move(bus)),
        iface_(std::move(iface)),
        collection_(collection),
        mode_(mode),
        layout_(layout) {}

  // Unregisters under the bus mutex so that Deliver and Unplug never touch a destroyed connection.
  ~EmuConnection() override {
    std::lock_guard lock(bus_->mutex);
    auto& list = iface_->connections;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }

  const HidAttributes& Attributes() const override { return iface_->attributes; }
  const HidCollectionInfo& Collection() const override { return layout_.info; }

  int Read(uint8_t* buffer, size_t length, int timeoutMs) override;
  int Write(const uint8_t* buffer, size_t length, int timeoutMs) override;
  bool SetOutputReport(const uint8_t* buffer, size_t length) override;

  // Sticky: nothing clears aborted_, so every later Read and Write returns 0 and a pending latency
  // wait ends early.
  void Abort() override {
    std::lock_guard lock(bus_->mutex);
    aborted_ = true;
    wake_.notify_all();
  }

  // --- called by the bus with its mutex held
  size_t CollectionIndex() const { return collection_; }
  // Deliver skips connections opened without read access, so their queues stay empty.
  bool Reads() const { return mode_.readAccess; }
  // The queue keeps at most 64 reports: pushing a 65th drops the oldest unread one.
  void Push(const uint8_t* bytes, size_t length, Clock::time_point due) {
    if (queue_.size() >= kConnectionQueueLimit) queue_.pop_front();
    queue_.push_back(QueuedReport{due, std::vector<uint8_t>(bytes, bytes + length)});
    wake_.notify_all();
  }
  // Pending reports are discarded; Read and Write return -1 from now on.
  void MarkGone() {
    gone_ = true;
    queue_.clear();
    wake_.notify_all();
  }

 private:
  // Waits until the report has arrived; 1 then, 0 on abort, -1 on unplug.
  int WaitUntilArrived(std::unique_lock<std::mutex>& lock, Clock::time_point arrival);

  const std::shared_ptr<Bus> bus_;
  const std::shared_ptr<Interface> iface_;
  const size_t collection_;
  const HidOpenMode mode_;
  const CollectionLayout& layout_;  // static, parsed once per product kind

  std::condition_variable wake_;
  std::deque<QueuedReport> queue_;
  bool aborted_ = false;
  bool gone_ = false;
};

// Sleeps with the mutex released; gone takes priority over abort when both are set.
int EmuConnection::WaitUntilArrived(std::unique_lock<std::mutex>& lock, Clock::time_point arrival) {
  wake_.wait_until(lock, arrival, [this] { return aborted_ || gone_; });
  if (gone_) return -1;
  if (aborted_) return 0;
  return 1;
}

// Returns the bytes copied, 0 on abort or timeout, and -1 for a bad buffer, an unplugged device or
// no read access. A negative timeout waits without limit.
int EmuConnection::Read(uint8_t* buffer, size_t length, int timeoutMs) {
  if (buffer == nullptr || length == 0) return -1;
  std::unique_lock lock(bus_->mutex);
  std::optional<Clock::time_point> deadline;
  // A timeout of 0 makes the deadline now, so only a report that is already due is returned,
  // otherwise 0.
  if (timeoutMs >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (gone_ || !mode_.readAccess) return -1;
    if (aborted_) return 0;
    const Clock::time_point now = Clock::now();
    // Only the front report is checked: a front report not yet due holds back everything queued
    // behind it.
    if (!queue_.empty() && queue_.front().due <= now) {
      const std::vector<uint8_t> report = std::move(queue_.front().bytes);
      queue_.pop_front();
      // A buffer shorter than the report gets its first bytes; the rest of that report is lost.
      const size_t n = std::min(length, report.size());
      std::memcpy(buffer, report.data(), n);
      return static_cast<int>(n);
    }
    if (deadline && now >= *deadline) return 0;
    // Sleeps until the earlier of the deadline and the front report's due time; with neither, only
    // Push, Abort or MarkGone wakes it. Each wake rechecks everything from the top.
    std::optional<Clock::time_point> wakeAt = deadline;
    if (!queue_.empty() && (!wakeAt || queue_.front().due < *wakeAt)) wakeAt = queue_.front().due;
    if (wakeAt) {
      wake_.wait_until(lock, *wakeAt);
    } else {
      wake_.wait(lock);
    }
  }
}

// Returns the frame length once the frame is taken, whether or not a reply follows; -1 on refusal
// or unplug, 0 on abort. The timeout is ignored.
int EmuConnection::Write(const uint8_t* buffer, size_t length, int /*timeoutMs*/) {
  std::unique_lock lock(bus_->mutex);
  if (gone_) return -1;
  if (aborted_) return 0;
  // Only a 64-byte frame on a command collection whose output report is also 64 bytes is accepted.
  if (buffer == nullptr || !mode_.writeAccess || !layout_.command ||
      length != layout_.info.outputReportLength || length != std::tuple_size_v<Frame>) {
    return -1;
  }
  Frame frame{};
  std::memcpy(frame.data(), buffer, frame.size());

  const int index = iface_->product;
  const Link link = iface_->link;
  Product& product = *bus_->products[static_cast<size_t>(index)];
  // The frame arrives one latency after the call; its reply leaves from then
  // (not from when this thread woke up, so that scheduling delays do not add up).
  const Clock::time_point arrival = Clock::now() + product.latency;
  // The mutex is released during this wait, so other connections keep working; an unplug or abort
  // in that time ends the write here.
  if (const int waited = WaitUntilArrived(lock, arrival); waited <= 0) return waited;

  // Faults are matched only after the frame arrives, so an aborted or unplugged write does not
  // advance their counters.
  const FaultEffects effects = bus_->MatchFaults(index, link, FrameCode(frame));
  // Returns before logging, so the frame never reaches the firmware and is missing from the
  // traffic log.
  if (effects.writeFailure) return -1;

  const std::string& path = iface_->paths[collection_];
  bus_->Record(index, link, true, false, path, frame.data(), frame.size());

  // The receiver answers the online check itself, and every command with
  // 0xAA while its device is out of reach; by cable everything goes to the
  // firmware.
  std::optional<Frame> reply;
  if (link == Link::Receiver && FrameCode(frame) == kCmdOnlineCheck) {
    // While linked the receiver reports its device present; otherwise it reports 0.
    reply = ReceiverReply(frame, product.linked ? kOnlinePresent : 0x00);
  } else if (link == Link::Receiver && !product.linked) {
    reply = ReceiverReply(frame, 0x00);
  } else {
    // The firmware may return nothing, in which case no reply is delivered.
    reply = product.firmware->HandleCommand(frame);
  }

  // The firmware has already handled the frame, so its memory change persists, but no reply is
  // sent and the write still reports success.
  if (effects.unplug) {
    bus_->Unplug(index, link);
    return static_cast<int>(length);
  }

  if (reply) {
    if (effects.status) (*reply)[kFrameStatusByte] = *effects.status;
    if (effects.wrongEcho) (*reply)[kFrameCodeByte] = OtherCode(FrameCode(frame));
    // The checksum is recomputed after status or echo changes so those replies stay valid; only
    // CorruptChecksum, applied after this, leaves it wrong.
    if (effects.status || effects.wrongEcho) StoreChecksum(*reply);
    if (effects.corruptChecksum) {
      (*reply)[kFrameChecksumByte] = static_cast<uint8_t>((*reply)[kFrameChecksumByte] ^ 0xA5);
    }
  }
  // Applied after the firmware ran: the command takes effect, but nothing is delivered and
  // lastReply keeps its old value.
  if (effects.silence) reply.reset();

  Identity& identity = Bus::IdentityOf(product, link);
  // Example: with 2 ms latency and no extra, the frame arrives 2 ms after the call and the reply
  // is readable 4 ms after it.
  const Clock::time_point due = arrival + product.latency + effects.extraLatency;
  // Queued before the real reply with the same due time, so a reader sees the stale frame first.
  // Lacking a usable earlier reply, a bare command frame with a different code is sent.
  if (effects.staleReply) {
    Frame stale = identity.lastReply && FrameCode(*identity.lastReply) != FrameCode(frame)
                      ? *identity.lastReply
                      : MakeCommandFrame(OtherCode(FrameCode(frame)), 0, 0);
    bus_->Deliver(*iface_, collection_, stale.data(), stale.size(), due);
  }
  if (reply) {
    bus_->Deliver(*iface_, collection_, reply->data(), reply->size(), due);
    // Stores the reply as delivered, including any status or echo change, for a later StaleReply
    // fault.
    identity.lastReply = *reply;
  }
  return static_cast<int>(length);
}

// Output reports wait one latency and are logged, but no faults are matched and no collection type
// or length is checked; the result is the firmware's answer.
bool EmuConnection::SetOutputReport(const uint8_t* buffer, size_t length) {
  std::unique_lock lock(bus_->mutex);
  if (gone_ || aborted_ || buffer == nullptr || length == 0 || !mode_.writeAccess) return false;
  const int index = iface_->product;
  Product& product = *bus_->products[static_cast<size_t>(index)];
  if (WaitUntilArrived(lock, Clock::now() + product.latency) <= 0) return false;
  bus_->Record(index, iface_->link, true, true, iface_->paths[collection_], buffer, length);
  return product.firmware->HandleOutputReport(buffer, length);
}

// No-op for an unknown product, a receiver on a product without one, or a link already plugged.
void Bus::Plug(int index, Link link) {
  Product* product = ProductAt(index);
  if (product == nullptr || (link == Link::Receiver && !HasReceiver(product->kind))) return;
  Identity& identity = IdentityOf(*product, link);
  if (identity.iface) return;
  const UsbIdentity usb =
      link == Link::Receiver ? ReceiverIdentity(product->kind) : CableIdentity(product->kind);
  auto iface = std::make_shared<Interface>();
  iface->product = index;
  iface->link = link;
  iface->number = nextInterfaceNumber++;
  iface->attributes = HidAttributes{usb.vendorId, usb.productId, usb.version};
  const auto& collections = InterfaceCollections(product->kind);
  for (size_t c = 0; c < collections.size(); ++c) {
    // One path per collection in descriptor order, so the collection index also indexes
    // iface->paths.
    iface->paths.push_back(MakeInterfacePath(iface->number, usb, c, collections.size()));
    paths[iface->paths.back()] = {iface, c};
  }
  // Connections to an earlier interface on this link stay gone; they are not moved to the new one.
  identity.iface = std::move(iface);
  // A new plug starts without a reply for StaleReply to replay.
  identity.lastReply.reset();
  NotePresenceChange();
}

// Open connections keep the retired Interface alive through their shared pointers, but erasing its
// paths makes Open and Exists fail for them.
void Bus::Unplug(int index, Link link) {
  Product* product = ProductAt(index);
  if (product == nullptr) return;
  Identity& identity = IdentityOf(*product, link);
  if (!identity.iface) return;
  std::shared_ptr<Interface> iface = std::move(identity.iface);
  identity.iface.reset();
  iface->present = false;
  for (const std::string& path : iface->paths) paths.erase(path);
  for (EmuConnection* connection : iface->connections) connection->MarkGone();
  NotePresenceChange();
}

// Logs the report once, even when no connection reads it, then queues a copy for each reading
// connection of that collection.
void Bus::Deliver(Interface& iface, size_t collection, const uint8_t* bytes, size_t length,
                  Clock::time_point due) {
  Record(iface.product, iface.link, false, false, iface.paths[collection], bytes, length);
  for (EmuConnection* connection : iface.connections) {
    if (connection->CollectionIndex() == collection && connection->Reads()) {
      connection->Push(bytes, length, due);
    }
  }
}

// Uses the first collection marked notify; a product kind without one sends nothing. The report is
// at least 3 bytes: report ID, then the code low byte first, e.g. 0x1123 gives 0x23, 0x11.
void Bus::Notify(int index, uint16_t code, Link link) {
  Product* product = ProductAt(index);
  if (product == nullptr) return;
  const auto& collections = InterfaceCollections(product->kind);
  const auto slot = std::find_if(collections.begin(), collections.end(),
                                 [](const CollectionLayout& c) { return c.notify; });
  if (slot == collections.end()) return;
  const size_t collection = static_cast<size_t>(slot - collections.begin());
  std::vector<uint8_t> report(std::max<size_t>(slot->info.inputReportLength, 3), 0);
  // Falls back to report ID 0x03 when the layout lists no report IDs.
  report[0] = slot->info.reportIds.empty() ? uint8_t{0x03} : slot->info.reportIds.front();
  report[1] = static_cast<uint8_t>(code & 0xFF);
  report[2] = static_cast<uint8_t>(code >> 8);
  const Clock::time_point due = Clock::now() + product->latency;
  // With Any, the same report goes over both plugged links and is logged once per link.
  for (const Link each : {Link::Cable, Link::Receiver}) {
    if (!LinkMatches(link, each)) continue;
    if (each == Link::Receiver && !product->linked) continue;  // the device is out of reach
    Identity& identity = IdentityOf(*product, each);
    if (identity.iface) Deliver(*identity.iface, collection, report.data(), report.size(), due);
  }
}

// Every fault is checked, not just the first. matched counts frames that match product, command
// and link; example: skip 2, count 1 passes over the first two, acts on the third and ignores the
// rest. A negative count never runs out.
FaultEffects Bus::MatchFaults(int product, Link link, uint8_t code) {
  FaultEffects effects;
  for (FaultEntry& fault : faults) {
    const FaultSpec& spec = fault.spec;
    if (spec.product >= 0 && spec.product != product) continue;
    if (spec.command && *spec.command != code) continue;
    if (!LinkMatches(spec.link, link)) continue;
    const int position = fault.matched++;
    if (position < spec.skip) continue;
    if (spec.count >= 0 && position - spec.skip >= spec.count) continue;
    ++fault.hits;
    switch (spec.kind) {
      case FaultKind::Silence: effects.silence = true; break;
      case FaultKind::StatusFF: effects.status = kStatusFailFF; break;
      case FaultKind::StatusFE: effects.status = kStatusFailFE; break;
      case FaultKind::WrongEcho: effects.wrongEcho = true; break;
      case FaultKind::StaleReply: effects.staleReply = true; break;
      case FaultKind::WriteFailure: effects.writeFailure = true; break;
      case FaultKind::Unplug: effects.unplug = true; break;
      case FaultKind::Latency: effects.extraLatency += spec.latency; break;
      case FaultKind::CorruptChecksum: effects.corruptChecksum = true; break;
    }
  }
  return effects;
}

}  // namespace

// Gives the bus a public nested name so Emulator can hold it while Bus stays in the anonymous
// namespace; connections and watches share it and may outlive the Emulator.
struct Emulator::State : Bus {};

namespace {

// Also lowercases, so " Mouse @ Both " parses like "mouse@both".
std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  std::string word(text.substr(begin, end - begin));
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// The error text is optional; a null pointer drops it.
void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

// Splits on commas into name[@attachment]; e.g. "mouse@both,pad" gives Mouse on Both and MousePad
// on Cable. An empty item, as from a trailing comma, is an error, and "mouse@" fails as an unknown
// attachment. On failure items may hold the entries parsed so far.
bool Emulator::ParseSpec(std::string_view spec, std::vector<SpecItem>& items, std::string* error) {
  items.clear();
  if (Trim(spec).empty()) {
    SetError(error, "no product named (expected a list such as \"mouse@both,pad,headset\")");
    return false;
  }
  size_t start = 0;
  // The loop runs once more after the last comma so the final item is parsed; that step sets start
  // to size + 1 and ends it.
  while (start <= spec.size()) {
    const size_t comma = std::min(spec.find(',', start), spec.size());
    const std::string_view item = spec.substr(start, comma - start);
    start = comma + 1;
    const size_t at = item.find('@');
    const std::string name = Trim(item.substr(0, at));
    const std::string attach = at == std::string_view::npos ? "" : Trim(item.substr(at + 1));
    SpecItem parsed;
    if (name.empty()) {
      SetError(error, "empty item in \"" + std::string(spec) + "\"");
      return false;
    }
    if (name == "mouse") {
      parsed.kind = ProductKind::Mouse;
    } else if (name == "keyboard") {
      parsed.kind = ProductKind::Keyboard;
    } else if (name == "pad") {
      parsed.kind = ProductKind::MousePad;
    } else if (name == "headset") {
      parsed.kind = ProductKind::Headset;
    } else {
      SetError(error, "unknown product \"" + name + "\" (expected mouse, keyboard, pad or headset)");
      return false;
    }
    // No attachment means cable.
    if (at == std::string_view::npos || attach == "cable") {
      parsed.attachment = Attachment::Cable;
    } else if (attach == "receiver" || attach == "both") {
      if (!HasReceiver(parsed.kind)) {
        SetError(error, name + " has no receiver: \"" + Trim(item) + "\"");
        return false;
      }
      parsed.attachment = attach == "both" ? Attachment::Both : Attachment::Receiver;
    } else {
      SetError(error, "unknown attachment \"@" + attach + "\" for " + name +
                          " (expected @cable, @receiver or @both)");
      return false;
    }
    items.push_back(parsed);
  }
  return true;
}

// All or nothing: any parse error or firmware that cannot be made returns null with no emulator.
std::shared_ptr<Emulator> Emulator::FromSpec(std::string_view spec, std::string* error) {
  std::vector<SpecItem> items;
  if (!ParseSpec(spec, items, error)) return nullptr;
  auto emulator = std::make_shared<Emulator>();
  for (const SpecItem& item : items) {
    if (emulator->AddProduct(item.kind, item.attachment) < 0) {
      SetError(error, "the firmware of a product could not be created");
      return nullptr;
    }
  }
  return emulator;
}

Emulator::Emulator() : state_(std::make_shared<State>()) {}

// Connections and watches may keep the shared state alive; unplugging makes their reads and writes
// return -1 instead of reaching products that are gone.
Emulator::~Emulator() {
  // Connections may outlive the emulator; they see every device go away.
  std::lock_guard lock(state_->mutex);
  for (size_t i = 0; i < state_->products.size(); ++i) {
    state_->Unplug(static_cast<int>(i), Link::Cable);
    state_->Unplug(static_cast<int>(i), Link::Receiver);
  }
}

// Paths come in product order, cable before receiver, and in collection order within each
// interface. Always returns true.
bool Emulator::Enumerate(std::vector<std::string>& paths) {
  paths.clear();
  std::lock_guard lock(state_->mutex);
  for (const auto& product : state_->products) {
    for (const Identity* identity : {&product->cable, &product->receiver}) {
      if (identity->iface) {
        paths.insert(paths.end(), identity->iface->paths.begin(), identity->iface->paths.end());
      }
    }
  }
  return true;
}

// Returns null for a path that is not plugged; the open mode decides later whether reads and
// writes are allowed.
std::unique_ptr<IHidConnection> Emulator::Open(const std::string& path, const HidOpenMode& mode) {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->paths.find(path);
  if (found == state_->paths.end()) return nullptr;
  const std::shared_ptr<Interface>& iface = found->second.first;
  const size_t collection = found->second.second;
  const ProductKind kind = state_->products[static_cast<size_t>(iface->product)]->kind;
  // Room first: once the connection exists, registering it must not fail
  // (its destructor takes the bus lock held here).
  iface->connections.reserve(iface->connections.size() + 1);
  auto connection = std::make_unique<EmuConnection>(
      std::shared_ptr<Bus>(state_), iface, collection, InterfaceCollections(kind)[collection], mode);
  iface->connections.push_back(connection.get());
  return connection;
}

bool Emulator::Exists(const std::string& path) {
  std::lock_guard lock(state_->mutex);
  return state_->paths.count(path) != 0;
}

// Returns -1 when no firmware can be made for the kind.
int Emulator::AddProduct(ProductKind kind, Attachment attachment) {
  return AddProduct(MakeFirmware(kind), attachment);
}

// Returns the new product index. Cable or a product without receiver plugs only the cable;
// Receiver plugs only the receiver; Both plugs both. Unlike ParseSpec, a receiver attachment on a
// product without one is not an error here.
int Emulator::AddProduct(std::unique_ptr<EmulatedFirmware> firmware, Attachment attachment) {
  if (!firmware) return -1;
  std::lock_guard lock(state_->mutex);
  auto product = std::make_unique<Product>();
  product->kind = firmware->Kind();
  product->firmware = std::move(firmware);
  product->latency = state_->defaultLatency;
  const int index = static_cast<int>(state_->products.size());
  state_->products.push_back(std::move(product));
  const bool receiver = HasReceiver(state_->products.back()->kind) && attachment != Attachment::Cable;
  if (!receiver || attachment == Attachment::Both) state_->Plug(index, Link::Cable);
  if (receiver) state_->Plug(index, Link::Receiver);
  return index;
}

int Emulator::ProductCount() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->products.size());
}

ProductKind Emulator::KindOf(int product) const {
  std::lock_guard lock(state_->mutex);
  const Product* p = state_->ProductAt(product);
  // An unknown index also reads as Mouse, so callers check the index against ProductCount.
  return p != nullptr ? p->kind : ProductKind::Mouse;
}

void Emulator::PlugCable(int product, bool plugged) {
  std::lock_guard lock(state_->mutex);
  if (plugged) {
    state_->Plug(product, Link::Cable);
  } else {
    state_->Unplug(product, Link::Cable);
  }
}

void Emulator::PlugReceiver(int product, bool plugged) {
  std::lock_guard lock(state_->mutex);
  if (plugged) {
    state_->Plug(product, Link::Receiver);
  } else {
    state_->Unplug(product, Link::Receiver);
  }
}

// Only changes how the receiver answers later frames and whether notifications go over it; plug
// state is unchanged.
void Emulator::LinkReceiver(int product, bool linked) {
  std::lock_guard lock(state_->mutex);
  if (Product* p = state_->ProductAt(product)) p->linked = linked;
}

bool Emulator::IsCablePlugged(int product) const {
  std::lock_guard lock(state_->mutex);
  const Product* p = state_->ProductAt(product);
  return p != nullptr && p->cable.iface != nullptr;
}

bool Emulator::IsReceiverPlugged(int product) const {
  std::lock_guard lock(state_->mutex);
  const Product* p = state_->ProductAt(product);
  return p != nullptr && p->receiver.iface != nullptr;
}

bool Emulator::IsReceiverLinked(int product) const {
  std::lock_guard lock(state_->mutex);
  const Product* p = state_->ProductAt(product);
  return p != nullptr && p->linked;
}

namespace {

// The plugged interface of a product on a link (Any: cable first).
const Interface* PluggedInterface(const Product* product, Link link) {
  if (product == nullptr) return nullptr;
  if (link != Link::Receiver && product->cable.iface) return product->cable.iface.get();
  if (link != Link::Cable && product->receiver.iface) return product->receiver.iface.get();
  return nullptr;
}

// Returns the path of the first collection that pick accepts, on the cable for Any when both are
// plugged; empty when nothing is plugged or matches.
template <typename Pick>
std::string PathOf(const Product* product, Link link, Pick pick) {
  const Interface* iface = PluggedInterface(product, link);
  if (iface == nullptr) return {};
  const auto& collections = InterfaceCollections(product->kind);
  for (size_t c = 0; c < collections.size() && c < iface->paths.size(); ++c) {
    if (pick(collections[c])) return iface->paths[c];
  }
  return {};
}

}  // namespace

std::string Emulator::CommandPath(int product, Link link) const {
  std::lock_guard lock(state_->mutex);
  return PathOf(state_->ProductAt(product), link, [](const CollectionLayout& c) { return c.command; });
}

std::string Emulator::InputPath(int product, Link link) const {
  std::lock_guard lock(state_->mutex);
  return PathOf(state_->ProductAt(product), link, [](const CollectionLayout& c) { return c.notify; });
}

// Lists every path of the matching plugged links, cable first.
std::vector<std::string> Emulator::Paths(int product, Link link) const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> paths;
  const Product* p = state_->ProductAt(product);
  if (p == nullptr) return paths;
  for (const Link each : {Link::Cable, Link::Receiver}) {
    if (!LinkMatches(link, each)) continue;
    const Identity& identity = each == Link::Receiver ? p->receiver : p->cable;
    if (identity.iface) {
      paths.insert(paths.end(), identity.iface->paths.begin(), identity.iface->paths.end());
    }
  }
  return paths;
}

// Goes straight to the firmware: no latency, no faults, no traffic record.
std::vector<uint8_t> Emulator::ReadMemory(int product, MemoryRegion region, size_t offset,
                                          size_t length) const {
  std::lock_guard lock(state_->mutex);
  const Product* p = state_->ProductAt(product);
  if (p == nullptr) return {};
  return p->firmware->ReadRegion(region, offset, length);
}

bool Emulator::WriteMemory(int product, MemoryRegion region, size_t offset,
                           const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(state_->mutex);
  Product* p = state_->ProductAt(product);
  return p != nullptr && p->firmware->WriteRegion(region, offset, bytes);
}

void Emulator::SelectProfileOnDevice(int product, uint8_t profile) {
  std::lock_guard lock(state_->mutex);
  Product* p = state_->ProductAt(product);
  if (p == nullptr) return;
  // The firmware updates memory first; when it returns no code, nothing is sent.
  if (const auto code = p->firmware->SelectProfile(profile)) state_->Notify(product, *code, Link::Any);
}

void Emulator::SelectDpiStageOnDevice(int product, uint8_t stage) {
  std::lock_guard lock(state_->mutex);
  Product* p = state_->ProductAt(product);
  if (p == nullptr) return;
  if (const auto code = p->firmware->SelectDpiStage(stage)) state_->Notify(product, *code, Link::Any);
}

void Emulator::ChangeOnDevice(int product) {
  std::lock_guard lock(state_->mutex);
  Product* p = state_->ProductAt(product);
  if (p == nullptr) return;
  if (const auto code = p->firmware->ChangeOnDevice()) state_->Notify(product, *code, Link::Any);
}

// Sends the code as given over the matching links; the firmware's memory is not touched.
void Emulator::SendNotification(int product, uint16_t code, Link link) {
  std::lock_guard lock(state_->mutex);
  state_->Notify(product, code, link);
}

bool Emulator::SetBattery(int product, uint8_t percent, uint8_t chargeState) {
  std::lock_guard lock(state_->mutex);
  Product* p = state_->ProductAt(product);
  return p != nullptr && p->firmware->SetBattery(percent, chargeState);
}

bool Emulator::SetPadPhone(int product, uint8_t phoneType) {
  std::lock_guard lock(state_->mutex);
  Product* p = state_->ProductAt(product);
  return p != nullptr && p->firmware->SetPadPhone(phoneType);
}

std::vector<std::array<uint8_t, 3>> Emulator::HeadsetLedColours(int product) const {
  std::lock_guard lock(state_->mutex);
  const Product* p = state_->ProductAt(product);
  if (p == nullptr) return {};
  return p->firmware->HeadsetLedColours();
}

// Faults act in injection order, which decides which status fault wins when several match one
// frame.
int Emulator::InjectFault(const FaultSpec& fault) {
  std::lock_guard lock(state_->mutex);
  FaultEntry entry;
  entry.id = state_->nextFaultId++;
  entry.spec = fault;
  state_->faults.push_back(entry);
  return entry.id;
}

// Removed faults report -1 from FaultHits; ids keep counting.
void Emulator::ClearFaults() {
  std::lock_guard lock(state_->mutex);
  state_->faults.clear();
}

// Returns -1 for an id that was never issued or has been cleared.
int Emulator::FaultHits(int faultId) const {
  std::lock_guard lock(state_->mutex);
  for (const FaultEntry& fault : state_->faults) {
    if (fault.id == faultId) return fault.hits;
  }
  return -1;
}

// Negative latencies become zero. A negative product sets the default for later products and
// overwrites every existing product's latency.
void Emulator::SetLatency(int product, std::chrono::microseconds latency) {
  std::lock_guard lock(state_->mutex);
  const Clock::duration value = std::max(Clock::duration::zero(), Clock::duration(latency));
  if (product < 0) {
    state_->defaultLatency = value;
    for (auto& p : state_->products) p->latency = value;
  } else if (Product* p = state_->ProductAt(product)) {
    p->latency = value;
  }
}

// Trims the oldest records right away when the log is already longer than the new limit.
void Emulator::SetTrafficLimit(size_t records) {
  std::lock_guard lock(state_->mutex);
  state_->trafficLimit = records;
  while (state_->traffic.size() > records) state_->traffic.pop_front();
}

size_t Emulator::TrafficLimit() const {
  std::lock_guard lock(state_->mutex);
  return state_->trafficLimit;
}

// Reports plugs and unplugs made after it was created; several changes between two waits come back
// as one kChanged.
class Emulator::ChangeWatch final : public IHidChangeWatch {
 public:
  explicit ChangeWatch(std::shared_ptr<State> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    seen_ = state_->presenceChanges;
  }

  // An interrupt takes priority over a change; since nothing clears interrupted_, every later Wait
  // returns kInterrupted at once. A negative timeout waits without limit.
  Result Wait(int timeoutMs) override {
    std::unique_lock lock(state_->mutex);
    const auto ready = [this] { return interrupted_ || state_->presenceChanges != seen_; };
    if (timeoutMs < 0) {
      state_->presenceChanged.wait(lock, ready);
    } else if (!state_->presenceChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
      return Result::kTimedOut;
    }
    if (interrupted_) return Result::kInterrupted;
    seen_ = state_->presenceChanges;
    return Result::kChanged;
  }

  void Interrupt() override {
    std::lock_guard lock(state_->mutex);
    interrupted_ = true;
    state_->presenceChanged.notify_all();
  }

 private:
  std::shared_ptr<State> state_;
  uint64_t seen_ = 0;         // under the bus mutex
  bool interrupted_ = false;  // under the bus mutex
};

std::unique_ptr<IHidChangeWatch> Emulator::WatchChanges() { return std::make_unique<ChangeWatch>(state_); }

// The sequence of the newest record; passing it to Traffic or CommandCodes later returns only what
// came after, even if older records have been trimmed.
uint64_t Emulator::TrafficMark() const {
  std::lock_guard lock(state_->mutex);
  return state_->nextSequence - 1;
}

std::vector<TrafficRecord> Emulator::Traffic(uint64_t sinceMark) const {
  std::lock_guard lock(state_->mutex);
  const auto& log = state_->traffic;
  // The binary search is valid because sequence numbers only grow along the log.
  const auto first = std::partition_point(
      log.begin(), log.end(), [sinceMark](const TrafficRecord& r) { return r.sequence <= sinceMark; });
  return std::vector<TrafficRecord>(first, log.end());
}

// Collects the code byte of each host-to-device command frame after the mark, optionally for one
// product; output reports and frames too short to hold a code are skipped.
std::vector<uint8_t> Emulator::CommandCodes(uint64_t sinceMark, int product) const {
  std::lock_guard lock(state_->mutex);
  std::vector<uint8_t> codes;
  for (const TrafficRecord& record : state_->traffic) {
    if (record.sequence <= sinceMark || !record.toDevice || record.outputReport) continue;
    if (product >= 0 && record.product != product) continue;
    if (record.bytes.size() > kFrameCodeByte) codes.push_back(FrameCode(record.bytes.data()));
  }
  return codes;
}

}  // namespace ririr::emu
