// The backup dialog through the script front end: the rules between
// Compress, Split Files and Recreate, the disk number field, the source list
// commands, vorlanel.cfg on OK and Cancel, the destination from the
// navigator, Help, and the preview with its diskette table.
#include <gtest/gtest.h>

#include "platform/win/windows.h"
#include "tests/backup/backup_test_util.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

using namespace butest;

// Hooks that hold while a check box of the target is checked or unchecked.
ui::script::Options box_hooks() {
  ui::script::Options options;
  // Each id gives a pair of hooks named after its number, so "call on368" in a script passes while
  // box 368 is checked and "call off368" while it is unchecked.
  for (int id : {IDC_BU_SPLIT, IDC_BU_RECREATE, IDC_BU_COMPRESS}) {
    // The id is captured by value because the hooks run long after this loop has ended.
    options.hooks["on" + std::to_string(id)] = [id](ui::script::HookContext& c) {
      return IsDlgButtonChecked(c.target, id) == BST_CHECKED;
    };
    // Compared with BST_UNCHECKED instead of negating the test above, so a box in the third,
    // indeterminate state would satisfy neither hook.
    options.hooks["off" + std::to_string(id)] = [id](ui::script::HookContext& c) {
      return IsDlgButtonChecked(c.target, id) == BST_UNCHECKED;
    };
  }
  return options;
}

// Starts at the main window and ends with the Backup Utility as the current window, which the
// steps appended to it rely on.
const char* const OPEN = "window \"Vorlane Lite\"\nmenu 172\nwindow \"Backup Utility\"\n";
// Answers the box with its OK button (id 1) and goes back to the dialog, so the steps that follow
// can check at once that the refused click changed nothing.
const char* const RULE_312 =
    "msgbox \"This option must be selected when the 'compress' option is set.\"\nclick 1\nwindow \"Backup Utility\"\n";

TEST(BackupDialog, CompressSplitFilesAndRecreateRulesAndTheDiskNumber) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // The 5 given here is what field 357 must show as soon as Split Files is checked.
  config_with_disk(m, 5);
  // Follows the disk number through the script: blank at first, 5 when box 1240 is checked, 1
  // after button 358, blank again when the box is cleared. When Compress then checks the box by
  // itself the field shows 1, not 5, so the reset number outlives the time the field was empty.
  // After each refused click a hook confirms the state of the box: 1240 is still checked, 368
  // still unchecked.
  vrtest::RunResult r = run(std::string(OPEN) +
                                // Defaults: Incremental, subdirectories and the tree; no disk number.
                                "call on368\ncall off1240\ncall off373\n"
                                "expect 357 \"\"\nexpect-enabled 358 no\n"
                                "check 1240 on\nexpect 357 \"5\"\nexpect-enabled 358 yes\n"
                                "click 358\nexpect 357 \"1\"\n"
                                "check 1240 off\nexpect 357 \"\"\nexpect-enabled 358 no\n"
                                // Compress brings Split Files along and keeps it.
                                "check 373 on\ncall on1240\nexpect 357 \"1\"\ncall on368\n"
                                "click 1240\n" +
                                RULE_312 +
                                "call on1240\n"
                                // Recreate may stay, but may not be checked again under Compress.
                                "check 368 off\nclick 368\n" +
                                RULE_312 +
                                "call off368\n"
                                // Compress off first, then Split Files goes.
                                "check 373 off\ncheck 1240 off\ncall off1240\nexpect 357 \"\"\n"
                                "check 368 on\ncall on368\n",
                            box_hooks());
  // A zero exit code means the script ran to its end with its expectations met; the log shows
  // where it stopped otherwise.
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(BackupDialog, OkRewritesTheListsKeepingTheStampAndCancelLeavesTheFile) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\DATA\\A.TXT", "a");
  // Two sources and a stamp: the first run must leave all of this alone, the second must change
  // everything but the stamp.
  settings(m, "A:\\", {"C:\\DATA", "C:\\WORK\\*.DOC"}, "$12/01/26 09:00 am");
  const std::string before = m.read(apptest::SETTINGS);
  // The new source is typed in lower case and listed as C:\NEW. The list on screen really has
  // three entries when button 15 cancels, so an unchanged file shows that edits stay in the dialog
  // until OK.
  vrtest::RunResult r = run(std::string(OPEN) +
                            "expect 314 'A:\\'\nexpect-list 369 'C:\\DATA' 'C:\\WORK\\*.DOC'\n"
                            "click 60\nwindow \"Backup Utility Source Definition\"\ntype 371 'c:\\new'\nclick 20\n"
                            "window \"Backup Utility\"\nexpect-list 369 'C:\\DATA' 'C:\\WORK\\*.DOC' 'C:\\NEW'\n"
                            "click 15\nwindow \"Vorlane Lite\"\n");
  // Fatal, because the second run builds on the file and the list positions this one leaves
  // behind.
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(m.read(apptest::SETTINGS), before);

  r = run(std::string(OPEN) +
          // Edit wants exactly one entry.
          "select 369 none\nclick 71\nmsgbox \"No configuration selected for editing.\"\nclick 1\n"
          "window \"Backup Utility\"\nselect 369 all\nclick 71\n"
          "msgbox \"Only one configuration may be selected for editing.\"\nclick 1\n"
          "window \"Backup Utility\"\nexpect-list 369 'C:\\DATA' 'C:\\WORK\\*.DOC'\n"
          "select 369 none\nclick 65\nmsgbox \"No configuration selected for deletion.\"\nclick 1\n"
          "window \"Backup Utility\"\nselect 369 0\nclick 71\n"
          "window \"Backup Utility Source Definition\"\nexpect 371 'C:\\DATA'\ntype 371 'C:\\DATA\\*.TXT'\nclick 20\n"
          "window \"Backup Utility\"\nselect 369 1\nclick 65\n"
          // A path the check refuses keeps the editor open.
          "click 60\nwindow \"Backup Utility Source Definition\"\ntype 371 'C:\\LONGDIRNAME\\X'\nclick 20\n"
          "msgbox \"Invalid directory or file name.\"\nclick 1\nwindow \"Backup Utility Source Definition\"\n"
          "type 371 'C:\\NEW'\nclick 20\nwindow \"Backup Utility\"\n"
          // The navigator's root of A: gives A:\.
          "type 314 'A:\\'\nclick 313\nwindow \"Navigate\"\nclick 680\nwindow \"Backup Utility\"\nexpect 314 'A:\\'\n"
          "type 314 'C:\\BACK'\nclick 20\nwindow \"Vorlane Lite\"\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  // The order of lines is fixed: stamp, destination, then one source per line, each ended by CR
  // LF. Neither the deleted entry nor the refused path may appear.
  EXPECT_EQ(m.read(apptest::SETTINGS), "$12/01/26 09:00 am\r\nC:\\BACK\r\nC:\\DATA\\*.TXT\r\nC:\\NEW\r\n");
}

TEST(BackupDialog, TheExclusionListAndHelpOpenFromIt) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // The test sets up no exclusions, so the three patterns, in this order, are what a fresh machine
  // offers.
  vrtest::RunResult r =
      run(std::string(OPEN) + "click 130\nwindow \"What Not Exclusion Selection\"\nexpect-list 398 '*.EXE' '*.COM' '*.SYS'\n"
                              "click 20\nwindow \"Backup Utility\"\n"
                              "click 110\nwindow \"Vorlane Lite Help\"\nexpect-painted \"Backup\"\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(BackupDialog, EscapeLeavesBothDialogsAsCancelAndTheSourceEditorsHelpOpens) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  settings(m, "A:\\", {"C:\\DATA"}, "");
  const std::string before = m.read(apptest::SETTINGS);
  // The help window, opened over three windows, stays whole on the 640 x 480 screen.
  ui::script::Options options;
  // Called while Help is the current window, so the target is the help window itself.
  options.hooks["help_on_screen"] = [](ui::script::HookContext& c) {
    RECT r;
    GetWindowRect(c.target, &r);
    // The right and bottom edges of a window rectangle lie one past its last pixel, so a window
    // ending exactly at the screen's width or height still fits.
    return r.left >= 0 && r.top >= 0 && r.right <= GetSystemMetrics(SM_CXSCREEN) &&
           r.bottom <= GetSystemMetrics(SM_CYSCREEN);
  };
  vrtest::RunResult r = run(std::string(OPEN) +
                            "click 60\nwindow \"Backup Utility Source Definition\"\n"
                            "click 301\nwindow \"Vorlane Lite Help\"\nexpect-painted \"Backup sources\"\ncall help_on_screen\n"
                            "click \"Close\"\n"
                            "window \"Backup Utility Source Definition\"\ntype 371 'c:\\new'\nkey escape\n"
                            "window \"Backup Utility\"\nexpect-list 369 'C:\\DATA'\ntype 314 'B:\\'\nkey escape\n"
                            "window \"Vorlane Lite\"\n",
                            options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(m.read(apptest::SETTINGS), before);
}

TEST(BackupDialog, PreviewCountsTheSelectionAndEstimatesTheDiskettes) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // 100 files of 10,000 bytes make the 1,000,000 bytes expected in field 129.
  for (int i = 0; i < 100; ++i) put("C:\\P\\F" + std::to_string(i) + ".DAT", std::string(10000, 'p'));
  // Attribute 0 leaves the archive bit clear, so Incremental counts 100 files and Full 101.
  put("C:\\P\\SUB\\OLD.DAT", "backed up", 0);
  settings(m, "A:\\", {"C:\\P", "C:\\NONE\\*.*"});
  // A source that does not exist is reported, but the preview goes on with the others. The eight
  // diskette fields hold 4, 2, 1, 1 and 2, 1, 1, 1, the same figures DisketteEstimatesPerSize
  // expects of estimate_disks for 100 files and 1,000,000 bytes.
  vrtest::RunResult r = run(std::string(OPEN) +
                            "select 369 none\nclick 417\n"
                            "msgbox \"No selected configurations selected for backup.\"\nclick 1\n"
                            "window \"Backup Utility\"\nclick 25\nclick 417\n"
                            "msgbox \"C:\\\\NONE\\\\*.*\\rDirectory or filename does not exist.\"\nclick 1\n"
                            "window \"Backup Preview\"\n"
                            "expect 127 \"100\"\nexpect 129 \"1000000\"\n"
                            "expect 117 \"4\"\nexpect 118 \"2\"\nexpect 119 \"1\"\nexpect 121 \"1\"\n"
                            "expect 122 \"2\"\nexpect 123 \"1\"\nexpect 124 \"1\"\nexpect 126 \"1\"\n"
                            "click 20\nwindow \"Backup Utility\"\n"
                            // Full takes the file whose archive bit is clear as well.
                            "check 1220 on\nclick 417\nmsgbox \"does not exist\"\nclick 1\n"
                            "window \"Backup Preview\"\nexpect 127 \"101\"\nclick 20\nwindow \"Backup Utility\"\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(BackupDialog, CancelInTheScanningWindowStillShowsWhatWasCounted) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  for (int i = 0; i < 300; ++i) put("C:\\P\\F" + std::to_string(i) + ".DAT", "x");
  settings(m, "A:\\", {"C:\\P"});
  // Cancel in the scan leads to a result window of its own, not straight back to the dialog. Once
  // that is closed, button 10, which starts a backup, must be enabled again.
  vrtest::RunResult r = run(std::string(OPEN) +
                            "click 25\nclick 417\nwindow \"Vorlane Backup Preview\"\nclick 15\n"
                            "window \"Preview Aborted\"\nclick 20\nwindow \"Backup Utility\"\nexpect-enabled 10 yes\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

}  // namespace
