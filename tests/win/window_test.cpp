// Windows: the messages of creation and destruction, geometry, window data,
// the tree, showing, enabling, FindWindow and the earlier instance's window.
#include "tests/win/support.h"

namespace wintest {
namespace {

using WinWindow = WinTest;

// Copies the log from an index on, empty when nothing was logged since. Tests keep an index, not
// an iterator, because push_back may move the entries.
std::vector<Logged> logged_since(std::size_t from) {
  return std::vector<Logged>(log().begin() + static_cast<std::ptrdiff_t>(from), log().end());
}

TEST_F(WinWindow, CreateAndDestroyWindowSendTheirMessagesInOrder) {
  static const std::vector<Logged> create_top = {
      {"top", WM_NCCREATE}, {"top", WM_CREATE},     {"top", WM_SIZE},     {"top", WM_MOVE},
      {"top", WM_SHOWWINDOW}, {"top", WM_NCACTIVATE}, {"top", WM_ACTIVATE}, {"top", WM_SETFOCUS},
  };
  HWND top = make_logging_window("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(top);
  EXPECT_EQ(log(), create_top);

  // Shown with its parent but not made active: the list ends at WM_SHOWWINDOW, without the
  // activation and focus messages top received.
  static const std::vector<Logged> create_child = {
      {"child", WM_NCCREATE}, {"child", WM_CREATE}, {"child", WM_SIZE}, {"child", WM_MOVE}, {"child", WM_SHOWWINDOW},
  };
  std::size_t mark = log().size();
  HWND child = make_logging_child(top, "child");
  ASSERT_TRUE(child);
  EXPECT_EQ(logged_since(mark), create_child);

  // Focus and activation leave top while both windows still exist. WM_DESTROY then goes parent
  // first and WM_NCDESTROY child first, so the child's two messages fall between top's.
  static const std::vector<Logged> destroy = {
      {"top", WM_KILLFOCUS}, {"top", WM_NCACTIVATE}, {"top", WM_ACTIVATE},    {"top", WM_DESTROY},
      {"child", WM_DESTROY}, {"child", WM_NCDESTROY}, {"top", WM_NCDESTROY},
  };
  mark = log().size();
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_EQ(logged_since(mark), destroy);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

LPVOID create_param = nullptr;
std::vector<HWND> broadcast_seen;

// Returning -1 from WM_CREATE refuses the window, and CreateWindow then returns null. The creation
// parameter is noted first so the test can compare its address.
LRESULT refuse_create(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    create_param = reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams;
    return -1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(WinWindow, CreateFailsForUnknownClassesAndRefusedCreation) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr), nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = refuse_create;
  wc.lpszClassName = "Refuser";
  ASSERT_TRUE(RegisterClass(&wc));
  EXPECT_FALSE(RegisterClass(&wc)) << "a second class of the same name";
  int param = 0;
  // Registered as "Refuser" and found as "refuser": class names match without regard to case, so
  // the null comes from the refusal and not from the lookup; create_param on the next line shows
  // that the procedure ran.
  EXPECT_EQ(CreateWindow("refuser", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, &param), nullptr);
  EXPECT_EQ(create_param, &param) << "WM_CREATE carries the CREATESTRUCT";
  EXPECT_TRUE(win::frontend::window_tree().empty());
}

TEST_F(WinWindow, GeometryOfFramesCaptionsAndMenus) {
  register_logging_class();
  HWND main = CreateWindow("LogWnd", "Main", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                           480, 300, nullptr, LoadMenu(instance, "TESTMENU"), instance, nullptr);
  ASSERT_TRUE(main);
  RECT r{}, c{};
  GetWindowRect(main, &r);
  GetClientRect(main, &c);
  EXPECT_EQ(r.right - r.left, 480);
  EXPECT_EQ(r.bottom - r.top, 300);
  // Works backwards: the client area measured above, widened for frame, caption and menu (TRUE),
  // has to give the 480 by 300 asked for.
  RECT expected{0, 0, c.right, c.bottom};
  AdjustWindowRect(&expected, WS_OVERLAPPEDWINDOW, TRUE);
  EXPECT_EQ(expected.right - expected.left, 480);
  EXPECT_EQ(expected.bottom - expected.top, 300);
  EXPECT_EQ(c.right, 480 - 2 * GetSystemMetrics(SM_CXFRAME));

  // A child is placed from its parent's client origin, so the difference of the two screen origins
  // is exactly 66 and 1, whatever the default position of main.
  HWND button = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 66, 1, 64, 64, main,
                             reinterpret_cast<HMENU>(140), instance, nullptr);
  POINT p{0, 0};
  ClientToScreen(button, &p);
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  EXPECT_EQ(p.x - origin.x, 66);
  EXPECT_EQ(p.y - origin.y, 1);
  ScreenToClient(main, &p);
  EXPECT_EQ(p.x, 66);
  EXPECT_EQ(GetDlgCtrlID(button), 140);
  EXPECT_EQ(GetParent(button), main);

  // Moving the parent moves the children with it.
  MoveWindow(main, 100, 50, 480, 300, TRUE);
  RECT br{};
  GetWindowRect(button, &br);
  // origin still holds screen coordinates from before the move; without the reset to 0, 0
  // ClientToScreen would add the client offset to them.
  ClientToScreen(main, &(origin = POINT{0, 0}));
  EXPECT_EQ(br.left - origin.x, 66);
}

TEST_F(WinWindow, WindowWordsLongsAndStyles) {
  HWND w = make_logging_window("w");
  EXPECT_EQ(SetWindowWord(w, 0, 100), 0);
  SetWindowWord(w, 2, 7);
  EXPECT_EQ(GetWindowWord(w, 0), 100);
  EXPECT_EQ(GetWindowWord(w, 2), 7);
  EXPECT_EQ(GetWindowWord(w, 8), 0) << "outside the class's extra bytes";
  // Takes bytes 4 to 7, next to the words at 0 and 2; word 0 is read again below to show that it
  // was not overwritten.
  SetWindowLong(w, 4, 0x12345678);
  EXPECT_EQ(GetWindowLong(w, 4), 0x12345678);
  EXPECT_EQ(GetWindowWord(w, 0), 100);
  DWORD style = static_cast<DWORD>(GetWindowLong(w, GWL_STYLE));
  EXPECT_TRUE(style & WS_CAPTION);
  WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLong(w, GWL_WNDPROC));
  EXPECT_NE(proc, nullptr);
}

TEST_F(WinWindow, TreeOrderAndRelations) {
  HWND a = make_logging_window("a");
  HWND b = make_logging_window("b");
  HWND c1 = CreateWindow("STATIC", "1", WS_CHILD, 0, 0, 5, 5, a, reinterpret_cast<HMENU>(1), instance, nullptr);
  HWND c2 = CreateWindow("STATIC", "2", WS_CHILD, 0, 0, 5, 5, a, reinterpret_cast<HMENU>(2), instance, nullptr);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), b) << "the newest top-level window is on top";
  EXPECT_TRUE(IsChild(a, c2));
  EXPECT_FALSE(IsChild(b, c2));
  // The tree lists a, then its children, then b, although b is on top: its order is not that of
  // GetTopWindow.
  auto tree = win::frontend::window_tree();
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree[0].hwnd, a);
  EXPECT_EQ(tree[1].hwnd, c1);
  EXPECT_EQ(tree[2].hwnd, c2);
  EXPECT_EQ(tree[3].hwnd, b);
  EXPECT_EQ(GetDlgItem(a, 2), c2);
}

TEST_F(WinWindow, ShowEnableAndActivate) {
  HWND a = make_logging_window("a", WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(IsWindowVisible(a));
  // ShowWindow returns whether the window was visible before, not whether it succeeded.
  EXPECT_FALSE(ShowWindow(a, SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_EQ(GetActiveWindow(), a);
  ShowWindow(a, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(a));
  ShowWindow(a, SW_RESTORE);
  EXPECT_FALSE(IsIconic(a));
  EXPECT_EQ(GetActiveWindow(), a);

  std::size_t mark = log().size();
  EXPECT_FALSE(EnableWindow(a, FALSE));
  EXPECT_TRUE(EnableWindow(a, FALSE)) << "was disabled already";
  EXPECT_TRUE(EnableWindow(a, TRUE));
  // Three calls give two WM_ENABLE, as disabling a disabled window changes nothing. The focus
  // leaves before the first, and enabling again does not bring it back.
  static const std::vector<Logged> enable_seq = {{"a", WM_KILLFOCUS}, {"a", WM_ENABLE}, {"a", WM_ENABLE}};
  EXPECT_EQ(logged_since(mark), enable_seq);
  EXPECT_FALSE(win::frontend::window_info(a).enabled == false);

  HWND b = make_logging_window("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(GetActiveWindow(), b);
  SetActiveWindow(a);
  EXPECT_EQ(GetActiveWindow(), a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), b) << "hiding the active window activates the next";

  // A destroyed popup hands the activation to its owner, not to the topmost window.
  ShowWindow(a, SW_SHOW);
  HWND popup = CreateWindow("LogWnd", "popup", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, a, nullptr, instance, nullptr);
  // b is activated just before popup, so b would be next by order; a active at the end can come
  // only from being popup's owner.
  SetActiveWindow(b);
  SetActiveWindow(popup);
  ASSERT_EQ(GetActiveWindow(), popup);
  DestroyWindow(popup);
  EXPECT_EQ(GetActiveWindow(), a);
}

LRESULT broadcast_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DDE_INITIATE) broadcast_seen.push_back(hwnd);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(WinWindow, BroadcastsReachEveryTopLevelWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = broadcast_proc;
  wc.lpszClassName = "Listener";
  RegisterClass(&wc);
  HWND a = CreateWindow("Listener", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
  HWND b = CreateWindow("Listener", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
  // Same class as its parent a, but a child: a third handle in broadcast_seen would show that it
  // was reached.
  CreateWindow("Listener", "", WS_CHILD, 0, 0, 1, 1, a, nullptr, instance, nullptr);
  broadcast_seen.clear();
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, 0, 0);
  EXPECT_EQ(broadcast_seen, (std::vector<HWND>{b, a})) << "top-level windows only, top first";
  broadcast_seen.clear();
  // Posting only queues the message, so nothing is recorded until pump dispatches it. Here the
  // count alone is checked, not the order.
  PostMessage(HWND_BROADCAST, WM_DDE_INITIATE, 0, 0);
  pump();
  EXPECT_EQ(broadcast_seen.size(), 2u);
}

// Stands in for an earlier running instance: it notes each request as class and title joined by a
// bar and reports success.
class Link : public win::frontend::InstanceLink {
 public:
  std::vector<std::string> calls;
  bool bring_forward(const std::string& cls, const std::string& title) override {
    calls.push_back(cls + "|" + title);
    return true;
  }
};

TEST_F(WinWindow, FindWindowLocallyAndThroughTheInstanceLink) {
  HWND a = make_logging_window("Vorlane");
  EXPECT_EQ(FindWindow("logwnd", "Vorlane"), a);
  EXPECT_EQ(FindWindow(nullptr, "Vorlane"), a);
  EXPECT_EQ(FindWindow("LogWnd", "Other"), nullptr);

  Link link;
  win::frontend::set_instance_link(&link);
  // No local window matches, so with a link set FindWindow yields a handle for the other
  // instance's window, and IsWindow accepts it.
  HWND remote = FindWindow("VRLiteWClass", "Vorlane Lite");
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(IsWindow(remote));
  SetActiveWindow(remote);
  ShowWindow(remote, SW_RESTORE);
  win::frontend::set_instance_link(nullptr);
  ASSERT_EQ(link.calls.size(), 2u);
  EXPECT_EQ(link.calls[0], "VRLiteWClass|Vorlane Lite");
}

}  // namespace
}  // namespace wintest
