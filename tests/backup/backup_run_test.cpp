// Backup runs from the dialog's Start on diskette images and host folders:
// a diskette that fills and the incremental second walk, a diskette full
// from the start, a source that matches nothing, a file split across three
// diskettes from diskette 2, a compressed backup across diskettes that
// StormLib gives back, Compress onto a fixed disk, and runs cancelled at
// several points.
#include <gtest/gtest.h>

#include <set>

#include "bench/dcl/stormlib_peer.h"
#include "tests/backup/backup_test_util.h"
#include "vrlite/app/app.h"
#include "vrlite/compress/compressed_file.h"

namespace {

using namespace butest;
using Names = std::vector<std::string>;

// The run is a full one, so the three files that fit go to diskette 1 and the walk carries on with
// the other two after the prompt and the swap. The report must show one total for the set: 5 files
// of 100000 bytes, 500000 read and 500000 stored, hence the ratio 1.0.
TEST(BackupRun, FullBackupOntoADisketteThatFillsGoesOnOnTheNextWithWhatDidNotFit) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes disks = blank_diskettes(2, "360K");
  // The script inserts diskette 2 and the checks read both images, so the test stops here unless
  // both were made.
  ASSERT_EQ(disks.images.size(), 2u);
  // Five files of 100000 bytes: three fit on a 360K diskette. F2's archive
  // bit is clear: a full backup takes it all the same.
  const Names names = {"F1.BIN", "F2.BIN", "F3.BIN", "F4.BIN", "F5.BIN"};
  // Each file gets its own seed, so a copy holding another file's bytes fails the content check
  // below. The index 1 is F2.BIN, put with attributes 0.
  for (std::size_t i = 0; i < names.size(); ++i) {
    put("C:\\DATA\\" + names[i], noise(100000, static_cast<unsigned>(i)), i == 1 ? 0 : dos::_A_ARCH);
  }
  settings(m, "A:\\", {"C:\\DATA"});
  vrtest::RunResult r = run(with_diskettes(start_backup("check 1220 on\n") + FIRST_DISK +
                                               "msgbox \"The disk in drive A is full.\"\n"
                                               "insert A: \"%2\"\nclick 1\n" +
                                               report("Backup Completed", "5", "500000", "500000", " 1.0"),
                                           disks));
  ASSERT_EQ(r.exit_code, 0) << r.log;

  Names first = names_on(disks.image(1), "/DATA");
  Names second = names_on(disks.image(2), "/DATA");
  EXPECT_EQ(first.size(), 3u);
  EXPECT_EQ(second.size(), 2u);
  // Which three files land on diskette 1 is left open. With 3 names on one and 2 on the other, a
  // union of 5 proves that the two lists share no name and that none is lost.
  std::set<std::string> all(first.begin(), first.end());
  all.insert(second.begin(), second.end());
  EXPECT_EQ(all.size(), 5u) << "a file on both diskettes, or on neither";
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // The place of each file is looked up first, and its bytes are then read from the diskette
    // that lists it. A name absent from diskette 1 is expected on diskette 2.
    int on = std::count(first.begin(), first.end(), names[i]) ? 1 : 2;
    EXPECT_EQ(mtools_read(disks.image(on), "\\DATA\\" + names[i]), noise(100000, static_cast<unsigned>(i)));
    // This holds for F2 as well, whose mark was clear before the run: a full backup must not set
    // it.
    EXPECT_FALSE(archived("C:\\DATA\\" + names[i]));
  }
  EXPECT_TRUE(vrtest::fsck_clean(disks.image(1)));
  EXPECT_TRUE(vrtest::fsck_clean(disks.image(2)));
  // The settings were written without a stamp line, so one found here was recorded by the
  // completed run.
  EXPECT_NE(stamp_line(m), "");
}

// Without splitting, a file larger than a whole diskette is named and keeps
// its mark, with no other diskette asked for; the rest is backed up.
TEST(BackupRun, AFileLargerThanAWholeDisketteIsToldAndKeepsItsMark) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  // One diskette is enough, because 400000 bytes exceed even an empty 360K one. The script has no
  // insert step: after the message about BIG.DAT it expects the report, with SMALL.TXT's 5 bytes
  // as the whole total.
  Diskettes disks = blank_diskettes(1, "360K");
  put("C:\\DATA\\BIG.DAT", noise(400000, 3));
  put("C:\\DATA\\SMALL.TXT", "small");
  settings(m, "A:\\", {"C:\\DATA"});
  vrtest::RunResult r = run(with_diskettes(start_backup("check 1220 on\n") + FIRST_DISK +
                                               "msgbox \"C:\\\\DATA\\\\BIG.DAT\\nFile too large for media.\"\n"
                                               "click 1\n" +
                                               report("Backup Completed", "1", "5", "5", " 1.0"),
                                           disks));
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(names_on(disks.image(1), "/DATA"), Names{"SMALL.TXT"});
  // BIG.DAT was not copied, so its mark must survive for a later backup to pick it up, while
  // SMALL.TXT loses its own.
  EXPECT_TRUE(archived("C:\\DATA\\BIG.DAT"));
  EXPECT_FALSE(archived("C:\\DATA\\SMALL.TXT"));
}

// No check box is set, so the run is incremental and takes files by their archive bit. The first
// pass over the entry can store nothing, and the second one, on diskette 2, must still find both
// changed files.
TEST(BackupRun, IncrementalOntoADisketteFullFromTheStartWalksTheEntryAgainOnTheNext) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes disks = blank_diskettes(2, "360K");
  dos::diskfree_t free{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &free), 0u);
  // Free clusters times sectors per cluster times bytes per sector gives the exact free space, so
  // the filler leaves no cluster even for the DATA directory. The filler goes to the diskette now
  // in A:, which is the first of the set.
  put("A:\\FILLER.BIN", std::string(free.avail_clusters * free.sectors_per_cluster * free.bytes_per_sector, 'x'));
  put("C:\\DATA\\NEW1.TXT", "changed one");
  put("C:\\DATA\\NEW2.TXT", "changed two");
  // Put without the archive bit, this file matches the pattern but counts as backed up. The
  // expected total of 22 bytes is the two 11-byte files alone.
  put("C:\\DATA\\OLD.TXT", "backed up before", 0);
  settings(m, "A:\\", {"C:\\DATA\\*.TXT"});
  vrtest::RunResult r = run(with_diskettes(start_backup() + FIRST_DISK +
                                               "msgbox \"The disk in drive A is full.\"\n"
                                               "insert A: \"%2\"\nclick 1\n" +
                                               report("Backup Completed", "2", "22", "22", " 1.0"),
                                           disks));
  ASSERT_EQ(r.exit_code, 0) << r.log;
  // FILLER.BIN must be the sole name in the root: the attempt on the full diskette may not leave a
  // DATA directory behind.
  EXPECT_EQ(names_on(disks.image(1), "/"), Names{"FILLER.BIN"});
  EXPECT_EQ(names_on(disks.image(2), "/DATA"), (Names{"NEW1.TXT", "NEW2.TXT"}));
  EXPECT_FALSE(archived("C:\\DATA\\NEW1.TXT"));
  EXPECT_FALSE(archived("C:\\DATA\\NEW2.TXT"));
  EXPECT_TRUE(vrtest::fsck_clean(disks.image(2)));
}

// Two entries that both yield no file must end differently: a pattern without a match gets a
// message, while files that match but fall outside the date window are passed over silently. The
// run still ends as completed, with zeros and the ratio 0.0.
TEST(BackupRun, APatternThatMatchesNothingIsReportedOnceAndFilesOutsideTheWindowAreNot) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  // Three directories hold files, so the walk has several places where *.XYZ matches nothing. The
  // script answers one message for the entry, not one for each directory.
  put("C:\\DATA\\A.TXT", "a");
  put("C:\\DATA\\SUB1\\B.TXT", "b");
  put("C:\\DATA\\SUB2\\C.TXT", "c");
  // The second entry's files all date from 1994, after the window's end.
  settings(m, "C:\\BACK", {"C:\\DATA\\*.XYZ", "C:\\DATA\\*.TXT"});
  // The typed values set the end of the window to 01/01/90, and put stamps its files in March
  // 1994, so all three lie after it.
  vrtest::RunResult r = run(start_backup("type 1035 '01'\ntype 1040 '01'\ntype 1045 '90'\n") +
                            "msgbox \"C:\\\\DATA\\\\*.XYZ\\rDirectory or filename does not exist.\"\nclick 1\n" +
                            report("Backup Completed", "0", "0", "0", "0.0"));
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_FALSE(m.exists("C:\\BACK\\DATA\\A.TXT"));
  // A file left out by the date window was not backed up and keeps its mark.
  EXPECT_TRUE(archived("C:\\DATA\\A.TXT"));
}

// A 360K diskette has room for about 362000 bytes, so 800000 bytes need three: two would hold
// about 725000. The set starts at number 2, so image i of the set carries diskette number i + 1,
// and the dialog shows 4 at the end.
TEST(BackupRun, AFileSplitAcrossThreeDiskettesFromDiskette2) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  // The stored diskette number 2 is what makes the run ask whether to start again at 1. The tests
  // that split without calling this get the request for disk #1 with no such question.
  config_with_disk(m, 2);
  Diskettes disks = blank_diskettes(3, "360K");
  std::string big = noise(800000, 7);
  // The read-only bit is there on purpose: the archive mark must be cleared at the end even on a
  // source that cannot be opened for writing.
  put("C:\\DATA\\BIG.DAT", big, dos::_A_ARCH | dos::_A_RDONLY);
  settings(m, "A:\\", {"C:\\DATA"});
  // Question 311 answered No: the numbering goes on from diskette 2.
  vrtest::RunResult r = run(with_diskettes(start_backup("check 1220 on\ncheck 1240 on\n") +
                                               "msgbox \"Do you wish to start this TOTAL backup with disk number 1.\"\n"
                                               "click \"No\"\n"
                                               "msgbox \"Please insert disk #2 into drive A:.\"\nclick 1\n"
                                               "msgbox \"Please insert disk #3 into drive A:.\"\n"
                                               "insert A: \"%2\"\nclick 1\n"
                                               "msgbox \"Please insert disk #4 into drive A:.\"\n"
                                               "insert A: \"%3\"\nclick 1\n" +
                                               report("Backup Completed", "1", "800000", "800000", " 1.0") +
                                               "expect 357 \"4\"\n",
                                           disks));
  ASSERT_EQ(r.exit_code, 0) << r.log;
  // Each pair is what one diskette's marker says about the file: the diskette it starts on, then
  // the one it goes on to. The first stays 2 throughout, the second runs 3, 4 and then 0, since
  // nothing follows the last part.
  const int pairs[3][2] = {{2, 3}, {2, 4}, {2, 0}};
  std::string joined;
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE("diskette " + std::to_string(i + 1));
    EXPECT_EQ(jobtest::marker_on(disks, i, i + 1),
              "," + jobtest::split_entry("\\DATA\\BIG.DAT", pairs[i - 1][0], pairs[i - 1][1]));
    // The parts are appended in diskette order, which must give back the source with no byte lost
    // or repeated at a seam.
    joined += mtools_read(disks.image(i), "\\DATA\\BIG.DAT");
    EXPECT_TRUE(vrtest::fsck_clean(disks.image(i)));
  }
  EXPECT_EQ(joined.size(), big.size());
  // The comparison is done inside EXPECT_TRUE so that a failure does not print two strings of
  // 800000 bytes. The size check before it tells a short or long result from wrong bytes.
  EXPECT_TRUE(joined == big);
  EXPECT_FALSE(archived("C:\\DATA\\BIG.DAT"));
}

// The counterpart of the No answer above: the stored number is 3, but Yes makes the run ask for
// disk #1, write marker .001 and leave 1 in the dialog.
TEST(BackupRun, QuestionYesStartsTheNumberingAtDisk1) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  config_with_disk(m, 3);
  put("C:\\DATA\\A.TXT", "a");
  settings(m, "A:\\", {"C:\\DATA"});
  vrtest::RunResult r = run(start_backup("check 1220 on\ncheck 1240 on\n") +
                            "msgbox \"TOTAL backup with disk number 1.\"\nclick \"Yes\"\n"
                            "msgbox \"Please insert disk #1 into drive A:.\"\nclick 1\n" +
                            report("Backup Completed", "1", "1", "1", " 1.0") + "expect 357 \"1\"\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  std::string image = m.diskette_image('A');
  // A marker that names no split file is a single comma. Entries for split files would follow it,
  // as in the test before this one.
  EXPECT_EQ(mtools_read(image, "\\~BACKUP~.001"), ",");
  EXPECT_EQ(mtools_read(image, "\\DATA\\A.TXT"), "a");
}

// The fragments of a compressed file across the set, in diskette order,
// joined: diskette i of the set holds diskette first + i - 1.
std::string joined_fragments(const Diskettes& disks, const std::string& path) {
  std::string joined;
  for (int i = 1; i <= static_cast<int>(disks.images.size()); ++i) {
    std::string part = mtools_read(disks.image(i), path);
    // A file need not have a part on every diskette: a small one lies whole on one of them. The
    // text returned for an absent file must not be joined in as if it were data.
    if (part != "<missing>") joined += part;
  }
  return joined;
}

// Compression is checked by a second implementation: the parts are joined, the packed stream is
// taken out and StormLib explodes it. Check box 373 is set without 1240, and the run still asks
// for numbered diskettes and splits.
TEST(BackupRun, ACompressedBackupAcrossDiskettesExplodesBackToItsSources) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes disks = blank_diskettes(3, "360K");
  struct Source {
    const char* path;
    std::string bytes;
  };
  // The sizes are 60009, 500000 and 13 bytes, which add up to the 560022 in the report. The noise
  // does not shrink, so NOISE.BIN alone is more than one diskette holds and forces a split, while
  // the run of n's packs to very little.
  std::vector<Source> sources = {
      {"\\DATA\\NOTES.TXT", std::string(60000, 'n') + "the end\r\n"},
      {"\\DATA\\NOISE.BIN", noise(500000, 3)},
      {"\\DATA\\SUB\\SMALL.TXT", "a few words\r\n"},
  };
  for (const Source& s : sources) put("C:" + std::string(s.path), s.bytes);
  settings(m, "A:\\", {"C:\\DATA"});
  vrtest::RunResult r = run(with_diskettes(start_backup("check 373 on\n") +
                                               "msgbox \"Please insert disk #1 into drive A:.\"\nclick 1\n"
                                               "msgbox \"Please insert disk #2 into drive A:.\"\n"
                                               "insert A: \"%2\"\nclick 1\n"
                                               "window \"Backup Completed\"\nexpect 411 \"3\"\n"
                                               "expect 412 \"560022\"\nclick 20\nwindow \"Backup Utility\"\n",
                                           disks));
  ASSERT_EQ(r.exit_code, 0) << r.log;
  for (const Source& s : sources) {
    SCOPED_TRACE(s.path);
    // Joining comes before unpacking, because a part of a split file is a piece of one stream and
    // not a stream of its own.
    std::string file = joined_fragments(disks, s.path);
    dcltest::Bytes stream;
    ASSERT_TRUE(jobtest::stream_of(file, stream));
    std::vector<unsigned char> out;
    EXPECT_EQ(peer::storm_explode(stream, out), 0u);
    EXPECT_TRUE(std::string(out.begin(), out.end()) == s.bytes);
    EXPECT_FALSE(archived("C:" + std::string(s.path)));
  }
  // The script never asks for the third diskette, so the two that were written are checked.
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(vrtest::fsck_clean(disks.image(i)));
}

// The script has no message box between Start and the report, so any question or warning about
// splitting would make the run fail.
TEST(BackupRun, CompressOntoAFixedDiskSwitchesSplitFilesOffWithoutAWord) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  std::string text;
  // The lines differ in one digit from 0 to 6, so the text repeats heavily. It comes to 2000 lines
  // of 18 bytes, 36000 in all, and the packed file must stay below 9000.
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 7) + " of a text\r\n";
  put("C:\\DATA\\TEXT.TXT", text);
  settings(m, "C:\\BACK", {"C:\\DATA"});
  vrtest::RunResult r = run(start_backup("check 1220 on\ncheck 373 on\n") +
                            "window \"Backup Completed\"\nexpect 411 \"1\"\nclick 20\nwindow \"Backup Utility\"\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  std::string packed = read_dos("C:\\BACK\\DATA\\TEXT.TXT");
  dcltest::Bytes stream;
  ASSERT_TRUE(jobtest::stream_of(packed, stream));
  EXPECT_LT(packed.size(), text.size() / 4);
  std::vector<unsigned char> out;
  EXPECT_EQ(peer::storm_explode(stream, out), 0u);
  EXPECT_TRUE(std::string(out.begin(), out.end()) == text);
  EXPECT_NE(stamp_line(m), "");
}

// Each copy, plain or compressed, ends with its source's attributes, whether
// it was made anew (in a directory that was there or one the run made) or
// written over an older copy whose attributes were others.
void copies_take_the_sources_attributes(bool compress) {
  // Both passes use the same cases, so the trace names the pass in which a check failed.
  SCOPED_TRACE(compress ? "compressed" : "plain");
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  struct Case {
    const char* path;
    unsigned attributes;
    // The type is signed because 0 is a valid set of attributes and cannot stand for "no older
    // copy".
    int older_copy;  // attributes of a copy already at the destination, or -1
  };
  // OLD.TXT is the case where bits must go away: its older copy is hidden and system, its source
  // neither. Putting that copy also makes the BACK\DATA directory, so NEW.TXT and HID.TXT are new
  // files in a directory that was already there.
  const std::vector<Case> cases = {
      {"\\DATA\\OLD.TXT", dos::_A_ARCH, dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH},
      {"\\DATA\\NEW.TXT", dos::_A_ARCH, -1},
      {"\\DATA\\HID.TXT", dos::_A_ARCH | dos::_A_HIDDEN, -1},
      {"\\DATA\\SUB\\DEEP.TXT", dos::_A_ARCH, -1},  // the run makes its directory at the destination
  };
  for (const Case& c : cases) {
    put("C:" + std::string(c.path), std::string("some words of ") + c.path, c.attributes);
    if (c.older_copy >= 0) put("C:\\BACK" + std::string(c.path), "older", static_cast<unsigned>(c.older_copy));
  }
  settings(m, "C:\\BACK", {"C:\\DATA"});
  vrtest::RunResult r = run(start_backup(compress ? "check 1220 on\ncheck 373 on\n" : "check 1220 on\n") +
                            "window \"Backup Completed\"\nexpect 411 \"4\"\nclick 20\nwindow \"Backup Utility\"\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string copy = "C:\\BACK" + std::string(c.path);
    // The copy is held against the table and not against the source as it now is, since a backup
    // clears the source's archive bit. The copy keeps that bit.
    EXPECT_EQ(attributes_of(copy), c.attributes);
    dcltest::Bytes stream;
    // A compressed stream must be found in the copy exactly when compression was asked for. This
    // keeps the compressed pass from succeeding on plain copies.
    EXPECT_EQ(static_cast<bool>(jobtest::stream_of(read_dos(copy), stream)), compress);
  }
}

TEST(BackupRun, ACopyTakesItsSourcesAttributesNewOrOverAnOlderCopy) {
  // A failed ASSERT in the helper returns from the helper alone, so the second pass still runs, on
  // a machine of its own.
  copies_take_the_sources_attributes(false);
  copies_take_the_sources_attributes(true);
}

// Each case runs on a fresh machine with one diskette and must end in the Backup Aborted report,
// with the old stamp line unchanged and the diskette's file system consistent.
TEST(BackupRun, ARunCancelledAtAnyPointRecordsNoStampAndSaysBackupAborted) {
  struct Case {
    const char* name;
    // The three small files take 30000 bytes. Adding 340000 gives 370000, more than the roughly
    // 362000 of the diskette, though that file would fit alone; 400000 does not fit even on an
    // empty one.
    std::size_t huge;  // one file that does not fit with the others (340000), or on no diskette at all
    const char* options;
    std::string steps;
  };
  // The "when" rules come before the diskette request in the steps, so they are in place before
  // copying begins and fire when their condition is met. The last case answers the request for
  // disk #2 without an insert step, so diskette 1 is still in the drive and the wrong-diskette
  // dialog appears.
  const Case cases[] = {
      {"Cancel in the status window between files", 340000, "check 1220 on\n",
       // Cancel lands in the copy of the next file, which goes again.
       std::string("when expect 339 \"2\" then click 15\n"
                   "when msgbox \"Function aborted as per user request.\" then click 1\n") +
           FIRST_DISK},
      {"Escape in the status window, then Enter on the question", 340000, "check 1220 on\n",
       std::string("when expect 339 \"2\" then key escape\n"
                   "when msgbox \"Function aborted as per user request.\" then key enter\n") +
           FIRST_DISK},
      {"Enter on the status window's Cancel", 340000, "check 1220 on\n",
       std::string("when expect 339 \"2\" then key enter\n"
                   "when msgbox \"Function aborted as per user request.\" then click 1\n") +
           FIRST_DISK},
      {"Cancel at the full-diskette prompt", 340000, "check 1220 on\n",
       std::string(FIRST_DISK) + "msgbox \"is full\"\nclick \"Cancel\"\n"},
      {"Cancel, then Yes to the question while splitting", 400000, "check 1220 on\ncheck 1240 on\n",
       "when expect 334 \"400000\" then click 15\nmsgbox \"Please insert disk #1\"\nclick 1\n"
       "msgbox \"Cancel requested while splitting\"\nclick \"Yes\"\n"},
      {"Cancel in the wrong-diskette dialog while compressing across diskettes", 400000, "check 373 on\n",
       "msgbox \"Please insert disk #1\"\nclick 1\nmsgbox \"Please insert disk #2\"\nclick 1\n"
       "window \"Vorlane\"\nclick 15\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    Diskettes disks = blank_diskettes(1, "360K");
    for (int i = 1; i <= 3; ++i) put("C:\\DATA\\F" + std::to_string(i) + ".BIN", noise(10000, i));
    put("C:\\DATA\\HUGE.BIN", noise(c.huge, 9));
    // The stamp must start with '$', because stamp_line takes the first line of the settings for a
    // stamp by that character.
    const std::string before = "$12/01/26 09:00 am";
    settings(m, "A:\\", {"C:\\DATA"}, before);
    vrtest::RunResult r = run(start_backup(c.options) + c.steps +
                              "window \"Backup Aborted\"\nclick 20\nwindow \"Backup Utility\"\n");
    // EXPECT and not ASSERT: a failed run is reported, and the remaining cases are still tried.
    EXPECT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(stamp_line(m), before);
    EXPECT_TRUE(vrtest::fsck_clean(m.diskette_image('A')));
  }
}

}  // namespace

namespace {

// The second source entry fails after the first has been copied, so the aborted report shows 1
// file. What matters then is that the program is usable again: no status window, and a dialog that
// takes input.
TEST(BackupRun, ARunThatCannotGoOnClosesItsStatusWindowAndGivesTheDialogBack) {
  struct Case {
    const char* name;
    const char* source;
    const char* recreate;  // the check box step
    std::string steps;     // what the user answers before the report
  };
  const Case cases[] = {
      {"a source diskette that is not in its drive, with the tree recreated", "A:\\DATA", "check 368 on\n", ""},
      {"a source diskette that is not in its drive, flat", "A:\\DATA", "check 368 off\n", ""},
      {"a share whose server does not answer", "\\\\DEAD\\DATA\\DIR", "",
       "window \"Vorlane Setup\"\ntype 185 'SECRET'\nclick 20\nmsgbox \"\"\nclick 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The options are complete before the machine is built from them. With no diskette in the
    // drive, the A:\DATA cases fail at their source.
    vrtest::MachineOptions options = vrtest::no_diskette();
    // A server name whose port nothing listens on: connecting fails at once.
    options.extra_lines = "[network]\nDEAD = 127.0.0.1:9\n";
    vrtest::TestMachine m(options);
    ASSERT_TRUE(m.ok()) << m.error();
    put("C:\\DATA\\A.TXT", "a");
    // The order matters: C:\DATA comes first so that one file is done before the run meets the
    // entry it cannot read.
    settings(m, "C:\\BACK", {"C:\\DATA", c.source});
    ui::script::Options hooks;
    // The script calls this once the report is closed and the dialog is in front. It looks at the
    // program's own status window handle, and control 369 confirms that the target is the backup
    // dialog and not some other window.
    hooks.hooks["dialog_back"] = [](ui::script::HookContext& h) {
      return statusWindow == nullptr && IsWindowEnabled(h.target) && GetDlgItem(h.target, 369) != nullptr;
    };
    vrtest::RunResult r = run(start_backup(std::string("check 1220 on\n") + c.recreate) + c.steps +
                                  "window \"Backup Aborted\"\nexpect 411 \"1\"\nclick 20\n"
                                  "window \"Backup Utility\"\ncall dialog_back\nexpect-enabled 10 yes\n",
                              hooks);
    EXPECT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(stamp_line(m), "");
    // The copy's place depends on the check box: directly in BACK when flat, below BACK\DATA when
    // the tree is recreated. Either place is accepted, since this test is about the copy made
    // before the failure staying there.
    EXPECT_EQ(read_dos("C:\\BACK\\A.TXT") == "a" || read_dos("C:\\BACK\\DATA\\A.TXT") == "a", true);
  }
}

}  // namespace

namespace {

// The typed window opens on 1 March 1994 at 1:05 pm and has no end. The sources are stamped 14
// March, so the window lets them all in, and TOOL.EXE and DRIVER.SYS are kept out by the
// exclusions alone.
TEST(BackupRun, ExclusionsPurgeBeforeUseAndTheDateWindowInTheStatusWindow) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  // The configuration of a first start excludes *.EXE, *.COM and *.SYS.
  put("C:\\DATA\\LETTER.TXT", "dear reader");
  put("C:\\DATA\\TOOL.EXE", "MZ program");
  put("C:\\DATA\\SUB\\DRIVER.SYS", "device");
  put("A:\\OLD\\STALE.TXT", "from an older backup");
  // Emptying the diskette has to remove a read-only file too, as well as the OLD directory with
  // its content.
  put("A:\\README.TXT", "an older file", dos::_A_RDONLY);
  settings(m, "A:\\", {"C:\\DATA"});
  ui::script::Options options;
  std::string newer, older;
  // The hook reads the two date fields while the completion report is up, when the status window
  // still exists. It stores them in locals captured by reference, and the checks follow after the
  // run has ended.
  options.hooks["dates"] = [&](ui::script::HookContext&) {
    char text[64] = "";
    GetDlgItemText(statusWindow, 327, text, sizeof text);
    newer = text;
    GetDlgItemText(statusWindow, 367, text, sizeof text);
    older = text;
    return true;
  };
  vrtest::RunResult r = run(start_backup("check 1220 on\ncheck 406 on\ncheck 1250 on\n"
                                         "type 1010 '03'\ntype 1015 '01'\ntype 1020 '94'\n"
                                         "type 1025 '1'\ntype 1030 '05'\ncheck 1034 on\n") +
                                FIRST_DISK + "window \"Backup Completed\"\ncall dates\nexpect 411 \"1\"\nclick 20\n"
                                             "window \"Backup Utility\"\n",
                            options);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(newer, "3/01/1994 1:05 pm");
  EXPECT_EQ(older, "");
  std::string image = m.diskette_image('A');
  EXPECT_EQ(names_on(image, "/"), Names{"DATA"});  // the diskette was emptied first
  // SUB holds nothing but an excluded file, so no SUB directory may appear on the diskette.
  EXPECT_EQ(names_on(image, "/DATA"), Names{"LETTER.TXT"});
  EXPECT_FALSE(archived("C:\\DATA\\LETTER.TXT"));
  // Excluded files were not backed up, so their marks stay set.
  EXPECT_TRUE(archived("C:\\DATA\\TOOL.EXE"));
  EXPECT_TRUE(archived("C:\\DATA\\SUB\\DRIVER.SYS"));
  EXPECT_TRUE(vrtest::fsck_clean(image));
}

}  // namespace

namespace {

// Writing BIG.DAT to diskette 1 would destroy the first part of a copy that goes on to diskette 2.
// The run says so, backs up SMALL.TXT there and stores BIG.DAT on the next diskette; the 21 and 5
// bytes make the 26 of the report.
TEST(BackupRun, AFileAlreadySplitOnTheDisketteWaitsForTheNextOne) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes disks = blank_diskettes(2, "360K");
  // Diskette 1 of an older backup: BIG.DAT went on from it to diskette 2.
  put("A:\\~BACKUP~.001", ",\\DATA\\BIG.DAT,1,2,");
  put("A:\\DATA\\BIG.DAT", "the first part of an older copy");
  put("C:\\DATA\\BIG.DAT", "the file as it is now");
  put("C:\\DATA\\SMALL.TXT", "small");
  settings(m, "A:\\", {"C:\\DATA"});
  vrtest::RunResult r = run(with_diskettes(start_backup("check 1220 on\ncheck 1240 on\n") +
                                               "msgbox \"Please insert disk #1 into drive A:.\"\nclick 1\n"
                                               "msgbox \"C:\\\\DATA\\\\BIG.DAT cannot be backed up on this diskette\"\n"
                                               "click 1\n"
                                               "msgbox \"Please insert disk #2 into drive A:.\"\n"
                                               "insert A: \"%2\"\nclick 1\n" +
                                               report("Backup Completed", "2", "26", "26", " 1.0") +
                                               "expect 357 \"2\"\n",
                                           disks));
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(mtools_read(disks.image(1), "\\DATA\\SMALL.TXT"), "small");
  // The older first part must be untouched, byte for byte.
  EXPECT_EQ(mtools_read(disks.image(1), "\\DATA\\BIG.DAT"), "the first part of an older copy");
  EXPECT_EQ(mtools_read(disks.image(2), "\\DATA\\BIG.DAT"), "the file as it is now");
  // SMALL.TXT was finished on diskette 1, so going back for BIG.DAT must not copy it a second
  // time.
  EXPECT_EQ(mtools_read(disks.image(2), "\\DATA\\SMALL.TXT"), "<missing>");
  // BIG.DAT fits whole on diskette 2, so the marker there has no entry for it.
  EXPECT_EQ(mtools_read(disks.image(2), "\\~BACKUP~.002"), ",");
  EXPECT_FALSE(archived("C:\\DATA\\BIG.DAT"));
  EXPECT_TRUE(vrtest::fsck_clean(disks.image(2)));
}

}  // namespace
