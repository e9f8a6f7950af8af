// The engine test program: vrlite's resources, a main window of edit fields, check boxes and buttons, and the
// message loop of the program.
#include "tests/purge/engine_program.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win/windows.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/pump.h"
#include "vrlite/purge/purge_engine.h"

extern const win::res::ResourceTable vrlite_resources;

namespace enginetest {

DateWindow purge_window = NO_DATE_LIMITS;
short lines_before_disk_purge = 0;

namespace {

const char* const kClass = "EngineTestClass";

// vrlite's resources under the program's own name.
const win::res::ResourceTable& resources() {
  static win::res::ResourceTable table;
  if (table.program == nullptr) {
    table = vrlite_resources;
    table.program = "engines";
  }
  return table;
}

void show_result(HWND main, const char* format, ...) __attribute__((format(printf, 2, 3)));
void show_result(HWND main, const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  SetDlgItemText(main, kResult, text);
}

bool checked(HWND main, int id) { return IsDlgButtonChecked(main, id) == BST_CHECKED; }

char drive_letter(HWND main) {
  char text[8] = "";
  GetDlgItemText(main, kDrive, text, sizeof text);
  return text[0] != 0 ? text[0] : 'A';
}

// As the Purge utility's Start does: a fresh status window and counters, the
// walk, the window gone.
void run_purge(HWND main) {
  char path[PURGE_PATH_CHARS + 1] = "";
  GetDlgItemText(main, kPath, path, sizeof path);
  const char* last = std::strrchr(path, '\\');
  const char* pattern = last != nullptr ? last + 1 : path;
  linesListed = 0;
  statusWindow = create_purge_status(main);
  cancelFlag = 0;
  purgeProgress.deletionAttempted = 0;
  purgeProgress.filesPurged = 0;
  SetDlgItemInt(statusWindow, 409, 0, FALSE);
  purge_tree(statusWindow, path, pattern, checked(main, kSubdirs), checked(main, kVerify), purge_window);
  DestroyWindow(statusWindow);
  statusWindow = nullptr;
  show_result(main, "purged %u attempted %d cancel %d listed %d", purgeProgress.filesPurged,
              purgeProgress.deletionAttempted, cancelFlag, linesListed);
}

void run_purge_disk(HWND main) {
  linesListed = lines_before_disk_purge;
  cancelFlag = 0;
  purgeProgress.deletionAttempted = 0;
  purge_disk(main, drive_letter(main));
  show_result(main, "disk purged %u cancel %d listed %d attempted %d", purgeProgress.filesPurged, cancelFlag,
              linesListed, purgeProgress.deletionAttempted);
}

LRESULT CALLBACK main_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto child = [&](LPCSTR cls, LPCSTR text, DWORD style, int x, int y, int w, int h, int id) {
        return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), hInstance, nullptr);
      };
      child("EDIT", "", WS_BORDER | WS_TABSTOP | ES_UPPERCASE | ES_AUTOHSCROLL, 10, 10, 300, 22, kPath);
      child("EDIT", "A", WS_BORDER | WS_TABSTOP | ES_UPPERCASE, 320, 10, 30, 22, kDrive);
      child("BUTTON", "&Subdirectories", WS_TABSTOP | BS_AUTOCHECKBOX, 10, 40, 140, 20, kSubdirs);
      child("BUTTON", "&Verify", WS_TABSTOP | BS_AUTOCHECKBOX, 160, 40, 80, 20, kVerify);
      child("BUTTON", "&Purge", WS_TABSTOP | BS_PUSHBUTTON, 10, 92, 80, 24, kPurge);
      child("BUTTON", "Purge &Disk", WS_TABSTOP | BS_PUSHBUTTON, 96, 92, 90, 24, kPurgeDisk);
      child("STATIC", "", SS_LEFT | SS_NOPREFIX, 10, 124, 360, 20, kResult);
      return 0;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id != kPurge && id != kPurgeDisk) break;
      // One run at a time, as in the utilities' dialogs.
      if (statusWindow != nullptr) {
        MessageBeep(0);
        return 0;
      }
      if (id == kPurge) run_purge(hwnd);
      if (id == kPurgeDisk) run_purge_disk(hwnd);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

int PASCAL engine_main(HINSTANCE instance, HINSTANCE previous, LPSTR, int show) {
  hInstance = instance;
  statusWindow = nullptr;
  mainWindow = nullptr;
  cancelFlag = 0;
  linesListed = 0;
  if (previous != nullptr) return 0;
  WNDCLASS wc{};
  wc.lpfnWndProc = main_proc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kClass;
  if (!RegisterClass(&wc)) return 3;
  mainWindow = CreateWindow(kClass, "Engine Test", WS_OVERLAPPEDWINDOW, 0, 0, 390, 190, nullptr, nullptr, instance,
                            nullptr);
  if (mainWindow == nullptr) return 4;
  ShowWindow(mainWindow, show);
  UpdateWindow(mainWindow);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (statusWindow != nullptr && IsDialogMessage(statusWindow, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

const machine::Program& engine_program() {
  static const machine::Program program = {"engines", engine_main, &resources(), nullptr, 0};
  return program;
}

}  // namespace enginetest
