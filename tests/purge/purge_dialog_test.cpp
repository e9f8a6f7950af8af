// The Purge utility from the main window, through the script front end on
// host folders, a diskette image (checked by mtools and fsck.fat) and a
// Samba share: the confirmation and the drive question, a directory that
// goes once empty, the root that stays, the date rules, a path without a
// match, Preview's count, the busy rule, the navigator and Help.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/app/app_test_util.h"
#include "tests/purge/engine_test_util.h"
#include "tests/support/host_files.h"
#include "tests/support/host_shell.h"
#include "tests/support/samba_server.h"
#include "tests/support/share_steps.h"
#include "vrlite/app/app.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

using vrtest::host_write;

namespace fe = win::frontend;
using enginetest::exists;
using enginetest::put_directory;
using enginetest::put_file;
using enginetest::tree;
using Names = std::vector<std::string>;

// Drives the Purge dialog by script and then checks what is left on the drives, not just what the
// dialog reported. A test creates its TestMachine first, puts files on it or on a share's host
// folder, joins OPEN and its own steps into one script and hands that to run. The files are
// inspected after run has returned, while the machine still exists. Hooks cover what script steps
// do not express, such as the focus or a click during a running purge.
const char* const OPEN = "window \"Vorlane Lite\"\nmenu 170\nwindow \"Purge Utility\"\n";
// Both questions of Start answered Yes for a path on a fixed disk.
std::string confirmed(const std::string& path_in_question) {
  // The path stands inside a double-quoted script string, where a backslash is doubled once more:
  // C:\\\\TEMP in the C++ source is C:\\TEMP in the script and C:\TEMP in the box. The first
  // question is matched without its path.
  return "msgbox \"Are you sure you want to delete all files in path:\"\nclick \"Yes\"\n"
         "msgbox \"" +
         path_in_question + " is not a removable media.\"\nclick \"Yes\"\n";
}

vrtest::RunResult run(const std::string& script, const ui::script::Options& options = {}) {
  // Runs vrlite itself, not the engine test program whose file helpers are borrowed here.
  return vrtest::run_program(apptest::vrlite_program(), script, options);
}

// The names of tree(root) that start with prefix.
Names below(const std::string& root, const std::string& prefix) {
  Names out;
  for (const std::string& name : tree(root)) {
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  return out;
}

// Mixes a plain, a read-only and a hidden file with an empty directory. put_file makes TEMP and
// SUB on the way, so EMPTY has to come after a file: put_directory creates one level and fails
// without its parent.
void temp_tree() {
  put_file("C:\\TEMP\\A.BAK");
  put_file("C:\\TEMP\\B.TXT", "text", dos::_A_RDONLY);
  put_file("C:\\TEMP\\SUB\\C.BAK", "hidden", dos::_A_HIDDEN);
  put_directory("C:\\TEMP\\EMPTY");
}

TEST(PurgeDialog, StartAsksTwiceOnAFixedDiskAndADirectoryGoesOnceEmpty) {
  struct Case {
    const char* name;
    const char* answers;  // the two questions answered
    Names left;
  };
  // Listed in the sorted order that tree returns, because the vectors are compared element by
  // element.
  const Names all = {"C:\\TEMP\\",        "C:\\TEMP\\A.BAK", "C:\\TEMP\\B.TXT",
                     "C:\\TEMP\\EMPTY\\", "C:\\TEMP\\SUB\\", "C:\\TEMP\\SUB\\C.BAK"};
  const Case cases[] = {
      {"Yes and Yes: everything goes, TEMP too", "click \"Yes\"\nmsgbox \"C:\\\\TEMP is not\"\nclick \"Yes\"\n", {}},
      {"No to the confirmation", "click \"No\"\n", all},
      {"No to the drive question", "click \"Yes\"\nmsgbox \"C:\\\\TEMP is not\"\nclick \"No\"\n", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case: the first one deletes TEMP, and the other two expect all six
    // names.
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    temp_tree();
    // Text in single quotes takes its backslashes singly, unlike the double-quoted box texts. The
    // path is typed in small letters and expected back in capitals.
    vrtest::RunResult r = run(std::string(OPEN) + "type 910 'c:\\temp'\ncheck 995 off\nclick \"Start\"\n" +
                              "msgbox \"Are you sure you want to delete all files in path:\\nC:\\\\TEMP?\"\n" +
                              c.answers + "window \"Purge Utility\"\nexpect 910 \"C:\\\\TEMP\"\nclick 15\n");
    EXPECT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(below("C:\\", "C:\\TEMP"), c.left);
  }
}

TEST(PurgeDialog, TheRootOfCIsPurgedWithinItsDatesAndStays) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  const unsigned old_day = dos::pack_date(1993, 6, 1), noon = dos::pack_time(12, 0, 0);
  put_file("C:\\OLD.TXT", "old", 0, old_day, noon);
  put_file("C:\\ARCHIVE\\OLD.DOC", "old", 0, old_day, noon);
  // Keeps the stamp it got on creation, which has to be later than the limit of 01/31/1995.
  put_file("C:\\NEW.TXT", "new");
  // Older than 01/31/1995 12:00 am: the files of 1993 go, with ARCHIVE.
  vrtest::RunResult r = run(std::string(OPEN) +
                            "type 910 'C:\\'\ncheck 995 off\ntype 940 '01'\ntype 950 '31'\ntype 960 '95'\n"
                            "click \"Start\"\n"
                            "msgbox \"Are you sure you want to delete all files in path:\\nC:\\\\\\n"
                            "Older than:  01/31/1995 12:00 am?\"\nclick \"Yes\"\n"
                            "msgbox \"C:\\\\ is not a removable media.\\rThis path may contain files necessary to "
                            "boot your computer. Are you sure you want to proceed?\"\nclick \"Yes\"\n"
                            "window \"Purge Utility\"\nclick 15\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_FALSE(exists("C:\\OLD.TXT"));
  // Its one file was older than the limit, so the directory was left empty and went as well.
  EXPECT_FALSE(exists("C:\\ARCHIVE"));
  EXPECT_TRUE(exists("C:\\NEW.TXT"));
  // Not put there by this test: the limit has to spare the machine's own files too when the whole
  // drive is purged.
  EXPECT_TRUE(exists("C:\\VRLITE\\VRLITE.HLP"));
}

TEST(PurgeDialog, ADiskettePathAsksNoDriveQuestion) {
  struct Case {
    const char* path;
    const char* shown;  // the path in the confirmation
    Names left;
  };
  // With 990 off the pattern is applied to the root alone: OLD.BAK goes although it is read-only,
  // and D.BAK in SUB stays. With 990 on and no pattern nothing is left, and the empty list stands
  // for a bare root.
  const Case cases[] = {
      {"A:\\*.BAK", "A:\\\\*.BAK", {"A:\\KEEP.TXT", "A:\\SUB\\", "A:\\SUB\\D.BAK"}},
      // The whole diskette, hidden and read-only files too; its root stays.
      {"A:\\", "A:\\\\", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The default options are used here, since this test needs a diskette in A.
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    put_file("A:\\OLD.BAK", "old", dos::_A_RDONLY);
    put_file("A:\\KEEP.TXT");
    put_file("A:\\SUB\\D.BAK", "d", dos::_A_HIDDEN);
    // The second question would be the next box: the dialog must come first.
    vrtest::RunResult r = run(std::string(OPEN) + "type 910 '" + c.path + "'\ncheck 990 " +
                              (std::string(c.path) == "A:\\" ? "on" : "off") +
                              "\ncheck 995 off\nclick \"Start\"\n"
                              "msgbox \"Are you sure you want to delete all files in path:\\n" +
                              c.shown + "?\"\nclick \"Yes\"\nwindow \"Purge Utility\"\nclick 15\n");
    EXPECT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(tree("A:\\"), c.left);
    // The image is now read from the host, past the DOS layer that made and listed the files.
    // OLD.BAK goes in both cases, so one check of the listing serves both; -a makes mdir show
    // hidden files as well.
    std::string image = m.diskette_image('A');
    EXPECT_TRUE(vrtest::fsck_clean(image));
    vrtest::Shell listing = vrtest::run_shell("mdir -a -i " + image + " ::");
    EXPECT_EQ(listing.out.find("OLD"), std::string::npos) << listing.out;
  }
}

TEST(PurgeDialog, NewerThanAloneIsRefusedByPreviewAndStart) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  temp_tree();
  ui::script::Options options;
  // True once the focus is in 945, the first field of the 'Newer than' date, where the user is
  // expected to correct the entry.
  options.hooks["focus945"] = [](ui::script::HookContext& c) { return GetFocus() == GetDlgItem(c.target, 945); };
  // Follows directly on the click in both places, so the refusal has to come before Start's
  // confirmation and before Preview's scan.
  const char* const refused =
      "msgbox \"'Newer than' date cannot be used without 'Older than' date\"\nclick 1\n"
      "window \"Purge Utility\"\ncall focus945\n";
  vrtest::RunResult r = run(std::string(OPEN) +
                                "type 910 'C:\\TEMP'\ntype 945 '01'\ntype 955 '15'\ntype 965 '93'\n"
                                "click \"Start\"\n" +
                                refused + "click 417\n" + refused + "click 15\n",
                            options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(exists("C:\\TEMP\\A.BAK"));
}

TEST(PurgeDialog, APathWithoutAMatchEndsWithMessage257) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  temp_tree();
  vrtest::RunResult r =
      run(std::string(OPEN) + "type 910 'C:\\TEMP\\*.XYZ'\nclick \"Start\"\n" + confirmed("C:\\\\TEMP\\\\*.XYZ") +
          "msgbox \"No files deleted in the path specified\"\nclick 1\n"
          "window \"Purge Utility\"\nclick 15\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
  // Of the names in temp_tree just A.BAK starts with this prefix. Both questions are still asked
  // first; that nothing matches shows up only after them.
  EXPECT_EQ(below("C:\\", "C:\\TEMP\\A"), Names{"C:\\TEMP\\A.BAK"});
}

TEST(PurgeDialog, PreviewCountsOnlyTheFilesStrictlyInsideTheWindow) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // DOS stamps advance in steps of two seconds, so 12:00:02 and 11:59:58 are the closest stamps
  // inside the bounds, while the two files at exactly 12:00 must not count.
  const unsigned day10 = dos::pack_date(1993, 1, 10), day15 = dos::pack_date(1993, 1, 15),
                 day20 = dos::pack_date(1993, 1, 20), noon = dos::pack_time(12, 0, 0);
  // The sizes are powers of ten, so the total tells which files were counted: 10 + 100 + 1000 =
  // 1110, and 1010 without SUB. A file on a bound would add 1 or 10000.
  put_file("C:\\OLD\\AT_LOWER.TXT", "1", 0, day10, noon);
  put_file("C:\\OLD\\AFTER.TXT", std::string(10, 'a'), 0, day10, dos::pack_time(12, 0, 2));
  put_file("C:\\OLD\\SUB\\MIDDLE.TXT", std::string(100, 'm'), 0, day15, noon);
  put_file("C:\\OLD\\BEFORE.TXT", std::string(1000, 'b'), 0, day20, dos::pack_time(11, 59, 58));
  put_file("C:\\OLD\\AT_UPPER.TXT", std::string(10000, 'u'), 0, day20, noon);
  // Older than 01/20/93 12:00 PM, newer than 01/10/93 12:00 PM.
  const std::string window =
      "type 940 '1'\ntype 950 '20'\ntype 960 '93'\ntype 901 '12'\ntype 902 '00'\ncheck 980 on\n"
      "type 945 '1'\ntype 955 '10'\ntype 965 '93'\ntype 903 '12'\ntype 904 '00'\ncheck 985 on\n";
  struct Case {
    const char* settings;
    const char* report;
  };
  // The cases share one dialog and build on each other: the third still has 990 off and changes
  // just the years, which moves the window to 01/10/89 through 01/20/90, where no file lies.
  const Case cases[] = {
      {"check 990 on\n", "3 files were found that meet this criteria totaling 1110 bytes."},
      {"check 990 off\n", "2 files were found that meet this criteria totaling 1010 bytes."},
      {"type 960 '90'\ntype 965 '89'\n", "0 files were found that meet this criteria totaling 0 bytes."},
  };
  std::string script = std::string(OPEN) + "type 910 'C:\\OLD'\n" + window;
  for (const Case& c : cases) {
    script += std::string(c.settings) + "click 417\nwindow \"Purge Preview\"\nmsgbox \"" + c.report +
              "\"\nclick 1\nwindow \"Purge Utility\"\n";
  }
  vrtest::RunResult r = run(script + "click 15\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
  // Five files and the entry for SUB.
  EXPECT_EQ(tree("C:\\OLD\\").size(), 6u) << "Preview deleted something";
}

TEST(PurgeDialog, PreviewPressedWhileAPurgeRunsOnlyBeeps) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // Enough files that the purge is still running when the hook first sees a count.
  for (int i = 0; i < 200; ++i) put_file("C:\\MANY\\F" + std::to_string(i) + ".TXT");
  // Once the status window shows a count, Preview is clicked in the dialog,
  // by the mouse as a user would; the purge must go on to the end, with no
  // scanning window ever made.
  auto scanned = std::make_shared<bool>(false);
  ui::script::Options options;
  options.hooks["preview"] = [](ui::script::HookContext&) {
    HWND status = nullptr, dialog = nullptr;
    for (const fe::WindowInfo& w : fe::window_tree()) {
      if (w.parent == nullptr && w.text == "Purge Status") status = w.hwnd;
      if (w.parent == nullptr && w.text == "Purge Utility") dialog = w.hwnd;
    }
    // Returning false has the step tried again. A count below 1 means that the window is up but no
    // deletion has been shown yet, which would be too early for the click.
    if (status == nullptr || dialog == nullptr || GetDlgItemInt(status, IDC_PURGE_COUNT, nullptr, FALSE) < 1) {
      return false;
    }
    EXPECT_TRUE(fe::click(GetDlgItem(dialog, IDC_PU_PREVIEW)));
    return true;
  };
  // The pointer is captured by value, so the hook and the test share one flag however the options
  // are copied. The flag is set and never cleared, so a scanning window seen once is remembered.
  options.hooks["watch"] = [scanned](ui::script::HookContext&) {
    for (const fe::WindowInfo& w : fe::window_tree()) {
      if (w.text == "Vorlane Backup Preview" || w.text == "Purge Preview") *scanned = true;
    }
    // Holds the script until the purge has ended, so the windows are looked through while it runs
    // and not just once.
    return statusWindow == nullptr;
  };
  vrtest::RunResult r =
      run(std::string(OPEN) + "type 910 'C:\\MANY'\ncheck 995 off\nclick \"Start\"\n" + confirmed("C:\\\\MANY") +
              "call preview\ncall watch\nwindow \"Purge Utility\"\nclick 15\n",
          options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_FALSE(*scanned);
  // The directory goes after its last file, so its absence shows that the click did not cut the
  // purge short.
  EXPECT_FALSE(exists("C:\\MANY"));
}

TEST(PurgeDialog, ThePathButtonFillsTheFieldAndHelpOpensThePurgeTopic) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // Also creates C:\TEMP, where the navigator is expected to start.
  put_file("C:\\TEMP\\A.BAK");
  // The navigator starts at the typed directory; OK takes its files.
  vrtest::RunResult r = run(std::string(OPEN) +
                            "type 910 'C:\\TEMP'\nclick 178\nwindow \"Navigate\"\nexpect 675 \"c:\\\\temp\"\n"
                            "click 680\nwindow \"Purge Utility\"\nexpect 910 \"C:\\\\TEMP\\\\*.*\"\n"
                            // A date field takes two characters.
                            "type 940 '123'\nexpect 940 \"12\"\ntype 904 '5959'\nexpect 904 \"59\"\n"
                            "click 110\nwindow \"Vorlane Lite Help\"\nexpect-painted \"Purge\"\n");
  // The script stops with Help still open, and the program must end with code 0 even so.
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(PurgeDialog, ANetworkPathIsConnectedForTheCommandOnly) {
  // Declared before the machine, which needs its configuration lines; being destroyed in reverse
  // order, the machine goes first and the share outlasts it.
  vrtest::SambaServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  vrtest::MachineOptions options = vrtest::no_diskette();
  options.extra_lines = server.machine_lines();
  vrtest::TestMachine m(options);
  ASSERT_TRUE(m.ok()) << m.error();
  // Written straight into the host folder, because no drive letter stands for the share until the
  // program connects it.
  host_write(server.folder() / "OLD" / "A.TXT", "a");
  host_write(server.folder() / "OLD" / "SUB" / "B.TXT", "b");
  host_write(server.folder() / "KEEP.TXT", "keep");
  // The password is asked by the path check; the questions name the drive
  // the share was connected to.
  vrtest::RunResult r = run(std::string(OPEN) + "type 910 '\\\\SERVER\\DATA\\OLD'\ncheck 995 off\nclick \"Start\"\n" +
                            vrtest::password_steps(server) +
                            "msgbox \"Are you sure you want to delete all files in path:\\nB:\\\\OLD?\"\n"
                            "click \"Yes\"\nmsgbox \"B:\\\\OLD is not a removable media.\"\nclick \"Yes\"\n"
                            "window \"Purge Utility\"\nclick 15\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
  // OLD was the path given, so it goes once empty, as TEMP does on a fixed disk; its neighbour
  // KEEP.TXT shows that the purge did not reach the share's root.
  EXPECT_FALSE(std::filesystem::exists(server.folder() / "OLD"));
  EXPECT_TRUE(std::filesystem::exists(server.folder() / "KEEP.TXT"));
  std::string listing;
  // Asks the server as well, so that the deletion is confirmed as a client sees it and not just in
  // the host folder.
  EXPECT_EQ(server.smbclient("ls", &listing), 0);
  EXPECT_EQ(listing.find("OLD"), std::string::npos) << listing;
  // The drive letter named in the questions must not stay connected after the command.
  EXPECT_TRUE(vrtest::no_share_connected());
}

}  // namespace
