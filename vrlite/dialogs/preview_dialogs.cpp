// The scanning window and the result of a preview, for Backup, Purge and Move.
#include "vrlite/dialogs/preview_dialogs.h"

#include <cstdio>

#include "vrlite/app/app.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

constexpr int STR_PREVIEW_ABORTED = 324;

// What each diskette size holds, and the room each file takes beyond its
// bytes (directory entry and the slack of its last cluster).
constexpr std::uint32_t CAPACITY[4] = {360000, 720000, 1200000, 1440000};
// Both tables follow the order of CAPACITY, so index i means the same diskette size throughout.
constexpr std::uint32_t PER_FILE[4] = {1024, 1024, 512, 512};
// Compressed data is taken to be 40 percent of its original size, a flat assumption that no file
// is measured for.
constexpr double PACKED_SHARE = 0.4;

// DialogBox hands the dialog procedure no parameter of its own, so the caption travels through
// this buffer.
char resultCaption[128] = "";

}  // namespace

// For 100 files of 1000000 bytes on 360K diskettes, plain is 1000000 + 102400 = 1102400, which
// gives 3 + 1 = 4; packed is 400000 + 102400 = 502400, which gives 1 + 1 = 2. The room per file is
// not reduced by compression.
DiskEstimate estimate_disks(std::uint16_t files, std::uint32_t bytes) {
  DiskEstimate estimate{};
  double packed_bytes = static_cast<double>(bytes) * PACKED_SHARE;
  for (int i = 0; i < 4; ++i) {
    // Sums wrap as the 32-bit arithmetic they come from does.
    std::uint32_t plain = bytes + static_cast<std::uint32_t>(files) * PER_FILE[i];
    auto packed = static_cast<std::uint32_t>(
        static_cast<long long>(packed_bytes + static_cast<double>(files) * PER_FILE[i]));
    // The division counts full diskettes and the 1 stands for the last one, so a total of zero
    // still gives 1 and exactly 360000 gives 2.
    estimate.plain[i] = plain / CAPACITY[i] + 1;
    estimate.packed[i] = packed / CAPACITY[i] + 1;
  }
  return estimate;
}

// Cancel only raises cancelFlag. The window is modeless and stays up until the holder of its
// handle destroys it.
BOOL CALLBACK BUPREVIEW(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDC_CANCEL || LOWORD(wParam) == IDCANCEL)) {  // Cancel, Escape
    cancelFlag = 1;
    return TRUE;
  }
  return FALSE;
}

HWND create_scanning_window(HWND owner, const char* caption) {
  HWND window = CreateDialog(hInstance, "VRPREVIEW", owner, BUPREVIEW);
  if (window != nullptr && caption != nullptr) SetWindowText(window, caption);
  return window;
}

BOOL CALLBACK BUPVWDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      MessageBeep(0);
      SetWindowText(dialog, resultCaption);
      DiskEstimate estimate = estimate_disks(previewTotals.fileCount, previewTotals.byteCount);
      char text[24];
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(previewTotals.fileCount));
      SetDlgItemText(dialog, IDC_PV_FILES, text);
      std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(previewTotals.byteCount));
      SetDlgItemText(dialog, IDC_PV_BYTES, text);
      // The ids must keep the size order of DiskEstimate, because one index picks both number and
      // control.
      const int plain_ids[4] = {IDC_PV_PLAIN_360, IDC_PV_PLAIN_720, IDC_PV_PLAIN_1200, IDC_PV_PLAIN_1440};
      const int packed_ids[4] = {IDC_PV_PACKED_360, IDC_PV_PACKED_720, IDC_PV_PACKED_1200, IDC_PV_PACKED_1440};
      for (int i = 0; i < 4; ++i) {
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(estimate.plain[i]));
        SetDlgItemText(dialog, plain_ids[i], text);
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(estimate.packed[i]));
        SetDlgItemText(dialog, packed_ids[i], text);
      }
      // This comes after the caption was set, so it replaces it; the figures shown are then the
      // totals as they stood at the abort.
      if (cancelFlag != 0) SetWindowText(dialog, load_string(STR_PREVIEW_ABORTED, 0));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_PV_OK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void show_preview_result(HWND owner, const char* caption) {
  // The copy must precede DialogBox, which handles WM_INITDIALOG before it returns. A caption over
  // 127 characters is cut.
  std::snprintf(resultCaption, sizeof resultCaption, "%s", caption != nullptr ? caption : "");
  DialogBox(hInstance, "VRBUPVDLG", owner, BUPVWDLG);
}
