// SIGTERM and SIGINT as the end of the Windows session.
#include "platform/ui/launch_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <iostream>

#include "platform/win/frontend.h"
#include "platform/win/windows.h"

namespace ui::detail {
namespace {

// Turns SIGTERM and SIGINT into a request to the program on its UI thread. start blocks both, so
// they wait in a signalfd instead of killing the process, and watch reads them on its own thread.
// stop wakes that thread through a pipe and joins it before anything is closed. Blocking, reading
// and unblocking all use this one set, so they always cover the same signals.
sigset_t session_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

const char* signal_name(int number) { return number == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace

bool SessionSignals::start(const std::string& program_name) {
  name_ = program_name;
  sigset_t set = session_signals();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  signal_fd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (signal_fd_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    // The thread does not exist yet, so stop skips the join, closes what was opened and unblocks
    // the signals.
    stop();
    return false;
  }
  thread_ = std::thread([this] { watch(); });
  return true;
}

void SessionSignals::stop() {
  if (thread_.joinable()) {
    char c = 'x';
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
  }
  // The watcher polls these until it returns, so they are closed after the join. The -1 lets stop
  // run again, as the destructor does.
  for (int* fd : {&signal_fd_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  sigset_t set = session_signals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void SessionSignals::watch() {
  for (;;) {
    pollfd p[2] = {{signal_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    // Checked first, so stop wins over a signal that arrives with it.
    if (p[1].revents != 0) return;
    signalfd_siginfo info{};
    if (::read(signal_fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    std::cerr << name_ << ": " << signal_name(static_cast<int>(info.ssi_signo))
              << ": ending the session" << std::endl;
    // Asked on the UI thread at its next pump, as Windows would ask.
    std::string name = name_;
    win::frontend::post_to_ui_thread([name] {
      win::frontend::end_session(nullptr, [name](bool agreed) {
        if (agreed) {
          PostQuitMessage(0);
        } else {
          std::cerr << name << ": the program refused to end the session (a utility is running?); it goes on"
                    << std::endl;
        }
      });
    });
  }
}

}  // namespace ui::detail
