// A small program that hosts the shared dialogs for their tests: vrlite's
// resources and routines, and one dialog of its own ("Dialog Test") with a
// path field and buttons that open the Navigate dialog, the exclusion list
// and a path check the way the utilities' dialogs do.
#pragma once

#include <string>

#include "platform/machine/program.h"
#include "platform/win/wintypes.h"
#include "tests/support/test_machine.h"

namespace dlgtest {

// Control ids of the host dialog.
enum : int {
  kPath = 10,            // the path field: Navigate's start path and its result
  kBrowse = 11,          // "&Browse...": Navigate with the field's path
  kWholeDirectory = 12,  // check box: Navigate's first mode flag
  kNoFiles = 13,         // check box: Navigate's second mode flag
  kExclusions = 14,      // "E&xclusions...": the exclusion list
  kCheck = 16,           // "C&heck": check_path of the field with kOptions
  kOptions = 17,         // the options of that check, in hex ("1B")
  kResult = 18,          // what the last check answered
  kDrive = 19,           // the current drive and directory after Navigate closed
  kShortForm = 15,       // "&Short form...": the dialog SHORTFORM
};

// SHORTFORM: a dialog laid out at full size with the marker 957 at the
// corner of its short form; it opens short, "&More" (20) switches between
// the two forms, Escape closes it. Controls 21 (inside the short form), 22
// (across its right edge), 23 (across its bottom edge), 24 (outside).
inline constexpr int kMarker = 957;
inline constexpr int kMore = 20;
// The dialog's window rectangle as it was made from the template, before
// it was cut to its short form.
extern RECT shortFormTemplate;

// Runs under the launcher or ui::script; loads vorlane.cfg at start and
// saves it when the dialog is closed, as vrlite does.
const machine::Program& host_program();
const win::res::ResourceTable* host_resources();

// Runs the host under a script. Besides the language's steps the script may
// `call question`: it waits for Navigate's PASTE question, whose caption is
// that of the dialog it comes from, so that a `window "Navigate"` right after
// a click cannot still find the Navigate dialog itself.
vrtest::RunResult run_host(const std::string& script);

}  // namespace dlgtest
