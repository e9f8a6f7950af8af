// The runnable blocks of a Markdown page: fenced blocks whose info string
// says what they are.
//
//   ```sh tour                 commands, one a line, run in order; a line
//                              ending in "# exits N" expects status N, any
//                              other 0; blank lines and "#" lines are skipped
//   ```text tour-output        lines that the block of commands just before
//                              prints (stdout and stderr), in their order
//   ```LANG tour-file=NAME     a file the tour writes (NAME relative to its folder)
//
// Any other fenced block is prose.
#pragma once

#include <string>
#include <vector>

namespace tour {

struct Command {
  std::string line;  // as written, run by bash
  int status = 0;    // the exit status it must give
  int source_line = 0;
};

struct Block {
  enum class Kind { commands, output, file } kind = Kind::commands;
  std::string name;  // file: its name
  int source_line = 0;  // of the opening fence
  std::vector<Command> commands;
  std::vector<std::string> lines;  // output: the lines; file: its text, line by line
};

// The blocks of a page, in order. A fence left open is reported in *error.
std::vector<Block> blocks_of(const std::string& markdown, std::string* error);

}  // namespace tour
