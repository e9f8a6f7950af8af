// vrdos on a real Samba server: NET USE connects a share for the run, the
// other commands work on it, NET USE /DELETE frees the letter, and what
// vrdos wrote is read back by smbclient.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/samba_server.h"

namespace {

namespace fs = std::filesystem;

// What one run of vrdos gave. status is the exit status as sh() decodes it, or -1 when the shell
// did not exit normally.
struct Result {
  int status;
  std::string out, err;
};

// One Samba server serves the whole suite, while each test gets its own temporary folder with a C:
// tree and a machine file. The server's folder therefore carries over from test to test, and SetUp
// has to empty it.
class VrdosNet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new vrtest::SambaServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static vrtest::SambaServer* server;

  fs::path dir;

  void SetUp() override {
    ASSERT_TRUE(server->ok()) << server->error();
    std::error_code ignored;
    // Files that an earlier test left on the share would change what DIR and TYPE find. A file
    // that cannot be removed is passed over, since the error code overload of remove_all does not
    // throw.
    for (const auto& entry : fs::directory_iterator(server->folder())) fs::remove_all(entry, ignored);
    char tmpl[] = "/tmp/vr_vrdos_net_XXXXXX";
    dir = ::mkdtemp(tmpl);
    fs::create_directories(dir / "c/DATA/SUB");
    write("c/DATA/README.TXT", "read me\r\n");
    write("c/DATA/SUB/DEEP.DAT", "deep");
    // The stamps are set in UTC and run() starts vrdos in UTC, so 18:22 comes out as 6:22p in DIR
    // whatever the time zone of the host.
    for (const char* f : {"c/DATA/README.TXT", "c/DATA/SUB/DEEP.DAT"})
      sh("TZ=UTC touch -d '1994-05-31 18:22:00' " + (dir / f).string());
    // C, D and E all stand for the same folder, so those letters are taken and the tests connect
    // F: and G:. The start directory lets a command name the files of C:\DATA without a path.
    write("m.ini", "[machine]\nstart = C:\\DATA\n[drives]\nC = folder c\nD = folder c\nE = folder c\n" +
                       server->machine_lines("FILES"));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes below the test's folder. Missing directories are not created, so the parent must exist.
  // Binary mode keeps "\r\n" as two bytes, which the size of 9 for README.TXT depends on.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static int sh(const std::string& command) {
    int r = std::system(command.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
  }
  // Runs vrdos (in UTC) with one argument holding the words, and `input` on its standard input.
  Result run(const std::string& words, const std::string& input = "") {
    // Standard input is a file even when the input is empty, so a command that asks for something
    // meets the end of the file instead of waiting at a terminal.
    write("in.txt", input);
    std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    // The words hold && and backslashes meant for vrdos, so the host shell must not act on them.
    // Within single quotes just the quote itself needs care: it becomes '\'' (close, escaped
    // quote, reopen).
    std::string quoted = "'";
    for (char c : words) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    Result r;
    // The working directory is the test's folder because m.ini and in.txt are named without a
    // path. The two output files have full paths and are overwritten by the next run.
    r.status = sh("cd " + dir.string() + " && TZ=UTC " VR_BINARY_DIR "/vrdos --machine m.ini " + quoted +
                  " <in.txt >" + out + " 2>" + err);
    r.out = read(out);
    r.err = read(err);
    return r;
  }
  std::string use(const std::string& letter = "F:") {
    return "NET USE " + letter + " \\\\FILES\\" + server->share() + " /PASSWORD:" + server->password();
  }
};

vrtest::SambaServer* VrdosNet::server = nullptr;

// The chain ends with a DIR of the letter just freed. That last command has to fail, so status 1
// is the wanted result here and shows that /DELETE took effect.
TEST_F(VrdosNet, UseDirCopyAndDelete) {
  Result r = run(use() + " && MD F:\\BACKUP && XCOPY C:\\DATA F:\\BACKUP /S && DIR F:\\BACKUP && NET USE"
                 " && NET USE F: /DELETE && DIR F:\\");
  EXPECT_EQ(r.status, 1);
  // The expected texts spell the share as DATA, so they hold only while share() returns that name.
  EXPECT_NE(r.out.find("Drive F: is now connected to \\\\FILES\\DATA.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Directory of F:\\BACKUP\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("README   TXT             9 05-31-94   6:22p\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SUB          <DIR>"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("OK           F:                \\\\FILES\\DATA\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("F: was deleted successfully.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Invalid drive specification"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find(server->password()), std::string::npos);

  // smbclient reads back the copies with their contents and stamps.
  std::string out;
  ASSERT_EQ(server->smbclient("allinfo BACKUP\\SUB\\DEEP.DAT", &out), 0) << out;
  // This is the time SetUp gave the source file, so the copy on the server kept its stamp instead
  // of taking the time of copying.
  EXPECT_NE(out.find("write_time:     Tue May 31 18:22:00 1994"), std::string::npos) << out;
  EXPECT_EQ(read(server->folder() / "BACKUP" / "SUB" / "DEEP.DAT"), "deep");
  EXPECT_EQ(read(server->folder() / "BACKUP" / "README.TXT"), "read me\r\n");

  // A connection lives for its run only.
  r = run("DIR F:\\");
  EXPECT_NE(r.status, 0);
}

// Without /PASSWORD: in the command, the password is taken from the first line of standard input.
// TYPE runs after && and so needs the connection to have succeeded.
TEST_F(VrdosNet, PasswordFromStandardInput) {
  Result r = run("NET USE G: \\\\FILES\\" + server->share() + " && TYPE G:\\NOTE.TXT",
                 server->password() + "\n");
  EXPECT_NE(r.status, 0);  // no such file yet, but connected
  EXPECT_NE(r.out.find("Drive G: is now connected"), std::string::npos) << r.out << r.err;
  write("c/DATA/NOTE.TXT", "note");
  r = run("NET USE G: \\\\FILES\\" + server->share() + " && COPY NOTE.TXT G:\\ && TYPE G:\\NOTE.TXT",
          server->password() + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("note"), std::string::npos) << r.out;
}

// Each case is a single command in a fresh run. C: is refused because m.ini already defines it,
// and the /DELETE case fails because no earlier run's connection remains.
TEST_F(VrdosNet, RefusedConnections) {
  struct Case {
    std::string words;
    const char* message;
  } cases[] = {
      {"NET USE F: \\\\FILES\\" + server->share() + " /PASSWORD:WRONG",
       "Error 86: The specified network password is not correct."},
      {"NET USE F: \\\\FILES\\NOSUCH /PASSWORD:" + server->password(), "Error 67: The network name cannot be found."},
      {"NET USE F: \\\\NO_SUCH_SERVER\\DATA /PASSWORD:X",
       "Error 53: The computer name specified in the network path cannot be located."},
      {"NET USE F: \\\\FILES\\" + server->denied_share() + " /PASSWORD:" + server->password(),
       "Error 5: Access has been denied."},
      {"NET USE C: \\\\FILES\\" + server->share() + " /PASSWORD:" + server->password(),
       "Error 85: The local device name is already in use."},
      {"NET USE F: /DELETE", "Error 15: This network connection does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    Result r = run(c.words);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The real password is part of most of these commands, so this would catch an error message
    // that repeats the command.
    EXPECT_EQ(r.err.find(server->password()), std::string::npos) << r.err;
  }
}

}  // namespace
