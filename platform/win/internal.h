// The windowing layer's own state: windows, classes, the queue, device
// contexts, menus. Only the files of platform/win include this.
//
// Everything here belongs to the UI thread; post_to_ui_thread's inbox is the
// one piece guarded by a mutex (message.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/frontend.h"
#include "platform/win/resource_data.h"
#include "platform/win/windows.h"

namespace win::detail {

// Private messages of the layer (the range below WM_USER that Windows 3.x leaves unused).
inline constexpr UINT VR_WM_CALL = 0x03F0;       // wParam: id of a deferred task (front-end actions)
inline constexpr UINT VR_WM_LBCLICK = 0x03F1;    // list box: a click on item wParam
inline constexpr UINT VR_WM_LBDBLCLK = 0x03F2;   // list box: a double click on item wParam
inline constexpr UINT VR_WM_DRAWBUTTON = 0x03F3; // owner-drawn button: send WM_DRAWITEM (wParam action)

// Metrics of the screen and the system font.
inline constexpr int kCharWidth = 8;
inline constexpr int kCharHeight = 16;
inline constexpr int kCaptionHeight = 20;
inline constexpr int kMenuHeight = 18;
inline constexpr int kFrameWidth = 4;     // sizing frame
inline constexpr int kDlgFrameWidth = 4;  // dialog frame
inline constexpr int kBorderWidth = 1;
inline constexpr int kListItemHeight = 16;

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cls_extra = 0;
  int wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menu_name;  // "" for none; "#n" for a numbered menu
  bool builtin = false;
};

struct Menu;

// State of the built-in controls (only the one of the window's class is used).
struct ButtonState {
  int check = 0;
  bool pushed = false;       // held down (BST_PUSHED)
  bool mouse_down = false;   // the mouse pressed on it and is captured
  bool space_down = false;   // the space bar pressed on it
};
struct EditState {
  int sel_start = 0;  // anchor
  int sel_end = 0;    // caret
  int scroll = 0;
  int limit = 30000;
  bool modified = false;
  char password_char = 0;
};
struct ListState {
  std::vector<std::string> items;
  std::vector<LPARAM> data;
  std::vector<bool> selected;  // multiple selection
  int current = -1;            // single selection: the selected item
  int caret = 0;
  int top = 0;
  int anchor = 0;
};

struct ComboState {
  int drop_height = 0;   // drop-down combo boxes: the height of the list dropped down
  bool dropped = false;  // the list is shown
};

struct DialogState {
  DLGPROC proc = nullptr;
  LRESULT msg_result = 0;
  LONG_PTR user = 0;
  int def_id = 0;        // DM_SETDEFID / the template's default push button
  bool ended = false;
  int result = 0;
  HWND saved_focus = nullptr;
  bool modal = false;
  std::vector<HWND> disabled;  // windows the modal loop disabled, enabled again when it ends
};

struct Window {
  HWND handle = nullptr;
  WindowClass* cls = nullptr;
  std::string class_name;  // as the class was registered
  std::string text;
  RECT rect{};  // screen coordinates
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  int id = 0;
  HINSTANCE instance = nullptr;
  WNDPROC proc = nullptr;
  std::vector<HWND> children;  // z-order, top first (creation order)
  std::vector<BYTE> extra;     // cbWndExtra
  LONG_PTR user_data = 0;
  Menu* menu = nullptr;        // top-level windows
  bool destroying = false;
  bool created = false;        // WM_CREATE has been answered
  // Painting. needs_paint changes only through set_needs_paint, which keeps
  // the kernel's count of windows waiting for WM_PAINT.
  bool needs_paint = false;
  bool needs_erase = false;
  RECT update{};  // client coordinates, the bounding rectangle of the update region
  std::vector<frontend::DrawOp> picture;
  std::size_t background_ops = 0;  // the picture's first operations come from WM_ERASEBKGND
  // Controls and dialogs.
  ButtonState button;
  EditState edit;
  ListState list;
  ComboState combo;
  std::unique_ptr<DialogState> dialog;
  HICON icon = nullptr;         // static icons, message boxes
  bool is_message_box = false;
  bool system_modal = false;
  unsigned mb_icon = 0;
  bool minimized = false;        // an icon at the bottom of the screen (rect: the icon's)
  bool maximized = false;        // filling the screen
  RECT normal_rect{};            // where a minimized or maximized window is restored to
  bool restore_maximized = false;  // a minimized window that was maximized before
  bool hourglass = false;
};

struct MenuItem {
  std::string text;
  UINT id = 0;
  UINT flags = 0;  // MF_* state bits
  Menu* popup = nullptr;
};
struct Menu {
  HMENU handle = nullptr;
  bool is_popup = false;
  std::vector<MenuItem> items;
};

// Device contexts.
enum class ObjectKind { pen, brush, font, bitmap };
struct GdiObject {
  ObjectKind kind = ObjectKind::pen;
  bool stock = false;
  COLORREF color = 0;
  bool null_style = false;  // NULL_PEN, NULL_BRUSH
  int pen_style = 0;
  int pen_width = 1;
  int sys_color = -1;       // brushes made as (HBRUSH)(COLOR_xxx + 1)
  const res::Image* image = nullptr;  // bitmaps of the resources
  int width = 0, height = 0;          // bitmaps
  std::string font_name = "System";
  int font_height = kCharHeight;
};
struct DeviceContext {
  HDC handle = nullptr;
  HWND window = nullptr;  // null for a memory DC
  bool memory = false;
  bool paint = false;     // from BeginPaint
  GdiObject* pen = nullptr;
  GdiObject* brush = nullptr;
  GdiObject* font = nullptr;
  GdiObject* bitmap = nullptr;
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF back_color = RGB(255, 255, 255);
  int back_mode = OPAQUE;
  int map_mode = MM_TEXT;
  UINT text_align = TA_LEFT | TA_TOP;
  POINT position{};
  POINT window_org{};
  POINT viewport_org{};
  bool clipped = false;
  RECT clip{};  // device coordinates
  std::vector<DeviceContext> saved;  // SaveDC
};

// ---------------------------------------------------------------------------
// The kernel of a program run.
struct Kernel {
  const res::ResourceTable* resources = nullptr;
  int screen_width = 640;
  int screen_height = 480;
  std::uint32_t heap_bytes = 4u << 20;
  std::map<std::uintptr_t, std::unique_ptr<Window>> windows;
  std::uintptr_t next_handle = 0x100;
  // The windows last found by handle, by the handle's low bits: handles count
  // up by 4, so the controls of the dialogs open at a time have a slot each
  // and most look-ups skip the search of `windows`. A window that goes is
  // taken out of its slot (forget_window).
  struct FoundWindow {
    std::uintptr_t handle = 0;
    Window* window = nullptr;
  };
  std::array<FoundWindow, 256> found{};
  std::vector<HWND> top_level;  // z-order, bottom first
  std::size_t windows_to_paint = 0;  // windows whose needs_paint is set: none, and no WM_PAINT is looked for
  std::vector<std::unique_ptr<WindowClass>> classes;
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  // Queue.
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quit_posted = false;
  int quit_code = 0;
  MSG last_message{};
  BYTE key_state[256]{};
  std::map<std::uint64_t, std::function<void()>> deferred;
  std::uint64_t next_deferred = 1;
  int send_depth = 0;
  // Timers.
  struct Timer {
    HWND hwnd;
    UINT id;
    UINT elapse;
    TIMERPROC proc;
    std::uint64_t due_ms;
    bool pending;  // WM_TIMER waiting to be taken (at most one at a time)
  };
  std::vector<Timer> timers;
  UINT next_timer_id = 1;
  // Menus, GDI.
  std::map<std::uintptr_t, std::unique_ptr<Menu>> menus;
  std::uintptr_t next_menu = 0x10000;
  std::map<std::uintptr_t, std::unique_ptr<GdiObject>> gdi_objects;
  std::map<std::uintptr_t, std::unique_ptr<DeviceContext>> dcs;
  std::uintptr_t next_gdi = 0x20000;
  // Cursor.
  HCURSOR cursor = nullptr;
  int cursor_count = 0;
  // Front-end change counting.
  std::uint64_t changes = 0;
  // The next window created is a dialog (create_dialog_indirect sets it).
  bool creating_dialog = false;
};

// The one kernel of the process, made at its first use. Inline: nearly every
// call of the windowing layer looks a window up through it.
inline Kernel& kernel() {
  static Kernel k;
  return k;
}
void reset_kernel();  // the state of a fresh program (end_program, begin_program)

// Lookup; null for a handle that is not (or no longer) a window.
Window* find_window(HWND hwnd);
// Takes a window that is about to go out of `windows` out of find_window's slots too.
void forget_window(HWND hwnd);
WindowClass* find_class(const std::string& name);
bool iequals(const std::string& a, const std::string& b);
std::string upper(std::string text);
std::string lower(std::string text);

// Geometry.
RECT client_rect_screen(const Window& w);  // the client area in screen coordinates
RECT nonclient_insets(DWORD style, DWORD ex_style, bool menu);  // left, top, right, bottom thickness
HWND top_level_of(HWND hwnd);
bool is_child_window(const Window& w);
bool window_reachable(HWND hwnd);  // visible and enabled with every ancestor, inside a modal's reach

void notify_change();  // a visible change: counts, tells the front end

// The frame (frame.cpp): the window's track sizes, as its procedure answers
// WM_GETMINMAXINFO; a drag of the sizing frame's edge (WMSZ_*) to rect; the
// show states: minimized to an icon, maximized, restored (to the state before
// minimizing when to_previous). Each sends WM_MOVE and WM_SIZE as SetWindowPos does.
MINMAXINFO track_limits(HWND hwnd);
void size_by_frame(HWND hwnd, WPARAM edge, RECT rect);
void minimize_window(HWND hwnd);
void maximize_window(HWND hwnd);
void restore_window(HWND hwnd, bool to_previous);
void offset_children(Window& w, int dx, int dy);  // moves the subtree's screen rectangles

// Messages to a parent: WM_COMMAND with the notification.
void notify_parent(const Window& control, WORD code);

// Activation and focus.
void activate_window(HWND hwnd);  // WM_NCACTIVATE and WM_ACTIVATE to the old and the new
// Picks a new active window and focus; stay_when_alone: hwnd keeps the
// activation when no other window can take it (an icon just minimized).
void after_window_gone(HWND hwnd, bool stay_when_alone = false);
void dialog_focus_changed(HWND dialog, HWND new_focus);  // default push button follows the focus

// Painting.
void invalidate(Window& w, const RECT* client_rect, bool erase, bool children);
void set_needs_paint(Window& w, bool on);
Window* next_window_to_paint(HWND filter);
void clear_picture(Window& w);
void add_draw_op(HWND hwnd, frontend::DrawOp op);
GdiObject* gdi_object(HGDIOBJ handle);
void release_window_dcs(HWND hwnd);
void reset_gdi();
void reset_menus();
void reset_memory(std::uint32_t heap_bytes);
void reset_atoms();
void register_builtin_classes();
void reset_cursor();
bool cursor_is_hourglass();
void reset_global_atoms();
const res::Image* find_image(const res::Image* images, std::size_t count, LPCSTR name);
const res::Image* system_icon(UINT mb_icon);
const res::DialogTemplate* find_dialog_template(LPCSTR name);
const res::MenuTemplate* find_menu_template(LPCSTR name);
LRESULT copy_text(const std::string& text, WPARAM size, LPARAM buffer);

// Menus.
Menu* find_menu(HMENU menu);
void destroy_menu_tree(Menu* menu);
std::vector<frontend::MenuItemInfo> menu_info(const Menu* menu);
bool menu_command_enabled(const Menu* menu, UINT id, bool* found);

// Window procedures of the built-in classes.
LRESULT button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT edit_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT listbox_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT combobox_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT scrollbar_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT dialog_class_proc(HWND, UINT, WPARAM, LPARAM);

// Button helpers used by dialogs.
bool is_push_button(const Window& w);
bool is_button_class(const Window& w);
UINT button_type(const Window& w);

void reset_queue();
void post_input(const MSG& m);  // mouse and keyboard input from the front end

// Runs a deferred task at dispatch time (front-end actions through the queue).
bool post_deferred(HWND hwnd, std::function<void()> task);

// Dialogs.
HWND create_dialog(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM param,
                   bool modal);
HWND create_dialog_indirect(const res::DialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM param,
                            bool modal, const std::string& class_override = {});
// Who a modal window disables while it runs: its owner's top-level window,
// or every top-level window (MB_TASKMODAL).
enum class Modality { owner, task };
// The one modal routine of DialogBox, DialogBoxParam and MessageBox: makes
// the window from its template (disabling first, see Modality), calls `made`
// with it, shows it unless it ended during WM_INITDIALOG, and runs its loop
// until EndDialog. What it disabled is enabled again and the window destroyed
// on every way out. Returns the EndDialog result, or -1 when the window could
// not be made or its loop ended another way (the window was destroyed, or
// WM_QUIT came, which is posted again for the outer loop).
int run_modal(const res::DialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM param, Modality modality,
              const std::function<void(HWND)>& made = {});
bool is_dialog(const Window& w);
void install_critical_error_handler();

// Edit and list internals the front end reads.
std::string edit_display_text(const Window& w);
// A drop-down combo box's list (screen coordinates): below the box, or above
// it where the screen's bottom would cut it. Empty for other combo boxes.
RECT combo_drop_rect(const Window& w);
int dir_list(HWND list, UINT attributes, const char* path_spec);  // LB_DIR

// The handle of the program's instance (its one module): what GetModuleHandle
// answers and what dialogs and their controls are made with.
inline const HINSTANCE kProgramInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x1000));

// The instance link's stand-in window.
inline const HWND kInstanceLinkWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFF0001u));
extern std::string instance_link_class;
extern std::string instance_link_title;
frontend::InstanceLink* instance_link();
bool bring_instance_forward();

std::uint64_t now_ms();

}  // namespace win::detail

// The layer's own files name these without the win:: prefix.
namespace frontend = win::frontend;
namespace res = win::res;
