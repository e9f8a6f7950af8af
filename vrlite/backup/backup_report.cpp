// The completion report of a backup run (VRBUCMPLTE with BUCMPLTE): files,
// bytes backed up, bytes written in compressed form and their ratio.
#include <cstdio>

#include "vrlite/backup/backup.h"
#include "vrlite/resources/vrlite_ids.h"

// backup_run fills this record before it opens the dialog, and BUCMPLTE only reads it, once, while
// initialising.
CompletionReport completionReport = {0, 0, 0, ""};

// Rounds to the nearest tenth in whole tenths; out must hold 24 bytes. For 1000 bytes stored as
// 300, 33.3 + 0.5 is cut to 33 and shown as " 3.3".
void format_ratio(std::uint32_t bytes, std::uint32_t stored, char* out) {
  // Also keeps an empty run from dividing by zero.
  if (bytes == 0 || stored == 0) {
    std::snprintf(out, 24, "0.0");
    return;
  }
  double ratio = static_cast<double>(bytes) / static_cast<double>(stored);
  auto tenths = static_cast<unsigned long long>(ratio * 10.0 + 0.5);
  char whole[24] = "";
  // Below 1.0 the whole part stays empty: 500 bytes stored as 1000 give 5 tenths, shown as " .5".
  if (tenths >= 10) std::snprintf(whole, sizeof whole, "%llu", tenths / 10);
  std::snprintf(out, 24, "%c%s.%c", ' ', whole, static_cast<char>('0' + tenths % 10));
}

BOOL CALLBACK BUCMPLTE(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      MessageBeep(0);
      // The size matches the 24 bytes format_ratio may write.
      char text[24];
      std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(completionReport.fileCount));
      SetDlgItemText(dialog, IDC_BC_FILES, text);
      std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(completionReport.byteCount));
      SetDlgItemText(dialog, IDC_BC_BYTES, text);
      std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(completionReport.storedBytes));
      SetDlgItemText(dialog, IDC_BC_STORED, text);
      format_ratio(completionReport.byteCount, completionReport.storedBytes, text);
      SetDlgItemText(dialog, IDC_BC_RATIO, text);
      SetWindowText(dialog, completionReport.caption);
      return TRUE;
    }
    case WM_COMMAND:
      // IDCANCEL also arrives when Escape is pressed; both ways close with IDOK.
      if (LOWORD(wParam) == IDC_BC_OK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
