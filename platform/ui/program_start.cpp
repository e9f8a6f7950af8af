// Starting WinMain for a front end: the handles prepared by the launcher, or a
// fresh begin_program when a front end is used on its own.
#include "platform/ui/program_start.h"

#include <mutex>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/shell/shell.h"
#include "platform/win/frontend.h"

namespace ui::detail {
namespace {

// Runs WinMain and keeps what may be asked about it meanwhile: the handles, the exit code and the
// page's address. set_program_start leaves the handles, run_win_main takes them or begins a
// program itself, and main_ended reports the result while the shell goes on. One mutex guards this
// state and is released before WinMain and the shell run, so calls back into these functions from
// there do not deadlock.
constexpr int show_normal = 1;  // SW_SHOWNORMAL

std::mutex start_mutex;
HINSTANCE start_instance = nullptr;
HINSTANCE start_previous = nullptr;
std::string address;
bool ended = false;
int ended_code = 0;

}  // namespace

void set_program_start(HINSTANCE instance, HINSTANCE previous) {
  std::lock_guard lock(start_mutex);
  start_instance = instance;
  start_previous = previous;
}

HINSTANCE previous_instance() {
  std::lock_guard lock(start_mutex);
  return start_previous;
}

int run_win_main(const machine::Program& program) {
  HINSTANCE instance = nullptr;
  HINSTANCE previous = nullptr;
  {
    std::lock_guard lock(start_mutex);
    instance = start_instance;
    previous = start_previous;
    // Read and cleared under one lock, so two calls cannot take the same handles.
    start_instance = nullptr;
    start_previous = nullptr;
  }
  if (instance == nullptr) {
    const machine::Machine& m = machine::current();
    instance = win::frontend::begin_program(program.resources, m.screen_width, m.screen_height, m.memory);
  }
  {
    std::lock_guard lock(start_mutex);
    ended = false;
  }
  char command_line[1] = {0};
  int code = program.win_main(instance, previous, command_line, show_normal);
  {
    std::lock_guard lock(start_mutex);
    // Recorded before the shell's session runs, so that a script's end step can check the code
    // while Program Manager is still open.
    ended = true;
    ended_code = code;
  }
  // Program Manager, when the program started it, stays until it is closed.
  shell::run_session();
  return code;
}

bool main_ended(int* exit_code) {
  std::lock_guard lock(start_mutex);
  // exit_code is left untouched until WinMain has returned, and may be null when only the state is
  // wanted.
  if (ended && exit_code) *exit_code = ended_code;
  return ended;
}

void set_page_address(const std::string& page) {
  std::lock_guard lock(start_mutex);
  address = page;
}

std::string page_address() {
  std::lock_guard lock(start_mutex);
  return address;
}

std::string make_page_address(int port, const std::string& secret) {
  return "http://127.0.0.1:" + std::to_string(port) + "/#k=" + secret;
}

bool is_page_address(const std::string& text) {
  const std::string_view head = "http://127.0.0.1:";
  const std::string_view key = "/#k=";
  std::string_view t = text;
  if (!t.starts_with(head)) return false;
  t.remove_prefix(head.size());
  std::size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  // Five digits at most keep stoul within range, and refusing a leading zero gives each port one
  // spelling: 8080 passes, 08080 and 0 do not, and 70000 fails at the next test.
  if (digits == 0 || digits > 5 || t[0] == '0') return false;
  if (std::stoul(std::string(t.substr(0, digits))) > 65535) return false;
  t.remove_prefix(digits);
  if (!t.starts_with(key)) return false;
  t.remove_prefix(key.size());
  if (t.size() != 32) return false;
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace ui::detail
