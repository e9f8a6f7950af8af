// Program Manager's window: the frame with one group window a group (its
// title band, item icons and titles; a minimised group as an icon along the
// bottom), the DDE server that answers initiate, execute and terminate, and
// starting an item with WinExec on a double click or Enter.
#include <algorithm>
#include <cstring>

#include "platform/shell/progman/progman.h"
#include "platform/win/windows.h"

namespace shell::detail {
namespace {

// Holds the program's whole state in one Frame and turns mouse, keyboard and DDE messages into
// changes of it, followed by a new layout or a repaint. start_progman loads the state, creates the
// frame and calls sync_windows, which matches the child windows to state.groups and ends in
// layout. An index g names the same group in state.groups, group_windows and selected, so when the
// number of groups changes, sync_windows must run before the lists are indexed together. Double
// presses on an item, Enter and the menu's Open end in open_item, unless the group is minimised,
// when they restore it.
constexpr int title_h = 20;
constexpr int cell_w = 84, cell_h = 64;
constexpr int icon_w = 84, icon_h = 52;   // a minimised group
constexpr UINT cmd_open = 101, cmd_exit = 102;
constexpr DWORD double_click_ms = 500;

struct Frame {
  HWND hwnd = nullptr;
  ProgmanState state;
  std::vector<HWND> group_windows;  // one a group, in the order of state.groups
  std::vector<int> selected;        // the selected item of each group
  std::vector<HWND> clients;        // DDE conversations
  std::vector<std::string> received;
  bool quit_on_close = false;
  // The last press on an item, for double clicks made of two presses.
  HWND last_window = nullptr;
  int last_item = -1;
  DWORD last_time = 0;
};

// The window procedures reach their state through this single object, built on the first call.
// reset_progman assigns over it in place, so a reference to one of its members stays valid.
Frame& frame() {
  static Frame f;
  return f;
}

// Answers -1 for a window that is not listed. That happens while the frame closes: its WM_DESTROY
// empties the list before the child windows are gone, and their late messages must find no group.
int group_of(HWND hwnd) {
  auto& w = frame().group_windows;
  auto it = std::find(w.begin(), w.end(), hwnd);
  return it == w.end() ? -1 : static_cast<int>(it - w.begin());
}

// ---- painting --------------------------------------------------------------

// A program's icon: a small window with a title band and two lines.
void draw_program_icon(HDC dc, int x, int y) {
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT body = {x + 2, y + 4, x + 30, y + 28};
  FillRect(dc, &body, white);
  FrameRect(dc, &body, black);
  HBRUSH band = CreateSolidBrush(RGB(0, 0, 128));
  RECT top = {x + 3, y + 5, x + 29, y + 10};
  FillRect(dc, &top, band);
  // Brushes from CreateSolidBrush are deleted after use; stock brushes belong to the system and
  // are left alone.
  DeleteObject(band);
  HBRUSH teal = CreateSolidBrush(RGB(0, 128, 128));
  RECT line1 = {x + 6, y + 14, x + 26, y + 16};
  RECT line2 = {x + 6, y + 19, x + 20, y + 21};
  FillRect(dc, &line1, teal);
  FillRect(dc, &line2, teal);
  DeleteObject(teal);
}

// A group's icon: three small program windows.
void draw_group_icon(HDC dc, int x, int y) {
  HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT outer = {x + 2, y + 4, x + 30, y + 28};
  FillRect(dc, &outer, face);
  FrameRect(dc, &outer, black);
  DeleteObject(face);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
  for (int i = 0; i < 3; ++i) {
    // The left edges are x + 5, x + 13 and x + 21, each square 6 wide, so the last ends at x + 27,
    // inside the outer box that ends at x + 30.
    RECT r = {x + 5 + i * 8, y + 12, x + 11 + i * 8, y + 20};
    FillRect(dc, &r, blue);
  }
  DeleteObject(blue);
}

// Painting and hit testing both take their cells from here, so they agree on where an item is.
// With a client width of 373 there are (373 - 8) / 84 = 4 columns, and item 5 falls in column 1,
// row 1, at x = 88, y = 88.
RECT item_cell(HWND hwnd, int index) {
  RECT client;
  GetClientRect(hwnd, &client);
  // At least one column, so a very narrow window does not lead to a division by zero below.
  int columns = std::max(1, static_cast<int>((client.right - 8) / cell_w));
  int x = 4 + (index % columns) * cell_w;
  int y = title_h + 4 + (index / columns) * cell_h;
  return RECT{x, y, x + cell_w, y + cell_h};
}

// Draws from the state alone, so a change shows after InvalidateRect. Each way out calls EndPaint,
// which must pair with BeginPaint.
void paint_group(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  int g = group_of(hwnd);
  Frame& f = frame();
  if (g < 0 || g >= static_cast<int>(f.state.groups.size())) {
    EndPaint(hwnd, &ps);
    return;
  }
  const ProgramGroup& group = f.state.groups[g];
  RECT client;
  GetClientRect(hwnd, &client);
  bool active = f.state.current == g;
  SetBkMode(dc, TRANSPARENT);
  // A minimised group keeps its child window, which layout shrinks to 84 by 52: the icon takes the
  // upper 32 rows, centred at x = 26, and the name the 20 below.
  if (group.show == 2) {
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
    FillRect(dc, &client, back);
    DeleteObject(back);
    draw_group_icon(dc, (client.right - 32) / 2, 0);
    RECT text = {0, 32, client.right, client.bottom};
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawText(dc, group.name.c_str(), -1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    EndPaint(hwnd, &ps);
    return;
  }
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The band stops at title_h, the dividing line takes the one row after it, and the item cells
  // start at title_h + 4.
  RECT band = {1, 1, client.right - 1, title_h};
  HBRUSH caption = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  FillRect(dc, &band, caption);
  DeleteObject(caption);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawText(dc, group.name.c_str(), -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  RECT line = {0, title_h, client.right, title_h + 1};
  FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  for (std::size_t i = 0; i < group.items.size(); ++i) {
    RECT cell = item_cell(hwnd, static_cast<int>(i));
    draw_program_icon(dc, cell.left + (cell_w - 32) / 2, cell.top + 2);
    RECT text = {cell.left + 2, cell.top + 36, cell.right - 2, cell.top + 52};
    bool selected = f.selected[g] == static_cast<int>(i);
    // Each group remembers its selection, but only the current group shows it highlighted.
    if (selected && active) {
      HBRUSH high = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &text, high);
      DeleteObject(high);
    }
    SetTextColor(dc, GetSysColor(selected && active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawText(dc, group.items[i].title.c_str(), -1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  EndPaint(hwnd, &ps);
}

// ---- layout ----------------------------------------------------------------

void layout() {
  Frame& f = frame();
  // f.hwnd is still null while CreateWindow runs in start_progman, so a WM_SIZE sent during
  // creation ends here, before there are group windows to place.
  if (!f.hwnd) return;
  RECT client;
  GetClientRect(f.hwnd, &client);
  // Open groups take two thirds of the width and three fifths of the height, with a lower limit: a
  // client area of 600 by 400 gives 400 by 240.
  int width = std::max(160, static_cast<int>(client.right * 2 / 3));
  int height = std::max(120, static_cast<int>(client.bottom * 3 / 5));
  int open = 0, minimised = 0;
  for (std::size_t g = 0; g < f.group_windows.size(); ++g) {
    HWND w = f.group_windows[g];
    const ProgramGroup& group = f.state.groups[g];
    if (group.show == 2) {
      // Minimised groups are counted apart from open ones, so the icons stand side by side without
      // gaps: the third is at x = 4 + 2 * 88 = 180.
      MoveWindow(w, 4 + minimised * (icon_w + 4), client.bottom - icon_h - 4, icon_w, icon_h, TRUE);
      ++minimised;
    } else if (group.show == 3) {
      // A maximised group leaves the bottom icon_h + 8 pixels free, so the row of icons stays in
      // view.
      MoveWindow(w, 0, 0, client.right, client.bottom - icon_h - 8, TRUE);
    } else {
      // Each further open group is shifted by 24 pixels both ways, which leaves the title bands of
      // those beneath in view.
      MoveWindow(w, 8 + open * 24, 8 + open * 24, width, height, TRUE);
      ++open;
    }
    InvalidateRect(w, nullptr, TRUE);
  }
  // Only the stacking order changes here; the flags keep the place and size just given and leave
  // the activation alone.
  if (f.state.current >= 0 && f.state.current < static_cast<int>(f.group_windows.size()))
    SetWindowPos(f.group_windows[f.state.current], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// One group window for each group of the state, made or dropped to match.
void sync_windows() {
  Frame& f = frame();
  if (!f.hwnd) return;
  // Windows belong to positions, not to particular groups: surplus ones go from the end, and the
  // loop further down writes the current names into those that stay.
  while (f.group_windows.size() > f.state.groups.size()) {
    DestroyWindow(f.group_windows.back());
    f.group_windows.pop_back();
  }
  f.selected.resize(f.state.groups.size(), 0);
  while (f.group_windows.size() < f.state.groups.size()) {
    std::size_t g = f.group_windows.size();
    HWND w = CreateWindow(group_class, f.state.groups[g].name.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                          10, 10, f.hwnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(200 + g)),
                          GetModuleHandle(nullptr), nullptr);
    f.group_windows.push_back(w);
  }
  for (std::size_t g = 0; g < f.group_windows.size(); ++g) {
    SetWindowText(f.group_windows[g], f.state.groups[g].name.c_str());
    int items = static_cast<int>(f.state.groups[g].items.size());
    // A selection past the end moves to the last item: with 3 items left, 4 becomes 2. An empty
    // group keeps 0, so code that opens the selection has to check the item count.
    if (f.selected[g] >= items) f.selected[g] = items > 0 ? items - 1 : 0;
  }
  layout();
}

// ---- acting on items -------------------------------------------------------

void activate_group(int g) {
  Frame& f = frame();
  if (g < 0 || g >= static_cast<int>(f.state.groups.size())) return;
  // Set before layout, which raises the current group's window, and before SetFocus, whose
  // messages may arrive while it runs.
  f.state.current = g;
  layout();
  SetFocus(f.group_windows[g]);
}

// The whole cell counts, not just the icon and title. PtInRect leaves out the right and bottom
// edges, so a point between two cells belongs to one of them: x = 88 is column 1, not column 0.
int hit_item(HWND hwnd, int x, int y) {
  int g = group_of(hwnd);
  if (g < 0) return -1;
  const ProgramGroup& group = frame().state.groups[g];
  for (std::size_t i = 0; i < group.items.size(); ++i) {
    RECT cell = item_cell(hwnd, static_cast<int>(i));
    POINT p{x, y};
    if (PtInRect(&cell, p)) return static_cast<int>(i);
  }
  return -1;
}

// Expects a valid index. The new show value is written to disk at once, not only when the frame
// closes.
void restore_group(int g) {
  Frame& f = frame();
  f.state.groups[g].show = 1;
  save_progman(f.state);
  activate_group(g);
}

void on_press(HWND hwnd, int x, int y, bool double_click) {
  Frame& f = frame();
  int g = group_of(hwnd);
  if (g < 0) return;
  if (f.state.groups[g].show == 2) {
    // A double click comes either as the system's own message or as two presses on the same window
    // within 500 ms. The time difference is unsigned, so it stays right when the tick count wraps:
    // from 0xFFFFFF00 to 0x64 is 356 ms.
    if (double_click || (f.last_window == hwnd && GetMessageTime() - f.last_time <= double_click_ms)) {
      f.last_window = nullptr;
      restore_group(g);
    } else {
      f.last_window = hwnd;
      f.last_time = GetMessageTime();
    }
    return;
  }
  // Any press in an open group makes it current, also one on the band or on empty space, where no
  // item is hit.
  activate_group(g);
  int item = hit_item(hwnd, x, y);
  if (item < 0) return;
  f.selected[g] = item;
  InvalidateRect(hwnd, nullptr, TRUE);
  bool twice = f.last_window == hwnd && f.last_item == item && GetMessageTime() - f.last_time <= double_click_ms;
  if (double_click || twice) {
    // Cleared before the item starts, so a third quick press begins a new pair instead of opening
    // the item again.
    f.last_window = nullptr;
    open_item(f.state.groups[g].name, item);
    return;
  }
  f.last_window = hwnd;
  f.last_item = item;
  f.last_time = GetMessageTime();
}

void on_key(HWND hwnd, UINT key) {
  Frame& f = frame();
  int g = group_of(hwnd);
  if (g < 0) return;
  int count = static_cast<int>(f.state.groups[g].items.size());
  int& sel = f.selected[g];
  RECT client;
  GetClientRect(hwnd, &client);
  // Must stay the same formula as in item_cell, or Up and Down would no longer move by one visible
  // row.
  int columns = std::max(1, static_cast<int>((client.right - 8) / cell_w));
  switch (key) {
    case VK_RETURN:
      if (f.state.groups[g].show == 2) restore_group(g);
      else if (count > 0) open_item(f.state.groups[g].name, sel);
      return;
    case VK_LEFT: sel = std::max(0, sel - 1); break;
    // In an empty group count - 1 is -1; the check after the switch brings the selection back to
    // 0.
    case VK_RIGHT: sel = std::min(count - 1, sel + 1); break;
    case VK_UP: sel = std::max(0, sel - columns); break;
    // With 4 columns and 6 items, Down from item 3 gives min(5, 7) = 5: the selection stops at the
    // last item when there is none straight below.
    case VK_DOWN: sel = std::min(count - 1, sel + columns); break;
    case VK_TAB: {
      int n = static_cast<int>(f.group_windows.size());
      // Goes round in creation order, so after the last group comes the first. Minimised groups
      // take their turn too.
      if (n > 0) activate_group((g + 1) % n);
      return;
    }
    default: return;
  }
  if (sel < 0) sel = 0;
  InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK group_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint_group(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, because paint_group fills the whole client area itself;
      // erasing first would only add flicker.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The cast to SHORT keeps the sign of a coordinate, which LOWORD and HIWORD alone would turn
      // into a large positive number.
      on_press(hwnd, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)),
               message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_GETDLGCODE:
      // Asks for all keys, so that dialog-style keyboard handling does not take Tab, Enter and the
      // arrows before on_key sees them.
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      on_key(hwnd, static_cast<UINT>(wParam));
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// ---- the DDE server --------------------------------------------------------

bool names_progman(ATOM atom) {
  if (atom == 0) return true;  // any application or topic
  char name[64];
  // The buffer is read only when a name was found. A longer name is cut to fit and still cannot
  // equal the short one, and case does not matter.
  return GlobalGetAtomName(atom, name, sizeof name) > 0 && lstrcmpi(name, "PROGMAN") == 0;
}

void on_initiate(HWND hwnd, HWND client, LPARAM lParam) {
  if (!client || !IsWindow(client) || client == hwnd) return;
  ATOM application = LOWORD(lParam), topic = HIWORD(lParam);
  if (!names_progman(application) || !names_progman(topic)) return;
  Frame& f = frame();
  // A client is listed once however often it initiates, so the single erase in on_terminate
  // removes it fully.
  if (std::find(f.clients.begin(), f.clients.end(), client) == f.clients.end()) f.clients.push_back(client);
  // Sent rather than posted, as DDE asks for the answer to an initiate: the client has it before
  // its own SendMessage returns.
  SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd),
              MAKELPARAM(GlobalAddAtom("PROGMAN"), GlobalAddAtom("PROGMAN")));
}

void on_execute(HWND hwnd, HWND client, LPARAM lParam) {
  Frame& f = frame();
  UINT_PTR ignored = 0, handle = 0;
  UnpackDDElParam(WM_DDE_EXECUTE, lParam, &ignored, &handle);
  HGLOBAL block = reinterpret_cast<HGLOBAL>(handle);
  bool ok = false;
  // Only a partner of a conversation is answered, and only within the block it sent.
  bool known = std::find(f.clients.begin(), f.clients.end(), client) != f.clients.end();
  const char* text = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (known && text) {
    DWORD size = GlobalSize(block);
    // The length is limited by the block's size, so a text without a closing zero ends with the
    // block.
    std::string command(text, strnlen(text, size));
    // Recorded before it runs, so received_commands also lists strings that were refused.
    f.received.push_back(command);
    ok = run_commands(f.state, command);
    // run_commands may have added or removed groups, so the windows and selections are matched
    // again before other code indexes them. A refused string changed nothing and needs no update.
    if (ok) sync_windows();
  }
  if (text) GlobalUnlock(block);
  if (client && IsWindow(client)) {
    // The acknowledgement carries the sender's own handle back, since the block stays the client's
    // to free. The status is 0 when the client is unknown, the block cannot be locked or the
    // commands fail.
    PostMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd),
                PackDDElParam(WM_DDE_ACK, ok ? 0x8000 : 0, handle));
  }
}

void on_terminate(HWND hwnd, HWND client) {
  Frame& f = frame();
  auto it = std::find(f.clients.begin(), f.clients.end(), client);
  // An unlisted client gets no reply. This also ends the exchange when a terminate is itself the
  // answer to ours.
  if (it == f.clients.end()) return;
  f.clients.erase(it);
  if (IsWindow(client)) PostMessage(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
}

LRESULT CALLBACK frame_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Frame& f = frame();
  switch (message) {
    case WM_SIZE:
      layout();
      return 0;
    case WM_SETFOCUS:
      if (f.state.current >= 0 && f.state.current < static_cast<int>(f.group_windows.size()))
        SetFocus(f.group_windows[f.state.current]);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == cmd_open && f.state.current >= 0) {
        // The menu's Open takes the same path as Enter, so it also restores a minimised group.
        on_key(f.group_windows[f.state.current], VK_RETURN);
        return 0;
      }
      if (LOWORD(wParam) == cmd_exit) {
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      // Keys reach the active group also when the frame itself has the focus.
      if (f.state.current >= 0 && f.state.current < static_cast<int>(f.group_windows.size())) {
        on_key(f.group_windows[f.state.current], static_cast<UINT>(wParam));
        return 0;
      }
      break;
    case WM_DDE_INITIATE:
      on_initiate(hwnd, reinterpret_cast<HWND>(wParam), lParam);
      return 0;
    case WM_DDE_EXECUTE:
      on_execute(hwnd, reinterpret_cast<HWND>(wParam), lParam);
      return 0;
    case WM_DDE_TERMINATE:
      on_terminate(hwnd, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // Saved while the state is complete; the partners are told next, and clearing the handles
      // last turns later calls of layout and sync_windows into no-ops.
      save_progman(f.state);
      for (HWND client : f.clients)
        if (IsWindow(client)) PostMessage(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
      f.clients.clear();
      f.group_windows.clear();
      f.hwnd = nullptr;
      if (f.quit_on_close) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

bool register_classes() {
  HINSTANCE instance = GetModuleHandle(nullptr);
  WNDCLASS existing;
  // The classes outlive the window, so a second start in the same process must not register them
  // again.
  if (GetClassInfo(instance, progman_class, &existing)) return true;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = frame_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A system colour stands in for a brush as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_APPWORKSPACE + 1));
  wc.lpszClassName = progman_class;
  if (!RegisterClass(&wc)) return false;
  wc = WNDCLASS{};
  // Without CS_DBLCLKS the group windows would get no WM_LBUTTONDBLCLK.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = group_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = group_class;
  return RegisterClass(&wc) != 0;
}

}  // namespace

// Drops a handle whose window is gone, so callers get either a live window or null.
HWND progman_window() {
  Frame& f = frame();
  if (f.hwnd && !IsWindow(f.hwnd)) f.hwnd = nullptr;
  return f.hwnd;
}

const std::vector<std::string>& received_commands() { return frame().received; }

void set_quit_on_close(bool quit) { frame().quit_on_close = quit; }

HWND start_progman(int show) {
  Frame& f = frame();
  // A running instance is shown and raised, not loaded again, so its state in memory is kept.
  if (HWND running = progman_window()) {
    ShowWindow(running, IsIconic(running) ? SW_RESTORE : SW_SHOWNORMAL);
    BringWindowToTop(running);
    return running;
  }
  if (!register_classes()) return nullptr;
  f.state = load_progman();
  f.group_windows.clear();
  f.selected.clear();
  f.clients.clear();
  RECT r = f.state.window;
  // These defaults hold when the stored rectangle is empty.
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = 560, h = 380;
  if (r.right > r.left && r.bottom > r.top) {
    x = r.left;
    y = r.top;
    w = r.right - r.left;
    h = r.bottom - r.top;
  }
  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, cmd_open, "&Open\tEnter");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, cmd_exit, "E&xit");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  f.hwnd = CreateWindow(progman_class, progman_title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, w, h, nullptr, menu,
                        GetModuleHandle(nullptr), nullptr);
  if (!f.hwnd) return nullptr;
  // load_progman leaves current at -1, so the first group becomes current, giving keys a target.
  if (f.state.current < 0 && !f.state.groups.empty()) f.state.current = 0;
  sync_windows();
  // The caller's wish to start minimised comes first, then a stored maximised state; a stored
  // minimised state opens as a normal window.
  int command = show == SW_SHOWMINIMIZED || show == SW_MINIMIZE ? SW_SHOWMINIMIZED
                : f.state.window_show == SW_SHOWMAXIMIZED     ? SW_SHOWMAXIMIZED
                                                              : SW_SHOWNORMAL;
  ShowWindow(f.hwnd, command);
  UpdateWindow(f.hwnd);
  return f.hwnd;
}

// Forgets everything without destroying a window or saving; quit_on_close goes back to false as
// well.
void reset_progman() {
  Frame& f = frame();
  f = Frame{};
}

HWND group_window(const std::string& name) {
  Frame& f = frame();
  // Both limits are needed: after the frame closes, the groups are still in the state but the
  // window list is empty.
  for (std::size_t g = 0; g < f.state.groups.size() && g < f.group_windows.size(); ++g)
    if (lstrcmpi(f.state.groups[g].name.c_str(), name.c_str()) == 0) return f.group_windows[g];
  return nullptr;
}

// Looks the group up by name without regard to case and takes the first match. False means an
// unknown group, an index out of range or a failed start; only the last shows a message.
bool open_item(const std::string& group, int index) {
  Frame& f = frame();
  for (const ProgramGroup& g : f.state.groups) {
    if (lstrcmpi(g.name.c_str(), group.c_str()) != 0) continue;
    if (index < 0 || index >= static_cast<int>(g.items.size())) return false;
    // A copy, so the text stays valid even if the groups change while WinExec runs.
    std::string command = g.items[index].command;
    // WinExec reports success with a value above 31; lower ones are error codes.
    if (WinExec(command.c_str(), SW_SHOWNORMAL) > 31) return true;
    std::string text = "Cannot run the program " + command + ".\nCheck that it is installed where the item says.";
    MessageBox(f.hwnd, text.c_str(), progman_title, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return false;
}

}  // namespace shell::detail
