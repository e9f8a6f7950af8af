// What a front end (script runner, web page server) sees of the windowing
// layer and how it acts on it.
//
// Everything here runs on the program's UI thread, except post_to_ui_thread,
// which any thread may call: a web server thread hands its requests to the UI
// thread that way, and they run at the program's next GetMessage or PeekMessage.
// A front end never changes program state by itself: input goes through the
// message queue exactly as the mouse and keyboard would deliver it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/resource_data.h"
#include "platform/win/wintypes.h"

namespace win::frontend {

// ---------------------------------------------------------------------------
// Hooks, called on the UI thread.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // At every GetMessage and PeekMessage, before the queue is examined (script
  // steps and `when` triggers are checked here).
  virtual void on_pump() = 0;
  // GetMessage found the queue empty after on_pump: return after at most
  // timeout_ms, or earlier when something was posted (post_to_ui_thread wakes
  // the UI thread by itself; this is the front end's chance to do timed work).
  virtual void on_idle(int timeout_ms) { (void)timeout_ms; }
  virtual void on_beep(unsigned type) { (void)type; }
  // Something visible changed (window created, destroyed, moved, text, state,
  // picture). Cheap: a front end only marks itself dirty here.
  virtual void on_change() {}
};
void set_front_end(FrontEnd* front_end);  // null: none (GetMessage then just waits for posts)
FrontEnd* front_end();

// Runs task on the UI thread at its next pump; callable from any thread.
void post_to_ui_thread(std::function<void()> task);

// ---------------------------------------------------------------------------
// The picture of a window: what its procedure drew with GDI, in client
// coordinates, in drawing order. BeginPaint of a whole-window repaint starts a
// new picture.
struct DrawOp {
  enum class Kind { fill_rect, frame_rect, rectangle, round_rect, ellipse, line, text, icon, bitmap };
  Kind kind = Kind::fill_rect;
  RECT rect{};            // bounds (text: the DrawText rectangle or TextOut origin in left/top)
  int corner_w = 0, corner_h = 0;  // round_rect
  COLORREF pen = 0;       // line colour; pen_null when no outline
  COLORREF brush = 0;     // fill colour; brush_null when hollow
  bool pen_null = false;
  bool brush_null = false;
  COLORREF text_color = 0;
  COLORREF back_color = 0;
  bool back_opaque = false;
  unsigned format = 0;    // DrawText DT_* flags (TextOut: DT_NOCLIP | DT_SINGLELINE)
  std::string text;
  std::string font;       // "System" by default
  const win::res::Image* image = nullptr;  // icon or bitmap
  // bitmap: the part of the image copied (width/height 0: the whole image,
  // stretched to rect when it differs in size).
  int src_x = 0, src_y = 0, src_w = 0, src_h = 0;
  // Drawing outside clip (client coordinates) does not show (ExtTextOut with
  // ETO_CLIPPED, IntersectClipRect).
  bool clipped = false;
  RECT clip{};
};

// A menu as the front end shows it.
struct MenuItemInfo {
  std::string text;  // with & before the mnemonic; empty for a separator
  unsigned id = 0;
  bool separator = false;
  bool popup = false;
  bool grayed = false;
  bool checked = false;
  bool help = false;  // placed at the right end of the menu bar
  std::vector<MenuItemInfo> items;
};

// One window of the tree.
struct WindowInfo {
  HWND hwnd = nullptr;
  HWND parent = nullptr;  // null for top-level windows
  HWND owner = nullptr;
  std::string class_name;  // "BUTTON", "EDIT", "#32770" (dialogs), a registered class ...
  int id = 0;              // control id
  std::string text;        // caption or control text
  RECT rect{};             // screen coordinates
  DWORD style = 0;
  DWORD ex_style = 0;
  bool enabled = true;
  bool visible = true;
  bool focused = false;
  bool active = false;        // the active top-level window
  bool is_message_box = false;
  bool system_modal = false;
  unsigned icon = 0;          // message boxes: MB_ICONHAND, MB_ICONQUESTION, ...
  bool is_default = false;    // the default push button of its dialog
  int check = 0;              // buttons: 0, 1, 2
  bool pushed = false;        // a button held down (BST_PUSHED)
  std::vector<std::string> items;  // list boxes
  std::vector<int> selected;       // list box selection (indexes)
  int top_index = 0;
  int caret = 0;                   // list box caret, edit caret
  int sel_start = 0, sel_end = 0;  // edit selection
  int scroll = 0;                  // edit: first visible character
  std::vector<DrawOp> picture;     // windows that paint themselves; owner-drawn buttons
  std::vector<MenuItemInfo> menu;  // top-level windows with a menu bar
  bool hourglass = false;          // the cursor over this window is the hourglass
  bool minimized = false;          // top-level: an icon (rect is the icon's)
  bool maximized = false;          // top-level: filling the screen
  const win::res::Image* class_icon = nullptr;  // its class's icon, when one of the resources or the system's
  RECT drop_rect{};                // a drop-down combo box: where its list drops down (screen)
  bool dropped = false;            // ... and it is down
};

// Every window: top-level windows from bottom to top of the z-order, each
// followed by its children (depth first, in z-order).
std::vector<WindowInfo> window_tree();
WindowInfo window_info(HWND hwnd);
bool is_window(HWND hwnd);
// Whether hwnd is a message box, without the rest of its description.
bool is_message_box(HWND hwnd);
HWND active_window();
HWND focus_window();
// Increases with every visible change; a front end compares it to skip work.
std::uint64_t change_count();
// True while input or posted messages wait in the program's queue: input a
// front end gave has not all been taken by the program yet.
bool messages_waiting();
// The resources of the running program (pictures for DrawOp::image).
const win::res::ResourceTable* resources();
// The system's own pictures, which DrawOp::image may also point to: the icons
// of message boxes by MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION,
// MB_ICONASTERISK (null for other values), as LoadIcon(NULL, IDI_*) gives them.
const win::res::Image* system_icon(unsigned mb_icon);

// ---------------------------------------------------------------------------
// Input. Each posts the messages the real device would (button down/up,
// WM_KEYDOWN/WM_CHAR/WM_KEYUP, WM_SYSKEYDOWN with Alt or when the active
// window is an icon and nothing has the focus ...) to the program's
// queue; they are delivered by the program's own message loop. Input for a
// disabled or hidden window, or outside a modal window's reach, is refused
// (returns false), as Windows would beep and ignore it.
bool mouse(HWND hwnd, UINT message, int x, int y, WPARAM keys = 0);  // client coordinates
bool click(HWND control);                                         // down and up at its centre
bool double_click(HWND control);  // a list box: on its selected item (multiple selection: the caret item)
bool key(HWND hwnd, unsigned virtual_key, bool alt = false, bool shift = false);  // down, char, up
bool type_text(HWND edit, const std::string& text);  // WM_CHAR for each character
// Replace an edit field's text as if the user clicked into it, selected all
// (Home, Shift+End) and typed it (a Backspace for an empty text).
bool replace_text(HWND edit, const std::string& text);
// WM_INITMENU, WM_INITMENUPOPUP, then WM_COMMAND as the menu sends it (not when
// the item is grayed, also when the program grays it in WM_INITMENUPOPUP).
bool choose_menu(HWND window, unsigned command_id);
// As clicks would (notifications): a single-selection list takes one index
// (none clears it), a multiple-selection list is clicked until it holds exactly these.
bool list_select(HWND list, const std::vector<int>& indexes);
bool move_window(HWND window, const RECT& rect);     // moving or resizing a top-level window
// Dragging an edge or corner of a top-level window's sizing frame (edge:
// WMSZ_LEFT … WMSZ_BOTTOMRIGHT) to rect: the edges not dragged stay, the size
// is held within the window's track sizes (WM_GETMINMAXINFO), WM_SIZING may
// change the rectangle, then the window takes it (WM_MOVE, WM_SIZE). Refused
// for a window without a sizing frame, minimized, maximized or out of reach.
bool size_window(HWND window, unsigned edge, const RECT& rect);
// Brings a top-level window forward (a window disabled by its modal dialog:
// the dialog). open_icon: a minimized window is opened too, as the second
// start of a program asks; otherwise an icon is only made active (a click on it).
bool activate(HWND window, bool open_icon = true);
// The close box or Alt+F4 of a top-level window: WM_SYSCOMMAND SC_CLOSE.
bool close_window(HWND window);
// A box of a top-level window's title bar, or its system menu: WM_SYSCOMMAND
// with SC_MINIMIZE (a window with a minimize box, not minimized), SC_MAXIMIZE
// (with a maximize box, not maximized), SC_RESTORE (minimized or maximized) or
// SC_CLOSE (with a system menu), after the click has activated the window.
// Refused for any other command or state.
bool system_command(HWND window, WPARAM command);
// The end of the Windows session: WM_QUERYENDSESSION to every top-level window
// and then WM_ENDSESSION (TRUE when all agreed, FALSE otherwise) to each that
// was asked, at the program's next pump. *agreed, when given, receives the
// outcome, and then done, when given, is called with it (on the UI thread).
bool end_session(bool* agreed = nullptr, std::function<void(bool)> done = nullptr);

// ---------------------------------------------------------------------------
// A program run on this thread. begin_program clears whatever an earlier run in
// this process left (windows, classes, queue, timers, memory blocks, atoms), takes
// the program's resources and the machine's screen and heap sizes, and returns
// the instance handle for WinMain. end_program destroys what is left.
HINSTANCE begin_program(const win::res::ResourceTable* resources, int screen_width, int screen_height,
                        std::uint32_t heap_bytes);
void end_program();

// An earlier instance of the same program on this machine (another process).
// The launcher sets it when it finds one; FindWindow then answers for that
// instance's windows with a handle for which ShowWindow, SetActiveWindow and
// BringWindowToTop ask the earlier instance to bring its window forward.
class InstanceLink {
 public:
  virtual ~InstanceLink() = default;
  virtual bool bring_forward(const std::string& class_name, const std::string& title) = 0;
};
void set_instance_link(InstanceLink* link);  // null: none

}  // namespace win::frontend
