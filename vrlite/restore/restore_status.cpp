// The Restore Status window and the completion dialog that a restore (and a
// move) ends with.
#include <cstdio>
#include <cstring>

#include "vrlite/app/app.h"
#include "vrlite/fs/pump.h"
#include "vrlite/resources/vrlite_ids.h"
#include "vrlite/restore/restore.h"
#include "vrlite/restore/restore_internal.h"

// Two dialog procedures serve a restore or move. The status window's turns Cancel into the shared
// cancelFlag, which the restore walk tests between entries; the completion dialog's shows the
// totals. The three globals carry those totals and must be set before that dialog opens, since it
// reads them once, in WM_INITDIALOG.
unsigned short completion_files = 0;
std::uint32_t completion_bytes = 0;
char completion_caption[64] = "";

namespace {

constexpr int STR_BYTES_RESTORED = 327;
constexpr int STR_BYTES_MOVED = 328;

}  // namespace

BOOL CALLBACK DISPLAYREST(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) restore_detail::forget_status_labels();
  if (message == WM_COMMAND && (LOWORD(wParam) == IDC_CANCEL || LOWORD(wParam) == IDCANCEL)) {  // Cancel, Escape
    MessageBeep(0);
    // Only the flag is raised; the window stays open, and the walk stops when it next tests the
    // flag after pump_messages.
    cancelFlag = 1;
    return TRUE;
  }
  return FALSE;
}

BOOL CALLBACK RESTCMPLTE(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      MessageBeep(0);
      SetDlgItemInt(dialog, IDC_RC_FILES, completion_files, FALSE);
      // The largest 32-bit count, 4294967295, takes ten digits and a NUL, so 16 bytes suffice.
      char bytes[16];
      std::snprintf(bytes, sizeof bytes, "%lu", static_cast<unsigned long>(completion_bytes));
      SetDlgItemText(dialog, IDC_RC_BYTES, bytes);
      SetWindowText(dialog, completion_caption);
      // The caption's opening word, case-sensitive, picks the label; any other caption leaves the
      // label unchanged.
      if (std::strncmp(completion_caption, "Restore", 7) == 0) {
        SetDlgItemText(dialog, IDC_RC_BYTES_LABEL, load_string(STR_BYTES_RESTORED, 0));
      } else if (std::strncmp(completion_caption, "Move", 4) == 0) {
        SetDlgItemText(dialog, IDC_RC_BYTES_LABEL, load_string(STR_BYTES_MOVED, 0));
      }
      return TRUE;
    }
    case WM_COMMAND:
      // OK, and Escape for the keyboard's way out.
      if (LOWORD(wParam) == IDC_RC_OK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      break;
  }
  return FALSE;
}
