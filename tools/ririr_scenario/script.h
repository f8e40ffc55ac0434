// Scenario scripts: one command a line, words separated by blanks, text in
// double quotes (\" \\ \n \t inside), "#" outside quotes starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ririr::scenario {

struct Word {
  std::string text;
  bool quoted = false;
};

struct ScriptLine {
  int number = 0;  // 1-based line number in the file
  std::vector<Word> words;
};

struct Script {
  std::string path;
  std::vector<ScriptLine> lines;  // lines with at least one word
};

// Splits one line into words. False and a reason for an unterminated quote
// or an unknown escape.
bool SplitLine(std::string_view line, std::vector<Word>& words, std::string* error);

// Reads and splits a whole script. False with "LINE: reason" (or a reason
// about the file) on error.
bool LoadScript(const std::string& path, Script& script, std::string* error);

// The set-up lines that may open a script, in any order, each at most once:
// "emulate SPEC" and "screen WIDTHxHEIGHT".
struct ScriptSetup {
  std::string emulate;      // the emulator's product list; empty: none
  int screenWidth = 1366;   // the size of the offscreen screen
  int screenHeight = 768;
  bool screenSet = false;   // the script has a screen line
  bool discoveryThread = false;  // "discovery thread": passes run on their own, not only on "scan"
  size_t firstCommand = 0;  // index of the first line after the set-up
};

// False with "LINE: reason" for a malformed or repeated set-up line.
bool ReadSetup(const Script& script, ScriptSetup& setup, std::string* error);

// Numbers: decimal, or hexadecimal with 0x; a leading "-" for signed ones.
std::optional<int64_t> ParseInteger(std::string_view text);
std::optional<uint64_t> ParseUnsigned(std::string_view text);

// "aa 01 0x03" → bytes; nothing for an invalid byte.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text);
// Bytes as "aa 01 03".
std::string FormatHexBytes(const std::vector<uint8_t>& bytes);

// A text in double quotes with the escapes SplitLine understands.
std::string Quote(std::string_view text);

}  // namespace ririr::scenario
