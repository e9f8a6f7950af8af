// The progress dialog (template 400): opened once however often it is asked
// for, a gauge and four status lines, Cancel asking whether to stop.
#include <cstdarg>
#include <cstdio>

#include "install/install.h"
#include "install/resources/install_ids.h"

namespace {

// Keeps one shared progress dialog behind a count of openings. PROOPEN and PROCLOSE are meant to
// pair up, and the window goes only with the last close, or at once through close_progress_now.
// The routines that change its text or gauge go through progress_dialog and return FALSE when no
// live window is there.
HWND hwndProgress = nullptr;
int openCount = 0;

BOOL CALLBACK proDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      WSDLGINIT(dialog);
      PROCLEAR(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        // Posted, not sent, so the question is asked from the message loop, after this procedure
        // has returned.
        if (hwndWS) PostMessage(hwndWS, WM_COMMAND, CMD_STOP, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

// The IsWindow test covers a dialog destroyed by other means, such as with its owner, which leaves
// the handle stale.
HWND progress_dialog() { return hwndProgress && IsWindow(hwndProgress) ? hwndProgress : nullptr; }

HWND PROOPEN(HWND owner, int template_id) {
  // A nested opening reuses the window but still resets the gauge below. After two openings the
  // first PROCLOSE returns FALSE and the second destroys the dialog.
  if (openCount++ == 0 || !progress_dialog()) {
    hwndProgress = CreateDialog(hInstWS, MAKEINTRESOURCE(static_cast<WORD>(template_id ? template_id : DLG_PROGRESS)),
                                owner, proDlgProc);
    if (hwndProgress) {
      ShowWindow(hwndProgress, SW_SHOWNORMAL);
      UpdateWindow(hwndProgress);
    }
  }
  PROSETBARRANGE(100);
  PROSETBARPOS(0);
  return hwndProgress;
}

BOOL PROCLOSE() {
  if (openCount > 0) --openCount;
  if (openCount > 0) return FALSE;
  if (progress_dialog()) DestroyWindow(hwndProgress);
  hwndProgress = nullptr;
  return TRUE;
}

void close_progress_now() {
  // Drops all outstanding openings; a PROCLOSE that comes later finds zero and does no harm.
  openCount = 0;
  if (progress_dialog()) DestroyWindow(hwndProgress);
  hwndProgress = nullptr;
}

BOOL PROSETTEXT(int id, LPCSTR text) {
  if (!progress_dialog()) return FALSE;
  return SetDlgItemText(hwndProgress, id, text);
}

BOOL ProPrintf(int id, LPCSTR format, ...) {
  if (!progress_dialog()) return FALSE;
  // Longer text is cut at 200 characters.
  char text[201];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return SetDlgItemText(hwndProgress, id, text);
}

BOOL PROSETBARRANGE(int n) {
  if (!progress_dialog()) return FALSE;
  SendDlgItemMessage(hwndProgress, ID_GAUGE, PRO_SETRANGE, static_cast<WPARAM>(n), 0);
  return TRUE;
}

BOOL PROSETBARPOS(int n) {
  if (!progress_dialog()) return FALSE;
  SendDlgItemMessage(hwndProgress, ID_GAUGE, PRO_SETPOS, static_cast<WPARAM>(n), 0);
  return TRUE;
}

BOOL PRODELTAPOS(int n) {
  if (!progress_dialog()) return FALSE;
  SendDlgItemMessage(hwndProgress, ID_GAUGE, PRO_DELTAPOS, static_cast<WPARAM>(n), 0);
  return TRUE;
}

// Takes the dialog as a parameter because WM_INITDIALOG arrives before CreateDialog has returned
// and set hwndProgress.
BOOL PROCLEAR(HWND dialog) {
  if (!dialog) return FALSE;
  for (int id = ID_STATUS1; id <= ID_STATUS4; ++id) SetDlgItemText(dialog, id, "");
  return TRUE;
}
