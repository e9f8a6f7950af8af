// The purge engine on real media (a FAT diskette image, a host folder),
// driven through the engine test program's buttons and the script front end:
// a whole diskette emptied, patterns with and without subdirectories, the
// date window's ends, the per-file question, the list of the last eight
// files, a file that cannot be deleted and a diskette pulled during the run.
#include <gtest/gtest.h>

#include "platform/win/frontend.h"
#include "tests/dos_fat/fat_test_util.h"
#include "tests/purge/engine_test_util.h"
#include "vrlite/app/status_list.h"
#include "vrlite/fs/pump.h"
#include "vrlite/purge/purge_engine.h"

namespace {

using enginetest::exists;
using enginetest::put_directory;
using enginetest::put_file;
using enginetest::run_engines;
using enginetest::tree;
using Names = std::vector<std::string>;

class PurgeEngine : public ::testing::Test {
 protected:
  void SetUp() override { enginetest::purge_window = NO_DATE_LIMITS; }
  void TearDown() override { enginetest::purge_window = NO_DATE_LIMITS; }
};

// Runs a purge of `pattern` from the test program and checks its result line.
void purge(const std::string& pattern, bool subdirectories, const std::string& result) {
  std::string script = "window \"Engine Test\"\ntype 201 '" + pattern + "'\ncheck 202 " +
                       (subdirectories ? "on" : "off") + "\nclick 204\nexpect 210 \"" + result + "\"\n";
  vrtest::RunResult run = run_engines(script);
  EXPECT_EQ(run.exit_code, 0) << run.log;
}

TEST_F(PurgeEngine, PurgeDiskEmptiesTheWholeDisketteAndKeepsTheRoot) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put_file("A:\\~BACKUP~.001", ",");
  put_file("A:\\README.TXT");
  put_file("A:\\IO.SYS", "system", dos::_A_HIDDEN | dos::_A_SYSTEM);
  put_file("A:\\LOCKED.TXT", "locked", dos::_A_RDONLY);
  put_file("A:\\NODATE.TXT", "no stamp", 0, 0, 0);
  put_file("A:\\DATA\\A.TXT");
  put_file("A:\\DATA\\SUB\\DEEP\\B.TXT", "deep", dos::_A_RDONLY | dos::_A_HIDDEN);
  put_directory("A:\\DATA\\EMPTY");
  put_file("A:\\SECRET\\C.TXT");
  ASSERT_EQ(dos::_dos_setfileattr("A:\\SECRET", dos::_A_SUBDIR | dos::_A_HIDDEN), 0u);

  // A backup's status list holds 5 lines: they are its own again afterwards.
  enginetest::lines_before_disk_purge = 5;
  vrtest::RunResult run =
      run_engines("window \"Engine Test\"\nclick 205\nexpect 210 \"disk purged 8 cancel 0 listed 5 attempted 1\"\n");
  enginetest::lines_before_disk_purge = 0;
  EXPECT_EQ(run.exit_code, 0) << run.log;

  EXPECT_EQ(tree("A:\\"), Names{});
  std::string image = enginetest::image_in('A');
  EXPECT_TRUE(fattest::fsck_clean(image));
  fattest::Shell listing = fattest::run("mdir -a -i " + image + " ::");
  EXPECT_NE(listing.out.find("No files"), std::string::npos) << listing.out;
}

TEST_F(PurgeEngine, PatternsWithAndWithoutSubdirectories) {
  struct Case {
    const char* pattern;
    bool subdirectories;
    const char* result;
    Names left;  // what is left of C:\TEMP and C:\ONLY
  };
  const Case cases[] = {
      // Everything, and TEMP itself once it is empty; ONLY is not touched.
      {"C:\\TEMP\\*.*", true, "purged 4 attempted 1 cancel 0 listed 4", {"C:\\ONLY\\", "C:\\ONLY\\E.BAK", "C:\\ONLY\\F.BAK"}},
      // Every .BAK below TEMP; directories left empty go, even one that held no .BAK at all.
      {"C:\\TEMP\\*.BAK", true, "purged 3 attempted 1 cancel 0 listed 3",
       {"C:\\ONLY\\", "C:\\ONLY\\E.BAK", "C:\\ONLY\\F.BAK", "C:\\TEMP\\", "C:\\TEMP\\B.TXT"}},
      // Only TEMP's own files: its subdirectories are not entered.
      {"C:\\TEMP\\*.BAK", false, "purged 1 attempted 1 cancel 0 listed 1",
       {"C:\\ONLY\\", "C:\\ONLY\\E.BAK", "C:\\ONLY\\F.BAK", "C:\\TEMP\\", "C:\\TEMP\\B.TXT", "C:\\TEMP\\EMPTY\\",
        "C:\\TEMP\\SUB\\", "C:\\TEMP\\SUB\\C.BAK", "C:\\TEMP\\SUB\\DEEP\\", "C:\\TEMP\\SUB\\DEEP\\D.BAK"}},
      // A directory of only .BAK files goes with them, even without subdirectories.
      {"C:\\ONLY\\*.BAK", false, "purged 2 attempted 1 cancel 0 listed 2",
       {"C:\\TEMP\\", "C:\\TEMP\\A.BAK", "C:\\TEMP\\B.TXT", "C:\\TEMP\\EMPTY\\", "C:\\TEMP\\SUB\\", "C:\\TEMP\\SUB\\C.BAK",
        "C:\\TEMP\\SUB\\DEEP\\", "C:\\TEMP\\SUB\\DEEP\\D.BAK"}},
      // Nothing matches: nothing is attempted, yet an empty directory still goes.
      {"C:\\TEMP\\EMPTY\\*.DOC", false, "purged 0 attempted 0 cancel 0 listed 0",
       {"C:\\ONLY\\", "C:\\ONLY\\E.BAK", "C:\\ONLY\\F.BAK", "C:\\TEMP\\", "C:\\TEMP\\A.BAK", "C:\\TEMP\\B.TXT",
        "C:\\TEMP\\SUB\\", "C:\\TEMP\\SUB\\C.BAK", "C:\\TEMP\\SUB\\DEEP\\", "C:\\TEMP\\SUB\\DEEP\\D.BAK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + (c.subdirectories ? " with subdirectories" : ""));
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    put_file("C:\\TEMP\\A.BAK");
    put_file("C:\\TEMP\\B.TXT");
    put_file("C:\\TEMP\\SUB\\C.BAK");
    put_file("C:\\TEMP\\SUB\\DEEP\\D.BAK");
    put_directory("C:\\TEMP\\EMPTY");
    put_file("C:\\ONLY\\E.BAK");
    put_file("C:\\ONLY\\F.BAK");
    purge(c.pattern, c.subdirectories, c.result);
    Names left;
    for (const std::string& name : tree("C:\\")) {
      if (name.rfind("C:\\TEMP\\", 0) == 0 || name.rfind("C:\\ONLY\\", 0) == 0) left.push_back(name);
    }
    EXPECT_EQ(left, c.left);
    EXPECT_TRUE(exists("C:\\VRLITE"));
  }
}

TEST_F(PurgeEngine, BothEndsOfTheDateWindowAreKept) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  const unsigned day10 = dos::pack_date(1993, 1, 10), day15 = dos::pack_date(1993, 1, 15),
                 day20 = dos::pack_date(1993, 1, 20), noon = dos::pack_time(12, 0, 0);
  enginetest::purge_window = DateWindow{day10, noon, day20, noon};
  put_file("C:\\OLD\\AT_LOWER.TXT", "x", 0, day10, noon);
  put_file("C:\\OLD\\AFTER.TXT", "x", 0, day10, dos::pack_time(12, 0, 2));
  put_file("C:\\OLD\\MIDDLE.TXT", "x", 0, day15, dos::pack_time(8, 30, 0));
  put_file("C:\\OLD\\BEFORE.TXT", "x", 0, day20, dos::pack_time(11, 59, 58));
  put_file("C:\\OLD\\AT_UPPER.TXT", "x", 0, day20, noon);
  put_file("C:\\OLD\\EARLIER.TXT", "x", 0, dos::pack_date(1992, 12, 31), noon);
  purge("C:\\OLD\\*.*", true, "purged 3 attempted 1 cancel 0 listed 3");
  EXPECT_EQ(tree("C:\\OLD\\"), (Names{"C:\\OLD\\AT_LOWER.TXT", "C:\\OLD\\AT_UPPER.TXT", "C:\\OLD\\EARLIER.TXT"}));
}

TEST_F(PurgeEngine, LevelsWhosePathsWouldNotFitAreNotEntered) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  put_file("C:\\DEEP\\F.TXT");
  put_file("C:\\DEEP\\SUB\\F.TXT");
  put_file("C:\\DEEP\\LONGNAME\\F.TXT");
  // A pattern of 119 characters that names C:\DEEP\*.*: the level of SUB
  // takes 123 of the walk's 127, that of LONGNAME would take 128.
  std::string pattern = "C:\\DEEP\\";
  for (int i = 0; i < 54; ++i) pattern += ".\\";
  pattern += "*.*";
  ASSERT_EQ(pattern.size(), 119u);
  purge(pattern, true, "purged 2 attempted 1 cancel 0 listed 2");
  EXPECT_EQ(tree("C:\\DEEP\\"), (Names{"C:\\DEEP\\LONGNAME\\", "C:\\DEEP\\LONGNAME\\F.TXT"}));
}

TEST_F(PurgeEngine, PerFileQuestionYesNoAndCancelThatLeavesEverythingAfterIt) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  // Directory order on the diskette is the order of making.
  put_directory("A:\\TEMP");
  put_directory("A:\\TEMP\\AEMPTY");
  put_file("A:\\TEMP\\SUB\\ONE.BAK");
  put_file("A:\\TEMP\\SUB\\TWO.BAK");
  put_file("A:\\TEMP\\SUB\\THREE.BAK");
  put_file("A:\\TEMP\\SUB\\FOUR.BAK");
  put_directory("A:\\TEMP\\ZEMPTY");
  put_file("A:\\TEMP\\TOP.BAK");
  vrtest::RunResult run = run_engines(R"(window "Engine Test"
type 201 'A:\TEMP\*.BAK'
check 202 on
check 203 on
click 204
msgbox "Are you sure you want to delete the file:\nA:\\TEMP\\SUB\\ONE.BAK?"
window "Warning"
click "Yes"
msgbox "A:\\TEMP\\SUB\\TWO.BAK?"
click "No"
msgbox "A:\\TEMP\\SUB\\THREE.BAK?"
click "Cancel"
window "Engine Test"
expect 210 "purged 1 attempted 1 cancel 1 listed 1"
)");
  EXPECT_EQ(run.exit_code, 0) << run.log;
  // The empty directory walked before the Cancel went; nothing after it did.
  EXPECT_EQ(tree("A:\\TEMP\\"), (Names{"A:\\TEMP\\SUB\\", "A:\\TEMP\\SUB\\FOUR.BAK", "A:\\TEMP\\SUB\\THREE.BAK",
                                      "A:\\TEMP\\SUB\\TWO.BAK", "A:\\TEMP\\TOP.BAK", "A:\\TEMP\\ZEMPTY\\"}));
  EXPECT_TRUE(fattest::fsck_clean(enginetest::image_in('A')));
}

TEST_F(PurgeEngine, StatusWindowListsTheLastEightFilesNewestAtTheBottom) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  for (int i = 1; i <= 10; ++i) put_file("A:\\LOTS\\F" + std::to_string(100 + i) + ".TXT");
  Names listed;
  std::string count, path;
  ui::script::Options options;
  options.hooks["purge"] = [&](ui::script::HookContext& c) {
    HWND status = create_purge_status(c.target);
    EXPECT_NE(status, nullptr);
    EXPECT_EQ(win::frontend::window_info(status).text, "Purge Status");
    linesListed = 0;
    purgeProgress = PurgeProgress{0, 0};
    cancelFlag = 0;
    purge_tree(status, "A:\\LOTS\\*.*", "*.*", 0, 0, NO_DATE_LIMITS);
    listed = win::frontend::window_info(GetDlgItem(status, 324)).items;
    count = win::frontend::window_info(GetDlgItem(status, 409)).text;
    path = win::frontend::window_info(GetDlgItem(status, 910)).text;
    DestroyWindow(status);
    return true;
  };
  vrtest::RunResult run = run_engines("window \"Engine Test\"\ncall purge\n", options);
  EXPECT_EQ(run.exit_code, 0) << run.log;
  Names last_eight;
  for (int i = 3; i <= 10; ++i) last_eight.push_back("A:\\LOTS\\F" + std::to_string(100 + i) + ".TXT");
  EXPECT_EQ(listed, last_eight);
  EXPECT_EQ(count, "10");
  EXPECT_EQ(linesListed, 8);
  // The last thing worked on is the directory, which went.
  EXPECT_EQ(path, "A:\\LOTS");
  EXPECT_FALSE(exists("A:\\LOTS"));
}

TEST_F(PurgeEngine, FileThatStaysIsReportedOnceAndNotCounted) {
  struct Case {
    const char* answer;  // to the report
    const char* result;
    Names left;
  };
  const Case cases[] = {
      // OK: the others go; the one that stayed is neither counted nor listed.
      {"OK", "purged 2 attempted 1 cancel 0 listed 2", {"A:\\BUSY\\INUSE.TXT"}},
      // Cancel: the run stops there.
      {"Cancel", "purged 1 attempted 1 cancel 1 listed 1", {"A:\\BUSY\\INUSE.TXT", "A:\\BUSY\\LAST.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    put_file("A:\\BUSY\\FREE.TXT");
    put_file("A:\\BUSY\\INUSE.TXT");
    put_file("A:\\BUSY\\LAST.TXT");
    // Held open, the file cannot be deleted, read-only or not.
    int handle = -1;
    ASSERT_EQ(dos::_dos_open("A:\\BUSY\\INUSE.TXT", dos::O_ACCESS_READ, &handle), 0u);
    vrtest::RunResult run = run_engines(std::string(R"(window "Engine Test"
type 201 'A:\BUSY\*.*'
click 204
msgbox "File error deleting A:\\BUSY\\INUSE.TXT"
window "File Error "
click ")") + c.answer + R"("
window "Engine Test"
expect 210 ")" + c.result + "\"\n");
    EXPECT_EQ(run.exit_code, 0) << run.log;
    dos::_dos_close(handle);
    EXPECT_EQ(tree("A:\\BUSY\\"), c.left);
  }
}

TEST_F(PurgeEngine, WriteProtectedDisketteIsAskedAboutOnceAFile) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put_file("A:\\KEEP\\ONE.TXT");
  put_file("A:\\KEEP\\TWO.TXT");
  ASSERT_EQ(machine::protect('A', true), 0);
  vrtest::RunResult run = run_engines(R"(window "Engine Test"
type 201 'A:\KEEP\*.*'
click 204
msgbox "The disk in drive A: is write-protected."
click "Cancel"
msgbox "File error deleting A:\\KEEP\\ONE.TXT"
click "OK"
msgbox "The disk in drive A: is write-protected."
click "Cancel"
msgbox "File error deleting A:\\KEEP\\TWO.TXT"
click "OK"
window "Engine Test"
expect 210 "purged 0 attempted 1 cancel 0 listed 0"
)");
  EXPECT_EQ(run.exit_code, 0) << run.log;
  EXPECT_EQ(tree("A:\\KEEP\\"), (Names{"A:\\KEEP\\ONE.TXT", "A:\\KEEP\\TWO.TXT"}));
}

TEST_F(PurgeEngine, DiskettePulledDuringTheRunStopsIt) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  std::string image = enginetest::image_in('A');
  for (int i = 1; i <= 5; ++i) put_file("A:\\GOING\\F" + std::to_string(i) + ".TXT");
  // Out goes the diskette after the second file; the system's own prompt for
  // the third is answered Cancel.
  vrtest::RunResult run = run_engines(R"(when expect 409 "2" then eject A:
window "Engine Test"
type 201 'A:\GOING\*.*'
click 204
msgbox "Insert a disk in drive A:"
click "Cancel"
msgbox "Purgedrive A is not ready."
click "OK"
window "Engine Test"
expect 210 "purged 2 attempted 1 cancel 1 listed 2"
)");
  EXPECT_EQ(run.exit_code, 0) << run.log;
  ASSERT_EQ(machine::insert('A', image), 0);
  EXPECT_EQ(tree("A:\\GOING\\"), (Names{"A:\\GOING\\F3.TXT", "A:\\GOING\\F4.TXT", "A:\\GOING\\F5.TXT"}));
  EXPECT_TRUE(fattest::fsck_clean(image));
}

}  // namespace
