// Network paths: the messages of the redirector's errors, the password
// dialog (prompt, Escape, what the window tree shows of the password), and
// connections to a real Samba server: the first free letter, a directory
// behind the share, wrong and right passwords, unknown shares and servers,
// the letter free again afterwards, and check_path behind a share.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "platform/win/frontend.h"
#include "tests/support/test_machine.h"
#include "tests/vrlite_fs/box_answers.h"
#include "vrlite/app/app.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/path_check.h"
#include "tests/support/samba_server.h"

// Exercises the network routines at two levels. The first fixture has no server and checks
// messages and the password dialog through recorded message boxes and scripted typing. The second
// makes real connections to one server shared by its tests, and checks which drive letters are
// taken and freed. The password passes between the dialog and the connection routines in the
// global networkPassword, so each fixture sets it before a test starts.
extern const win::res::ResourceTable vrlite_resources;

namespace {

namespace fe = win::frontend;

class Network : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.ok()) << machine.error();
    hInstance = fe::begin_program(&vrlite_resources, 640, 480, 1u << 20);
    // The password is a global that outlives a test, so one left by an earlier test is dropped
    // here.
    networkPassword.clear();
  }
  void TearDown() override { fe::end_program(); }

  vrtest::TestMachine machine{vrtest::no_diskette()};
  fstest::BoxAnswers front;
};

// Errors 5 and 65 share one text. Error 1 has a text of its own but does not show the path, unlike
// the other numbers with their own message.
TEST_F(Network, ErrorNumbersGiveTheirMessages) {
  struct Case {
    unsigned code;
    const char* text;
  };
  const Case cases[] = {
      {1, "       Invalid function\rNetwork driver may not be loaded."},
      {5, "\\\\SRV\\DATA\rAccess denied."},
      {65, "\\\\SRV\\DATA\rAccess denied."},
      {53, "\\\\SRV\\DATA\rServer not found."},
      {55, "\\\\SRV\\DATA\rNetwork device no longer exists."},
      {67, "\\\\SRV\\DATA\rNetwork name not found."},
      {70, "\\\\SRV\\DATA\rServer paused."},
      {84, "\\\\SRV\\DATA\rDevice table full."},
      {86, "\\\\SRV\\DATA\rInvalid password."},
      // Numbers without a message of their own: the runtime's text, no path.
      {50, "Network access failed: Network request not supported\n"},
      {21, "Network access failed: Drive not ready\n"},
      {200, "Network access failed: Unknown error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The recorder is emptied for each case, so box 0 and the count of beeps belong to this error
    // alone.
    front.boxes.clear();
    front.beeps = 0;
    show_network_error(nullptr, c.code, "\\\\SRV\\DATA");
    ASSERT_EQ(front.boxes.size(), 1u);
    EXPECT_EQ(front.boxes[0].text, c.text);
    EXPECT_EQ(front.boxes[0].caption, "Network Error");
    EXPECT_EQ(front.boxes[0].icon, static_cast<unsigned>(MB_ICONINFORMATION));
    EXPECT_EQ(front.beeps, 1);
  }
}

// The old password is there to show that the dialog replaces it. Escape comes first and must not
// close the dialog, so there is still only one prompt. "letmein!9" is cut to eight characters and
// turned to upper case, which gives "LETMEIN!".
TEST_F(Network, PasswordDialogTakesEightUpperCaseCharactersAndIgnoresEscape) {
  // The word in verbBuffer becomes part of the prompt: "for the Source path".
  std::snprintf(verbBuffer, sizeof verbBuffer, "Source");
  networkPassword.copy("OLD");
  front.escape_first = true;
  front.password = "letmein!9";  // nine typed: the field keeps eight
  ask_network_password(nullptr);
  EXPECT_EQ(front.password_prompts, 1);
  EXPECT_EQ(front.last_prompt, "Please enter your password\r     for the Source path:");
  EXPECT_STREQ(networkPassword.c_str(), "LETMEIN!");
}

TEST_F(Network, PasswordNeverShowsInTheWindowTree) {
  front.password = "HUSH";
  ask_network_password(nullptr);
  EXPECT_STREQ(networkPassword.c_str(), "HUSH");
  EXPECT_EQ(front.field_shown, "****");
  // The expected text must be in the dump, otherwise an empty dump would also pass the check that
  // the password is absent.
  EXPECT_NE(front.tree_dump.find("Vorlane Setup"), std::string::npos) << front.tree_dump;
  EXPECT_EQ(front.tree_dump.find("HUSH"), std::string::npos) << front.tree_dump;
}

// Starts from a password that is not empty, so the empty result can only come from the dialog.
TEST_F(Network, EmptyFieldGivesAnEmptyPassword) {
  networkPassword.copy("OLD");
  front.password = "";
  ask_network_password(nullptr);
  EXPECT_STREQ(networkPassword.c_str(), "");
}

// Only the first two characters decide: two backslashes alone are enough, while a pair further on,
// as in "C:\\", does not count.
TEST(NetworkPaths, TwoBackslashesMakeANetworkPath) {
  EXPECT_TRUE(is_network_path("\\\\SERVER\\SHARE"));
  EXPECT_TRUE(is_network_path("\\\\"));
  EXPECT_FALSE(is_network_path("\\SERVER\\SHARE"));
  EXPECT_FALSE(is_network_path("C:\\\\"));
  EXPECT_FALSE(is_network_path(""));
}

// ---------------------------------------------------------------------------
// Against a real server. The machine has A: to E: (diskette drives and C:),
// SERVER is the Samba server, GONE a server that does not answer.
class NetworkServer : public ::testing::Test {
 protected:
  // One server serves the whole suite, so what a test leaves in its folder would reach the next
  // one; SetUp therefore empties the folder each time.
  static void SetUpTestSuite() { server = new vrtest::SambaServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static vrtest::SambaServer* server;

  void SetUp() override {
    ASSERT_TRUE(server->ok()) << server->error();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(server->folder())) {
      std::filesystem::remove_all(entry, ignored);
    }
    std::filesystem::create_directories(server->folder() / "SUB");
    // The text is 13 bytes long, the size that a later directory search through the share expects.
    std::ofstream(server->folder() / "SUB" / "FILE.TXT") << "on the server";
    vrtest::MachineOptions options = vrtest::no_diskette();
    // The line for GONE has to come before "[drives]", which opens a new section. With B:, D: and
    // E: defined there, F: is the first free letter.
    options.extra_lines = server->machine_lines() + "GONE = VRUSER@127.0.0.1:9\n" +
                          "[drives]\nB = diskette 720K\nD = diskette 1.44M\nE = diskette 1.2M\n";
    machine = std::make_unique<vrtest::TestMachine>(options);
    ASSERT_TRUE(machine->ok()) << machine->error();
    hInstance = fe::begin_program(&vrlite_resources, 640, 480, 1u << 20);
    // Holds the right password from the start, so a test can connect without going through the
    // dialog.
    networkPassword.copy(server->password().c_str());
  }
  // Undone in the reverse order of SetUp: the program ends while the machine it runs on still
  // exists.
  void TearDown() override {
    fe::end_program();
    machine.reset();
  }

  // probe_drive counts from 1 for A:, so 'F' becomes 6. Only its success matters here, not whether
  // the drive is remote.
  static bool in_use(char letter) {
    bool remote = false;
    return dos::probe_drive(static_cast<unsigned>(letter - 'A' + 1), &remote) == 0;
  }

  // A pointer, because the options depend on the running server and are only known in SetUp.
  std::unique_ptr<vrtest::TestMachine> machine;
  fstest::BoxAnswers front;
};
vrtest::SambaServer* NetworkServer::server = nullptr;

TEST_F(NetworkServer, ShareTakesTheFirstFreeLetterAndIsFreedAgain) {
  for (char letter : {'A', 'B', 'C', 'D', 'E'}) ASSERT_TRUE(in_use(letter)) << letter;
  ASSERT_FALSE(in_use('F'));
  const char* first = connect_network_path(nullptr, "\\\\SERVER\\DATA");
  // The text of the box is shown to explain a failure; the check for an empty list avoids reading
  // a box that is not there.
  ASSERT_NE(first, nullptr) << (front.boxes.empty() ? "" : front.boxes[0].text);
  EXPECT_STREQ(first, "F:\\");
  EXPECT_STREQ(connectedShare.c_str(), "\\\\SERVER\\DATA");
  // GetDriveType counts from 0 for A:, so 5 is F:, unlike the numbers given to probe_drive.
  EXPECT_EQ(GetDriveType(5), DRIVE_REMOTE);
  char first_path[80];
  // Copied before the second connection, so the test does not rely on the returned text staying
  // unchanged. Disconnecting also needs a writable buffer, since it cuts the path in place.
  std::snprintf(first_path, sizeof first_path, "%s", first);

  // A second connection takes the next letter; the directory stands behind it.
  const char* second = connect_network_path(nullptr, "\\\\SERVER\\DATA\\SUB");
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second, "G:\\SUB");
  EXPECT_STREQ(connectedPath.c_str(), "G:\\SUB");
  dos::find_t found{};
  ASSERT_EQ(dos::_dos_findfirst("G:\\SUB\\*.TXT", 0, &found), 0u);
  EXPECT_STREQ(found.name, "FILE.TXT");
  EXPECT_EQ(found.size, 13u);

  char second_path[80];
  std::snprintf(second_path, sizeof second_path, "%s", second);
  EXPECT_EQ(disconnect_network_path(nullptr, second_path, "\\\\SERVER\\DATA\\SUB"), 0);
  EXPECT_STREQ(second_path, "G:");  // cut in place
  EXPECT_EQ(disconnect_network_path(nullptr, first_path, "\\\\SERVER\\DATA"), 0);
  EXPECT_FALSE(in_use('F'));
  EXPECT_FALSE(in_use('G'));
  EXPECT_TRUE(front.boxes.empty());
  // Freeing a letter that is no longer connected is reported.
  EXPECT_EQ(disconnect_network_path(nullptr, first_path, "\\\\SERVER\\DATA"), 1);
  ASSERT_EQ(front.boxes.size(), 1u);
  EXPECT_EQ(front.boxes[0].caption, "Network Error");
}

TEST_F(NetworkServer, RefusedConnectionsSayWhyAndKeepTheLetterFree) {
  struct Case {
    const char* path;
    const char* password;
    const char* text;
  };
  // A null password stands for the right one. The messages name only server and share:
  // "\\GONE\DATA\X" is reported as "\\GONE\DATA".
  const Case cases[] = {
      {"\\\\SERVER\\DATA\\SUB", "WRONG", "\\\\SERVER\\DATA\rInvalid password."},
      {"\\\\SERVER\\NOPE", nullptr, "\\\\SERVER\\NOPE\rNetwork name not found."},
      {"\\\\SERVER\\NOACCESS", nullptr, "\\\\SERVER\\NOACCESS\rAccess denied."},
      {"\\\\GONE\\DATA\\X", nullptr, "\\\\GONE\\DATA\rServer not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Set again for each case, or the wrong password of the first row would spoil the rows after
    // it.
    networkPassword.copy(c.password ? c.password : server->password().c_str());
    front.boxes.clear();
    EXPECT_EQ(connect_network_path(nullptr, c.path), nullptr);
    ASSERT_EQ(front.boxes.size(), 1u);
    EXPECT_EQ(front.boxes[0].text, c.text);
    EXPECT_EQ(front.boxes[0].caption, "Network Error");
    EXPECT_FALSE(in_use('F'));
  }
  // Then the right password connects.
  networkPassword.copy(server->password().c_str());
  // Connecting still works after four refusals and gets F:, so none of them kept the letter.
  const char* connected = connect_network_path(nullptr, "\\\\SERVER\\DATA\\SUB");
  ASSERT_NE(connected, nullptr);
  EXPECT_STREQ(connected, "F:\\SUB");
  char drive_path[80] = "F:\\SUB";
  EXPECT_EQ(disconnect_network_path(nullptr, drive_path, "\\\\SERVER\\DATA\\SUB"), 0);
}

TEST_F(NetworkServer, CheckPathChecksBehindTheShareAndDisconnects) {
  struct Case {
    const char* path;
    unsigned options;
    const char* password;  // typed into the dialog; null: no dialog expected
    int result;
    const char* text;      // the one box expected, or null
  };
  // Kept in a named string because the table stores pointers into it, which must stay valid for
  // the whole loop.
  const std::string right = server->password();
  // The order matters: the third row adds 0x100 to 0x1B and expects no dialog, so it needs the
  // right password still held from before. The wrong password comes last. Refused names are
  // reported with the full path, a failed connection with the share only.
  const Case cases[] = {
      {"\\\\SERVER\\DATA\\SUB", 0x1B, right.c_str(), PATH_OK, nullptr},
      {"\\\\SERVER\\DATA", 0x9F, right.c_str(), PATH_OK, nullptr},
      {"\\\\SERVER\\DATA\\SUB", 0x11B, nullptr, PATH_OK, nullptr},  // the password held
      {"\\\\SERVER\\DATA\\LONGDIRNAME1", 0x1B, right.c_str(), PATH_REFUSED,
       "\\\\SERVER\\DATA\\LONGDIRNAME1\rInvalid directory or file name."},
      {"\\\\SERVER\\DATA\\*.*", 0x9F, right.c_str(), PATH_REFUSED,
       "\\\\SERVER\\DATA\\*.*\rPath must not contain global\r   or wildcard characters (i.e. * or ?)"},
      {"\\\\SERVER\\DATA\\SUB", 0x1B, "NOTIT", PATH_NO_NETWORK, "\\\\SERVER\\DATA\rInvalid password."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.options));
    front.boxes.clear();
    front.password_prompts = 0;
    front.password = c.password ? c.password : "";
    std::snprintf(verbBuffer, sizeof verbBuffer, "Destination");
    EXPECT_EQ(check_path(nullptr, c.path, c.options), c.result);
    EXPECT_EQ(front.password_prompts, c.password ? 1 : 0);
    if (c.password) {
      EXPECT_EQ(front.last_prompt, "Please enter your password\r     for the Destination path:");
    }
    if (c.text) {
      ASSERT_EQ(front.boxes.size(), 1u);
      EXPECT_EQ(front.boxes[0].text, c.text);
    } else {
      // The streamed text is evaluated only when the check fails, and then there is a box to read.
      EXPECT_TRUE(front.boxes.empty()) << front.boxes[0].text;
    }
    // Holds for each row, whether the path was accepted, refused behind the share or never
    // connected.
    EXPECT_FALSE(in_use('F')) << "disconnected again";
  }
}

}  // namespace
