// The Move dialog's other commands through the script front end: Preview
// (a pattern without a match, and a count inside the date window), the
// Source and Dest. buttons with the navigator, Help; and moves across a real
// Samba server, checked with smbclient.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/move/move_test_util.h"
#include "tests/support/host_files.h"
#include "tests/support/samba_server.h"
#include "tests/support/share_steps.h"

namespace {

using vrtest::host_read;
using vrtest::host_write;

using namespace movetest;

// The preview's result: its files and bytes, then back to the dialog.
std::string preview_result(const std::string& files, const std::string& bytes) {
  return "window \"Move Preview\"\nexpect 127 \"" + files + "\"\nexpect 129 \"" + bytes +
         "\"\nclick 20\nwindow \"Move Utility\"\n";
}

TEST(MoveDialog, PreviewOfAPatternWithoutAMatchSaysSoAndCountsNothing) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\DATA\\A.TXT", "a");
  vrtest::RunResult r = run(std::string(OPEN) + "type 1105 'C:\\DATA\\*.XYZ'\nclick 417\n" +
                            "msgbox \"C:\\\\DATA\\\\*.XYZ\\rDirectory or filename does not exist.\"\nclick 1\n" +
                            preview_result("0", "0") + "click 15\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(MoveDialog, PreviewCountsWhatStartWouldMoveAndMovesNothing) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  const unsigned noon = dos::pack_time(12, 0, 0);
  enginetest::put_file("C:\\DATA\\OLD.TXT", std::string(100, 'o'), 0, dos::pack_date(1993, 1, 5), noon);
  enginetest::put_file("C:\\DATA\\SUB\\OLD.BIN", std::string(1000, 'b'), 0, dos::pack_date(1993, 1, 6), noon);
  enginetest::put_file("C:\\DATA\\NEW.TXT", std::string(10, 'n'), 0, dos::pack_date(1994, 1, 5), noon);
  // Older than 01/01/94: the two files of 1993, the one below SUB only with
  // its subdirectories.
  const std::string older = "type 1010 '1'\ntype 1015 '1'\ntype 1020 '94'\n";
  vrtest::RunResult r =
      run(std::string(OPEN) + "type 1105 'C:\\DATA'\n" + older + "click 417\n" + preview_result("2", "1100") +
          "check 1000 off\nclick 417\n" + preview_result("1", "100") + "click 15\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(enginetest::tree("C:\\DATA\\").size(), 4u);
}

TEST(MoveDialog, SourceAndDestButtonsFillTheirFieldsAndHelpOpensTheMoveTopic) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\DATA\\A.TXT", "a");
  enginetest::put_directory("C:\\BACK");
  // The source takes what the navigator gives; the destination only its
  // directory, a drive root keeping its backslash.
  vrtest::RunResult r = run(std::string(OPEN) +
                            "type 1105 'C:\\DATA'\nclick 1115\nwindow \"Navigate\"\nclick 680\n"
                            "window \"Move Utility\"\nexpect 1105 \"C:\\\\DATA\\\\*.*\"\n"
                            "type 1110 'C:\\BACK'\nclick 1120\nwindow \"Navigate\"\nclick 680\n"
                            "window \"Move Utility\"\nexpect 1110 \"C:\\\\BACK\"\n"
                            "type 1110 'C:\\'\nclick 1120\nwindow \"Navigate\"\nclick 680\n"
                            "window \"Move Utility\"\nexpect 1110 \"C:\\\\\"\n"
                            // A date field takes two characters.
                            "type 1010 '123'\nexpect 1010 \"12\"\ntype 1055 '5959'\nexpect 1055 \"59\"\n"
                            "click 110\nwindow \"Vorlane Lite Help\"\nexpect-painted \"Move\"\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(MoveNetwork, AHostFolderOntoAShare) {
  vrtest::SambaServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  vrtest::MachineOptions options = vrtest::no_diskette();
  options.extra_lines = server.machine_lines();
  vrtest::TestMachine m(options);
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\WORK\\PLAN.TXT", "the plan\r\n");
  put("C:\\WORK\\SUB\\DATA.BIN", noise(50000, 4));
  vrtest::RunResult r = run(start_move("C:\\WORK", "\\\\SERVER\\DATA\\BACK") + vrtest::password_steps(server) +
                            CONFIRM + report("Move Complete", "2", "50010") + "click 15\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(host_read(server.folder() / "BACK" / "WORK" / "PLAN.TXT"), "the plan\r\n");
  EXPECT_TRUE(host_read(server.folder() / "BACK" / "WORK" / "SUB" / "DATA.BIN") == noise(50000, 4));
  EXPECT_FALSE(enginetest::exists("C:\\WORK"));
  std::string listing;
  EXPECT_EQ(server.smbclient("cd BACK\\WORK; ls; cd SUB; ls", &listing), 0);
  EXPECT_NE(listing.find("PLAN.TXT"), std::string::npos) << listing;
  EXPECT_NE(listing.find("DATA.BIN"), std::string::npos) << listing;
  EXPECT_NE(listing.find("50000"), std::string::npos) << listing;
  EXPECT_TRUE(vrtest::no_share_connected());
}

TEST(MoveNetwork, AShareFolderOntoADisketteKeepsTheSourcePassword) {
  vrtest::SambaServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  vrtest::MachineOptions options;
  options.extra_lines = server.machine_lines();
  vrtest::TestMachine m(options);
  ASSERT_TRUE(m.ok()) << m.error();
  host_write(server.folder() / "REPORTS" / "JAN.TXT", "january\r\n");
  host_write(server.folder() / "REPORTS" / "DEEP" / "FEB.BIN", noise(70000, 2));
  // The destination's check comes after the source's password was typed:
  // the source is still connected with it.
  vrtest::RunResult r = run(start_move("\\\\SERVER\\DATA\\REPORTS", "A:\\") + vrtest::password_steps(server) + CONFIRM +
                            report("Move Complete", "2", "70009") + "click 15\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  std::string image = m.diskette_image('A');
  EXPECT_EQ(mtools_read(image, "\\REPORTS\\JAN.TXT"), "january\r\n");
  EXPECT_TRUE(mtools_read(image, "\\REPORTS\\DEEP\\FEB.BIN") == noise(70000, 2));
  EXPECT_TRUE(vrtest::fsck_clean(image));
  EXPECT_FALSE(std::filesystem::exists(server.folder() / "REPORTS"));
  EXPECT_TRUE(vrtest::no_share_connected());
}

}  // namespace
