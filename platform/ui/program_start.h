// How a front end starts the program's WinMain: the instance handles the
// launcher prepared (begin_program, an earlier instance on the machine) and
// the address of the running program's page.
//
// The launcher calls begin_program and sets the handles; a front end (script
// runner, web server) then calls run_win_main. When a front end is used
// without the launcher (tests call run_script directly), run_win_main begins
// the program itself with the started machine's screen and heap sizes.
#pragma once

#include <string>

#include "platform/machine/program.h"
#include "platform/win/wintypes.h"

namespace ui::detail {

// Set by the launcher after begin_program; previous is non-null when another
// instance of the program runs on the same machine.
void set_program_start(HINSTANCE instance, HINSTANCE previous);
HINSTANCE previous_instance();

// Runs WinMain on the calling thread with an empty command line and the show
// state SW_SHOWNORMAL, beginning the program first when no launcher did.
// Returns WinMain's exit code. The handles are used once: a later call begins
// a fresh program.
int run_win_main(const machine::Program& program);

// Whether the program's WinMain has returned (and with which exit code) while
// the shell goes on (Program Manager started by the program); reset by each
// run_win_main.
bool main_ended(int* exit_code);

// The web front end records its page address here (with the secret); the
// launcher hands it to a second start of the program.
void set_page_address(const std::string& address);
std::string page_address();

// The one form of a page's address: http://127.0.0.1:PORT/#k=SECRET, the
// secret 32 lower-case hex digits in the fragment, which browsers never send.
std::string make_page_address(int port, const std::string& secret);
// Whether text is exactly of that form (nothing before, after or between).
bool is_page_address(const std::string& text);

}  // namespace ui::detail
