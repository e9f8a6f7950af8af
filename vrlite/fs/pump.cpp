// The message pump of long operations: keeps the windows alive between the
// steps of a run and notices the status window's Cancel.
#include "vrlite/fs/pump.h"

#include "platform/win/windows.h"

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
  TranslateMessage(&pumpMessage);
  DispatchMessage(&pumpMessage);
  return true;
}

void pump_messages() {
  while (pump_one_message()) {
  }
}
