// GDI: the picture a window's painting records, full and partial repaints,
// DrawText's layout, bitmaps through a memory DC, stock objects and mapping.
#include "tests/win/support.h"

namespace wintest {
namespace {

using WinGdi = WinTest;

// Paints like the main window: a panel and texts, nothing when too small.
LRESULT panel_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Everything but WM_PAINT, the erase of the background included, goes to DefWindowProc. That is
  // why the class brush's fill_rect comes first in the picture although this procedure never draws
  // it.
  if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r{};
  GetWindowRect(hwnd, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  // The sizes come from the whole window, not its client area. At 480 by 300 the centre is cx =
  // 237, cy = 190; a window 300 wide fails the test and gets no drawing of its own.
  if (width >= 310 && height >= 155) {
    int cx = width / 2 - 3, cy = height / 2 + 40;
    // Only the brush is selected, so the outline is drawn with the DC's default black pen. The old
    // brush goes back in before EndPaint gives up the DC.
    HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    RoundRect(dc, cx - 145, cy - 80, cx + 145, cy + 30, 20, 20);
    SelectObject(dc, old);
    DrawIcon(dc, cx - 135, cy - 70, LoadIcon(GetModuleHandle(nullptr), "ICON1"));
    RECT t{cx - 125, cy - 70, cx + 145, cy + 30};
    DrawText(dc, "Title", -1, &t, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  }
  // EndPaint stands outside the size test because it must pair with BeginPaint even when nothing
  // was drawn.
  EndPaint(hwnd, &ps);
  return 0;
}

class WinGdiPanel : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = panel_proc;
    wc.lpszClassName = "Panel";
    // A class background may be a system colour's index plus one in place of a real brush handle;
    // the one added keeps index 0 distinct from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_APPWORKSPACE + 1));
    RegisterClass(&wc);
  }
  // Returns a copy taken at the moment of the call, so a test must fetch it again after each pump
  // to see new drawing.
  std::vector<win::frontend::DrawOp> picture(HWND w) { return win::frontend::window_info(w).picture; }
};

TEST_F(WinGdiPanel, PaintingRecordsThePicture) {
  HWND w = CreateWindow("Panel", "P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 480, 300, nullptr, nullptr, instance,
                        nullptr);
  pump();
  using K = win::frontend::DrawOp::Kind;
  auto p = picture(w);
  // One erase plus the three drawing calls of panel_proc, in the order they were made. The count
  // is asserted because the lines below index into the vector.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].kind, K::fill_rect) << "the class background";
  EXPECT_EQ(p[0].brush, GetSysColor(COLOR_APPWORKSPACE));
  EXPECT_EQ(p[1].kind, K::round_rect);
  EXPECT_EQ(p[1].brush, RGB(255, 255, 255));
  EXPECT_EQ(p[1].pen, RGB(0, 0, 0));
  // With cx = 237 and cy = 190 the left edge is 92 and the top is 110.
  EXPECT_EQ(p[1].rect.left, 480 / 2 - 3 - 145);
  EXPECT_EQ(p[1].rect.top, 300 / 2 + 40 - 80);
  EXPECT_EQ(p[1].corner_w, 20);
  EXPECT_EQ(p[2].kind, K::icon);
  ASSERT_NE(p[2].image, nullptr);
  EXPECT_EQ(p[3].kind, K::text);
  EXPECT_EQ(p[3].text, "Title");
  EXPECT_EQ(p[3].format, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);

  // A full repaint starts a new picture; a partial one adds to it. Without
  // erasing, the old background stays under the new drawing.
  InvalidateRect(w, nullptr, TRUE);
  pump();
  EXPECT_EQ(picture(w).size(), 4u);
  // The whole window is repainted without an erase: the three drawings are replaced, but the old
  // fill_rect is kept in front, so the count is 4 again and not 3 or 7.
  InvalidateRect(w, nullptr, FALSE);
  pump();
  p = picture(w);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].kind, K::fill_rect);
  EXPECT_EQ(p[3].text, "Title");
  RECT part{0, 0, 10, 10};
  InvalidateRect(w, &part, FALSE);
  pump();
  // The partial repaint runs all of panel_proc once more without a background, so 3 operations
  // join the 4 already there.
  EXPECT_EQ(picture(w).size(), 7u);

  // Narrower than 310 pixels: the sizing repaint (CS_HREDRAW) leaves only the background.
  MoveWindow(w, 0, 0, 300, 300, TRUE);
  pump();
  p = picture(w);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].kind, K::fill_rect);
}

TEST_F(WinGdi, DrawTextLaysOutWithTheSystemFontMetric) {
  HWND w = make_logging_window("w");
  HDC dc = GetDC(w);
  struct Case {
    const char* text;
    UINT format;
    int width;       // of the rectangle given
    int out_width;   // DT_CALCRECT's result
    int out_height;
  };
  // The system font is 8 wide and 16 high for each character. "&File" loses its ampersand and
  // measures 4 * 8 = 32, or 40 with DT_NOPREFIX. Both "\r" and "\r\n" break a line, so the fourth
  // text is 3 lines high and as wide as "three". At width 80 "aaaa bbbb" fits, 9 * 8 = 72 on the
  // first of 2 lines; at 40 each word has its own line and the space at the break is not counted.
  // Empty text is still one line high.
  static const Case cases[] = {
      {"Hello", DT_SINGLELINE, 200, 40, 16},
      {"&File", DT_SINGLELINE, 200, 32, 16},
      {"&File", DT_SINGLELINE | DT_NOPREFIX, 200, 40, 16},
      {"one\rtwo\r\nthree", 0, 200, 40, 48},
      {"aaaa bbbb cccc", DT_WORDBREAK, 80, 72, 32},
      {"aaaa bbbb cccc", DT_WORDBREAK, 40, 32, 48},
      {"", DT_SINGLELINE, 50, 0, 16},
  };
  for (const Case& c : cases) {
    // The rectangle starts away from the origin, so the checks compare differences of edges.
    // DT_CALCRECT overwrites the right and bottom edges, which is why each case gets a fresh one.
    RECT r{10, 20, 10 + c.width, 500};
    int h = DrawText(dc, c.text, -1, &r, c.format | DT_CALCRECT);
    EXPECT_EQ(h, c.out_height) << c.text;
    EXPECT_EQ(r.right - r.left, c.out_width) << c.text;
    EXPECT_EQ(r.bottom - r.top, c.out_height) << c.text;
  }
  EXPECT_TRUE(win::frontend::window_info(w).picture.empty()) << "measuring draws nothing";
  EXPECT_EQ(LOWORD(GetTextExtent(dc, "abc", 3)), 24);
  EXPECT_EQ(HIWORD(GetTextExtent(dc, "abc", 3)), 16);
  TextOut(dc, 5, 6, "out", 3);
  // From here the point given is the bottom centre of the text. "ab" is 16 wide and 16 high, so at
  // (100, 50) its left edge is 100 - 8 = 92 and its top 50 - 16 = 34.
  SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
  TextOut(dc, 100, 50, "ab", 2);
  auto p = win::frontend::window_info(w).picture;
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].text, "out");
  EXPECT_EQ(p[0].rect.left, 5);
  EXPECT_EQ(p[1].rect.left, 92) << "centred on x";
  EXPECT_EQ(p[1].rect.top, 34) << "standing on y";
  ReleaseDC(w, dc);
}

TEST_F(WinGdi, BitmapsThroughAMemoryDC) {
  HWND w = make_logging_window("w");
  HBITMAP bm = LoadBitmap(instance, "bk_ok");
  ASSERT_TRUE(bm);
  EXPECT_EQ(LoadBitmap(instance, "nosuch"), nullptr);
  BITMAP info{};
  EXPECT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);

  HDC dc = GetDC(w);
  HDC mem = CreateCompatibleDC(dc);
  // The bitmap that was in the memory DC is kept, since selecting it again is the way to release
  // bm.
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_NE(old, nullptr);
  SetMapMode(mem, GetMapMode(dc));
  POINT size{info.bmWidth, info.bmHeight};
  DPtoLP(dc, &size, 1);
  POINT origin{0, 0};
  DPtoLP(mem, &origin, 1);
  EXPECT_EQ(size.x, 2) << "MM_TEXT: device and logical units are the same";
  BitBlt(dc, 3, 4, size.x, size.y, mem, origin.x, origin.y, SRCCOPY);
  EXPECT_FALSE(DeleteObject(bm)) << "still selected";
  // The order matters: a bitmap can be deleted only once no DC holds it, so the old one is
  // selected back before the DC and then bm are deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(bm));
  ReleaseDC(w, dc);
  auto p = win::frontend::window_info(w).picture;
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].kind, win::frontend::DrawOp::Kind::bitmap);
  // The picture is read after bm has been deleted. The recorded image points at the program's
  // resource, so it does not depend on the handle.
  EXPECT_EQ(p[0].image, &test_resources()->bitmaps[0]);
  EXPECT_EQ(p[0].rect.left, 3);
  EXPECT_EQ(p[0].rect.right, 5);
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects stay";
}

TEST_F(WinGdi, ClippedOpaqueTextAsAGaugeDrawsIt) {
  HWND w = make_logging_window("w");
  HDC dc = GetDC(w);
  // A bar from x = 1 to 101 at 40% is split at 41. The text is 4 * 8 = 32 wide from x = 35, so it
  // crosses the split: both calls write it at the same place, each clipped to its own half with
  // the colours swapped.
  RECT left{1, 1, 41, 21}, right{41, 1, 101, 21};
  SetBkColor(dc, RGB(0, 0, 255));
  SetTextColor(dc, RGB(255, 255, 255));
  ExtTextOut(dc, 35, 3, ETO_OPAQUE | ETO_CLIPPED, &left, " 40%", 4, nullptr);
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 255));
  ExtTextOut(dc, 35, 3, ETO_OPAQUE | ETO_CLIPPED, &right, " 40%", 4, nullptr);
  auto p = win::frontend::window_info(w).picture;
  // Each ExtTextOut records two operations, the opaque fill and then the text, so texts are at 1
  // and 3.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].kind, win::frontend::DrawOp::Kind::fill_rect);
  EXPECT_EQ(p[0].brush, RGB(0, 0, 255));
  EXPECT_TRUE(p[1].clipped);
  EXPECT_EQ(p[1].clip.right, 41);
  EXPECT_EQ(p[1].rect.left, 35) << "the text keeps its place; the clip cuts it";
  EXPECT_EQ(p[3].clip.left, 41);
  EXPECT_EQ(p[3].text_color, RGB(0, 0, 255));

  // The two rectangles are the same call, one inside and one outside the saved state, and follow
  // the four operations above as p[4] and p[5]. The -1 restores the latest save.
  SaveDC(dc);
  IntersectClipRect(dc, 0, 0, 10, 10);
  Rectangle(dc, 0, 0, 50, 50);
  RestoreDC(dc, -1);
  Rectangle(dc, 0, 0, 50, 50);
  p = win::frontend::window_info(w).picture;
  EXPECT_TRUE(p[4].clipped);
  EXPECT_FALSE(p[5].clipped) << "RestoreDC brought back the unclipped state";
  ReleaseDC(w, dc);
}

TEST_F(WinGdi, PensBrushesAndShapes) {
  HWND w = make_logging_window("w");
  HDC dc = GetDC(w);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  Rectangle(dc, 0, 0, 10, 10);
  // Only the brush changes here; the pen made above stays selected for the ellipse and the line.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, 0, 0, 5, 5);
  MoveTo(dc, 1, 1);
  LineTo(dc, 8, 9);
  RECT r{0, 0, 4, 4};
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOut(dc, 0, 0, "t", 1);
  auto p = win::frontend::window_info(w).picture;
  // MoveTo only sets the current position and records nothing, so the five are rectangle, ellipse,
  // line, frame and text. The line keeps its end point's x, 8, in rect.right.
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].pen, RGB(1, 2, 3));
  EXPECT_EQ(p[0].brush, RGB(4, 5, 6));
  EXPECT_TRUE(p[1].brush_null);
  EXPECT_EQ(p[2].kind, win::frontend::DrawOp::Kind::line);
  EXPECT_EQ(p[2].rect.right, 8);
  EXPECT_EQ(p[3].kind, win::frontend::DrawOp::Kind::frame_rect);
  EXPECT_FALSE(p[4].back_opaque);
  EXPECT_EQ(p[4].text_color, RGB(255, 255, 255));
  ReleaseDC(w, dc);
}

}  // namespace
}  // namespace wintest
