// The launcher's options, its errors, and a second start of a program on the
// same machine (two processes).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ui/instance.h"
#include "platform/ui/launch_options.h"
#include "platform/ui/program_start.h"
#include "tests/support/test_machine.h"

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
    ui::detail::set_page_address("http://127.0.0.1:1/?k=test");
    ui::detail::RemoteInstance remote(first.socket_path());
    EXPECT_EQ(remote.address(), "http://127.0.0.1:1/?k=test") << folder.size();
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

Process start(const std::vector<std::string>& args, const std::string& output_file) {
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
  if (posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) p.pid = -1;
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

}  // namespace
