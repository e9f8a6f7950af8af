// A small program for the scripted tests of the file services.
#include "tests/vrlite_fs/fs_test_program.h"

#include "platform/win/frontend.h"
#include "platform/win/resource_data.h"
#include "vrlite/app/app.h"

// Runs a single dialog as a complete program, so that scripts can drive it. The dialog's name and
// procedure are stored in globals first; the main routine then registers the logging window class
// and opens the dialog through a wrapper procedure. The wrapper keeps track of the open dialog's
// handle, which the focus hooks look up each time they are asked. As this state is global, only
// one such program can be set up at a time.
extern const win::res::ResourceTable vrlite_resources;
extern const win::res::ResourceTable fs_test_resources;

namespace fstest {
namespace {

namespace fe = win::frontend;

// The test's dialogs with vrlite's strings.
const win::res::ResourceTable& resources() {
  // Static, because program() hands out the table's address and the program uses it after that
  // call has returned.
  static const win::res::ResourceTable table{"fstest",
                                             vrlite_resources.strings,
                                             vrlite_resources.string_count,
                                             fs_test_resources.dialogs,
                                             fs_test_resources.dialog_count,
                                             nullptr,
                                             0,
                                             nullptr,
                                             0,
                                             nullptr,
                                             0};
  return table;
}

const char* dialogName = nullptr;
DLGPROC dialogProc = nullptr;

// Wraps the test's procedure: openDialog is set before that procedure sees WM_INITDIALOG and is
// already null when it sees WM_DESTROY.
BOOL CALLBACK opening_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) openDialog = dialog;
  if (message == WM_DESTROY) openDialog = nullptr;
  return dialogProc(dialog, message, wParam, lParam);
}

// Logs each text as it is set, repeats included, then passes the message on so that the default
// handling still takes place.
LRESULT CALLBACK path_log_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT && lParam != 0) pathLog.push_back(reinterpret_cast<const char*>(lParam));
  return DefWindowProc(hwnd, message, wParam, lParam);
}

int PASCAL test_main(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  hInstance = instance;
  pathLog.clear();
  WNDCLASS wc{};
  wc.lpfnWndProc = path_log_proc;
  wc.hInstance = instance;
  wc.lpszClassName = "PathLog";
  // Registration comes before DialogBox, because a dialog can only create controls whose window
  // class exists. 90 is returned in place of a dialog result.
  if (RegisterClass(&wc) == 0) return 90;
  return DialogBox(instance, dialogName, nullptr, opening_proc);
}

}  // namespace

HWND openDialog = nullptr;
std::vector<std::string> pathLog;

machine::Program program(const char* dialog_name, DLGPROC proc) {
  dialogName = dialog_name;
  dialogProc = proc;
  return machine::Program{"fstest", test_main, &resources()};
}

void add_focus_hooks(ui::script::Options& options) {
  // Fills info only when it returns true, so the hooks test its result before they read the
  // selection.
  auto focused = [](int id, fe::WindowInfo* info) {
    HWND control = openDialog ? GetDlgItem(openDialog, id) : nullptr;
    if (control == nullptr || fe::focus_window() != control) return false;
    *info = fe::window_info(control);
    return true;
  };
  for (int id : {10, 940, 945, 950, 955, 960, 965, 901, 902, 903, 904, 1010, 1015, 1020, 1025, 1030, 1035, 1040,
                 1045, 1050, 1055}) {
    std::string n = std::to_string(id);
    // The hooks are called after this function has returned, so they capture the id and the helper
    // by value.
    options.hooks["focus-" + n] = [=](ui::script::HookContext&) {
      fe::WindowInfo info;
      return focused(id, &info);
    };
    options.hooks["all-" + n] = [=](ui::script::HookContext&) {
      fe::WindowInfo info;
      // In an empty field the selection 0 to 0 is also the whole text, so "all-N" and "start-N"
      // are then both true.
      return focused(id, &info) && info.sel_start == 0 && info.sel_end == static_cast<int>(info.text.size());
    };
    options.hooks["start-" + n] = [=](ui::script::HookContext&) {
      fe::WindowInfo info;
      return focused(id, &info) && info.sel_start == 0 && info.sel_end == 0;
    };
  }
}

}  // namespace fstest
