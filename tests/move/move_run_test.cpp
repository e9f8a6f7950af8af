// Moves from the Move dialog's Start on diskette images (checked by mtools
// and fsck.fat) and host folders: a directory with and without its tree
// recreated, a single file with subdirectories included, a diskette that
// fills (another diskette, or Cancel), a file larger than the diskette, a
// read-only file replaced on the destination, Cancel during a large copy,
// empty subdirectories, the date window, the per-file question and a source
// that cannot be deleted.
#include <gtest/gtest.h>

#include <memory>

#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/move/move_test_util.h"
#include "vrlite/app/app.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

using namespace movetest;
namespace fe = win::frontend;

// Lays out four files of 12, 10, 16 and 30000 bytes and one empty directory. The tests take their
// report figures from these sizes: 30038 for the whole tree, 28 for the two files named
// REPORT.TXT. Changing a text here means changing those figures too.
void data_tree() {
  put("C:\\DATA\\REPORT.TXT", "the report\r\n");
  put("C:\\DATA\\PLAN.TXT", "the plan\r\n", dos::_A_ARCH | dos::_A_RDONLY);
  put("C:\\DATA\\SUB\\REPORT.TXT", "another report\r\n", dos::_A_HIDDEN);
  put("C:\\DATA\\SUB\\DEEP\\SCAN.BIN", noise(30000, 1));
  enginetest::put_directory("C:\\DATA\\EMPTY");
}

TEST(MoveRun, ADirectoryOntoADisketteWithAndWithoutItsTree) {
  struct Case {
    bool recreate;
    const char* to;  // in the confirmation
    const char* on_disk;
  };
  const Case cases[] = {{true, "A:\\\\DATA\\\\", "\\DATA\\"}, {false, "A:\\\\", "\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recreate ? "tree recreated" : "flat");
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    data_tree();
    // Read before the run, because the source entry is gone afterwards and the copy's date and
    // time are compared with it.
    Entry plan = entry_of("C:\\DATA\\PLAN.TXT");
    // The confirmation shows the source with \*.* added, while field 1105 still holds the path as
    // it was typed once the run is over.
    vrtest::RunResult r =
        run(start_move("C:\\DATA", "A:\\", c.recreate ? "" : "check 1007 off\n") +
            "msgbox \"Do you want to copy and delete all files \\nfrom: C:\\\\DATA\\\\*.*\\nto: " + c.to + "\"\n" +
            "click \"Yes\"\n" + report("Move Complete", "4", "30038") + "expect 1105 \"C:\\\\DATA\"\nclick 15\n");
    ASSERT_EQ(r.exit_code, 0) << r.log;
    std::string image = m.diskette_image('A');
    std::string at = c.on_disk;
    EXPECT_EQ(mtools_read(image, at + "REPORT.TXT"), "the report\r\n");
    EXPECT_EQ(mtools_read(image, at + "PLAN.TXT"), "the plan\r\n");
    EXPECT_EQ(mtools_read(image, at + "SUB\\REPORT.TXT"), "another report\r\n");
    EXPECT_TRUE(mtools_read(image, at + "SUB\\DEEP\\SCAN.BIN") == noise(30000, 1));
    // Nothing is made for an empty directory; the emptied source goes.
    EXPECT_FALSE(enginetest::exists("A:" + at + "EMPTY"));
    EXPECT_FALSE(enginetest::exists("C:\\DATA"));
    // Stamps to the two seconds of a DOS stamp, and the attributes, follow.
    Entry moved = entry_of("A:" + at + "PLAN.TXT");
    EXPECT_EQ(moved.date, plan.date);
    EXPECT_EQ(moved.time, plan.time);
    EXPECT_EQ(moved.attributes, unsigned{dos::_A_ARCH | dos::_A_RDONLY});
    EXPECT_EQ(entry_of("A:" + at + "SUB\\REPORT.TXT").attributes, unsigned{dos::_A_HIDDEN});
    EXPECT_TRUE(vrtest::fsck_clean(image));
  }
}

// A source that names one file also takes the files of that name further down. The report's 28
// bytes are 12 for REPORT.TXT and 16 for the one in SUB; files with other names stay where they
// are.
TEST(MoveRun, ASingleFileWithItsNamesakesInTheSubdirectories) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  data_tree();
  vrtest::RunResult r = run(start_move("C:\\DATA\\REPORT.TXT", "A:\\", "check 1007 off\n") + CONFIRM +
                            report("Move Complete", "2", "28") + "click 15\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  std::string image = m.diskette_image('A');
  // DEEP holds no REPORT.TXT, so no directory is made for it on the diskette. The extra
  // parentheses keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(names_on(image, "/"), (Names{"REPORT.TXT", "SUB"}));
  EXPECT_EQ(names_on(image, "/SUB"), Names{"REPORT.TXT"});
  EXPECT_EQ(mtools_read(image, "\\SUB\\REPORT.TXT"), "another report\r\n");
  EXPECT_FALSE(enginetest::exists("C:\\DATA\\REPORT.TXT"));
  EXPECT_FALSE(enginetest::exists("C:\\DATA\\SUB\\REPORT.TXT"));
  EXPECT_TRUE(enginetest::exists("C:\\DATA\\PLAN.TXT"));
  EXPECT_TRUE(enginetest::exists("C:\\DATA\\SUB\\DEEP\\SCAN.BIN"));
  EXPECT_TRUE(vrtest::fsck_clean(image));
}

TEST(MoveRun, EqualPathsAreRefused) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\DATA\\A.TXT", "a");
  // Typed alike but for their case: message 102 and nothing happens.
  vrtest::RunResult typed = run(std::string(OPEN) + "type 1105 'c:\\data'\ntype 1110 'C:\\DATA'\nclick \"Start\"\n" +
                                "msgbox \"Source and Destination paths must not be equal\"\nclick 1\n"
                                "window \"Move Utility\"\nclick 15\n");
  EXPECT_EQ(typed.exit_code, 0) << typed.log;
  // A pattern of the directory into the directory itself: the walk stops at
  // the first file.
  vrtest::RunResult walked = run(start_move("C:\\DATA\\*.TXT", "C:\\", "check 1007 on\n") + CONFIRM +
                                 "msgbox \"Source and destination paths cannot be equal. Function aborted.\"\n"
                                 "click 1\n" +
                                 report("Move Aborted", "0", "0") + "click 15\n");
  EXPECT_EQ(walked.exit_code, 0) << walked.log;
  EXPECT_EQ(read_dos("C:\\DATA\\A.TXT"), "a");
}

// Five files of 100000 bytes: three fit on a 360K diskette.
const Names FIVE = {"F1.BIN", "F2.BIN", "F3.BIN", "F4.BIN", "F5.BIN"};
// The index goes into noise as its second argument, and the test below rebuilds the expected bytes
// from the same index, so both loops have to number the files alike.
void five_files() {
  for (std::size_t i = 0; i < FIVE.size(); ++i) put("C:\\DATA\\" + FIVE[i], noise(100000, static_cast<unsigned>(i)));
}
// Expects the box but does not answer it: the step that follows in the script must click 1 for OK
// or 2 for Cancel. The text is compared as written, with the two spaces before "Please".
const char* const NO_ROOM =
    "msgbox \"All of the files that met these criteria were not moved because of insufficient disk space on drive "
    "A:.  Please insert another disk or make space available.\"\n";

// Runs into the full diskette and answers the question both ways. Three files are on the first
// diskette in either case; the other two go to the second diskette or stay in the source.
TEST(MoveRun, ADisketteThatFillsGoesOnOnAnotherOrEndsWithCancel) {
  struct Case {
    const char* name;
    const char* answer;
    const char* report;
    int on_second;
  };
  // The new diskette has to be in the drive before OK is clicked, since the move then goes on with
  // what it finds there. The count in field 411 covers the whole run and not one diskette: 3 + 2 =
  // 5 after OK, 3 after Cancel.
  const Case cases[] = {
      {"OK with another diskette", "insert A: \"%2\"\nclick 1\n", "window \"Move Complete\"\nexpect 411 \"5\"\n", 2},
      {"Cancel", "click 2\n", "window \"Move Aborted\"\nexpect 411 \"3\"\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    // No script step inserts the first diskette; the run starts with it already in drive A:.
    Diskettes disks = blank_diskettes(2, "360K");
    ASSERT_EQ(disks.images.size(), 2u);
    five_files();
    vrtest::RunResult r = run(with_diskettes(start_move("C:\\DATA", "A:\\") + CONFIRM + NO_ROOM + c.answer + c.report +
                                                 "click 20\nwindow \"Move Utility\"\nclick 15\n",
                                             disks));
    ASSERT_EQ(r.exit_code, 0) << r.log;
    Names first = names_on(disks.image(1), "/DATA");
    // After Cancel the second diskette was never used and has no \DATA to list, so its root is
    // listed instead and must be empty.
    Names second = c.on_second != 0 ? names_on(disks.image(2), "/DATA") : names_on(disks.image(2), "/");
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(second.size(), static_cast<std::size_t>(c.on_second));
    for (std::size_t i = 0; i < FIVE.size(); ++i) {
      SCOPED_TRACE(FIVE[i]);
      std::string bytes = noise(100000, static_cast<unsigned>(i));
      bool on_first = std::count(first.begin(), first.end(), FIVE[i]) != 0;
      bool on_other = std::count(second.begin(), second.end(), FIVE[i]) != 0;
      // Ties each copy to its source: a file found on a diskette must be complete there and gone
      // from C:\DATA, and a file on neither must still be complete in C:\DATA. A file lost between
      // the two fails in the second branch.
      if (on_first || on_other) {
        EXPECT_TRUE(mtools_read(disks.image(on_first ? 1 : 2), "\\DATA\\" + FIVE[i]) == bytes);
        EXPECT_FALSE(enginetest::exists("C:\\DATA\\" + FIVE[i]));
      } else {
        EXPECT_TRUE(read_dos("C:\\DATA\\" + FIVE[i]) == bytes) << "neither moved nor kept";
      }
    }
    EXPECT_TRUE(vrtest::fsck_clean(disks.image(1)));
    EXPECT_TRUE(vrtest::fsck_clean(disks.image(2)));
  }
}

// 400000 bytes are more than the 368640 of 360 * 1024, so even an empty diskette could not take
// HUGE.BIN. The run passes over it, still moves the 5 bytes of SMALL.TXT, and shows the warning
// before the report. The report counts only the file that was moved.
TEST(MoveRun, AFileLargerThanTheDisketteIsSkippedAndNamedAfterTheRun) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes disks = blank_diskettes(1, "360K");
  put("C:\\DATA\\HUGE.BIN", noise(400000, 9));
  put("C:\\DATA\\SMALL.TXT", "small");
  // No question for another diskette: none would take it.
  vrtest::RunResult r = run(start_move("C:\\DATA", "A:\\") + CONFIRM +
                            "msgbox \"Files were skipped during this move because they were too large to fit on the "
                            "media type that was used. Please look in the paths being moved for these files and move "
                            "them to a larger media.\"\nclick 1\n" +
                            report("Move Complete", "1", "5") + "click 15\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(names_on(disks.image(1), "/DATA"), Names{"SMALL.TXT"});
  EXPECT_TRUE(read_dos("C:\\DATA\\HUGE.BIN") == noise(400000, 9));
  EXPECT_TRUE(vrtest::fsck_clean(disks.image(1)));
}

// Checks both sides of the limit with a file sized from the free space measured on the diskette
// itself, so no capacity is written into the test.
TEST(MoveRun, AFileExactlyAsLargeAsTheFreeSpaceFitsAndOneByteMoreDoesNot) {
  for (std::uint32_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    Diskettes disks = blank_diskettes(1, "360K");
    dos::diskfree_t free{};
    ASSERT_EQ(dos::_dos_getdiskfree(1, &free), 0u);
    // A:\DATA is there already, so the file needs no cluster but its own.
    enginetest::put_directory("A:\\DATA");
    // Asked again because making A:\DATA took a cluster; the earlier figure would be too large for
    // the file that goes into it.
    ASSERT_EQ(dos::_dos_getdiskfree(1, &free), 0u);
    // Free clusters times the bytes in each. With 353 free clusters of 2 sectors of 512 bytes, for
    // example, room is 361472. It is a whole number of clusters, so a single extra byte needs one
    // cluster more than there is.
    std::uint32_t room = free.avail_clusters * free.sectors_per_cluster * free.bytes_per_sector;
    put("C:\\DATA\\EXACT.BIN", noise(room + extra, 3));
    std::string script = start_move("C:\\DATA", "A:\\") + CONFIRM;
    // The extra byte brings the question for another diskette, not the message about files too
    // large for the medium. Cancel then ends the run with nothing moved and the source still
    // there.
    script += extra == 0 ? report("Move Complete", "1", std::to_string(room))
                         : std::string(NO_ROOM) + "click 2\n" + report("Move Aborted", "0", "0");
    vrtest::RunResult r = run(script + "click 15\n");
    ASSERT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(enginetest::exists("C:\\DATA\\EXACT.BIN"), extra != 0);
    if (extra == 0) {
      EXPECT_TRUE(mtools_read(disks.image(1), "\\DATA\\EXACT.BIN") == noise(room, 3));
    }
    EXPECT_TRUE(vrtest::fsck_clean(disks.image(1)));
  }
}

// The old file is 5000 bytes and the new one 3, so a copy that only wrote over the beginning would
// leave a tail and fail the comparison. The attributes must end up as the source's, whatever the
// old file had.
TEST(MoveRun, AnExistingFileOnTheDestinationIsReplacedWhole) {
  struct Case {
    const char* name;
    unsigned old_attributes, source_attributes;
  };
  // In the first row the read-only mark on the old file must not stop its replacement. In the
  // second the mark is on the source, which still has to be deleted, and its copy must carry the
  // mark in the end.
  const Case cases[] = {
      {"read-only and longer, by a plain source", dos::_A_RDONLY, dos::_A_ARCH},
      {"plain, by a read-only source", 0, dos::_A_ARCH | dos::_A_RDONLY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    put("A:\\DATA\\R.TXT", std::string(5000, 'o'), c.old_attributes);
    put("C:\\DATA\\R.TXT", "new", c.source_attributes);
    vrtest::RunResult r =
        run(start_move("C:\\DATA", "A:\\") + CONFIRM + report("Move Complete", "1", "3") + "click 15\n");
    ASSERT_EQ(r.exit_code, 0) << r.log;
    std::string image = m.diskette_image('A');
    EXPECT_EQ(mtools_read(image, "\\DATA\\R.TXT"), "new");
    EXPECT_EQ(entry_of("A:\\DATA\\R.TXT").attributes, c.source_attributes);
    EXPECT_EQ(names_on(image, "/DATA"), Names{"R.TXT"}) << "a temporary file was left";
    EXPECT_FALSE(enginetest::exists("C:\\DATA"));
    EXPECT_TRUE(vrtest::fsck_clean(image));
  }
}

// An older BIG.DAT waits at the destination while the new one is copied. Cancel partway must leave
// that older file as it was, leave no partial copy beside it, and never reach NEXT.TXT. The box
// speaks of BIG.DAT as removed, yet the older copy is still read back under that name.
TEST(MoveRun, CancelDuringALargeCopyKeepsTheSourceAndTheOlderCopy) {
  vrtest::TestMachine m(vrtest::no_diskette("8M"));
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\DATA\\BIG.DAT", noise(3000000, 4));
  put("C:\\DATA\\SUB\\NEXT.TXT", "next");
  put("C:\\BACK\\DATA\\BIG.DAT", "the older copy");
  // Cancel is clicked in the status window once part of the file is copied.
  ui::script::Options options;
  // Returning false makes the script call the hook again later; returning true lets it go on to
  // the message box. The hook therefore waits until the status window is up and the copy is under
  // way.
  options.hooks["cancel"] = [](ui::script::HookContext&) {
    if (statusWindow == nullptr) return false;
    // GetDlgItemInt gives 0 for a field without a number too, so 0 means that no progress is shown
    // yet. At 3000000 the file is complete, and a click would no longer fall within the copy.
    unsigned copied = GetDlgItemInt(statusWindow, IDC_MS_COPIED, nullptr, FALSE);
    if (copied == 0 || copied >= 3000000) return false;
    return fe::click(GetDlgItem(statusWindow, IDC_CANCEL));
  };
  vrtest::RunResult r = run(start_move("C:\\DATA\\*.*", "C:\\BACK") + CONFIRM + "call cancel\n" +
                                "msgbox \"Move function aborted as per user request.\\rC:\\\\BACK\\\\DATA\\\\BIG.DAT "
                                "removed from destination drive.\"\nclick 1\n" +
                                report("Move Aborted", "0", "0") + "click 15\n",
                            options);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(read_dos("C:\\DATA\\BIG.DAT") == noise(3000000, 4));
  EXPECT_EQ(read_dos("C:\\DATA\\SUB\\NEXT.TXT"), "next");
  EXPECT_EQ(enginetest::tree("C:\\BACK\\"), (Names{"C:\\BACK\\DATA\\", "C:\\BACK\\DATA\\BIG.DAT"}));
  EXPECT_EQ(read_dos("C:\\BACK\\DATA\\BIG.DAT"), "the older copy");
}

// Check box 1123 decides what happens to directories the move has emptied. Left as the dialog
// opens, C:\DATA itself goes with everything below it, EMPTY included; switched off, all four
// directories stay without their files.
TEST(MoveRun, EmptySubdirectoriesGoOnlyWhenAsked) {
  for (bool remove : {true, false}) {
    SCOPED_TRACE(remove ? "removed" : "kept");
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    data_tree();
    vrtest::RunResult r = run(start_move("C:\\DATA", "C:\\BACK", remove ? "" : "check 1123 off\n") + CONFIRM +
                              report("Move Complete", "4", "30038") + "click 15\n");
    ASSERT_EQ(r.exit_code, 0) << r.log;
    Names left =
        remove ? Names{} : Names{"C:\\DATA\\", "C:\\DATA\\EMPTY\\", "C:\\DATA\\SUB\\", "C:\\DATA\\SUB\\DEEP\\"};
    Names now;
    // The listing starts at the root and so includes C:\BACK as well. rfind with position 0
    // matches only at the start of the name, which keeps the entries of the source and drops those
    // of the destination.
    for (const std::string& name : enginetest::tree("C:\\")) {
      if (name.rfind("C:\\DATA", 0) == 0) now.push_back(name);
    }
    EXPECT_EQ(now, left);
    EXPECT_FALSE(enginetest::exists("C:\\BACK\\DATA\\EMPTY"));
    EXPECT_EQ(read_dos("C:\\BACK\\DATA\\SUB\\DEEP\\SCAN.BIN").size(), 30000u);
  }
}

// A destination inside the source, flat or below the source's own mirror:
// what was moved there is not moved again, deeper each time.
TEST(MoveRun, ADestinationInsideTheSourceIsNotWalkedAgain) {
  struct Case {
    bool recreate;
    const char* report;  // where SUB's file lands, below C:\DATA\BACK
  };
  for (const Case& c : {Case{false, "SUB\\REPORT.TXT"}, Case{true, "DATA\\SUB\\REPORT.TXT"}}) {
    SCOPED_TRACE(c.recreate ? "tree recreated" : "flat");
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    put("C:\\DATA\\PLAN.TXT", "the plan\r\n");
    put("C:\\DATA\\SUB\\REPORT.TXT", "another report\r\n");
    enginetest::put_directory("C:\\DATA\\BACK");
    const char* checks = c.recreate ? "check 1123 off\n" : "check 1007 off\ncheck 1123 off\n";
    // The two files make 10 + 16 = 26 bytes. If the walk went into BACK and took the moved files
    // again, the count would pass 2 and the listing below would show deeper paths.
    vrtest::RunResult r = run(start_move("C:\\DATA", "C:\\DATA\\BACK", checks) + CONFIRM +
                              report("Move Complete", "2", "26") + "click 15\n");
    ASSERT_EQ(r.exit_code, 0) << r.log;
    Names now;
    for (const std::string& name : enginetest::tree("C:\\DATA\\BACK\\")) now.push_back(name);
    Names expected = c.recreate ? Names{"C:\\DATA\\BACK\\DATA\\", "C:\\DATA\\BACK\\DATA\\PLAN.TXT",
                                        "C:\\DATA\\BACK\\DATA\\SUB\\", "C:\\DATA\\BACK\\DATA\\SUB\\REPORT.TXT"}
                                : Names{"C:\\DATA\\BACK\\PLAN.TXT", "C:\\DATA\\BACK\\SUB\\",
                                        "C:\\DATA\\BACK\\SUB\\REPORT.TXT"};
    EXPECT_EQ(now, expected);
    EXPECT_EQ(read_dos(std::string("C:\\DATA\\BACK\\") + c.report), "another report\r\n");
  }
}

TEST(MoveRun, TheDateWindowTakesOnlyFilesStrictlyInsideIt) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  const unsigned day = dos::pack_date(1993, 1, 10), evening = dos::pack_time(23, 59, 0);
  enginetest::put_file("C:\\DATA\\AT.TXT", "at", 0, day, evening);
  enginetest::put_file("C:\\DATA\\AFTER.TXT", "after", 0, day, dos::pack_time(23, 59, 2));
  enginetest::put_file("C:\\DATA\\BEFORE.TXT", "before", 0, day, dos::pack_time(8, 0, 0));
  // Only Newer than 01/10/93 (23:59 for a date alone in the second row): accepted.
  vrtest::RunResult r = run(start_move("C:\\DATA", "C:\\BACK", "type 1035 '1'\ntype 1040 '10'\ntype 1045 '93'\n") +
                            "msgbox \"Do you want to copy and delete all files \\nNewer than: 01/10/1993 11:59 pm\\n"
                            "from: C:\\\\DATA\\\\*.*\\nto: C:\\\\BACK\\\\DATA\\\\\"\nclick \"Yes\"\n" +
                            report("Move Complete", "1", "5") + "click 15\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(enginetest::tree("C:\\BACK\\DATA\\"), Names{"C:\\BACK\\DATA\\AFTER.TXT"});
  EXPECT_EQ(enginetest::tree("C:\\DATA\\"), (Names{"C:\\DATA\\AT.TXT", "C:\\DATA\\BEFORE.TXT"}));
}

// Check box 1005 turns on a question for each file. Yes moves A.TXT, No leaves B.TXT and goes on,
// Cancel leaves C.TXT and ends the run as aborted. The report still counts the one file moved
// before that.
TEST(MoveRun, ThePerFileQuestionMovesSkipsOrStops) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  // On a diskette the files come in the order they were made.
  put("A:\\DATA\\A.TXT", "a");
  put("A:\\DATA\\B.TXT", "b");
  put("A:\\DATA\\C.TXT", "c");
  // Builds the step that expects the question for one file. The name appears in both paths, and
  // the backslashes and line breaks are escaped a second time for the script.
  auto question = [](const char* name) {
    return std::string("msgbox \"Do you want to move:\\nA:\\\\DATA\\\\") + name + "\\nto:\\nC:\\\\BACK\\\\DATA\\\\" +
           name + "?\"\n";
  };
  vrtest::RunResult r = run(start_move("A:\\DATA", "C:\\BACK", "check 1005 on\n") + CONFIRM + question("A.TXT") +
                            "click \"Yes\"\n" + question("B.TXT") + "click \"No\"\n" + question("C.TXT") +
                            "click \"Cancel\"\n" + report("Move Aborted", "1", "1") + "click 15\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(enginetest::tree("C:\\BACK\\DATA\\"), Names{"C:\\BACK\\DATA\\A.TXT"});
  EXPECT_EQ(enginetest::tree("A:\\DATA\\"), (Names{"A:\\DATA\\B.TXT", "A:\\DATA\\C.TXT"}));
}

// The diskette is write-protected by the first script step, after the files were put on it.
// Reading still works, so both copies are made, but neither source can be deleted. A file counts
// as moved only when its source is gone, which is why the report says 0 files and 0 bytes under
// "Move Complete".
TEST(MoveRun, ASourceThatCannotBeDeletedIsCopiedToldOnceAndNotCounted) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put("A:\\DATA\\ONE.TXT", "one");
  put("A:\\DATA\\TWO.TXT", "two");
  // One message for both files; the copies are complete, the sources stay.
  vrtest::RunResult r = run("protect A: on\n" + start_move("A:\\DATA", "C:\\BACK") + CONFIRM +
                            "msgbox \"File error deleting A:\\\\DATA\\\\\"\nclick 1\n" +
                            report("Move Complete", "0", "0") + "click 15\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(read_dos("C:\\BACK\\DATA\\ONE.TXT"), "one");
  EXPECT_EQ(read_dos("C:\\BACK\\DATA\\TWO.TXT"), "two");
  EXPECT_EQ(read_dos("A:\\DATA\\ONE.TXT"), "one");
  EXPECT_EQ(read_dos("A:\\DATA\\TWO.TXT"), "two");
}

// Twelve files are two more than the list keeps, so the oldest names must have dropped out while
// the totals still cover all twelve.
TEST(MoveRun, TheStatusWindowListsTheLastTenNamesAndTheTotals) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Names names;
  for (int i = 1; i <= 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    names.push_back(name);
    // File i is i bytes long, so the total is 1 + 2 + ... + 12 = 78, and a file left out or
    // counted twice would change it.
    put(std::string("A:\\DATA\\") + name, std::string(static_cast<std::size_t>(i), 'x'));
  }
  // Read while the report is up: the status window is still there below it.
  ui::script::Options options;
  // Returns false until there is a status window to read. After that it returns true even when an
  // expectation failed, so the script still closes the report and the dialog. The names are
  // captured by reference and must outlive the run.
  options.hooks["status"] = [&names](ui::script::HookContext&) {
    if (statusWindow == nullptr) return false;
    HWND list = GetDlgItem(statusWindow, IDC_MS_LIST);
    Names lines;
    int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETTEXT copies the whole entry without being told the size of the buffer, so line has
      // to hold the longest one and its final null; the names here have 7 characters.
      char line[32] = "";
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
      lines.push_back(line);
    }
    // F01.TXT and F02.TXT are gone, leaving F03.TXT to F12.TXT in the order they were moved.
    EXPECT_EQ(lines, Names(names.begin() + 2, names.end()));
    EXPECT_EQ(GetDlgItemInt(statusWindow, IDC_MS_FILES, nullptr, FALSE), 12u);
    EXPECT_EQ(GetDlgItemInt(statusWindow, IDC_MS_BYTES, nullptr, FALSE), 78u);
    return true;
  };
  vrtest::RunResult r = run(start_move("A:\\DATA", "C:\\BACK", "check 1007 off\n") + CONFIRM +
                                "window \"Move Complete\"\ncall status\n" + report("Move Complete", "12", "78") +
                                "click 15\n",
                            options);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  // With 1007 off the files land directly in C:\BACK, so the twelve entries are all files; a DATA
  // directory would make thirteen.
  EXPECT_EQ(enginetest::tree("C:\\BACK\\").size(), 12u);
}

// With 48K the move gets as far as the confirmation and then finds no room for its buffer. It goes
// straight back to the dialog without a report, and the source must be untouched.
TEST(MoveRun, TooLittleMemoryForTheCopyBufferIsReported) {
  vrtest::TestMachine m(vrtest::no_diskette("48K"));
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\DATA\\A.TXT", "a");
  vrtest::RunResult r = run(start_move("C:\\DATA", "C:\\BACK") + CONFIRM +
                            "msgbox \"Not enough memory to read source file\\r\"\nclick 1\n"
                            "window \"Move Utility\"\nclick 15\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(read_dos("C:\\DATA\\A.TXT"), "a");
}

}  // namespace
