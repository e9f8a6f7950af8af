// The Samba server of a test. smbd runs under a small keeper process of our
// own, in a process group of its own: the keeper collects smbd and every
// helper smbd starts, stops them all when told to (or when the test process
// dies), and ends when the last of them has gone, so nothing of the server
// outlives the test.
#include "tests/support/samba_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace vrtest {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as "", so a failure message that quotes smbd.out still works
// when there is no output to quote.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mode counts only when the file is created (and passes through the umask); a second start
// attempt truncates the file and keeps its permissions.
bool write_file(const fs::path& p, const std::string& text, mode_t mode = 0644) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // One write call must take the whole text; a short write counts as failure.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close comes first in the condition so that it runs even after a failed write, and its own
  // error makes the result false too.
  return ::close(fd) == 0 && ok;
}

// Walks back one newline per line asked for and cuts there, so the result begins with that
// newline. A newline at the very end uses up one step: of "a\nb\nc\n" with lines = 2, at goes 6,
// 5, 3 and "\nc\n" is returned. With fewer newlines than asked for, at reaches 0 and the whole
// text comes back.
std::string last_lines(const std::string& text, int lines) {
  std::size_t at = text.size();
  while (lines-- > 0 && at > 0) {
    std::size_t nl = text.rfind('\n', at - 1);
    at = nl == std::string::npos ? 0 : nl;
  }
  return text.substr(at);
}

// A loopback port nobody listens on at this moment.
unsigned free_port() {
  // Binding to port 0 (sockaddr_in is zeroed) lets the kernel pick the port, and getsockname tells
  // which one it was. The socket is closed again before smbd starts, so the port is not reserved;
  // the constructor's retries each ask for a new one. 0 means failure.
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  unsigned port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// True as soon as a TCP connection to the loopback port is accepted; no SMB is spoken. With no
// listener the connect is refused at once, which lets start_once poll with it.
bool answers(unsigned port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Goes by the effective user id. start_once gives this name to pdbedit and to "valid users", and
// treats "" (no entry in the user database) as an error.
std::string unix_user() {
  struct passwd* pw = ::getpwuid(::geteuid());
  return pw && pw->pw_name ? pw->pw_name : "";
}

std::string new_password() {
  static const char chars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device random;
  std::string p;
  // sizeof counts the terminating NUL, hence the - 1: the index runs from 0 to 31 over 32
  // characters. The set has no I, O, 0 or 1, which are easily mistaken for one another.
  for (int i = 0; i < 8; ++i) p += chars[random() % (sizeof chars - 1)];
  return p;
}

// Runs a program with `input` on its standard input; its exit status (-1 when
// it could not be run) and its output and errors in *output.
int run(const std::vector<std::string>& args, const std::string& input, std::string* output,
        const std::vector<std::string>& env_extra = {}) {
  // Both pipes are close-on-exec, so the program keeps only the copies that dup2 puts on
  // descriptors 0, 1 and 2.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return -1;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return -1;
  }
  // The argument and environment arrays are finished before fork, so the child has nothing left to
  // allocate.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.push_back(*e);
  for (const std::string& e : env_extra) env_text.push_back(e);
  // Pointers are taken only once env_text is complete; a later push_back could move the strings
  // and leave envp dangling.
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return -1;
  }
  // The input is small (a password twice): it fits in the pipe.
  if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  std::string text;
  char buffer[4096];
  // Output is drained before waitpid, since a program that fills the pipe would otherwise block
  // and never exit. The read returns 0 only when no write end is open, which is why the parent
  // closed its own copy of out[1] above.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = text;
  // A program that cannot be executed gives 127, the status the child leaves with when execvpe
  // returns. -1 stands for a failed pipe or fork, or an end by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Set by the SIGTERM handler and by the keeper itself, and read in the keeper's loop. The type is
// one a signal handler may write.
volatile sig_atomic_t g_stop = 0;
void note_stop(int) { g_stop = 1; }

// The keeper: runs in the child of fork(), so it uses only calls that are
// safe there. Never returns.
[[noreturn]] void keep(char* const* argv, int log_fd, pid_t parent) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // No SA_RESTART in the zeroed flags: a SIGTERM must break the keeper's waitpid with EINTR, so
  // that the loop comes round and looks at g_stop.
  struct sigaction sa {};
  sa.sa_handler = note_stop;
  ::sigaction(SIGTERM, &sa, nullptr);
  // The death signal covers only a parent that dies after prctl was called. A parent id other than
  // the one taken before the fork shows an earlier death.
  if (::getppid() != parent) g_stop = 1;  // the test went before the keeper was ready
  pid_t smbd = ::fork();
  if (smbd == 0) {
    // The handler is inherited across fork; with the default action back in place, a SIGTERM
    // arriving before execv ends this child instead of just being noted.
    sa.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  int smbd_status = 0;
  bool signalled = false;
  for (;;) {
    // The group signal also reaches the keeper and sets g_stop again, so signalled limits it to
    // one sending.
    if (g_stop && !signalled) {
      signalled = true;
      ::kill(-::getpgrp(), SIGTERM);  // smbd and its helpers (and ourselves, which only notes it)
    }
    int status = 0;
    // Waits for any child, not just smbd: as subreaper the keeper also inherits helpers whose own
    // parent has ended. The loop therefore ends only when waitpid finds no child at all.
    pid_t done = ::waitpid(-1, &status, 0);
    if (done < 0) {
      if (errno == EINTR) continue;
      break;  // no child left
    }
    if (done == smbd) {
      smbd_status = status;
      g_stop = 1;  // smbd gone: its helpers go too
    }
  }
  ::_exit(WIFEXITED(smbd_status) ? WEXITSTATUS(smbd_status) : 1);
}

}  // namespace

SambaServer::SambaServer(const std::string& share) : share_(share) {
  std::string pattern = (fs::temp_directory_path() / "vr_samba_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a temporary folder";
    return;
  }
  // mkdtemp has replaced the X's in pattern with the real name. Until here root_ is empty, which
  // tells the destructor that there is no folder to remove.
  root_ = pattern;
  password_ = new_password();
  std::string why;
  // Each attempt picks a new port and rewrites the configuration, while folder and password stay.
  // stop() in between clears away a keeper whose smbd never answered.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (start_once(&why)) return;
    stop();
  }
  error_ = "the Samba server does not start: " + why;
}

// The server must be gone before its folder is, or smbd could still be writing there. The
// error_code form of remove_all reports a failure without throwing out of the destructor.
SambaServer::~SambaServer() {
  stop();
  if (!root_.empty()) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

// On false, *why holds the reason and keeper_ may still name a running process, so the caller has
// to call stop() before trying again.
bool SambaServer::start_once(std::string* why) {
  std::error_code ec;
  for (const char* d : {"share", "noaccess", "private", "lock", "state", "cache", "pid", "ncalrpc", "bind", "client"})
    fs::create_directories(root_ / d, ec);
  ::chmod((root_ / "private").c_str(), 0700);
  std::string account = unix_user();
  if (account.empty()) {
    *why = "the user running the test has no account name";
    return false;
  }
  port_ = free_port();
  if (!port_) {
    *why = "no free loopback port";
    return false;
  }
  const std::string r = root_.string();
  std::ostringstream conf;
  // Every path points into the temporary folder, which keeps this smbd apart from a Samba
  // installed on the host. Both shares accept the same login; "valid users" decides which of them
  // then opens.
  conf << "[global]\n"
       << "  server role = standalone server\n"
       << "  workgroup = WORKGROUP\n"
       << "  smb ports = " << port_ << "\n"
       << "  interfaces = 127.0.0.1\n"
       << "  bind interfaces only = yes\n"
       << "  disable netbios = yes\n"
       << "  server min protocol = SMB2\n"
       << "  private dir = " << r << "/private\n"
       << "  lock directory = " << r << "/lock\n"
       << "  state directory = " << r << "/state\n"
       << "  cache directory = " << r << "/cache\n"
       << "  pid directory = " << r << "/pid\n"
       << "  ncalrpc dir = " << r << "/ncalrpc\n"
       << "  binddns dir = " << r << "/bind\n"
       << "  log file = " << r << "/smbd.log\n"
       << "  log level = 1\n"
       << "  passdb backend = tdbsam:" << r << "/private/passdb.tdb\n"
       << "  username map = " << r << "/users.map\n"
       << "  map to guest = never\n"
       << "  load printers = no\n"
       << "  printing = bsd\n"
       << "  printcap name = /dev/null\n"
       << "  disable spoolss = yes\n"
       << "  store dos attributes = yes\n"
       << "[" << share_ << "]\n"
       << "  path = " << r << "/share\n"
       << "  read only = no\n"
       << "  valid users = " << account << "\n"
       << "[" << denied_share() << "]\n"
       << "  path = " << r << "/noaccess\n"
       << "  valid users = nobody\n";
  // The map line turns the client's name into the account running the test, for example "root =
  // VRUSER". client.auth holds the password as plain text, hence 0600.
  if (!write_file(root_ / "smb.conf", conf.str()) || !write_file(root_ / "users.map", account + " = " + user() + "\n") ||
      !write_file(root_ / "client.auth", "username = " + user() + "\npassword = " + password_ + "\n", 0600)) {
    *why = "cannot write the server's files in " + r;
    return false;
  }
  std::string out;
  std::string conf_path = (root_ / "smb.conf").string();
  // The entry is made under the real Unix account, and clients reach it through users.map. With -t
  // pdbedit reads the password and its repetition from standard input.
  if (run({"pdbedit", "-s", conf_path, "-a", "-u", account, "-t"}, password_ + "\n" + password_ + "\n", &out) != 0) {
    *why = "pdbedit cannot add the user: " + last_lines(out, 5);
    return false;
  }

  std::string smbd = "/usr/sbin/smbd";
  // Checked before forking, because a failed execv would show only as a server that ended at once.
  if (::access(smbd.c_str(), X_OK) != 0) {
    *why = smbd + " is missing (scripts/setup installs samba)";
    return false;
  }
  // --foreground keeps smbd the keeper's direct child, and --no-process-group keeps it in the
  // group the keeper signals; without them stopping would miss it. --debug-stdout sends the log to
  // smbd.out, which the messages below quote.
  std::vector<std::string> args = {smbd, "--foreground", "--no-process-group", "--debug-stdout",
                                   "--configfile=" + conf_path};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int log_fd = ::open((root_ / "smbd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log_fd < 0) {
    *why = "cannot write smbd's log";
    return false;
  }
  // Taken before the fork, for the keeper to compare with getppid().
  pid_t parent = ::getpid();
  pid_t keeper = ::fork();
  if (keeper == 0) keep(argv.data(), log_fd, parent);
  ::close(log_fd);
  if (keeper < 0) {
    *why = "cannot start a process";
    return false;
  }
  keeper_ = keeper;
  ::setpgid(keeper, keeper);  // also here, so that stop() can name the group at once

  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < until) {
    if (answers(port_)) return true;
    int status = 0;
    // The keeper ends only after smbd and its helpers, so there is nothing left to stop. It has
    // been collected here, and keeper_ is cleared so that stop() cannot signal a process id the
    // system may have given away again.
    if (::waitpid(keeper_, &status, WNOHANG) == keeper_) {
      keeper_ = -1;
      *why = "smbd ended at once:" + last_lines(read_file(root_ / "smbd.out"), 8);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  *why = "smbd does not answer on port " + std::to_string(port_) + ":" + last_lines(read_file(root_ / "smbd.out"), 8);
  return false;
}

void SambaServer::stop() {
  // Also guards the kill calls: with keeper_ at -1, kill would address every process it may
  // signal.
  if (keeper_ <= 0) return;
  ::kill(keeper_, SIGTERM);
  // SIGTERM goes to the keeper alone, which passes it on to the group. It gets ten seconds to
  // collect everything before the whole group is killed.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(keeper_, &status, WNOHANG);
    // 0 means the keeper still runs. An error other than EINTR means there is no such child to
    // wait for, so the loop ends as well.
    if (r == keeper_ || (r < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(-keeper_, SIGKILL);  // the keeper's own group: smbd and its helpers
      while (::waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  keeper_ = -1;
}

std::string SambaServer::machine_lines(const std::string& name) const {
  return "[network]\n" + name + " = " + user() + "@" + host() + ":" + std::to_string(port_) + "\n";
}

// The commands travel as one argument with no shell between, so their quotes and spaces reach
// smbclient unchanged. The password comes from client.auth, which avoids both a prompt and a
// password on the command line.
int SambaServer::smbclient(const std::string& commands, std::string* output) const {
  // The client keeps its state in the server's folder too.
  return run({"smbclient", "--configfile=" + (root_ / "smb.conf").string(), "--port=" + std::to_string(port_),
              "--authentication-file=" + (root_ / "client.auth").string(), "//" + host() + "/" + share_, "-c",
              commands},
             "", output, {"HOME=" + (root_ / "client").string()});
}

}  // namespace vrtest
