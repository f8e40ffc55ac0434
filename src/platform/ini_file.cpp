/*
 * Keeps an INI file as its lines, verbatim apart from a stripped UTF-8 byte-order mark and
 * line-ending carriage returns, so that edits leave comments, blank lines and unrelated entries as
 * they were. Get and Set both scan those lines, matching section and key names without regard to
 * ASCII case and using only the first section of a given name. Set changes a line in place,
 * inserts one, or appends a new section, and Text joins the lines back with "\n". ReadIniFile and
 * WriteIniValues wrap this in a read, edit and atomic write cycle, where a missing file starts as
 * empty text.
 */
#include "platform/ini_file.h"

#include "platform/atomic_file.h"

namespace ririr {
namespace {

// Only space, tab, CR and LF count as blanks, so other whitespace stays part of a name or value.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds ASCII letters only; any other bytes, such as those of UTF-8 names, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The section named by a "[NAME]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  // Example: "  [Device] ; note" gives "Device", because text after ']' is ignored; "[]" gives an
  // empty name.
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// The key and raw value of a "KEY=value" line.
std::optional<std::pair<std::string_view, std::string_view>> EntryOf(std::string_view line) {
  // Section and comment lines are ruled out first, so "[a=b]" or "; x=1" is never an entry. Only
  // the first '=' splits the line, so "url=a=b" gives the value "a=b".
  if (IsComment(line) || SectionOf(line)) return std::nullopt;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trim(line.substr(0, equals));
  if (key.empty()) return std::nullopt;
  return std::make_pair(key, Trim(line.substr(equals + 1)));
}

std::string Unquote(std::string_view value) {
  // One pair of surrounding quotes is removed and nothing inside is unescaped, so ""x"" reads back
  // as "x", which undoes what Quote wrote.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

std::string Quote(std::string_view value) {
  // Quotes are added only when a value would not come back unchanged through Trim and Unquote,
  // that is, when it has leading or trailing blanks or a leading quote. Example: " v" is written
  // as " v" in quotes, and Get returns " v".
  const bool needsQuotes = !value.empty() && (Trim(value).size() != value.size() || value.front() == '"');
  if (!needsQuotes) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool IsWritableName(std::string_view name) {
  // An empty name fails the first test, so front() is never reached on an empty view.
  return !Trim(name).empty() && Trim(name).size() == name.size() && !HasLineBreak(name) &&
         name.find_first_of("[]=") == std::string_view::npos && name.front() != ';' && name.front() != '#';
}

}  // namespace

CIniText::CIniText(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t start = 0;
  // A last line without '\n' is kept, while a trailing '\n' adds no empty line because the loop
  // stops once start reaches the end: "a\n\nb\n" gives "a", "", "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    start = end + 1;
  }
}

std::optional<std::string> CIniText::Get(std::string_view section, std::string_view key) const {
  bool inSection = false;
  bool seenSection = false;
  for (const std::string& line : lines_) {
    if (const auto name = SectionOf(line)) {
      // Only the first section of the name counts.
      if (inSection) return std::nullopt;
      inSection = !seenSection && SameName(*name, section);
      seenSection = seenSection || inSection;
      continue;
    }
    if (!inSection) continue;
    if (const auto entry = EntryOf(line); entry && SameName(entry->first, key)) return Unquote(entry->second);
  }
  return std::nullopt;
}

bool CIniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsWritableName(section) || !IsWritableName(key) || HasLineBreak(value)) return false;
  const std::string written = std::string(key) + "=" + Quote(value);
  size_t sectionLine = lines_.size();
  size_t insertAt = lines_.size();
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (const auto name = SectionOf(lines_[i])) {
      // Set thus edits the same section that Get reads, and later sections with the same name are
      // left alone.
      if (sectionLine < lines_.size()) break;  // the end of the first section of the name
      if (SameName(*name, section)) {
        sectionLine = i;
        insertAt = i + 1;
      }
      continue;
    }
    if (sectionLine == lines_.size()) continue;
    if (const auto entry = EntryOf(lines_[i])) {
      if (SameName(entry->first, key)) {
        lines_[i] = written;
        return true;
      }
      // insertAt follows the section's last entry, so a new key goes after it and before any
      // trailing blank or comment lines. Example: "[a]", "x=1", "", "[b]" with Set("a","y","2")
      // puts "y=2" between "x=1" and the blank line.
      insertAt = i + 1;
    }
  }
  if (sectionLine == lines_.size()) {
    // A new section at the end, after a blank line when the file has text.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(written);
    return true;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), written);
  return true;
}

std::string CIniText::Text() const {
  std::string text;
  // Every line gets "\n", so the output always ends with one, and CRLF endings read in come out as
  // LF.
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

FileReadResult ReadIniFile(const std::string& path, CIniText& out) {
  std::string bytes;
  const FileReadResult result = ReadRegularFile(path, kIniFileLimit, bytes);
  // On any failure out is reset to empty text, so a caller never sees lines left from an earlier
  // read.
  out = result == FileReadResult::kOk ? CIniText(bytes) : CIniText();
  return result;
}

bool WriteIniValues(const std::string& path, std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values) {
  CIniText text;
  const FileReadResult read = ReadIniFile(path, text);
  // A file that is there but cannot be read is the user's: never replaced.
  if (read != FileReadResult::kOk && read != FileReadResult::kMissing) return false;
  for (const auto& [key, value] : values) {
    // A rejected name or value stops before anything is written, so the file never gets only some
    // of the values.
    if (!text.Set(section, key, value)) return false;
  }
  return WriteFileAtomically(path, text.Text());
}

}  // namespace ririr
