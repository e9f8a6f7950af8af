// The About box.
#include "vrlite/app/app.h"
#include "vrlite/resources/vrlite_ids.h"

// Ends the modal box on its OK button or on IDCANCEL, which Escape sends; TRUE from WM_INITDIALOG
// leaves the first focus to the dialog manager.
BOOL CALLBACK ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_ABOUT_OK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
