// Update regions and WM_PAINT: InvalidateRect, ValidateRect, UpdateWindow,
// BeginPaint and EndPaint, and the picture each window keeps of what it drew.
//
// The update region is kept as its bounding rectangle. A BeginPaint whose
// update rectangle covers the whole client area starts a new picture; a
// partial repaint adds to the old one.
#include <algorithm>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

// Tracks which windows need painting and records what each one draws. Invalidation grows a
// window's update rectangle and sets needs_paint, while a kernel-wide count of such windows lets
// the search for the next one stop early. BeginPaint takes over the rectangle, resets the state
// and trims the stored picture before new drawing arrives through add_draw_op. The first
// background_ops entries of a picture are its erased background, which a repaint without erasing
// keeps.
constexpr std::size_t kPictureLimit = 4096;

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Empty rectangles are skipped rather than merged; otherwise {0,0,0,0} with {50,50,60,60} would
// stretch to the origin.
RECT unite(const RECT& a, const RECT& b) {
  if (empty(a)) return b;
  if (empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (empty(r)) return RECT{0, 0, 0, 0};
  return r;
}

// Depth first, a parent before its children. A hidden window rules out its whole subtree.
Window* paint_candidate(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (w->needs_paint) return w;
  for (HWND c : w->children)
    if (Window* f = paint_candidate(c)) return f;
  return nullptr;
}

}  // namespace

void invalidate(Window& w, const RECT* client_rect, bool erase, bool children) {
  if (!IsWindowVisible(w.handle)) return;
  RECT client{};
  GetClientRect(w.handle, &client);
  RECT r = client_rect ? intersect(*client_rect, client) : client;
  if (!empty(r)) {
    w.update = unite(w.update, r);
    set_needs_paint(w, true);
    if (erase) w.needs_erase = true;
  } else if (!client_rect && empty(client)) {
    // A window without a client area still gets its WM_PAINT (owner-drawn buttons of size 0 ...).
    set_needs_paint(w, true);
  }
  // Children are repainted too unless the parent clips them out, because its drawing would
  // otherwise cover them.
  if (children || !(w.style & WS_CLIPCHILDREN)) {
    RECT screen = client_rect_screen(w);
    // The area is moved from client to screen coordinates, in which the child rectangles are
    // compared.
    RECT area{screen.left + r.left, screen.top + r.top, screen.left + r.right, screen.top + r.bottom};
    for (HWND c : w.children) {
      Window* cw = find_window(c);
      if (!cw) continue;
      RECT overlap = intersect(area, cw->rect);
      // With children set, even a child outside the area is invalidated. Each child reached is
      // invalidated whole, not just its overlap.
      if (empty(overlap) && !children) continue;
      invalidate(*cw, nullptr, erase, children);
    }
  }
}

void set_needs_paint(Window& w, bool on) {
  // Counting only real changes keeps windows_to_paint exact, so needs_paint must not be written
  // anywhere else.
  if (w.needs_paint == on) return;
  w.needs_paint = on;
  auto& k = kernel();
  if (on) ++k.windows_to_paint;
  else --k.windows_to_paint;
}

Window* next_window_to_paint(HWND filter) {
  auto& k = kernel();
  if (k.windows_to_paint == 0) return nullptr;
  if (filter) return paint_candidate(filter);
  for (auto it = k.top_level.rbegin(); it != k.top_level.rend(); ++it)
    if (Window* w = paint_candidate(*it)) return w;
  return nullptr;
}

void clear_picture(Window& w) {
  if (w.picture.empty()) return;
  w.picture.clear();
  notify_change();
}

void add_draw_op(HWND hwnd, frontend::DrawOp op) {
  Window* w = find_window(hwnd);
  if (!w) return;
  if (w->picture.size() >= kPictureLimit) {  // drawing outside WM_PAINT, endlessly: keep the newer half
    w->picture.erase(w->picture.begin(), w->picture.begin() + static_cast<std::ptrdiff_t>(kPictureLimit / 2));
    // The dropped half took the front of the picture with it, so the old count no longer marks the
    // background.
    w->background_ops = 0;
  }
  w->picture.push_back(std::move(op));
  notify_change();
}

}  // namespace win::detail

using namespace win::detail;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    for (HWND h : std::vector<HWND>(kernel().top_level))
      if (Window* w = find_window(h)) invalidate(*w, nullptr, erase != FALSE, true);
    return TRUE;
  }
  Window* w = find_window(hwnd);
  if (!w) return FALSE;
  invalidate(*w, rect, erase != FALSE, false);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = find_window(hwnd);
  if (!w) return FALSE;
  // With only a bounding rectangle kept, a part cannot be subtracted. A rectangle that does not
  // cover the whole update area changes nothing, yet the call returns TRUE.
  if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top && rect->right >= w->update.right &&
                rect->bottom >= w->update.bottom)) {
    set_needs_paint(*w, false);
    w->needs_erase = false;
    w->update = RECT{0, 0, 0, 0};
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  Window* w = find_window(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->needs_paint ? w->update : RECT{0, 0, 0, 0};
  return w->needs_paint ? TRUE : FALSE;
}

static void update_tree(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return;
  if (w->needs_paint) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
    // The WM_PAINT handler may have destroyed the window, so it is looked up again. Clearing the
    // flag here stops a handler that never called BeginPaint from being asked again and again.
    if ((w = find_window(hwnd))) {
      set_needs_paint(*w, false);
      w->needs_erase = false;
    }
  }
  // Iterates over a copy, as painting a child can change the parent's child list.
  if ((w = find_window(hwnd)))
    for (HWND c : std::vector<HWND>(w->children)) update_tree(c);
}

BOOL UpdateWindow(HWND hwnd) {
  if (!find_window(hwnd)) return FALSE;
  update_tree(hwnd);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* w = find_window(hwnd);
  if (!w || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT update = w->needs_paint ? w->update : RECT{0, 0, 0, 0};
  // An empty client area counts as wholly covered. For a 200 by 100 client, the update rectangle
  // must reach from 0,0 to 200,100.
  bool whole = w->needs_paint && (empty(client) || (update.left <= 0 && update.top <= 0 &&
                                                    update.right >= client.right && update.bottom >= client.bottom));
  bool erase = w->needs_erase;
  // The state is reset before any message goes out, so an invalidation made while painting starts
  // a new rectangle.
  set_needs_paint(*w, false);
  w->needs_erase = false;
  w->update = RECT{0, 0, 0, 0};
  if (whole) {
    // Without erasing, the old background stays on the screen under the new drawing.
    if (erase || w->background_ops > w->picture.size()) {
      clear_picture(*w);
      w->background_ops = 0;
    } else if (w->picture.size() > w->background_ops) {
      // Keeps the background and drops the rest: with 3 background operations out of 40, the first
      // 3 remain.
      w->picture.resize(w->background_ops);
      notify_change();
    }
  }
  HDC dc = GetDC(hwnd);
  paint->hdc = dc;
  paint->rcPaint = update;
  paint->fErase = TRUE;
  if (erase) {
    std::size_t before = w->picture.size();
    // A nonzero answer means the handler erased the background, so fErase tells the painter that
    // nothing is left to erase.
    paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    // Whatever the erase message drew becomes the background count. After a partial repaint those
    // operations are not at the front of the picture, so the count is left alone.
    if (whole && (w = find_window(hwnd))) w->background_ops = w->picture.size() - before;
  }
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  // Only the device context is left to release, as BeginPaint has already reset the update state.
  if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}
