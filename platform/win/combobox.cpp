// "COMBOBOX": a list of strings and the text of its edit part (for a
// drop-down list, the selected item). A drop-down one shows one line; its list
// drops down below it (the front end draws it over the other windows) by a
// click, F4 or Alt+Down, and goes up again when an item is chosen, Enter or
// Escape is pressed, a click falls outside it or the focus leaves. And
// "SCROLLBAR", which only exists.
#include <algorithm>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

// The height of a drop-down combo box's one line: that of an edit field.
constexpr int kClosedHeight = kCharHeight + 8;

bool drops_down(const Window& w) {
  DWORD type = w.style & 0x3;
  return type == CBS_DROPDOWN || type == CBS_DROPDOWNLIST;
}

void select(Window& w, int index, bool notify) {
  ListState& l = w.list;
  if (index < 0 || index >= static_cast<int>(l.items.size())) {
    l.current = -1;
    w.text.clear();
  } else {
    l.current = l.caret = index;
    w.text = l.items[static_cast<std::size_t>(index)];
  }
  notify_change();
  if (notify) notify_parent(w, CBN_SELCHANGE);
}

// Drops the list down or takes it up, telling the parent (CBN_DROPDOWN, CBN_CLOSEUP).
void show_list(HWND hwnd, bool drop) {
  Window* w = find_window(hwnd);
  if (!w || !drops_down(*w) || w->combo.dropped == drop) return;
  w->combo.dropped = drop;
  if (drop && w->list.current >= 0) w->list.top = w->list.current;  // the chosen line in sight
  notify_change();
  notify_parent(*w, drop ? CBN_DROPDOWN : CBN_CLOSEUP);
}

// The next item, by an arrow key or by a typed letter (the next one starting with it).
void step(HWND hwnd, int delta) {
  Window* w = find_window(hwnd);
  if (!w || w->list.items.empty()) return;
  int n = static_cast<int>(w->list.items.size());
  int next = std::clamp(w->list.current + delta, 0, n - 1);
  if (w->list.current < 0) next = 0;
  if (next != w->list.current) select(*w, next, true);
}

}  // namespace

RECT combo_drop_rect(const Window& w) {
  if (!drops_down(w)) return RECT{};
  RECT r{w.rect.left, w.rect.bottom, w.rect.right, w.rect.bottom + w.combo.drop_height};
  if (r.bottom > kernel().screen_height && w.rect.top - w.combo.drop_height >= 0) {
    r.top = w.rect.top - w.combo.drop_height;
    r.bottom = w.rect.top;
  }
  return r;
}

LRESULT combobox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  ListState& l = w->list;
  int n = static_cast<int>(l.items.size());
  int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  switch (message) {
    case WM_CREATE:
      // The height made is the one with the list dropped down: the list
      // takes the rest in whole lines (one at least).
      if (drops_down(*w)) {
        int made = w->rect.bottom - w->rect.top;
        int lines = std::max(1, (made - kClosedHeight - 2) / kListItemHeight);
        w->combo.drop_height = lines * kListItemHeight + 2;
        w->rect.bottom = w->rect.top + kClosedHeight;
      }
      return 0;
    case WM_GETDLGCODE: {
      // A dropped list takes Enter and Escape itself.
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      bool closing_key = m && m->message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE);
      return DLGC_WANTCHARS | DLGC_WANTARROWS | (w->combo.dropped && closing_key ? DLGC_WANTMESSAGE : 0);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click on the box drops the list or takes it up; while it is down,
      // the combo box has the mouse, and a click outside takes it up.
      POINT p{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))),
              static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
      RECT c{};
      GetClientRect(hwnd, &c);
      bool inside = p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom;
      if (inside) SetFocus(hwnd);
      if ((w = find_window(hwnd))) show_list(hwnd, inside && !w->combo.dropped);
      return 0;
    }
    case WM_KILLFOCUS:
      show_list(hwnd, false);
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_F4: show_list(hwnd, !w->combo.dropped); break;
        case VK_RETURN:
        case VK_ESCAPE: show_list(hwnd, false); break;
        case VK_UP: case VK_LEFT: step(hwnd, -1); break;
        case VK_DOWN: case VK_RIGHT: step(hwnd, 1); break;
        case VK_HOME: step(hwnd, -n); break;
        case VK_END: step(hwnd, n); break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN || wParam == VK_UP) {
        show_list(hwnd, !w->combo.dropped);
        return 0;
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CHAR:
      if (wParam > ' ' && n > 0) {
        char key[2] = {static_cast<char>(wParam), 0};
        LRESULT at = SendMessage(hwnd, CB_FINDSTRING, static_cast<WPARAM>(l.current), reinterpret_cast<LPARAM>(key));
        if (at != CB_ERR && (w = find_window(hwnd)) && at != w->list.current) select(*w, static_cast<int>(at), true);
      }
      return 0;
    case CB_SHOWDROPDOWN:
      show_list(hwnd, wParam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return w->combo.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = drops_down(*w) ? combo_drop_rect(*w) : w->rect;
      return CB_OKAY;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      int at = n;
      if (message == CB_INSERTSTRING && index >= 0 && index <= n) at = index;
      if (message == CB_ADDSTRING && (w->style & CBS_SORT)) {
        at = 0;
        while (at < n && lower(l.items[static_cast<std::size_t>(at)]) <= lower(text)) ++at;
      }
      l.items.insert(l.items.begin() + at, text);
      l.data.insert(l.data.begin() + at, 0);
      l.selected.insert(l.selected.begin() + at, false);
      if (l.current >= at) ++l.current;
      notify_change();
      return at;
    }
    case CB_DELETESTRING:
      if (index < 0 || index >= n) return CB_ERR;
      l.items.erase(l.items.begin() + index);
      l.data.erase(l.data.begin() + index);
      l.selected.erase(l.selected.begin() + index);
      if (l.current == index) l.current = -1;
      else if (l.current > index) --l.current;
      notify_change();
      return n - 1;
    case CB_RESETCONTENT:
      l = ListState{};
      w->text.clear();
      notify_change();
      return 0;
    case CB_GETCOUNT:
      return n;
    case CB_GETCURSEL:
      return l.current;
    case CB_SETCURSEL:
      select(*w, index, false);
      return index >= 0 && index < n ? index : CB_ERR;
    case CB_GETLBTEXT:
      if (index < 0 || index >= n || !lParam) return CB_ERR;
      std::memcpy(reinterpret_cast<char*>(lParam), l.items[static_cast<std::size_t>(index)].c_str(),
                  l.items[static_cast<std::size_t>(index)].size() + 1);
      return static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].size());
    case CB_GETLBTEXTLEN:
      if (index < 0 || index >= n) return CB_ERR;
      return static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].size());
    case CB_FINDSTRING:
    case CB_SELECTSTRING: {
      if (!lParam || n == 0) return CB_ERR;
      std::string key = upper(reinterpret_cast<const char*>(lParam));
      int start = index < -1 || index >= n ? -1 : index;
      for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (upper(l.items[static_cast<std::size_t>(i)]).compare(0, key.size(), key) == 0) {
          if (message == CB_SELECTSTRING) select(*w, i, false);
          return i;
        }
      }
      return CB_ERR;
    }
    case CB_GETITEMDATA:
      if (index < 0 || index >= n) return CB_ERR;
      return l.data[static_cast<std::size_t>(index)];
    case CB_SETITEMDATA:
      if (index < 0 || index >= n) return CB_ERR;
      l.data[static_cast<std::size_t>(index)] = lParam;
      return 0;
    case CB_LIMITTEXT:
    case CB_SETEDITSEL:
    case CB_GETEDITSEL:
      return 0;
    case CB_DIR:
      return dir_list(hwnd, static_cast<UINT>(wParam), reinterpret_cast<const char*>(lParam));
    case VR_WM_LBCLICK:
      // A click on a line of the list: it is chosen, and a dropped list goes up.
      SetFocus(hwnd);
      if ((w = find_window(hwnd))) select(*w, index, true);
      show_list(hwnd, false);
      return 0;
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      notify_change();
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT scrollbar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace win::detail
