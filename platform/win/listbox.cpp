// The "LISTBOX" class: string lists with single or multiple selection,
// optional sorting, item data, and the notifications LBN_SELCHANGE and
// LBN_DBLCLK (with LBS_NOTIFY). A click on an item always notifies, even when
// it was selected already, as Windows does; LB_SETCURSEL and LB_SETSEL never do.
#include <algorithm>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

// Either style bit is enough, so an extended selection list behaves here exactly like a plain
// multiple selection one.
bool multiple(const Window& w) { return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int count(const Window& w) { return static_cast<int>(w.list.items.size()); }

// Counts the whole rows that fit. The minimum of 1 matters for a window with no height:
// keep_visible and the page keys still get a usable step.
int visible_rows(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return std::max(1, r.bottom / kListItemHeight);
}

// Scrolls by the least amount that shows the item. With 5 rows and top 0, index 7 gives top 3, so
// the item becomes the last visible row. The final clamp leaves top at 0 for an empty list.
void keep_visible(Window& w, int index) {
  ListState& l = w.list;
  int rows = visible_rows(w.handle);
  if (index < l.top) l.top = index;
  if (index >= l.top + rows) l.top = index - rows + 1;
  l.top = std::clamp(l.top, 0, std::max(0, count(w) - 1));
}

// Takes the handle and looks the window up again, because an earlier notification or focus change
// may have run program code that destroyed it.
void notify(HWND hwnd, WORD code) {
  Window* w = find_window(hwnd);
  if (w && (w->style & LBS_NOTIFY)) notify_parent(*w, code);
}

// Keeps the three parallel vectors items, data and selected the same length; each insertion or
// removal has to touch all of them. An index outside 0..n means append, which is how
// LB_INSERTSTRING handles -1.
int insert_at(Window& w, int index, const std::string& text, LPARAM data) {
  ListState& l = w.list;
  int n = count(w);
  if (index < 0 || index > n) index = n;
  l.items.insert(l.items.begin() + index, text);
  l.data.insert(l.data.begin() + index, data);
  l.selected.insert(l.selected.begin() + index, false);
  // Current and caret follow their items. With current 2, an insertion at 1 makes it 3; a current
  // of -1 (no selection) is below any index and stays as it is.
  if (l.current >= index) ++l.current;
  // In an empty list the caret is 0 without an item under it, so the first insertion must leave it
  // there.
  if (n > 0 && l.caret >= index) ++l.caret;
  l.caret = std::clamp(l.caret, 0, count(w) - 1);
  notify_change();
  return index;
}

// Case-blind, folded to lower case so that "[dir]" sorts before names, as in
// Windows; a drive of a directory listing ("[-a-]") comes after the directories.
std::string sort_key(const std::string& text) {
  std::string key = lower(text);
  // Raises the first '-' above every letter: "[-a-]" would otherwise sort before "[dir]", since
  // '-' is lower than 'd'.
  if (key.size() == 5 && key[0] == '[' && key[1] == '-' && key[3] == '-' && key[4] == ']') key[1] = '\x7f';
  return key;
}

// Walks past equal keys, so a duplicate lands after those already there: "B" added to "a", "b",
// "c" goes to index 2. The scan stops at the first greater key and therefore relies on the items
// being in order.
int sorted_position(const Window& w, const std::string& text) {
  const auto& items = w.list.items;
  std::string key = sort_key(text);
  int i = 0;
  while (i < static_cast<int>(items.size()) && sort_key(items[static_cast<std::size_t>(i)]) <= key) ++i;
  return i;
}

// Searches from the item after start, wraps round and looks at start itself last. With 4 items and
// start 2 the order is 3, 0, 1, 2; with start -1 it is 0 to 3. Case is ignored, and without exact
// a matching prefix is enough, so an empty text matches the first item looked at.
int find_string(const Window& w, int start, const char* text, bool exact) {
  if (!text) return static_cast<int>(LB_ERR);
  int n = count(w);
  if (n == 0) return static_cast<int>(LB_ERR);
  std::string key = upper(text);
  // A start outside the list is treated as -1, which makes the search begin at item 0.
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    std::string item = upper(w.list.items[static_cast<std::size_t>(i)]);
    if (exact ? item == key : item.compare(0, key.size(), key) == 0) return i;
  }
  return static_cast<int>(LB_ERR);
}

// A click on an item: selects it (single) or toggles it (multiple).
void click_item(HWND hwnd, int index, bool double_click) {
  Window* w = find_window(hwnd);
  if (!w || index < 0 || index >= count(*w)) return;
  SetFocus(hwnd);
  // SetFocus sends messages that may run program code, so the pointer from before the call can be
  // stale and is fetched again.
  if (!(w = find_window(hwnd))) return;
  ListState& l = w->list;
  if (multiple(*w)) {
    // A double click does not toggle, it just ensures that the item ends up selected. If the first
    // click of the pair deselected the item, the second one selects it again.
    if (!double_click) l.selected[static_cast<std::size_t>(index)] = !l.selected[static_cast<std::size_t>(index)];
    else if (!l.selected[static_cast<std::size_t>(index)]) l.selected[static_cast<std::size_t>(index)] = true;
  } else {
    l.current = index;
  }
  l.caret = index;
  l.anchor = index;
  keep_visible(*w, index);
  notify_change();
  // All state is in place before the parent hears of it, since its handler may read the selection
  // back or destroy this window. From here on just the handle is used, not w or l.
  notify(hwnd, LBN_SELCHANGE);
  if (double_click) notify(hwnd, LBN_DBLCLK);
}

// Index -1 sets or clears every item and leaves the caret alone; a single index also takes the
// caret with it, without scrolling. Nothing is notified to the parent.
LRESULT set_sel(Window& w, bool select, int index) {
  if (!multiple(w)) return LB_ERR;
  ListState& l = w.list;
  if (index == -1) {
    std::fill(l.selected.begin(), l.selected.end(), select);
  } else {
    if (index < 0 || index >= count(w)) return LB_ERR;
    l.selected[static_cast<std::size_t>(index)] = select;
    l.caret = index;
  }
  notify_change();
  return 0;
}

}  // namespace

LRESULT listbox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  // l refers to the window's own state and n is the count on entry. Both are snapshots of a kind:
  // n goes stale as soon as a case inserts or removes, and l must not be used once program code
  // may have destroyed the window.
  ListState& l = w->list;
  int n = count(*w);
  // Converting through the signed type turns a wParam of -1 into the index -1 instead of a huge
  // number.
  int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  switch (message) {
    case WM_GETDLGCODE:
      // Tells the dialog code to leave arrow keys and characters to the list instead of using them
      // to move the focus.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: {
      std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      int at = (w->style & LBS_SORT) ? sorted_position(*w, text) : n;
      return insert_at(*w, at, text, 0);
    }
    case LB_INSERTSTRING: {
      // Both -1 and n append. The given place is used even with LBS_SORT; sorting happens in
      // LB_ADDSTRING.
      if (index < -1 || index > n) return LB_ERR;
      return insert_at(*w, index, lParam ? reinterpret_cast<const char*>(lParam) : "", 0);
    }
    case LB_DELETESTRING: {
      if (index < 0 || index >= n) return LB_ERR;
      l.items.erase(l.items.begin() + index);
      l.data.erase(l.data.begin() + index);
      l.selected.erase(l.selected.begin() + index);
      // Deleting the selected item leaves no selection, and a selection further down moves up by
      // one. The caret, by contrast, stays on its index and so falls on the item that followed.
      if (l.current == index) l.current = -1;
      else if (l.current > index) --l.current;
      if (l.caret > index) --l.caret;
      // n still counts the deleted item, so the last valid index is now n - 2. Deleting the last
      // of 3 items with the caret on it gives caret 1; the max keeps 0 when the list becomes
      // empty.
      l.caret = std::clamp(l.caret, 0, std::max(0, n - 2));
      l.top = std::clamp(l.top, 0, std::max(0, n - 2));
      notify_change();
      return n - 1;
    }
    case LB_RESETCONTENT:
      l = ListState{};
      notify_change();
      return 0;
    case LB_GETCOUNT:
      return n;
    // Copies the text with its terminating null and is given no buffer size, so the caller must
    // provide LB_GETTEXTLEN plus one bytes.
    case LB_GETTEXT: {
      if (index < 0 || index >= n || !lParam) return LB_ERR;
      const std::string& s = l.items[static_cast<std::size_t>(index)];
      std::memcpy(reinterpret_cast<char*>(lParam), s.c_str(), s.size() + 1);
      return static_cast<LRESULT>(s.size());
    }
    case LB_GETTEXTLEN:
      if (index < 0 || index >= n) return LB_ERR;
      return static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].size());
    case LB_SETCURSEL:
      if (multiple(*w)) return LB_ERR;
      // An index of -1 is the usual way to clear the selection. It returns LB_ERR although the
      // clearing was done, as in Windows.
      if (index < 0 || index >= n) {
        l.current = -1;
        notify_change();
        return LB_ERR;
      }
      l.current = l.caret = index;
      keep_visible(*w, index);
      notify_change();
      return index;
    case LB_GETCURSEL:
      // A multiple selection list has no single current item, so the caret index is reported
      // instead.
      if (multiple(*w)) return n ? l.caret : LB_ERR;
      return l.current;
    case LB_SETSEL:
      // This message has its arguments the other way round: wParam is the new state and lParam the
      // item.
      return set_sel(*w, wParam != 0, static_cast<int>(lParam));
    case LB_GETSEL: {
      if (index < 0 || index >= n) return LB_ERR;
      if (multiple(*w)) return l.selected[static_cast<std::size_t>(index)] ? 1 : 0;
      return l.current == index ? 1 : 0;
    }
    case LB_GETSELCOUNT:
      if (!multiple(*w)) return LB_ERR;
      return std::count(l.selected.begin(), l.selected.end(), true);
    // Writes indexes in ascending order and stops at the capacity in wParam: with 1, 3 and 4
    // selected and room for 2, it stores 1 and 3 and returns 2.
    case LB_GETSELITEMS: {
      if (!multiple(*w)) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      int max = static_cast<int>(wParam), got = 0;
      for (int i = 0; i < n && got < max; ++i)
        if (l.selected[static_cast<std::size_t>(i)]) out[got++] = i;
      return got;
    }
    // The range includes both ends: low word 2 and high word 5 change items 2 to 5. A last beyond
    // the list is cut off, and a first greater than last changes nothing.
    case LB_SELITEMRANGE: {
      if (!multiple(*w)) return LB_ERR;
      int first = LOWORD(static_cast<std::uintptr_t>(lParam)), last = HIWORD(static_cast<std::uintptr_t>(lParam));
      for (int i = std::max(0, first); i <= last && i < n; ++i) l.selected[static_cast<std::size_t>(i)] = wParam != 0;
      notify_change();
      return 0;
    }
    case LB_SELECTSTRING: {
      int found = find_string(*w, index, reinterpret_cast<const char*>(lParam), false);
      // A multiple selection list just reports the match without selecting it.
      if (found < 0 || multiple(*w)) return found < 0 ? LB_ERR : found;
      l.current = l.caret = found;
      keep_visible(*w, found);
      notify_change();
      return found;
    }
    case LB_FINDSTRING:
      return find_string(*w, index, reinterpret_cast<const char*>(lParam), false);
    case LB_FINDSTRINGEXACT:
      return find_string(*w, index, reinterpret_cast<const char*>(lParam), true);
    case LB_GETITEMDATA:
      if (index < 0 || index >= n) return LB_ERR;
      return l.data[static_cast<std::size_t>(index)];
    case LB_SETITEMDATA:
      if (index < 0 || index >= n) return LB_ERR;
      l.data[static_cast<std::size_t>(index)] = lParam;
      return 0;
    case LB_GETTOPINDEX:
      return l.top;
    case LB_SETTOPINDEX:
      // The max accepts index 0 for an empty list.
      if (index < 0 || index >= std::max(1, n)) return LB_ERR;
      l.top = index;
      notify_change();
      return 0;
    case LB_GETCARETINDEX:
      return l.caret;
    case LB_SETCARETINDEX:
      if (index < 0 || index >= n) return LB_ERR;
      l.caret = index;
      keep_visible(*w, index);
      notify_change();
      return 0;
    case LB_GETITEMHEIGHT:
      return kListItemHeight;
    case LB_SETITEMHEIGHT:
    case LB_SETTABSTOPS:
    case LB_SETHORIZONTALEXTENT:
    case LB_SETCOLUMNWIDTH:
      return 0;
    case LB_GETITEMRECT: {
      if (index < 0 || index >= n || !lParam) return LB_ERR;
      RECT c{};
      GetClientRect(hwnd, &c);
      // Positions are relative to the top row: with top 3, item 5 starts two rows down, and item 1
      // gets a negative y because it is scrolled out above.
      int y = (index - l.top) * kListItemHeight;
      *reinterpret_cast<RECT*>(lParam) = RECT{0, y, c.right, y + kListItemHeight};
      return 0;
    }
    case LB_DIR:
      return dir_list(hwnd, static_cast<UINT>(wParam), reinterpret_cast<const char*>(lParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The cast to SHORT keeps a y above the client area negative instead of turning it into a
      // number near 65535.
      int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
      int item = l.top + y / kListItemHeight;
      // A click below the last item still takes the focus. As focus messages may change the list,
      // click_item looks up the window and checks the index again.
      SetFocus(hwnd);
      if (item >= 0 && item < n) click_item(hwnd, item, message == WM_LBUTTONDBLCLK);
      return 0;
    }
    // These two messages carry the item index in wParam instead of a mouse position; click_item
    // ignores an index outside the list.
    case VR_WM_LBCLICK:
      click_item(hwnd, index, false);
      return 0;
    case VR_WM_LBDBLCLK:
      click_item(hwnd, index, true);
      return 0;
    case WM_KEYDOWN: {
      if (n == 0) return 0;
      int to = -1;
      int rows = visible_rows(hwnd);
      switch (wParam) {
        case VK_UP: to = l.caret - 1; break;
        case VK_DOWN: to = l.caret + 1; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_PRIOR: to = l.caret - rows; break;
        case VK_NEXT: to = l.caret + rows; break;
        default: return 0;
      }
      // Steps past either end stop at the end: with caret 2 and 5 visible rows, page up gives -3
      // and so item 0.
      to = std::clamp(to, 0, n - 1);
      // With multiple selection the arrows move just the caret, and the space bar toggles the item
      // under it. With single selection the selection moves too, and a key that leaves it where it
      // was sends no notification.
      if (multiple(*w)) {
        l.caret = to;
        keep_visible(*w, to);
        notify_change();
      } else if (to != l.current) {
        l.current = l.caret = to;
        keep_visible(*w, to);
        notify_change();
        notify(hwnd, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_CHAR:
      // The check on n is needed because an empty list has caret 0 but no element to toggle.
      if (wParam == ' ' && multiple(*w) && n > 0) {
        l.selected[static_cast<std::size_t>(l.caret)] = !l.selected[static_cast<std::size_t>(l.caret)];
        notify_change();
        notify(hwnd, LBN_SELCHANGE);
      } else if (wParam > ' ' && !multiple(*w)) {
        // A letter moves to the next item starting with it.
        char key[2] = {static_cast<char>(wParam), 0};
        // Starting after the current item makes a repeated letter cycle: in "ant", "apple", "bee"
        // with item 0 current, 'a' gives 1 and then 0. A sole match wraps to itself and is not
        // notified.
        int found = find_string(*w, l.current, key, false);
        if (found >= 0 && found != l.current) {
          l.current = l.caret = found;
          keep_visible(*w, found);
          notify_change();
          notify(hwnd, LBN_SELCHANGE);
        }
      }
      return 0;
    case WM_SETFOCUS:
      notify_change();
      notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      notify_change();
      notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      notify_change();
      return 0;
    // Nothing is drawn, but the BeginPaint and EndPaint pair is needed to validate the update
    // region; otherwise WM_PAINT would keep coming.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace win::detail
