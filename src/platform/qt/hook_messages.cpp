#include "platform/qt/hook_messages.h"

#include "platform/qt/named_messages.h"

namespace ririr {
namespace {

struct HookMessageIds {
  std::array<uint32_t, kHookMessageNameCount> ids{};
};

const HookMessageIds& Ids() {
  static const HookMessageIds ids = [] {
    HookMessageIds registered;
    // The 19 hook messages point to event records on the hook's stack: only
    // the hook of this process may send them. Game messages carry numbers
    // and come from other programs.
    for (size_t i = 0; i < kHookMessageNameCount; ++i) {
      const bool pointsIntoProcess = i < kHookMessageNameCount - kGameMessageCount;
      registered.ids[i] = pointsIntoProcess ? RegisterProcessOnlyMessage(kHookMessageNames[i])
                                            : RegisterNamedMessage(kHookMessageNames[i]);
    }
    return registered;
  }();
  return ids;
}

}  // namespace

void RegisterHookMessages() { (void)Ids(); }

uint32_t HookMessageId(HookMessage message) { return Ids().ids[static_cast<size_t>(message)]; }

std::optional<HookMessage> HookMessageFromId(uint32_t id) {
  if (id == 0) return std::nullopt;
  const auto& ids = Ids().ids;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == id) return static_cast<HookMessage>(i);
  }
  return std::nullopt;
}

bool IsHookMessageId(uint32_t id) {
  const auto which = HookMessageFromId(id);
  return which && static_cast<size_t>(*which) < kHookMessageCount;
}

bool IsGameMessageId(uint32_t id) {
  const auto which = HookMessageFromId(id);
  return which && static_cast<size_t>(*which) >= kHookMessageCount;
}

std::optional<HookMessage> KeyboardHookMessageFor(HookMode mode) {
  switch (mode) {
    case HookMode::kSingleKey: return HookMessage::kKeySingleKey;
    case HookMode::kHitKey: return HookMessage::kKeyHitKey;
    case HookMode::kKbMacro: return HookMessage::kKeyKbMacro;
    case HookMode::kKbMacroPrevious: return HookMessage::kKeyKbMacroPrevious;
    case HookMode::kKbMacroLater: return HookMessage::kKeyKbMacroLater;
    case HookMode::kKbMacroSingle: return HookMessage::kKeyKbMacroSingle;
    case HookMode::kMouSingleKey: return HookMessage::kMouSingleKey;
    case HookMode::kMouHitKey: return HookMessage::kMouHitKey;
    case HookMode::kMouKbMacro: return HookMessage::kMouKbMacro;
  }
  return std::nullopt;
}

std::optional<HookMessage> MouseHookMessageFor(HookMode mode) {
  switch (mode) {
    case HookMode::kKbMacro: return HookMessage::kKeyMsMacro;
    case HookMode::kKbMacroPrevious: return HookMessage::kKeyMsMacroPrevious;
    case HookMode::kKbMacroLater: return HookMessage::kKeyMsMacroLater;
    case HookMode::kKbMacroSingle: return HookMessage::kKeyMsMacroSingle;
    default: break;
  }
  return std::nullopt;
}

}  // namespace ririr
