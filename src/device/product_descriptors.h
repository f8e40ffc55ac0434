// Report descriptors of our products' HID interfaces, byte for byte as the
// firmware returns them. The emulator serves them as the descriptors of its
// simulated interfaces; the tests of the descriptor parser and of the hidraw
// back end check the collections, report IDs and lengths they produce.
#pragma once

#include <array>
#include <cstdint>

namespace ririr {

// USB interface 1 of the mouse, keyboard and mouse pad (and of their
// receivers): four top-level collections, in this order:
//   col01  Generic Desktop / Keyboard        report ID 1  (8-byte input, 1-byte LED output)
//   col02  Generic Desktop / System Control  report ID 2  (1-byte input)
//   col03  Consumer / Consumer Control       report ID 3  (one 16-bit array field: the
//          notification codes, e.g. 0x0401, come out as usages 0x0401)
//   col04  Vendor 0xFF1C / 0x92              report ID 4  (63-byte input and output:
//          the 64-byte command and response reports)
// Report lengths, counting the report-ID byte: col01 in 9 / out 2, col02 in 2,
// col03 in 3, col04 in 64 / out 64.
inline constexpr auto kProductInterfaceDescriptor = std::to_array<uint8_t>({
    // --- col01: keyboard
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x06,        // Usage (Keyboard)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x05, 0x07,        //   Usage Page (Keyboard/Keypad)
    0x19, 0xE0,        //   Usage Minimum (Left Control)
    0x29, 0xE7,        //   Usage Maximum (Right GUI)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x08,        //   Report Count (8)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)      modifier bits
    0x95, 0x01,        //   Report Count (1)
    0x75, 0x08,        //   Report Size (8)
    0x81, 0x01,        //   Input (Constant)                      reserved byte
    0x95, 0x05,        //   Report Count (5)
    0x75, 0x01,        //   Report Size (1)
    0x05, 0x08,        //   Usage Page (LEDs)
    0x19, 0x01,        //   Usage Minimum (Num Lock)
    0x29, 0x05,        //   Usage Maximum (Kana)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)     LED bits
    0x95, 0x01,        //   Report Count (1)
    0x75, 0x03,        //   Report Size (3)
    0x91, 0x01,        //   Output (Constant)                     padding
    0x95, 0x06,        //   Report Count (6)
    0x75, 0x08,        //   Report Size (8)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x05, 0x07,        //   Usage Page (Keyboard/Keypad)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0xFF, 0x00,  //   Usage Maximum (255)
    0x81, 0x00,        //   Input (Data, Array, Absolute)         six key codes
    0xC0,              // End Collection
    // --- col02: system control
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x80,        // Usage (System Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x02,        //   Report ID (2)
    0x19, 0x81,        //   Usage Minimum (System Power Down)
    0x29, 0x83,        //   Usage Maximum (System Wake Up)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x03,        //   Report Count (3)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x95, 0x05,        //   Report Count (5)
    0x81, 0x01,        //   Input (Constant)                      padding
    0xC0,              // End Collection
    // --- col03: consumer control, carries the device notifications
    0x05, 0x0C,                    // Usage Page (Consumer)
    0x09, 0x01,                    // Usage (Consumer Control)
    0xA1, 0x01,                    // Collection (Application)
    0x85, 0x03,                    //   Report ID (3)
    0x15, 0x00,                    //   Logical Minimum (0)
    0x27, 0xFF, 0xFF, 0x00, 0x00,  //   Logical Maximum (65535)
    0x19, 0x00,                    //   Usage Minimum (0)
    0x2A, 0xFF, 0xFF,              //   Usage Maximum (0xFFFF)
    0x75, 0x10,                    //   Report Size (16)
    0x95, 0x01,                    //   Report Count (1)
    0x81, 0x00,                    //   Input (Data, Array, Absolute)
    0xC0,                          // End Collection
    // --- col04: vendor command collection
    0x06, 0x1C, 0xFF,  // Usage Page (Vendor 0xFF1C)
    0x09, 0x92,        // Usage (0x92)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x04,        //   Report ID (4)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x09, 0x01,        //   Usage (0x01)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)      responses
    0x09, 0x01,        //   Usage (0x01)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)     commands
    0xC0,              // End Collection
});

// USB interface 3 of the headset: one top-level collection (Consumer /
// Consumer Control) with report ID 4 (63-byte input and output: the 64-byte
// command and response reports) and report ID 0xFF (16-byte output: the
// 17-byte light reports sent with an output-report request).
// Report lengths, counting the report-ID byte: in 64, out 64.
inline constexpr auto kHeadsetInterfaceDescriptor = std::to_array<uint8_t>({
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x04,        //   Report ID (4)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x09, 0x01,        //   Usage (0x01)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x09, 0x01,        //   Usage (0x01)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0x85, 0xFF,        //   Report ID (255)
    0x95, 0x10,        //   Report Count (16)
    0x09, 0x02,        //   Usage (0x02)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)     light reports
    0xC0,              // End Collection
});

}  // namespace ririr
