// The installer's small services: numbered strings, its two message boxes,
// modal dialogs from numbered templates, centring, the hourglass and the
// message pump that also turns F3 into a request to stop.
#include "install/inf/inf.h"
#include "install/install.h"

namespace {
// Set once WSYIELD takes WM_QUIT off the queue; from then on it pumps nothing and returns FALSE,
// until reset_yield clears the flag for a new run. The other routines here wrap string, message
// box and dialog calls by number.
BOOL quitSeen = FALSE;
}

void reset_yield() { quitSeen = FALSE; }

LPSTR WSLOADSZ(UINT id, LPSTR buffer) {
  // Text in the shared buffer lasts only until the next call that uses it; a caller's own buffer
  // must hold TMP_SIZE characters.
  if (!buffer) buffer = bufTmp;
  if (LoadString(hInstWS, id, buffer, TMP_SIZE) == 0) buffer[0] = 0;
  return buffer;
}

namespace {

int warning_box(UINT id, UINT buttons) {
  char text[512];
  char caption[TMP_SIZE];
  if (LoadString(hInstWS, id, text, sizeof text) == 0) text[0] = 0;
  WSLOADSZ(433, caption);
  return MessageBox(GetActiveWindow(), text, caption, MB_SYSTEMMODAL | MB_ICONEXCLAMATION | buttons);
}

}  // namespace

// No is the default button, so a stray Enter does not confirm.
BOOL FNERRORMSG(UINT id) { return warning_box(id, MB_YESNO | MB_DEFBUTTON2) == IDYES; }

void FNOKMSGBOX(UINT id) { warning_box(id, MB_OK); }

int fDialog(int template_id, HWND owner, DLGPROC proc) {
  DLGPROC instance = MakeProcInstance(proc, hInstWS);
  if (!instance) return 0;
  int result = DialogBox(hInstWS, MAKEINTRESOURCE(static_cast<WORD>(template_id)), owner, instance);
  FreeProcInstance(instance);
  return result;
}

void WSDLGINIT(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  int width = r.right - r.left;
  int height = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  // A third of the spare height goes above: a dialog 300 high on a screen of 600 starts at 100.
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  INFDLGFIXUP(dialog);
  // A modal dialog disables its owner; this enables the main window again.
  if (hwndWS && GetParent(dialog) == hwndWS) EnableWindow(hwndWS, TRUE);
}

void WSSTARTWAIT() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }

void WSENDWAIT() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }

BOOL WSYIELD() {
  MSG msg;
  while (!quitSeen && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitSeen = TRUE;
      break;
    }
    // Tested before IsDialogMessage, which could otherwise consume the key when the progress
    // dialog has the focus.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F3) {
      if (hwndWS) PostMessage(hwndWS, WM_COMMAND, CMD_STOP, 0);
      continue;
    }
    HWND progress = progress_dialog();
    // A message handled here is already dispatched, so it must not go on to the calls below.
    if (progress && IsDialogMessage(progress, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return !quitSeen;
}
