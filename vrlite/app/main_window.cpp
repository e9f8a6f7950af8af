// The main window: six picture buttons, the title panel with the date of the
// last backup, and the end of the program.
#include <cstdio>

#include "vrlite/app/main_window.h"
#include "vrlite/config/backup_stamp.h"
#include "vrlite/config/config.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

// Runs the main window from its creation to the end of the program. Creation loads the bitmaps,
// makes the owner-drawn buttons and then reads the configuration; each button's WM_DRAWITEM comes
// back here to be painted from the loaded bitmaps. A button's row in the table is also its index
// in the three handle arrays, so their order must stay the same. Exit, closing and the end of the
// session go through shut_down, which saves the configuration before it frees anything.
struct PictureButton {
  int x;
  const char* caption;
  int id;
  const char* normal;
  const char* pressed;
};

inline constexpr int BUTTON_COUNT = 6;
inline constexpr int BUTTON_SIZE = 64;
// Each x is 65 more than the one before: a button of 64 and a gap of 1.
const PictureButton pictureButtons[BUTTON_COUNT] = {
    {1, "", IDM_BACKUP, "bk_ok", "bkd_ok"},
    {66, "&R", IDM_RESTORE, "res_ok", "resd_ok"},
    {131, "&M", IDM_MOVE, "move_ok", "moved_ok"},
    {196, "&P", IDM_PURGE, "purge_ok", "purged_ok"},
    {261, "&E", IDM_EXIT, "exit_ok", "exitd_ok"},
    {326, "&H", IDM_HELP, "help_ok", "helpd_ok"},
};

// shut_down sets these handles back to null, so a second call finds nothing to free twice.
HBITMAP normalBitmaps[BUTTON_COUNT];
HBITMAP pressedBitmaps[BUTTON_COUNT];
HWND buttonWindows[BUTTON_COUNT];

// The panel needs this much of the window (frame, caption and menu included).
inline constexpr int PANEL_MIN_WIDTH = 310;
inline constexpr int PANEL_MIN_HEIGHT = 155;
inline constexpr char PANEL_TITLE[] = "V o r l a n e\xAE  L i t e ";

void create_buttons(HWND hwnd) {
  for (int i = 0; i < BUTTON_COUNT; ++i) {
    normalBitmaps[i] = LoadBitmap(hInstance, pictureButtons[i].normal);
    pressedBitmaps[i] = LoadBitmap(hInstance, pictureButtons[i].pressed);
  }
  for (int i = 0; i < BUTTON_COUNT; ++i) {
    const PictureButton& b = pictureButtons[i];
    // For a child window the menu argument carries the control id, which returns in WM_COMMAND and
    // as CtlID in WM_DRAWITEM.
    buttonWindows[i] = CreateWindow("BUTTON", b.caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, b.x, 1, BUTTON_SIZE,
                                    BUTTON_SIZE, hwnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(b.id)),
                                    hInstance, nullptr);
  }
}

LRESULT on_create(HWND hwnd) {
  mainWindow = hwnd;
  create_buttons(hwnd);
  if (configRoot == nullptr) {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    configRoot = load_configuration(hwnd);
    // Creation still succeeds without a configuration; the posted quit ends the message loop once
    // it runs.
    if (configRoot == nullptr) PostQuitMessage(0);
    SetCursor(previous);
  }
  return 0;
}

// Width and height are those of the outer window, while the drawing uses client coordinates. At
// 480 by 300, cx is 237 and cy 190, so the rounded box runs from (92, 110) to (382, 220).
void paint_panel(HDC dc, int width, int height) {
  int cx = width / 2 - 3;
  int cy = height / 2 + 40;
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  RoundRect(dc, cx - 145, cy - 80, cx + 145, cy + 30, 20, 20);
  DrawIcon(dc, cx - 135, cy - 70, LoadIcon(hInstance, "ICON1"));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  const UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
  RECT title{cx - 125, cy - 70, cx + 145, cy + 30};
  DrawText(dc, PANEL_TITLE, -1, &title, format);

  char stamp[STAMP_TEXT_SIZE];
  char text[2 * STRING_SLOT_SIZE + STAMP_TEXT_SIZE];
  if (read_backup_stamp(stamp)) {
    // Both strings are needed in one call, hence two slots: the second load would overwrite the
    // first in a shared one.
    std::snprintf(text, sizeof text, "%s%s%s", load_string(IDS_NOTICE, 0), load_string(IDS_LAST_BACKUP, 1), stamp);
  } else {
    std::snprintf(text, sizeof text, "%s%s ?", load_string(IDS_NOTICE, 0), load_string(IDS_LAST_BACKUP, 1));
  }
  RECT lines{cx - 125, cy - 50, cx + 140, cy + 40};
  DrawText(dc, text, -1, &lines, format);
}

LRESULT on_paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT outer;
  GetWindowRect(hwnd, &outer);
  int width = outer.right - outer.left;
  int height = outer.bottom - outer.top;
  // A smaller window gets no panel, but BeginPaint and EndPaint still run, as otherwise WM_PAINT
  // would keep coming.
  if (width >= PANEL_MIN_WIDTH && height >= PANEL_MIN_HEIGHT) paint_panel(dc, width, height);
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT on_draw_item(const DRAWITEMSTRUCT* item) {
  for (int i = 0; i < BUTTON_COUNT; ++i) {
    if (static_cast<int>(item->CtlID) != pictureButtons[i].id) continue;
    HBITMAP bitmap = (item->itemState & ODS_SELECTED) ? pressedBitmaps[i] : normalBitmaps[i];
    draw_bitmap(item->hDC, bitmap, 0, 0);
  }
  return 0;
}

void end_program(HWND hwnd) {
  shut_down(1);
  quit_help(hwnd);
  PostQuitMessage(0);
}

}  // namespace

void shut_down(int destroy) {
  save_configuration();
  if (!destroy) return;
  for (int i = 0; i < BUTTON_COUNT; ++i) {
    if (normalBitmaps[i] != nullptr) DeleteObject(normalBitmaps[i]);
    if (pressedBitmaps[i] != nullptr) DeleteObject(pressedBitmaps[i]);
    if (buttonWindows[i] != nullptr) DestroyWindow(buttonWindows[i]);
    normalBitmaps[i] = pressedBitmaps[i] = nullptr;
    buttonWindows[i] = nullptr;
  }
}

LRESULT CALLBACK MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return on_create(hwnd);
    case WM_PAINT:
      return on_paint(hwnd);
    case WM_DRAWITEM:
      return on_draw_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_MOVE:
    case WM_SIZE:
      UpdateWindow(hwnd);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDM_EXIT) {
        end_program(hwnd);
        return 1;
      }
      return main_command(hwnd, LOWORD(wParam));
    case WM_CLOSE:
      if (statusWindow == nullptr) end_program(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      return statusWindow == nullptr ? 1 : 0;
    case WM_ENDSESSION:
      // A wParam of 0 means the session goes on after all, so the buttons must stay.
      if (wParam) {
        shut_down(1);
        quit_help(hwnd);
      }
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
