// The pieces the Purge and Move dialogs share.
#include "vrlite/dialogs/utility_dialog.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/dialogs/navigate.h"
#include "vrlite/fs/date_window.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/selection.h"

bool refuse_while_busy() {
  if (statusWindow == nullptr) return false;
  MessageBeep(0);
  return true;
}

void caret_to_field_start(HWND dialog, int id) {
  SendDlgItemMessage(dialog, id, EM_SETSEL, 0, 0);
  SetFocus(GetDlgItem(dialog, id));
}

void select_whole_field(HWND dialog, int id) {
  SendDlgItemMessage(dialog, id, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(dialog, id));
}

// Clearing held.made first lets the caller release on every path, even after a failure or for a
// local path. Since path is overwritten, a caller that wants the network form for messages must
// save it beforehand.
bool hold_network_path(HWND owner, char* path, std::size_t size, HeldConnection& held) {
  held.made = false;
  if (!is_network_path(path)) return true;
  const char* connected = connect_network_path(owner, path);
  if (connected == nullptr) return false;
  held.made = true;
  // The release uses this copy, so path may be completed or edited in between.
  held.drivePath.copy(connected);
  // The drive form is never longer than the network form it came from.
  std::snprintf(path, size, "%s", held.drivePath.c_str());
  return true;
}

void release_network_path(HWND owner, HeldConnection& held, const char* shown_path) {
  if (!held.made) return;
  // Cleared before disconnecting, so a second release does nothing.
  held.made = false;
  disconnect_network_path(owner, held.drivePath.chars, shown_path);
}

const char* complete_utility_path(char* path, std::size_t size) {
  std::size_t length = std::strlen(path);
  if (length == 3) {
    // The strict comparison leaves room for the terminator: "C:\*.*" needs a buffer of at least 7
    // bytes.
    if (length + 3 < size) std::strcat(path, "*.*");
  } else if (length > 3 && std::strpbrk(path, "*?") == nullptr) {
    dos::find_t found{};
    // With critical errors failing quietly, a drive without a diskette makes the search fail
    // instead of raising a system box. The previous mode is restored straight after.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    bool directory = dos::_dos_findfirst(path, SUBDIRECTORY_SEARCH_MASK, &found) == 0 &&
                     (found.attrib & dos::_A_SUBDIR) != 0;
    SetErrorMode(previous);
    if (directory && length + 4 < size) std::strcat(path, "\\*.*");
  }
  // The result points into path and lasts only as long as that text is unchanged. A directory
  // "C:\DATA" gives "*.*", a file "C:\DATA\A.TXT" gives "A.TXT".
  const char* last = std::strrchr(path, '\\');
  return last != nullptr ? last + 1 : path;
}

void set_navigate_question(const char* verb) {
  std::snprintf(navigateQuestion, sizeof navigateQuestion, "%s%s%s", "Do you wish to ", verb,
                " the files with only this extension (i.e. *.ext) or only this file?");
}

// Returned by value, so two bounds can be printed in one message without sharing a buffer.
BoundText bound_text(unsigned date, unsigned time) {
  StampParts s = describe_stamp(date, time);
  BoundText out{};
  std::snprintf(out.text, sizeof out.text, "%.2d/%.2d/%d %d:%.2d %cm", s.month, s.day, s.year, s.hour, s.minute,
                s.ampm);
  return out;
}
