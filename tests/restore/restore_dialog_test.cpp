// The Restore Utility dialog: its short form with the last backup's record,
// the user-defined form, the checks before Start and their messages, the
// navigator for the two paths, Help, and how a run ends.
#include <gtest/gtest.h>

#include "tests/compress/job_program.h"
#include "tests/restore/restore_test_util.h"
#include "vrlite/restore/restore.h"

namespace resttest {
namespace {

namespace fe = win::frontend;

// A backup of C:\DATA with its tree recreated in C:\BACK, as the Backup
// utility would have left it, and its record in vorlanel.cfg.
Files backed_up_tree(const vrtest::TestMachine& m) {
  Files tree = {{"\\A.TXT", "top\r\n"}, {"\\SUB\\B.TXT", "below\r\n"}};
  put_files(m, "C:\\BACK\\DATA", tree);
  m.write(apptest::SETTINGS, "$12/01/93 09:00 am\r\nC:\\BACK\r\nC:\\DATA\r\nC:\\WORK\\*.DOC\r\n");
  return tree;
}

TEST(RestoreDialog, OpensShortWithTheLastBackupAndGrowsForUserPaths) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  backed_up_tree(m);
  RECT short_form{}, full_form{};
  ui::script::Options options;
  auto size_into = [](RECT& out) {
    return [&out](ui::script::HookContext& c) {
      out = fe::window_info(c.target).rect;
      return true;
    };
  };
  options.hooks["short"] = size_into(short_form);
  options.hooks["full"] = size_into(full_form);
  vrtest::RunResult r = run_vrlite(std::string(OPEN_RESTORE) + R"(
    call short
    expect 341 'C:\BACK'
    expect-list 315 'C:\DATA' 'C:\WORK\*.DOC'
    expect 336 "0"
    expect-enabled 347 no
    expect-enabled 348 no
    expect-enabled 322 no
    click "Select All"
    expect 336 "2"
    click "Unsel. All"
    expect 336 "0"
    select 315 1
    expect 336 "1"
    click "User Defined..."
    call full
    expect-enabled 347 yes
    expect-enabled 348 yes
    expect-enabled 329 yes
    expect-enabled 55 no
    expect 329 "&Include Subdirectories"
  )" + CLOSE_RESTORE, options);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(short_form.left, full_form.left);
  EXPECT_EQ(short_form.top, full_form.top);
  EXPECT_LT(short_form.bottom - short_form.top, full_form.bottom - full_form.top);
  EXPECT_LT(short_form.right - short_form.left, full_form.right - full_form.left);
}

TEST(RestoreDialog, StartSaysWhatIsMissingAndKeepsTheDialogIdle) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // Without a last-backup record there is nothing to choose.
  vrtest::RunResult r = run_vrlite(std::string(OPEN_RESTORE) + R"(
    expect 341 ""
    expect-list 315
    click "Start"
    msgbox "No selected configurations or\ruser defined paths to restore."
    click "OK"
  )" + CLOSE_RESTORE);
  ASSERT_EQ(r.exit_code, 0) << r.log;

  backed_up_tree(m);
  // The field to correct has the focus and its whole text selected.
  ui::script::Options options;
  for (int field : {347, 348}) {
    options.hooks["focus" + std::to_string(field)] = [field](ui::script::HookContext& c) {
      HWND edit = GetDlgItem(c.target, field);
      fe::WindowInfo info = fe::window_info(edit);
      EXPECT_EQ(fe::focus_window(), edit);
      EXPECT_EQ(info.sel_start, 0);
      EXPECT_EQ(info.sel_end, static_cast<int>(info.text.size()));
      return true;
    };
  }
  r = run_vrlite(std::string(OPEN_RESTORE) + R"(
    click "User Defined..."
    # Both fields empty: configuration mode, with nothing selected.
    click "Start"
    msgbox "No selected configurations or\ruser defined paths to restore."
    click "OK"
    window "Restore Utility"
    # User paths while a configuration is selected.
    select 315 0
    type 347 'C:\BACK'
    type 348 'C:\RESTORE'
    click "Start"
    msgbox "Please unselect all restore configurations to perform the user defined restore."
    click "OK"
    window "Restore Utility"
    click "Unsel. All"
    # The same path twice.
    type 348 'C:\BACK'
    click "Start"
    msgbox "Source and Destination paths must not be equal"
    click "OK"
    window "Restore Utility"
    call focus347
    # A target the path check refuses is selected for correcting.
    type 348 'C:\RESTORE\'
    click "Start"
    msgbox "Path must not end with a backslash"
    click "OK"
    window "Restore Utility"
    call focus348
    expect-enabled 10 yes
  )" + CLOSE_RESTORE, options);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_FALSE(m.exists("C:\\RESTORE"));
}

TEST(RestoreDialog, WithBothUserFieldsEmptyTheConfigurationIsRestoredWithItsSubdirectories) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Files tree = backed_up_tree(m);
  // The check box counts only for a user-defined restore.
  vrtest::RunResult r = run_vrlite(std::string(OPEN_RESTORE) + R"(
    click "User Defined..."
    check 329 off
    select 315 0
    click "Start"
    msgbox "Please insert the next disk to restore into drive  C and press <OK> to continue."
    click "Cancel"
  )" + completed("Restore Complete", 2, bytes_of(tree)) + CLOSE_RESTORE);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(holds_exactly("C:\\DATA", tree));
}

TEST(RestoreDialog, TheNavigatorFillsTheUserPaths) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  backed_up_tree(m);
  std::filesystem::create_directories(m.host_path("C:\\RESTORE"));
  // Dest.: directories only, the directory itself without a trailing
  // backslash, as Start's check wants it. Source: a pattern of files.
  vrtest::RunResult r = run_vrlite(std::string(OPEN_RESTORE) + R"(
    click "User Defined..."
    type 348 'C:\RESTORE'
    click "Dest."
    window "Navigate"
    expect-enabled 670 no
    click "OK"
    window "Restore Utility"
    expect 348 'C:\RESTORE'
    type 347 'C:\BACK\DATA\*.TXT'
    click "Source"
    window "Navigate"
    expect-enabled 670 yes
    expect-list 670 'a.txt'
    click "OK"
    window "Restore Utility"
    expect 347 'C:\BACK\DATA\*.TXT'
    click "Help"
    window "Vorlane Lite Help"
    expect-painted "Restore"
  )");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

// The completion dialog that Restore and Move share: the caption is the
// record's, and it chooses the label of the byte line.
TEST(RestoreCompletion, TheCaptionNamesTheRunAndChoosesTheByteLine) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  struct Case {
    const char* caption;
    const char* label;
  };
  const Case cases[] = {{"Restore Aborted", "Bytes restored"}, {"Move Complete", "Bytes moved"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    vrtest::RunResult r = jobtest::run_job("window '" + std::string(c.caption) +
                                               "'\nexpect 411 \"65535\"\nexpect 412 \"4000000000\"\nexpect 106 '" +
                                               c.label + "'\nkey enter\nend 0\n",
                                           [&] {
                                             completion_files = 65535;
                                             completion_bytes = 4000000000u;
                                             std::snprintf(completion_caption, sizeof completion_caption, "%s",
                                                           c.caption);
                                             DialogBox(hInstance, "VRRESTCMPLTE", statusWindow, RESTCMPLTE);
                                           });
    EXPECT_EQ(r.exit_code, 0) << r.log;
  }
}

}  // namespace
}  // namespace resttest
