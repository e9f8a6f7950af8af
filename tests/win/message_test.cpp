// The queue: the order messages are taken in, filters, quit, timers, key
// translation, the front end's hooks and the thread-safe inbox.
#include <atomic>
#include <thread>

#include "tests/win/support.h"

namespace wintest {
namespace {

using WinMessage = WinTest;

// The messages are raised in the reverse of the order they must be taken in: timer, paint, mouse,
// quit, posted. Only the queue's own ranking can therefore give the expected sequence.
TEST_F(WinMessage, PostedBeforeInputBeforeQuitBeforePaintBeforeTimer) {
  HWND w = make_logging_window("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  pump();
  SetTimer(w, 5, 0, nullptr);
  MSG due{};
  ASSERT_TRUE(GetMessage(&due, nullptr, WM_TIMER, WM_TIMER));  // wait for the first tick, then leave one pending
  SetTimer(w, 6, 0, nullptr);
  // The sleep gives the zero-interval timers time to fall due, so that WM_TIMER can be had at the
  // end of the loop without waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  InvalidateRect(w, nullptr, TRUE);
  win::frontend::mouse(w, WM_LBUTTONDOWN, 3, 4, MK_LBUTTON);
  PostQuitMessage(3);
  PostMessage(w, WM_USER + 1, 0, 0);
  static const UINT expected[] = {WM_USER + 1, WM_LBUTTONDOWN, WM_QUIT, WM_PAINT, WM_TIMER};
  for (UINT m : expected) {
    MSG msg{};
    // PeekMessage returns true for WM_QUIT as for other messages; only GetMessage turns it into
    // false.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, m);
    if (m == WM_QUIT) {
      EXPECT_EQ(msg.wParam, 3u);
    }
    if (m == WM_LBUTTONDOWN) {
      EXPECT_EQ(msg.lParam, MAKELPARAM(3, 4));
    }
    if (m == WM_PAINT) DispatchMessage(&msg);  // painting validates
  }
  // Both timers are stopped before the last peek, since a tick from either would make the queue
  // look not empty.
  KillTimer(w, 5);
  KillTimer(w, 6);
  MSG msg{};
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

// Three messages wait, told apart by wParam: 1 and 3 for window a, 2 for b. The DDE range skips 1
// and takes 2. Window a with the same range sees 3 but leaves it there. With no range, a then
// gives 1, the oldest, and 3 comes last.
TEST_F(WinMessage, FiltersByRangeAndWindow) {
  HWND a = make_logging_window("a");
  HWND b = make_logging_window("b");
  PostMessage(a, WM_USER, 1, 0);
  PostMessage(b, WM_DDE_ACK, 2, 0);
  PostMessage(a, WM_DDE_EXECUTE, 3, 0);
  MSG m{};
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&m, a, WM_DDE_FIRST, WM_DDE_LAST, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u) << "NOREMOVE left the queue as it was";
  EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 3u);
}

// Both windows get the same double click from the front end. What arrives depends on the class:
// the logging class sees a second plain button press, the list box sees the double click.
TEST_F(WinMessage, DoubleClicksOnlyForClassesThatAskForThem) {
  HWND plain = make_logging_window("plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, plain, nullptr, instance, nullptr);
  pump();
  win::frontend::mouse(plain, WM_LBUTTONDBLCLK, 1, 1, MK_LBUTTON);
  win::frontend::mouse(list, WM_LBUTTONDBLCLK, 1, 1, MK_LBUTTON);
  MSG m{};
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  EXPECT_EQ(m.message, WM_LBUTTONDOWN) << "a class without CS_DBLCLKS";
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  EXPECT_EQ(m.message, WM_LBUTTONDBLCLK);
}

TEST_F(WinMessage, MessagesOfDestroyedWindowsAreDropped) {
  HWND a = make_logging_window("a");
  PostMessage(a, WM_USER, 0, 0);
  DestroyWindow(a);
  MSG m{};
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
  // The handle is no longer a window, so the post is refused at once instead of being queued and
  // dropped later.
  EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
}

// The queue keeps track of which windows wait for WM_PAINT: destroying,
// validating and hiding windows neither loses another window's paint nor
// leaves one behind.
TEST_F(WinMessage, WaitingPaintsSurviveDestroyValidateAndHide) {
  HWND top = make_logging_window("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND a = make_logging_child(top, "a");
  HWND b = make_logging_child(top, "b");
  HWND c = make_logging_child(top, "c");
  pump();
  // Takes one WM_PAINT by filter and checks whose it is; a null window means that none may be
  // waiting. Dispatching lets the window paint, so it no longer waits at the next call. A failed
  // ASSERT leaves only this lambda, and the test goes on with its next step.
  auto next_paint = [](HWND expected, const char* what) {
    MSG m{};
    bool got = PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE);
    if (!expected) {
      EXPECT_FALSE(got) << what;
      return;
    }
    ASSERT_TRUE(got) << what;
    EXPECT_EQ(m.hwnd, expected) << what;
    DispatchMessage(&m);
  };

  // Only b is invalid, so destroying a must leave b's paint in place.
  InvalidateRect(b, nullptr, TRUE);
  DestroyWindow(a);  // nothing to paint in it
  next_paint(b, "a window destroyed without a paint");
  next_paint(nullptr, "painted");

  InvalidateRect(b, nullptr, TRUE);
  InvalidateRect(c, nullptr, TRUE);
  DestroyWindow(b);  // its paint goes with it
  next_paint(c, "a window destroyed with a paint");
  next_paint(nullptr, "painted");

  InvalidateRect(c, nullptr, TRUE);
  // One pixel is validated and the rest of c stays invalid, so its paint is still due.
  RECT part{0, 0, 1, 1};
  ValidateRect(c, &part);
  next_paint(c, "validated in part");
  InvalidateRect(c, nullptr, TRUE);
  ValidateRect(c, nullptr);
  next_paint(nullptr, "validated whole");

  InvalidateRect(c, nullptr, TRUE);
  // Hiding c withdraws its own paint, but uncovers a part of top, which then has to paint instead.
  ShowWindow(c, SW_HIDE);
  next_paint(top, "the parent repaints where the child was");
  next_paint(nullptr, "hidden");
  ShowWindow(c, SW_SHOW);
  next_paint(c, "shown again");
  next_paint(nullptr, "painted");

  InvalidateRect(c, nullptr, TRUE);
  // The call names top, yet the invalid window is its child c: the update reaches down to the
  // children and paints without going through the queue.
  UpdateWindow(top);
  next_paint(nullptr, "UpdateWindow painted it");
}

TEST_F(WinMessage, GetMessageReturnsFalseForQuitAndSendMessageCallsDirectly) {
  HWND w = make_logging_window("w");
  log().clear();
  // No message loop runs between the send and the check, so the log entry proves that the window
  // procedure was called directly.
  SendMessage(w, WM_USER + 7, 0, 0);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0].message, WM_USER + 7u);
  PostQuitMessage(9);
  MSG m{};
  // The message is filled in even when false is returned, which is how a program finds its exit
  // code in wParam.
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 9u);
}

TEST_F(WinMessage, KeysTranslateToCharactersWithShiftAndAlt) {
  HWND w = make_logging_window("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  pump();
  struct Case {
    unsigned vk;
    bool alt, shift;
    // Zero means that the key gives no character, as for F3.
    UINT char_message;
    WPARAM ch;
  };
  static const Case cases[] = {
      {'A', false, false, WM_CHAR, 'a'},     {'A', false, true, WM_CHAR, 'A'},  {'1', false, true, WM_CHAR, '!'},
      {VK_RETURN, false, false, WM_CHAR, '\r'}, {'X', true, false, WM_SYSCHAR, 'x'}, {VK_F3, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(win::frontend::key(w, c.vk, c.alt, c.shift));
    std::vector<UINT> chars;
    MSG m;
    // TranslateMessage queues the character while its key message is handled, so a later turn of
    // this same loop collects it. The loop must therefore run until the queue is empty, not for a
    // fixed number of messages.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
        chars.push_back(m.message);
        EXPECT_EQ(m.wParam, c.ch) << "key " << c.vk;
      }
      if (m.message == WM_KEYDOWN && m.wParam == c.vk) {
        // Shift is checked at the moment the key press is taken, because the releases that follow
        // in the queue change the state again.
        EXPECT_EQ((GetKeyState(VK_SHIFT) & 0x8000) != 0, c.shift);
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    // Comparing the whole list also catches a character that comes twice, for example once for the
    // press and once for the release.
    if (c.char_message)
      EXPECT_EQ(chars, std::vector<UINT>{c.char_message}) << "key " << c.vk;
    else
      EXPECT_TRUE(chars.empty());
  }
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000) << "all keys released";
}

TEST_F(WinMessage, TimersArriveWhenDueAndStopWhenKilled) {
  HWND w = make_logging_window("w");
  EXPECT_EQ(SetTimer(w, 1, 0, nullptr), 1u);
  MSG m{};
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "no sooner than the clock's tick";
  ASSERT_TRUE(GetMessage(&m, nullptr, WM_TIMER, WM_TIMER));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.wParam, 1u);
  // A timer with a zero interval is not due again at once after a tick; otherwise a loop that
  // peeks until nothing is left would never end.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "a pump loop is not flooded";
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  SetTimer(w, 2, 60000, nullptr);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "not due yet";
}

int timer_calls = 0;
// Takes the place of a window procedure for a timer without a window. DispatchMessage calls it
// directly, and the counter shows how often.
void count_timer(HWND, UINT message, UINT, DWORD) {
  if (message == WM_TIMER) ++timer_calls;
}

TEST_F(WinMessage, GetMessageWakesForTimersAndTimerProceduresAreCalled) {
  HWND w = make_logging_window("w");
  // Nothing else is queued, so GetMessage has to sleep until the 20 ms are over and then wake by
  // itself.
  SetTimer(w, 3, 20, nullptr);
  MSG m{};
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER) << "the wait ends when the timer is due";
  KillTimer(w, 3);
  timer_calls = 0;
  // Without a window the id passed in is ignored and a new one is returned. That returned id is
  // the one KillTimer needs.
  UINT id = SetTimer(nullptr, 0, 0, count_timer);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  DispatchMessage(&m);
  EXPECT_EQ(timer_calls, 1);
  KillTimer(nullptr, id);
}

TEST_F(WinMessage, EveryPeekRunsTheFrontEndAndInboxTasks) {
  // The count is compared with its value at the start, as the fixture may have pumped already.
  int before = front.pumps;
  MSG m;
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(front.pumps, before + 2);
  bool ran = false;
  // The task does not run here but inside the next peek, on this same thread, while the local it
  // captures by reference still exists.
  win::frontend::post_to_ui_thread([&] { ran = true; });
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(ran);
}

TEST_F(WinMessage, GetMessageWaitsForAPostFromAnotherThread) {
  HWND w = make_logging_window("w");
  // The delay makes it likely that GetMessage is already waiting when the task comes in. The other
  // thread only hands over a task; PostMessage itself runs on the thread that owns the queue.
  std::thread other([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    win::frontend::post_to_ui_thread([w] { PostMessage(w, WM_USER + 3, 0, 0); });
  });
  MSG m{};
  EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 3u);
  other.join();
}

TEST_F(WinMessage, AnExceptionFromTheFrontEndPassesThroughGetMessage) {
  front.every_pump = [] { throw std::runtime_error("abort run"); };
  MSG m;
  EXPECT_THROW(GetMessage(&m, nullptr, 0, 0), std::runtime_error);
  // Cleared so that a later pump does not throw again.
  front.every_pump = nullptr;
}

}  // namespace
}  // namespace wintest
