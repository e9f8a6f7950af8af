// The help program: WinHelp's commands over one help window per program.
// Internal to platform/shell; the tests use it directly.
#pragma once

#include <string>

#include "platform/shell/help_file.h"
#include "platform/win/wintypes.h"

namespace shell::detail {

inline constexpr const char* help_class_name = "VRHelpWClass";
inline constexpr int help_contents_id = 101;  // "&Contents" button
inline constexpr int help_close_id = 2;       // "C&lose" button (IDCANCEL)

// What the help window shows.
struct HelpView {
  std::string caption;   // the window's caption
  std::string path;      // the help file, "" for the built-in topic
  HelpTopic topic;
};

// WinHelp's body: HELP_CONTEXT, HELP_INDEX/HELP_CONTENTS, HELP_SETINDEX,
// HELP_HELPONHELP, HELP_QUIT. FALSE when the request could not be met (the
// user has been told why in a message box).
BOOL win_help(HWND owner, LPCSTR file, UINT command, DWORD data);

// Shows `view` in the help window, creating it when there is none; the
// window comes to the top. Null when it cannot be created.
HWND show_help_view(const HelpView& view);
// The help window of the running program, or null.
HWND help_window();
// Where the help window draws a topic's text (client coordinates).
RECT help_body_rect(HWND hwnd);
// The DrawText format of a topic's text.
inline constexpr UINT help_body_format = 0x0010 | 0x0800 | 0x0040;  // DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS
// Forgets the help window (without touching windows: a new program on this
// thread starts with none) and the settings of earlier requests.
void reset_help();
void forget_help_window();

}  // namespace shell::detail
