// Parsing and loading of help files (format in help_file.h).
#include "platform/shell/help_file.h"

#include <cctype>
#include <cstdlib>


namespace shell {
namespace {

// Skips blanks, then reads decimal digits up to the first other character. On success pos stands
// just past them, so parse_help_file can take the rest of a .topic line as the title; out is
// written only then.
bool parse_number(const std::string& s, std::size_t& pos, std::uint32_t& out) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  std::size_t start = pos;
  std::uint64_t v = 0;
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
    v = v * 10 + static_cast<unsigned>(s[pos] - '0');
    // Tested after each digit, so v cannot wrap: 4294967295 is taken, 4294967296 refused.
    if (v > 0xFFFFFFFFu) return false;
    ++pos;
  }
  if (pos == start) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

std::string trimmed(const std::string& s, std::size_t from) {
  std::size_t a = s.find_first_not_of(" \t", from);
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The blank, tab or line end required after the word keeps ".topics" from passing as ".topic".
bool starts_with_word(const std::string& line, const char* word) {
  std::size_t n = std::char_traits<char>::length(word);
  return line.compare(0, n, word) == 0 && (line.size() == n || line[n] == ' ' || line[n] == '\t');
}

}  // namespace

HelpFile parse_help_file(const std::string& text) {
  HelpFile file;
  HelpTopic* topic = nullptr;
  HelpTopic ignored;  // the text of a repeated context number goes here
  bool have_first = false;
  std::uint32_t first = 0;
  bool line_open = false;   // the last text appended is a paragraph line that may continue
  bool blank_seen = false;  // a blank line since the last text

  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();

    // A comment leaves line_open and blank_seen alone, so one inside a paragraph does not break
    // it.
    if (!line.empty() && line[0] == ';') continue;
    if (!line.empty() && line[0] == '.' && line.compare(0, 2, "..") != 0) {
      // Both ".index" and ".topic" are six characters long; the number is looked for from there.
      std::size_t p = 6;
      std::uint32_t n;
      if (starts_with_word(line, ".title")) {
        file.title = trimmed(line, 6);
      } else if (starts_with_word(line, ".index")) {
        if (parse_number(line, p, n)) {
          file.index = n;
          file.has_index = true;
        }
      } else if (starts_with_word(line, ".topic") && parse_number(line, p, n)) {
        // A .topic line without a valid number does not get here, and the text below it goes on in
        // the topic before.
        auto [it, fresh] = file.topics.try_emplace(n);
        ignored = HelpTopic{};
        // Map nodes stay in place, so this pointer holds while later topics are added.
        topic = fresh ? &it->second : &ignored;
        topic->title = trimmed(line, p);
        if (!have_first) {
          have_first = true;
          first = n;
        }
        line_open = blank_seen = false;
      }
      continue;
    }
    if (!topic) continue;
    if (line.compare(0, 2, "..") == 0) line.erase(0, 1);

    if (trimmed(line, 0).empty()) {
      // Blank lines before a topic's first text leave no gap, and several in a row count as one.
      blank_seen = !topic->text.empty();
      line_open = false;
      continue;
    }
    bool indented = line[0] == ' ' || line[0] == '\t';
    bool own_line = indented || line.compare(0, 2, "- ") == 0;
    std::string piece = trimmed(line, 0);
    if (indented) piece = "    " + piece;
    if (line_open && !own_line) {
      topic->text += " " + piece;
    } else {
      // Lines "a", "b", "", "c" become "a b\r\n\r\nc".
      if (!topic->text.empty()) topic->text += blank_seen ? "\r\n\r\n" : "\r\n";
      topic->text += piece;
    }
    // A plain line after an indented or "- " line starts afresh instead of being joined to it.
    line_open = !own_line;
    blank_seen = false;
  }
  if (!file.has_index && have_first) file.index = first;
  return file;
}

}  // namespace shell
