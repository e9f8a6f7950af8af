// The start and the end of a program run: a fresh kernel with the built-in
// window classes, the program's resources, the screen and the heap.
#include "platform/dos/drive.h"
#include "platform/win/internal.h"

namespace win::detail {

namespace {

void register_builtin(const char* name, WNDPROC proc, UINT style, int extra) {
  auto c = std::make_unique<WindowClass>();
  c->name = name;
  c->proc = proc;
  c->style = style;
  c->wnd_extra = extra;
  c->builtin = true;
  kernel().classes.push_back(std::move(c));
}

}  // namespace

void register_builtin_classes() {
  register_builtin("BUTTON", button_proc, CS_DBLCLKS | CS_PARENTDC, 0);
  register_builtin("EDIT", edit_proc, CS_DBLCLKS, 0);
  register_builtin("STATIC", static_proc, CS_PARENTDC, 0);
  register_builtin("LISTBOX", listbox_proc, CS_DBLCLKS | CS_PARENTDC, 0);
  register_builtin("COMBOBOX", combobox_proc, CS_DBLCLKS | CS_PARENTDC, 0);
  register_builtin("SCROLLBAR", scrollbar_proc, CS_DBLCLKS | CS_PARENTDC, 0);
  register_builtin("#32770", dialog_class_proc, CS_SAVEBITS, 30);
}

// Drops every window, class and message without calling the program: the
// program's procedures may belong to a run that has ended.
void reset_kernel() {
  auto& k = kernel();
  k.windows.clear();
  k.found.fill({});
  k.top_level.clear();
  k.windows_to_paint = 0;
  k.classes.clear();
  k.active = k.focus = k.capture = nullptr;
  // Handles keep counting up across runs: one of an earlier run never names a new window.
  k.send_depth = 0;
  k.creating_dialog = false;
  k.last_message = MSG{};
  k.changes += 1;
  reset_queue();
  reset_menus();
  reset_gdi();
  reset_atoms();
  reset_global_atoms();
  reset_cursor();
}

}  // namespace win::detail

namespace win::frontend {

using namespace win::detail;

HINSTANCE begin_program(const win::res::ResourceTable* resources, int screen_width, int screen_height,
                        std::uint32_t heap_bytes) {
  reset_kernel();
  auto& k = kernel();
  k.resources = resources;
  k.screen_width = screen_width > 0 ? screen_width : 640;
  k.screen_height = screen_height > 0 ? screen_height : 480;
  k.heap_bytes = heap_bytes;
  reset_memory(heap_bytes);
  register_builtin_classes();
  install_critical_error_handler();
  notify_change();
  return GetModuleHandle(nullptr);
}

void end_program() {
  dos::detail::set_critical_error_handler(nullptr);
  reset_kernel();
  reset_memory(kernel().heap_bytes);
  kernel().resources = nullptr;
  notify_change();
}

}  // namespace win::frontend
