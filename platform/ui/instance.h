// One running instance of a program per machine: a lock file and a local
// socket in the machine's run folder. The first instance holds the lock and
// answers later starts on the socket (bring a window forward, tell the page
// address); a later start finds the lock taken and talks to the first.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/frontend.h"

namespace ui::detail {

// The folder of locks and sockets: the machine's run folder, else NAME.run
// beside the machine file (NAME without its extension), else run/ in the
// machine's folder.
std::string run_folder_of(const std::string& run_folder, const std::string& machine_file,
                          const std::string& machine_folder);

class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  enum class Result { first, later, failed };
  // Takes PROGRAM.lock in folder (making the folder, mode 0700). later:
  // another live process holds it. failed: no lock could be made, or the
  // folder or the lock is not the user's alone (error says why).
  Result acquire(const std::string& folder, const std::string& program, std::string& error);

  // First instance: answer later starts on PROGRAM.sock until destruction.
  // Requests that bring a window forward run on the UI thread.
  bool serve(std::string& error);
  void stop();

  std::string socket_path() const { return socket_path_; }

 private:
  void accept_loop();
  int folder_fd_ = -1;  // the run folder, held open
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  std::string lock_path_;
  std::string socket_path_;
  std::thread thread_;
};

// What a later start uses to reach the first instance.
class RemoteInstance : public win::frontend::InstanceLink {
 public:
  explicit RemoteInstance(std::string socket_path) : socket_path_(std::move(socket_path)) {}
  bool bring_forward(const std::string& class_name, const std::string& title) override;
  // The first instance's page address ("" when it has none, e.g. under the
  // script front end, or gave an answer of another form). Remembered from
  // every answer, asked for when unknown.
  std::string address();

 private:
  // Sends one request line, returns the reply line ("" when there is none),
  // trying to connect for up to patience (the first may still be starting).
  std::string ask(const std::string& request, std::chrono::milliseconds patience);
  void remember(const std::vector<std::string>& reply);
  // A status the protocol knows and an address of the page address form (or none).
  static bool well_formed(const std::vector<std::string>& reply);
  std::string socket_path_;
  std::string address_;
  bool answered_ = false;  // the first instance has answered once
};

// Finds the top-level window of that class and title (FindWindow) and
// activates it; runs on the UI thread. false when there is none.
bool bring_window_forward(const std::string& class_name, const std::string& title);

}  // namespace ui::detail
