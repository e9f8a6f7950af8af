// The end of a Windows session for a program under the launcher. SIGTERM and
// SIGINT (a desktop logging out, a service manager stopping the program,
// Ctrl+C at its terminal) ask the program as Windows asks at the end of a
// session: WM_QUERYENDSESSION to its windows, then WM_ENDSESSION. When it
// agrees it saves as it does on Exit and ends, and the launcher tidies up
// after it as after any end (lock, socket, the browser's file); a refusal
// (a utility is running) is printed and the program goes on.
#pragma once

#include <string>
#include <thread>

namespace ui::detail {

class SessionSignals {
 public:
  SessionSignals() = default;
  SessionSignals(const SessionSignals&) = delete;
  SessionSignals& operator=(const SessionSignals&) = delete;
  ~SessionSignals() { stop(); }

  // Blocks SIGTERM and SIGINT in the calling thread, and so in every thread
  // it starts later, and reads them on a thread of its own. Call before any
  // other thread starts. false when they cannot be caught (they then end the
  // program at once, as before).
  bool start(const std::string& program_name);
  // Ends the thread and unblocks the signals again.
  void stop();

 private:
  void watch();
  std::string name_;
  int signal_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace ui::detail
