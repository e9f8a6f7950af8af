// The program behind jobtest::run_job.
#include "tests/compress/job_program.h"

#include <memory>
#include <vector>

#include "platform/win/windows.h"
#include "vrlite/app/app.h"
#include "vrlite/fs/pump.h"

// Runs a test's callable as the main function of a small Windows program. run_job parks it in
// current_job and starts job_main, which calls it while the status window is open. status_text
// reads that same window, so it has something to read only while the job runs.
extern const win::res::ResourceTable vrlite_resources;
extern const win::res::ResourceTable job_status_resources;

namespace jobtest {
namespace {

Job current_job;

BOOL CALLBACK status_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      // Cancel just raises cancelFlag and leaves the window open; the running job has to look at
      // the flag itself to stop.
      if (LOWORD(wParam) == CANCEL_COMMAND) {
        cancelFlag = 1;
        MessageBeep(0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

int PASCAL job_main(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  hInstance = instance;
  cancelFlag = 0;
  statusWindow = CreateDialog(instance, "JobStatus", nullptr, status_proc);
  // Without the window the job is not run, and exit code 3 sets this apart from the normal 0.
  if (statusWindow == nullptr) return 3;
  if (current_job) current_job();
  DestroyWindow(statusWindow);
  statusWindow = nullptr;
  return 0;
}

// vrlite's strings and dialogs (the diskette dialogs the job brings up) with
// the test's status window.
const win::res::ResourceTable* resources() {
  // Static because the table returned keeps a pointer into this vector; it must be filled before
  // table, whose initializer takes its data and size.
  static std::vector<win::res::DialogTemplate> dialogs = [] {
    std::vector<win::res::DialogTemplate> all(vrlite_resources.dialogs,
                                              vrlite_resources.dialogs + vrlite_resources.dialog_count);
    all.insert(all.end(), job_status_resources.dialogs, job_status_resources.dialogs + job_status_resources.dialog_count);
    return all;
  }();
  static win::res::ResourceTable table = [] {
    win::res::ResourceTable t = vrlite_resources;
    t.program = "jobtest";
    t.dialogs = dialogs.data();
    t.dialog_count = dialogs.size();
    return t;
  }();
  return &table;
}

}  // namespace

vrtest::RunResult run_job(const std::string& script, Job job, const ui::script::Options& options) {
  current_job = std::move(job);
  machine::Program program{"jobtest", job_main, resources()};
  vrtest::RunResult result = vrtest::run_program(program, script, options);
  // Lets go of the job's captures, which may refer to the calling test's locals.
  current_job = nullptr;
  return result;
}

std::string status_text(int control) {
  char text[128] = "";
  if (statusWindow != nullptr) GetDlgItemText(statusWindow, control, text, sizeof text);
  return text;
}

}  // namespace jobtest
