// Buttons: clicks on release inside, capture while held, owner drawing with
// the selected state, check boxes and radio groups, and the space bar.
#include "tests/win/support.h"

namespace wintest {
namespace {

using WinButton = WinTest;

struct Draw {
  UINT action;
  UINT state;
};
// Filled by parent_proc and read by the tests. They are globals because a window procedure is a
// plain function with no fixture to reach, so SetUp empties them before each test.
std::vector<Draw> draws;
std::vector<std::pair<int, WORD>> notifications;

// Stands in for an application's main window: it records each owner-draw request and each command,
// so a test can tell what the buttons asked for, how often and in which order. Everything else
// goes to DefWindowProc.
LRESULT parent_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      draws.push_back({dis->itemAction, dis->itemState});
      // Draw a picture of the state, as the main window draws its bitmaps.
      RECT r = dis->rcItem;
      // The brush depends only on ODS_SELECTED, so the recorded picture shows which state was
      // drawn: black while pressed, white otherwise.
      FillRect(dis->hDC, &r, static_cast<HBRUSH>(GetStockObject((dis->itemState & ODS_SELECTED) ? BLACK_BRUSH : WHITE_BRUSH)));
      return TRUE;
    }
    case WM_COMMAND:
      notifications.push_back({LOWORD(wParam), HIWORD(wParam)});
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

class WinButtonTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    draws.clear();
    notifications.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = parent_proc;
    wc.lpszClassName = "Parent";
    RegisterClass(&wc);
    parent = CreateWindow("Parent", "P", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 200, nullptr,
                          nullptr, instance, nullptr);
    pump();
  }
  // Creates a visible child button, 64 pixels square, and pumps so that its first painting is over
  // before the test goes on. For a child window the menu argument carries the control's id, which
  // comes back in the low word of WM_COMMAND; the cast through intptr_t widens the int to pointer
  // size first.
  HWND make(DWORD style, int id, int x = 1) {
    HWND b = CreateWindow("BUTTON", "&B", WS_CHILD | WS_VISIBLE | style, x, 1, 64, 64, parent,
                          reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), instance, nullptr);
    pump();
    return b;
  }
  HWND parent = nullptr;
};

TEST_F(WinButtonTest, OwnerDrawnButtonsShowThePressedStateWhileHeld) {
  HWND b = make(BS_OWNERDRAW, 172);
  ASSERT_FALSE(draws.empty()) << "first painted when shown";
  EXPECT_EQ(draws.back().action, ODA_DRAWENTIRE);
  EXPECT_FALSE(draws.back().state & ODS_SELECTED);
  // Drops the records of the first painting, so that whatever is found next was caused by the
  // press.
  draws.clear();
  notifications.clear();

  // Only the press is sent here. The button has to redraw itself as selected while it is held, but
  // must not notify the parent until the release.
  win::frontend::mouse(b, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  pump();
  ASSERT_FALSE(draws.empty());
  EXPECT_TRUE(draws.back().state & ODS_SELECTED);
  auto info = win::frontend::window_info(b);
  EXPECT_TRUE(info.pushed);
  ASSERT_EQ(info.picture.size(), 1u) << "each drawing starts a new picture";
  EXPECT_EQ(info.picture[0].brush, RGB(0, 0, 0));
  EXPECT_TRUE(notifications.empty()) << "no click before the release";

  win::frontend::mouse(b, WM_LBUTTONUP, 10, 10, 0);
  pump();
  EXPECT_FALSE(draws.back().state & ODS_SELECTED);
  EXPECT_EQ(win::frontend::window_info(b).picture[0].brush, RGB(255, 255, 255));
  // Comparing the whole list also proves that press and release together give one click, not two.
  EXPECT_EQ(notifications, (std::vector<std::pair<int, WORD>>{{172, BN_CLICKED}}));
}

TEST_F(WinButtonTest, ReleasingOutsideDoesNotClick) {
  HWND b = make(BS_PUSHBUTTON, 5);
  win::frontend::mouse(b, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  pump();
  EXPECT_EQ(GetCapture(), b);
  // The mouse leaves the button: released over the parent, the captured button gets it.
  win::frontend::mouse(parent, WM_MOUSEMOVE, 300, 150, MK_LBUTTON);
  pump();
  // Outside the button the pressed look goes away, although the capture stays until the release.
  EXPECT_FALSE(win::frontend::window_info(b).pushed);
  win::frontend::mouse(parent, WM_LBUTTONUP, 300, 150, 0);
  pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(notifications.empty());
}

TEST_F(WinButtonTest, CheckBoxesRadioGroupsAndTheSpaceBar) {
  struct Case {
    DWORD style;
    int clicks;
    int check;  // after the clicks
  };
  // Each case starts unchecked. BS_AUTO3STATE steps 0, 1, 2, and a second click on BS_AUTOCHECKBOX
  // returns it to 0. BS_CHECKBOX leaves checking to its parent, and parent_proc only records the
  // click, so it stays 0. A radio button clicked twice stays checked.
  static const Case cases[] = {
      {BS_AUTOCHECKBOX, 1, 1}, {BS_AUTOCHECKBOX, 2, 0}, {BS_CHECKBOX, 1, 0},
      {BS_AUTO3STATE, 2, 2},   {BS_AUTORADIOBUTTON, 2, 1},
  };
  int id = 10;
  for (const Case& c : cases) {
    HWND b = make(c.style | WS_GROUP, ++id);
    for (int i = 0; i < c.clicks; ++i) win::frontend::click(b);
    pump();
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.check) << "style " << c.style;
    DestroyWindow(b);
  }
  // WS_GROUP starts a group that runs to the next control having that style: r1, r2 and r3 belong
  // together, and other begins a new one. The creation order therefore matters.
  HWND r1 = make(BS_AUTORADIOBUTTON | WS_GROUP, 31, 1);
  HWND r2 = make(BS_AUTORADIOBUTTON, 32, 70);
  HWND r3 = make(BS_AUTORADIOBUTTON, 33, 140);
  HWND other = make(BS_AUTORADIOBUTTON | WS_GROUP, 34, 210);
  SendMessage(other, BM_SETCHECK, 1, 0);
  win::frontend::click(r1);
  // Checking r3 has to clear r1, which was checked by the click just before.
  win::frontend::click(r3);
  pump();
  EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), 1) << "another group keeps its check";

  notifications.clear();
  SetFocus(r2);
  win::frontend::key(r2, VK_SPACE);
  pump();
  EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), 1);
  // One entry only: moving the focus to r2 comes after the clear, so neither that nor the two
  // halves of the key stroke may add a click.
  EXPECT_EQ(notifications, (std::vector<std::pair<int, WORD>>{{32, BN_CLICKED}}));
}

TEST_F(WinButtonTest, DisabledButtonsRefuseInput) {
  HWND b = make(BS_PUSHBUTTON, 9);
  EnableWindow(b, FALSE);
  EXPECT_FALSE(win::frontend::click(b));
  EXPECT_FALSE(win::frontend::window_info(b).enabled);
  // Hidden before it is enabled again, so the second refusal can only come from the button not
  // being visible.
  ShowWindow(b, SW_HIDE);
  EnableWindow(b, TRUE);
  EXPECT_FALSE(win::frontend::click(b)) << "hidden";
}

}  // namespace
}  // namespace wintest
