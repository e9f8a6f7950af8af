// The whole way as the programs run on a machine, each in its own process:
// install from the distribution diskettes, its Program Manager item starting
// the installed vrlite, and Program Manager started again later on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/host_shell.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// vrlite started from the item backs up C:\DATA onto a blank diskette, then ends.
const char* const backup_script =
    "window \"Vorlane Lite\"\n"
    "menu 172\n"
    "window \"Backup Utility\"\n"
    "click 25\n"
    "click 10\n"
    "msgbox \"Please insert a disk into drive A:.\"\n"
    "insert A: \"floppies/BLANK.IMG\"\n"
    "click 1\n"
    "window \"Backup Completed\"\n"
    "expect 411 \"2\"\n"
    "click 20\n"
    "window \"Backup Utility\"\n"
    "click 15\n"
    "window \"Vorlane Lite\"\n"
    "menu 125\n"
    "end 0\n";

// vrlite started from the item: its main window with the panel, then Exit.
const char* const vrlite_script =
    "window \"Vorlane Lite\"\n"
    "expect-painted \"LAST BACKUP\"\n"
    "menu 125\n"
    "end 0\n";

TEST(InstallLaunch, InstallThenTheItemStartsVrliteWhichBacksUp) {
  vrtest::TestMachine m(vrtest::file_only("A = floppies/DISK1.IMG\n"));
  ASSERT_TRUE(m.ok()) << m.error();
  for (const char* disk : {"DISK1.IMG", "DISK2.IMG"})
    fs::copy_file(fs::path(VR_BINARY_DIR) / "dist" / disk, m.root() / "floppies" / disk);
  write(m.root() / "install.vrs",
        "window \"Vorlane Lite Setup\"\n"
        "click \"Continue\"\n"
        "window \"Setup needs the following disk\"\n"
        "insert A: \"floppies/DISK2.IMG\"\n"
        "click \"OK\"\n"
        "end 1\n"
        "window \"Program Manager\"\n"
        "key enter\n");
  // What the installed vrlite backs up: its settings wait in the directory it goes to.
  fs::create_directories(m.root() / "c" / "DATA");
  write(m.root() / "c" / "DATA" / "LETTER.TXT", "Dear diary,\r\n");
  write(m.root() / "c" / "DATA" / "SUMS.TXT", "1 + 1 = 2\r\n");
  write(m.root() / "c" / "VRLITE" / "VORLANEL.CFG", "A:\\\r\nC:\\DATA\r\n");
  std::string blank = (m.root() / "floppies" / "BLANK.IMG").string();
  ASSERT_EQ(vrtest::run_shell("mformat -C -f 1440 -i " + blank + " ::").status, 0);
  write(m.root() / "vrlite.vrs", backup_script);
  std::string bin = VR_BINARY_DIR;
  vrtest::Shell r = vrtest::run_shell(bin + "/install --machine " + m.machine_file() + " --script " +
                                      (m.root() / "install.vrs").string() + " --child-script vrlite=" +
                                      (m.root() / "vrlite.vrs").string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("vrlite ended with exit code 0"), std::string::npos) << r.out;
  // vrlite ran in the directory it was installed into, and its backup is on the diskette.
  EXPECT_TRUE(m.exists("C:\\VRLITE\\VORLANE.CFG"));
  EXPECT_TRUE(m.exists("C:\\WINDOWS\\VORLANE.GRP"));
  EXPECT_EQ(vrtest::run_shell("mtype -i " + blank + " ::/DATA/SUMS.TXT").out, "1 + 1 = 2\r\n");
  EXPECT_TRUE(vrtest::fsck_clean(blank));
  write(m.root() / "vrlite.vrs", vrlite_script);

  // Later: Program Manager on its own shows the group, and the item starts vrlite again.
  m.remove("C:\\VRLITE\\VORLANE.CFG");
  write(m.root() / "progman.vrs", "window \"Program Manager\"\nkey enter\n");
  r = vrtest::run_shell(bin + "/progman --machine " + m.machine_file() + " --script " +
                        (m.root() / "progman.vrs").string() + " --child-script vrlite=" +
                        (m.root() / "vrlite.vrs").string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("vrlite ended with exit code 0"), std::string::npos) << r.out;
  EXPECT_TRUE(m.exists("C:\\VRLITE\\VORLANE.CFG"));
}

}  // namespace
