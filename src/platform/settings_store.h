// The stand-in for the current user's registry: typed values under keys,
// kept in one JSON file ("settings.json" in the config folder).
//
// File layout:
//   {
//     "SOFTWARE\\Ririr ezudoror": {
//       "LANGUAGE": { "type": "REG_DWORD",  "value": 2 },
//       "Name":     { "type": "REG_SZ",     "value": "text" },
//       "Blob":     { "type": "REG_BINARY", "value": "0a1b2c" }
//     }
//   }
// Key and value names compare without regard to ASCII case, as registry names
// do; a value keeps the spelling it was first written with.
//
// Every operation reads the file afresh, so changes made by another process
// are seen; every change is written back at once and atomically. A file that
// cannot be parsed reads as empty and is moved aside to "settings.json.bad"
// (or "settings.json.bad.N" when that exists) before anything is written, so
// the user's data is never overwritten. All operations are safe to call from
// any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ririr {

// The current user's key of the application ("SOFTWARE\\" + application name).
inline constexpr std::string_view kApplicationSettingsKey = "SOFTWARE\\Ririr ezudoror";
// The value holding the "Language_ID" of the chosen language.
inline constexpr std::string_view kLanguageValueName = "LANGUAGE";
// The update service the user chose (a host or an http(s) address; none:
// no service is asked), and whether its certificate may be one nobody
// vouches for (1) rather than checked (0, the default).
inline constexpr std::string_view kUpdateServiceValueName = "UpdateService";
inline constexpr std::string_view kUpdateUntrustedCertificatesValueName = "UpdateAllowUntrustedCertificates";

class CSettingsStore {
 public:
  // A store backed by the given file.
  explicit CSettingsStore(std::string filePath);

  // "settings.json" in ConfigFolder().
  static std::string DefaultFilePath();

  const std::string& FilePath() const { return filePath_; }

  // Getters return false (leaving `out` unchanged) when the value is missing
  // or has another type.
  bool GetString(std::string_view key, std::string_view name, std::string& out);
  bool GetDword(std::string_view key, std::string_view name, uint32_t& out);
  bool GetBinary(std::string_view key, std::string_view name, std::vector<uint8_t>& out);

  // Setters create the key when missing and replace a value of any type.
  // False when the file could not be written (the old file stays).
  bool SetString(std::string_view key, std::string_view name, std::string_view value);
  bool SetDword(std::string_view key, std::string_view name, uint32_t value);
  bool SetBinary(std::string_view key, std::string_view name, std::span<const uint8_t> value);

  // Removes a value; a key left empty is removed too. False when the value
  // did not exist or the file could not be written.
  bool DeleteValue(std::string_view key, std::string_view name);

  // Whether the key holds at least one value.
  bool KeyExists(std::string_view key);

  // The stored type of a value ("REG_SZ", "REG_DWORD", "REG_BINARY" …);
  // empty when there is none.
  std::string ValueType(std::string_view key, std::string_view name);
  // Why the last setter failed, naming the file ("" after a success).
  std::string LastError();

 private:
  struct Typed;
  bool Get(std::string_view key, std::string_view name, Typed& out);
  bool Set(std::string_view key, std::string_view name, const Typed& value);

  const std::string filePath_;
  std::mutex mutex_;
  std::string lastError_;  // under mutex_
};

}  // namespace ririr
