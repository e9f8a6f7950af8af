// The test programs of the web front end.
#include "tests/ui_web/test_program.h"

#include <chrono>
#include <cstdio>
#include <initializer_list>

#include "platform/dos/dos.h"
#include "platform/win/windows.h"

namespace webtest {
namespace {

// Two 8 × 8 pictures: raised (light) and pressed (dark).
constexpr std::uint32_t light = 0xFFC0C0C0, dark = 0xFF404040;
// 64 entries for the 8 × 8 size that bitmaps declares. One colour fills the picture, so a single
// pixel tells which state the button was drawn in.
const std::uint32_t up_pixels[64] = {
    light, light, light, light, light, light, light, light, light, light, light, light, light, light, light, light,
    light, light, light, light, light, light, light, light, light, light, light, light, light, light, light, light,
    light, light, light, light, light, light, light, light, light, light, light, light, light, light, light, light,
    light, light, light, light, light, light, light, light, light, light, light, light, light, light, light, light};
const std::uint32_t down_pixels[64] = {
    dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark,
    dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark,
    dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark,
    dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark};
// The names are the ones test_main passes to LoadBitmap, and must change together with it.
const win::res::Image bitmaps[] = {
    {{"BTN_UP", 0}, 8, 8, up_pixels},
    {{"BTN_DN", 0}, 8, 8, down_pixels},
};

// The ids come back in the low word of WM_COMMAND's wparam, where main_proc picks the command. The
// row without text is the separator line.
const win::res::MenuItemTemplate file_items[] = {
    {"&Message...", kMenuMessage, 0, nullptr, 0},
    {"&Beep", kMenuBeep, 0, nullptr, 0},
    {"&Read A:", kMenuReadA, 0, nullptr, 0},
    {"&Work", kMenuWork, 0, nullptr, 0},
    {"&Choose...", kMenuChoose, 0, nullptr, 0},
    {nullptr, 0, MF_SEPARATOR, nullptr, 0},
    {"E&xit", kMenuExit, 0, nullptr, 0},
};
// The 7 counts the rows of file_items: five commands, the separator and Exit. A row added there
// needs this number raised.
const win::res::MenuItemTemplate menu_items[] = {
    {"&File", 0, MF_POPUP, file_items, 7},
};
const win::res::MenuTemplate menus[] = {{{"TESTMENU", 0}, menu_items, 1}};

// Both programs use this dialog: work_proc writes its count to text 10 and closes on button 15,
// while status_main writes to texts 10 and 11.
const win::res::ControlTemplate status_controls[] = {
    {"STATIC", "0", 10, 10, 10, 100, 10, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"STATIC", "", 11, 10, 24, 100, 10, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"BUTTON", "Cancel", 15, 40, 40, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
// The combo box is made 80 units high: its list, dropped, reaches well past the dialog.
const win::res::ControlTemplate choose_controls[] = {
    {"STATIC", "&Letter:", -1, 8, 10, 40, 10, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", "", kChooseCombo, 50, 8, 60, 80, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"BUTTON", "OK", IDOK, 20, 30, 36, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "Cancel", IDCANCEL, 64, 30, 36, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
// STATUS carries WS_VISIBLE because CreateDialog shows a dialog only when its template asks for
// it; CHOOSE can do without, since DialogBox shows it. CHOOSE is 52 units high and its combo box
// runs from 8 to 88, so the dropped list passes the bottom edge. The last numbers, 3 and 4, are
// the lengths of the control arrays.
const win::res::DialogTemplate dialogs[] = {
    {{"STATUS", 0}, WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 0, 20, 20, 140, 64, "Working", nullptr,
     nullptr, nullptr, 0, status_controls, 3},
    {{"CHOOSE", 0}, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 30, 20, 120, 52, "Choose", nullptr, nullptr,
     nullptr, 0, choose_controls, 4},
};

// Each count follows its array: two dialogs, one menu, two bitmaps. Both programs share this
// table.
const win::res::ResourceTable resources = {"webtest", nullptr, 0, dialogs, 2, menus, 1, bitmaps, 2, nullptr, 0};

// Set at the start of test_main, before the main window is made, because WM_CREATE already uses it
// for the child windows.
HINSTANCE instance_handle = nullptr;
HBITMAP up_bitmap = nullptr, down_bitmap = nullptr;
HWND work_window = nullptr;  // the status window of the Work command

// The Work command's status window: its count goes up twenty times a
// second; Cancel closes it.
BOOL CALLBACK work_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  // Static, as the count has to last from one timer message to the next; WM_INITDIALOG sets it
  // back so that each opening starts again from 0.
  static long count = 0;
  if (message == WM_INITDIALOG) {
    count = 0;
    // 50 milliseconds between ticks makes twenty a second.
    SetTimer(dialog, 1, 50, nullptr);
    return TRUE;
  }
  if (message == WM_TIMER) {
    char text[24];
    // The count is raised before it is printed, so the first tick replaces the template's "0" with
    // "1".
    std::snprintf(text, sizeof text, "%ld", ++count);
    SetDlgItemText(dialog, 10, text);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == 15) {
    KillTimer(dialog, 1);
    DestroyWindow(dialog);
    // Clearing the handle lets the Work command open a new window and lets main_proc agree to end
    // the session again.
    work_window = nullptr;
    return TRUE;
  }
  return FALSE;
}

// File Choose: OK keeps the letter picked.
char picked[32] = "";
// Runs inside DialogBox: EndDialog's value becomes DialogBox's result, and the letter itself goes
// back to main_proc through picked.
BOOL CALLBACK choose_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    for (const char* letter : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India",
                               "Juliett", "Kilo", "Lima"}) {
      SendDlgItemMessage(dialog, kChooseCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(letter));
    }
    // Alpha is selected from the start, so OK without any choice gives "Alpha".
    SendDlgItemMessage(dialog, kChooseCombo, CB_SETCURSEL, 0, 0);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    // The text has to be read while the dialog still exists. Cancel leaves picked as it was, and
    // main_proc uses it only after IDOK.
    if (LOWORD(wparam) == IDOK) GetDlgItemText(dialog, kChooseCombo, picked, sizeof picked);
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

// Copies the bitmap for the button's state through a memory DC, since a bitmap can be the source
// of BitBlt only while selected into a DC.
void draw_picture_button(const DRAWITEMSTRUCT* item) {
  HDC memory = CreateCompatibleDC(item->hDC);
  HGDIOBJ old = SelectObject(memory, (item->itemState & ODS_SELECTED) ? down_bitmap : up_bitmap);
  BitBlt(item->hDC, 0, 0, 8, 8, memory, 0, 0, SRCCOPY);
  // Puts the first bitmap back before the DC goes, so that up_bitmap or down_bitmap is free to be
  // selected at the next drawing.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// Cases that finish a message return at once; those that break, and messages not listed, go on to
// DefWindowProc.
LRESULT CALLBACK main_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      // For a child window the menu argument of CreateWindow carries the control id, hence the
      // cast of a number to HMENU.
      auto child = [&](LPCSTR cls, LPCSTR text, DWORD style, int x, int y, int w, int h, int id) {
        return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), instance_handle, nullptr);
      };
      child("BUTTON", "&Press", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24, kPress);
      child("EDIT", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 100, 10, 120, 22, kEdit);
      HWND list = child("LISTBOX", "", WS_BORDER | LBS_NOTIFY | WS_TABSTOP, 10, 40, 120, 70, kList);
      for (const char* item : {"one", "two", "three"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      child("BUTTON", "Off", BS_PUSHBUTTON | WS_DISABLED, 140, 40, 60, 24, kOff);
      child("BUTTON", "", BS_OWNERDRAW, 210, 40, 8, 8, kPicture);
      child("STATIC", "Idle", SS_LEFT, 140, 80, 160, 16, kStatus);
      return 0;
    }
    case WM_PAINT: {
      // BeginPaint marks the area as painted; without it WM_PAINT would keep coming back.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r{10, 120, 300, 140};
      DrawText(dc, "Test panel", -1, &r, DT_LEFT | DT_NOPREFIX);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DRAWITEM:
      // For WM_DRAWITEM wparam is the id of the control to draw, and lparam points to the drawing
      // details.
      if (wparam == static_cast<WPARAM>(kPicture)) {
        draw_picture_button(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      }
      break;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kPress:
          SetDlgItemText(hwnd, kStatus, "Pressed");
          return 0;
        case kOff:
          SetDlgItemText(hwnd, kStatus, "Off pressed");
          return 0;
        case kMenuWork:
          // The dialog is modeless, so the main window stays usable while it counts. The test on
          // work_window keeps it to one at a time.
          if (work_window == nullptr) work_window = CreateDialog(instance_handle, "STATUS", hwnd, work_proc);
          return 0;
        case kList:
          // The list box also reports other events, such as a changed selection; only a double
          // click changes the status text.
          if (HIWORD(wparam) == LBN_DBLCLK) {
            char line[64] = "Chose ";
            LRESULT index = SendDlgItemMessage(hwnd, kList, LB_GETCURSEL, 0, 0);
            // The item is written over the end of "Chose ", which is six characters long: choosing
            // "two" makes "Chose two".
            SendDlgItemMessage(hwnd, kList, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line + 6));
            SetDlgItemText(hwnd, kStatus, line);
          }
          return 0;
        case kMenuMessage: {
          int answer = MessageBox(hwnd, "Hello from the test", "Test", MB_OKCANCEL | MB_ICONQUESTION);
          SetDlgItemText(hwnd, kStatus, answer == IDOK ? "Answer OK" : "Answer Cancel");
          return 0;
        }
        case kMenuReadA: {
          // With critical errors not suppressed: an empty drive asks Retry/Cancel.
          dos::FILE* f = dos::fopen("A:\\README.TXT", "rb");
          if (f != nullptr) dos::fclose(f);
          SetDlgItemText(hwnd, kStatus, f != nullptr ? "Read A: found" : "Read A: failed");
          return 0;
        }
        case kMenuBeep:
          MessageBeep(MB_ICONEXCLAMATION);
          return 0;
        case kMenuChoose: {
          char line[48] = "Picked none";
          // Anything but OK leaves "Picked none". The longest result fits: 7 characters of "Picked
          // ", up to 31 from picked and the final null make 39 of 48.
          if (DialogBox(instance_handle, "CHOOSE", hwnd, choose_proc) == IDOK) std::snprintf(line, sizeof line, "Picked %s", picked);
          SetDlgItemText(hwnd, kStatus, line);
          return 0;
        }
        case kMenuExit:
          DestroyWindow(hwnd);
          return 0;
      }
      break;
    case WM_QUERYENDSESSION:
      // 0 refuses to end the session while the Work window is open.
      return work_window == nullptr ? 1 : 0;
    case WM_DESTROY:
      // Ends the GetMessage loop in test_main, whose return value becomes the 0 given here.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

int PASCAL test_main(HINSTANCE instance, HINSTANCE previous, LPSTR, int show) {
  instance_handle = instance;
  work_window = nullptr;
  // A second copy brings back the first copy's window and ends with 0, without making a window of
  // its own.
  if (previous != nullptr) {
    HWND first = FindWindow("WebTestClass", "Web Test");
    if (first != nullptr) ShowWindow(first, SW_RESTORE);
    return 0;
  }
  // Loaded before the main window exists, as the picture button may ask to be drawn as soon as it
  // is shown.
  up_bitmap = LoadBitmap(instance, "BTN_UP");
  down_bitmap = LoadBitmap(instance, "BTN_DN");
  WNDCLASS wc{};
  wc.lpfnWndProc = main_proc;
  wc.hInstance = instance;
  // A system colour given as a class brush is its index plus one, so that index 0 is not taken for
  // no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszMenuName = "TESTMENU";
  wc.lpszClassName = "WebTestClass";
  // The codes 3 and 4 tell a failed class registration from a failed window creation.
  if (!RegisterClass(&wc)) return 3;
  HWND main = CreateWindow("WebTestClass", "Web Test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 240,
                           nullptr, nullptr, instance, nullptr);
  if (main == nullptr) return 4;
  ShowWindow(main, show);
  UpdateWindow(main);
  // A second top-level window, active at start, so that bringing the main
  // window forward shows.
  wc.lpfnWndProc = DefWindowProc;
  // wc is used again with the instance and background it had. This window's procedure posts no
  // quit message, so closing it does not end the program.
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = "WebOtherClass";
  RegisterClass(&wc);
  HWND other = CreateWindow("WebOtherClass", "Other", WS_OVERLAPPED | WS_CAPTION, 440, 360, 190, 100, nullptr,
                            nullptr, instance, nullptr);
  ShowWindow(other, SW_SHOW);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

// TRUE for WM_INITDIALOG lets the system set the focus; FALSE leaves every other message to the
// default handling.
BOOL CALLBACK status_proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Sets the dialog's texts as fast as the loop runs, with no timer, and leaves the time taken in
// status_seconds. It ends by itself after status_updates rounds; 3 means that the dialog could not
// be made.
int PASCAL status_main(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HWND status = CreateDialog(instance, "STATUS", nullptr, status_proc);
  if (status == nullptr) return 3;
  char text[32];
  MSG msg;
  // Called before the clock starts, so time spent waiting in it is not measured.
  if (before_status_updates != nullptr) before_status_updates();
  auto begin = std::chrono::steady_clock::now();
  for (long i = 1; i <= status_updates; ++i) {
    std::snprintf(text, sizeof text, "%ld", i);
    SetDlgItemText(status, 10, text);
    // The second text changes once in 16 rounds: at i = 32 it becomes "2 KB".
    if (i % 16 == 0) {
      std::snprintf(text, sizeof text, "%ld KB", i / 16);
      SetDlgItemText(status, 11, text);
    }
    // Takes the messages already waiting and goes on at once when there are none, so the window is
    // served without slowing the loop to the pace of input.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessage(status, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  // Measured before DestroyWindow, so closing the dialog is left out.
  status_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  DestroyWindow(status);
  return 0;
}

}  // namespace

// Read while status_main runs, so a caller that wants another number sets it before starting the
// program.
long status_updates = 100000;
void (*before_status_updates)() = nullptr;
double status_seconds = 0;

// Built at the first call and kept until the process ends, so the reference stays valid and each
// call gives the same object.
const machine::Program& test_program() {
  static const machine::Program program = {"webtest", test_main, &resources, nullptr, 0};
  return program;
}

const machine::Program& status_program() {
  static const machine::Program program = {"webstatus", status_main, &resources, nullptr, 0};
  return program;
}

}  // namespace webtest
