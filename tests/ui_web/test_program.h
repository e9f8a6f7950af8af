// Small programs for the web front end's tests and benchmark: a main window
// with a menu (one command reads drive A:, one opens a status window whose
// count goes up twenty times a second, while which the main window refuses to
// end the session), a push button, an edit
// field, a list box, a disabled button (which would say so in the status text,
// were it clicked), an owner-drawn picture button, a status text and a
// painted panel; a dialog with a drop-down combo box whose list reaches past
// the dialog's bottom edge (File Choose, which says in the status text what
// was picked); and a status window whose texts a loop updates many times.
#pragma once

#include "platform/machine/program.h"

namespace webtest {

// Control ids of the test program's main window.
enum : int {
  kPress = 201, kEdit = 202, kList = 203, kOff = 204, kPicture = 205, kStatus = 206,
  kMenuMessage = 101, kMenuExit = 102, kMenuBeep = 103, kMenuReadA = 104, kMenuWork = 105, kMenuChoose = 106,
  kChooseCombo = 301,
};

const machine::Program& test_program();

// The status program: a modeless status window whose two texts are set
// `updates` times, with PeekMessage between updates; then it ends with 0.
extern long status_updates;
// Called with the status window shown, before the first update (the
// benchmark waits there for its page); then the loop's own duration.
extern void (*before_status_updates)();
extern double status_seconds;
const machine::Program& status_program();

}  // namespace webtest
