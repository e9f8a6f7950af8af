// The "BUTTON" class: push buttons (default and owner-drawn), check boxes,
// radio buttons and group boxes.
//
// A button pressed with the mouse captures it and shows itself pushed while
// the mouse stays inside; releasing inside clicks it (BN_CLICKED to the
// parent). The space bar does the same from the keyboard. Owner-drawn
// buttons ask their parent to draw them (WM_DRAWITEM, ODS_SELECTED while
// pushed); the others are drawn by the front end from their state.
#include "platform/win/internal.h"

namespace win::detail {

// The type is a number in the low four bits, not a set of flags, so it is compared with == and not
// tested bit by bit: a style of 0x50010009 gives 9, BS_AUTORADIOBUTTON.
UINT button_type(const Window& w) { return w.style & 0x0F; }

bool is_button_class(const Window& w) { return iequals(w.class_name, "BUTTON"); }

// BS_PUSHBUTTON is 0, so the class has to be checked first, or a window of another class could
// pass for a push button. Owner-drawn buttons do not count here.
bool is_push_button(const Window& w) {
  if (!is_button_class(w)) return false;
  UINT t = button_type(w);
  return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON;
}

// SendMessage returns only when the parent has handled the notification, and its handler may
// destroy the control. Look the window up again before using it after this call.
void notify_parent(const Window& control, WORD code) {
  if (!control.parent) return;
  SendMessage(control.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.id), code),
              reinterpret_cast<LPARAM>(control.handle));
}

namespace {

bool is_radio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// Owner-drawn buttons: a new picture from the parent's WM_DRAWITEM.
void draw_owner(HWND hwnd, UINT action) {
  Window* w = find_window(hwnd);
  if (!w || !w->parent || !IsWindowVisible(hwnd)) return;
  clear_picture(*w);
  HDC dc = GetDC(hwnd);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(w->id);
  dis.itemAction = action;
  // The state is read at the moment of drawing, so a caller must store a change before it asks for
  // the redraw.
  dis.itemState = (w->button.pushed ? ODS_SELECTED : 0) | (GetFocus() == hwnd ? ODS_FOCUS : 0) |
                  ((w->style & WS_DISABLED) ? ODS_DISABLED : 0);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  SendMessage(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&dis));
  ReleaseDC(hwnd, dc);
}

void redraw(HWND hwnd, UINT action) {
  Window* w = find_window(hwnd);
  if (!w) return;
  if (button_type(*w) == BS_OWNERDRAW)
    draw_owner(hwnd, action);
  else
    notify_change();
}

// An unchanged state returns early, so mouse moves inside a pushed button cause no redraw. The
// flag is stored first because draw_owner reads it.
void set_pushed(HWND hwnd, bool pushed) {
  Window* w = find_window(hwnd);
  if (!w || w->button.pushed == pushed) return;
  w->button.pushed = pushed;
  redraw(hwnd, ODA_SELECT);
}

// Unchecks the other automatic radio buttons of the group.
void uncheck_group(Window& w) {
  Window* parent = find_window(w.parent);
  if (!parent) return;
  const auto& kids = parent->children;
  std::size_t me = 0;
  while (me < kids.size() && kids[me] != w.handle) ++me;
  if (me == kids.size()) return;
  std::size_t start = me;
  // Walks back to the child that opens the group, or to the first child if none has WS_GROUP. With
  // children A (WS_GROUP), B, C, D (WS_GROUP) and w being C, start goes 2, 1, 0; the loop below
  // then visits A, B and C and stops at D.
  while (start > 0) {
    Window* c = find_window(kids[start]);
    if (c && (c->style & WS_GROUP)) break;
    --start;
  }
  for (std::size_t i = start; i < kids.size(); ++i) {
    Window* c = find_window(kids[i]);
    if (!c) continue;
    // The child at start may carry WS_GROUP itself, so only a later one ends the group.
    if (i > start && (c->style & WS_GROUP)) break;
    if (c != &w && is_button_class(*c) && button_type(*c) == BS_AUTORADIOBUTTON && c->button.check)
      SendMessage(c->handle, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// An automatic button changes its check before BN_CLICKED goes out, so a parent that asks for the
// state in its handler gets the new one. Other types leave the check to the program. The window is
// looked up after each send because a handler may have destroyed it.
void click(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w) return;
  switch (button_type(*w)) {
    case BS_AUTOCHECKBOX: SendMessage(hwnd, BM_SETCHECK, w->button.check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Goes round 0, 1, 2 and back to 0, since (2 + 1) % 3 is 0.
    case BS_AUTO3STATE: SendMessage(hwnd, BM_SETCHECK, static_cast<WPARAM>((w->button.check + 1) % 3), 0); break;
    case BS_AUTORADIOBUTTON:
      SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      if ((w = find_window(hwnd))) uncheck_group(*w);
      break;
    default: break;
  }
  if ((w = find_window(hwnd))) notify_parent(*w, BN_CLICKED);
}

bool inside(HWND hwnd, LPARAM lParam) {
  RECT r{};
  GetClientRect(hwnd, &r);
  // With the mouse captured, positions left of or above the button arrive as negative 16-bit
  // values. Without the cast to SHORT, 0xFFFB would read as 65531 and not as -5.
  int x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
  int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
  return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

}  // namespace

LRESULT button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  UINT type = button_type(*w);
  switch (message) {
    case WM_GETDLGCODE:
      switch (type) {
        case BS_PUSHBUTTON:
        case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      // These types report the double click and are not pressed by it, so the button-up that
      // follows finds mouse_down false and does not click. The others fall through, and the second
      // press of a quick pair counts as a normal one.
      if (is_radio(type) || type == BS_OWNERDRAW || type == BS_USERBUTTON) {
        notify_parent(*w, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      SetCapture(hwnd);
      if (!(w = find_window(hwnd))) return 0;
      w->button.mouse_down = true;
      SetFocus(hwnd);
      set_pushed(hwnd, true);
      return 0;
    case WM_MOUSEMOVE:
      // mouse_down lasts as long as the press, while pushed follows the mouse out of the button
      // and back in.
      if (w->button.mouse_down) set_pushed(hwnd, inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!w->button.mouse_down) return 0;
      w->button.mouse_down = false;
      ReleaseCapture();
      // Worked out before set_pushed clears the flag. The button is released before click, so it
      // does not stay pushed while the parent's handler runs.
      bool hit = w->button.pushed && inside(hwnd, lParam);
      set_pushed(hwnd, false);
      if (hit) click(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      // Key repeat sends WM_KEYDOWN again while the bar is held; space_down lets only the first
      // one through.
      if (wParam == VK_SPACE && type != BS_GROUPBOX && !w->button.space_down) {
        w->button.space_down = true;
        set_pushed(hwnd, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && w->button.space_down) {
        w->button.space_down = false;
        bool was = w->button.pushed;
        set_pushed(hwnd, false);
        if (was) click(hwnd);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus cancels a press without a click: the later button-up or key-up finds its
      // flag cleared.
      if (w->button.mouse_down) {
        w->button.mouse_down = false;
        ReleaseCapture();
      }
      w->button.space_down = false;
      if (w->button.pushed) set_pushed(hwnd, false);
      else if (type == BS_OWNERDRAW) redraw(hwnd, ODA_FOCUS);
      return 0;
    case WM_SETFOCUS:
      if (type == BS_OWNERDRAW) redraw(hwnd, ODA_FOCUS);
      else notify_change();
      return 0;
    case WM_ENABLE:
      redraw(hwnd, ODA_DRAWENTIRE);
      return 0;
    case WM_SETTEXT:
      // The new text must be stored before the redraw, or an owner-drawn button would be drawn
      // with the old one.
      DefWindowProc(hwnd, message, wParam, lParam);
      redraw(hwnd, ODA_DRAWENTIRE);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      if (type == BS_OWNERDRAW) draw_owner(hwnd, ODA_DRAWENTIRE);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case BM_GETCHECK:
      return w->button.check;
    case BM_SETCHECK: {
      int check = static_cast<int>(wParam) & 3;
      if (type != BS_3STATE && type != BS_AUTO3STATE && check > 1) check = 1;
      // Done even when the check stays the same, so that setting it again still puts the tab stop
      // right.
      if (is_radio(type)) {
        // The checked radio button of a group is the one Tab stops on.
        if (check) w->style |= WS_TABSTOP;
        else w->style &= ~WS_TABSTOP;
      }
      if (w->button.check != check) {
        w->button.check = check;
        redraw(hwnd, ODA_SELECT);
      }
      return 0;
    }
    case BM_GETSTATE:
      // The check is in the low bits with the flags above it: checked and focused gives 1 | 8 = 9.
      return w->button.check | (w->button.pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
      set_pushed(hwnd, wParam != 0);
      return 0;
    case BM_SETSTYLE:
      // Only the low word is replaced. WS_CHILD, WS_VISIBLE, WS_DISABLED, WS_GROUP and WS_TABSTOP
      // are in the high word and survive.
      w->style = (w->style & ~0xFFFFu) | static_cast<DWORD>(wParam & 0xFFFF);
      if (lParam) redraw(hwnd, ODA_DRAWENTIRE);
      else notify_change();
      return 0;
    case BM_CLICK:
      if (!(w->style & WS_DISABLED)) click(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace win::detail
