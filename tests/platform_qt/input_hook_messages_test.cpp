// The hook and game message names, their ids, and which message each hook
// sends in which mode.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/qt/hook_messages.h"
#include "platform/qt/named_messages.h"

namespace ririr {
namespace {

// The 23 names in the order of the HookMessage enumeration. The tests cast each index i to
// HookMessage and expect the name at position i, so inserting or reordering a name here breaks
// every lookup check below.
const std::vector<std::string> kExpectedNames = {
    "WM_HOOK_KEY_SINGLEKEY_MSG",       "WM_HOOK_KEY_HITKEY_MSG",          "WM_HOOK_KEY_KBMACRO_MSG",
    "WM_HOOK_KEY_KBMACROPREVIOUS_MSG", "WM_HOOK_KEY_KBMACROLATER_MSG",    "WM_HOOK_KEY_KBMACROSINGLE_MSG",
    "WM_HOOK_KEY_MSMACRO_MSG",         "WM_HOOK_KEY_MSMACROPREVIOUS_MSG", "WM_HOOK_KEY_MSMACROLATER_MSG",
    "WM_HOOK_KEY_MSMACROSINGLE_MSG",   "WM_HOOK_MOU_SINGLEKEY_MSG",       "WM_HOOK_MOU_HITKEY_MSG",
    "WM_HOOK_MOU_KBMACRO_MSG",         "WM_HOOK_MOU_MSMACRO_MSG",         "UWM_MOUSERBUTTONDOWN_USER_MSG",
    "UWM_MOUSELBUTTONUP_USER_MSG",     "UWM_MOUSELBUTTONDOWN_USER_MSG",   "UWM_MOUSERBUTTONUP_USER_MSG",
    "UWM_MOUSEMOVE_USER_MSG",          "Game_Start",                      "Game_End",
    "Game_Kill",                       "Game_Death",
};

TEST(InputHookMessages, AllTwentyThreeNamesAreRegisteredInOrder) {
  // Names another part of this process registered before keep their ids; the
  // rest are registered now, in list order. (Each test runs in a process of
  // its own under CTest, where all 23 are new.)
  std::vector<bool> knownBefore;
  // Notes which names already had an id before RegisterHookMessages runs. Ids assigned earlier
  // need not follow list order, so only the names registered by this call are held to the
  // rising-id check.
  for (const std::string& name : kExpectedNames) knownBefore.push_back(FindNamedMessage(name) != 0);
  RegisterHookMessages();

  ASSERT_EQ(kHookMessageNames.size(), kExpectedNames.size());
  std::set<uint32_t> ids;
  // Starts at 0, which is below kFirstNamedMessageId, so the first newly registered name always
  // passes the greater-than check.
  uint32_t lastNew = 0;
  for (size_t i = 0; i < kExpectedNames.size(); ++i) {
    SCOPED_TRACE(kExpectedNames[i]);
    // Relies on HookMessage values running from 0 to 22 in list order.
    const auto which = static_cast<HookMessage>(i);
    EXPECT_EQ(HookMessageName(which), kExpectedNames[i]);
    const uint32_t id = HookMessageId(which);
    EXPECT_GE(id, kFirstNamedMessageId);
    EXPECT_LE(id, kLastNamedMessageId);
    EXPECT_EQ(FindNamedMessage(kExpectedNames[i]), id);
    // Registering an existing name must hand back its id, not a new one.
    EXPECT_EQ(RegisterNamedMessage(kExpectedNames[i]), id);  // registering again gives the same id
    EXPECT_EQ(NamedMessageName(id), kExpectedNames[i]);
    // The round trip from id back to enum closes the loop: name to id to name to enum.
    EXPECT_EQ(HookMessageFromId(id), which);
    ids.insert(id);
    // Only newly registered ids must rise in list order. For example, if names 0 and 1 are both
    // new and get ids a and b, then b > a.
    if (!knownBefore[i]) {
      EXPECT_GT(id, lastNew);
      lastNew = id;
    }
  }
  // A set the same size as the list shows that no two names share an id.
  EXPECT_EQ(ids.size(), kExpectedNames.size());
  // A second registration changes nothing.
  const uint32_t first = HookMessageId(HookMessage::kKeySingleKey);
  RegisterHookMessages();
  EXPECT_EQ(HookMessageId(HookMessage::kKeySingleKey), first);
}

TEST(InputHookMessages, TheFirstNineteenAreHookMessagesTheLastFourGameMessages) {
  // Indices 0 to 18 (the key and mouse hook names and the five UWM_ mouse names) are hook
  // messages, and 19 to 22 (the four Game_ names) are game messages. The two checks are exact
  // complements over this list.
  for (size_t i = 0; i < kHookMessageNameCount; ++i) {
    SCOPED_TRACE(kHookMessageNames[i]);
    const uint32_t id = HookMessageId(static_cast<HookMessage>(i));
    EXPECT_EQ(IsHookMessageId(id), i < 19);
    EXPECT_EQ(IsGameMessageId(id), i >= 19);
  }
  // A name outside the list gets an id from the same named range, yet it is classed as neither
  // kind. It has to be a name that no other code registers.
  const uint32_t other = RegisterNamedMessage("Ririr ezudoror input hook test, some other name");
  EXPECT_FALSE(IsHookMessageId(other));
  EXPECT_FALSE(IsGameMessageId(other));
  EXPECT_FALSE(HookMessageFromId(other).has_value());
  // Id 0, which empty or unknown names get, maps to no message.
  EXPECT_FALSE(HookMessageFromId(0).has_value());
  // The two counts must add up to the length of the name list, or the split at index 19 no longer
  // holds.
  EXPECT_EQ(kHookMessageCount + kGameMessageCount, kHookMessageNameCount);
}

TEST(InputHookMessages, EachModeSelectsItsMessages) {
  struct ModeCase {
    uint32_t mode;
    const char* keyboard;  // nullptr: sends nothing
    const char* mouse;
  };
  // Modes are single values. Keyboard messages exist for 1 to 32 and 256 to 1024, and mouse
  // messages only for 4 to 32. For example, mode 8 gives KBMACROPREVIOUS for the keyboard hook and
  // MSMACROPREVIOUS for the mouse hook. The combination 3 = 1|2 selects nothing, so a mode must be
  // exactly one listed value. 64, 128, 2048 and all bits set select nothing either.
  const ModeCase cases[] = {
      {1, "WM_HOOK_KEY_SINGLEKEY_MSG", nullptr},
      {2, "WM_HOOK_KEY_HITKEY_MSG", nullptr},
      {4, "WM_HOOK_KEY_KBMACRO_MSG", "WM_HOOK_KEY_MSMACRO_MSG"},
      {8, "WM_HOOK_KEY_KBMACROPREVIOUS_MSG", "WM_HOOK_KEY_MSMACROPREVIOUS_MSG"},
      {16, "WM_HOOK_KEY_KBMACROLATER_MSG", "WM_HOOK_KEY_MSMACROLATER_MSG"},
      {32, "WM_HOOK_KEY_KBMACROSINGLE_MSG", "WM_HOOK_KEY_MSMACROSINGLE_MSG"},
      {256, "WM_HOOK_MOU_SINGLEKEY_MSG", nullptr},
      {512, "WM_HOOK_MOU_HITKEY_MSG", nullptr},
      {1024, "WM_HOOK_MOU_KBMACRO_MSG", nullptr},
      {0, nullptr, nullptr},
      {3, nullptr, nullptr},
      {64, nullptr, nullptr},
      {128, nullptr, nullptr},
      {2048, nullptr, nullptr},
      {0xFFFFFFFF, nullptr, nullptr},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto mode = static_cast<HookMode>(c.mode);
    const auto keyboard = KeyboardHookMessageFor(mode);
    const auto mouse = MouseHookMessageFor(mode);
    // Maps both a missing message and a nullptr expectation to "none", so one comparison covers
    // both cases.
    EXPECT_EQ(keyboard ? std::string(HookMessageName(*keyboard)) : std::string("none"),
              c.keyboard != nullptr ? c.keyboard : "none");
    EXPECT_EQ(mouse ? std::string(HookMessageName(*mouse)) : std::string("none"),
              c.mouse != nullptr ? c.mouse : "none");
  }
}

TEST(InputHookMessages, MessageValuesAndRecordLayouts) {
  // Pins the message numbers that the translated hook events carry in wParam.
  EXPECT_EQ(kWmKeyDown, 0x100u);
  EXPECT_EQ(kWmKeyUp, 0x101u);
  EXPECT_EQ(kWmSysKeyDown, 0x104u);
  EXPECT_EQ(kWmSysKeyUp, 0x105u);
  EXPECT_EQ(kWmLButtonDown, 0x201u);
  EXPECT_EQ(kWmMButtonUp, 0x208u);
  EXPECT_EQ(kWmXButtonDown, 0x20Bu);
  EXPECT_EQ(kWmXButtonUp, 0x20Cu);
  // The keyboard record is 16 bytes plus one pointer-sized field, so 24 bytes on a 64-bit build.
  // The mouse record is four pointer-sized fields plus 8 bytes, so 40 bytes there.
  EXPECT_EQ(sizeof(KbdLlHookStruct), 16 + sizeof(uintptr_t));
  EXPECT_EQ(sizeof(MouseHookStructEx), 4 * sizeof(uintptr_t) + 8);
}

}  // namespace
}  // namespace ririr
