// A top-level window's frame: sizing by any edge or corner within the track
// sizes the program answers, and what the program hears of it.
#include "tests/win/support.h"

namespace wintest {
namespace {

// What the frame window's procedure hears, and how it answers.
struct FrameLog {
  POINT min_track{0, 0};  // answered in WM_GETMINMAXINFO when non-zero
  int snap = 0;           // WM_SIZING rounds the width down to a multiple of this
  std::vector<WPARAM> sizing_edges;
  std::vector<std::pair<WPARAM, POINT>> sizes;  // WM_SIZE type and client size
  int minmax_asked = 0;
};
FrameLog frame_log;

LRESULT frame_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      ++frame_log.minmax_asked;
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (frame_log.min_track.x != 0) info->ptMinTrackSize = frame_log.min_track;
      return 0;
    }
    case WM_SIZING: {
      frame_log.sizing_edges.push_back(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (frame_log.snap > 0) r->right = r->left + (r->right - r->left) / frame_log.snap * frame_log.snap;
      return TRUE;
    }
    case WM_SIZE:
      frame_log.sizes.emplace_back(wParam, POINT{LOWORD(lParam), HIWORD(lParam)});
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class WinFrame : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    frame_log = FrameLog{};
    WNDCLASS wc{};
    wc.lpfnWndProc = frame_proc;
    wc.hInstance = instance;
    wc.lpszClassName = "FrameWnd";
    RegisterClass(&wc);
  }
  HWND make(DWORD style = WS_OVERLAPPEDWINDOW) {
    HWND w = CreateWindow("FrameWnd", "Frame", style | WS_VISIBLE, 100, 80, 300, 200, nullptr, nullptr, instance,
                          nullptr);
    frame_log.sizes.clear();
    return w;
  }
  RECT rect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
  bool size(HWND w, WPARAM edge, RECT to) {
    bool taken = win::frontend::size_window(w, static_cast<unsigned>(edge), to);
    pump();
    return taken;
  }
};

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST_F(WinFrame, EveryEdgeAndCornerMovesOnlyItsOwnEdges) {
  // The window is at 100,80 to 400,280; each drag asks for 20,10 to 450,330.
  struct Case {
    WPARAM edge;
    RECT expected;
  } cases[] = {
      {WMSZ_LEFT, {20, 80, 400, 280}},         {WMSZ_RIGHT, {100, 80, 450, 280}},
      {WMSZ_TOP, {100, 10, 400, 280}},         {WMSZ_BOTTOM, {100, 80, 400, 330}},
      {WMSZ_TOPLEFT, {20, 10, 400, 280}},      {WMSZ_TOPRIGHT, {100, 10, 450, 280}},
      {WMSZ_BOTTOMLEFT, {20, 80, 400, 330}},   {WMSZ_BOTTOMRIGHT, {100, 80, 450, 330}},
  };
  for (const Case& c : cases) {
    HWND w = make();
    frame_log.sizing_edges.clear();
    ASSERT_TRUE(size(w, c.edge, RECT{20, 10, 450, 330}));
    EXPECT_TRUE(same(rect(w), c.expected)) << "edge " << c.edge << ": " << text(rect(w));
    EXPECT_EQ(frame_log.sizing_edges, std::vector<WPARAM>{c.edge});
    RECT client{};
    GetClientRect(w, &client);
    ASSERT_EQ(frame_log.sizes.size(), 1u) << "edge " << c.edge;
    EXPECT_EQ(frame_log.sizes[0].first, SIZE_RESTORED);
    EXPECT_EQ(frame_log.sizes[0].second.x, client.right);
    EXPECT_EQ(frame_log.sizes[0].second.y, client.bottom);
    DestroyWindow(w);
  }
}

TEST_F(WinFrame, TheTrackSizeHoldsTheDraggedEdgeBack) {
  HWND w = make();
  // The system's smallest frame: the left edge dragged past the right one stops short of it.
  ASSERT_TRUE(size(w, WMSZ_LEFT, RECT{390, 80, 400, 280}));
  EXPECT_TRUE(same(rect(w), RECT{400 - GetSystemMetrics(SM_CXMINTRACK), 80, 400, 280})) << text(rect(w));
  EXPECT_GE(frame_log.minmax_asked, 1);
  // The program's own, from WM_GETMINMAXINFO.
  frame_log.min_track = POINT{250, 150};
  ASSERT_TRUE(size(w, WMSZ_TOPLEFT, RECT{350, 250, 400, 280}));
  EXPECT_TRUE(same(rect(w), RECT{150, 130, 400, 280})) << text(rect(w));
  ASSERT_TRUE(size(w, WMSZ_BOTTOMRIGHT, RECT{150, 130, 160, 140}));
  EXPECT_TRUE(same(rect(w), RECT{150, 130, 400, 280})) << text(rect(w));
}

TEST_F(WinFrame, WhatTheProgramMakesOfWmSizingIsTaken) {
  HWND w = make();
  frame_log.snap = 50;
  ASSERT_TRUE(size(w, WMSZ_RIGHT, RECT{100, 80, 477, 280}));
  EXPECT_TRUE(same(rect(w), RECT{100, 80, 450, 280})) << text(rect(w));
}

TEST_F(WinFrame, OnlyAReachableSizingFrameIsDragged) {
  HWND fixed = make(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
  EXPECT_FALSE(size(fixed, WMSZ_RIGHT, RECT{100, 80, 500, 280})) << "no sizing frame";
  HWND w = make();
  EXPECT_FALSE(size(w, 0, RECT{100, 80, 500, 280})) << "no such edge";
  EXPECT_FALSE(size(w, 9, RECT{100, 80, 500, 280})) << "no such edge";
  EnableWindow(w, FALSE);
  EXPECT_FALSE(size(w, WMSZ_RIGHT, RECT{100, 80, 500, 280})) << "disabled behind a modal box";
  EnableWindow(w, TRUE);
  HWND child = CreateWindow("FrameWnd", "", WS_CHILD | WS_VISIBLE | WS_THICKFRAME, 0, 0, 50, 50, w, nullptr,
                            instance, nullptr);
  EXPECT_FALSE(size(child, WMSZ_RIGHT, RECT{0, 0, 80, 80})) << "a child window";
  EXPECT_TRUE(same(rect(w), RECT{100, 80, 400, 280}));
}

}  // namespace
}  // namespace wintest
