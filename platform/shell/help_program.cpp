// WinHelp's commands: open the help window at a context number or at the
// index of a help file, the built-in topic on using help, and quitting.
#include <cctype>
#include <map>
#include <string>

#include "platform/shell/help_program.h"
#include "platform/shell/shell.h"
#include "platform/win/help.h"
#include "platform/win/windows.h"

namespace shell::detail {
namespace {

const char* const default_caption = "Help";
const char* const no_file_text = "Cannot open help file.";
const char* const no_topic_text = "Help topic does not exist.";

const HelpTopic& help_on_help() {
  static const HelpTopic topic{
      "Using Help",
      "Help shows one topic at a time. The program opens the topic that belongs to the dialog or command you are "
      "using.\r\n\r\n"
      "- Contents shows the list of topics of the help file.\r\n"
      "- Close (or Escape) closes the help window.\r\n\r\n"
      "The help window stays open beside the program; choosing Help again shows the new topic in the same window."};
  return topic;
}

// Index contexts set with HELP_SETINDEX, by help file (upper-cased path).
std::map<std::string, std::uint32_t>& index_overrides() {
  static std::map<std::string, std::uint32_t> m;
  return m;
}

// Only the case is evened out: the same file named with and without its directory has two keys.
std::string key_of(const char* path) {
  std::string k = path;
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

// Tells the user why a request fails, in the help program's own box.
BOOL refuse(HWND owner, const char* text, const std::string& caption) {
  // An open help window owns the box in place of the caller's window.
  HWND h = help_window();
  MessageBox(h ? h : owner, text, caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

std::string caption_of(const HelpFile& f) { return f.title.empty() ? default_caption : f.title; }

// Reads the file anew at each request and looks the topic up before touching the window, so a
// refused request leaves the topic on show as it was.
BOOL show_topic(HWND owner, const char* path, bool by_index, DWORD context) {
  HelpFile file;
  if (!path || !*path || !load_help_file(path, file)) return refuse(owner, no_file_text, default_caption);
  std::uint32_t n = context;
  if (by_index) {
    // An index set by HELP_SETINDEX goes before the file's own; a HELP_CONTEXT request does not
    // look at it.
    auto o = index_overrides().find(key_of(path));
    n = o != index_overrides().end() ? o->second : file.index;
  }
  auto t = file.topics.find(n);
  if (t == file.topics.end()) return refuse(owner, no_topic_text, caption_of(file));
  // The view takes a copy of the topic, since file ends with this call.
  HelpView view{caption_of(file), path, t->second};
  return show_help_view(view) ? TRUE : FALSE;
}

}  // namespace

// data is a context number for HELP_CONTEXT and HELP_SETINDEX; the other commands do not read it.
BOOL win_help(HWND owner, LPCSTR file, UINT command, DWORD data) {
  switch (command) {
    case HELP_CONTEXT:
      return show_topic(owner, file, false, data);
    case HELP_INDEX:  // also HELP_CONTENTS
      return show_topic(owner, file, true, 0);
    case HELP_SETINDEX:
      if (!file || !*file) return FALSE;
      // Neither the file nor the topic is checked here; a number without a topic is refused at the
      // next HELP_INDEX.
      index_overrides()[key_of(file)] = data;
      return TRUE;
    case HELP_HELPONHELP:
      // The empty path makes show_help_view disable the Contents button, as there is no file to
      // show an index of.
      return show_help_view(HelpView{default_caption, "", help_on_help()}) ? TRUE : FALSE;
    // Quitting with no help window open succeeds too.
    case HELP_QUIT:
      if (HWND h = help_window()) DestroyWindow(h);
      return TRUE;
    // Unknown commands fail without a message box.
    default:
      return FALSE;
  }
}

void reset_help() {
  index_overrides().clear();
  forget_help_window();
}

}  // namespace shell::detail

namespace shell {

// Clears the index settings and the remembered window of an earlier program before WinHelp
// requests are routed to win_help.
void install_help() {
  detail::reset_help();
  win::detail::set_help_handler(detail::win_help);
}

}  // namespace shell
