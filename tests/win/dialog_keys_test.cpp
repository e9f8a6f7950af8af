// The keyboard in dialogs: Tab and Shift+Tab, arrows inside a group, Enter
// for the focused or the default push button, Escape, and mnemonics; the
// default push button follows the focus.
#include "tests/win/support.h"

namespace wintest {
namespace {

using WinDialogKeys = WinTest;

// Ids of the controls whose clicks reached recording_dialog. A dialog procedure has no pointer to
// the fixture, so the tests share this list; SetUp empties it, and a test empties it again before
// a step it judges alone.
std::vector<int> commands;

// Records a click but answers FALSE to it and calls no EndDialog, so one dialog stays up for a
// whole series of keys. TRUE for WM_INITDIALOG leaves the first focus to the dialog manager.
BOOL recording_dialog(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) commands.push_back(LOWORD(wParam));
  return message == WM_INITDIALOG;
}

int focused_id() { return GetDlgCtrlID(GetFocus()); }

class WinDialogKeysTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    commands.clear();
    owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    dlg = CreateDialog(instance, "TESTDLG", owner, recording_dialog);
    ShowWindow(dlg, SW_SHOW);
    pump(dlg);
  }
  // The key goes to the control that has the focus, and pump handles the messages before the
  // caller looks. A failed ASSERT_TRUE leaves press alone: the calling test runs on.
  void press(unsigned vk, bool alt = false, bool shift = false) {
    ASSERT_TRUE(win::frontend::key(GetFocus(), vk, alt, shift));
    pump(dlg);
  }
  HWND owner = nullptr;
  HWND dlg = nullptr;
};

TEST_F(WinDialogKeysTest, TabWalksTheTabStopsBothWays) {
  EXPECT_EQ(focused_id(), 100) << "WM_INITDIALOG TRUE: the first tab stop";
  static const int forward[] = {101, 103, IDOK, IDCANCEL, 110, 100};
  for (int id : forward) {
    press(VK_TAB);
    EXPECT_EQ(focused_id(), id);
  }
  press(VK_TAB, false, true);
  EXPECT_EQ(focused_id(), 110);
  // Going back from 110 would reach IDCANCEL next; with that one disabled the walk goes on to
  // IDOK.
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  press(VK_TAB, false, true);
  EXPECT_EQ(focused_id(), IDOK) << "disabled controls are skipped";
}

// Sets both caret and focus itself. TRUE in answer to WM_INITDIALOG would let the dialog manager
// move the focus to the first tab stop, 100.
BOOL caret_at_start(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  SetDlgItemText(hwnd, 103, "HELLO");
  SendDlgItemMessage(hwnd, 103, EM_SETSEL, 0, 0);
  SetFocus(GetDlgItem(hwnd, 103));
  return FALSE;  // the focus is set
}

TEST_F(WinDialogKeys, TheFocusSetInInitDialogIsKeptAsItWas) {
  // DialogBox does not return before EndDialog, so the checks on the open dialog run as an action
  // inside its loop.
  front.actions = {[] {
    EXPECT_EQ(focused_id(), 103);
    // EM_GETSEL packs the start low and the end high: with all of HELLO selected the high word
    // would be 5, not 0.
    DWORD sel = static_cast<DWORD>(SendMessage(GetFocus(), EM_GETSEL, 0, 0));
    EXPECT_EQ(sel, 0u) << "the caret stays at the start";
    EndDialog(GetActiveWindow(), 1);
  }};
  EXPECT_EQ(DialogBox(instance, "TESTDLG", nullptr, caret_at_start), 1);
}

TEST_F(WinDialogKeysTest, TabIntoAnEditSelectsAllOfIt) {
  SetDlgItemText(dlg, 103, "hello");
  press(VK_TAB);
  press(VK_TAB);
  ASSERT_EQ(focused_id(), 103);
  DWORD sel = static_cast<DWORD>(SendDlgItemMessage(dlg, 103, EM_GETSEL, 0, 0));
  EXPECT_EQ(LOWORD(sel), 0);
  EXPECT_EQ(HIWORD(sel), 5);
}

TEST_F(WinDialogKeysTest, EnterEscapeAndTheDefaultButton) {
  struct Case {
    int focus;  // control focused before the key
    unsigned vk;
    int command;
  };
  static const Case cases[] = {
      {100, VK_RETURN, IDOK},        // an edit: the default push button
      {110, VK_RETURN, 110},         // a push button with the focus answers Enter itself
      {101, VK_RETURN, IDOK},        // a check box: the default again
      {103, VK_ESCAPE, IDCANCEL},
  };
  for (const Case& c : cases) {
    commands.clear();
    SetFocus(GetDlgItem(dlg, c.focus));
    press(c.vk);
    EXPECT_EQ(commands, std::vector<int>{c.command}) << "focus " << c.focus << " key " << c.vk;
  }
  // From here Enter in field 100 answers with 110 instead of IDOK. DM_GETDEFID returns a flag in
  // its high word, hence the LOWORD below.
  SendMessage(dlg, DM_SETDEFID, 110, 0);
  EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), 110);
  commands.clear();
  SetFocus(GetDlgItem(dlg, 100));
  press(VK_RETURN);
  EXPECT_EQ(commands, std::vector<int>{110});
}

TEST_F(WinDialogKeysTest, TheDefaultButtonFollowsTheFocus) {
  auto is_default = [&](int id) { return win::frontend::window_info(GetDlgItem(dlg, id)).is_default; };
  EXPECT_TRUE(is_default(IDOK));
  SetFocus(GetDlgItem(dlg, 110));
  EXPECT_TRUE(is_default(110));
  EXPECT_FALSE(is_default(IDOK));
  // Field 100 is no push button, so the mark goes back to the dialog's own default, IDOK.
  SetFocus(GetDlgItem(dlg, 100));
  EXPECT_TRUE(is_default(IDOK));
  EXPECT_FALSE(is_default(110));
}

TEST_F(WinDialogKeysTest, MnemonicsClickFocusOrPassToTheNextControl) {
  press('C', true);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 101), 1u) << "Alt+C checks the check box";
  EXPECT_EQ(focused_id(), 101);
  press('N', true);
  EXPECT_EQ(focused_id(), 103) << "the label's mnemonic focuses the field after it";
  commands.clear();
  SetFocus(GetDlgItem(dlg, 101));
  press('H');  // a check box takes no characters: a plain letter is a mnemonic too
  EXPECT_EQ(commands, std::vector<int>{110});
  commands.clear();
  SetFocus(GetDlgItem(dlg, 100));
  press('H');  // an edit field takes it as text
  EXPECT_TRUE(commands.empty());
  char text[8];
  GetDlgItemText(dlg, 100, text, sizeof text);
  EXPECT_STREQ(text, "H");
}

TEST_F(WinDialogKeysTest, AMnemonicTwoControlsShareOnlyMovesTheFocusBetweenThem) {
  SetDlgItemText(dlg, IDCANCEL, "&Hold");  // now &Hold and &Help
  SetFocus(GetDlgItem(dlg, 100));
  // The search starts after the focused control: from 100 it meets IDCANCEL before 110, and from
  // 110 it wraps round to IDCANCEL.
  press('H', true);
  EXPECT_EQ(focused_id(), IDCANCEL);
  press('H', true);
  EXPECT_EQ(focused_id(), 110);
  press('H', true);
  EXPECT_EQ(focused_id(), IDCANCEL) << "round again";
  EXPECT_TRUE(commands.empty()) << "no button of the shared letter is pressed";
  EXPECT_EQ(IsWindow(dlg), TRUE);
  press('C', true);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 101), 1u) << "a letter of one control still acts at once";
}

TEST_F(WinDialogKeys, ArrowsMoveInsideARadioGroupAndCheckAutoRadios) {
  HWND dlg = CreateDialog(instance, "GROUPS", nullptr, recording_dialog);
  ShowWindow(dlg, SW_SHOW);
  CheckRadioButton(dlg, 201, 203, 201);
  SetFocus(GetDlgItem(dlg, 201));
  auto press = [&](unsigned vk, bool shift = false) {
    win::frontend::key(GetFocus(), vk, false, shift);
    pump(dlg);
  };
  press(VK_DOWN);
  EXPECT_EQ(focused_id(), 202);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 202), 1u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 201), 0u);
  // Down from 202 goes to 203 and the next one wraps to 201; Up then wraps the other way, to 203.
  press(VK_DOWN);
  press(VK_DOWN);
  EXPECT_EQ(focused_id(), 201) << "the group wraps";
  press(VK_UP);
  EXPECT_EQ(focused_id(), 203);
  // Tab stops on the checked radio button only.
  press(VK_TAB);
  EXPECT_EQ(focused_id(), 204);
  // The arrows left 203 checked, so Shift+Tab from 204 lands there and not on 201, where the group
  // begins.
  press(VK_TAB, true);
  EXPECT_EQ(focused_id(), 203);
  DestroyWindow(dlg);
}

}  // namespace
}  // namespace wintest
