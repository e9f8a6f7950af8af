// A minimal "COMBOBOX": a list of strings and the text of its edit part (for
// a drop-down list, the selected item); and "SCROLLBAR", which only exists.
#include <algorithm>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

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

}  // namespace

LRESULT combobox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  ListState& l = w->list;
  int n = static_cast<int>(l.items.size());
  int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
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
      SetFocus(hwnd);
      if ((w = find_window(hwnd))) select(*w, index, true);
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
