/*
 * Implements the text parsers and converters shared by the skin layer. Helpers in the anonymous
 * namespace trim whitespace, split comma lists into integers and pull quoted key values out of
 * image strings, and the public parsers build on them. Parsers that can fail return std::optional
 * or a fallback, while the lenient rectangle and edge parsers count unreadable parts as 0.
 */
#include "ui/ui_types.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

namespace ririr {
namespace {

// Returns a view into the caller's text, so the result must not outlive it; the cast to unsigned
// char keeps isspace defined for bytes above 127.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The numbers of a comma-separated list; parts that are not numbers count as 0.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers;
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view part = Trim(text.substr(0, comma));
    int value = 0;
    // from_chars leaves value untouched on failure, so an empty or non-numeric part stays 0, and
    // '12px' reads as 12 because trailing text is not checked.
    std::from_chars(part.data(), part.data() + part.size(), value);
    numbers.push_back(value);
    // An empty text still yields one entry, 0; 'a,,3' yields 0, 0, 3.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return numbers;
}

// The value of key='value' (or key="value") in an image string.
std::optional<std::string_view> QuotedValue(std::string_view text, std::string_view key) {
  size_t pos = 0;
  while ((pos = text.find(key, pos)) != std::string_view::npos) {
    // A match counts only at the start of the text or after whitespace, so the key file does not
    // match inside myfile='x'.
    const bool startsWord = pos == 0 || std::isspace(static_cast<unsigned char>(text[pos - 1]));
    size_t at = pos + key.size();
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (startsWord && at < text.size() && text[at] == '=') {
      ++at;
      while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      if (at < text.size() && (text[at] == '\'' || text[at] == '"')) {
        const char quote = text[at];
        const size_t end = text.find(quote, at + 1);
        // An unclosed quote gives nothing rather than the rest of the text.
        if (end == std::string_view::npos) return std::nullopt;
        return text.substr(at + 1, end - at - 1);
      }
    }
    // Moving past this match keeps searching, e.g. when the key first appears without an equals
    // sign or inside another value.
    pos += key.size();
  }
  return std::nullopt;
}

}  // namespace

bool NameEquals(std::string_view a, std::string_view b) {
  // Lengths must match first; the loop then folds case byte by byte with tolower.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<uint32_t> ParseColour(std::string_view text) {
  text = Trim(text);
  bool hex = false;
  if (!text.empty() && text.front() == '#') {
    text.remove_prefix(1);
    hex = true;
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    hex = true;
  }
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
  // Rejects trailing characters and values wider than 32 bits, e.g. '#FF00GG' or '#1FFFFFFFF'.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  // Six hex digits carry no alpha: such a colour is opaque.
  if (hex && text.size() <= 6) value |= 0xFF000000U;
  return value;
}

std::string FormatColour(uint32_t argb) {
  char text[16];
  // The 0x prefix plus eight digits fit in the buffer with room to spare, so the text is never
  // cut.
  std::snprintf(text, sizeof text, "0x%08X", argb);
  return text;
}

std::optional<QRect> ParseRectLTRB(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  std::vector<int> n = Numbers(text);
  // Missing numbers are padded with 0 and extra ones dropped.
  n.resize(4, 0);
  // QRect's two-point constructor is inclusive, so right and bottom in the text are exclusive:
  // '0,0,20,20' gives a 20 by 20 rectangle at the origin.
  return QRect(QPoint(n[0], n[1]), QPoint(n[2] - 1, n[3] - 1));
}

Edges ParseEdges(std::string_view text) {
  std::vector<int> n = Numbers(text);
  n.resize(4, 0);
  return Edges{n[0], n[1], n[2], n[3]};
}

bool ParseBool(std::string_view text) {
  text = Trim(text);
  // Anything else, including 'false', an empty text or '2', is false.
  return NameEquals(text, "true") || text == "1" || NameEquals(text, "yes");
}

int ParseInt(std::string_view text, int fallback) {
  text = Trim(text);
  int value = fallback;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only a failed parse falls back: '7abc' yields 7 since trailing text is not checked, while an
  // out-of-range number yields the fallback.
  return result.ec == std::errc() ? value : fallback;
}

ImageSpec ParseImageSpec(std::string_view text) {
  ImageSpec spec;
  // This test runs before trimming, so a leading space sends a '/' path through the key parsing
  // instead.
  if (!text.empty() && text.front() == '/') {
    spec.file = std::string(text);
    return spec;
  }
  text = Trim(text);
  if (text.empty()) return spec;
  const auto file = QuotedValue(text, "file");
  if (!file) {
    // With no file key the whole trimmed text is the file name, and any source or corner keys are
    // ignored.
    spec.file = std::string(text);  // a bare file name
    return spec;
  }
  spec.file = std::string(*file);
  // A present but blank source='' gives no rectangle, because ParseRectLTRB returns nothing for
  // empty text.
  if (const auto source = QuotedValue(text, "source")) spec.source = ParseRectLTRB(*source);
  if (const auto corner = QuotedValue(text, "corner")) spec.corner = ParseEdges(*corner);
  return spec;
}

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToStdString(const QString& text) { return text.toStdString(); }

}  // namespace ririr
