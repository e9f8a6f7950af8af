// vrcheck on the other media a backup goes to: a directory of a host-folder
// drive, a folder of a real Samba share (its password read from standard
// input), and the diskette in a drive of the machine; progress on standard
// error for a longer set; and what it says to bad use.
#include <gtest/gtest.h>

#include "tests/support/samba_server.h"
#include "tests/vrcheck/vrcheck_test_util.h"

namespace vrchecktest {
namespace {

using butest::noise;
using butest::put;

// Both halves record the state of the set before vrcheck runs and compare it afterwards, since a
// check must only read: stamps and attributes for the directory, the bytes of the whole image for
// the diskette.
TEST(VrcheckMedia, ABackupInAHostFolderDirectoryAndTheDisketteInADrive) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\WORK\\PLAN.TXT", "the plan\r\n");
  put("C:\\WORK\\SUB\\DATA.BIN", noise(50000, 4));
  // No diskettes are asked for here, as the backup goes to a directory, so the returned list of
  // images is not used.
  back_up(m, "C:\\WORK", "", 0, "C:\\BACK");
  ASSERT_TRUE(m.exists("C:\\BACK\\WORK\\PLAN.TXT"));
  // Taken after the backup has finished, so that a difference found later can only come from the
  // check.
  const std::string set_before = facts_below("C:\\BACK\\"), source_before = facts_below("C:\\WORK\\");
  Checked r = vrcheck({"--json", "--machine", m.machine_file(), "C:\\BACK", "--against", "C:\\"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(facts_below("C:\\BACK\\"), set_before) << "the check changed a stamp or an attribute of the set";
  EXPECT_EQ(facts_below("C:\\WORK\\"), source_before) << "the check changed a stamp or an attribute of the source";
  EXPECT_NE(r.out.find("\"checked\": \"C:\\\\BACK\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"path\": \"\\\\WORK\\\\SUB\\\\DATA.BIN\", \"form\": \"plain\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"matches\": true"), std::string::npos);

  // A compressed backup on the diskette in A:, named by its drive.
  std::vector<std::string> disk = back_up(m, "C:\\WORK", "check 373 on\n", 1);
  const std::string before = slurp(disk[0]);
  Checked a = vrcheck({"--machine", m.machine_file(), "A:"});
  EXPECT_EQ(a.status, 0) << a.out << a.err;
  EXPECT_NE(a.out.find("compressed"), std::string::npos) << a.out;
  // Compared inside EXPECT_TRUE so that a failure does not print two whole binary images.
  EXPECT_TRUE(slurp(disk[0]) == before);
}

TEST(VrcheckMedia, ABackupOnASambaShare) {
  vrtest::SambaServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  vrtest::MachineOptions options;
  options.diskette = false;
  // These lines tell the machine of the server, so they must be in the options before the machine
  // is made.
  options.extra_lines = server.machine_lines();
  vrtest::TestMachine m(options);
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\WORK\\PLAN.TXT", std::string(30000, 'p'));
  put("C:\\WORK\\SUB\\DATA.BIN", noise(50000, 4));
  butest::settings(m, "\\\\SERVER\\DATA\\BACK", {"C:\\WORK"});
  // The password window comes up after the backup is started and before its closing message, so
  // the script has to answer the windows in this order.
  vrtest::RunResult run = butest::run(butest::start_backup("check 1220 on\ncheck 373 on\n") +
                                      "window \"Vorlane Setup\"\ntype 185 '" + server.password() +
                                      "'\nclick 20\nwindow \"Backup Completed\"\nclick 20\nwindow \"Backup Utility\"\n");
  ASSERT_EQ(run.exit_code, 0) << run.log;
  // The host's own path to \\SERVER\DATA\BACK\WORK\PLAN.TXT, which lets the test change the file
  // later without going through the machine.
  const fs::path plan = server.folder() / "BACK" / "WORK" / "PLAN.TXT";
  ASSERT_TRUE(fs::exists(plan));

  // The second argument becomes vrcheck's standard input; the newline ends the password.
  Checked r = vrcheck({"--json", "--machine", m.machine_file(), "\\\\SERVER\\DATA\\BACK", "--against", "C:\\"},
                      server.password() + "\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"form\": \"compressed\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"matches\": true"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find(server.password()), std::string::npos) << "the password is never shown";

  // A compressed file on the share cut short by another program.
  std::string file = slurp(plan);
  // The last five bytes hold the end of the compressed stream, so the decoder runs out of input
  // before it meets the end. Without --against the source plays no part, and this is the one
  // problem reported.
  spit(plan, file.substr(0, file.size() - 5));
  Checked cut = vrcheck({"--json", "--machine", m.machine_file(), "\\\\SERVER\\DATA\\BACK"}, server.password() + "\n");
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(problems(cut), Names{"stream-not-ended"}) << cut.out;

  // A wrong password is told, and the check does not start.
  Checked refused = vrcheck({"--machine", m.machine_file(), "\\\\SERVER\\DATA\\BACK"}, "WRONG\n");
  // Status 2 means that no check was made, unlike 1, which reports a fault found in a set that was
  // read.
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("cannot be connected"), std::string::npos) << refused.err;
}

TEST(VrcheckMedia, ProgressForALongerSetAndBadUse) {
  Folder f;
  // Five numbered diskettes of one small file each.
  for (int i = 1; i <= 5; ++i) {
    std::string image = (f.path / ("D" + std::to_string(i) + ".IMG")).string();
    ASSERT_EQ(vrtest::run_shell("mkfs.fat -C " + image + " 360").status, 0);
    // The number is in the marker's extension, .001 to .005, and a lone comma is a marker without
    // entries: no file runs on to another diskette. The "00" in front allows for one digit only,
    // so the loop cannot go past 9 as it stands.
    ASSERT_TRUE(mtools_write(image, "\\~BACKUP~.00" + std::to_string(i), ","));
    ASSERT_TRUE(mtools_write(image, "\\F" + std::to_string(i) + ".TXT", "file " + std::to_string(i)));
  }
  Checked five = vrcheck({"--images", f.path.string()});
  EXPECT_EQ(five.status, 0) << five.out << five.err;
  EXPECT_NE(five.err.find("vrcheck: diskette 1 of 5 (D1.IMG)\n"), std::string::npos) << five.err;
  EXPECT_NE(five.err.find("vrcheck: diskette 5 of 5 (D5.IMG)\n"), std::string::npos) << five.err;
  // Diskettes 4 and 5 are not missed, because no marker given here points to a further one.
  // Progress is silent at three and shown at five; where it begins between them is not tested.
  Checked three = vrcheck({(f.path / "D1.IMG").string(), (f.path / "D2.IMG").string(), (f.path / "D3.IMG").string()});
  EXPECT_EQ(three.status, 0);
  EXPECT_EQ(three.err, "") << "no progress for three diskettes";

  Checked help = vrcheck({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vrcheck"), std::string::npos);
  struct Case {
    std::vector<std::string> args;
    // A part of the message expected on standard error, not the whole of it.
    const char* says;
  };
  // An image that exists and checks whole, so that a row using it is refused for its other
  // argument alone.
  const std::string image = (f.path / "D1.IMG").string();
  // No row gives --machine, so each of these refusals has to come from the arguments themselves.
  const Case cases[] = {
      {{}, "no backup set given"},
      {{"--frobnicate", image}, "unknown option --frobnicate"},
      {{"--images", (f.path / "none").string()}, "is not a folder"},
      {{(f.path / "NONE.IMG").string()}, "does not exist"},
      {{image, "C:\\BACK"}, "images and a PATH of the machine together"},
      {{"C:\\A", "D:\\B"}, "one PATH at a time"},
      {{image, "--against", "/tmp"}, "--against takes a path of the machine"},
      {{image, "--against", "A:\\"}, "which --against cannot name"},
  };
  for (const Case& c : cases) {
    Checked r = vrcheck(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Nothing may reach standard output, where a caller would take it for a report.
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace vrchecktest
