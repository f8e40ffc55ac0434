/*
 * Turns hand-written scenario text into words per line, reads the set-up lines that open a script,
 * and parses or formats the numbers and byte lists that commands carry. LoadScript reads the file,
 * runs SplitLine on each line and keeps only lines that hold words, each tagged with its 1-based
 * number. ReadSetup must run on such a Script: it reads the leading emulate, screen and discovery
 * lines and records where the other commands begin. Quote and FormatHexBytes write text that
 * SplitLine and ParseHexBytes read back.
 */
#include "script.h"

#include <cctype>
#include <charconv>
#include <sstream>
#include <string>

#include "platform/file_reader.h"

namespace ririr::scenario {
namespace {

// Scenario scripts are hand-written text.
constexpr size_t kScenarioScriptLimit = 1024 * 1024;

}  // namespace

// Blanks separate words, and a "#" that starts a word ends the line. Example: `say "a\"b" # x`
// gives two words, say and a"b, and only a"b is marked quoted.
bool SplitLine(std::string_view line, std::vector<Word>& words, std::string* error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++i;
      continue;
    }
    // A "#" inside a bare word stays part of it, because the loop below stops only at a blank or a
    // quote, so a#b is one word.
    if (c == '#') break;
    Word word;
    if (c == '"') {
      word.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        if (q != '\\') {
          word.text.push_back(q);
          continue;
        }
        // A backslash that ends the line leaves closed false, so it is reported as unterminated
        // rather than as a bad escape.
        if (i >= line.size()) break;
        const char e = line[i++];
        switch (e) {
          case '"': word.text.push_back('"'); break;
          case '\\': word.text.push_back('\\'); break;
          case 'n': word.text.push_back('\n'); break;
          case 't': word.text.push_back('\t'); break;
          default:
            if (error != nullptr) *error = std::string("unknown escape \\") + e;
            return false;
        }
      }
      if (!closed) {
        if (error != nullptr) *error = "unterminated quoted text";
        return false;
      }
    } else {
      // A quote also ends a bare word, so ab"c" becomes two words: ab, then the quoted word c.
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])) == 0 && line[i] != '"') {
        word.text.push_back(line[i++]);
      }
    }
    // "" yields a quoted word with empty text, which still counts as a word.
    words.push_back(std::move(word));
  }
  return true;
}

bool LoadScript(const std::string& path, Script& script, std::string* error) {
  std::string content;
  const FileReadResult read = ReadRegularFile(path, kScenarioScriptLimit, content);
  if (read != FileReadResult::kOk) {
    if (error != nullptr) *error = std::string("cannot read the script (") + Describe(read) + ")";
    return false;
  }
  script.path = path;
  script.lines.clear();
  std::istringstream file(content);
  std::string text;
  int number = 0;
  while (std::getline(file, text)) {
    // Blank and comment lines are counted too, so reported numbers match the file.
    ++number;
    // Drops the carriage return of CRLF files so it does not end up in the last word.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    ScriptLine line;
    line.number = number;
    std::string reason;
    if (!SplitLine(text, line.words, &reason)) {
      if (error != nullptr) *error = std::to_string(number) + ": " + reason;
      return false;
    }
    // Only lines with words are kept, so ReadSetup may read words[0] without a check.
    if (!line.words.empty()) script.lines.push_back(std::move(line));
  }
  return true;
}

namespace {

template <typename T>
std::optional<T> ParseDigits(std::string_view text) {
  // The 0x prefix is stripped only when digits follow it, so "0x" alone stays decimal and fails on
  // the x. from_chars rejects a sign for unsigned T and reports overflow, and both make the result
  // empty, as do trailing characters.
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<uint64_t> ParseUnsigned(std::string_view text) {
  if (!text.empty() && text[0] == '-') return std::nullopt;
  return ParseDigits<uint64_t>(text);
}

// The magnitude must fit INT64_MAX, so "-0x10" gives -16 but "-9223372036854775808" is rejected;
// "--5" fails because the second "-" reaches the unsigned parse.
std::optional<int64_t> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const std::optional<uint64_t> magnitude = ParseDigits<uint64_t>(text);
  if (!magnitude || *magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  const auto value = static_cast<int64_t>(*magnitude);
  return negative ? -value : value;
}

// Takes blank-separated tokens of one or two hex digits, each with an optional 0x: "aa 1 0x03"
// gives {0xaa, 0x01, 0x03}. "abc" fails, and blank text gives an empty vector, not nothing.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) {
    std::string_view digits = word;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

// Two lowercase digits per byte with single blanks: {0x0a, 0xff} gives "0a ff"; no bytes give "".
std::string FormatHexBytes(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t b : bytes) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      default: quoted.push_back(c);
    }
  }
  quoted.push_back('"');
  return quoted;
}

// Setup is reset first. Only the first word is compared, so a quoted "emulate" matches too.
bool ReadSetup(const Script& script, ScriptSetup& setup, std::string* error) {
  setup = {};
  bool emulateSeen = false;
  bool screenSeen = false;
  bool discoverySeen = false;
  auto fail = [error](const ScriptLine& line, const std::string& reason) {
    if (error != nullptr) *error = std::to_string(line.number) + ": " + reason;
    return false;
  };
  size_t index = 0;
  for (; index < script.lines.size(); ++index) {
    const ScriptLine& line = script.lines[index];
    const std::string& command = line.words[0].text;
    if (command == "emulate") {
      if (emulateSeen) return fail(line, "emulate given twice");
      if (line.words.size() != 2) return fail(line, "expected \"emulate PRODUCT[@LINK],...\"");
      emulateSeen = true;
      setup.emulate = line.words[1].text;
    } else if (command == "screen") {
      if (screenSeen) return fail(line, "screen given twice");
      // A missing or extra word leaves size empty, which has no "x" and fails below.
      const std::string size = line.words.size() == 2 ? line.words[1].text : std::string();
      const size_t cross = size.find('x');
      // The split is at the first "x": "1024x0x300" gives 1024 by 768, while a hexadecimal width
      // such as "0x500x768" fails because its width text is "0".
      const std::optional<uint64_t> width =
          cross == std::string::npos ? std::nullopt : ParseUnsigned(std::string_view(size).substr(0, cross));
      const std::optional<uint64_t> height =
          cross == std::string::npos ? std::nullopt : ParseUnsigned(std::string_view(size).substr(cross + 1));
      // The upper bound also keeps both values inside int for the casts below.
      if (!width || !height || *width < 320 || *height < 240 || *width > 16384 || *height > 16384) {
        return fail(line, "expected \"screen WIDTHxHEIGHT\" (320x240 to 16384x16384)");
      }
      screenSeen = true;
      setup.screenSet = true;
      setup.screenWidth = static_cast<int>(*width);
      setup.screenHeight = static_cast<int>(*height);
    } else if (command == "discovery") {
      if (discoverySeen) return fail(line, "discovery given twice");
      if (line.words.size() != 2 || line.words[1].text != "thread") return fail(line, "expected \"discovery thread\"");
      discoverySeen = true;
      setup.discoveryThread = true;
    } else {
      break;
    }
  }
  // Equals script.lines.size() when the script holds only set-up lines.
  setup.firstCommand = index;
  return true;
}

}  // namespace ririr::scenario
