// Random input over dialogs, as a user hammering the keyboard and mouse
// would: the layer must keep its state consistent (focus on a live window,
// nothing left captured or pushed), and a dialog's end must give the owner back.
#include <random>

#include "tests/win/support.h"

namespace wintest {
namespace {

using WinInputSweep = WinTest;

BOOL sweep_dialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessage(hwnd, 204, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendDlgItemMessage(hwnd, 204, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == 110) {
    // A nested message box, answered by the sweep like any other window.
    MessageBox(hwnd, "Help?", nullptr, MB_YESNOCANCEL);
    return TRUE;
  }
  return FALSE;  // OK and Cancel do not end the dialog: the sweep ends it
}

TEST_F(WinInputSweep, RandomInputKeepsTheLayerConsistent) {
  HWND owner = make_logging_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  std::mt19937 rng(1234);
  static const unsigned keys[] = {VK_TAB, VK_RETURN, VK_ESCAPE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN,
                                  VK_SPACE, VK_HOME, VK_END, VK_DELETE, VK_BACK, 'A', 'C', 'N', 'H', VK_F3};
  int events = 0;
  HWND dialog = nullptr;
  front.every_pump = [&] {
    if (++events > 3000) {
      // Wind down: answer any message box, then end the dialog.
      for (auto& w : win::frontend::window_tree())
        if (w.is_message_box) EndDialog(w.hwnd, IDCANCEL);
      if (dialog && IsWindow(dialog)) EndDialog(dialog, 9);
      return;
    }
    auto tree = win::frontend::window_tree();
    if (tree.empty()) return;
    const auto& target = tree[rng() % tree.size()];
    switch (rng() % 6) {
      case 0: win::frontend::click(target.hwnd); break;
      case 1: win::frontend::key(win::frontend::focus_window(), keys[rng() % std::size(keys)], rng() % 4 == 0, rng() % 3 == 0); break;
      case 2: win::frontend::type_text(target.hwnd, "x\\y"); break;
      case 3: win::frontend::mouse(target.hwnd, WM_LBUTTONDOWN, static_cast<int>(rng() % 80), static_cast<int>(rng() % 40), MK_LBUTTON); break;
      case 4: win::frontend::mouse(target.hwnd, WM_LBUTTONUP, static_cast<int>(rng() % 200), static_cast<int>(rng() % 100)); break;
      default: win::frontend::list_select(target.hwnd, {static_cast<int>(rng() % 3)}); break;
    }
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == nullptr || IsWindow(focus));
  };
  front.actions = {[&] { dialog = GetActiveWindow(); }};
  for (const char* name : {"GROUPS", "TESTDLG"}) {
    events = 0;
    front.next = 0;
    dialog = nullptr;
    int result = DialogBox(instance, name, owner, sweep_dialog);
    EXPECT_EQ(result, 9) << name;
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetCapture(), nullptr);
  }
  front.every_pump = nullptr;
  auto tree = win::frontend::window_tree();
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(GetActiveWindow(), owner);
}

}  // namespace
}  // namespace wintest
