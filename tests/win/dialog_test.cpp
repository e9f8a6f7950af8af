// Dialogs from templates: the messages of DialogBox, the modal loop (owner
// disabled, EndDialog, nested dialogs, the owner enabled again after an
// exception), modeless dialogs, dialog units and the item helpers.
#include "tests/win/support.h"

namespace wintest {
namespace {

using WinDialog = WinTest;

// Filled by logging_dialog in whatever test uses it, so a test that compares the log has to clear
// it first.
std::vector<Logged> dialog_log;
// What IDOK makes logging_dialog pass to EndDialog, and so what DialogBox returns. A test that
// changes it has to put 42 back, because others compare against that value.
int end_result = 42;

// Ends the dialog on IDOK with end_result and on IDCANCEL with 0; WM_COMMAND from other controls,
// such as the focus notifications of an edit field, is logged and answered FALSE. EndDialog is
// meant for modal use: a test with CreateDialog calls DestroyWindow where it wants the dialog
// gone.
BOOL logging_dialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (interesting(message)) dialog_log.push_back({"dlg", message});
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(hwnd, LOWORD(wParam) == IDOK ? end_result : 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

HWND control_of(HWND dialog, int id) { return GetDlgItem(dialog, id); }

TEST_F(WinDialog, DialogBoxSendsItsMessagesInOrder) {
  dialog_log.clear();
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  pump();
  // The action runs inside the modal loop, when the dialog is already the active window. Its click
  // on IDOK is what lets DialogBox return.
  front.actions = {[] {
    HWND dlg = GetActiveWindow();
    ASSERT_TRUE(dlg);
    win::frontend::click(control_of(dlg, IDOK));
  }};
  EXPECT_EQ(DialogBox(instance, "TESTDLG", owner, logging_dialog), 42);
  // The click accounts for two of the three WM_COMMAND entries: the focus first leaves the edit
  // field for the button, then the button reports itself. The second WM_SHOWWINDOW, WM_NCACTIVATE
  // and WM_ACTIVATE come from hiding the dialog and giving up the activation, which happen before
  // WM_DESTROY.
  static const std::vector<Logged> expected = {
      {"dlg", WM_SETFONT},      {"dlg", WM_INITDIALOG}, {"dlg", WM_SHOWWINDOW}, {"dlg", WM_NCACTIVATE},
      {"dlg", WM_ACTIVATE},     {"dlg", WM_COMMAND} /* EN_SETFOCUS of the first field */,
      {"dlg", WM_COMMAND} /* EN_KILLFOCUS */, {"dlg", WM_COMMAND} /* IDOK */,
      {"dlg", WM_SHOWWINDOW},   {"dlg", WM_NCACTIVATE}, {"dlg", WM_ACTIVATE},   {"dlg", WM_DESTROY},
      {"dlg", WM_NCDESTROY},
  };
  EXPECT_EQ(dialog_log, expected);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(WinDialog, TheModalLoopDisablesTheOwnerUntilEndDialog) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  bool owner_disabled_inside = false;
  bool input_refused = false;
  HWND seen_dialog = nullptr;
  // Two actions, so that the state under the open dialog is recorded before the second one ends
  // it. The locals are captured by reference, which holds because DialogBox returns while they are
  // still in scope.
  front.actions = {[&] {
                     seen_dialog = GetActiveWindow();
                     owner_disabled_inside = !IsWindowEnabled(owner);
                     input_refused = !win::frontend::click(owner);
                   },
                   [&] { EndDialog(seen_dialog, 7); }};
  EXPECT_EQ(DialogBox(instance, "TESTDLG", owner, logging_dialog), 7);
  EXPECT_TRUE(owner_disabled_inside);
  EXPECT_TRUE(input_refused) << "input for a window behind a modal dialog is refused";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(seen_dialog));
  // A handle whose window has been destroyed is answered with an empty description, not with the
  // old one.
  auto info = win::frontend::window_info(seen_dialog);
  EXPECT_EQ(info.hwnd, nullptr);
}

// A click on 110 opens a second modal dialog with this one as its owner. The inner DialogBox call
// blocks until that dialog ends, and its result is folded into the outer one: with end_result 5
// the outer dialog returns 100 + 5 = 105.
BOOL outer_dialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == 110) {
    int inner = DialogBox(nullptr, "NESTED", hwnd, logging_dialog);
    EndDialog(hwnd, 100 + inner);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(WinDialog, NestedDialogsDisableAndEnableTheirOwnOwners) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND outer = nullptr;
  bool outer_disabled = false, owner_still_disabled = false;
  end_result = 5;
  // The first action is still on the stack of the outer dialog's loop when the inner loop starts.
  // An empty action comes between the click and the checks, and the third expects the inner dialog
  // to be active by then.
  front.actions = {[&] {
                     outer = GetActiveWindow();
                     win::frontend::click(GetDlgItem(outer, 110));
                   },
                   [&] {},
                   [&] {
                     HWND inner = GetActiveWindow();
                     outer_disabled = !IsWindowEnabled(outer);
                     owner_still_disabled = !IsWindowEnabled(owner);
                     EXPECT_NE(inner, outer);
                     // Enter presses the inner dialog's default button, so logging_dialog ends it
                     // with end_result and both loops unwind.
                     win::frontend::key(GetFocus(), VK_RETURN);
                   }};
  EXPECT_EQ(DialogBox(instance, "TESTDLG", owner, outer_dialog), 105);
  end_result = 42;
  EXPECT_TRUE(outer_disabled);
  EXPECT_TRUE(owner_still_disabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(WinDialog, TheOwnerIsEnabledAgainWhenTheFrontEndAbortsTheLoop) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The first action lets the loop get going; the second throws out of it. The exception passes
  // through DialogBox, which must still destroy the dialog and enable the owner on the way.
  front.actions = {[] {}, [] { throw std::runtime_error("script failed"); }};
  EXPECT_THROW(DialogBox(instance, "TESTDLG", owner, logging_dialog), std::runtime_error);
  EXPECT_TRUE(IsWindowEnabled(owner));
  auto tree = win::frontend::window_tree();
  // ASSERT, not EXPECT, because tree[0] is read next and an empty tree has no such element.
  ASSERT_EQ(tree.size(), 1u) << "the dialog is gone";
  EXPECT_EQ(tree[0].hwnd, owner);
}

TEST_F(WinDialog, EndDialogFromOutsideWakesTheWaitingLoop) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Nothing else is in the queue: the loop waits in GetMessage until EndDialog wakes it.
  front.every_pump = [&] {
    // Calling EndDialog from the pump hook, not from a message of the dialog, leaves the loop no
    // message that would make it look at the end flag by itself.
    if (front.pumps == 8) EndDialog(GetActiveWindow(), 3);
  };
  EXPECT_EQ(DialogBox(instance, "NESTED", owner, logging_dialog), 3);
  // Taken off again so that later pumps no longer call it.
  front.every_pump = nullptr;
}

bool dialog_was_shown = false;
// Runs a message box, with a modal loop of its own, from within WM_INITDIALOG. On No the dialog is
// ended before it has been shown and DialogBox returns 0; on Yes it goes on until IDOK ends it
// with 1.
BOOL asks_first(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_SHOWWINDOW && wParam) dialog_was_shown = true;
  if (message == WM_INITDIALOG) {
    // A question before the dialog is shown; No ends it at once.
    if (MessageBox(hwnd, "Go on?", "Q", MB_YESNO) == IDNO) EndDialog(hwnd, 0);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(hwnd, 1);
  return FALSE;
}

TEST_F(WinDialog, AMessageBoxDuringInitDialogAndAnEndBeforeShowing) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Builds an action that clicks button id. The id is copied into the inner lambda, since the
  // parameter is gone by the time it runs, and the active window is looked up then too: it is the
  // message box, not the dialog.
  auto press = [](int id) {
    return [id] { win::frontend::click(GetDlgItem(GetActiveWindow(), id)); };
  };
  dialog_was_shown = false;
  front.actions = {press(IDNO)};
  EXPECT_EQ(DialogBox(instance, "TESTDLG", owner, asks_first), 0);
  EXPECT_FALSE(dialog_was_shown) << "ended before it was shown";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);

  // Enter once the dialog is up (the box's own loop takes pumps first).
  bool sent = false;
  front.actions = {press(IDYES)};
  // The list is filled a second time within one test, so the position in it has to go back to the
  // start as well.
  front.next = 0;
  front.every_pump = [&] {
    // Waiting for dialog_was_shown keeps Enter away from the message box. sent takes the result of
    // key, so a refused key is tried again at the next pump and an accepted one is not repeated.
    if (dialog_was_shown && !sent && GetFocus()) sent = win::frontend::key(GetFocus(), VK_RETURN);
  };
  EXPECT_EQ(DialogBox(instance, "TESTDLG", owner, asks_first), 1);
  // The hook refers to the local sent and must not outlive this test.
  front.every_pump = nullptr;
  EXPECT_TRUE(dialog_was_shown);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(win::frontend::window_tree().size(), 1u);
}

TEST_F(WinDialog, TheCloseBoxOfADialogIsItsCancel) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  front.actions = {[] { EXPECT_TRUE(win::frontend::close_window(GetActiveWindow())); }};
  EXPECT_EQ(DialogBox(instance, "TESTDLG", owner, logging_dialog), 0) << "IDCANCEL ends it with 0";
  EXPECT_FALSE(win::frontend::close_window(GetDlgItem(owner, 7))) << "only top-level windows have one";
}

TEST_F(WinDialog, QuitInsideAModalLoopEndsItAndIsPostedAgain) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  front.actions = {[] { PostQuitMessage(4); }};
  // WM_QUIT ends the modal loop without an EndDialog, which DialogBox reports as -1.
  EXPECT_EQ(DialogBox(instance, "TESTDLG", owner, logging_dialog), -1);
  // GetMessage returns 0 for WM_QUIT but still fills in m, so m is declared outside the loop and
  // holds the quit message, with its exit code 4, afterwards.
  MSG m{};
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);  // what the dialog left, then the quit
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 4u);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// Leaves DialogBox with a handle that is no longer a window by the time WM_INITDIALOG has been
// answered.
BOOL destroys_itself(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) DestroyWindow(hwnd);
  return FALSE;
}

TEST_F(WinDialog, DialogsThatCannotBeMadeLeaveTheOwnerEnabled) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // An unknown template gives -1 from the modal call and a null handle from the modeless one.
  EXPECT_EQ(DialogBox(instance, "NOSUCH", owner, logging_dialog), -1);
  EXPECT_EQ(CreateDialog(instance, "NOSUCH", owner, logging_dialog), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Made, then gone before its loop: the owner was disabled meanwhile.
  EXPECT_EQ(DialogBox(instance, "TESTDLG", owner, destroys_itself), -1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(win::frontend::window_tree().size(), 1u);
}

TEST_F(WinDialog, DialogUnitsUseTheSystemFontBaseUnits) {
  HWND dlg = CreateDialog(instance, "TESTDLG", nullptr, logging_dialog);
  ASSERT_TRUE(dlg);
  struct Case {
    int id;
    int x, y, cx, cy;  // in dialog units, from the template
  };
  // With base units of 8 by 16 pixels, one dialog unit is 8/4 = 2 pixels across and 16/8 = 2 down.
  // IDOK at 10,80 with size 40 by 14 is thus expected at 20,160 with size 80 by 28.
  static const Case cases[] = {{100, 10, 10, 80, 12}, {IDOK, 10, 80, 40, 14}, {110, 110, 80, 40, 14}};
  POINT origin{0, 0};
  // GetWindowRect answers in screen coordinates, so the client origin is needed there too and is
  // subtracted from every control's place.
  ClientToScreen(dlg, &origin);
  for (const Case& c : cases) {
    RECT r{};
    GetWindowRect(GetDlgItem(dlg, c.id), &r);
    EXPECT_EQ(r.left - origin.x, c.x * 8 / 4) << c.id;
    EXPECT_EQ(r.top - origin.y, c.y * 16 / 8) << c.id;
    EXPECT_EQ(r.right - r.left, c.cx * 2) << c.id;
    EXPECT_EQ(r.bottom - r.top, c.cy * 2) << c.id;
  }
  RECT client{};
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  RECT outer{};
  GetWindowRect(dlg, &outer);
  // The template's x of 20 units is 40 pixels for the client area; the window itself starts one
  // frame width further left.
  EXPECT_EQ(outer.left, 20 * 2 - GetSystemMetrics(SM_CXDLGFRAME)) << "x, y place the client area";
  RECT du{0, 0, 4, 8};
  MapDialogRect(dlg, &du);
  EXPECT_EQ(du.right, 8);
  EXPECT_EQ(du.bottom, 16);
  DestroyWindow(dlg);
}

TEST_F(WinDialog, IconStaticsPaintTheirIcon) {
  HWND dlg = CreateDialog(instance, "AboutBox", nullptr, logging_dialog);
  ASSERT_TRUE(dlg);
  ShowWindow(dlg, SW_SHOW);
  pump(dlg);
  HWND icon = GetWindow(dlg, GW_CHILD);
  auto info = win::frontend::window_info(icon);
  ASSERT_EQ(info.picture.size(), 1u);
  EXPECT_EQ(info.picture[0].kind, win::frontend::DrawOp::Kind::icon);
  // Compares addresses: the recorded drawing points at the icon in the resource table itself.
  EXPECT_EQ(info.picture[0].image, &test_resources()->icons[0]);
  EXPECT_EQ(info.rect.right - info.rect.left, 2) << "an icon static takes its icon's size";
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 20));
  DestroyWindow(dlg);
}

// A control class of the program's own, as an installer's progress gauge:
// window words for range and position, repainted at once when they change.
LRESULT gauge_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Two 16-bit words in the window's extra bytes: the range at offset 0, the position at
      // offset 2. WM_PAINT divides by the range, so it is set to 100 before any painting.
      SetWindowWord(hwnd, 0, 100);
      SetWindowWord(hwnd, 2, 0);
      return 0;
    case WM_USER + 2:
      SetWindowWord(hwnd, 2, static_cast<WORD>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      // UpdateWindow has WM_PAINT handled before it returns, so the sender can look at the new
      // picture without pumping.
      UpdateWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      char text[8];
      // Position 40 of range 100 gives 40 * 100 / 100 = 40, padded to three places: " 40%". Even
      // "100%" with its terminator takes 5 of the 8 bytes.
      wsprintf(text, "%3d%%", GetWindowWord(hwnd, 2) * 100 / GetWindowWord(hwnd, 0));
      RECT r{};
      GetClientRect(hwnd, &r);
      DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

TEST_F(WinDialog, ControlsOfARegisteredClassInATemplate) {
  // Static, like the two tables below: they refer to each other by pointer and have to stay valid
  // while the program made from them runs.
  static const win::res::ControlTemplate controls[] = {
      {"PRO", "", 401, 10, 10, 100, 12, WS_CHILD | WS_VISIBLE, 0},
  };
  static const win::res::DialogTemplate dialogs[] = {{{nullptr, 400}, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 10, 10,
                                                      120, 40, "Progress", nullptr, nullptr, nullptr, 0, controls,
                                                      std::size(controls)}};
  static const win::res::ResourceTable table = {"gauge", nullptr, 0, dialogs, 1, nullptr, 0, nullptr, 0, nullptr, 0};
  // The program the fixture began is ended first, and instance is replaced so that the calls below
  // use the new table.
  win::frontend::end_program();
  instance = win::frontend::begin_program(&table, 640, 480, 1 << 16);
  WNDCLASS wc{};
  wc.lpfnWndProc = gauge_proc;
  // Room for the two words that gauge_proc keeps; without it SetWindowWord would have nowhere to
  // write.
  wc.cbWndExtra = 4;
  wc.lpszClassName = "PRO";
  // Has to come before CreateDialog, since the template names this class for its control.
  ASSERT_TRUE(RegisterClass(&wc));
  HWND dlg = CreateDialog(instance, MAKEINTRESOURCE(400), nullptr, logging_dialog);
  ASSERT_TRUE(dlg);
  HWND gauge = GetDlgItem(dlg, 401);
  ASSERT_TRUE(gauge);
  SendMessage(gauge, WM_USER + 2, 40, 0);
  auto picture = win::frontend::window_info(gauge).picture;
  ASSERT_EQ(picture.size(), 1u);
  EXPECT_EQ(picture[0].text, " 40%");
  DestroyWindow(dlg);
}

TEST_F(WinDialog, DialogsStayOnTheScreen) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The owner reaches to 800,600 on a screen of 640 by 480. A dialog 40 pixels in from its left
  // edge with a client width of 320 would end near 860, so it has to be moved back.
  MoveWindow(owner, 500, 400, 300, 200, TRUE);
  HWND dlg = CreateDialog(instance, "TESTDLG", owner, logging_dialog);
  RECT r{};
  GetWindowRect(dlg, &r);
  EXPECT_LE(r.right, 640);
  EXPECT_LE(r.bottom, 480);
  EXPECT_GE(r.left, 0);
}

TEST_F(WinDialog, ModelessDialogsAndTheirItems) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND dlg = CreateDialogParam(instance, MAKEINTRESOURCE(300), owner, logging_dialog, 0);
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(IsWindowVisible(dlg)) << "WS_VISIBLE in the template";
  EXPECT_TRUE(IsWindowEnabled(owner)) << "a modeless dialog leaves its owner enabled";
  EXPECT_EQ(GetParent(dlg), owner);
  EXPECT_EQ(GetWindowLong(dlg, DWL_DLGPROC), reinterpret_cast<LONG_PTR>(logging_dialog));
  SetWindowLong(dlg, DWL_USER, 1234);
  EXPECT_EQ(GetWindowLong(dlg, DWL_USER), 1234);
  DestroyWindow(dlg);

  HWND t = CreateDialog(instance, "TESTDLG", owner, logging_dialog);
  // The value goes through UINT, and the TRUE for signed makes it "-17" in the field and -17 again
  // when read.
  SetDlgItemInt(t, 103, static_cast<UINT>(-17), TRUE);
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(t, 103, &ok, TRUE)), -17);
  EXPECT_TRUE(ok);
  SetDlgItemText(t, 103, "12x");
  GetDlgItemInt(t, 103, &ok, FALSE);
  EXPECT_FALSE(ok);
  SetDlgItemText(t, 100, "c:\\data");
  char buffer[8];
  // Seven characters and the terminator just fill the 8 bytes. With a size of 4 below, three
  // characters are copied and the count returned is 3.
  EXPECT_EQ(GetDlgItemText(t, 100, buffer, sizeof buffer), 7u);
  EXPECT_STREQ(buffer, "C:\\DATA") << "an upper-case field converts text set into it";
  EXPECT_EQ(GetDlgItemText(t, 100, buffer, 4), 3u);
  EXPECT_STREQ(buffer, "C:\\");
  CheckDlgButton(t, 101, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(t, 101), 1u);
  EXPECT_EQ(SendDlgItemMessage(t, 101, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(t, 110)), 110);
  DestroyWindow(t);
}

}  // namespace
}  // namespace wintest
