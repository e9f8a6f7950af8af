// Menus: loading a template, the help popup at the right, graying and
// checking, and the WM_COMMAND a chosen item sends.
#include "tests/win/support.h"

namespace wintest {
namespace {

using WinMenu = WinTest;

// The name is in lower case here and in upper case in the other tests, so resource names must
// match without regard to case.
TEST_F(WinMenu, TemplatesBecomeTheMenuBarTheFrontEndShows) {
  HMENU menu = LoadMenu(instance, "testmenu");
  ASSERT_TRUE(menu);
  register_logging_class();
  HWND w = CreateWindow("LogWnd", "M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, menu, instance,
                        nullptr);
  EXPECT_EQ(GetMenu(w), menu);
  auto bar = win::frontend::window_info(w).menu;
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0].text, "&Utilities");
  EXPECT_TRUE(bar[0].popup);
  EXPECT_FALSE(bar[0].help);
  EXPECT_TRUE(bar[1].help) << "placed at the right end";
  ASSERT_EQ(bar[0].items.size(), 4u);
  EXPECT_EQ(bar[0].items[0].id, 172u);
  EXPECT_TRUE(bar[0].items[1].grayed);
  EXPECT_TRUE(bar[0].items[2].separator);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 4);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 3), 125u);
  char text[32];
  GetMenuString(menu, 125, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "E&xit...");
}

TEST_F(WinMenu, GrayedItemsCannotBeChosenAndCheckedItemsShow) {
  register_logging_class();
  HWND w = CreateWindow("LogWnd", "M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                        LoadMenu(instance, "TESTMENU"), instance, nullptr);
  pump();
  HMENU menu = GetMenu(w);
  EXPECT_FALSE(win::frontend::choose_menu(w, 140)) << "grayed in the template";
  EXPECT_FALSE(win::frontend::choose_menu(w, 999)) << "no such item";
  // EnableMenuItem returns the state before the change, which was grayed, and -1 when no item has
  // the id.
  EXPECT_EQ(EnableMenuItem(menu, 140, MF_BYCOMMAND | MF_ENABLED), static_cast<int>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND | MF_ENABLED), -1);
  // Emptied here so that the log holds just the messages that choosing the item causes.
  log().clear();
  ASSERT_TRUE(win::frontend::choose_menu(w, 140));
  // The loop below dispatches what comes before WM_COMMAND and stops with the command itself in m,
  // taken but not dispatched. If the queue runs dry first, the assertion after it fails.
  MSG m{};
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_COMMAND) DispatchMessage(&m);
  ASSERT_EQ(m.message, WM_COMMAND);
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(LOWORD(m.wParam), 140);
  // A zero high word and a zero lParam mark the command as coming from a menu; a control would
  // pass its window handle in lParam.
  EXPECT_EQ(HIWORD(m.wParam), 0);
  EXPECT_EQ(m.lParam, 0);
  // The menu is announced first, then the popup, once each. Other logged messages are left out
  // before comparing.
  static const std::vector<UINT> opening = {WM_INITMENU, WM_INITMENUPOPUP};
  std::vector<UINT> seen;
  for (auto& l : log())
    if (l.message == WM_INITMENU || l.message == WM_INITMENUPOPUP) seen.push_back(l.message);
  EXPECT_EQ(seen, opening);
  // By position, 0 is the first popup on the bar. Item 172 inside it stays enabled itself, yet
  // cannot be reached through a grayed popup.
  EnableMenuItem(GetMenu(w), 0, MF_BYPOSITION | MF_GRAYED);
  EXPECT_FALSE(win::frontend::choose_menu(w, 172)) << "its popup is grayed";
  // CheckMenuItem also returns the earlier state, so unchecked here means that the check was not
  // there before.
  EXPECT_EQ(CheckMenuItem(menu, 125, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_TRUE(GetMenuState(menu, 125, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(win::frontend::window_info(w).menu[0].items[3].checked);
}

// WM_INITMENUPOPUP carries the popup's handle in wParam, so item 172 is grayed in the very popup
// that is opening. The command must then never arrive, and a WM_COMMAND here fails the test.
LRESULT graying_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP) EnableMenuItem(reinterpret_cast<HMENU>(wParam), 172, MF_BYCOMMAND | MF_GRAYED);
  if (message == WM_COMMAND) ADD_FAILURE() << "a grayed command came through";
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(WinMenu, AnItemGrayedAsThePopupOpensIsNotChosen) {
  WNDCLASS wc{};
  wc.lpfnWndProc = graying_proc;
  wc.lpszClassName = "Graying";
  RegisterClass(&wc);
  HWND w = CreateWindow("Graying", "G", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                        LoadMenu(instance, "TESTMENU"), instance, nullptr);
  pump();
  // The result tells only that the item was enabled at the time of the call. The pump after it
  // would bring graying_proc a WM_COMMAND if one had been sent despite the graying.
  EXPECT_TRUE(win::frontend::choose_menu(w, 172)) << "enabled when asked";
  pump();
  EXPECT_TRUE(win::frontend::window_info(w).menu[0].items[0].grayed);
}

TEST_F(WinMenu, MenusBuiltByHandAndTheClassMenu) {
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 1, "&One");
  AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&File");
  // Inserting at position 0 moves the others down: Zero, One, separator. Deleting by command id 1
  // then removes One and leaves two items.
  InsertMenu(popup, 0, MF_BYPOSITION | MF_STRING, 2, "&Zero");
  EXPECT_EQ(GetMenuItemID(popup, 0), 2u);
  EXPECT_TRUE(DeleteMenu(popup, 1, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(popup), 2);

  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "WithMenu";
  wc.lpszMenuName = "TESTMENU";
  RegisterClass(&wc);
  // The menu argument is null, so the window falls back on the menu named in its class.
  HWND w = CreateWindow("WithMenu", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);
  EXPECT_NE(GetMenu(w), nullptr) << "the class's menu";
  RECT with{}, without{};
  GetClientRect(w, &with);
  SetMenu(w, nullptr);
  GetClientRect(w, &without);
  EXPECT_EQ(without.bottom - with.bottom, GetSystemMetrics(SM_CYMENU)) << "the bar's room goes to the client area";
  // This bar was never given to a window, so no window destroys it. DestroyMenu also takes the
  // popup attached to it.
  DestroyMenu(bar);
}

}  // namespace
}  // namespace wintest
