// MOVEDISPLAY: the status window procedure of Backup and Move.
#include "vrlite/dialogs/move_display.h"

#include "vrlite/fs/pump.h"
#include "vrlite/resources/vrlite_ids.h"

BOOL CALLBACK MOVEDISPLAY(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetFocus(GetDlgItem(dialog, IDC_CANCEL));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDC_CANCEL && LOWORD(wParam) != IDCANCEL) return FALSE;  // Cancel, Escape
      cancelFlag = 1;
      MessageBeep(0);
      return TRUE;
    default:
      return FALSE;
  }
}
