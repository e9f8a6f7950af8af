// The program's entry: one instance per machine, the main window's class and
// window, and the message loop.
#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/main_window.h"
#include "vrlite/app/status_list.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/pump.h"

HINSTANCE hInstance = nullptr;
HWND statusWindow = nullptr;
HWND mainWindow = nullptr;

int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  // The state of a fresh start (a test process runs the program many times).
  hInstance = instance;
  configRoot = nullptr;
  currentDisk = 0;
  statusWindow = nullptr;
  linesListed = 0;
  mainWindow = nullptr;
  cancelFlag = 0;
  if (dos::_getcwd(programDirectory, PATH_SIZE) == nullptr) programDirectory[0] = 0;

  if (previous != nullptr) {
    // Another copy runs: bring its window forward and leave.
    HWND running = FindWindow(MAIN_CLASS, MAIN_TITLE);
    if (running != nullptr) {
      SetActiveWindow(running);
      ShowWindow(running, SW_RESTORE);
    }
    return 0;
  }

  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MAINWNDPROC;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, "ICON2");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_APPWORKSPACE + 1));
  wc.lpszMenuName = "VorlaneMenu";
  wc.lpszClassName = MAIN_CLASS;
  if (RegisterClass(&wc) == 0) return 0;

  HWND hwnd = CreateWindow(MAIN_CLASS, MAIN_TITLE,
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                               WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
                           CW_USEDEFAULT, CW_USEDEFAULT, MAIN_WIDTH, MAIN_HEIGHT, nullptr, nullptr, instance,
                           nullptr);
  if (hwnd == nullptr) return 0;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);

  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (statusWindow != nullptr && IsDialogMessage(statusWindow, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}
