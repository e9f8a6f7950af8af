// The machine's table of drives and the program-visible DOS state: current
// drive and directories, verify flag, error mode, the critical-error hook and
// injected faults, with the guard every DOS call passes through.
#include <cctype>
#include <string>

#include "platform/dos/services.h"
#include "platform/dos/winfile.h"

namespace dos {
// Keeps 26 drive slots and the single State object behind state(). slot_of() turns a letter of
// either case into a slot number, or -1 outside A to Z, which mount() and unmount() ignore.
// begin_call() counts calls while a fault plan is active and may take a drive away; fail() records
// an error in _doserrno and hands it back for the caller to return.
int _doserrno = 0;

// The name matches in any case, and an empty search path counts as unset. The result points into
// the state's own string, so a later set_search_path() can invalidate it.
const char* getenv(const char* name) {
  if (!name) return nullptr;
  std::string n;
  for (const char* c = name; *c; ++c) n += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  if (n == "PATH" && !detail::state().path.empty()) return detail::state().path.c_str();
  return nullptr;
}
}

namespace dos::detail {

namespace {
std::array<std::shared_ptr<Drive>, 26> g_drives;
std::array<bool, 26> g_redirected{};

int slot_of(char letter) {
  int c = std::toupper(static_cast<unsigned char>(letter));
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}
}  // namespace

State& state() {
  static State s;
  return s;
}

void mount(char letter, std::shared_ptr<Drive> drive) {
  int i = slot_of(letter);
  if (i < 0) return;
  g_drives[i] = std::move(drive);
  g_redirected[i] = false;
}

void unmount(char letter) {
  int i = slot_of(letter);
  if (i < 0) return;
  g_drives[i].reset();
  g_redirected[i] = false;
}

// Marks only an occupied slot, and mount() clears the mark: mount first, then mark.
void mark_redirected(char letter) {
  int i = slot_of(letter);
  if (i >= 0 && g_drives[i]) g_redirected[i] = true;
}

bool is_redirected(char letter) {
  int i = slot_of(letter);
  return i >= 0 && g_redirected[i];
}

std::shared_ptr<Drive> drive_for(char letter) {
  int i = slot_of(letter);
  return i >= 0 ? g_drives[i] : nullptr;
}

// Takes capitals only: 'c' gives 34 and null, and a character below 'A' wraps to a huge unsigned
// value that the same test rejects. The pointer shares no ownership, unlike the result of
// drive_for(), which outlives an unmount.
Drive* drive_ptr(char letter) {
  unsigned i = static_cast<unsigned>(letter - 'A');
  return i < 26 ? g_drives[i].get() : nullptr;
}

void unmount_all() {
  for (auto& d : g_drives) d.reset();
  g_redirected.fill(false);
}

int fail(int error) {
  _doserrno = error;
  return error;
}

void set_critical_error_handler(CriticalErrorHandler handler) { state().critical = std::move(handler); }

void set_eject_handler(std::function<void(char)> handler) { state().eject = std::move(handler); }

void set_directories(const std::string& windows, const std::string& program) {
  state().windows = windows;
  state().program = program;
}

std::string program_directory() { return state().program; }

void set_search_path(const std::string& path) { state().path = path; }

void set_fault_plan(const FaultPlan& plan) {
  FaultCounters& f = state().faults;
  f = FaultCounters{};
  f.plan = plan;
  f.plan.full_drive = static_cast<char>(std::toupper(static_cast<unsigned char>(plan.full_drive)));
  f.plan.eject_drive = static_cast<char>(std::toupper(static_cast<unsigned char>(plan.eject_drive)));
  f.active = plan.fail_open || plan.fail_create || plan.fail_read || plan.fail_write ||
             plan.full_drive || (plan.eject_drive && plan.eject_before);
}

void clear_fault_plan() { state().faults = FaultCounters{}; }

void begin_call() {
  FaultCounters& f = state().faults;
  if (!f.active) return;
  ++f.calls;
  // Equality makes the ejection happen once: with eject_before 3, two calls pass and the third
  // finds the drive gone before it does its work.
  if (f.plan.eject_drive && f.calls == f.plan.eject_before) {
    char letter = f.plan.eject_drive;
    if (state().eject)
      state().eject(letter);
    else
      unmount(letter);
  }
}

bool ask_retry(char letter, int error, bool writing) {
  State& s = state();
  if ((s.error_mode & SEM_FAILCRITICALERRORS) || !s.critical) return false;
  return s.critical(letter, error, writing) == CriticalAnswer::retry;
}

void reset_state(char current_drive, const std::string& current_directory) {
  State& s = state();
  close_all_handles();
  reset_searches();
  for (auto& c : s.cwd) c.clear();
  s.verify = false;
  s.error_mode = 0;
  s.current = static_cast<char>(std::toupper(static_cast<unsigned char>(current_drive)));
  if (s.current < 'A' || s.current > 'Z') s.current = 'C';
  Path p;
  // The directory may name a drive other than the current one, so its own letter picks the slot.
  // One that does not resolve leaves every directory empty.
  if (!current_directory.empty() && resolve(current_directory, p) == 0) s.cwd[p.letter - 'A'] = p.parts;
  _doserrno = 0;
}

}  // namespace dos::detail
