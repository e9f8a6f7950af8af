// Finding the tour's blocks in a Markdown page.
#include "tests/tour/tour_blocks.h"

#include <regex>
#include <sstream>

namespace tour {
namespace {

std::vector<std::string> words_of(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Cuts blanks, tabs and carriage returns from both ends. A string made only of these has no first
// kept character, so the npos check gives "" and substr is not reached with a bad start.
std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  std::size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

// Walks the page line by line with two flags: inside says a fence is open, wanted says its block
// will be kept. Other fenced blocks are still followed to their end, so that their text is not
// taken for an opening fence. *error is written only on failure, so the caller passes it in empty.
std::vector<Block> blocks_of(const std::string& markdown, std::string* error) {
  std::vector<Block> out;
  std::istringstream in(markdown);
  std::string line;
  int number = 0;
  bool inside = false;
  bool wanted = false;
  std::string fence;
  Block block;
  static const std::regex exits(R"(#\s*exits\s+(\d+)\b)");
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string stripped = trim(line);
    if (!inside) {
      if (stripped.rfind("```", 0) != 0 && stripped.rfind("~~~", 0) != 0) continue;
      fence = stripped.substr(0, 3);
      inside = true;
      block = Block{};
      block.source_line = number;
      wanted = true;
      // For "```sh tour" the words are "sh" and "tour"; the language matches none of the tests
      // below and is ignored.
      std::vector<std::string> info = words_of(stripped.substr(3));
      bool commands = false, output = false;
      for (const std::string& w : info) {
        if (w == "tour") commands = true;
        else if (w == "tour-output") output = true;
        else if (w.rfind("tour-file=", 0) == 0) {
          block.kind = Block::Kind::file;
          block.name = w.substr(10);
        }
      }
      // When an info string carries several marks, tour wins over tour-output, and both win over
      // tour-file=. A tour-file= with nothing after it leaves the name empty, so the block is
      // prose.
      if (commands) block.kind = Block::Kind::commands;
      else if (output) block.kind = Block::Kind::output;
      else if (block.name.empty()) wanted = false;
      continue;
    }
    // Only the marker that opened the block closes it, with nothing after it: a "~~~" line within
    // a "```" block is content.
    if (stripped.rfind(fence, 0) == 0 && trim(stripped.substr(3)).empty()) {
      inside = false;
      if (wanted) out.push_back(block);
      continue;
    }
    if (!wanted) continue;
    switch (block.kind) {
      case Block::Kind::file:
        // A file keeps the untrimmed line, since its indentation may matter; output and commands
        // use the trimmed one.
        block.lines.push_back(line);
        break;
      case Block::Kind::output:
        if (!stripped.empty()) block.lines.push_back(stripped);
        break;
      case Block::Kind::commands: {
        if (stripped.empty() || stripped[0] == '#') break;
        Command c;
        c.line = stripped;
        c.source_line = number;
        std::smatch m;
        // "false  # exits 1" sets status 1. The mark stays in c.line, where bash reads it as a
        // comment.
        if (std::regex_search(stripped, m, exits)) c.status = std::stoi(m[1].str());
        block.commands.push_back(c);
        break;
      }
    }
  }
  if (inside && error) *error = "line " + std::to_string(block.source_line) + ": a fence is never closed";
  return out;
}

}  // namespace tour
