// The host of the shared dialogs' tests.
#include "tests/dialogs/host_program.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "vrlite/app/app.h"
#include "vrlite/config/config.h"
#include "vrlite/dialogs/collapse.h"
#include "vrlite/dialogs/exclusions.h"
#include "vrlite/dialogs/navigate.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/path_check.h"

// Wraps the shared dialogs in a program that consists of one modal dialog, whose buttons call them
// and whose fields show what came back, so that a script can read it. Arguments and results of
// Navigate and the path check pass partly through globals, which the handlers fill right before
// each call. host_main sets up the configuration, runs the dialog and saves when it closes.
// host_program packs this together with the extended resources, and run_host plays a script
// against it.
extern const win::res::ResourceTable vrlite_resources;
extern const machine::ShippedFile vrlite_shipped_files[];
// The array above is declared without a size, so its length has to come from here.
extern const std::size_t vrlite_shipped_files_count;

namespace dlgtest {

RECT shortFormTemplate{};

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const win::res::ControlTemplate host_controls[] = {
    {"STATIC", "&Path:", -1, 8, 10, 30, 8, kChild | SS_LEFT, 0},
    {"EDIT", "", kPath, 40, 8, 150, 12, kChild | WS_TABSTOP | WS_BORDER | ES_UPPERCASE | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&Browse...", kBrowse, 196, 7, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "&Whole directory", kWholeDirectory, 40, 26, 90, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {"BUTTON", "&Directories only", kNoFiles, 136, 26, 90, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {"STATIC", "Options:", -1, 8, 44, 30, 8, kChild | SS_LEFT, 0},
    {"EDIT", "1B", kOptions, 40, 42, 30, 12, kChild | WS_TABSTOP | WS_BORDER | ES_UPPERCASE, 0},
    {"BUTTON", "C&heck", kCheck, 76, 41, 40, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"STATIC", "", kResult, 122, 44, 60, 8, kChild | SS_LEFT, 0},
    {"STATIC", "", kDrive, 8, 60, 180, 8, kChild | SS_LEFT | SS_NOPREFIX, 0},
    {"BUTTON", "E&xclusions...", kExclusions, 8, 76, 60, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "&Short form...", kShortForm, 76, 76, 60, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "Close", IDOK, 196, 76, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const win::res::DialogTemplate host_dialog = {
    {"DIALOGTEST", 0}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 20, 20, 254, 98,
    "Dialog Test", nullptr, nullptr, nullptr, 0, host_controls, std::size(host_controls)};

// The marker at 96,56 sets the short form's corner, and the edits are placed around it. 21 ends at
// x 68 and y 42, inside; 22 runs from x 60 to 120, across the right edge; 23 runs from y 56 to 68,
// across the bottom; 24 starts at 110,70, outside both. Moving the marker or a control changes
// which case each one stands for.
const win::res::ControlTemplate short_controls[] = {
    {"BUTTON", "&More", kMore, 8, 8, 40, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"EDIT", "", 21, 8, 30, 60, 12, kChild | WS_TABSTOP | WS_BORDER, 0},
    {"EDIT", "", 22, 60, 30, 60, 12, kChild | WS_TABSTOP | WS_BORDER, 0},
    {"EDIT", "", 23, 8, 56, 40, 12, kChild | WS_TABSTOP | WS_BORDER, 0},
    {"EDIT", "", 24, 110, 70, 40, 12, kChild | WS_TABSTOP | WS_BORDER, 0},
    {"STATIC", "", kMarker, 96, 56, 4, 4, kChild | SS_BLACKRECT, 0},
};
const win::res::DialogTemplate short_dialog = {
    {"SHORTFORM", 0}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 30, 30, 160, 100,
    "Short Form", nullptr, nullptr, nullptr, 0, short_controls, std::size(short_controls)};

}  // namespace

// vrlite's resources with the host's dialogs added.
const win::res::ResourceTable* host_resources() {
  // Both objects are static because the returned table points into the vector and is used long
  // after this call. A filled vector means the table is built, so later calls return the same one.
  static std::vector<win::res::DialogTemplate> dialogs;
  static win::res::ResourceTable table;
  if (dialogs.empty()) {
    dialogs.assign(vrlite_resources.dialogs, vrlite_resources.dialogs + vrlite_resources.dialog_count);
    dialogs.push_back(host_dialog);
    dialogs.push_back(short_dialog);
    table = vrlite_resources;
    // Taken only after both push_back calls, since a growing vector may move its elements and
    // leave an earlier pointer dangling. The other resource kinds stay as copied from vrlite.
    table.dialogs = dialogs.data();
    table.dialog_count = dialogs.size();
  }
  return &table;
}

namespace {

// Called at the start and again after Navigate, so a script can see in kDrive whether the current
// drive and directory have changed.
void show_where(HWND dialog) {
  char cwd[PATH_SIZE] = "";
  dos::_getcwd(cwd, sizeof cwd);
  SetDlgItemText(dialog, kDrive, cwd);
}

// navigatePath is both input and output: it is loaded from the field before the call and written
// back after it, so a cancelled Navigate leaves the field empty. The flags, question and verb have
// to be set before navigate runs.
void browse(HWND dialog) {
  GetDlgItemText(dialog, kPath, navigatePath.chars, sizeof navigatePath.chars);
  navigateWholeDirectory = IsDlgButtonChecked(dialog, kWholeDirectory) ? 1 : 0;
  navigateNoFiles = IsDlgButtonChecked(dialog, kNoFiles) ? 1 : 0;
  std::snprintf(navigateQuestion, sizeof navigateQuestion,
                "Do you wish to Test the files with only this extension (i.e. *.ext) or only this file?");
  std::snprintf(verbBuffer, sizeof verbBuffer, "Test");
  navigate(dialog);
  SetDlgItemText(dialog, kPath, navigatePath.c_str());
  show_where(dialog);
}

void check(HWND dialog) {
  char path[PATH_SIZE] = "";
  char options[8] = "";
  GetDlgItemText(dialog, kPath, path, sizeof path);
  GetDlgItemText(dialog, kOptions, options, sizeof options);
  // Browse leaves "Test" in this same buffer, so the verb is set anew for each check.
  std::snprintf(verbBuffer, sizeof verbBuffer, "Source");
  // The options are read as hexadecimal: the preset "1B" gives 27. An empty field or one without
  // hex digits gives 0.
  int result = check_path(dialog, path, static_cast<unsigned>(std::strtoul(options, nullptr, 16)));
  char text[16];
  std::snprintf(text, sizeof text, "Result %d", result);
  SetDlgItemText(dialog, kResult, text);
}

BOOL CALLBACK short_form_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // Static because the state must last from one message to the next. WM_INITDIALOG sets it again,
  // so a dialog closed in its full form still opens short the next time.
  static bool collapsed = false;
  switch (message) {
    case WM_INITDIALOG:
      // Must come before the resize, which would otherwise leave only the short form's size to
      // record.
      GetWindowRect(dialog, &shortFormTemplate);
      resize_at_marker(1, dialog, GetDlgItem(dialog, kMarker));
      collapsed = true;
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kMore) {
        // Flipped first, then applied: the first click turns true into false and passes 0, which
        // brings back the full form.
        collapsed = !collapsed;
        resize_at_marker(collapsed ? 1 : 0, dialog, GetDlgItem(dialog, kMarker));
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL CALLBACK host_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      show_where(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kBrowse:
          browse(dialog);
          return TRUE;
        case kCheck:
          check(dialog);
          return TRUE;
        case kExclusions:
          edit_exclusions(dialog);
          return TRUE;
        case kShortForm:
          DialogBox(hInstance, "SHORTFORM", dialog, short_form_proc);
          return TRUE;
        // Close sends IDOK and Escape sends IDCANCEL. Both end the dialog alike, and host_main
        // saves in either case, so Escape here does not discard changes.
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

int PASCAL host_main(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  hInstance = instance;
  mainWindow = nullptr;
  // Taken at the very start, because Navigate can change the current directory later. If the call
  // fails, the directory is left empty.
  if (dos::_getcwd(programDirectory, PATH_SIZE) == nullptr) programDirectory[0] = 0;
  configRoot = load_configuration(nullptr);
  // Without a configuration no dialog opens and nothing is saved; the exit code 1 makes a test's
  // check for 0 fail.
  if (configRoot == nullptr) return 1;
  DialogBox(instance, "DIALOGTEST", nullptr, host_proc);
  // Runs after the dialog has closed and before configRoot is cleared, so edits made in the
  // exclusion list reach the file.
  save_configuration();
  configRoot = nullptr;
  return 0;
}

}  // namespace

const machine::Program& host_program() {
  // Built on the first call and kept, so the returned reference stays valid for the launcher and
  // for every scripted run.
  static const machine::Program program{"dialogtest", host_main, host_resources(), vrlite_shipped_files,
                                        vrlite_shipped_files_count};
  return program;
}

vrtest::RunResult run_host(const std::string& script) {
  ui::script::Options options;
  options.hooks["question"] = [](ui::script::HookContext&) {
    HWND active = win::frontend::active_window();
    for (const win::frontend::WindowInfo& w : win::frontend::window_tree()) {
      // Control 306 counts only as a child of the active window. Returning false means the
      // question is not up yet.
      if (w.parent == active && w.id == 306) return true;
    }
    return false;
  };
  return vrtest::run_program(host_program(), script, options);
}

}  // namespace dlgtest
