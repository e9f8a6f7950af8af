// Whole installations from the distribution diskettes under the script front
// end: the usual run with its second diskette, a missing file answered with
// Retry, Ignore and Exit, F3 answered No and then Yes, a destination without
// room, and the groups Program Manager is asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/install.h"
#include "install/progman/progman.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/shell/progman/progman.h"
#include "platform/win/frontend.h"
#include "tests/support/test_machine.h"

extern const win::res::ResourceTable install_resources;

namespace {

namespace fs = std::filesystem;

machine::Program install_program() {
  machine::Program p{"install", WinMain, &install_resources};
  p.start = "A:\\";
  return p;
}

// The steps from the destination dialog's Continue to the end, once the
// first diskette is done: the second is asked for and put in.
const char* const second_disk =
    "window \"Setup needs the following disk\"\n"
    "expect 12 \"Vorlane Lite Disk 2 - Help\"\n"
    "expect 11 'A:\\'\n"
    "insert A: \"floppies/DISK2.IMG\"\n"
    "click \"OK\"\n";

class InstallFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_.ok()) << m_.error();
    for (const char* disk : {"DISK1.IMG", "DISK2.IMG"}) {
      fs::path from = fs::path(VR_BINARY_DIR) / "dist" / disk;
      ASSERT_TRUE(fs::exists(from)) << from << " is missing: build the dist target";
      fs::copy_file(from, m_.root() / "floppies" / disk, fs::copy_options::overwrite_existing);
    }
    ASSERT_EQ(machine::insert('A', "floppies/DISK1.IMG"), 0);
  }
  // Changes the setup script on the first diskette.
  void edit_script(const std::string& from, const std::string& to) {
    std::string text = read("A:\\VRLITE.INF");
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    dos::FILE* f = dos::fopen("A:\\VRLITE.INF", "wb");
    ASSERT_NE(f, nullptr);
    dos::fwrite(text.data(), 1, text.size(), f);
    dos::fclose(f);
  }
  static std::string read(const std::string& path) {
    std::string text;
    if (dos::FILE* f = dos::fopen(path.c_str(), "rb")) {
      char buffer[4096];
      std::size_t n;
      while ((n = dos::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      dos::fclose(f);
    }
    return text;
  }
  vrtest::RunResult run(const std::string& script) { return vrtest::run_program(install_program(), script); }

  vrtest::TestMachine m_{vrtest::no_diskette()};
};

TEST_F(InstallFlow, WholeInstallFromBothDiskettes) {
  // The files as they are on the diskettes, to compare with what lands.
  std::vector<std::string> disk1 = {"VRLITE.EXE", "README.TXT"}, disk2 = {"VRLITE.HLP", "UPGRADE.HLP"};
  std::vector<std::pair<std::string, dos::stat_t>> originals;
  std::vector<std::string> bytes;
  for (const std::string& f : disk1) {
    dos::stat_t st{};
    dos::_stat(("A:\\" + f).c_str(), &st);
    originals.emplace_back(f, st);
    bytes.push_back(read("A:\\" + f));
  }
  vrtest::RunResult r = run(std::string("window \"Vorlane Lite Setup\"\n"
                                        "expect 200 'C:\\VRLITE'\n"
                                        "click \"Continue\"\n") +
                            second_disk +
                            "window \"Program Manager\"\n"
                            "end 1\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  for (std::size_t i = 0; i < originals.size(); ++i) {
    std::string target = "C:\\VRLITE\\" + originals[i].first;
    EXPECT_EQ(m_.read(target), bytes[i]) << target;
    dos::stat_t st{};
    ASSERT_EQ(dos::_stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.date, originals[i].second.date) << target;
    EXPECT_EQ(st.time, originals[i].second.time) << target;
  }
  for (const std::string& f : disk2) EXPECT_EQ(m_.read("C:\\VRLITE\\" + f), read("A:\\" + f)) << f;
  // Program Manager's placement from the 640 x 480 screen, and the group it made.
  EXPECT_NE(m_.read("C:\\WINDOWS\\PROGMAN.INI").find("Window=64 48 576 384 1"), std::string::npos);
  EXPECT_EQ(shell::detail::received_commands(),
            (std::vector<std::string>{"[creategroup(Vorlane)]",
                                      "[additem(C:\\VRLITE\\VRLITE.EXE,\"Vorlane Lite\",C:\\VRLITE\\VRLITE.EXE,0)]",
                                      "[creategroup(Vorlane)]", "[exitprogman(1)]"}));
  EXPECT_NE(m_.read("C:\\WINDOWS\\VORLANE.GRP").find("Command=C:\\VRLITE\\VRLITE.EXE"), std::string::npos);
}

// A group without a marker is minimised, only the first marked group is
// activated, and an item line of three fields gets icon index 0.
TEST_F(InstallFlow, ExecuteStringsOfTheGroups) {
  edit_script("[progman.groups]\nVorlane, 1\n",
              "[progman.groups]\nTools\nVorlane, 1\nExtra, open\n\n"
              "[Tools]\n\"Read me\", README.TXT, x\n[Extra]\n\"Upgrade help\", UPGRADE.HLP,,7\n");
  vrtest::RunResult r = run(std::string("window \"Vorlane Lite Setup\"\nclick \"Continue\"\n") + second_disk +
                            "end 1\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(shell::detail::received_commands(),
            (std::vector<std::string>{
                "[creategroup(Tools)]",
                "[additem(C:\\VRLITE\\README.TXT,\"Read me\",C:\\VRLITE\\README.TXT,0)]",
                "[creategroup(Vorlane)]",
                "[additem(C:\\VRLITE\\VRLITE.EXE,\"Vorlane Lite\",C:\\VRLITE\\VRLITE.EXE,0)]",
                "[creategroup(Extra)]",
                "[additem(C:\\VRLITE\\UPGRADE.HLP,\"Upgrade help\",C:\\VRLITE\\UPGRADE.HLP,7)]",
                "[showgroup(Tools,2)]",
                "[creategroup(Vorlane)]",
                "[exitprogman(1)]",
            }));
}

TEST_F(InstallFlow, MissingFileRetryIgnoreAndExit) {
  ASSERT_EQ(dos::remove("A:\\README.TXT"), 0);
  const std::string until_error =
      "window \"Vorlane Lite Setup\"\n"
      "click \"Continue\"\n"
      "window \"Setup needs the following disk\"\n"
      "expect 12 \"Vorlane Lite Disk 1 - Program\"\n"
      "click \"Cancel\"\n"
      "window \"File Copy Error\"\n"
      "expect-has 100 \"File not found; unable to copy file\"\n"
      "expect-has 100 'A:\\README.TXT'\n";
  vrtest::RunResult r = run(until_error + "click \"Retry\"\n" + until_error.substr(until_error.find("window \"Setup")) +
                            "click \"Ignore\"\n" + second_disk + "end 1\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(m_.exists("C:\\VRLITE\\VRLITE.EXE"));
  EXPECT_FALSE(m_.exists("C:\\VRLITE\\README.TXT"));
  EXPECT_TRUE(m_.exists("C:\\VRLITE\\VRLITE.HLP"));
  EXPECT_TRUE(m_.exists("C:\\WINDOWS\\VORLANE.GRP"));

  m_.remove("C:\\WINDOWS\\VORLANE.GRP");
  m_.remove("C:\\VRLITE\\VRLITE.HLP");
  ASSERT_EQ(machine::insert('A', "floppies/DISK1.IMG"), 0);
  r = run(until_error + "click \"Exit\"\nend 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_FALSE(m_.exists("C:\\VRLITE\\VRLITE.HLP"));
  EXPECT_FALSE(m_.exists("C:\\WINDOWS\\VORLANE.GRP"));
}

TEST_F(InstallFlow, F3AnsweredNoThenYes) {
  vrtest::RunResult r = run(
      "when expect 4002 \"Copying Read me\" then key f3\n"
      "when expect 4002 \"Copying Upgrade help\" then key f3\n"
      "window \"Vorlane Lite Setup\"\n"
      "click \"Continue\"\n"
      "msgbox \"Application installation is not yet complete.\"\n"
      "click \"No\"\n" +
      std::string(second_disk) +
      "msgbox \"Are you sure you want to exit Install ?\"\n"
      "click \"Yes\"\n"
      "end 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(m_.exists("C:\\VRLITE\\README.TXT"));    // No: the copy went on
  EXPECT_TRUE(m_.exists("C:\\VRLITE\\VRLITE.HLP"));
  EXPECT_FALSE(m_.exists("C:\\VRLITE\\UPGRADE.HLP"));  // Yes: it stopped before this file
  EXPECT_FALSE(m_.exists("C:\\WINDOWS\\VORLANE.GRP"));
}

TEST_F(InstallFlow, TooLittleRoomAsksForTheDestinationAgain) {
  // The diskette in A: has about 1.4M free: less than the script now asks for.
  edit_script("minspace = 250000", "minspace = 1500000 bytes");
  vrtest::RunResult r = run(std::string("window \"Vorlane Lite Setup\"\n"
                                        "type 200 'A:\\VRLITE'\n"
                                        "click \"Continue\"\n"
                                        "msgbox \"Insufficent disk space on\"\n"
                                        "click \"OK\"\n"
                                        // The dialog opens again with the script's default.
                                        "window \"Vorlane Lite Setup\"\n"
                                        "expect 200 'C:\\VRLITE'\n"
                                        "click \"Continue\"\n") +
                            second_disk + "end 1\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(m_.exists("C:\\VRLITE\\VRLITE.EXE"));
}

// Program Manager's window: a tenth of the screen in from the left and top,
// as wide as leaves a tenth on the right and as high as leaves a fifth below.
TEST_F(InstallFlow, WindowPlacementFromTheScreenSize) {
  win::frontend::begin_program(&install_resources, 1024, 768, 4u << 20);
  SETPROGMANSIZE();
  win::frontend::end_program();
  EXPECT_NE(m_.read("C:\\WINDOWS\\PROGMAN.INI").find("Window=102 76 922 616 1"), std::string::npos)
      << m_.read("C:\\WINDOWS\\PROGMAN.INI");
}

// Without a diskette in A: the script is not found.
TEST_F(InstallFlow, ScriptNotFound) {
  ASSERT_EQ(machine::eject('A'), 0);
  vrtest::RunResult r = run("msgbox \"Cannot find the VRLITE.INF file\"\nclick \"OK\"\nend 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

}  // namespace
