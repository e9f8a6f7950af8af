// A top-level window's frame: sizing by any edge or corner within the track
// sizes the program answers, minimizing to an icon, maximizing, restoring, and
// what the program hears of each.
#include <algorithm>

#include "tests/win/support.h"

namespace wintest {
namespace {

// What the frame window's procedure hears, and how it answers.
struct FrameLog {
  POINT min_track{0, 0};  // answered in WM_GETMINMAXINFO when non-zero
  RECT max_rect{0, 0, 0, 0};  // likewise: a maximized window's place
  bool refuse_open = false;   // WM_QUERYOPEN answers FALSE
  int snap = 0;           // WM_SIZING rounds the width down to a multiple of this
  std::vector<WPARAM> sizing_edges;
  std::vector<std::pair<WPARAM, POINT>> sizes;  // WM_SIZE type and client size
  // Tests ask for at least one, not for an exact number, since the size limits may be asked for at
  // several points.
  int minmax_asked = 0;
};
// Both the record and the settings of frame_proc. It is shared by all windows of the class, so
// with several windows open, or a child of this class, their entries mix in one list.
FrameLog frame_log;

LRESULT frame_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      ++frame_log.minmax_asked;
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // The structure arrives filled with the system's values, and a field left alone keeps them.
      // Testing x is enough, as the tests set both parts together.
      if (frame_log.min_track.x != 0) info->ptMinTrackSize = frame_log.min_track;
      // Turns a rectangle into a position and a size: 20,10 to 520,410 becomes position 20,10 and
      // size 500 by 400.
      if (frame_log.max_rect.right != 0) {
        info->ptMaxPosition = POINT{frame_log.max_rect.left, frame_log.max_rect.top};
        info->ptMaxSize = POINT{frame_log.max_rect.right - frame_log.max_rect.left,
                                frame_log.max_rect.bottom - frame_log.max_rect.top};
      }
      return 0;
    }
    case WM_QUERYOPEN:
      return frame_log.refuse_open ? FALSE : TRUE;
    case WM_SIZING: {
      frame_log.sizing_edges.push_back(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      // lParam points at the rectangle being dragged, so writing to it changes the outcome.
      // Integer division rounds down: a width of 377 with snap 50 becomes 377 / 50 * 50 = 350. A
      // snap of 0 leaves the rectangle alone and avoids a division by zero.
      if (frame_log.snap > 0) r->right = r->left + (r->right - r->left) / frame_log.snap * frame_log.snap;
      return TRUE;
    }
    case WM_SIZE:
      // The client size comes packed in lParam, width low and height high.
      frame_log.sizes.emplace_back(wParam, POINT{LOWORD(lParam), HIWORD(lParam)});
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class WinFrame : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // Reset before a window is made, because frame_proc answers from these settings during
    // creation as well.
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
    // Making and showing the window sends WM_SIZE too; the list starts empty for what the test
    // does next.
    frame_log.sizes.clear();
    return w;
  }
  RECT rect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
  RECT client(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return r;
  }
  // The last WM_SIZE heard: its type, and whether it gave the client size.
  WPARAM last_size(HWND w) {
    // 99 is none of the SIZE_ types, so a missing WM_SIZE fails the caller's comparison instead of
    // reading the back of an empty vector.
    if (frame_log.sizes.empty()) return 99;
    EXPECT_EQ(frame_log.sizes.back().second.x, client(w).right);
    EXPECT_EQ(frame_log.sizes.back().second.y, client(w).bottom);
    return frame_log.sizes.back().first;
  }
  bool size(HWND w, WPARAM edge, RECT to) {
    // Returns whether the front end accepted the drag, not whether the window ended up at the size
    // asked for: the track size and WM_SIZING may still change it.
    bool taken = win::frontend::size_window(w, static_cast<unsigned>(edge), to);
    pump();
    return taken;
  }
};

// RECT has no comparison operator of its own.
bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// An edge that is not dragged ignores the request: WMSZ_LEFT takes the 20 from it and keeps 80,
// 400 and 280 from the window.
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
    // A new window for each case, so that each drag starts from the same place.
    HWND w = make();
    frame_log.sizing_edges.clear();
    ASSERT_TRUE(size(w, c.edge, RECT{20, 10, 450, 330}));
    EXPECT_TRUE(same(rect(w), c.expected)) << "edge " << c.edge << ": " << text(rect(w));
    // One drag is heard as one WM_SIZING with the edge it was given, followed by one WM_SIZE.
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
  // The request is 10 pixels wide. The right edge is not being dragged, so it stays at 400 and the
  // left one is set back from it by the smallest width.
  EXPECT_TRUE(same(rect(w), RECT{400 - GetSystemMetrics(SM_CXMINTRACK), 80, 400, 280})) << text(rect(w));
  EXPECT_GE(frame_log.minmax_asked, 1);
  // The program's own, from WM_GETMINMAXINFO.
  frame_log.min_track = POINT{250, 150};
  ASSERT_TRUE(size(w, WMSZ_TOPLEFT, RECT{350, 250, 400, 280}));
  // The request of 50 by 30 grows to 250 by 150 away from the fixed corner at 400,280: 400 - 250 =
  // 150 and 280 - 150 = 130.
  EXPECT_TRUE(same(rect(w), RECT{150, 130, 400, 280})) << text(rect(w));
  ASSERT_TRUE(size(w, WMSZ_BOTTOMRIGHT, RECT{150, 130, 160, 140}));
  // Now the top left corner is the fixed one: 150 + 250 = 400 and 130 + 150 = 280, which is where
  // the window already was.
  EXPECT_TRUE(same(rect(w), RECT{150, 130, 400, 280})) << text(rect(w));
}

TEST_F(WinFrame, WhatTheProgramMakesOfWmSizingIsTaken) {
  HWND w = make();
  frame_log.snap = 50;
  ASSERT_TRUE(size(w, WMSZ_RIGHT, RECT{100, 80, 477, 280}));
  // The request is 477 - 100 = 377 wide, snapped to 350, so the right edge lands on 450.
  EXPECT_TRUE(same(rect(w), RECT{100, 80, 450, 280})) << text(rect(w));
}

TEST_F(WinFrame, OnlyAReachableSizingFrameIsDragged) {
  HWND fixed = make(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
  EXPECT_FALSE(size(fixed, WMSZ_RIGHT, RECT{100, 80, 500, 280})) << "no sizing frame";
  HWND w = make();
  // The WMSZ_ values run from 1 to 8; 0 and 9 are the nearest ones outside.
  EXPECT_FALSE(size(w, 0, RECT{100, 80, 500, 280})) << "no such edge";
  EXPECT_FALSE(size(w, 9, RECT{100, 80, 500, 280})) << "no such edge";
  EnableWindow(w, FALSE);
  EXPECT_FALSE(size(w, WMSZ_RIGHT, RECT{100, 80, 500, 280})) << "disabled behind a modal box";
  // Enabled again so that the next refusal is due to the child style and not to a disabled parent.
  EnableWindow(w, TRUE);
  HWND child = CreateWindow("FrameWnd", "", WS_CHILD | WS_VISIBLE | WS_THICKFRAME, 0, 0, 50, 50, w, nullptr,
                            instance, nullptr);
  EXPECT_FALSE(size(child, WMSZ_RIGHT, RECT{0, 0, 80, 80})) << "a child window";
  EXPECT_TRUE(same(rect(w), RECT{100, 80, 400, 280}));
}

TEST_F(WinFrame, MaximizeMinimizeAndRestoreComeBackToTheSamePlaces) {
  // Gives the activation somewhere to go when w is minimized.
  HWND other = make();
  HWND w = make();
  HWND child = CreateWindow("FrameWnd", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, w, nullptr, instance, nullptr);
  SetFocus(child);
  // Taken before any change; the places after the last restore are compared with these.
  const RECT normal = rect(w), child_at = rect(child);
  int frame = GetSystemMetrics(SM_CXFRAME);

  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(w));
  // By default the window is larger than the 640 by 480 screen by one frame width on each side,
  // which leaves the client area the full width.
  EXPECT_TRUE(same(rect(w), RECT{-frame, -frame, 640 + frame, 480 + frame})) << "the frame just off the screen";
  EXPECT_GE(frame_log.minmax_asked, 1);
  EXPECT_EQ(last_size(w), SIZE_MAXIMIZED);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(rect(child).left, origin.x + 10) << "children keep their places in the client area";

  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_FALSE(IsZoomed(w));
  RECT icon = rect(w);
  EXPECT_EQ(icon.right - icon.left, 32);
  EXPECT_EQ(icon.bottom - icon.top, 32);
  // An icon is 32 pixels wide and centred in its slot, so half of the remaining spacing lies to
  // its left.
  EXPECT_EQ(icon.left, (GetSystemMetrics(SM_CXICONSPACING) - 32) / 2) << "the first slot";
  EXPECT_GT(icon.top, 480 - GetSystemMetrics(SM_CYICONSPACING));
  EXPECT_EQ(last_size(w), SIZE_MINIMIZED);
  EXPECT_EQ(GetActiveWindow(), other) << "SW_MINIMIZE activates the next window";
  // The child had the focus; it must not keep it inside a window that is now an icon.
  EXPECT_NE(GetFocus(), child);
  EXPECT_FALSE(win::frontend::click(child)) << "an icon shows none of its children";

  ShowWindow(w, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(w)) << "an icon comes back as it was before: maximized";
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(last_size(w), SIZE_MAXIMIZED);
  EXPECT_EQ(GetActiveWindow(), w);

  // The second restore is needed because the first one led from the icon back to the maximized
  // state, and this one leads on to the normal size.
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_TRUE(same(rect(w), normal)) << text(rect(w));
  EXPECT_TRUE(same(rect(child), child_at)) << text(rect(child));
  EXPECT_EQ(last_size(w), SIZE_RESTORED);

  // SW_SHOWNORMAL opens an icon to its normal size, whatever it was before.
  ShowWindow(w, SW_SHOWMAXIMIZED);
  ShowWindow(w, SW_SHOWMINIMIZED);
  EXPECT_EQ(GetActiveWindow(), w) << "SW_SHOWMINIMIZED keeps the icon active";
  // Unlike SW_RESTORE above, this skips the maximized state the window had before it became an
  // icon.
  ShowWindow(w, SW_SHOWNORMAL);
  EXPECT_TRUE(same(rect(w), normal)) << text(rect(w));
  EXPECT_EQ(GetFocus(), w) << "the opened window takes the focus back";
  ShowWindow(w, SW_SHOWMINNOACTIVE);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_EQ(GetActiveWindow(), w) << "SW_SHOWMINNOACTIVE leaves the activation alone";
}

TEST_F(WinFrame, ALoneIconStaysActiveAndEnterOpensIt) {
  HWND w = make();
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(w));
  EXPECT_EQ(GetActiveWindow(), w) << "no other window to take the activation";
  // An active icon has no focus window, which is why the key below is sent with a null handle and
  // still has to reach the icon.
  EXPECT_EQ(GetFocus(), nullptr);
  ASSERT_TRUE(win::frontend::key(nullptr, VK_RETURN));
  pump();
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(GetFocus(), w);
  // An icon activated from another window takes the keys from it.
  HWND other = make();
  // This time another window exists and takes the activation, so w is an inactive icon until it is
  // activated by hand.
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_EQ(GetActiveWindow(), other);
  ASSERT_TRUE(win::frontend::activate(w, false));
  pump();
  EXPECT_TRUE(IsIconic(w)) << "a click on an icon leaves it an icon";
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), nullptr);
  ASSERT_TRUE(win::frontend::key(nullptr, VK_RETURN));
  pump();
  EXPECT_FALSE(IsIconic(w));
}

TEST_F(WinFrame, TheProgramPlacesItsMaximizedWindow) {
  HWND w = make();
  // Reaches the window through WM_GETMINMAXINFO, so it has to be set before ShowWindow.
  frame_log.max_rect = RECT{20, 10, 520, 410};
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(same(rect(w), frame_log.max_rect)) << text(rect(w));
  EXPECT_FALSE(size(w, WMSZ_RIGHT, RECT{20, 10, 600, 410})) << "a maximized window has no frame to drag";
}

TEST_F(WinFrame, IconsTakeTheFirstFreeSlot) {
  HWND a = make(), b = make(), c = make();
  ShowWindow(a, SW_MINIMIZE);
  ShowWindow(b, SW_MINIMIZE);
  int spacing = GetSystemMetrics(SM_CXICONSPACING);
  // Neighbouring slots are one icon spacing apart and lie in the same row.
  EXPECT_EQ(rect(b).left - rect(a).left, spacing);
  EXPECT_EQ(rect(b).top, rect(a).top);
  // Frees the first slot while b keeps the second; c must fill the gap and not go to a third.
  ShowWindow(a, SW_RESTORE);
  ShowWindow(c, SW_MINIMIZE);
  EXPECT_EQ(rect(c).left, (spacing - 32) / 2) << "the slot a left";
  auto tree = win::frontend::window_tree();
  auto info = std::find_if(tree.begin(), tree.end(), [&](const auto& i) { return i.hwnd == c; });
  // Stops the test before info is dereferenced if c is not in the tree.
  ASSERT_NE(info, tree.end());
  EXPECT_TRUE(info->minimized);
}

TEST_F(WinFrame, TheTitleBarBoxesSendTheirSystemCommands) {
  HWND w = make();
  // Has a system menu and a sizing frame but neither WS_MINIMIZEBOX nor WS_MAXIMIZEBOX, so the
  // refusals below come from the absent boxes.
  HWND plain = make(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
  auto command = [&](HWND h, WPARAM sc) {
    bool taken = win::frontend::system_command(h, sc);
    pump();
    return taken;
  };
  EXPECT_FALSE(command(plain, SC_MINIMIZE)) << "no minimize box";
  EXPECT_FALSE(command(plain, SC_MAXIMIZE)) << "no maximize box";
  EXPECT_FALSE(command(w, SC_RESTORE)) << "neither minimized nor maximized";
  EXPECT_FALSE(command(w, SC_SIZE)) << "not a box";
  ASSERT_TRUE(command(w, SC_MAXIMIZE));
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_FALSE(command(w, SC_MAXIMIZE)) << "maximized already";
  // Minimized from the maximized state, which is why the restore that succeeds further down ends
  // in IsZoomed.
  ASSERT_TRUE(command(w, SC_MINIMIZE));
  EXPECT_TRUE(IsIconic(w));
  // An icon asks its window before it opens.
  frame_log.refuse_open = true;
  // The command counts as taken although the window stays an icon: the result tells that it was
  // sent, not what the window made of it.
  ASSERT_TRUE(command(w, SC_RESTORE));
  EXPECT_TRUE(IsIconic(w)) << "WM_QUERYOPEN said no";
  frame_log.refuse_open = false;
  ASSERT_TRUE(command(w, SC_RESTORE));
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(GetActiveWindow(), w) << "a box click activates its window";
  // frame_proc leaves closing to DefWindowProc, which destroys the window.
  ASSERT_TRUE(command(w, SC_CLOSE));
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
}  // namespace wintest
