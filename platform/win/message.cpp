// The message queue of the program: sending, posting, taking (GetMessage,
// PeekMessage), translating and dispatching, timers, key state, and the inbox
// through which other threads hand work to the UI thread.
//
// Order in which messages are taken, as Windows does: posted messages, then
// input (mouse and keyboard), then the quit request, then WM_PAINT for a
// window with an update region, then WM_TIMER for a timer that is due.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

// Borrowed, not owned, and null when no front end is set, so each use tests it first.
frontend::FrontEnd* g_front_end = nullptr;

// The mutex guards tasks, and wake is signalled after one is added. The queues in kernel() are
// used without a lock, so another thread has to hand its work over through here.
struct Inbox {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::function<void()>> tasks;
};
Inbox& inbox() {
  static Inbox box;
  return box;
}

bool is_mouse_message(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

// Timers tick with the PC's clock, 18.2 times a second: no timer comes more often.
constexpr UINT kTimerTick = 55;

// A range of 0 to 0 means no filter, as in GetMessage.
bool in_range(UINT m, UINT min, UINT max) { return (min == 0 && max == 0) || (m >= min && m <= max); }

// A window filter also lets through messages for the children of that window.
bool matches_window(HWND msg_hwnd, HWND filter) {
  if (!filter) return true;
  return msg_hwnd == filter || IsChild(filter, msg_hwnd);
}

// Messages without a window and those for kInstanceLinkWindow have no Window behind them but still
// count as deliverable.
bool live_target(HWND hwnd) { return !hwnd || hwnd == kInstanceLinkWindow || find_window(hwnd); }

void run_inbox() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(inbox().mutex);
    // The tasks are swapped out and run after the lock is released, so that a task may itself post
    // to the inbox without deadlock. What it posts runs at the next pump.
    tasks.swap(inbox().tasks);
  }
  for (auto& t : tasks) t();
}

// What a front end does before the queue is looked at.
void pump_begin() {
  // Tasks run first, so that on_pump and the queue search after it see what they did.
  run_inbox();
  if (g_front_end) g_front_end->on_pump();
}

// Runs when an input message is removed from the queue, not when it arrives, so the table shows
// the keys as of the message being handled.
void update_key_state(const MSG& m) {
  auto& k = kernel();
  auto press = [&](unsigned vk, bool down) {
    vk &= 0xFF;
    if (down) {
      // The low bit is the toggle state and flips just when the key goes from up to down, so
      // auto-repeat does not disturb it. Two presses take the byte through 0x81, 0x01, 0x80 and
      // 0x00.
      if (!(k.key_state[vk] & 0x80)) k.key_state[vk] ^= 0x01;
      k.key_state[vk] |= 0x80;
    } else {
      k.key_state[vk] &= static_cast<BYTE>(~0x80);
    }
  };
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: press(static_cast<unsigned>(m.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: press(static_cast<unsigned>(m.wParam), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: press(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: press(VK_LBUTTON, false); break;
    default: break;
  }
}

// Mouse input goes to the window that has captured the mouse.
void route_capture(MSG& m) {
  auto& k = kernel();
  if (!is_mouse_message(m.message) || !k.capture || k.capture == m.hwnd || !find_window(k.capture)) return;
  POINT p{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(m.lParam))),
          static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(m.lParam)))};
  // The position is relative to the original window and goes through screen coordinates to the
  // capturing one. If their client areas start at x 100 and 200, x 10 becomes 110 and then -90,
  // which is why the coordinates are read as signed.
  ClientToScreen(m.hwnd, &p);
  ScreenToClient(k.capture, &p);
  m.hwnd = k.capture;
  m.lParam = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

bool take_from(std::deque<MSG>& queue, MSG* out, HWND filter, UINT min, UINT max, bool remove, bool input) {
  for (auto it = queue.begin(); it != queue.end();) {
    // Messages whose window has died are discarded on the way, even if they do not match the
    // filter.
    if (!live_target(it->hwnd)) {
      it = queue.erase(it);
      continue;
    }
    // Works on a copy, so a peek leaves the queued message with its original window. Capture is
    // applied afresh at each look and before the filter, which must see the final target.
    MSG m = *it;
    if (input) route_capture(m);
    if (matches_window(m.hwnd, filter) && in_range(m.message, min, max)) {
      *out = m;
      if (remove) {
        queue.erase(it);
        if (input) update_key_state(m);
      }
      return true;
    }
    ++it;
  }
  return false;
}

// With remove false nothing is consumed: the quit flag, the queued message and the timer's due
// time stay as they are.
bool take_message(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  auto& k = kernel();
  if (take_from(k.posted, out, filter, min, max, remove, false)) return true;
  if (take_from(k.input, out, filter, min, max, remove, true)) return true;
  if (k.quit_posted && in_range(WM_QUIT, min, max)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(k.quit_code), 0, static_cast<DWORD>(now_ms()), {}};
    if (remove) k.quit_posted = false;
    return true;
  }
  if (in_range(WM_PAINT, min, max)) {
    // There is no removal step for WM_PAINT, because it is derived from the window's state and
    // comes back until the window is painted.
    if (Window* w = next_window_to_paint(filter)) {
      *out = MSG{w->handle, WM_PAINT, 0, 0, static_cast<DWORD>(now_ms()), {}};
      return true;
    }
  }
  if (in_range(WM_TIMER, min, max)) {
    std::uint64_t now = now_ms();
    for (auto& t : k.timers) {
      if (t.due_ms > now || !matches_window(t.hwnd, filter)) continue;
      *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), {}};
      // Counted from now, not from the missed due time, so late ticks merge. A 200 ms timer due at
      // 100 but taken at 450 gives one message and is next due at 650.
      if (remove) t.due_ms = now + std::max<UINT>(t.elapse, kTimerTick);
      return true;
    }
  }
  return false;
}

// Waits for at most timeout_ms for a post from another thread.
void idle_wait(int timeout_ms) {
  // Taken before on_idle, so time spent there counts towards the timeout.
  auto start = std::chrono::steady_clock::now();
  if (g_front_end) g_front_end->on_idle(timeout_ms);
  auto deadline = start + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(inbox().mutex);
  if (!inbox().tasks.empty()) return;
  // The condition is tested under the lock, so a task posted just before the wait is not missed
  // and a spurious wake-up does not end it.
  inbox().wake.wait_until(lock, deadline, [] { return !inbox().tasks.empty(); });
}

int idle_timeout() {
  auto& k = kernel();
  std::uint64_t now = now_ms();
  std::uint64_t wait = 15;
  // The nearest timer shortens the wait: one due in 6 ms gives 6, an overdue one gives 0, raised
  // to 1 below, and without timers the result is 15.
  for (auto& t : k.timers) wait = std::min<std::uint64_t>(wait, t.due_ms > now ? t.due_ms - now : 0);
  return static_cast<int>(std::max<std::uint64_t>(wait, 1));
}

}  // namespace

std::uint64_t now_ms() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  // Counts from the first call; the added 1 keeps the result from ever being 0.
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1;
}

// A message can carry a number but not a function, so the task waits in a map under the id sent in
// wParam, and DispatchMessage runs it. It thereby keeps its place among the posted messages. If
// hwnd dies first, the message is dropped and the task does not run.
bool post_deferred(HWND hwnd, std::function<void()> task) {
  auto& k = kernel();
  std::uint64_t id = k.next_deferred++;
  k.deferred.emplace(id, std::move(task));
  k.posted.push_back(MSG{hwnd, VR_WM_CALL, static_cast<WPARAM>(id), 0, static_cast<DWORD>(now_ms()), {}});
  return true;
}

// Pending work is thrown away, not run: queued messages, deferred calls, timers and inbox tasks
// alike.
void reset_queue() {
  auto& k = kernel();
  k.posted.clear();
  k.input.clear();
  k.deferred.clear();
  k.quit_posted = false;
  k.quit_code = 0;
  k.timers.clear();
  std::fill(std::begin(k.key_state), std::end(k.key_state), BYTE{0});
  std::lock_guard<std::mutex> lock(inbox().mutex);
  inbox().tasks.clear();
}

void post_input(const MSG& m) { kernel().input.push_back(m); }

}  // namespace win::detail

namespace win::frontend {

void set_front_end(FrontEnd* front_end) { detail::g_front_end = front_end; }
FrontEnd* front_end() { return detail::g_front_end; }

void post_to_ui_thread(std::function<void()> task) {
  auto& box = detail::inbox();
  {
    std::lock_guard<std::mutex> lock(box.mutex);
    box.tasks.push_back(std::move(task));
  }
  // Notifying after the lock is released lets the woken thread take the mutex at once.
  box.wake.notify_all();
}

}  // namespace win::frontend

using namespace win::detail;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& k = kernel();
  if (hwnd == HWND_BROADCAST) {
    // Handlers may create or destroy windows, so the loop runs over a copy of the list and checks
    // that each window still exists.
    std::vector<HWND> list(k.top_level.rbegin(), k.top_level.rend());
    for (HWND h : list)
      if (find_window(h)) SendMessage(h, message, wParam, lParam);
    return 0;
  }
  Window* w = find_window(hwnd);
  if (!w || !w->proc) return 0;
  WNDPROC proc = w->proc;
  // The destructor restores the depth however the procedure is left; InSendMessage depends on this
  // count.
  struct Depth {
    int& d;
    explicit Depth(int& v) : d(v) { ++d; }
    ~Depth() { --d; }
  } depth(k.send_depth);
  return proc(hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& k = kernel();
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : std::vector<HWND>(k.top_level.rbegin(), k.top_level.rend())) PostMessage(h, message, wParam, lParam);
    return TRUE;
  }
  // A null window is allowed and posts a message to the program itself; a handle that names no
  // window is refused.
  if (hwnd && !find_window(hwnd)) return FALSE;
  k.posted.push_back(MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(now_ms()), {}});
  return TRUE;
}

BOOL PostAppMessage(HTASK, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessage(nullptr, message, wParam, lParam);
}

// Sets a flag instead of queuing a message, so that posted messages and input already waiting are
// taken before WM_QUIT.
void PostQuitMessage(int exit_code) {
  auto& k = kernel();
  k.quit_posted = true;
  k.quit_code = exit_code;
}

// Blocks until a message matches, pumping again after each short wait. WM_QUIT is delivered too,
// but with the result FALSE, which ends the usual message loop.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT min, UINT max) {
  MSG m{};
  for (;;) {
    pump_begin();
    if (take_message(&m, hwnd, min, max, true)) break;
    idle_wait(idle_timeout());
  }
  kernel().last_message = m;
  if (msg) *msg = m;
  return m.message != WM_QUIT;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  pump_begin();
  MSG m{};
  if (!take_message(&m, hwnd, min, max, (remove & PM_REMOVE) != 0)) return FALSE;
  // A message that is just looked at does not count for GetMessageTime and GetMessagePos.
  if (remove & PM_REMOVE) kernel().last_message = m;
  if (msg) *msg = m;
  return TRUE;
}

BOOL WaitMessage() {
  MSG m{};
  for (;;) {
    pump_begin();
    // Leaves the message in place for the GetMessage or PeekMessage that follows.
    if (take_message(&m, nullptr, 0, 0, false)) return TRUE;
    idle_wait(idle_timeout());
  }
}

static int char_for_key(UINT vk, bool shift, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    // Control with a letter gives its control code: A is 1 and Z is 26.
    if (control) return static_cast<int>(vk - 'A' + 1);
    return shift ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  }
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit, as on a US keyboard: Shift+3 gives '#'.
    static const char shifted[] = ")!@#$%^&*(";
    return shift ? shifted[vk - '0'] : static_cast<int>(vk);
  }
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_BACK: return 0x08;
    case VK_TAB: return '\t';
    default: return -1;
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  int c = char_for_key(static_cast<UINT>(msg->wParam), shift, control);
  if (c < 0) return FALSE;
  // Posted messages are taken before input, so the character arrives ahead of the next key press.
  kernel().posted.push_back(MSG{msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR,
                                static_cast<WPARAM>(c), msg->lParam, msg->time, msg->pt});
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  auto& k = kernel();
  if (msg->message == VR_WM_CALL) {
    auto it = k.deferred.find(static_cast<std::uint64_t>(msg->wParam));
    if (it == k.deferred.end()) return 0;
    // The task is moved out and its entry erased before the call, since it may add deferred calls
    // or dispatch messages itself.
    auto task = std::move(it->second);
    k.deferred.erase(it);
    task();
    return 0;
  }
  // A timer with a callback has it in lParam; it is called directly and the window procedure sees
  // nothing.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, static_cast<UINT>(msg->wParam), static_cast<DWORD>(now_ms()));
    return 0;
  }
  if (!msg->hwnd || !find_window(msg->hwnd)) return 0;
  LRESULT r = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A procedure that did not paint must not get the same WM_PAINT forever.
    if (Window* w = find_window(msg->hwnd)) {
      set_needs_paint(*w, false);
      w->needs_erase = false;
    }
  }
  return r;
}

// DispatchMessage also goes through SendMessage and accounts for a depth of 1, so just a nested
// call counts as a sent message.
BOOL InSendMessage() { return kernel().send_depth > 1 ? TRUE : FALSE; }

DWORD GetMessageTime() { return kernel().last_message.time; }

LONG GetMessagePos() {
  const MSG& m = kernel().last_message;
  return MAKELONG(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y));
}

// Runs tasks from other threads but takes no message from the queue.
BOOL Yield() {
  run_inbox();
  return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

SHORT GetKeyState(int virtual_key) {
  BYTE s = kernel().key_state[virtual_key & 0xFF];
  // Moves the "down" bit to the sign bit of the result and keeps the toggle bit: 0x81 becomes
  // 0x8001.
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

// Reads the same table as GetKeyState, so it reflects the input taken so far.
SHORT GetAsyncKeyState(int virtual_key) { return static_cast<SHORT>(GetKeyState(virtual_key) & 0x8000); }

UINT SetTimer(HWND hwnd, UINT id, UINT elapse_ms, TIMERPROC proc) {
  auto& k = kernel();
  if (hwnd && !find_window(hwnd)) return 0;
  // Without a window the given id is ignored and a new one is made, which the caller needs for
  // KillTimer.
  if (!hwnd) id = k.next_timer_id++;
  // A timer with the same window and id is restarted with the new values instead of being added
  // twice. An interval of 10 ms is raised to the clock tick of 55.
  for (auto& t : k.timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse_ms;
      t.proc = proc;
      t.due_ms = now_ms() + std::max(elapse_ms, kTimerTick);
      return id ? id : 1;
    }
  }
  k.timers.push_back(Kernel::Timer{hwnd, id, elapse_ms, proc, now_ms() + std::max(elapse_ms, kTimerTick), false});
  // 0 means failure, so a timer whose id is 0 reports 1.
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto& k = kernel();
  auto before = k.timers.size();
  k.timers.erase(std::remove_if(k.timers.begin(), k.timers.end(),
                                [&](const Kernel::Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                 k.timers.end());
  return before != k.timers.size() ? TRUE : FALSE;
}
