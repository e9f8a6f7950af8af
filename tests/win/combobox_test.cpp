// Drop-down combo boxes: the one line they show and where their list drops,
// dropping and taking the list up by mouse and keyboard, choosing from it,
// and the notifications the parent hears.
#include "tests/win/support.h"

namespace wintest {
namespace {

class WinCombo : public ControlTest {
 protected:
  // Made 160 pixels high: the height with the list dropped down.
  HWND make(HWND owner, int y = 10, DWORD type = CBS_DROPDOWNLIST) {
    // The control starts with "alpha" chosen from four lines. A test can pass another owner, such
    // as a dialog, or another type.
    HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, 10, y, 120, 160, owner,
                              reinterpret_cast<HMENU>(70), instance, nullptr);
    for (const char* t : {"alpha", "bravo", "charlie", "delta"})
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    // Forgets whatever was notified during the setup, so a test sees only the codes its own
    // actions cause.
    codes.clear();
    return combo;
  }
  bool dropped(HWND combo) { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
  // The rectangle is in screen coordinates, so it can be compared directly with what GetWindowRect
  // gives for the box.
  RECT list_rect(HWND combo) {
    RECT r{};
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // Coordinates count from the combo box's own corner and may lie outside it, as in a click
  // elsewhere while the list is down.
  void click_at(HWND combo, int x, int y) {
    win::frontend::mouse(combo, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    win::frontend::mouse(combo, WM_LBUTTONUP, x, y, 0);
    pump();
  }
  std::string text(HWND combo) { return win::frontend::window_info(combo).text; }
};

TEST_F(WinCombo, ShowsOneLineAndDropsItsListBelowOrAboveNearTheBottom) {
  HWND combo = make(parent);
  RECT box{};
  GetWindowRect(combo, &box);
  EXPECT_EQ(box.bottom - box.top, 24) << "one line, as high as an edit field";
  RECT list = list_rect(combo);
  EXPECT_EQ(list.top, box.bottom);
  EXPECT_EQ(list.left, box.left);
  EXPECT_EQ(list.right, box.right);
  // Of the 160 pixels made, the box takes 24 and leaves 136. Less 2 for the border that is 134,
  // which holds 8 whole lines of 16, so the list is 130 high.
  EXPECT_EQ(list.bottom - list.top, 8 * 16 + 2) << "the rest of the height made, in whole lines";
  auto info = win::frontend::window_info(combo);
  EXPECT_EQ(info.drop_rect.top, list.top);
  EXPECT_FALSE(info.dropped);

  // Low on the screen, the list drops upwards rather than off the screen.
  HWND low = CreateWindow("ControlParent", "Low", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 400, 180, nullptr,
                          nullptr, instance, nullptr);
  // The window starts at 300 and the combo box 100 further down, so the box ends at 424 or lower
  // and a list of 130 below it would reach at least 554.
  HWND near_bottom = make(low, 100);
  GetWindowRect(near_bottom, &box);
  list = list_rect(near_bottom);
  EXPECT_EQ(list.bottom, box.top);
  EXPECT_GE(list.top, 0);

  // A simple combo box keeps the height it was made with and drops nothing.
  HWND simple = make(parent, 10, CBS_SIMPLE);
  GetWindowRect(simple, &box);
  EXPECT_EQ(box.bottom - box.top, 160);
  // A right edge of 0 means there is no drop rectangle.
  EXPECT_EQ(win::frontend::window_info(simple).drop_rect.right, 0);
}

TEST_F(WinCombo, ClicksDropTheListAndChoosingTakesItUp) {
  HWND combo = make(parent);
  click_at(combo, 5, 5);
  EXPECT_TRUE(dropped(combo));
  EXPECT_EQ(GetFocus(), combo);
  EXPECT_EQ(codes, std::vector<WORD>{CBN_DROPDOWN});
  click_at(combo, 5, 5);
  EXPECT_FALSE(dropped(combo)) << "a second click takes it up";
  click_at(combo, 5, 5);
  // Left of the box and below its list, which ends 154 pixels under the top of the box. The click
  // before this one dropped the list again, so there is something to take up.
  click_at(combo, -40, 200);
  EXPECT_FALSE(dropped(combo)) << "a click outside takes it up";
  click_at(combo, 5, 5);
  codes.clear();
  ASSERT_TRUE(win::frontend::list_select(combo, {2}));
  pump();
  EXPECT_FALSE(dropped(combo));
  EXPECT_EQ(text(combo), "charlie");
  // The order counts: the parent hears of the new choice before it hears that the list closed.
  EXPECT_EQ(codes, (std::vector<WORD>{CBN_SELCHANGE, CBN_CLOSEUP}));
  // The focus leaving takes the list up too.
  HWND other = CreateWindow("BUTTON", "x", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 200, 10, 40, 20, parent,
                            reinterpret_cast<HMENU>(71), instance, nullptr);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(dropped(combo));
  // The combo box got the focus from the clicks above, so this takes it away while the list is
  // down.
  SetFocus(other);
  EXPECT_FALSE(dropped(combo));
}

TEST_F(WinCombo, TheKeyboardDropsChoosesAndTakesUp) {
  HWND combo = make(parent);
  SetFocus(combo);
  // The steps build on each other: each row starts from the list state and the line the row before
  // left. Down moves alpha to bravo only because F4 has already dropped the list, while Alt+Down
  // drops it without moving. Escape closes the list but keeps delta, the line reached with End,
  // and does not go back to bravo. Up and Home then choose with the list closed.
  struct Step {
    unsigned vk;
    bool alt;
    bool dropped;
    const char* text;
  } steps[] = {
      {VK_F4, false, true, "alpha"},    {VK_DOWN, false, true, "bravo"},  {VK_RETURN, false, false, "bravo"},
      {VK_DOWN, true, true, "bravo"},   {VK_END, false, true, "delta"},   {VK_ESCAPE, false, false, "delta"},
      {VK_UP, false, false, "charlie"}, {VK_HOME, false, false, "alpha"}, {VK_F4, false, true, "alpha"},
      {VK_UP, true, false, "alpha"},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(win::frontend::key(combo, s.vk, s.alt));
    pump();
    EXPECT_EQ(dropped(combo), s.dropped) << "after key " << s.vk;
    EXPECT_EQ(text(combo), s.text) << "after key " << s.vk;
  }
  // The last step left the list up and alpha chosen, so the letter works without dropping the
  // list.
  ASSERT_TRUE(win::frontend::type_text(combo, "d"));
  pump();
  EXPECT_EQ(text(combo), "delta") << "a letter chooses the next line starting with it";
}

int ok_pressed = 0;
// Counts IDOK but still returns FALSE for it; only WM_INITDIALOG is answered with TRUE.
BOOL CALLBACK choose_proc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) ++ok_pressed;
  return message == WM_INITDIALOG;
}

// The same key is pressed twice and means two things: with the list down the combo box uses Enter
// up, and with the list up it reaches the dialog as IDOK.
TEST_F(WinCombo, InADialogEnterOnADroppedListOnlyTakesItUp) {
  HWND dialog = CreateDialog(instance, "NESTED", parent, choose_proc);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  HWND combo = make(dialog);
  SetFocus(combo);
  // The counter is a global, so it is set back before the keys that are to be counted.
  ok_pressed = 0;
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(win::frontend::key(combo, VK_RETURN));
  pump(dialog);
  EXPECT_FALSE(dropped(combo));
  EXPECT_EQ(ok_pressed, 0) << "the list took Enter, not the default button";
  ASSERT_TRUE(win::frontend::key(combo, VK_RETURN));
  pump(dialog);
  EXPECT_EQ(ok_pressed, 1) << "with the list up, Enter is the dialog's";
}

}  // namespace
}  // namespace wintest
