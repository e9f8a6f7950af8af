// The installer's side of dynamic data exchange: a hidden window that starts
// conversations, posts execute commands and waits for their acknowledgement.
#include <cstring>

#include "install/progman/progman.h"

// Carries the client end of a DDE conversation, with hwndDDE as the sender of every message, so
// DDEINIT has to run first. DDEINITIATE finds a server synchronously: the reply arrives in
// DDEWNDPROC while the broadcast is still running. DDEEXEC then posts a command and blocks in
// DDEWAIT, which leaves the outcome in fAck.
HWND hwndDDE = nullptr;
HWND hwndServer = nullptr;
HWND hWndProgman = nullptr;
BOOL fInitiate = FALSE;
BOOL fAck = FALSE;

namespace {
const char* const DDE_CLASS = "ddeClass";
}

LRESULT CALLBACK DDEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DDE_ACK:
      // Only the reply to an initiate carries atoms; an acknowledgement of a command is read by
      // DDEWAIT. If several servers answer, the last one stays in hwndServer.
      if (fInitiate) {
        hwndServer = reinterpret_cast<HWND>(wParam);
        UINT_PTR application = 0, topic = 0;
        UnpackDDElParam(WM_DDE_ACK, lParam, &application, &topic);
        GlobalDeleteAtom(static_cast<ATOM>(application));
        GlobalDeleteAtom(static_cast<ATOM>(topic));
      }
      return 0;
    case WM_DDE_TERMINATE:
      DDETERMINATE(reinterpret_cast<HWND>(wParam));
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL DDEINIT(HINSTANCE instance) {
  hwndServer = nullptr;
  hWndProgman = nullptr;
  fInitiate = FALSE;
  fAck = FALSE;
  WNDCLASS wc{};
  wc.lpfnWndProc = DDEWNDPROC;
  wc.hInstance = instance;
  wc.lpszClassName = DDE_CLASS;
  WNDCLASS existing;
  // A class left from an earlier call is reused, since registering it twice would fail.
  if (!GetClassInfo(instance, DDE_CLASS, &existing) && !RegisterClass(&wc)) return FALSE;
  hwndDDE = CreateWindow(DDE_CLASS, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  return hwndDDE != nullptr;
}

void DDEEND() {
  if (hwndDDE && IsWindow(hwndDDE)) DestroyWindow(hwndDDE);
  hwndDDE = nullptr;
  hwndServer = nullptr;
  hWndProgman = nullptr;
}

HWND DDEINITIATE(LPCSTR application, LPCSTR topic) {
  ATOM a = GlobalAddAtom(application);
  ATOM t = GlobalAddAtom(topic);
  hwndServer = nullptr;
  fInitiate = TRUE;
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(hwndDDE), MAKELPARAM(a, t));
  fInitiate = FALSE;
  GlobalDeleteAtom(a);
  GlobalDeleteAtom(t);
  return hwndServer;
}

BOOL DDEWAIT(HWND server) {
  MSG msg;
  for (;;) {
    if (!server || !IsWindow(server)) return FALSE;  // nobody left to answer
    // The filter leaves other messages queued, but WM_QUIT passes any filter, so it has to be
    // posted again.
    if (!GetMessage(&msg, nullptr, WM_DDE_FIRST, WM_DDE_LAST)) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's own loop
      return FALSE;
    }
    DispatchMessage(&msg);
    if (reinterpret_cast<HWND>(msg.wParam) != server) continue;
    if (msg.message == WM_DDE_ACK) {
      UINT_PTR status = 0;
      UnpackDDElParam(WM_DDE_ACK, msg.lParam, &status, nullptr);
      // Bit 15 of the status word is the positive flag: 0x8000 gives TRUE, 0 gives FALSE.
      fAck = (status & 0x8000) != 0;
      return fAck;
    }
    if (msg.message == WM_DDE_TERMINATE) {
      // A server that ends the conversation instead of answering counts as having accepted the
      // command.
      fAck = TRUE;
      return TRUE;
    }
  }
}

BOOL DDEEXEC(HWND server, LPCSTR command) {
  if (!server || !IsWindow(server) || !command) return FALSE;
  DWORD length = static_cast<DWORD>(std::strlen(command)) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length);
  if (!block) return FALSE;
  LPSTR text = static_cast<LPSTR>(GlobalLock(block));
  std::memcpy(text, command, length);
  GlobalUnlock(block);
  // Cleared first, so a wait that ends without an answer returns FALSE.
  fAck = FALSE;
  if (!PostMessage(server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(hwndDDE),
                   PackDDElParam(WM_DDE_EXECUTE, 0, reinterpret_cast<UINT_PTR>(block)))) {
    GlobalFree(block);
    return FALSE;
  }
  LockData(0);
  DDEWAIT(server);
  UnlockData(0);
  // The sender owns the command block, and may free it only after the wait.
  GlobalFree(block);
  return fAck;
}

void DDETERMINATE(HWND from) {
  if (from && IsWindow(from)) PostMessage(from, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwndDDE), 0);
  if (from == hwndServer) hwndServer = nullptr;
}
