// The message pump of long operations: keeps the windows alive between the
// steps of a run and notices the status window's Cancel.
#include "vrlite/fs/pump.h"

#include "platform/win/windows.h"
#include "vrlite/app/app.h"

short cancelFlag = 0;

namespace {
MSG pumpMessage;
}

bool pump_one_message() {
  if (!PeekMessage(&pumpMessage, nullptr, 0, 0, PM_REMOVE)) return false;
  if (pumpMessage.message == WM_QUIT) {
    // Not ours to take: the main loop must still see it and end the program.
    PostQuitMessage(static_cast<int>(pumpMessage.wParam));
    return false;
  }
  if (pumpMessage.message == WM_COMMAND && LOWORD(pumpMessage.wParam) == CANCEL_COMMAND) cancelFlag = 1;
  // The status window is a modeless dialog: its keys (Enter and Space on
  // Cancel, Escape, Tab) work as they do in any dialog.
  if (statusWindow != nullptr && IsWindow(statusWindow) && IsDialogMessage(statusWindow, &pumpMessage)) return true;
  TranslateMessage(&pumpMessage);
  DispatchMessage(&pumpMessage);
  return true;
}

void pump_messages() {
  while (pump_one_message()) {
  }
}
