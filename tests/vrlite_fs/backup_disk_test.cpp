// Backup diskettes and their marker files on FAT diskette images: the
// marker's content read (tables of good and refused contents, markers of 0
// to 3 entries, the 160-byte limit), written (and read back by mtools), the
// look-up of a split file with and without waiting for its first diskette,
// and the request for a diskette through the engine test program: blank,
// labelled, wrong (Retry, Purge, Cancel), holding files, and missing.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/drive.h"
#include "tests/dos_fat/fat_test_util.h"
#include "tests/purge/engine_test_util.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"

namespace {

using enginetest::put_file;
using enginetest::run_engines;
using enginetest::tree;
using Names = std::vector<std::string>;

// A slot of the split table in a form that can be compared and printed. The defaulted == lets
// whole lists be checked with EXPECT_EQ.
struct Entry {
  std::string name;
  int first;
  int next;
  bool operator==(const Entry&) const = default;
};
// GoogleTest prints a failed comparison with this, in the marker's own notation, such as \A,1,0.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << e.name << "," << e.first << "," << e.next;
}
using Entries = std::vector<Entry>;

// The used slots of a table, in order. A slot whose name starts with a zero byte counts as empty
// and is left out, so a cleared table gives an empty list. Each name must end within its array, as
// it is read as a C string.
Entries entries_of(const SplitTable& table) {
  Entries out;
  for (const SplitEntry& slot : table.slot) {
    EXPECT_NE(std::memchr(slot.name, 0, sizeof slot.name), nullptr);
    if (slot.name[0] != 0) out.push_back({slot.name, slot.firstDisk, slot.nextDisk});
  }
  return out;
}

TEST(MarkerContent, EntriesAreReadUpToTheFirstOneThatDoesNotFit) {
  // The two sides of the limit on names: 79 characters with the backslash are accepted, 80 are
  // not.
  const std::string name79 = "\\" + std::string(78, 'N');
  const std::string name80 = "\\" + std::string(79, 'N');
  struct Case {
    const char* what;
    std::string bytes;
    Entries expected;
  };
  // Reading stops at the first bad entry and does not go on to a later good one: after the name of
  // 80 characters, \B is not read either. An entry counts only with the comma behind its last
  // number. The last text is built with its length, 16, because it holds a zero byte in the middle
  // that would otherwise end it.
  const Case cases[] = {
      {"nothing", "", {}},
      {"a new marker", ",", {}},
      {"one entry", ",\\DATA\\LOG.TXT,1,0,", {{"\\DATA\\LOG.TXT", 1, 0}}},
      {"two entries", ",\\DATA\\LOG.TXT,1,0,\\DATA\\BIG.DAT,2,3,", {{"\\DATA\\LOG.TXT", 1, 0}, {"\\DATA\\BIG.DAT", 2, 3}}},
      {"three entries: the first two", ",\\A,1,0,\\B,2,3,\\C,3,4,", {{"\\A", 1, 0}, {"\\B", 2, 3}}},
      {"the first byte is skipped, whatever it is", "X\\A,998,999,", {{"\\A", 998, 999}}},
      {"an entry cut short", ",\\A,1,0,\\B,2,3", {{"\\A", 1, 0}}},
      {"an entry without its numbers", ",\\A,1,0,\\B,", {{"\\A", 1, 0}}},
      {"a name of 79 characters", "," + name79 + ",1,2,", {{name79, 1, 2}}},
      {"a name of 80 characters", "," + name80 + ",1,2,\\B,2,3,", {}},
      {"an empty name", ",,1,2,\\B,2,3,", {}},
      {"a number of four digits", ",\\A,1,0,\\B,1000,3,", {{"\\A", 1, 0}}},
      {"a number that is not one", ",\\A,1,0,\\B,2,-3,", {{"\\A", 1, 0}}},
      {"an empty number", ",\\A,,0,", {}},
      {"a zero byte ends the text", std::string(",\\A,1,0,\0\\B,2,3,", 16), {{"\\A", 1, 0}}},
  };
  for (const Case& c : cases) {
    SplitTable table;
    // The fill contains no zero byte, so a name the parser fails to end, or an unused slot it
    // fails to clear, is noticed in entries_of.
    std::memset(&table, 'x', sizeof table);  // whatever was there before goes
    parse_split_entries(c.bytes.data(), c.bytes.size(), table);
    EXPECT_EQ(entries_of(table), c.expected) << c.what;
  }
}

// Reading the digits stops at the first other character, so .01X gives 1. Without any digit the
// result is 0, which stands for no number.
TEST(MarkerContent, DiskNumberIsTheDigitsAfterTheFirstPoint) {
  EXPECT_EQ(disk_number_of_name("~BACKUP~.007"), 7);
  EXPECT_EQ(disk_number_of_name("~BACKUP~.999"), 999);
  EXPECT_EQ(disk_number_of_name("~BACKUP~.01X"), 1);
  EXPECT_EQ(disk_number_of_name("~BACKUP~.ABC"), 0);
  EXPECT_EQ(disk_number_of_name("~BACKUP~"), 0);
  char path[80];
  marker_path(path, 'a', 7);
  // The drive letter is made upper case and the number filled up to three digits.
  EXPECT_STREQ(path, "A:\\~BACKUP~.007");
}

// Markers on a diskette, read through the DOS layer as the program does.
TEST(MarkerFile, MarkersWithZeroToThreeEntriesAndNoneAtAll) {
  // This machine starts with a diskette in A:, unlike those made with no_diskette() further down.
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  // read is what read_split_table returns: 1 for a marker with content, even if that holds no
  // entries, and 0 for an empty one.
  struct Case {
    const char* name;
    std::string content;
    int read;
    Entries expected;
  };
  // 79 characters, the longest name accepted. The first entry then ends after 1 + 79 + 5 = 85
  // bytes, so a limit of 160 leaves 75 bytes of the second, which is cut off within its name.
  const std::string long_name = "\\" + std::string(78, 'L');
  const Case cases[] = {
      {"~BACKUP~.001", ",", 1, {}},
      {"~BACKUP~.002", ",\\DATA\\LOG.TXT,1,0,", 1, {{"\\DATA\\LOG.TXT", 1, 0}}},
      {"~BACKUP~.003", ",\\DATA\\LOG.TXT,1,0,\\DATA\\BIG.DAT,3,4,", 1,
       {{"\\DATA\\LOG.TXT", 1, 0}, {"\\DATA\\BIG.DAT", 3, 4}}},
      {"~BACKUP~.004", ",\\A,3,0,\\B,4,5,\\C,4,5,", 1, {{"\\A", 3, 0}, {"\\B", 4, 5}}},
      // Only 160 bytes are read: the second entry (bytes 85 to 168) is not seen.
      {"~BACKUP~.005", "," + long_name + ",4,0," + long_name + ",5,6,", 1, {{long_name, 4, 0}}},
      // An empty marker holds no split files.
      {"~BACKUP~.006", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The marker of the case before has to go, or the diskette would hold two and the look-up
    // could find the wrong one.
    for (const std::string& old : tree("A:\\")) dos::remove(old.c_str());
    put_file(std::string("A:\\") + c.name, c.content);
    EXPECT_EQ(read_split_table('A'), c.read);
    // read_split_table leaves its result in the global splitTable, which is why the return value
    // and the table are checked separately.
    EXPECT_EQ(entries_of(splitTable), c.expected);
    // The number comes from the marker's name and not from its content, so the empty ~BACKUP~.006
    // still gives 6.
    EXPECT_EQ(read_disk_number('A'), disk_number_of_name(c.name));
  }
  // No marker after one with entries: both slots are empty again.
  dos::remove("A:\\~BACKUP~.006");
  put_file("A:\\~BACKUP~.002", ",\\DATA\\LOG.TXT,1,0,");
  // Fills the table first, so that the empty table below shows that a look-up without a marker
  // clears it.
  ASSERT_EQ(read_split_table('A'), 1);
  dos::remove("A:\\~BACKUP~.002");
  // The content has the form of a marker but the name does not, so the file must not be taken for
  // one.
  put_file("A:\\README.TXT", ",\\X,1,0,");
  EXPECT_EQ(read_split_table('A'), 0);
  EXPECT_EQ(entries_of(splitTable), Entries{});
  EXPECT_EQ(read_disk_number('A'), 0);
}

// read_split_table returns 0 both when there is no marker and when reading it fails. The global
// splitTableUnreadable tells the two apart, and each call sets it anew.
TEST(MarkerFile, AMarkerThatCannotBeReadIsToldApartFromNone) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put_file("A:\\~BACKUP~.001", ",\\DATA\\BIG.DAT,1,2,");
  dos::detail::FaultPlan plan;
  // Makes the first read fail, so the marker is there but its content cannot be had.
  plan.fail_read = 1;
  dos::detail::set_fault_plan(plan);
  EXPECT_EQ(read_split_table('A'), 0);
  // The plan stays in force until it is cleared, and the read below has to succeed.
  dos::detail::clear_fault_plan();
  EXPECT_EQ(entries_of(splitTable), Entries{});
  EXPECT_EQ(splitTableUnreadable, 1);
  ASSERT_EQ(read_split_table('A'), 1);
  EXPECT_EQ(splitTableUnreadable, 0);
  dos::remove("A:\\~BACKUP~.001");
  // The same return value as after the failed read, but now the flag stays 0, because there is
  // nothing to read.
  EXPECT_EQ(read_split_table('A'), 0);
  EXPECT_EQ(splitTableUnreadable, 0);
}

TEST(MarkerFile, EntriesWeAppendAreWhatMtoolsReads) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put_file("A:\\DATA\\LOG.TXT");
  // append_split_entry takes the number of the marker from this global. It must be set before the
  // call and put back to 0 after it, as the other tests run in the same process.
  currentDisk = 2;
  // The first entry makes the marker of diskette 2.
  EXPECT_EQ(append_split_entry("A:\\DATA\\LOG.TXT", 1, 0), 1);
  // The entry is written although BIG.DAT was never put on the diskette. A second call adds to the
  // marker the first one made.
  EXPECT_EQ(append_split_entry("A:\\DATA\\BIG.DAT", 2, 3), 1);
  currentDisk = 0;
  std::string image = enginetest::image_in('A');
  EXPECT_TRUE(fattest::fsck_clean(image));
  fattest::Shell content = fattest::run("mtype -i " + image + " '::~BACKUP~.002'");
  EXPECT_EQ(content.status, 0) << content.out;
  // The drive letter is dropped from the names, and the marker's leading comma appears once, not
  // once for each entry.
  EXPECT_EQ(content.out, ",\\DATA\\LOG.TXT,1,0,\\DATA\\BIG.DAT,2,3,");
  // An ordinary file: neither hidden nor system nor read-only.
  fattest::Shell attributes = fattest::run("mattrib -i " + image + " '::~BACKUP~.002'");
  // Cut off at the name, so that just the attribute letters are searched and not the letters of
  // the path.
  std::string letters = attributes.out.substr(0, attributes.out.find("::"));
  EXPECT_EQ(letters.find_first_of("HSR"), std::string::npos) << attributes.out;
  ASSERT_EQ(read_split_table('A'), 1);
  EXPECT_EQ(entries_of(splitTable), (Entries{{"\\DATA\\LOG.TXT", 1, 0}, {"\\DATA\\BIG.DAT", 2, 3}}));
}

// The result is the number of the slot counted from 1, so that 0 can mean not found. An entry has
// no drive letter, so a path on C: finds what was backed up to A:.
TEST(MarkerFile, FindSplitEntryComparesWithoutTheDriveLetter) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put_file("A:\\~BACKUP~.002", ",\\DATA\\LOG.TXT,1,0,\\DATA\\BIG.DAT,2,3,");
  ASSERT_EQ(read_split_table('A'), 1);
  EXPECT_EQ(find_split_entry("A:\\DATA\\LOG.TXT", 0), 1);
  EXPECT_EQ(find_split_entry("C:\\DATA\\BIG.DAT", 0), 2);
  EXPECT_EQ(find_split_entry("C:\\DATA\\OTHER.DAT", 0), 0);
  EXPECT_EQ(find_split_entry("C:\\DATA\\big.dat", 0), 0);  // exact text
  EXPECT_EQ(find_split_entry("", 0), 0);
}

// ---------------------------------------------------------------------------
// Through the engine test program, with its windows.

// A new blank diskette in A:, labelled `number` (none for 0) with `content`,
// and the files given; its image's path.
std::string labelled_diskette(int number, const std::string& content = ",", const Names& files = {}) {
  std::string image;
  // The new diskette takes the place of the one in the drive. The old image remains as a file, so
  // a test can make several diskettes and insert an earlier one again by its path.
  EXPECT_EQ(machine::insert_blank('A', "1.44M", &image), 0);
  if (number != 0) {
    char marker[80];
    marker_path(marker, 'A', number);
    put_file(marker, content);
  }
  for (const std::string& file : files) put_file(file);
  return image;
}

// Read by mtools and not through the DOS layer, so a mistake shared by writing and reading in that
// layer would still show.
std::string marker_content(const std::string& image, const std::string& name) {
  return fattest::run("mtype -i " + image + " '::" + name + "'").out;
}

// Diskettes accepted after the first prompt. run_engines works in this process, so currentDisk can
// be set before the run and splitTable read after it.
TEST(DiskRequest, AcceptedDiskettes) {
  struct Case {
    const char* what;
    // With advance the request is for the number after this one, so 1 asks for diskette 2. Without
    // advance it is for this very number, so 3 asks for 3.
    int before;  // currentDisk
    bool numbered, advance, purge;
    int label;  // of the diskette in the drive (0: none)
    Names files;
    const char* prompt;
    const char* result;
    Names left;
  };
  // In the numbered cases the marker stands last in the files left, and the check of its content
  // below relies on that. In the results the leading 0 means accepted, and "shows -" that no
  // number is displayed.
  const Case cases[] = {
      {"blank, diskette 1 asked for", 0, true, true, false, 0, {}, "Please insert disk #1 into drive A:.",
       "request 0 disk 1 shows 1", {"A:\\~BACKUP~.001"}},
      {"labelled as the one asked for", 3, true, false, false, 3, {"A:\\OLD.TXT"},
       "Please insert disk #3 into drive A:.", "request 0 disk 3 shows 3", {"A:\\OLD.TXT", "A:\\~BACKUP~.003"}},
      {"files but no marker: taken as blank", 1, true, true, false, 0, {"A:\\DATA\\OLD.TXT"},
       "Please insert disk #2 into drive A:.", "request 0 disk 2 shows 2",
       {"A:\\DATA\\", "A:\\DATA\\OLD.TXT", "A:\\~BACKUP~.002"}},
      {"files but no marker, purged first", 1, true, true, true, 0, {"A:\\DATA\\OLD.TXT"},
       "Please insert disk #2 into drive A:.", "request 0 disk 2 shows 2", {"A:\\~BACKUP~.002"}},
      {"not numbered: no marker", 5, false, false, false, 0, {"A:\\OLD.TXT"}, "Please insert a disk into drive A:.",
       "request 0 disk 5 shows -", {"A:\\OLD.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    // The content is used only when the diskette gets a label. In the other cases no marker is
    // written beforehand.
    std::string image = labelled_diskette(c.label, ",\\DATA\\BIG.DAT,2,3,", c.files);
    currentDisk = static_cast<short>(c.before);
    std::string script = std::string("window \"Engine Test\"\n") + "check 207 " + (c.numbered ? "on" : "off") +
                         "\ncheck 208 " + (c.purge ? "on" : "off") + "\ncheck 209 " + (c.advance ? "on" : "off") +
                         "\nclick 211\nmsgbox \"" + c.prompt + "\"\nwindow \"Vorlane Lite\"\nclick \"OK\"\n" +
                         "window \"Engine Test\"\nexpect 210 \"" + c.result + "\"\n";
    vrtest::RunResult run = run_engines(script);
    currentDisk = 0;
    EXPECT_EQ(run.exit_code, 0) << run.log;
    EXPECT_EQ(tree("A:\\"), c.left);
    EXPECT_TRUE(fattest::fsck_clean(image));
    // A diskette without a label gets a new marker, which holds the leading comma and no entries
    // yet. substr(3) takes "A:\" off the path.
    if (c.numbered && c.label == 0) {
      EXPECT_EQ(marker_content(image, c.left.back().substr(3)), ",");
    }
    // The split table describes the diskette accepted.
    Entries table;
    // Only the diskette labelled beforehand brought an entry along. Those just labelled, and the
    // one not numbered, must leave the table empty.
    if (c.label != 0) table.push_back({"\\DATA\\BIG.DAT", 2, 3});
    EXPECT_EQ(entries_of(splitTable), table);
  }
}

// Diskette 2 is in the drive when 3 is asked for. Retry with the same diskette brings the same
// question again, and Purge then empties the diskette and gives it the new number.
TEST(DiskRequest, WrongDisketteRetryThenPurgeLabelsIt) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  std::string image = labelled_diskette(2, ",\\DATA\\BIG.DAT,1,3,", {"A:\\DATA\\BIG.DAT", "A:\\README.TXT"});
  // Purge has to delete hidden and read-only files as well. With these attributes README.TXT would
  // stay behind after a plain delete.
  ASSERT_EQ(dos::_dos_setfileattr("A:\\README.TXT", dos::_A_HIDDEN | dos::_A_RDONLY), 0u);
  currentDisk = 2;
  vrtest::RunResult run = run_engines(R"(window "Engine Test"
check 207 on
check 209 on
click 211
msgbox "Please insert disk #3 into drive A:."
click "OK"
window "Vorlane"
expect 306 "The disk in drive A: is not disk number 3. Please replace this with disk number  3 or a blank disk and press <RETRY>. Press <PURGE> to delete all data on this disk and label it as disk 3. Press <CANCEL> to stop this backup."
click "Retry"
window "Vorlane"
click "Purge"
window "Engine Test"
expect 210 "request 0 disk 3 shows 3"
)");
  currentDisk = 0;
  EXPECT_EQ(run.exit_code, 0) << run.log;
  // The old marker is gone too. Two markers on one diskette would leave its number in doubt.
  EXPECT_EQ(tree("A:\\"), Names{"A:\\~BACKUP~.003"});
  EXPECT_EQ(marker_content(image, "~BACKUP~.003"), ",");
  EXPECT_TRUE(fattest::fsck_clean(image));
  // The entry of the old marker must not live on in memory after the diskette was purged.
  EXPECT_EQ(entries_of(splitTable), Entries{});
}

// Ways in which a request ends without a diskette. Each result starts with 1, for cancelled, and
// the diskette must come out unchanged.
TEST(DiskRequest, CancelAndAMissingDiskette) {
  struct Case {
    const char* what;
    bool eject;          // the drive is empty when asked
    const char* answer;  // the script's part after the prompt
    const char* result;
  };
  // The count differs with the moment of the cancel: a wrong diskette leaves it at 3, the number
  // asked for, while a cancel in the system's prompt leaves it at 2, as before the request.
  const Case cases[] = {
      {"wrong diskette, Cancel", false,
       "window \"Vorlane\"\nexpect-has 306 \"is not disk number 3.\"\nclick \"Cancel\"\n", "request 1 disk 3 shows -"},
      {"wrong diskette, Escape", false, "window \"Vorlane\"\nexpect-has 306 \"is not disk number 3.\"\nkey escape\n",
       "request 1 disk 3 shows -"},
      {"no diskette, Cancel in the system's prompt", true,
       "msgbox \"Insert a disk in drive A:\"\nclick \"Cancel\"\n", "request 1 disk 2 shows -"},
      // A diskette put in at the system's prompt is checked like any other.
      {"no diskette, the wrong one put in at the prompt", true,
       "msgbox \"Insert a disk in drive A:\"\ninsert A: \"IMAGE\"\nclick \"Retry\"\nwindow \"Vorlane\"\n"
       "expect-has 306 \"is not disk number 3.\"\nclick \"Cancel\"\n",
       "request 1 disk 3 shows -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    std::string image = labelled_diskette(2, ",", {"A:\\KEEP.TXT"});
    // Ejecting keeps the image file, so the script can insert it again at the system's prompt.
    if (c.eject) {
      ASSERT_EQ(machine::eject('A'), 0);
    }
    std::string answer = c.answer;
    // The path of the image is known only at run time, so the script holds the word IMAGE in its
    // place. The cases without that word are used as they are.
    std::size_t at = answer.find("IMAGE");
    if (at != std::string::npos) answer.replace(at, 5, image);
    currentDisk = 2;
    vrtest::RunResult run = run_engines(
        std::string("window \"Engine Test\"\ncheck 207 on\ncheck 209 on\nclick 211\n"
                    "msgbox \"Please insert disk #3 into drive A:.\"\nclick \"OK\"\n") +
        answer + "window \"Engine Test\"\nexpect 210 \"" + c.result + "\"\n");
    currentDisk = 0;
    EXPECT_EQ(run.exit_code, 0) << run.log;
    // The diskette is as it was.
    ASSERT_EQ(machine::insert('A', image), 0);
    // The file and the old marker are both still there, so neither the purge nor the new label was
    // begun.
    EXPECT_EQ(tree("A:\\"), (Names{"A:\\KEEP.TXT", "A:\\~BACKUP~.002"}));
  }
}

// When the marker cannot be written, a file error is shown and the request ends as cancelled.
// Without its number the diskette could not be recognised later.
TEST(DiskRequest, ADisketteThatCannotBeLabelledStopsTheBackup) {
  struct Case {
    const char* what;
    int before;
    bool protect;
    const char* answers;  // the script's part between the prompt and the file error
    // The backslash is doubled twice, once for C++ and once for the script's quoted text, so that
    // the message is compared with A:\~BACKUP~.001.
    const char* marker;
    const char* result;
  };
  // The protected diskette brings up the system's own prompt first, and the file error follows its
  // Cancel. The case past 999 goes straight to the file error, so it has no answers in between.
  const Case cases[] = {
      {"write-protected", 0, true, "msgbox \"is write-protected\"\nclick \"Cancel\"\n", "A:\\\\~BACKUP~.001",
       "request 1 disk 1 shows -"},
      // Diskette 1000 would need a four-digit extension.
      {"past the last number", 999, false, "", "A:\\\\~BACKUP~.1000", "request 1 disk 1000 shows -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    labelled_diskette(0, ",", {"A:\\KEEP.TXT"});
    // The diskette is protected after KEEP.TXT is put on it, as that could not be written
    // otherwise.
    ASSERT_EQ(machine::protect('A', c.protect), 0);
    // The request advances the number, so 0 asks for diskette 1 and 999 for diskette 1000.
    currentDisk = static_cast<short>(c.before);
    vrtest::RunResult run = run_engines(
        std::string("window \"Engine Test\"\ncheck 207 on\ncheck 209 on\nclick 211\nmsgbox \"Please insert disk #\"\n"
                    "click \"OK\"\n") +
        c.answers + "msgbox \"File error writing " + c.marker + "\"\nwindow \"File Error \"\nclick \"OK\"\n" +
        "window \"Engine Test\"\nexpect 210 \"" + c.result + "\"\n");
    currentDisk = 0;
    EXPECT_EQ(run.exit_code, 0) << run.log;
    // No marker is left behind, not even an empty one.
    EXPECT_EQ(tree("A:\\"), Names{"A:\\KEEP.TXT"});
  }
}

// The file is found in the table of diskette 3, but its entry names 2 as the first diskette, so
// that one is asked for before the answer is given.
TEST(DiskRequest, FindSplitEntryAsksForTheFirstDiskette) {
  struct Case {
    const char* answer;
    const char* result;
    Entries table;  // afterwards
  };
  // On diskette 3 the file is in slot 2 and on diskette 2 in slot 1. "found 1" therefore shows
  // that the table was read again after the change. After Cancel the table is still that of
  // diskette 3.
  const Case cases[] = {
      // The answer comes from the first diskette's own entries.
      {"insert A: \"FIRST\"\nclick \"OK\"\n", "found 1 cancel 0", {{"\\DATA\\BIG.DAT", 2, 3}}},
      {"click \"Cancel\"\n", "found 0 cancel 1", {{"\\DATA\\LOG.TXT", 1, 0}, {"\\DATA\\BIG.DAT", 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    // Diskette 2 holds the first fragment of \DATA\BIG.DAT, diskette 3 the last.
    std::string first = labelled_diskette(2, ",\\DATA\\BIG.DAT,2,3,");
    labelled_diskette(3, ",\\DATA\\LOG.TXT,1,0,\\DATA\\BIG.DAT,2,0,");
    std::string answer = c.answer;
    std::size_t at = answer.find("FIRST");
    if (at != std::string::npos) answer.replace(at, 5, first);
    ui::script::Options options;
    // The script calls this hook as its first step, so the table of diskette 3 is loaded while the
    // program is already running. Returning false when no marker was read lets the script fail
    // there.
    options.hooks["read"] = [](ui::script::HookContext&) { return read_split_table('A') == 1; };
    // The path in single quotes is typed as it stands, while the double-quoted message needs its
    // backslashes doubled. Disk 2 in the message comes from the first number of the entry, not
    // from the diskette in the drive.
    vrtest::RunResult run = run_engines(std::string(R"(window "Engine Test"
call read
type 201 'A:\DATA\BIG.DAT'
check 213 on
click 212
msgbox "A:\\DATA\\BIG.DAT has been split accross backup media. Please insert disk 2 to begin restoring this file."
window "Vorlane"
click "OK"
msgbox "Please insert disk 2"
)") + answer + "window \"Engine Test\"\nexpect 210 \"" + c.result + "\"\n",
                                        options);
    EXPECT_EQ(run.exit_code, 0) << run.log;
    EXPECT_EQ(entries_of(splitTable), c.table);
  }
}

}  // namespace
