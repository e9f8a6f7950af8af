// check_path over a machine made for the test (C: a host folder, A: an empty
// diskette drive, no other drive): each option bit with the messages it
// gives, the drive notice, the order of the checks, and the held network
// password. Network connections are in network_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/frontend.h"
#include "tests/support/test_machine.h"
#include "tests/vrlite_fs/box_answers.h"
#include "vrlite/app/app.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/path_check.h"

extern const win::res::ResourceTable vrlite_resources;

namespace {

namespace fe = win::frontend;

const char* const DRIVE_TEXT = "\rDrive must be a valid DOS drive (i.e. C:\\...)";
const char* const NAME_TEXT = "\rInvalid directory or file name.";
const char* const WILDCARD_TEXT = "\rPath must not contain global\r   or wildcard characters (i.e. * or ?)";
const char* const BACKSLASH_TEXT = "\rPath must not end with a backslash (\\)";
const char* const NOTICE_Q =
    "Drive Q: is not available at this time.  This may be a networked drive that is not logged to at this "
    "time.  You may leave it as is, select another drive, or enter a UNC path identifier.";

class PathCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.ok()) << machine.error();
    hInstance = fe::begin_program(&vrlite_resources, 640, 480, 1u << 20);
  }
  void TearDown() override { fe::end_program(); }

  vrtest::TestMachine machine{vrtest::no_diskette()};
  fstest::BoxAnswers front;
};

struct Case {
  const char* path;
  unsigned options;
  int result;
  const char* message;  // the text after the path, or null for no box
};

TEST_F(PathCheck, EachOptionRefusesWithItsMessage) {
  const Case cases[] = {
      // The root alone passes both backslash rules; a longer path ending in one does not.
      {"C:\\", CHECK_NAMES | NO_TRAILING_BACKSLASH, PATH_OK, nullptr},
      {"C:\\DATA\\", NO_TRAILING_BACKSLASH, PATH_REFUSED, BACKSLASH_TEXT},
      {"C:\\DATA\\", CHECK_NAMES, PATH_REFUSED, BACKSLASH_TEXT},
      {"C:\\DATA\\", NEED_ROOT | NEED_DRIVE, PATH_OK, nullptr},
      // Names behind a backslash: 8.3, a second point counting in the extension.
      {"C:\\LONGDIRNAME\\X", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\DIR.EXTN", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\A.B.C", CHECK_NAMES, PATH_OK, nullptr},
      {"C:\\A.B.CD", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\ABCDEFGH.TXT\\ABCDEFGH", CHECK_NAMES, PATH_OK, nullptr},
      {"C:\\ABCDEFGHI.TXT", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\DATA\\ABCDEFGHI", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\.X", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},          // a point right after a backslash
      {"C:\\A.B\\.X", CHECK_NAMES, PATH_OK, nullptr},            // only the path's first point counts there
      {"C:\\A+B", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\DIR\\A,B", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\DIR\\A\"B", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\DIR\\A|B.TXT", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\DIR\\A:B", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\DIR\\A/B", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\DIR\\A[1]", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"C:\\DIR\\*.*", CHECK_NAMES, PATH_OK, nullptr},           // wildcards are names too
      {"C:\\DIR\\*.*", NO_WILDCARDS, PATH_REFUSED, WILDCARD_TEXT},
      {"C:\\DIR\\FILE?.TXT", 0x9F, PATH_REFUSED, WILDCARD_TEXT},
      // A path without a backslash is one name of up to 13 characters.
      {"ABCDEFGHIJKLM", CHECK_NAMES, PATH_OK, nullptr},
      {"ABCDEFGHIJKLMN", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"*.BAK", CHECK_NAMES, PATH_OK, nullptr},
      {".BAK", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"NAME.ABCD", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"ABCDEFGHI.TXT", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      {"A=B", CHECK_NAMES, PATH_REFUSED, NAME_TEXT},
      // The drive: "X:" for NEED_DRIVE, "X:\" for NEED_ROOT.
      {"A:X", NEED_DRIVE | NEED_ROOT, PATH_REFUSED, DRIVE_TEXT},  // from the root check
      {"A:X", NEED_DRIVE, PATH_OK, nullptr},
      {"DATA", NEED_DRIVE, PATH_REFUSED, DRIVE_TEXT},
      {"", NEED_ROOT, PATH_REFUSED, DRIVE_TEXT},
      {"A:\\", 0x1B, PATH_OK, nullptr},                           // an empty diskette drive is still a drive
      {"\\\\SERVER\\SHARE\\DIR", NEED_DRIVE | CHECK_NAMES, PATH_REFUSED, DRIVE_TEXT},
      // The first refusal ends the check: the drive before the wildcards, they before the backslash.
      {"C*\\", 0x8F, PATH_REFUSED, DRIVE_TEXT},
      {"C:\\*\\", 0x8F, PATH_REFUSED, WILDCARD_TEXT},
      {"C:\\LONGDIRNAME\\", 0x0F, PATH_REFUSED, BACKSLASH_TEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " options " + std::to_string(c.options));
    front.boxes.clear();
    front.beeps = 0;
    EXPECT_EQ(check_path(nullptr, c.path, c.options), c.result);
    if (c.message == nullptr) {
      EXPECT_TRUE(front.boxes.empty()) << front.boxes.front().text;
      continue;
    }
    ASSERT_EQ(front.boxes.size(), 1u);
    EXPECT_EQ(front.boxes[0].text, std::string(c.path) + c.message);
    EXPECT_EQ(front.boxes[0].icon, static_cast<unsigned>(MB_ICONINFORMATION));
    EXPECT_EQ(front.boxes[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(front.beeps, 1);
  }
}

TEST_F(PathCheck, MissingDriveAsksAndOkGoesOnWithTheOtherChecks) {
  struct NoticeCase {
    const char* path;
    unsigned options;
    const char* answer;
    int result;
    const char* then;  // a message after the notice, or null
  };
  const NoticeCase cases[] = {
      {"Q:\\DATA", 0x0B, "OK", PATH_OK, nullptr},
      {"Q:\\DATA", 0x0B, "Cancel", PATH_REFUSED, nullptr},
      {"Q:\\DATA\\", 0x0F, "OK", PATH_REFUSED, BACKSLASH_TEXT},
      {"Q:X", NEED_DRIVE | NEED_ROOT, "OK", PATH_REFUSED, DRIVE_TEXT},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.answer);
    front.boxes.clear();
    front.answers = {c.answer};
    EXPECT_EQ(check_path(nullptr, c.path, c.options), c.result);
    ASSERT_EQ(front.boxes.size(), c.then ? 2u : 1u);
    EXPECT_EQ(front.boxes[0].caption, "Notice");
    EXPECT_EQ(front.boxes[0].text, NOTICE_Q);
    EXPECT_EQ(front.boxes[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    if (c.then) {
      EXPECT_EQ(front.boxes[1].text, std::string(c.path) + c.then);
    }
  }
  // Without a drive or root option the drive is not looked at.
  front.boxes.clear();
  EXPECT_EQ(check_path(nullptr, "Q:\\DATA", CHECK_NAMES), PATH_OK);
  EXPECT_TRUE(front.boxes.empty());
}

TEST_F(PathCheck, PathIsReadNotChangedAndTheCursorComesBack) {
  char path[] = "C:\\DATA\\";
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(arrow);
  EXPECT_EQ(check_path(nullptr, path, 0x0F), PATH_REFUSED);
  EXPECT_STREQ(path, "C:\\DATA\\");
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(check_path(nullptr, "C:\\DATA", 0x0F), PATH_OK);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(PathCheck, NonNetworkPathClearsTheHeldPasswordOnlyWithAllowNetwork) {
  networkPassword.copy("SECRET");
  EXPECT_EQ(check_path(nullptr, "C:\\DATA", 0x0B), PATH_OK);
  EXPECT_STREQ(networkPassword.c_str(), "SECRET");
  EXPECT_EQ(check_path(nullptr, "C:\\DATA", 0x1B), PATH_OK);
  EXPECT_STREQ(networkPassword.c_str(), "");
}

TEST_F(PathCheck, PathLongerThanAnyBufferIsRefused) {
  std::string path = "C:\\" + std::string(200, 'A');
  EXPECT_EQ(check_path(nullptr, path.c_str(), 0), PATH_REFUSED);
  ASSERT_EQ(front.boxes.size(), 1u);
  EXPECT_EQ(front.boxes[0].text, path.substr(0, 127) + NAME_TEXT);
}

}  // namespace
