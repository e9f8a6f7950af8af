// The single-instance lock and the socket through which a later start of a
// program asks the first one to bring its window forward.
//
// Protocol: one request line, one reply line, tab-separated.
//   "forward\tCLASS\tTITLE"  ->  "ok\tADDRESS" | "none\tADDRESS" | "busy\tADDRESS"
//   "address"                ->  "ok\tADDRESS"
// Only processes of the same user are answered, and a later start listens
// only to a first of the same user (peer credentials both ways); a reply of
// any other form than the above, with an address of the one page address
// form, is taken as no reply.
//
// The lock and the socket live in the run folder, which must be the user's
// own and closed to everyone else (mode 0700; one only readable by others is
// closed, one owned or writable by another user refused). Nothing in it is
// followed through a symbolic link, and the socket has a path name, never an
// abstract one that another user could take first.
#include "platform/ui/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/ui/program_start.h"
#include "platform/win/windows.h"

namespace ui::detail {
namespace {

constexpr std::size_t max_line = 1024;

// A socket address for path. A path too long for sun_path is reached
// through the folder held open: /proc/self/fd/N/NAME.
socklen_t socket_address(const std::string& path, int folder_fd, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::string name = path;
  if (name.size() >= sizeof address.sun_path && folder_fd >= 0) {
    name = "/proc/self/fd/" + std::to_string(folder_fd) + "/" + std::filesystem::path(path).filename().string();
  }
  if (name.size() >= sizeof address.sun_path) return 0;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
}

// Opens a run folder that must be the user's own and closed to others;
// closes one that is the user's but readable by others. -1 with a reason.
int open_own_folder(const std::string& folder, bool may_close, std::string& error) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ELOOP || errno == ENOTDIR ? "the run folder " + folder + " is not a folder (a link?): refused"
                                               : "cannot open the run folder " + folder + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    error = "the run folder " + folder + " belongs to another user: refused (remove it, or give the machine a run folder of your own)";
    ::close(fd);
    return -1;
  }
  if ((st.st_mode & 022) != 0) {
    error = "the run folder " + folder + " can be written by other users: refused (make it yours alone: chmod 700)";
    ::close(fd);
    return -1;
  }
  if ((st.st_mode & 077) != 0 && (!may_close || ::fchmod(fd, 0700) != 0)) {
    error = "the run folder " + folder + " is open to other users: refused (chmod 700)";
    ::close(fd);
    return -1;
  }
  return fd;
}

bool read_line(int fd, std::string& line, int timeout_ms) {
  line.clear();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char c = 0;
  while (line.size() < max_line) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) return false;
    ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
  return false;
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return parts;
}

bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

// Runs the forward request on the UI thread and waits a little for it; a
// program busy in a long run answers "busy" and does it at its next pump.
std::string answer_forward_once(const std::string& class_name, const std::string& title) {
  struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
  };
  auto outcome = std::make_shared<Outcome>();
  win::frontend::post_to_ui_thread([outcome, class_name, title] {
    bool found = bring_window_forward(class_name, title);
    std::lock_guard lock(outcome->mutex);
    outcome->finished = true;
    outcome->found = found;
    outcome->done.notify_all();
  });
  std::unique_lock lock(outcome->mutex);
  if (!outcome->done.wait_for(lock, std::chrono::seconds(3), [&] { return outcome->finished; })) return "busy";
  return outcome->found ? "ok" : "none";
}

// A program that is still starting may not have made its window yet: ask again
// for a few seconds.
std::string answer_forward(const std::string& class_name, const std::string& title) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    std::string status = answer_forward_once(class_name, title);
    if (status != "none" || std::chrono::steady_clock::now() >= deadline) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

std::string run_folder_of(const std::string& run_folder, const std::string& machine_file,
                          const std::string& machine_folder) {
  if (!run_folder.empty()) return run_folder;
  if (!machine_file.empty()) {
    std::filesystem::path file(machine_file);
    return (file.parent_path() / (file.stem().string() + ".run")).string();
  }
  return (std::filesystem::path(machine_folder.empty() ? "." : machine_folder) / "run").string();
}

bool bring_window_forward(const std::string& class_name, const std::string& title) {
  HWND window = FindWindow(class_name.c_str(), title.c_str());
  return window != nullptr && win::frontend::activate(window);
}

InstanceLock::~InstanceLock() {
  stop();
  if (lock_fd_ >= 0) ::close(lock_fd_);
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

InstanceLock::Result InstanceLock::acquire(const std::string& folder, const std::string& program,
                                           std::string& error) {
  std::error_code ec;
  std::filesystem::path path(folder);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) {
    error = "cannot make the run folder " + folder + ": " + (ec ? ec.message() : std::strerror(errno));
    return Result::failed;
  }
  folder_fd_ = open_own_folder(folder, true, error);
  if (folder_fd_ < 0) return Result::failed;
  lock_path_ = (path / (std::string(program) + ".lock")).string();
  socket_path_ = (path / (std::string(program) + ".sock")).string();
  const std::string lock_name = std::string(program) + ".lock";
  lock_fd_ = ::openat(folder_fd_, lock_name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) {
    error = errno == ELOOP ? lock_path_ + " is a symbolic link: refused"
                           : "cannot open " + lock_path_ + ": " + std::strerror(errno);
    return Result::failed;
  }
  struct stat st{};
  if (::fstat(lock_fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    error = lock_path_ + " is not a file of yours: refused";
    ::close(lock_fd_);
    lock_fd_ = -1;
    return Result::failed;
  }
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return Result::first;
  int err = errno;
  ::close(lock_fd_);
  lock_fd_ = -1;
  if (err == EWOULDBLOCK) return Result::later;
  error = "cannot lock " + lock_path_ + ": " + std::strerror(err);
  return Result::failed;
}

bool InstanceLock::serve(std::string& error) {
  sockaddr_un address{};
  socklen_t length = socket_address(socket_path_, folder_fd_, address);
  if (length == 0) {
    error = "the socket path " + socket_path_ + " is too long";
    return false;
  }
  // A socket left by an instance that died goes; only the user's own things are touched.
  const std::string name = std::filesystem::path(socket_path_).filename().string();
  struct stat st{};
  if (::fstatat(folder_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (st.st_uid != ::geteuid() || ::unlinkat(folder_fd_, name.c_str(), 0) != 0) {
      error = socket_path_ + " is another user's: refused";
      return false;
    }
  }
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The socket is made closed to others, not closed after it was made.
  mode_t old_mask = ::umask(077);
  bool bound = listen_fd_ >= 0 && ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) == 0;
  int bind_error = errno;
  ::umask(old_mask);
  if (!bound || ::listen(listen_fd_, 8) != 0) {
    error = "cannot listen on " + socket_path_ + ": " + std::strerror(bound ? errno : bind_error);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  thread_ = std::thread([this] { accept_loop(); });
  return true;
}

void InstanceLock::stop() {
  if (thread_.joinable()) {
    char c = 'x';
    (void)!::write(wake_pipe_[1], &c, 1);
    thread_.join();
  }
  for (int& fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    const std::string name = std::filesystem::path(socket_path_).filename().string();
    if (folder_fd_ >= 0) ::unlinkat(folder_fd_, name.c_str(), 0);
  }
}

void InstanceLock::accept_loop() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents != 0) return;
    if ((p[0].revents & POLLIN) == 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string line;
    if (same_user(fd) && read_line(fd, line, 2000)) {
      std::vector<std::string> parts = split_tabs(line);
      std::string status = "error";
      if (parts[0] == "forward" && parts.size() == 3) {
        status = answer_forward(parts[1], parts[2]);
      } else if (parts[0] == "address" && parts.size() == 1) {
        status = "ok";
      }
      write_all(fd, status + "\t" + page_address() + "\n");
    }
    ::close(fd);
  }
}

std::string RemoteInstance::ask(const std::string& request, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    // Only a folder of the user's own, only a first instance of the same user.
    std::string refused;
    int folder = open_own_folder(std::filesystem::path(socket_path_).parent_path().string(), false, refused);
    int fd = folder < 0 ? -1 : ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    socklen_t length = folder < 0 ? 0 : socket_address(socket_path_, folder, address);
    bool connected = fd >= 0 && length != 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    if (folder >= 0) ::close(folder);
    if (connected) {
      std::string reply;
      bool ok = same_user(fd);
      if (ok) {
        write_all(fd, request + "\n");
        ok = read_line(fd, reply, 5000);
      }
      ::close(fd);
      if (ok) answered_ = true;
      return ok ? reply : "";
    }
    if (fd >= 0) ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void RemoteInstance::remember(const std::vector<std::string>& reply) {
  if (well_formed(reply) && !reply[1].empty()) address_ = reply[1];
}

bool RemoteInstance::well_formed(const std::vector<std::string>& reply) {
  if (reply.size() != 2) return false;
  const std::string& status = reply[0];
  if (status != "ok" && status != "none" && status != "busy") return false;
  return reply[1].empty() || is_page_address(reply[1]);
}

bool RemoteInstance::bring_forward(const std::string& class_name, const std::string& title) {
  auto clean = [](const std::string& s) {
    return s.find_first_of("\t\r\n") == std::string::npos && s.size() < 256;
  };
  if (!clean(class_name) || !clean(title)) return false;
  std::vector<std::string> parts =
      split_tabs(ask("forward\t" + class_name + "\t" + title, std::chrono::seconds(answered_ ? 1 : 5)));
  remember(parts);
  return well_formed(parts) && (parts[0] == "ok" || parts[0] == "busy");
}

std::string RemoteInstance::address() {
  // Once the first has answered, it may since have ended: do not wait long for it.
  if (address_.empty()) remember(split_tabs(ask("address", std::chrono::milliseconds(answered_ ? 200 : 5000))));
  return address_;
}

}  // namespace ui::detail
