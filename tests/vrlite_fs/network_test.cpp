// Network paths: the messages of the redirector's errors, the password
// dialog (prompt, Escape, what the window tree shows of the password).
#include <gtest/gtest.h>

#include <string>

#include "platform/win/frontend.h"
#include "tests/support/test_machine.h"
#include "tests/vrlite_fs/box_answers.h"
#include "vrlite/app/app.h"
#include "vrlite/fs/network.h"

extern const win::res::ResourceTable vrlite_resources;

namespace {

namespace fe = win::frontend;

class Network : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.ok()) << machine.error();
    hInstance = fe::begin_program(&vrlite_resources, 640, 480, 1u << 20);
    networkPassword.clear();
  }
  void TearDown() override { fe::end_program(); }

  vrtest::TestMachine machine{vrtest::no_diskette()};
  fstest::BoxAnswers front;
};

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

TEST_F(Network, PasswordDialogTakesEightUpperCaseCharactersAndIgnoresEscape) {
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
  EXPECT_NE(front.tree_dump.find("Vorlane Setup"), std::string::npos) << front.tree_dump;
  EXPECT_EQ(front.tree_dump.find("HUSH"), std::string::npos) << front.tree_dump;
}

TEST_F(Network, EmptyFieldGivesAnEmptyPassword) {
  networkPassword.copy("OLD");
  front.password = "";
  ask_network_password(nullptr);
  EXPECT_STREQ(networkPassword.c_str(), "");
}

TEST(NetworkPaths, TwoBackslashesMakeANetworkPath) {
  EXPECT_TRUE(is_network_path("\\\\SERVER\\SHARE"));
  EXPECT_TRUE(is_network_path("\\\\"));
  EXPECT_FALSE(is_network_path("\\SERVER\\SHARE"));
  EXPECT_FALSE(is_network_path("C:\\\\"));
  EXPECT_FALSE(is_network_path(""));
}

}  // namespace
