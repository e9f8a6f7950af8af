// What the front ends see and do: the window tree, and input posted to the
// program's queue as the mouse and the keyboard would deliver it.
#include <algorithm>

#include "platform/win/internal.h"

namespace win::detail {

// Class name and title that bring_instance_forward hands to the link. They are read at the moment
// of that call, so they have to be filled in before it.
std::string instance_link_class;
std::string instance_link_title;

namespace {

// Borrowed from the caller of set_instance_link and not deleted here, so the link must outlive its
// use or be replaced by null first.
frontend::InstanceLink* g_link = nullptr;

// Builds a snapshot by value, so its strings and lists stay usable after the window is gone. The
// class icon and the images in the picture are still pointers to data held elsewhere.
frontend::WindowInfo info_of(const Window& w) {
  auto& k = kernel();
  frontend::WindowInfo i;
  i.hwnd = w.handle;
  // Parent and owner exclude each other: a child window reports only its parent, any other window
  // only its owner.
  i.parent = is_child_window(w) ? w.parent : nullptr;
  i.owner = is_child_window(w) ? nullptr : w.owner;
  i.class_name = w.class_name;
  i.id = w.id;
  i.text = iequals(w.class_name, "EDIT") ? edit_display_text(w) : w.text;
  i.rect = w.rect;
  i.style = w.style;
  i.ex_style = w.ex_style;
  i.enabled = !(w.style & WS_DISABLED);
  i.visible = (w.style & WS_VISIBLE) != 0;
  i.focused = k.focus == w.handle;
  i.active = k.active == w.handle;
  i.is_message_box = w.is_message_box;
  i.system_modal = w.system_modal;
  i.icon = w.mb_icon;
  if (is_button_class(w)) {
    i.is_default = button_type(w) == BS_DEFPUSHBUTTON;
    i.check = w.button.check;
    i.pushed = w.button.pushed;
  }
  bool list = iequals(w.class_name, "LISTBOX") || iequals(w.class_name, "COMBOBOX");
  if (list) {
    i.items = w.list.items;
    // The low style bits have a different meaning in each control class, so the class is tested
    // too. Otherwise a combo box style could pass for a multiple selection.
    bool multi = (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) && iequals(w.class_name, "LISTBOX");
    // Multiple selection keeps one flag per item, and flags {true, false, true} become the indexes
    // {0, 2}. Single selection keeps one index, where a negative value means none and leaves the
    // list empty.
    if (multi) {
      for (std::size_t n = 0; n < w.list.selected.size(); ++n)
        if (w.list.selected[n]) i.selected.push_back(static_cast<int>(n));
    } else if (w.list.current >= 0) {
      i.selected.push_back(w.list.current);
    }
    i.top_index = w.list.top;
    i.caret = w.list.caret;
    if (iequals(w.class_name, "COMBOBOX")) {
      i.drop_rect = combo_drop_rect(w);
      i.dropped = w.combo.dropped;
    }
  }
  if (iequals(w.class_name, "EDIT")) {
    // sel_end is the moving end of the selection and may lie before sel_start. A start of 7 and an
    // end of 3 are reported as caret 3 and selection 3 to 7.
    i.caret = w.edit.sel_end;
    i.sel_start = std::min(w.edit.sel_start, w.edit.sel_end);
    i.sel_end = std::max(w.edit.sel_start, w.edit.sel_end);
    i.scroll = w.edit.scroll;
  }
  i.picture = w.picture;
  if (!is_child_window(w) && w.menu) i.menu = menu_info(w.menu);
  // The query takes no window, so all windows of one snapshot get the same answer at that moment.
  i.hourglass = cursor_is_hourglass();
  if (!is_child_window(w)) {
    i.minimized = w.minimized;
    i.maximized = w.maximized;
    if (w.cls) i.class_icon = reinterpret_cast<const win::res::Image*>(w.cls->icon);
  }
  return i;
}

// Puts a window before its children and descends into each child in turn. A handle that no longer
// resolves adds nothing, and its subtree is skipped.
void add_tree(HWND hwnd, std::vector<frontend::WindowInfo>& out) {
  Window* w = find_window(hwnd);
  if (!w) return;
  out.push_back(info_of(*w));
  for (HWND c : w->children) add_tree(c, out);
}

MSG input(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, message, wParam, lParam, static_cast<DWORD>(now_ms()), {}};
  Window* w = find_window(hwnd);
  if (w) {
    // The casts to SHORT bring back the sign lost in packing: an x of -5 travels as 0xFFFB and
    // comes out as -5 again.
    POINT p{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))),
            static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
    // Mouse messages carry client coordinates in lParam, while MSG::pt holds screen coordinates.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ClientToScreen(hwnd, &p);
    m.pt = p;
  }
  return m;
}

// A click on an inactive window activates its top-level window first.
void activate_for_click(HWND hwnd) {
  HWND top = top_level_of(hwnd);
  // The task keeps the handle, not a Window pointer, and checks again when it runs, because the
  // window may have been destroyed or disabled by then.
  if (top && top != kernel().active) post_deferred(top, [top] {
      if (find_window(top) && IsWindowEnabled(top)) activate_window(top);
    });
}

// Lays out lParam as for keyboard messages: repeat count 1 in the low word, bit 29 for Alt, bits
// 30 and 31 for a release. A plain press gives 0x00000001, a plain release 0xC0000001 and a
// release with Alt 0xE0000001.
LPARAM key_lparam(bool up, bool alt) {
  std::uint32_t v = 1;
  if (alt) v |= 1u << 29;
  if (up) v |= (1u << 30) | (1u << 31);
  // Going through a signed 32-bit value makes a release negative even where LPARAM is wider, so a
  // test such as lParam < 0 still works.
  return static_cast<LPARAM>(static_cast<std::int32_t>(v));
}

// An explicit handle wins, then the focus window, then the active window. The result is null when
// there is none of these, and key refuses that.
HWND key_target(HWND hwnd) {
  auto& k = kernel();
  if (hwnd) return hwnd;
  return k.focus ? k.focus : k.active;
}

}  // namespace

frontend::InstanceLink* instance_link() { return g_link; }

bool bring_instance_forward() {
  return g_link && g_link->bring_forward(instance_link_class, instance_link_title);
}

}  // namespace win::detail

namespace win::frontend {

using namespace win::detail;

std::vector<WindowInfo> window_tree() {
  std::vector<WindowInfo> out;
  for (HWND h : kernel().top_level) add_tree(h, out);
  return out;
}

// For an unknown handle the result is a default WindowInfo, in which enabled and visible are true.
// Test hwnd for null to tell this case apart.
WindowInfo window_info(HWND hwnd) {
  Window* w = find_window(hwnd);
  return w ? info_of(*w) : WindowInfo{};
}

bool is_window(HWND hwnd) { return find_window(hwnd) != nullptr; }

bool is_message_box(HWND hwnd) {
  Window* w = find_window(hwnd);
  return w != nullptr && w->is_message_box;
}
HWND active_window() { return kernel().active; }
HWND focus_window() { return kernel().focus; }
std::uint64_t change_count() { return kernel().changes; }
bool messages_waiting() { return !kernel().input.empty() || !kernel().posted.empty(); }
const win::res::ResourceTable* resources() { return kernel().resources; }
// The qualification is needed: the bare name would find this function itself and recurse without
// end.
const win::res::Image* system_icon(unsigned mb_icon) { return win::detail::system_icon(mb_icon); }

// True means that the message was queued, not that the program has handled it.
bool mouse(HWND hwnd, UINT message, int x, int y, WPARAM keys) {
  if (!window_reachable(hwnd)) return false;
  // Only classes with CS_DBLCLKS see double clicks; the others get a second press.
  Window* w = find_window(hwnd);
  if (w && w->cls && !(w->cls->style & CS_DBLCLKS)) {
    if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
    if (message == WM_RBUTTONDBLCLK) message = WM_RBUTTONDOWN;
  }
  // This comes after the conversion above, so a double click turned into a second press activates
  // the window like any other press.
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK) activate_for_click(hwnd);
  // Each coordinate is cut to 16 bits here and read back as signed by input, so values outside
  // -32768 to 32767 would wrap.
  post_input(input(hwnd, message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))));
  return true;
}

// A client rectangle starts at (0, 0), so right and bottom are its width and height: 75 by 23
// gives (37, 11). The zeroed rectangle yields (0, 0) if the call fills in nothing.
static POINT centre(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return POINT{r.right / 2, r.bottom / 2};
}

bool click(HWND control) {
  if (!window_reachable(control)) return false;
  POINT c = centre(control);
  mouse(control, WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
  mouse(control, WM_LBUTTONUP, c.x, c.y, 0);
  return true;
}

bool double_click(HWND control) {
  Window* w = find_window(control);
  if (!w || !window_reachable(control)) return false;
  if (iequals(w->class_name, "LISTBOX")) {
    if (w->list.items.empty()) return false;
    activate_for_click(control);
    // The item is chosen now, not at delivery, so clicks still waiting in the queue are not taken
    // into account. A single-selection list with current 3 and caret 0 sends 3; with current -1 it
    // sends the caret.
    int item = w->list.current >= 0 && !(w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? w->list.current : w->list.caret;
    post_input(input(control, VR_WM_LBDBLCLK, static_cast<WPARAM>(item), 0));
    return true;
  }
  POINT c = centre(control);
  mouse(control, WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
  mouse(control, WM_LBUTTONUP, c.x, c.y, 0);
  mouse(control, WM_LBUTTONDBLCLK, c.x, c.y, MK_LBUTTON);
  mouse(control, WM_LBUTTONUP, c.x, c.y, 0);
  return true;
}

// Posts key-down and key-up messages only, with Shift enclosing everything else. Unlike type_text
// it posts no WM_CHAR.
bool key(HWND hwnd, unsigned virtual_key, bool alt, bool shift) {
  hwnd = key_target(hwnd);
  if (!hwnd || !window_reachable(hwnd)) return false;
  // With the focus nowhere and an icon active, the keys reach the icon as system keys.
  Window* w = find_window(hwnd);
  bool icon = w && w->minimized && kernel().focus == nullptr;
  if (shift) post_input(input(hwnd, WM_KEYDOWN, VK_SHIFT, key_lparam(false, false)));
  if (icon && !alt) {
    // The messages are system keys but bit 29 stays clear, which tells the receiver that Alt is
    // not held down.
    post_input(input(hwnd, WM_SYSKEYDOWN, virtual_key, key_lparam(false, false)));
    post_input(input(hwnd, WM_SYSKEYUP, virtual_key, key_lparam(true, false)));
  } else if (alt) {
    // Alt goes down before the key and comes up after it. Its own release is a plain WM_KEYUP
    // without bit 29, since Alt is no longer held by then.
    post_input(input(hwnd, WM_SYSKEYDOWN, VK_MENU, key_lparam(false, true)));
    post_input(input(hwnd, WM_SYSKEYDOWN, virtual_key, key_lparam(false, true)));
    post_input(input(hwnd, WM_SYSKEYUP, virtual_key, key_lparam(true, true)));
    post_input(input(hwnd, WM_KEYUP, VK_MENU, key_lparam(true, false)));
  } else {
    post_input(input(hwnd, WM_KEYDOWN, virtual_key, key_lparam(false, false)));
    post_input(input(hwnd, WM_KEYUP, virtual_key, key_lparam(true, false)));
  }
  if (shift) post_input(input(hwnd, WM_KEYUP, VK_SHIFT, key_lparam(true, false)));
  return true;
}

bool type_text(HWND edit, const std::string& text) {
  if (!window_reachable(edit)) return false;
  // The cast keeps bytes above 127 positive. With a signed char, 0xE9 would otherwise be
  // sign-extended into a huge WPARAM.
  for (char c : text) post_input(input(edit, WM_CHAR, static_cast<unsigned char>(c), key_lparam(false, false)));
  return true;
}

bool replace_text(HWND edit, const std::string& text) {
  if (!window_reachable(edit)) return false;
  // Click into the field, select everything (Home, Shift+End), then type.
  mouse(edit, WM_LBUTTONDOWN, 1, 1, MK_LBUTTON);
  mouse(edit, WM_LBUTTONUP, 1, 1, 0);
  post_input(input(edit, WM_KEYDOWN, VK_HOME, key_lparam(false, false)));
  post_input(input(edit, WM_KEYUP, VK_HOME, key_lparam(true, false)));
  post_input(input(edit, WM_KEYDOWN, VK_SHIFT, key_lparam(false, false)));
  post_input(input(edit, WM_KEYDOWN, VK_END, key_lparam(false, false)));
  post_input(input(edit, WM_KEYUP, VK_END, key_lparam(true, false)));
  post_input(input(edit, WM_KEYUP, VK_SHIFT, key_lparam(true, false)));
  // The first typed character replaces the selection. An empty text types nothing, so a Backspace
  // has to delete the selection instead.
  if (text.empty())
    post_input(input(edit, WM_CHAR, VK_BACK, key_lparam(false, false)));
  else
    type_text(edit, text);
  return true;
}

bool choose_menu(HWND window, unsigned command_id) {
  Window* w = find_window(window);
  if (!w || is_child_window(*w) || !w->menu || !window_reachable(window)) return false;
  bool found = false;
  // The found flag separates an id that the menu does not contain from one that is present, and
  // both an unknown and a grayed id are refused before anything is queued.
  if (!menu_command_enabled(w->menu, command_id, &found) || !found) return false;
  activate_for_click(window);
  // As the menu opens: WM_INITMENU, WM_INITMENUPOPUP for the popup holding the
  // item (the program may gray it there); the command is posted when the menu closes.
  return post_deferred(window, [window, command_id] {
    Window* mw = find_window(window);
    if (!mw || !mw->menu) return;
    HMENU bar = mw->menu->handle;
    SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    // SendMessage runs the program's own code, which may destroy the window or its menu. The
    // pointer is therefore looked up again after each send.
    if (!(mw = find_window(window)) || !mw->menu) return;
    const auto& items = mw->menu->items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      bool inside = false;
      if (items[i].popup) menu_command_enabled(items[i].popup, command_id, &inside);
      if (inside) {
        // Only the bar entry containing the command is announced, by its position: the third entry
        // sends 2 in the low word, and FALSE in the high word says it is not the system menu.
        SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(items[i].popup->handle),
                    MAKELPARAM(static_cast<WORD>(i), FALSE));
        // Stop at once, because the program may have changed the menu during the send and items
        // could be out of date.
        break;
      }
    }
    if (!(mw = find_window(window)) || !mw->menu || !IsWindowEnabled(window)) return;
    bool still = false;
    if (!menu_command_enabled(mw->menu, command_id, &still) || !still) return;
    PostMessage(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command_id), 0), 0);
  });
}

bool list_select(HWND list, const std::vector<int>& indexes) {
  Window* w = find_window(list);
  if (!w || !window_reachable(list)) return false;
  int n = static_cast<int>(w->list.items.size());
  // All indexes are checked before any click is posted, so one bad index leaves the selection
  // untouched.
  for (int i : indexes)
    if (i < 0 || i >= n) return false;
  activate_for_click(list);
  bool combo = iequals(w->class_name, "COMBOBOX");
  bool multi = !combo && (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
  if (!multi) {
    if (indexes.size() > 1) return false;
    if (indexes.empty()) {
      // A click cannot leave a single-selection list empty, so the selection is cleared by
      // message. LB_SETCURSEL sends no notification of its own, hence the explicit LBN_SELCHANGE.
      post_deferred(list, [list] {
        Window* lw = find_window(list);
        if (!lw) return;
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        if (lw->style & LBS_NOTIFY) notify_parent(*lw, LBN_SELCHANGE);
      });
      return true;
    }
    post_input(input(list, VR_WM_LBCLICK, static_cast<WPARAM>(indexes[0]), 0));
    return true;
  }
  // Clicks only the items whose state differs from the wanted one: with 0 and 2 selected and 2 and
  // 3 wanted, it clicks 0 and 3. Repeated indexes do no harm, as each item is visited once.
  for (int i = 0; i < n; ++i) {
    bool want = std::find(indexes.begin(), indexes.end(), i) != indexes.end();
    if (w->list.selected[static_cast<std::size_t>(i)] != want)
      post_input(input(list, VR_WM_LBCLICK, static_cast<WPARAM>(i), 0));
  }
  return true;
}

bool move_window(HWND window, const RECT& rect) {
  Window* w = find_window(window);
  if (!w || is_child_window(*w) || !(w->style & WS_VISIBLE)) return false;
  // The rectangle is captured by value because the caller's may be gone when the task runs.
  // MoveWindow wants a size, so {10, 20, 110, 80} becomes 100 by 60.
  return post_deferred(window, [window, rect] {
    if (find_window(window))
      MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  });
}

bool size_window(HWND window, unsigned edge, const RECT& rect) {
  Window* w = find_window(window);
  if (!w || is_child_window(*w) || !(w->style & WS_THICKFRAME) || w->minimized || w->maximized) return false;
  // The range test relies on the WMSZ_ values being consecutive, from 1 for the left edge to 8 for
  // the bottom right corner.
  if (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT || !window_reachable(window)) return false;
  return post_deferred(window, [window, edge, rect] {
    Window* tw = find_window(window);
    // The state is tested again because messages handled in the meantime may have minimized or
    // maximized the window.
    if (tw && !tw->minimized && !tw->maximized) size_by_frame(window, edge, rect);
  });
}

bool activate(HWND window, bool open_icon) {
  Window* w = find_window(window);
  if (!w) return false;
  HWND top = top_level_of(window);
  return post_deferred(top, [top, open_icon] {
    Window* tw = find_window(top);
    if (!tw) return;
    if (tw->minimized && open_icon) ShowWindow(top, SW_RESTORE);
    HWND target = top;
    if (!IsWindowEnabled(top)) {
      // A window disabled by its modal dialog brings the dialog forward.
      for (HWND h : std::vector<HWND>(kernel().top_level)) {
        Window* o = find_window(h);
        // There is no break, so the last match wins, which is the topmost one in a list running
        // from bottom to top. Only windows owned directly by top are considered.
        if (o && o->owner == top && IsWindowEnabled(h) && (o->style & WS_VISIBLE)) target = h;
      }
    }
    // The owner is activated first and the dialog after it, so that the dialog ends up as the
    // active window.
    activate_window(top);
    if (target != top) activate_window(target);
  });
}

bool close_window(HWND window) {
  Window* w = find_window(window);
  if (!w || is_child_window(*w) || !window_reachable(window)) return false;
  // This only posts the request, and the window's procedure may still decline to close.
  return PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE;
}

bool system_command(HWND window, WPARAM command) {
  Window* w = find_window(window);
  if (!w || is_child_window(*w) || !window_reachable(window)) return false;
  bool allowed = false;
  // Commands outside these four leave allowed false and are refused. Restoring depends on the
  // window's state alone, the others on a style bit as well or only.
  switch (command) {
    case SC_MINIMIZE: allowed = (w->style & WS_MINIMIZEBOX) && !w->minimized; break;
    case SC_MAXIMIZE: allowed = (w->style & WS_MAXIMIZEBOX) && !w->maximized; break;
    case SC_RESTORE: allowed = w->minimized || w->maximized; break;
    case SC_CLOSE: allowed = (w->style & WS_SYSMENU) != 0; break;
    default: break;
  }
  if (!allowed) return false;
  activate_for_click(window);
  return PostMessage(window, WM_SYSCOMMAND, command, 0) != FALSE;
}

bool end_session(bool* agreed, std::function<void(bool)> done) {
  return post_deferred(nullptr, [agreed, done = std::move(done)] {
    std::vector<HWND> asked;
    bool all = true;
    // Walks a copy from top to bottom, since the handlers may create or destroy windows while the
    // list is being read.
    for (HWND h : std::vector<HWND>(kernel().top_level.rbegin(), kernel().top_level.rend())) {
      if (!find_window(h)) continue;
      // Noted before the question is sent, so the window that refuses is told the outcome too. If
      // the second of three refuses, the first two get WM_ENDSESSION with FALSE and the third
      // hears nothing.
      asked.push_back(h);
      if (!SendMessage(h, WM_QUERYENDSESSION, 0, 0)) {
        all = false;
        break;
      }
    }
    for (HWND h : asked)
      if (find_window(h)) SendMessage(h, WM_ENDSESSION, all ? TRUE : FALSE, 0);
    // The pointer is written when the task runs, so the caller's variable must still exist at that
    // time.
    if (agreed) *agreed = all;
    if (done) done(all);
  });
}

void set_instance_link(InstanceLink* link) { g_link = link; }

}  // namespace win::frontend
