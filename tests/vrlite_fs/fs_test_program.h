// A small program for the scripted tests of the file services: it opens one
// dialog of tests/vrlite_fs/fixtures/fs_test.rc, with the string table of
// vrlite, so that the routines under test show the program's own messages.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/program.h"
#include "platform/win/windows.h"
#include "tests/support/test_machine.h"

namespace fstest {

// The program: its WinMain opens the dialog named dialog_name with proc and
// ends with the dialog's result.
machine::Program program(const char* dialog_name, DLGPROC proc);

// The dialog that is open, or null.
extern HWND openDialog;

// Every text a "PathLog" control was given (the scanning window's 416), in
// order; cleared when the program starts.
extern std::vector<std::string> pathLog;

// Hooks for the scripts: "focus-N" waits until control N of the open dialog
// has the focus; "all-N" until it has the focus with its whole text
// selected; "start-N" until it has the focus with the caret at its start and
// nothing selected.
void add_focus_hooks(ui::script::Options& options);

}  // namespace fstest
