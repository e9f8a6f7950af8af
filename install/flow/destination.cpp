// The destination dialog (template 11): the directory to install into, with
// the script's default; leaving it asks whether to stop the installation.
#include "install/inf/inf.h"
#include "install/install.h"
#include "install/resources/install_ids.h"

namespace {
// Fills the field from the script, then OK copies its text unchecked into szSetupPath and ends
// with 1, while a confirmed Cancel ends with 0; WinMain tests the free space afterwards and may
// open the dialog again.
constexpr WPARAM SC_TASKLIST = 0xF130;
}

BOOL CALLBACK wsInstallDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      WSDLGINIT(dialog);
      char name[TMP_SIZE];
      char directory[TMP_SIZE];
      INFLOOKUP(WSLOADSZ(437, name), directory, sizeof directory);
      HWND edit = GetDlgItem(dialog, IDC_DEST_PATH);
      // One less than the buffer's size, so the text read on OK fits with its terminating zero.
      SendMessage(edit, EM_LIMITTEXT, SETUP_PATH_SIZE - 1, 0);
      SetWindowText(edit, directory);
      SetFocus(edit);
      int end = GetWindowTextLength(edit);
      SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
      return FALSE;  // the focus is set
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off before
      // comparing.
      if ((wParam & 0xFFF0) == SC_TASKLIST) {
        SetWindowLong(dialog, DWL_MSGRESULT, 0);
        return TRUE;
      }
      break;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          GetDlgItemText(dialog, IDC_DEST_PATH, szSetupPath, SETUP_PATH_SIZE);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          if (FNERRORMSG(432)) EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}
