// GDI: device contexts, pens, brushes, fonts and bitmaps, and the drawing
// calls, each recorded as an operation of the window's picture (client
// coordinates) for the front end to draw.
//
// Text uses a fixed metric of the system font: every character 8 pixels wide
// and 16 high. Only MM_TEXT maps; other mapping modes are kept but map the same.
#include <algorithm>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

// One more than SYSTEM_FIXED_FONT, which is 16 and the highest index that reset_gdi fills.
constexpr int kStockCount = 17;
// Handles by stock number, null until reset_gdi has run. new_dc takes its default pen, brush and
// font from here, so the reset must come before the first DC.
HGDIOBJ g_stock[kStockCount];

// Creates an object owned by the kernel's map and returns a borrowed pointer, which stays valid
// until the entry is erased. The handle is just the map key. new_dc draws from the same counter,
// so a DC and an object do not share a number, and the counter has to start above 32 because
// gdi_object reads smaller values as system brushes.
GdiObject* new_object(ObjectKind kind, HGDIOBJ* handle) {
  auto& k = kernel();
  auto o = std::make_unique<GdiObject>();
  o->kind = kind;
  GdiObject* raw = o.get();
  std::uintptr_t h = k.next_gdi;
  k.next_gdi += 4;
  k.gdi_objects.emplace(h, std::move(o));
  if (handle) *handle = reinterpret_cast<HGDIOBJ>(h);
  return raw;
}

// Brushes given as (HBRUSH)(COLOR_xxx + 1).
GdiObject* system_brush(std::uintptr_t value) {
  // These brushes live outside the object map and are shared by everyone who asks for the same
  // colour. Each lookup refreshes the colour, so a DC that already holds the pointer sees the new
  // value too.
  static GdiObject brushes[32];
  int index = static_cast<int>(value) - 1;
  // Value 1 is colour index 0. COLOR_BTNHIGHLIGHT is 20, so 21 is the last value that gives a
  // brush, and 22 to 32 give null.
  if (index < 0 || index > COLOR_BTNHIGHLIGHT) return nullptr;
  GdiObject& b = brushes[index];
  b.kind = ObjectKind::brush;
  // Marked as stock so that DeleteObject refuses it.
  b.stock = true;
  b.sys_color = index;
  b.color = GetSysColor(index);
  return &b;
}

// The drawing and attribute functions resolve their handle here, so a released, deleted or null
// handle ends in their failure result instead of a stale pointer.
DeviceContext* find_dc(HDC dc) {
  auto& k = kernel();
  auto it = k.dcs.find(reinterpret_cast<std::uintptr_t>(dc));
  return it == k.dcs.end() ? nullptr : it->second.get();
}

// Subtracts the window origin and adds the viewport origin; the mapping mode plays no part. With
// origins (10, 20) and (5, 5), the logical point (12, 25) becomes (7, 10).
POINT to_device(const DeviceContext& dc, int x, int y) {
  return POINT{x - dc.window_org.x + dc.viewport_org.x, y - dc.window_org.y + dc.viewport_org.y};
}

// Converts the two corners without sorting them, so a reversed rectangle stays reversed. LineTo
// depends on this for its direction.
RECT to_device(const DeviceContext& dc, int l, int t, int r, int b) {
  POINT a = to_device(dc, l, t), c = to_device(dc, r, b);
  return RECT{a.x, a.y, c.x, c.y};
}

// Copies the DC's current attributes by value, so that later changes to the DC, or deleting its
// pen, do not alter what was already recorded. Callers then override the fields that their
// operation sets differently.
frontend::DrawOp base_op(const DeviceContext& dc, frontend::DrawOp::Kind kind) {
  frontend::DrawOp op;
  op.kind = kind;
  if (dc.pen) {
    op.pen = dc.pen->color;
    op.pen_null = dc.pen->null_style;
  }
  if (dc.brush) {
    op.brush = dc.brush->color;
    op.brush_null = dc.brush->null_style;
  }
  op.text_color = dc.text_color;
  op.back_color = dc.back_color;
  op.back_opaque = dc.back_mode == OPAQUE;
  op.font = dc.font ? dc.font->font_name : "System";
  op.clipped = dc.clipped;
  op.clip = dc.clip;
  return op;
}

RECT intersect_rects(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet collapse to zero size instead of turning inside out: {0, 0, 10,
  // 10} and {20, 0, 30, 10} give {20, 0, 20, 10}.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Records an operation when the DC draws on a window.
void record(const DeviceContext& dc, frontend::DrawOp op) {
  // Drawing on a memory DC, or on a DC obtained for no window, is dropped without an error. The
  // drawing calls still report success.
  if (dc.memory || !dc.window) return;
  add_draw_op(dc.window, std::move(op));
}

// Visible characters of text with DrawText's mnemonic rule ("&&" shows "&").
int visible_length(const std::string& s, bool prefix) {
  // With the prefix rule "&File" counts 4 and "A&&B" counts 3, and a lone ampersand at the end
  // counts nothing.
  if (!prefix) return static_cast<int>(s.size());
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    else if (s[i] == '&') continue;
    ++n;
  }
  return n;
}

// The lines DrawText lays out: breaks at CR, LF, CR LF; with word breaks,
// paragraphs wrap at blanks to the width (a word longer than it stays whole).
std::vector<std::string> layout_lines(const std::string& text, UINT format, int width_px) {
  std::vector<std::string> paragraphs;
  // A single line keeps any CR and LF inside it as ordinary characters, so the result is one line
  // whatever the text holds.
  if (format & DT_SINGLELINE) {
    paragraphs.push_back(text);
  } else {
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\r' || c == '\n') {
        paragraphs.push_back(cur);
        cur.clear();
        // CR LF is one break, so its LF is skipped. LF CR would count as two.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        cur += c;
      }
    }
    // Text after the last break forms a paragraph even when it is empty: "a\n" gives two lines,
    // and an empty text gives one.
    paragraphs.push_back(cur);
  }
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return paragraphs;
  bool prefix = !(format & DT_NOPREFIX);
  // A width of 50 pixels allows 6 characters. The lower bound of 1 covers rectangles narrower than
  // one character or with a negative width.
  int max_chars = std::max(1, width_px / kCharWidth);
  std::vector<std::string> lines;
  for (const std::string& p : paragraphs) {
    std::string line;
    std::size_t i = 0;
    if (p.empty()) {
      lines.push_back("");
      continue;
    }
    while (i < p.size()) {
      std::size_t j = i;
      while (j < p.size() && p[j] != ' ') ++j;
      std::string word = p.substr(i, j - i);
      std::string candidate = line.empty() ? word : line + " " + word;
      // The test for an empty line lets a word that is too long stand alone instead of pushing out
      // an empty line. With room for 6 characters, "one two three" becomes "one", "two" and
      // "three", because "one two" already needs 7.
      if (!line.empty() && visible_length(candidate, prefix) > max_chars) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      i = j;
      while (i < p.size() && p[i] == ' ') ++i;
      // Joining the next word supplies one blank, so only the surplus is added here: three blanks
      // in the text add two now. When they do not fit within the width they are dropped.
      if (i > j + 1 && !line.empty()) {
        // Several blanks inside a line are kept as written.
        std::string blanks(i - j - 1, ' ');
        if (visible_length(line + " " + blanks, prefix) <= max_chars) line += blanks;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

GdiObject* gdi_object(HGDIOBJ handle) {
  auto value = reinterpret_cast<std::uintptr_t>(handle);
  // Small values stand for COLOR_xxx + 1 and are never looked up in the map. Any pointer returned
  // from here is borrowed, and one from the map dies with DeleteObject or reset_gdi.
  if (value > 0 && value <= 32) return system_brush(value);
  auto& k = kernel();
  auto it = k.gdi_objects.find(value);
  return it == k.gdi_objects.end() ? nullptr : it->second.get();
}

// Drops every DC still open on a window, after which the program's handles to them no longer
// resolve. Memory DCs have a null window, so a null hwnd would match those as well.
void release_window_dcs(HWND hwnd) {
  auto& k = kernel();
  for (auto it = k.dcs.begin(); it != k.dcs.end();) {
    if (it->second->window == hwnd)
      it = k.dcs.erase(it);
    else
      ++it;
  }
}

void reset_gdi() {
  auto& k = kernel();
  // The DCs go first because they hold plain pointers to the objects cleared next.
  k.dcs.clear();
  k.gdi_objects.clear();
  auto make = [&](int index, ObjectKind kind, COLORREF color, bool null_style) {
    HGDIOBJ h;
    GdiObject* o = new_object(kind, &h);
    o->stock = true;
    o->color = color;
    o->null_style = null_style;
    g_stock[index] = h;
    return o;
  };
  // Numbers that get no object below, such as 15, stay null, and GetStockObject then returns null
  // for them.
  for (auto& s : g_stock) s = nullptr;
  make(WHITE_BRUSH, ObjectKind::brush, RGB(255, 255, 255), false);
  make(LTGRAY_BRUSH, ObjectKind::brush, RGB(192, 192, 192), false);
  make(GRAY_BRUSH, ObjectKind::brush, RGB(128, 128, 128), false);
  make(DKGRAY_BRUSH, ObjectKind::brush, RGB(64, 64, 64), false);
  make(BLACK_BRUSH, ObjectKind::brush, RGB(0, 0, 0), false);
  make(NULL_BRUSH, ObjectKind::brush, 0, true);
  make(WHITE_PEN, ObjectKind::pen, RGB(255, 255, 255), false);
  make(BLACK_PEN, ObjectKind::pen, RGB(0, 0, 0), false);
  make(NULL_PEN, ObjectKind::pen, 0, true);
  for (int f : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT}) {
    GdiObject* o = make(f, ObjectKind::font, 0, false);
    o->font_name = f == SYSTEM_FONT ? "System" : (f == SYSTEM_FIXED_FONT || f == OEM_FIXED_FONT) ? "Fixedsys" : "System";
  }
  GdiObject* bm = make(9, ObjectKind::bitmap, 0, false);  // the 1 × 1 bitmap of a fresh memory DC
  bm->width = bm->height = 1;
}

}  // namespace win::detail

using namespace win::detail;

HGDIOBJ GetStockObject(int object) {
  if (object < 0 || object >= kStockCount) return nullptr;
  return g_stock[object];
}

// Every call makes a separate DC with default attributes, so nothing set on an earlier DC of the
// same window carries over.
static HDC new_dc(HWND hwnd, bool memory) {
  auto& k = kernel();
  auto dc = std::make_unique<DeviceContext>();
  std::uintptr_t h = k.next_gdi;
  k.next_gdi += 4;
  dc->handle = reinterpret_cast<HDC>(h);
  dc->window = hwnd;
  dc->memory = memory;
  dc->pen = gdi_object(GetStockObject(BLACK_PEN));
  dc->brush = gdi_object(GetStockObject(WHITE_BRUSH));
  dc->font = gdi_object(GetStockObject(SYSTEM_FONT));
  // Only memory DCs have a bitmap selected. StretchBlt relies on this when it looks for something
  // to copy.
  dc->bitmap = memory ? gdi_object(g_stock[9]) : nullptr;
  HDC handle = dc->handle;
  k.dcs.emplace(h, std::move(dc));
  return handle;
}

HDC GetDC(HWND hwnd) {
  // A null hwnd is accepted: such a DC can hold attributes and convert points, but record discards
  // what is drawn on it.
  if (hwnd && !find_window(hwnd)) return nullptr;
  return new_dc(hwnd, false);
}

// Same as GetDC, so coordinates count from the client area here as well, not from the window's
// frame.
HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND, HDC dc) {
  auto& k = kernel();
  DeviceContext* d = find_dc(dc);
  // The window argument is ignored, and memory DCs are turned away here; DeleteDC is what ends
  // those.
  if (!d || d->memory) return 0;
  k.dcs.erase(reinterpret_cast<std::uintptr_t>(dc));
  return 1;
}

HDC CreateCompatibleDC(HDC) { return new_dc(nullptr, true); }

BOOL DeleteDC(HDC dc) {
  auto& k = kernel();
  if (!find_dc(dc)) return FALSE;
  k.dcs.erase(reinterpret_cast<std::uintptr_t>(dc));
  return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  HGDIOBJ h;
  GdiObject* o = new_object(ObjectKind::pen, &h);
  o->pen_style = style;
  // A width of 0 is stored as 1. Style and width are kept only for GetObject, while drawing
  // operations carry just the colour and whether the pen is null.
  o->pen_width = std::max(1, width);
  o->color = color;
  o->null_style = static_cast<UINT>(style) == PS_NULL;
  return static_cast<HPEN>(h);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  HGDIOBJ h;
  GdiObject* o = new_object(ObjectKind::brush, &h);
  o->color = color;
  return static_cast<HBRUSH>(h);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  HBRUSH h = CreateSolidBrush(brush->lbColor);
  // Every style other than BS_NULL becomes a solid brush in lbColor, including hatched and pattern
  // brushes.
  if (brush->lbStyle == BS_NULL) gdi_object(h)->null_style = true;
  return h;
}

// Stores only the size, with negative values raised to 0. No pixels are kept, so such a bitmap has
// no image for StretchBlt to copy.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  HGDIOBJ h;
  GdiObject* o = new_object(ObjectKind::bitmap, &h);
  o->width = std::max(0, width);
  o->height = std::max(0, height);
  return static_cast<HBITMAP>(h);
}

// The planes, bit depth and initial bits are ignored, so the result is the same as a blank bitmap
// of that size.
HBITMAP CreateBitmap(int width, int height, UINT, UINT, const void*) { return CreateCompatibleBitmap(nullptr, width, height); }

HBITMAP LoadBitmap(HINSTANCE, LPCSTR name) {
  auto* res = kernel().resources;
  if (!res) return nullptr;
  const win::res::Image* image = find_image(res->bitmaps, res->bitmap_count, name);
  if (!image) return nullptr;
  HGDIOBJ h;
  GdiObject* o = new_object(ObjectKind::bitmap, &h);
  // The image stays in the program's resource table, which must outlive this object. Each call
  // creates a new object, even for the same name.
  o->image = image;
  o->width = image->width;
  o->height = image->height;
  return static_cast<HBITMAP>(h);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = find_dc(dc);
  GdiObject* o = gdi_object(object);
  if (!d || !o) return nullptr;
  // A DC stores pointers, so the old handle has to be found again. A system brush gets it from its
  // colour index, where index 5 gives handle 6, and other objects are searched for in the map.
  auto handle_of = [](GdiObject* obj) -> HGDIOBJ {
    if (!obj) return nullptr;
    if (obj->sys_color >= 0) return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(obj->sys_color + 1));
    for (auto& [h, p] : kernel().gdi_objects)
      if (p.get() == obj) return reinterpret_cast<HGDIOBJ>(h);
    return nullptr;
  };
  GdiObject** slot = nullptr;
  switch (o->kind) {
    case ObjectKind::pen: slot = &d->pen; break;
    case ObjectKind::brush: slot = &d->brush; break;
    case ObjectKind::font: slot = &d->font; break;
    case ObjectKind::bitmap:
      // Bitmaps can only be selected into a memory DC; on a window DC the call fails and changes
      // nothing.
      if (!d->memory) return nullptr;
      slot = &d->bitmap;
      break;
  }
  // Taken before the slot is overwritten, since callers select this handle back when they have
  // finished drawing.
  HGDIOBJ previous = handle_of(*slot);
  *slot = o;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto& k = kernel();
  GdiObject* o = gdi_object(object);
  if (!o || o->stock) return FALSE;
  // DCs refer to objects by plain pointer, so deleting one that is still selected would leave that
  // pointer dangling. The program has to select another object first and then delete.
  auto holds = [o](const DeviceContext& d) { return d.pen == o || d.brush == o || d.font == o || d.bitmap == o; };
  for (auto& [h, d] : k.dcs) {
    if (holds(*d)) return FALSE;
    for (const DeviceContext& saved : d->saved)
      if (holds(saved)) return FALSE;  // RestoreDC would bring it back
  }
  k.gdi_objects.erase(reinterpret_cast<std::uintptr_t>(object));
  return TRUE;
}

int GetObject(HGDIOBJ object, int size, LPVOID out) {
  GdiObject* o = gdi_object(object);
  if (!o || !out) return 0;
  switch (o->kind) {
    case ObjectKind::bitmap: {
      BITMAP bm{};
      bm.bmWidth = o->width;
      bm.bmHeight = o->height;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = 4;
      // A row of 4-bit pixels is rounded up to whole 16-bit words: a width of 5 needs 20 bits,
      // which makes 2 words or 4 bytes.
      bm.bmWidthBytes = ((o->width * 4 + 15) / 16) * 2;
      // A buffer smaller than the structure receives only its first bytes, and the return value
      // says how many.
      int n = std::min<int>(size, static_cast<int>(sizeof bm));
      std::memcpy(out, &bm, static_cast<std::size_t>(std::max(0, n)));
      return n;
    }
    case ObjectKind::pen: {
      // A null pen reports PS_NULL, whatever else was stored with it.
      LOGPEN lp{static_cast<UINT>(o->null_style ? PS_NULL : o->pen_style), POINT{o->pen_width, 0}, o->color};
      int n = std::min<int>(size, static_cast<int>(sizeof lp));
      std::memcpy(out, &lp, static_cast<std::size_t>(std::max(0, n)));
      return n;
    }
    case ObjectKind::brush: {
      LOGBRUSH lb{o->null_style ? BS_NULL : BS_SOLID, o->color, 0};
      int n = std::min<int>(size, static_cast<int>(sizeof lb));
      std::memcpy(out, &lb, static_cast<std::size_t>(std::max(0, n)));
      return n;
    }
    // Fonts are not described, so the caller gets 0, just as for an unknown handle.
    case ObjectKind::font: return 0;
  }
  return 0;
}

// Returns the previous colour so that the caller can put it back. The 0 for an unknown DC looks
// the same as black.
COLORREF SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* d = find_dc(dc);
  if (!d) return 0;
  COLORREF old = d->text_color;
  d->text_color = color;
  return old;
}
COLORREF GetTextColor(HDC dc) {
  DeviceContext* d = find_dc(dc);
  return d ? d->text_color : 0;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* d = find_dc(dc);
  if (!d) return 0;
  COLORREF old = d->back_color;
  d->back_color = color;
  return old;
}
COLORREF GetBkColor(HDC dc) {
  DeviceContext* d = find_dc(dc);
  return d ? d->back_color : 0;
}
int SetBkMode(HDC dc, int mode) {
  DeviceContext* d = find_dc(dc);
  if (!d) return 0;
  int old = d->back_mode;
  d->back_mode = mode;
  return old;
}
int GetBkMode(HDC dc) {
  DeviceContext* d = find_dc(dc);
  return d ? d->back_mode : 0;
}
int SetMapMode(HDC dc, int mode) {
  DeviceContext* d = find_dc(dc);
  // Valid modes start at 1, so a result of 0 can only mean failure. The mode is remembered and
  // handed back, but to_device does not consult it.
  if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = d->map_mode;
  d->map_mode = mode;
  return old;
}
int GetMapMode(HDC dc) {
  DeviceContext* d = find_dc(dc);
  return d ? d->map_mode : 0;
}

BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
  DeviceContext* d = find_dc(dc);
  if (!d || !points) return FALSE;
  for (int i = 0; i < count; ++i) {
    // The inverse of to_device: with origins (10, 20) and (5, 5), the point (7, 10) goes back to
    // (12, 25).
    points[i].x += d->window_org.x - d->viewport_org.x;
    points[i].y += d->window_org.y - d->viewport_org.y;
  }
  return TRUE;
}

BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
  DeviceContext* d = find_dc(dc);
  if (!d || !points) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = to_device(*d, points[i].x, points[i].y);
  return TRUE;
}

DWORD SetWindowOrg(HDC dc, int x, int y) {
  DeviceContext* d = find_dc(dc);
  if (!d) return 0;
  POINT old = d->window_org;
  // A clip rectangle set earlier does not move with the origin, because it is stored already
  // converted.
  d->window_org = POINT{x, y};
  // Returns the old origin with x in the low and y in the high word, each cut to 16 bits: (-1, 2)
  // comes back as 0x0002FFFF. An old origin of (0, 0) cannot be told from failure.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

DWORD SetViewportOrg(HDC dc, int x, int y) {
  DeviceContext* d = find_dc(dc);
  if (!d) return 0;
  POINT old = d->viewport_org;
  d->viewport_org = POINT{x, y};
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  DeviceContext* d = find_dc(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->position;
  // The position is kept in logical coordinates and converted only in LineTo, so changing an
  // origin in between also shifts where the line starts.
  d->position = POINT{x, y};
  return TRUE;
}

BOOL MoveTo(HDC dc, int x, int y) { return MoveToEx(dc, x, y, nullptr); }

BOOL LineTo(HDC dc, int x, int y) {
  DeviceContext* d = find_dc(dc);
  if (!d) return FALSE;
  auto op = base_op(*d, frontend::DrawOp::Kind::line);
  // For a line, left and top are the start and right and bottom the end. The rectangle may
  // therefore be reversed and must not be sorted, or a line from (10, 0) to (0, 10) would lean the
  // other way.
  op.rect = to_device(*d, d->position.x, d->position.y, x, y);
  record(*d, std::move(op));
  d->position = POINT{x, y};
  return TRUE;
}

// Shared body of the outlined shapes, which use the DC's own pen and brush. The corner sizes
// matter only to round_rect.
static BOOL shape(HDC dc, frontend::DrawOp::Kind kind, int l, int t, int r, int b, int cw = 0, int ch = 0) {
  DeviceContext* d = find_dc(dc);
  if (!d) return FALSE;
  auto op = base_op(*d, kind);
  op.rect = to_device(*d, l, t, r, b);
  op.corner_w = cw;
  op.corner_h = ch;
  record(*d, std::move(op));
  return TRUE;
}

BOOL Rectangle(HDC dc, int l, int t, int r, int b) { return shape(dc, frontend::DrawOp::Kind::rectangle, l, t, r, b); }
BOOL RoundRect(HDC dc, int l, int t, int r, int b, int cw, int ch) {
  return shape(dc, frontend::DrawOp::Kind::round_rect, l, t, r, b, cw, ch);
}
BOOL Ellipse(HDC dc, int l, int t, int r, int b) { return shape(dc, frontend::DrawOp::Kind::ellipse, l, t, r, b); }

static int brush_op(HDC dc, const RECT* rect, HBRUSH brush, frontend::DrawOp::Kind kind) {
  DeviceContext* d = find_dc(dc);
  GdiObject* b = gdi_object(brush);
  if (!d || !rect || !b) return 0;
  auto op = base_op(*d, kind);
  op.rect = to_device(*d, rect->left, rect->top, rect->right, rect->bottom);
  // The brush passed in replaces the DC's own for this one operation and is not selected.
  // FrameRect draws its border in the brush colour, so that colour goes into the pen as well,
  // while a fill has no outline.
  op.brush = b->color;
  op.brush_null = b->null_style;
  op.pen = b->color;
  op.pen_null = kind == frontend::DrawOp::Kind::fill_rect;
  record(*d, std::move(op));
  return 1;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return brush_op(dc, rect, brush, frontend::DrawOp::Kind::fill_rect); }
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { return brush_op(dc, rect, brush, frontend::DrawOp::Kind::frame_rect); }

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  DeviceContext* d = find_dc(dc);
  if (!d) return FALSE;
  auto op = base_op(*d, frontend::DrawOp::Kind::fill_rect);
  op.rect = to_device(*d, x, y, x + width, y + height);
  op.pen_null = true;
  // These two codes paint their colour even when the DC holds a null brush, so brush_null is
  // cleared too. With any other code the operation keeps the DC's brush.
  if (rop == BLACKNESS) op.brush = RGB(0, 0, 0), op.brush_null = false;
  if (rop == WHITENESS) op.brush = RGB(255, 255, 255), op.brush_null = false;
  record(*d, std::move(op));
  return TRUE;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const int*) {
  DeviceContext* d = find_dc(dc);
  if (!d) return FALSE;
  // Exactly length bytes are read, so the text needs no terminator but must be at least that long.
  std::string s = text ? std::string(text, length) : std::string();
  // The background is recorded before the text, because operations are drawn in order and it would
  // otherwise cover the letters.
  if ((options & ETO_OPAQUE) && rect) {
    auto fill = base_op(*d, frontend::DrawOp::Kind::fill_rect);
    fill.rect = to_device(*d, rect->left, rect->top, rect->right, rect->bottom);
    fill.brush = d->back_color;
    fill.brush_null = false;
    fill.pen_null = true;
    record(*d, std::move(fill));
  }
  auto op = base_op(*d, frontend::DrawOp::Kind::text);
  POINT p = to_device(*d, x, y);
  int width = kCharWidth * static_cast<int>(s.size());
  // TA_CENTER contains the bit of TA_RIGHT, so the full mask has to be compared first. Five
  // characters are 40 pixels wide, and at x = 100 they start at 80 when centred and at 60 when
  // right-aligned.
  if ((d->text_align & TA_CENTER) == TA_CENTER) p.x -= width / 2;
  else if (d->text_align & TA_RIGHT) p.x -= width;
  // TA_BASELINE likewise contains the bit of TA_BOTTOM. For y = 50 the top of the text is 37 with
  // the baseline there, and 34 with the bottom there.
  if ((d->text_align & TA_BASELINE) == TA_BASELINE) p.y -= 13;  // the system font's ascent
  else if (d->text_align & TA_BOTTOM) p.y -= kCharHeight;
  op.rect = RECT{p.x, p.y, p.x + width, p.y + kCharHeight};
  if ((options & ETO_CLIPPED) && rect) {
    RECT c = to_device(*d, rect->left, rect->top, rect->right, rect->bottom);
    // The narrower clip applies to this operation alone; the DC keeps the one it had.
    op.clip = op.clipped ? intersect_rects(op.clip, c) : c;
    op.clipped = true;
    op.format = DT_SINGLELINE | DT_NOPREFIX;
  } else {
    op.format = DT_NOCLIP | DT_SINGLELINE | DT_NOPREFIX;
  }
  op.text = std::move(s);
  record(*d, std::move(op));
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  if (length < 0) length = text ? static_cast<int>(std::strlen(text)) : 0;
  return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

int DrawText(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* d = find_dc(dc);
  if (!d || !rect) return 0;
  std::string s = text ? (length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length))) : "";
  bool prefix = !(format & DT_NOPREFIX);
  // The lines serve only to measure. The operation carries the original text and format, so the
  // front end has to break the lines itself by the same rules for the returned height to fit.
  auto lines = layout_lines(s, format, rect->right - rect->left);
  int widest = 0;
  for (auto& l : lines) widest = std::max(widest, visible_length(l, prefix) * kCharWidth);
  int height = static_cast<int>(lines.size()) * kCharHeight;
  // Measuring changes the caller's rectangle and records nothing. "one two" on one line gives 56
  // by 16 pixels, with the top left corner left where it was.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  auto op = base_op(*d, frontend::DrawOp::Kind::text);
  op.rect = to_device(*d, rect->left, rect->top, rect->right, rect->bottom);
  op.format = format;
  op.text = std::move(s);
  record(*d, std::move(op));
  // For centred text the result is the distance from the top of the rectangle to the bottom of the
  // text: a height of 40 gives 12 + 16 = 28.
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
    return (rect->bottom - rect->top - kCharHeight) / 2 + kCharHeight;
  return height;
}

DWORD GetTextExtent(HDC, LPCSTR text, int length) {
  if (length < 0) length = text ? static_cast<int>(std::strlen(text)) : 0;
  // Width in the low and height in the high word: "abc" gives 24 and 16. Every byte counts,
  // ampersands included, and from 8192 characters on the width no longer fits its 16 bits.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(length * kCharWidth), static_cast<WORD>(kCharHeight)));
}

BOOL GetTextExtentPoint(HDC, LPCSTR text, int length, POINT* size) {
  if (!size) return FALSE;
  if (length < 0) length = text ? static_cast<int>(std::strlen(text)) : 0;
  *size = POINT{length * kCharWidth, kCharHeight};
  return TRUE;
}

BOOL GetTextMetrics(HDC, TEXTMETRIC* m) {
  if (!m) return FALSE;
  *m = TEXTMETRIC{};
  m->tmHeight = kCharHeight;
  // Ascent and descent add up to kCharHeight. The 13 must stay equal to the baseline offset in
  // ExtTextOut, or text placed by these metrics would be drawn at another height.
  m->tmAscent = 13;
  m->tmDescent = 3;
  m->tmInternalLeading = 3;
  m->tmExternalLeading = 0;
  m->tmAveCharWidth = kCharWidth;
  m->tmMaxCharWidth = kCharWidth;
  m->tmWeight = 700;
  m->tmFirstChar = 0x20;
  m->tmLastChar = 0xFF;
  m->tmDefaultChar = 0x80;
  m->tmBreakChar = 0x20;
  m->tmPitchAndFamily = 0x20;
  m->tmDigitizedAspectX = 96;
  m->tmDigitizedAspectY = 96;
  return TRUE;
}

HFONT CreateFont(int height, int, int, int, int, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, LPCSTR face) {
  HGDIOBJ h;
  GdiObject* o = new_object(ObjectKind::font, &h);
  o->font_name = face && *face ? face : "System";
  // Only the size of the height is kept, so -12 and 12 are the same and 0 means the default.
  // Measuring ignores the selected font and uses the fixed character cell for all of them.
  o->font_height = height ? (height < 0 ? -height : height) : kCharHeight;
  return static_cast<HFONT>(h);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  DeviceContext* d = find_dc(dc);
  // An icon handle is itself a pointer to its image, so it must come from the resources or the
  // system and stay valid as long as the picture refers to it.
  auto* image = reinterpret_cast<const win::res::Image*>(icon);
  if (!d || !image) return FALSE;
  auto op = base_op(*d, frontend::DrawOp::Kind::icon);
  POINT p = to_device(*d, x, y);
  op.rect = RECT{p.x, p.y, p.x + image->width, p.y + image->height};
  op.image = image;
  record(*d, std::move(op));
  return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop) {
  DeviceContext* d = find_dc(dest);
  if (!d) return FALSE;
  // These codes need no source, so they are handled before the source DC is looked up and work
  // with a null one.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) {
    if (rop == PATCOPY) {
      RECT r{x, y, x + width, y + height};
      auto op = base_op(*d, frontend::DrawOp::Kind::fill_rect);
      op.rect = to_device(*d, r.left, r.top, r.right, r.bottom);
      op.pen_null = true;
      record(*d, std::move(op));
      return TRUE;
    }
    return PatBlt(dest, x, y, width, height, rop);
  }
  DeviceContext* s = find_dc(source);
  if (!s) return FALSE;
  // Only bitmaps loaded from resources have an image. Copying anything else records nothing but
  // still counts as success.
  if (!s->memory || !s->bitmap || !s->bitmap->image) return TRUE;  // nothing we could show
  auto op = base_op(*d, frontend::DrawOp::Kind::bitmap);
  op.rect = to_device(*d, x, y, x + width, y + height);
  op.image = s->bitmap->image;
  // The source point is converted with the source DC's origins, not those of the destination.
  POINT sp = to_device(*s, sx, sy);
  op.src_x = sp.x;
  op.src_y = sp.y;
  op.src_w = sw;
  op.src_h = sh;
  record(*d, std::move(op));
  return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

UINT SetTextAlign(HDC dc, UINT align) {
  DeviceContext* d = find_dc(dc);
  if (!d) return 0;
  UINT old = d->text_align;
  // ExtTextOut applies this alignment, and TextOut through it. DrawText takes its alignment from
  // its format flags instead.
  d->text_align = align;
  return old;
}

UINT GetTextAlign(HDC dc) {
  DeviceContext* d = find_dc(dc);
  return d ? d->text_align : 0;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* d = find_dc(dc);
  if (!d) return 0;  // ERROR
  RECT c = to_device(*d, left, top, right, bottom);
  // A further call can only shrink the region: {0, 0, 50, 50} with {40, 40, 90, 90} leaves {40,
  // 40, 50, 50}. To widen it again, save the DC first and restore it afterwards.
  d->clip = d->clipped ? intersect_rects(d->clip, c) : c;
  d->clipped = true;
  return (d->clip.right > d->clip.left && d->clip.bottom > d->clip.top) ? 2 : 1;  // SIMPLEREGION, NULLREGION
}

int SaveDC(HDC dc) {
  DeviceContext* d = find_dc(dc);
  if (!d) return 0;
  DeviceContext copy = *d;
  // The copy drops its own stack so that the saved states form one flat list; otherwise each save
  // would hold copies of all earlier ones.
  copy.saved.clear();
  d->saved.push_back(std::move(copy));
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
  DeviceContext* d = find_dc(dc);
  if (!d || d->saved.empty()) return FALSE;
  std::size_t n = d->saved.size();
  // A negative level counts back from the newest state, a positive one is the number SaveDC
  // returned. With three states saved, -1 picks index 2 and 1 picks index 0, while level 0 turns
  // into a huge index that the next test rejects.
  std::size_t target = level < 0 ? n - std::min<std::size_t>(n, static_cast<std::size_t>(-level))
                                 : static_cast<std::size_t>(level - 1);
  if (target >= n) return FALSE;
  // The stack is moved out first because assigning the restored state overwrites the whole DC,
  // including its list of saved states.
  auto saved = std::move(d->saved);
  DeviceContext restored = std::move(saved[target]);
  // Removes the restored state and all newer ones, so each saved state can be restored only once.
  saved.resize(target);
  *d = std::move(restored);
  d->saved = std::move(saved);
  return TRUE;
}
