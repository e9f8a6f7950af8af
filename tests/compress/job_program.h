// A small program for the tests of the compression job and the split copy: it
// opens a status window with the controls those write to, runs the test's job
// while the script answers the job's message boxes, and ends.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/script/script.h"
#include "tests/support/test_machine.h"

namespace jobtest {

using Job = std::function<void()>;

// Runs job inside the program under script. The program has the resources of
// vrlite, so that every message and dialog is the real program's.
vrtest::RunResult run_job(const std::string& script, Job job, const ui::script::Options& options = {});

// The status window's text of a control, as the job left it (read inside the job).
std::string status_text(int control);

}  // namespace jobtest
