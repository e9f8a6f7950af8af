// The engine test program: vrlite's resources plus the stand-in status
// window, a main window of edit fields, check boxes and buttons, and the
// message loop of the program.
#include "tests/purge/engine_program.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win/windows.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/pump.h"
#include "vrlite/purge/purge_engine.h"

// Lets a script or a browser test drive vrlite's purge, diskette purge, disk request and split
// look-up one at a time and read the outcome as text. engine_main resets the engine globals, opens
// the main window and pumps messages until it is destroyed. main_proc turns a button into one run
// function, which reads the controls, clears cancelFlag, calls the engine and puts a formatted
// line in kResult. statusWindow ties these together: while it is set, main_proc refuses new
// commands and the loop offers messages to that window first.
extern const win::res::ResourceTable vrlite_resources;

namespace enginetest {

// Keeps its value from one run of the program to the next, as engine_main does not reset it; a
// test that sets bounds has to put NO_DATE_LIMITS back. The same goes for the line count below.
DateWindow purge_window = NO_DATE_LIMITS;
short lines_before_disk_purge = 0;

namespace {

const char* const kClass = "EngineTestClass";

// The backup's status window as far as the diskette request uses it.
const win::res::ControlTemplate status_controls[] = {
    {"STATIC", "Disk Number", -1, 8, 8, 60, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"STATIC", "", 325, 70, 8, 30, 8, WS_CHILD | WS_VISIBLE | SS_RIGHT, 0},
    {"BUTTON", "&Cancel", 15, 40, 24, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
// The closing 3 is the length of status_controls and has to follow it by hand. run_request finds
// the template by the name TESTSTATUS.
const win::res::DialogTemplate status_template = {
    {"TESTSTATUS", 0}, WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 0, 20, 20, 120, 44, "Backup Status",
    nullptr, nullptr, nullptr, 0, status_controls, 3};

// vrlite's resources with the stand-in status window among the dialogs.
const win::res::ResourceTable& resources() {
  // Both are static because the table points into the vector and engine_program keeps the table's
  // address.
  static std::vector<win::res::DialogTemplate> dialogs;
  static win::res::ResourceTable table;
  // Filled on the first call only: another push_back could move the vector's storage and leave
  // table.dialogs dangling.
  if (dialogs.empty()) {
    dialogs.assign(vrlite_resources.dialogs, vrlite_resources.dialogs + vrlite_resources.dialog_count);
    dialogs.push_back(status_template);
    // Copied whole, so that vrlite_resources stays as it is and just the program name and the
    // dialog list differ.
    table = vrlite_resources;
    table.program = "engines";
    table.dialogs = dialogs.data();
    table.dialog_count = dialogs.size();
  }
  return table;
}

// Control 15 is the template's Cancel. It raises the flag and leaves the window alone, because
// run_request still reads field 325 from it before destroying it.
BOOL CALLBACK status_proc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == 15) {
    cancelFlag = 1;
    return TRUE;
  }
  return FALSE;
}

// Declared apart from its body because GCC takes the attribute on a declaration; 2 and 3 are the
// positions of the format and of its first value.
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

// Just the first character counts, so "B:" gives B; an empty field falls back to A.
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
  // The pattern is what follows the last backslash: C:\TEMP\*.BAK gives *.BAK, and C:\TEMP gives
  // TEMP. It points into path's own buffer.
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
  // Reopens main_proc to commands and keeps the message loop from using a destroyed handle.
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

void run_request(HWND main) {
  statusWindow = CreateDialog(hInstance, "TESTSTATUS", main, status_proc);
  cancelFlag = 0;
  int result = request_backup_disk(drive_letter(main), checked(main, kNumbered), checked(main, kPurgeFirst),
                                   checked(main, kAdvance));
  char shown[16] = "";
  // Read before DestroyWindow, since the field goes with its window. An empty field is reported as
  // "-", so the result line keeps its last word.
  GetDlgItemText(statusWindow, 325, shown, sizeof shown);
  DestroyWindow(statusWindow);
  statusWindow = nullptr;
  show_result(main, "request %d disk %d shows %s", result, currentDisk, shown[0] ? shown : "-");
}

void run_find(HWND main) {
  char path[PATH_SIZE] = "";
  GetDlgItemText(main, kPath, path, sizeof path);
  cancelFlag = 0;
  int found = find_split_entry(path, checked(main, kWait));
  show_result(main, "found %d cancel %d", found, cancelFlag);
}

LRESULT CALLBACK main_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto child = [&](LPCSTR cls, LPCSTR text, DWORD style, int x, int y, int w, int h, int id) {
        // For a child window the menu argument carries the control id, by which the run functions
        // find the field again.
        return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), hInstance, nullptr);
      };
      child("EDIT", "", WS_BORDER | WS_TABSTOP | ES_UPPERCASE | ES_AUTOHSCROLL, 10, 10, 300, 22, kPath);
      child("EDIT", "A", WS_BORDER | WS_TABSTOP | ES_UPPERCASE, 320, 10, 30, 22, kDrive);
      child("BUTTON", "&Subdirectories", WS_TABSTOP | BS_AUTOCHECKBOX, 10, 40, 140, 20, kSubdirs);
      child("BUTTON", "&Verify", WS_TABSTOP | BS_AUTOCHECKBOX, 160, 40, 80, 20, kVerify);
      child("BUTTON", "&Wait", WS_TABSTOP | BS_AUTOCHECKBOX, 250, 40, 80, 20, kWait);
      child("BUTTON", "&Numbered", WS_TABSTOP | BS_AUTOCHECKBOX, 10, 64, 100, 20, kNumbered);
      child("BUTTON", "Purge &first", WS_TABSTOP | BS_AUTOCHECKBOX, 120, 64, 110, 20, kPurgeFirst);
      child("BUTTON", "&Advance", WS_TABSTOP | BS_AUTOCHECKBOX, 240, 64, 90, 20, kAdvance);
      child("BUTTON", "&Purge", WS_TABSTOP | BS_PUSHBUTTON, 10, 92, 80, 24, kPurge);
      child("BUTTON", "Purge &Disk", WS_TABSTOP | BS_PUSHBUTTON, 96, 92, 90, 24, kPurgeDisk);
      child("BUTTON", "&Request Disk", WS_TABSTOP | BS_PUSHBUTTON, 192, 92, 100, 24, kRequest);
      child("BUTTON", "F&ind", WS_TABSTOP | BS_PUSHBUTTON, 298, 92, 60, 24, kFind);
      child("STATIC", "", SS_LEFT | SS_NOPREFIX, 10, 124, 360, 20, kResult);
      return 0;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Notifications of the edit fields and check boxes arrive here as well and go on to
      // DefWindowProc.
      if (id != kPurge && id != kPurgeDisk && id != kRequest && id != kFind) break;
      // One run at a time, as in the utilities' dialogs.
      if (statusWindow != nullptr) {
        MessageBeep(0);
        return 0;
      }
      if (id == kPurge) run_purge(hwnd);
      if (id == kPurgeDisk) run_purge_disk(hwnd);
      if (id == kRequest) run_request(hwnd);
      if (id == kFind) run_find(hwnd);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

int PASCAL engine_main(HINSTANCE instance, HINSTANCE previous, LPSTR, int show) {
  // The globals outlive a run when a test process starts the program again, so they are set afresh
  // before any window exists.
  hInstance = instance;
  statusWindow = nullptr;
  mainWindow = nullptr;
  cancelFlag = 0;
  linesListed = 0;
  splitTable = SplitTable{};
  if (previous != nullptr) return 0;
  WNDCLASS wc{};
  wc.lpfnWndProc = main_proc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kClass;
  // Exit codes 3 and 4 tell a failed class registration from a failed window.
  if (!RegisterClass(&wc)) return 3;
  mainWindow = CreateWindow(kClass, "Engine Test", WS_OVERLAPPEDWINDOW, 0, 0, 390, 190, nullptr, nullptr, instance,
                            nullptr);
  if (mainWindow == nullptr) return 4;
  ShowWindow(mainWindow, show);
  UpdateWindow(mainWindow);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    // A message the modeless status window has used as dialog input must not be dispatched a
    // second time.
    if (statusWindow != nullptr && IsDialogMessage(statusWindow, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

const machine::Program& engine_program() {
  // Built on the first call, which also fills the resource table; static, as callers get a
  // reference.
  static const machine::Program program = {"engines", engine_main, &resources(), nullptr, 0};
  return program;
}

}  // namespace enginetest
