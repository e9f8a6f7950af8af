// What the Purge and Move dialogs share: the busy rule, edit-field caret
// placement, a network path held connected for one command, the completion
// of a typed path into a pattern, the Navigate question, and the printed form
// of a date bound in their confirmation questions.
#pragma once

#include <cstddef>

#include "platform/win/windows.h"
#include "vrlite/fs/text.h"

// True, after a beep, when a status or scanning window exists: the dialogs'
// buttons then do nothing else.
bool refuse_while_busy();

// The caret at the start of an edit field (nothing selected), the focus there.
void caret_to_field_start(HWND dialog, int id);
// The whole text of an edit field selected, the focus there.
void select_whole_field(HWND dialog, int id);

// A network path connected to a drive letter for the length of one command.
struct HeldConnection {
  bool made = false;
  Text<128> drivePath;  // "F:\DIR" as connected; cut to "F:" on release
};

// When path is a network path, connects it and replaces it by its drive
// form ("\\SERVER\DATA\DIR" becomes "F:\DIR"). True when path can be used
// (connected, or no network path); false when the connection failed (the
// reason has been shown in a box owned by owner).
bool hold_network_path(HWND owner, char* path, std::size_t size, HeldConnection& held);
// Ends a connection hold_network_path made (nothing otherwise); shown_path
// names it in a message when the redirector refuses.
void release_network_path(HWND owner, HeldConnection& held, const char* shown_path);

// Completes a typed path in place (size bytes) into a pattern: a path of more
// than 3 characters without "*" or "?" that names a directory gets "\*.*", a
// drive root ("C:\") gets "*.*"; anything else stays. Returns the file
// pattern: the text after the last backslash. A path that would not fit
// stays as it was.
const char* complete_utility_path(char* path, std::size_t size);

// The Navigate dialog's question for a chosen file: "Do you wish to " verb
// " the files with only this extension (i.e. *.ext) or only this file?".
void set_navigate_question(const char* verb);

// A date bound as the confirmation questions print it: "01/31/1993 12:00 am".
struct BoundText {
  char text[32];
};
BoundText bound_text(unsigned date, unsigned time);
