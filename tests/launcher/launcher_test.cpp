// The launcher's options, its errors, and a second start of a program on the
// same machine (two processes).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/ui/instance.h"
#include "platform/ui/launch_options.h"
#include "platform/ui/program_start.h"
#include "platform/ui/child_programs.h"
#include "tests/support/test_machine.h"
#include "tests/ui_web/raw_http.h"
#include "tests/ui_web/test_program.h"

extern char** environ;

namespace {

using ui::detail::LaunchOptions;

bool parse(std::vector<std::string> args, LaunchOptions& out, std::string& error) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return ui::detail::parse_launch_options(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(LauncherOptions, Accepted) {
  LaunchOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error));
  EXPECT_EQ(o.front, LaunchOptions::Front::web);
  EXPECT_TRUE(o.open_browser);
  EXPECT_EQ(o.port, 0);
  ASSERT_TRUE(parse({"--machine", "m.ini", "--port", "8123", "--no-browser"}, o, error));
  EXPECT_EQ(o.machine, "m.ini");
  EXPECT_EQ(o.port, 8123);
  EXPECT_FALSE(o.open_browser);
  ASSERT_TRUE(parse({"--script=run.txt"}, o, error));  // a script alone means the script front end
  EXPECT_EQ(o.front, LaunchOptions::Front::script);
  EXPECT_EQ(o.script, "run.txt");
  ASSERT_TRUE(parse({"--ui", "script", "--script", "s"}, o, error));
  EXPECT_EQ(o.front, LaunchOptions::Front::script);
  ASSERT_TRUE(parse({"--start", "d:\\apps", "--child-script", "vrlite=run.vrs", "--script", "s"}, o, error));
  EXPECT_EQ(o.start, "D:\\APPS");
  EXPECT_EQ(o.child_scripts.at("vrlite"), "run.vrs");
}

TEST(LauncherOptions, Refused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--ui", "tv"}, {"--ui"}, {"--port", "x"}, {"--port", "70000"}, {"--port", "-1"}, {"--port", ""},
      {"--script"}, {"--ui", "script"}, {"--ui", "web", "--script", "s"}, {"--machine", ""},
      {"--bogus"}, {"stray"}, {"--no-browser=1"}, {"--start", "VRLITE"}, {"--start", "C:"},
      {"--child-script", "vrlite"}, {"--child-script", "=x"}, {"--ui", "script", "--script", "s", "--port", "1"},
  };
  for (const auto& args : bad) {
    LaunchOptions o;
    std::string error;
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_FALSE(parse(args, o, error)) << joined;
    EXPECT_FALSE(error.empty()) << joined;
  }
}

// Only the programs the build made for the machine are started by name;
// another file of the launcher's folder never is.
TEST(LauncherChildren, OnlyTheMachinesProgramsStart) {
  using ui::detail::is_machine_program;
  for (const char* name : {"vrlite", "install", "progman"}) EXPECT_TRUE(is_machine_program(name)) << name;
  for (const char* name : {"", "vrdos", "vrlit", "vrlitex", "vrlite,install", "../vrlite", "web_launcher"})
    EXPECT_FALSE(is_machine_program(name)) << name;
}

TEST(LauncherInstance, RunFolder) {
  using ui::detail::run_folder_of;
  EXPECT_EQ(run_folder_of("/r/run", "/m/test.ini", "/m"), "/r/run");
  EXPECT_EQ(run_folder_of("", "/m/test.ini", "/m"), "/m/test.run");
  EXPECT_EQ(run_folder_of("", "", "/m"), "/m/run");
}

// The lock and the socket in one process: a second lock is refused while the
// first is held, a socket file left by a dead instance is replaced, paths too
// long for a socket name still work, and the address comes back.
TEST(LauncherInstance, LockAndSocket) {
  vrtest::TestMachine m{vrtest::file_only()};
  const std::string root = m.root().string();
  const std::string short_folder = root + "/run";
  const std::string long_folder = root + "/" + std::string(120, 'x');
  for (const std::string& folder : {short_folder, long_folder}) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/prog.sock") << "left over";
    ui::detail::InstanceLock first, second;
    std::string error;
    ASSERT_EQ(first.acquire(folder, "prog", error), ui::detail::InstanceLock::Result::first) << error;
    EXPECT_EQ(second.acquire(folder, "prog", error), ui::detail::InstanceLock::Result::later);
    ASSERT_TRUE(first.serve(error)) << error;
    const std::string address = "http://127.0.0.1:1234/#k=0123456789abcdef0123456789abcdef";
    ui::detail::set_page_address(address);
    ui::detail::RemoteInstance remote(first.socket_path());
    EXPECT_EQ(remote.address(), address) << folder.size();
    // Names that would break the one-line protocol are not sent.
    EXPECT_FALSE(remote.bring_forward("Class\tX", "Title"));
    ui::detail::set_page_address("");
    first.stop();
  }
  // Released with its holder: the next one is first again.
  ui::detail::InstanceLock again;
  std::string error;
  EXPECT_EQ(again.acquire(short_folder, "prog", error), ui::detail::InstanceLock::Result::first);
}

// Runs fn in a child process as the user nobody; returns its exit code.
// fn may signal the parent through ready (a pipe) and waits on hold.
struct OtherUser {
  pid_t pid = -1;
  int ready[2] = {-1, -1};
  int hold[2] = {-1, -1};

  static bool possible() { return ::geteuid() == 0 && ::getpwnam("nobody") != nullptr; }

  template <typename Fn>
  bool start(Fn fn) {
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) return false;
    const passwd* nobody = ::getpwnam("nobody");
    pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) _exit(99);
      bool ok = fn();
      char c = ok ? 'y' : 'n';
      (void)!::write(ready[1], &c, 1);
      (void)!::read(hold[0], &c, 1);  // until the parent is done
      _exit(ok ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char c = 0;
    return pid > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
  }
  int finish() {
    ::close(hold[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// A socket at path answering every connection with reply (a thread of this
// process, or of the other user's child).
int listen_at(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
void answer_once(int listen_fd, const std::string& reply) {
  int c = ::accept(listen_fd, nullptr, nullptr);
  if (c < 0) return;
  char buffer[256];
  (void)!::read(c, buffer, sizeof buffer);
  (void)!::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
  ::close(c);
}

const std::string kAddress = "http://127.0.0.1:1234/#k=0123456789abcdef0123456789abcdef";

// A first instance that answers anything but our own form is taken as silent:
// nothing of what it said is printed.
TEST(LauncherInstance, RepliesOfAnotherFormAreRefused) {
  vrtest::TestMachine m{vrtest::file_only()};
  const std::string folder = m.root().string() + "/run";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string socket = folder + "/prog.sock";
  struct Case {
    const char* name;
    std::string reply;
    std::string expected;
  };
  const Case cases[] = {
      {"our form", "ok\t" + kAddress + "\n", kAddress},
      {"escape codes", "ok\t\x1b[2J\x1b[31m" + kAddress + "\n", ""},
      {"text after it", "ok\t" + kAddress + " and more\n", ""},
      {"another host", "ok\thttp://10.0.0.1:1234/#k=0123456789abcdef0123456789abcdef\n", ""},
      {"the key in the query", "ok\thttp://127.0.0.1:1234/?k=0123456789abcdef0123456789abcdef\n", ""},
      {"a short key", "ok\thttp://127.0.0.1:1234/#k=0123456789abcdef\n", ""},
      {"capital hex", "ok\thttp://127.0.0.1:1234/#k=0123456789ABCDEF0123456789abcdef\n", ""},
      {"a port too large", "ok\thttp://127.0.0.1:99999/#k=0123456789abcdef0123456789abcdef\n", ""},
      {"an unknown status", "hello\t" + kAddress + "\n", ""},
      {"three fields", "ok\t" + kAddress + "\tx\n", ""},
      {"no newline", "ok\t" + kAddress, ""},
  };
  for (const Case& c : cases) {
    ::unlink(socket.c_str());
    int fd = listen_at(socket);
    ASSERT_GE(fd, 0);
    std::thread server([&] { answer_once(fd, c.reply); });
    ui::detail::RemoteInstance remote(socket);
    EXPECT_EQ(remote.address(), c.expected) << c.name;
    server.join();
    ::close(fd);
  }
}

TEST(LauncherInstance, ASymlinkedLockIsRefused) {
  vrtest::TestMachine m{vrtest::file_only()};
  const std::string folder = m.root().string() + "/run";
  const std::string target = m.root().string() + "/elsewhere";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(target.c_str(), (folder + "/prog.lock").c_str()), 0);
  ui::detail::InstanceLock lock;
  std::string error;
  EXPECT_EQ(lock.acquire(folder, "prog", error), ui::detail::InstanceLock::Result::failed);
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Run folders that are not the user's alone are refused with a reason; one
// that is the user's but readable by others is closed.
TEST(LauncherInstance, RunFoldersOfOthersAreRefused) {
  vrtest::TestMachine m{vrtest::file_only()};
  const std::string root = m.root().string();
  struct Case {
    const char* name;
    mode_t mode;
    bool other_owner;
    const char* reason;  // nullptr: accepted
  };
  const Case cases[] = {
      {"ours, closed", 0700, false, nullptr},
      {"ours, readable by all", 0755, false, nullptr},
      {"ours, writable by the group", 0770, false, "written by other users"},
      {"ours, writable by all", 0777, false, "written by other users"},
      {"another user's", 0700, true, "another user"},
  };
  for (const Case& c : cases) {
    if (c.other_owner && !OtherUser::possible()) continue;
    const std::string folder = root + "/" + c.name;
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(::chown(folder.c_str(), ::getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)), 0);
    }
    ui::detail::InstanceLock lock;
    std::string error;
    auto result = lock.acquire(folder, "prog", error);
    if (c.reason == nullptr) {
      EXPECT_EQ(result, ui::detail::InstanceLock::Result::first) << c.name << ": " << error;
      struct stat st{};
      ::stat(folder.c_str(), &st);
      EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
    } else {
      EXPECT_EQ(result, ui::detail::InstanceLock::Result::failed) << c.name;
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
      EXPECT_FALSE(std::filesystem::exists(folder + "/prog.lock")) << c.name;
    }
  }
}

// Another user's socket in the run folder, answering in our own form: a later
// start does not listen to it, and a first start does not take it over.
TEST(LauncherInstance, AnotherUsersSocketIsRefused) {
  if (!OtherUser::possible()) GTEST_SKIP() << "needs root to act as a second user";
  vrtest::TestMachine m{vrtest::file_only()};
  const std::string folder = m.root().string() + "/run";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(m.root().c_str(), 0755), 0);
  const std::string socket = folder + "/prog.sock";
  OtherUser other;
  std::atomic<int> listen_fd{-1};
  ASSERT_TRUE(other.start([&] {
    int fd = listen_at(socket);
    if (fd < 0) return false;
    listen_fd = fd;
    std::thread([fd] {
      for (;;) answer_once(fd, "ok\t" + kAddress + "\n");
    }).detach();
    return true;
  }));
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);  // ours again, with their socket inside
  ui::detail::RemoteInstance remote(socket);
  EXPECT_EQ(remote.address(), "");
  EXPECT_FALSE(remote.bring_forward("WebTestClass", "Web Test"));

  ui::detail::InstanceLock lock;
  std::string error;
  ASSERT_EQ(lock.acquire(folder, "prog", error), ui::detail::InstanceLock::Result::first) << error;
  EXPECT_FALSE(lock.serve(error));
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
  EXPECT_EQ(other.finish(), 0);
}

// A process of the test program under the launcher, its output in a file.
struct Process {
  pid_t pid = -1;
  std::string output_file;
  int wait() {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string output() const {
    std::ifstream in(output_file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

Process start(const std::vector<std::string>& args, const std::string& output_file,
              const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> all = {VR_BINARY_DIR "/tests/web_launcher"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  Process p;
  p.output_file = output_file;
  std::vector<std::string> env_text(extra_env);
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);  // the first of a name wins
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  if (posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) p.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return p;
}

int run(const std::vector<std::string>& args, std::string& output, const std::string& folder) {
  Process p = start(args, folder + "/out.txt");
  int code = p.wait();
  output = p.output();
  return code;
}

TEST(LauncherRun, ErrorsEndWithStatusTwo) {
  vrtest::TestMachine m{vrtest::file_only()};
  const std::string folder = m.root().string();
  const std::vector<std::vector<std::string>> cases = {
      {"--ui", "tv"},
      {"--port", "99999"},
      {"--machine", folder + "/missing.ini", "--no-browser"},
      {"--machine", m.machine_file(), "--script", folder + "/missing.txt"},
  };
  for (const auto& args : cases) {
    std::string output;
    EXPECT_EQ(run(args, output, folder), 2) << args[0] << " " << args[1];
    EXPECT_NE(output.find("webtest: "), std::string::npos) << output;
  }
  std::string output;
  EXPECT_EQ(run({"--help"}, output, folder), 0);
  EXPECT_NE(output.find("--machine FILE"), std::string::npos);
}

TEST(LauncherRun, SecondStartBringsTheFirstForwardAndEnds) {
  vrtest::TestMachine m{vrtest::file_only()};
  const std::string folder = m.root().string();
  // The first waits until its main window is brought forward over "Other", then exits.
  std::ofstream(folder + "/first.txt") << "window \"Other\"\nwindow \"Web Test\"\nmenu 102\nend 0\n";
  std::ofstream(folder + "/second.txt") << "end 0\n";
  Process first = start({"--machine", m.machine_file(), "--ui", "script", "--script", folder + "/first.txt"},
                        folder + "/first.out");
  ASSERT_GT(first.pid, 0);
  const std::string socket = (m.run_folder() / "webtest.sock").string();
  for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(socket));

  std::string output;
  int second = run({"--machine", m.machine_file(), "--ui", "script", "--script", folder + "/second.txt"}, output, folder);
  EXPECT_EQ(second, 0) << output;
  EXPECT_NE(output.find("already running"), std::string::npos) << output;
  EXPECT_EQ(first.wait(), 0) << first.output();

  // With the first gone, a new start is a first start again (the lock went with it).
  std::ofstream(folder + "/again.txt") << "window \"Other\"\nmenu 102\nend 0\n";
  Process again = start({"--machine", m.machine_file(), "--ui", "script", "--script", folder + "/again.txt"},
                        folder + "/again.out");
  EXPECT_EQ(again.wait(), 0) << again.output();
}

// The file that leads the browser to the page holds the secret: it goes when
// the program ends, even when the program is killed outright.
TEST(LauncherRun, TheBrowserFileGoesHoweverTheProgramEnds) {
  vrtest::TestMachine m{vrtest::file_only()};
  const std::string folder = m.root().string();
  const std::string bin = folder + "/bin";
  std::filesystem::create_directories(bin);
  // The desktop's opener, as far as the launcher can tell: it notes what it was given.
  std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > " << folder << "/opened.txt\n";
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  Process p = start({"--machine", m.machine_file(), "--port", "0"}, folder + "/out.txt",
                    {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), "TMPDIR=" + folder});
  ASSERT_GT(p.pid, 0);
  std::string opened;
  for (int i = 0; i < 500 && opened.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(folder + "/opened.txt");
    std::getline(in, opened);
  }
  ASSERT_EQ(opened.rfind("file://", 0), 0u) << opened << p.output();
  const std::filesystem::path file = opened.substr(7);
  std::ifstream in(file);
  std::stringstream html;
  html << in.rdbuf();
  EXPECT_NE(html.str().find("/#k="), std::string::npos) << html.str();
  ::kill(p.pid, SIGKILL);
  p.wait();
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gone = !std::filesystem::exists(file.parent_path());
  }
  EXPECT_TRUE(gone) << file;
}

// The page's address from a launcher's output, once it is printed.
std::string wait_for_address(const Process& p) {
  for (int i = 0; i < 1000; ++i) {
    std::string out = p.output();
    std::size_t at = out.find("http://127.0.0.1:");
    std::size_t end = at == std::string::npos ? at : out.find('\n', at);
    if (end != std::string::npos) return out.substr(at, end - at);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

struct Page {
  int port = 0;
  std::string key;
  explicit Page(const std::string& address)
      : port(std::atoi(address.c_str() + address.rfind(':') + 1)), key(address.substr(address.find("#k=") + 3)) {}
  nlohmann::json state() const {
    rawhttp::Connection c(port);
    c.send(rawhttp::get(port, "/api/state?since=0", {"X-Vr-Key: " + key}));
    rawhttp::Answer a = c.read(std::chrono::seconds(5), std::chrono::milliseconds(0));
    return a.status == 200 ? nlohmann::json::parse(a.body)["state"] : nlohmann::json();
  }
  int input(const nlohmann::json& body) const {
    rawhttp::Connection c(port);
    c.send(rawhttp::post(port, "/api/input", "application/json", body.dump(), {"X-Vr-Key: " + key}));
    return c.read(std::chrono::seconds(5), std::chrono::milliseconds(0)).status;
  }
  // The handle of the first window with this text (and parent, when given).
  std::uint64_t window(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      nlohmann::json s = state();
      for (const auto& w : s.is_null() ? nlohmann::json::array() : s["windows"]) {
        if (w["text"] == text) return w["h"].get<std::uint64_t>();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  // True once no window has this text any more (false after about 2 s).
  bool gone(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      nlohmann::json s = state();
      bool seen = s.is_null();
      for (const auto& w : s.is_null() ? nlohmann::json::array() : s["windows"]) seen = seen || w["text"] == text;
      if (!seen) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// How long a program may take to end once asked. Sanitizer builds run several
// times slower, on a machine busy with the other tests.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VR_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VR_TEST_SANITIZED)
constexpr std::chrono::milliseconds kEndWithin{3000};
#else
constexpr std::chrono::milliseconds kEndWithin{1000};
#endif

// Waits for the process's end for at most timeout; -2 when it still runs.
int wait_within(Process& p, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(p.pid, &status, WNOHANG) == p.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -2;
}

// SIGTERM and SIGINT end the session as Windows ends it: the program ends
// within a second and leaves no socket or held lock. While its status window
// is open it refuses; the refusal is printed and the program goes on.
TEST(LauncherRun, SignalsEndTheSessionUnlessTheProgramRefuses) {
  for (int sig : {SIGTERM, SIGINT}) {
    vrtest::TestMachine m{vrtest::file_only()};
    const std::string folder = m.root().string();
    Process p = start({"--machine", m.machine_file(), "--no-browser"}, folder + "/out.txt");
    ASSERT_GT(p.pid, 0);
    const std::string address = wait_for_address(p);
    ASSERT_FALSE(address.empty()) << p.output();
    Page page(address);
    std::uint64_t main = page.window("Web Test");
    ASSERT_NE(main, 0u);

    ASSERT_EQ(page.input({{"action", "menu"}, {"hwnd", main}, {"id", webtest::kMenuWork}}), 200);
    ASSERT_NE(page.window("Working"), 0u);
    ::kill(p.pid, sig);
    EXPECT_EQ(wait_within(p, std::chrono::milliseconds(1000)), -2) << "ended with its status window open";
    EXPECT_NE(p.output().find("refused to end"), std::string::npos) << p.output();

    std::uint64_t cancel = 0;
    const nlohmann::json state = page.state();
    for (const auto& w : state["windows"]) {
      if (w["id"] == 15 && w["text"] == "Cancel") cancel = w["h"].get<std::uint64_t>();
    }
    ASSERT_EQ(page.input({{"action", "click"}, {"hwnd", cancel}}), 200);
    // The click is taken on the program's own time: the status window must be
    // gone before the next signal, or that one is refused too.
    ASSERT_TRUE(page.gone("Working"));
    auto asked = std::chrono::steady_clock::now();
    ::kill(p.pid, sig);
    EXPECT_EQ(wait_within(p, kEndWithin + std::chrono::milliseconds(2000)), 0) << p.output();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kEndWithin) << "signal " << sig;
    EXPECT_FALSE(std::filesystem::exists(m.run_folder() / "webtest.sock"));
    // The kernel can let go of an ended process's lock a moment after the
    // process is reaped (seen on a loaded machine): the lock must be free
    // soon after, never held on.
    ui::detail::InstanceLock::Result got = ui::detail::InstanceLock::Result::failed;
    for (int i = 0; i < 100; ++i) {
      ui::detail::InstanceLock lock;
      std::string error;
      got = lock.acquire(m.run_folder().string(), "webtest", error);
      if (got != ui::detail::InstanceLock::Result::later) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, ui::detail::InstanceLock::Result::first) << "signal " << sig;
  }
}

}  // namespace
