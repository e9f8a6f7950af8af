// Help files of the help program: a plain text format of our own, one topic
// per context number.
//
//   ; a comment line
//   .title Program Help             the help window's caption for this file
//   .index 1                        context number of the index topic
//                                   (without it: the first topic)
//   .topic 110 The main window      a topic: its context number and its title
//   Text of the topic. The lines of a paragraph are joined with a blank, so
//   the window wraps them to its width; a blank line ends a paragraph.
//     An indented line, or one starting "- ", begins a line of its own.
//   ..text                          a text line that starts with a dot
//
// Lines end in CR LF or LF. A line starting with '.' that is none of the
// above is ignored, as is text before the first topic; a later topic with a
// context number already used replaces nothing (the first one counts).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace shell {

struct HelpTopic {
  std::string title;
  std::string text;  // paragraphs separated by "\r\n\r\n", forced breaks by "\r\n"
};

struct HelpFile {
  std::string title;  // "" when the file gives none
  bool has_index = false;
  std::uint32_t index = 0;  // context number of the index topic
  std::map<std::uint32_t, HelpTopic> topics;
};

// Parses the text of a help file; never fails (an empty or foreign text gives
// a file without topics).
HelpFile parse_help_file(const std::string& text);

// Reads and parses a help file by its DOS path through the DOS layer in text
// mode; false when it cannot be opened or read.
bool load_help_file(const char* dos_path, HelpFile& out);

}  // namespace shell
