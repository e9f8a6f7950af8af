// Windows: classes, creation and destruction, the tree, geometry, styles,
// visibility, enabling, activation and focus.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {

// Keeps the tree of windows and carries out what changes it: creation, destruction, moving,
// showing, activation and focus. The kernel owns the windows in a map by handle; children hang in
// their parent's list, topmost first, while top-level windows stand in one list with the topmost
// last and are tied together by owner. Rectangles are kept in screen coordinates. SendMessage runs
// program code that may destroy windows, so after a message a window is looked up again by its
// handle before it is used. Visible changes are reported through notify_change.
bool iequals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

namespace {
// A small cache in front of the window map, with one place per slot. Handles are given out in
// steps of 4, so dropping the two low bits puts neighbouring handles in neighbouring slots. Two
// handles that share a slot simply displace each other.
Kernel::FoundWindow& found_slot(Kernel& k, std::uintptr_t handle) { return k.found[(handle >> 2) % k.found.size()]; }
}  // namespace

Window* find_window(HWND hwnd) {
  auto& k = kernel();
  auto handle = reinterpret_cast<std::uintptr_t>(hwnd);
  Kernel::FoundWindow& slot = found_slot(k, handle);
  // A cleared slot holds handle 0, so without the second test a null handle could match it.
  if (slot.handle == handle && handle != 0) return slot.window;
  auto it = k.windows.find(handle);
  if (it == k.windows.end()) return nullptr;
  slot = {handle, it->second.get()};
  return slot.window;
}

// Must run before the window leaves the map: the slot holds a bare pointer, and find_window would
// return it without asking the map. A slot that another handle has taken over is left alone.
void forget_window(HWND hwnd) {
  auto handle = reinterpret_cast<std::uintptr_t>(hwnd);
  Kernel::FoundWindow& slot = found_slot(kernel(), handle);
  if (slot.handle == handle) slot = {};
}

// Class names ignore case. The pointer stays good while other classes are registered, because the
// list holds the classes by unique_ptr and only moves those pointers when it grows.
WindowClass* find_class(const std::string& name) {
  for (auto& c : kernel().classes)
    if (iequals(c->name, name)) return c.get();
  return nullptr;
}

// The counter goes up even when no front end is attached.
void notify_change() {
  ++kernel().changes;
  if (auto* fe = frontend::front_end()) fe->on_change();
}

bool is_child_window(const Window& w) { return (w.style & WS_CHILD) != 0; }

// Climbs until it meets a window without WS_CHILD; that may be the window itself. Null comes back
// when the handle, or a parent on the way up, no longer exists. Owners are not followed.
HWND top_level_of(HWND hwnd) {
  Window* w = find_window(hwnd);
  while (w && is_child_window(*w) && w->parent) w = find_window(w->parent);
  return w ? w->handle : nullptr;
}

RECT nonclient_insets(DWORD style, DWORD ex_style, bool menu) {
  RECT r{0, 0, 0, 0};
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = kFrameWidth;
  else if ((ex_style & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER)))
    frame = kDlgFrameWidth;
  else if (style & WS_BORDER)
    frame = kBorderWidth;
  r.left = r.right = r.top = r.bottom = frame;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, and only both together mean a title
  // bar; hence the comparison instead of a plain bit test. With a frame the caption shares one
  // pixel row with it.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaptionHeight - (frame ? 1 : 0);
  if (menu) r.top += kMenuHeight;
  return r;
}

RECT client_rect_screen(const Window& w) {
  if (w.minimized && !is_child_window(w)) return w.rect;  // an icon is all client
  // Only a window that is not a child can have a menu bar; for a child, CreateWindowEx takes the
  // menu argument as its id.
  RECT in = nonclient_insets(w.style, w.ex_style, !is_child_window(w) && w.menu != nullptr);
  RECT r{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
  // A window smaller than its frame gets an empty client area, not a negative one. At left 0 and
  // width 10 with insets of 6, left is 6 and right would be 4, so right becomes 6.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

static bool system_modal_blocks(HWND top) {
  // A system-modal message box takes all input: only its own windows are reachable.
  auto& k = kernel();
  for (auto it = k.top_level.rbegin(); it != k.top_level.rend(); ++it) {
    Window* w = find_window(*it);
    // The topmost visible system-modal window decides. The caller passes a top-level handle, so
    // controls inside the box count as the box itself.
    if (w && w->system_modal && (w->style & WS_VISIBLE)) return w->handle != top;
  }
  return false;
}

bool window_reachable(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w) return false;
  for (Window* p = w; p;) {
    // One hidden or disabled window on the way up cuts off everything below it.
    if (!(p->style & WS_VISIBLE) || (p->style & WS_DISABLED)) return false;
    if (!is_child_window(*p) || !p->parent) {
      if (p->minimized && p != w) return false;  // an icon shows none of its children
      break;
    }
    p = find_window(p->parent);
  }
  return !system_modal_blocks(top_level_of(hwnd));
}

// Returns the live list, which callers edit in place. Mind the order: in a children list the front
// is the topmost window, in top_level the back is.
static std::vector<HWND>& sibling_list(Window& w) {
  if (is_child_window(w) && w.parent) {
    if (Window* p = find_window(w.parent)) return p->children;
  }
  return kernel().top_level;
}

// Moves a top-level window to the top of the z-order, its owned windows above it.
static void raise_top_level(HWND hwnd) {
  auto& list = kernel().top_level;
  // The chain grows while it is walked, so owned windows of owned windows are found too; the
  // search in it keeps a handle from entering twice. Say A owns B, B owns C, and the list is A, B,
  // X, C: raising A gives X, A, B, C. Raising B would not lift A.
  std::vector<HWND> chain{hwnd};
  for (std::size_t i = 0; i < chain.size(); ++i) {
    for (HWND h : list) {
      Window* o = find_window(h);
      if (o && o->owner == chain[i] && std::find(chain.begin(), chain.end(), h) == chain.end()) chain.push_back(h);
    }
  }
  std::vector<HWND> rest;
  for (HWND h : list)
    if (std::find(chain.begin(), chain.end(), h) == chain.end()) rest.push_back(h);
  // Owned windows keep their relative order above the owner.
  std::vector<HWND> owned;
  for (HWND h : list)
    if (h != hwnd && std::find(chain.begin(), chain.end(), h) != chain.end()) owned.push_back(h);
  rest.push_back(hwnd);
  rest.insert(rest.end(), owned.begin(), owned.end());
  list = rest;
}

void activate_window(HWND hwnd) {
  auto& k = kernel();
  // A handle that no longer exists is ignored, while null is a valid request: it leaves no window
  // active.
  if (hwnd && !find_window(hwnd)) return;
  if (hwnd) hwnd = top_level_of(hwnd);
  // Activating the active window only lifts it; no messages are sent again.
  if (hwnd == k.active) {
    if (hwnd) raise_top_level(hwnd);
    return;
  }
  HWND old = k.active;
  if (old && find_window(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    Window* ow = find_window(old);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, ow && ow->minimized ? 1 : 0),
                reinterpret_cast<LPARAM>(hwnd));
  }
  // Set only after the old window has had its messages, so that GetActiveWindow still names the
  // old window while it handles them.
  k.active = hwnd;
  if (!hwnd) {
    if (k.focus) SetFocus(nullptr);
    notify_change();
    return;
  }
  raise_top_level(hwnd);
  SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
  Window* w = find_window(hwnd);
  if (!w) return;
  SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
  // An active icon has the keys to itself: the focus stays nowhere else.
  if ((w = find_window(hwnd)) && w->minimized && k.focus && k.focus != hwnd && !IsChild(hwnd, k.focus))
    SetFocus(nullptr);
  notify_change();
}

// After a window was hidden or destroyed: the owner (or the topmost other
// visible, enabled top-level window) becomes active.
void after_window_gone(HWND hwnd, bool stay_when_alone) {
  auto& k = kernel();
  // Focus may still name a window that was just freed; it is cleared without a message, as there
  // is no one left to receive it.
  if (k.focus && !find_window(k.focus)) k.focus = nullptr;
  // Another live window is already active, so nothing needs to take over.
  if (k.active && k.active != hwnd && find_window(k.active)) return;
  HWND next = nullptr;
  Window* w = find_window(hwnd);
  // This finds an owner only while the window still exists, as when it was hidden. DestroyWindow
  // calls after the window is freed and has tried the owner itself.
  if (w && w->owner) {
    Window* o = find_window(w->owner);
    if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->destroying) next = o->handle;
  }
  if (!next) {
    // From the back, which is the top of the z-order.
    for (auto it = k.top_level.rbegin(); it != k.top_level.rend(); ++it) {
      Window* c = find_window(*it);
      if (c && c->handle != hwnd && !c->destroying && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) {
        next = c->handle;
        break;
      }
    }
  }
  if (next) {
    activate_window(next);
    return;
  }
  // Used by SW_MINIMIZE: with no other window to hand over to, the icon stays active.
  if (stay_when_alone && k.active == hwnd) return;
  if (k.active == hwnd) {
    if (find_window(hwnd)) {
      SendMessage(hwnd, WM_NCACTIVATE, FALSE, 0);
      SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    }
    k.active = nullptr;
  }
  if (k.focus && top_level_of(k.focus) == hwnd) SetFocus(nullptr);
}

}  // namespace win::detail

using namespace win::detail;

// ---------------------------------------------------------------------------
// Classes.

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) return 0;
  // A name can be registered once, whatever its case; the built-in classes take theirs first, when
  // the program begins.
  if (find_class(wc->lpszClassName)) return 0;
  auto c = std::make_unique<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->cls_extra = wc->cbClsExtra;
  c->wnd_extra = std::max(0, wc->cbWndExtra);
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // A menu given by number is kept as text, so 5 becomes "#5"; CreateWindowEx turns it back into a
  // number. The text is copied, so the caller's string need not outlive the call.
  if (wc->lpszMenuName) {
    if (IS_INTRESOURCE(wc->lpszMenuName))
      c->menu_name = "#" + std::to_string(reinterpret_cast<std::uintptr_t>(wc->lpszMenuName));
    else
      c->menu_name = wc->lpszMenuName;
  }
  auto& k = kernel();
  k.classes.push_back(std::move(c));
  return static_cast<ATOM>(0xC000 + k.classes.size());
}

BOOL UnregisterClass(LPCSTR class_name, HINSTANCE) {
  if (!class_name || IS_INTRESOURCE(class_name)) return FALSE;
  auto& k = kernel();
  WindowClass* c = find_class(class_name);
  if (!c || c->builtin) return FALSE;
  // Windows hold a bare pointer to their class, so a class still in use must not be freed. The
  // erase below destroys it.
  for (auto& [h, w] : k.windows)
    if (w->cls == c) return FALSE;
  k.classes.erase(std::remove_if(k.classes.begin(), k.classes.end(), [&](auto& p) { return p.get() == c; }),
                  k.classes.end());
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR class_name, WNDCLASS* out) {
  if (!class_name || IS_INTRESOURCE(class_name) || !out) return FALSE;
  // The class name handed out below points into the kernel's own string and is good only while the
  // class stays registered.
  WindowClass* c = find_class(class_name);
  if (!c) return FALSE;
  *out = WNDCLASS{c->style, c->proc, c->cls_extra, c->wnd_extra, c->instance, c->icon, c->cursor,
                  c->background, nullptr, c->name.c_str()};
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  Window* w = find_window(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  // Cut to fit, with the terminator counted: a size of 5 turns "BUTTON" into "BUTT" and returns 4.
  std::size_t n = std::min<std::size_t>(w->class_name.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, w->class_name.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------
// Creation and destruction.

HWND CreateWindow(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}

HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto& k = kernel();
  if (!class_name || IS_INTRESOURCE(class_name)) return nullptr;
  WindowClass* cls = find_class(class_name);
  if (!cls) return nullptr;
  Window* parent_window = parent ? find_window(parent) : nullptr;
  if (parent && !parent_window) return nullptr;
  bool child = (style & WS_CHILD) != 0;
  if (child && !parent_window) return nullptr;
  // Neither child nor popup means an overlapped window, which always gets a caption. The message
  // data further down shows this completed style.
  if (!child && !(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;

  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  w->handle = reinterpret_cast<HWND>(k.next_handle);
  k.next_handle += 4;
  w->cls = cls;
  w->class_name = cls->name;
  w->text = title ? title : "";
  // Visibility is held back until creation is over. ShowWindow at the end then finds a hidden
  // window and goes through the full steps of showing it: message, painting and activation.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->instance = instance;
  w->proc = cls->proc;
  w->extra.assign(static_cast<std::size_t>(cls->wnd_extra), 0);
  if (k.creating_dialog || iequals(cls->name, "#32770")) w->dialog = std::make_unique<DialogState>();
  // The flag serves one window only. It is cleared before any message is sent, so that windows
  // created by a handler do not turn into dialogs as well.
  k.creating_dialog = false;
  if (child) {
    w->parent = parent;
    w->id = static_cast<int>(reinterpret_cast<std::uintptr_t>(menu));
  } else {
    // An owner is always a top-level window, so a control passed as parent is replaced by the
    // window it sits in.
    w->owner = parent ? top_level_of(parent) : nullptr;
    if (menu)
      w->menu = find_menu(menu);
    else if (!cls->menu_name.empty()) {
      LPCSTR name = cls->menu_name.c_str();
      if (cls->menu_name[0] == '#') name = MAKEINTRESOURCE(static_cast<WORD>(std::stoul(cls->menu_name.substr(1))));
      w->menu = find_menu(LoadMenu(instance, name));
    }
  }

  // Position: children relative to the parent's client area; CW_USEDEFAULT
  // staggers top-level windows down the screen.
  if (!child) {
    // The new window is not in the list yet. With two others open n is 2, which puts it at 8 + 24
    // * 2 = 56 both ways; after eight windows the stagger starts again at 8.
    int n = static_cast<int>(k.top_level.size());
    if (x == CW_USEDEFAULT) {
      x = 8 + 24 * (n % 8);
      y = 8 + 24 * (n % 8);
    }
    if (y == CW_USEDEFAULT) y = 8 + 24 * (n % 8);
    if (width == CW_USEDEFAULT) {
      width = k.screen_width * 3 / 4;
      height = k.screen_height * 3 / 4;
    }
    if (height == CW_USEDEFAULT) height = k.screen_height * 3 / 4;
    w->rect = RECT{x, y, x + width, y + height};
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    // Children are stored in screen coordinates as well. With the parent's client area at (100,
    // 80), a child at (10, 5) is kept at (110, 85).
    RECT pc = client_rect_screen(*parent_window);
    w->rect = RECT{pc.left + x, pc.top + y, pc.left + x + width, pc.top + y + height};
  }
  HWND hwnd = w->handle;
  // The window enters the map and its list before the first message, because handlers look it up
  // by handle. Moving the unique_ptr leaves the window where it is, so w stays good.
  k.windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), std::move(owned));
  if (child)
    parent_window->children.push_back(hwnd);
  else
    k.top_level.push_back(hwnd);

  CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title, class_name,
                  ex_style};
  // A zero answer here, or -1 to WM_CREATE below, refuses the window. It is then taken down by
  // DestroyWindow, which sends the destroy messages even though creation never finished.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!find_window(hwnd)) return nullptr;
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  w = find_window(hwnd);
  if (!w) return nullptr;
  w->created = true;
  RECT client{};
  GetClientRect(hwnd, &client);
  // Size and position are announced while the window is still hidden, so the program can lay out
  // its contents before the first showing.
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  if (!find_window(hwnd)) return nullptr;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  if (child && parent_window) ScreenToClient(parent, &origin);
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
  if (!find_window(hwnd)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  notify_change();
  // Showing the window ran program code too, so the handle is returned only if it still names a
  // window.
  return find_window(hwnd) ? hwnd : nullptr;
}

// Lists a window before its children, so the root comes first.
static void collect_subtree(HWND hwnd, std::vector<HWND>& out) {
  out.push_back(hwnd);
  if (Window* w = find_window(hwnd))
    for (HWND c : std::vector<HWND>(w->children)) collect_subtree(c, out);
}

// WM_DESTROY goes to the parent before its children, WM_NCDESTROY the other way round. Both walk a
// copy of the children list, since a handler may change the list itself.
static void send_destroy(HWND hwnd) {
  if (!find_window(hwnd)) return;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  Window* w = find_window(hwnd);
  if (!w) return;
  for (HWND c : std::vector<HWND>(w->children)) send_destroy(c);
}

static void send_ncdestroy(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w) return;
  for (HWND c : std::vector<HWND>(w->children)) send_ncdestroy(c);
  if (find_window(hwnd)) SendMessage(hwnd, WM_NCDESTROY, 0, 0);
}

BOOL DestroyWindow(HWND hwnd) {
  auto& k = kernel();
  Window* w = find_window(hwnd);
  if (!w) return FALSE;
  // A handler that destroys its window again while it is already going down lands here, which
  // stops the recursion.
  if (w->destroying) return TRUE;
  w->destroying = true;
  bool top = !is_child_window(*w);
  HWND owner = top ? w->owner : nullptr;
  bool modal = w->dialog && w->dialog->modal && !w->dialog->ended;
  // Taken before any message goes out: the clean-up at the end works from these handles, even if
  // handlers have changed the tree by then.
  std::vector<HWND> subtree;
  collect_subtree(hwnd, subtree);

  // Owned windows go first.
  if (top) {
    // A copy, because each nested call removes its window from the list being walked.
    for (HWND h : std::vector<HWND>(k.top_level)) {
      Window* o = find_window(h);
      if (o && o->owner == hwnd) DestroyWindow(h);
    }
  }
  // Focus and activation leave the window before it is destroyed.
  if (k.focus && std::find(subtree.begin(), subtree.end(), k.focus) != subtree.end()) {
    HWND f = k.focus;
    // Cleared before the message, so that the handler already sees the focus gone.
    k.focus = nullptr;
    if (find_window(f)) SendMessage(f, WM_KILLFOCUS, 0, 0);
  }
  if (k.capture && std::find(subtree.begin(), subtree.end(), k.capture) != subtree.end()) k.capture = nullptr;
  bool was_active = top && k.active == hwnd;
  if (was_active) {
    SendMessage(hwnd, WM_NCACTIVATE, FALSE, 0);
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    k.active = nullptr;
  }
  // Hidden from here on, so that a search for the next active window passes it by.
  if ((w = find_window(hwnd))) w->style &= ~WS_VISIBLE;

  send_destroy(hwnd);
  send_ncdestroy(hwnd);

  // Unlink and free.
  if ((w = find_window(hwnd))) {
    auto& siblings = sibling_list(*w);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    if (top && w->menu) destroy_menu_tree(w->menu);
  }
  k.timers.erase(std::remove_if(k.timers.begin(), k.timers.end(),
                                [&](const Kernel::Timer& t) {
                                  return std::find(subtree.begin(), subtree.end(), t.hwnd) != subtree.end();
                                }),
                 k.timers.end());
  // Order matters here: whatever refers to a window is released first, then its cache slot, and
  // last the map entry that owns it.
  for (HWND h : subtree) {
    release_window_dcs(h);
    if (Window* gone = find_window(h)) set_needs_paint(*gone, false);
    forget_window(h);
    k.windows.erase(reinterpret_cast<std::uintptr_t>(h));
  }
  if (k.focus && !find_window(k.focus)) k.focus = nullptr;
  // Also taken when a window goes while none is active, so that a remaining one can step in.
  if (was_active || !k.active) {
    // The owner takes over, when it can.
    Window* o = find_window(owner);
    if (o && !o->destroying && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
      activate_window(owner);
    else
      after_window_gone(hwnd);
  }
  // A modal loop waiting for messages must see that its dialog is gone.
  if (modal) PostMessage(nullptr, WM_NULL, 0, 0);
  notify_change();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (hwnd == kInstanceLinkWindow) return instance_link() != nullptr;
  return find_window(hwnd) != nullptr;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = find_window(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// A child counts as visible only if its parents up to the top-level window are visible too; its
// own style bit is not enough.
BOOL IsWindowVisible(HWND hwnd) {
  for (Window* w = find_window(hwnd); w;) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!is_child_window(*w)) return TRUE;
    w = find_window(w->parent);
  }
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = find_window(hwnd);
  return w && w->minimized;
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = find_window(hwnd);
  return w && w->maximized;
}

// True at any depth, but not for the window itself. The climb ends at a top-level window, so being
// owned does not count as being a child.
BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = find_window(hwnd);
  while (w && is_child_window(*w)) {
    if (w->parent == parent) return TRUE;
    w = find_window(w->parent);
  }
  return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = find_window(hwnd);
  if (!w) return FALSE;
  // The result tells whether the window was disabled before the call, not whether the call
  // succeeded. When the state does not change, no message is sent.
  BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && was_disabled) {
    w->style &= ~WS_DISABLED;
    SendMessage(hwnd, WM_ENABLE, TRUE, 0);
    notify_change();
  } else if (!enable && !was_disabled) {
    w->style |= WS_DISABLED;
    auto& k = kernel();
    // A disabled window cannot keep the focus; its children do, until activation moves it.
    if (k.focus == hwnd) SetFocus(nullptr);
    if (k.capture == hwnd) k.capture = nullptr;
    SendMessage(hwnd, WM_ENABLE, FALSE, 0);
    notify_change();
  }
  return was_disabled;
}

BOOL ShowWindow(HWND hwnd, int command) {
  if (hwnd == kInstanceLinkWindow) {
    if (command != SW_HIDE && command != SW_MINIMIZE) bring_instance_forward();
    return TRUE;
  }
  Window* w = find_window(hwnd);
  if (!w) return FALSE;
  auto& k = kernel();
  BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  bool top = !is_child_window(*w);
  if (command == SW_HIDE) {
    if (!was_visible) return FALSE;
    // The window is told before its style changes, so a handler still sees it as visible. The same
    // order holds for showing below.
    SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    if (!(w = find_window(hwnd))) return was_visible;
    w->style &= ~WS_VISIBLE;
    // A hidden window must not keep the focus, nor may its children: a child passes it to its
    // parent, a top-level window drops it.
    if (k.focus && (k.focus == hwnd || IsChild(hwnd, k.focus))) {
      if (top) SetFocus(nullptr);
      else if (w->parent) SetFocus(w->parent);
    }
    if (top && k.active == hwnd) after_window_gone(hwnd);
    if (!top && w->parent)
      if (Window* p = find_window(w->parent)) invalidate(*p, nullptr, true, false);
    notify_change();
    return was_visible;
  }
  if (!was_visible) {
    // A window that is already visible skips this step, but may still change its show state or be
    // activated further down.
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = find_window(hwnd))) return FALSE;
    w->style |= WS_VISIBLE;
    invalidate(*w, nullptr, true, true);
  }
  bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
  bool activate = top && command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE &&
                  command != SW_MINIMIZE && !(w->style & WS_DISABLED);
  // Read before the state changes below, as the check after activation needs to know whether this
  // was an icon.
  bool was_iconic = w->minimized;
  if (top) {
    // The show state: SW_RESTORE brings an icon back as it was before (maximized
    // or not); SW_SHOWNORMAL and SW_SHOWNOACTIVATE to its normal size.
    if (minimize) {
      minimize_window(hwnd);
      // SW_MINIMIZE hands the activation on to the next window, when there is one.
      if (command == SW_MINIMIZE && k.active == hwnd) after_window_gone(hwnd, true);
    } else if (command == SW_SHOWMAXIMIZED) {
      maximize_window(hwnd);
    } else if (command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWNOACTIVATE) {
      restore_window(hwnd, command == SW_RESTORE);
    }
  }
  if (!(w = find_window(hwnd))) return was_visible;
  if (activate) {
    // Must be read before activate_window. For an already active window that call only raises it
    // and sends nothing, so the message is sent here by hand.
    bool already = k.active == hwnd;
    activate_window(hwnd);
    // The active icon opened again: its window takes the focus back, as on activation.
    if (already && was_iconic && (w = find_window(hwnd)) && !w->minimized && k.focus != hwnd && !IsChild(hwnd, k.focus))
      SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  }
  notify_change();
  return was_visible;
}

HWND SetActiveWindow(HWND hwnd) {
  auto& k = kernel();
  HWND previous = k.active;
  if (hwnd == kInstanceLinkWindow) {
    bring_instance_forward();
    return previous;
  }
  Window* w = find_window(hwnd);
  // Children cannot be activated through this call; null is returned and nothing changes.
  if (!w || is_child_window(*w)) return nullptr;
  activate_window(hwnd);
  return previous;
}

HWND GetActiveWindow() { return kernel().active; }

BOOL BringWindowToTop(HWND hwnd) {
  if (hwnd == kInstanceLinkWindow) return bring_instance_forward() ? TRUE : FALSE;
  Window* w = find_window(hwnd);
  if (!w) return FALSE;
  if (is_child_window(*w)) {
    auto& s = sibling_list(*w);
    s.erase(std::remove(s.begin(), s.end(), hwnd), s.end());
    // The front of a children list is the top: deepest_at takes the first child that contains the
    // point.
    s.insert(s.begin(), hwnd);
  } else if (!(w->style & WS_DISABLED) && (w->style & WS_VISIBLE)) {
    activate_window(hwnd);
  } else {
    raise_top_level(hwnd);
  }
  notify_change();
  return TRUE;
}

HWND SetFocus(HWND hwnd) {
  auto& k = kernel();
  HWND old = k.focus;
  // The focus may name a window that is gone; it then counts as no focus, and no message is sent
  // for it.
  if (old && !find_window(old)) old = k.focus = nullptr;
  if (!hwnd) {
    if (old) {
      k.focus = nullptr;
      SendMessage(old, WM_KILLFOCUS, 0, 0);
      notify_change();
    }
    return old;
  }
  Window* w = find_window(hwnd);
  if (!w) return nullptr;
  // A disabled window anywhere from the control up to its top-level window refuses the focus.
  for (Window* p = w; p;) {
    if (p->style & WS_DISABLED) return nullptr;
    if (!is_child_window(*p)) break;
    p = find_window(p->parent);
  }
  if (hwnd == old) return old;
  HWND top = top_level_of(hwnd);
  Window* tw = find_window(top);
  if (tw && !(tw->style & WS_VISIBLE) && tw->dialog) {
    // A hidden dialog keeps the control for when it is shown and activated.
    tw->dialog->saved_focus = hwnd;
    return old;
  }
  // Focus belongs in the active window, so the top-level window is activated first. Its handlers
  // may set the focus themselves; if they chose this very window, the work is done.
  if (top != k.active && tw && (tw->style & WS_VISIBLE)) {
    activate_window(top);
    if (k.focus == hwnd) return old;
  }
  if (!find_window(hwnd)) return old;
  // Read anew, since activation may have moved the focus away from old. The messages go by this
  // value, while the caller still gets the focus from before the call.
  HWND before = k.focus;
  k.focus = hwnd;
  if (before && find_window(before)) SendMessage(before, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The window losing the focus may have moved it elsewhere or destroyed the new one; then
  // WM_SETFOCUS must not follow.
  if (k.focus != hwnd || !find_window(hwnd)) return old;
  SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(before), 0);
  if (Window* fw = find_window(hwnd); fw && is_child_window(*fw)) {
    // The dialog the control belongs to tracks it for its default push button.
    HWND d = fw->parent;
    // Climbs to the nearest dialog and tells only that one. The search ends without a dialog after
    // the top-level window.
    while (d) {
      Window* dw = find_window(d);
      if (!dw) break;
      if (is_dialog(*dw)) {
        dialog_focus_changed(d, hwnd);
        break;
      }
      if (!is_child_window(*dw)) break;
      d = dw->parent;
    }
  }
  notify_change();
  return old;
}

HWND GetFocus() { return kernel().focus; }

HWND SetCapture(HWND hwnd) {
  auto& k = kernel();
  HWND old = k.capture;
  // Null or an unknown handle simply ends the capture.
  k.capture = find_window(hwnd) ? hwnd : nullptr;
  return old;
}

void ReleaseCapture() { kernel().capture = nullptr; }

HWND GetCapture() { return kernel().capture; }

HWND FindWindow(LPCSTR class_name, LPCSTR title) {
  auto& k = kernel();
  std::string cls = class_name && !IS_INTRESOURCE(class_name) ? class_name : "";
  // Topmost first, passing over windows that are being destroyed. A null class or title matches
  // anything; class names ignore case, titles do not.
  for (auto it = k.top_level.rbegin(); it != k.top_level.rend(); ++it) {
    Window* w = find_window(*it);
    if (!w || w->destroying) continue;
    if (!cls.empty() && !iequals(w->class_name, cls)) continue;
    if (title && w->text != title) continue;
    return w->handle;
  }
  // With no match here, an existing instance link answers with a special handle. It names no
  // window in the map, which is why IsWindow, ShowWindow, SetActiveWindow and BringWindowToTop
  // test for it first. A search without class and title never gets it.
  if (instance_link() && (!cls.empty() || title)) {
    instance_link_class = cls;
    instance_link_title = title ? title : "";
    return kInstanceLinkWindow;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Geometry.

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = find_window(hwnd);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = find_window(hwnd);
  if (!w || !rect) return FALSE;
  RECT c = client_rect_screen(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

namespace win::detail {
// Needed whenever a window moves: its children's rectangles are in screen coordinates and would
// otherwise stay behind. The recursion reaches their children as well.
void offset_children(Window& w, int dx, int dy) {
  for (HWND c : w.children) {
    if (Window* cw = find_window(c)) {
      cw->rect.left += dx;
      cw->rect.right += dx;
      cw->rect.top += dy;
      cw->rect.bottom += dy;
      offset_children(*cw, dx, dy);
    }
  }
}
}  // namespace win::detail

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = find_window(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  int new_left = old.left, new_top = old.top;
  if (!(flags & SWP_NOMOVE)) {
    POINT p{x, y};
    // A child's position arrives relative to its parent's client area, while rectangles are kept
    // in screen coordinates.
    if (is_child_window(*w)) ClientToScreen(w->parent, &p);
    new_left = p.x;
    new_top = p.y;
  }
  int new_w = old.right - old.left, new_h = old.bottom - old.top;
  if (!(flags & SWP_NOSIZE)) {
    new_w = std::max(0, cx);
    new_h = std::max(0, cy);
  }
  bool moved = new_left != old.left || new_top != old.top;
  bool sized = new_w != old.right - old.left || new_h != old.bottom - old.top;
  RECT old_client{};
  // Must be taken before w->rect changes, because the repaint below compares the two client sizes.
  GetClientRect(hwnd, &old_client);
  w->rect = RECT{new_left, new_top, new_left + new_w, new_top + new_h};
  offset_children(*w, new_left - old.left, new_top - old.top);
  if (!(flags & SWP_NOZORDER) && insert_after == HWND_TOP) BringWindowToTop(hwnd);
  if (sized) {
    RECT c{};
    GetClientRect(hwnd, &c);
    if (!(flags & SWP_NOREDRAW)) {
      UINT cs = w->cls ? w->cls->style : 0;
      // A class may ask for a full repaint when the width or height changes. Otherwise only the
      // new strips are painted: growing from 100 × 50 to 120 × 60 marks x 100 to 120 over the full
      // height and y 50 to 60 over the full width. Shrinking marks nothing.
      bool whole = ((cs & CS_HREDRAW) && c.right != old_client.right) ||
                   ((cs & CS_VREDRAW) && c.bottom != old_client.bottom);
      if (whole) {
        invalidate(*w, nullptr, true, false);
      } else {
        if (c.right > old_client.right) {
          RECT r{old_client.right, 0, c.right, c.bottom};
          invalidate(*w, &r, true, false);
        }
        if (c.bottom > old_client.bottom) {
          RECT r{0, old_client.bottom, c.right, c.bottom};
          invalidate(*w, &r, true, false);
        }
      }
    }
  }
  if (moved) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    if (is_child_window(*w)) ScreenToClient(w->parent, &origin);
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
  }
  // The WM_MOVE handler may have destroyed the window.
  if (sized && find_window(hwnd)) {
    RECT c{};
    GetClientRect(hwnd, &c);
    Window* ww = find_window(hwnd);
    SendMessage(hwnd, WM_SIZE, ww->minimized ? SIZE_MINIMIZED : ww->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
  }
  if (find_window(hwnd)) {
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  }
  notify_change();
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // The null handle passed as insert_after means HWND_TOP, so without SWP_NOZORDER a move would
  // also raise the window.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void ClientToScreen(HWND hwnd, LPPOINT point) {
  Window* w = find_window(hwnd);
  if (!w || !point) return;
  RECT c = client_rect_screen(*w);
  point->x += c.left;
  point->y += c.top;
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
  Window* w = find_window(hwnd);
  if (!w || !point) return;
  RECT c = client_rect_screen(*w);
  point->x -= c.left;
  point->y -= c.top;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  // One offset serves all points; a null window stands for the screen. With client areas at (100,
  // 50) and (30, 20) it is (70, 30), so (5, 5) becomes (75, 35).
  POINT o{0, 0};
  if (from) ClientToScreen(from, &o);
  if (to) ScreenToClient(to, &o);
  for (UINT i = 0; i < count; ++i) {
    points[i].x += o.x;
    points[i].y += o.y;
  }
  return MAKELONG(static_cast<WORD>(o.x), static_cast<WORD>(o.y));
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style) {
  if (!rect) return FALSE;
  // The reverse of client_rect_screen: it grows a client rectangle by the same insets, so a window
  // made with the result has the wanted client size.
  RECT in = nonclient_insets(style, ex_style, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// ---------------------------------------------------------------------------
// Text and window data.

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!find_window(hwnd)) return 0;
  // Asked by message, not read from w->text, so that a window procedure can supply its own text.
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  if (!find_window(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!find_window(hwnd)) return FALSE;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

static LONG_PTR read_extra(const Window& w, int index, int bytes) {
  // The whole value must lie inside the extra bytes: with 4 of them, a LONG fits only at index 0
  // and a WORD at 0 to 2. Anything else reads as 0, and write_extra ignores it.
  if (index < 0 || static_cast<std::size_t>(index + bytes) > w.extra.size()) return 0;
  if (bytes == 2) {
    WORD v;
    std::memcpy(&v, &w.extra[static_cast<std::size_t>(index)], 2);
    return v;
  }
  LONG v;
  // Copied byte by byte, since the index need not be aligned for the type.
  std::memcpy(&v, &w.extra[static_cast<std::size_t>(index)], 4);
  return v;
}

static void write_extra(Window& w, int index, int bytes, LONG_PTR value) {
  if (index < 0 || static_cast<std::size_t>(index + bytes) > w.extra.size()) return;
  if (bytes == 2) {
    WORD v = static_cast<WORD>(value);
    std::memcpy(&w.extra[static_cast<std::size_t>(index)], &v, 2);
  } else {
    LONG v = static_cast<LONG>(value);
    std::memcpy(&w.extra[static_cast<std::size_t>(index)], &v, 4);
  }
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  // In a dialog these offsets belong to the dialog's own fields and hide any extra bytes at the
  // same place. The GWL_ indices are negative and pass by.
  if (w->dialog && index >= 0) {
    if (index == DWL_MSGRESULT) return w->dialog->msg_result;
    if (index == DWL_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dialog->proc);
    if (index == DWL_USER) return w->dialog->user;
  }
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(is_child_window(*w) ? w->parent : w->owner);
    case GWL_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    case GWL_USERDATA: return w->user_data;
    default: return read_extra(*w, index, 4);
  }
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  // Read before the change, through the same mapping of indices, so that the caller can restore it
  // later.
  LONG_PTR old = GetWindowLong(hwnd, index);
  if (w->dialog && index >= 0 && (index == DWL_MSGRESULT || index == DWL_DLGPROC || index == DWL_USER)) {
    if (index == DWL_MSGRESULT) w->dialog->msg_result = value;
    if (index == DWL_DLGPROC) w->dialog->proc = reinterpret_cast<DLGPROC>(value);
    if (index == DWL_USER) w->dialog->user = value;
    return old;
  }
  switch (index) {
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWL_ID: w->id = static_cast<int>(value); break;
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->ex_style = static_cast<DWORD>(value); break;
    case GWL_USERDATA: w->user_data = value; break;
    case GWL_HWNDPARENT:
      // For a child this changes nothing; SetParent is the way to move it.
      if (!is_child_window(*w)) w->owner = reinterpret_cast<HWND>(value);
      break;
    default: write_extra(*w, index, 4, value); break;
  }
  notify_change();
  return old;
}

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  if (index == GWW_ID) return static_cast<WORD>(w->id);
  return static_cast<WORD>(read_extra(*w, index, 2));
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  WORD old = GetWindowWord(hwnd, index);
  if (index == GWW_ID)
    w->id = value;
  else
    write_extra(*w, index, 2, value);
  return old;
}

// ---------------------------------------------------------------------------
// The tree.

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = find_window(hwnd);
  if (!w) return nullptr;
  auto& k = kernel();
  if (relation == GW_OWNER) return is_child_window(*w) ? nullptr : w->owner;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  // Siblings, listed top first.
  std::vector<HWND> siblings;
  if (is_child_window(*w)) {
    siblings = sibling_list(*w);
  } else {
    // Turned round, because top_level has its topmost window last. Children lists already start
    // with theirs.
    siblings.assign(k.top_level.rbegin(), k.top_level.rend());
  }
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  if (it == siblings.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return std::next(it) == siblings.end() ? nullptr : *std::next(it);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *std::prev(it);
    default: return nullptr;
  }
}

HWND GetParent(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w) return nullptr;
  return is_child_window(*w) ? w->parent : w->owner;
}

HWND SetParent(HWND hwnd, HWND parent) {
  Window* w = find_window(hwnd);
  Window* p = find_window(parent);
  if (!w || !p || !is_child_window(*w)) return nullptr;
  HWND old = w->parent;
  auto& s = sibling_list(*w);
  // Has to come before w->parent changes, because sibling_list follows that link to find the list.
  // The window then joins the end of the new list, below its new siblings.
  s.erase(std::remove(s.begin(), s.end(), hwnd), s.end());
  w->parent = parent;
  p->children.push_back(hwnd);
  notify_change();
  return old;
}

HWND GetDesktopWindow() { return nullptr; }

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    auto& k = kernel();
    return k.top_level.empty() ? nullptr : k.top_level.back();
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT relation) { return GetWindow(hwnd, relation); }

// Right and bottom edges lie outside, so two windows side by side never both claim a point.
static bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

static HWND deepest_at(HWND hwnd, POINT p) {
  Window* w = find_window(hwnd);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window* cw = find_window(c);
    // The first visible child at the point wins and the search goes on inside it; its siblings
    // below are not tried. Disabled windows count too.
    if (cw && (cw->style & WS_VISIBLE) && contains(cw->rect, p)) return deepest_at(c, p);
  }
  return hwnd;
}

HWND WindowFromPoint(POINT point) {
  auto& k = kernel();
  for (auto it = k.top_level.rbegin(); it != k.top_level.rend(); ++it) {
    Window* w = find_window(*it);
    if (w && (w->style & WS_VISIBLE) && contains(w->rect, point)) return deepest_at(*it, point);
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Window* w = find_window(parent);
  if (!w) return nullptr;
  POINT s = point;
  // Child rectangles are in screen coordinates, so the point is converted for them; the last test
  // uses the original, as a client rectangle starts at (0, 0). Unlike WindowFromPoint, this looks
  // at direct children only and includes hidden ones.
  ClientToScreen(parent, &s);
  for (HWND c : w->children) {
    Window* cw = find_window(c);
    if (cw && contains(cw->rect, s)) return c;
  }
  RECT r{};
  GetClientRect(parent, &r);
  return contains(r, point) ? parent : nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  auto& k = kernel();
  // A copy, since the callback may create, raise or destroy windows. Those destroyed in the
  // meantime are skipped.
  std::vector<HWND> list(k.top_level.rbegin(), k.top_level.rend());
  for (HWND h : list)
    if (find_window(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

static bool enum_children(HWND parent, WNDENUMPROC proc, LPARAM param) {
  Window* w = find_window(parent);
  if (!w) return true;
  // A window comes before its own children, and those before its next sibling. A false from the
  // callback ends the whole walk, at whatever depth.
  for (HWND c : std::vector<HWND>(w->children)) {
    if (!find_window(c)) continue;
    if (!proc(c, param)) return false;
    if (!enum_children(c, proc, param)) return false;
  }
  return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  return enum_children(parent, proc, param) ? TRUE : FALSE;
}

LONG_PTR GetClassLong(HWND hwnd, int index) {
  Window* w = find_window(hwnd);
  if (!w || !w->cls) return 0;
  switch (index) {
    case GCW_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(w->cls->background);
    case GCW_HCURSOR: return reinterpret_cast<LONG_PTR>(w->cls->cursor);
    case GCW_HICON: return reinterpret_cast<LONG_PTR>(w->cls->icon);
    case GCW_STYLE: return static_cast<LONG_PTR>(w->cls->style);
    case GCL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->cls->proc);
    default: return 0;
  }
}

LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value) {
  Window* w = find_window(hwnd);
  if (!w || !w->cls) return 0;
  // The class is shared, so a change reaches every window of it. The exception is the procedure:
  // each window copied its own at creation, so a new GCL_WNDPROC serves only windows made later.
  LONG_PTR old = GetClassLong(hwnd, index);
  switch (index) {
    case GCW_HBRBACKGROUND: w->cls->background = reinterpret_cast<HBRUSH>(value); break;
    case GCW_HCURSOR: w->cls->cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCW_HICON: w->cls->icon = reinterpret_cast<HICON>(value); break;
    case GCW_STYLE: w->cls->style = static_cast<UINT>(value); break;
    case GCL_WNDPROC: w->cls->proc = reinterpret_cast<WNDPROC>(value); break;
    default: return 0;
  }
  notify_change();
  return old;
}

WORD GetClassWord(HWND hwnd, int index) { return static_cast<WORD>(GetClassLong(hwnd, index)); }
