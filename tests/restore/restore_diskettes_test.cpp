// Restores across the diskettes of a set that mtools made: a file cut from
// diskette 1 to diskette 2 (plain fragments, or a compressed file whose
// StormLib stream was cut), met first on diskette 1 or first on diskette 2;
// the wrong diskette; a cancel taken back and one confirmed; a stale
// continuation fragment.
#include <gtest/gtest.h>

#include "tests/compress/compress_test_util.h"
#include "tests/restore/restore_test_util.h"

namespace resttest {
namespace {

const char* const BIG = "\\DATA\\BIG.DAT";

// Diskette 1 holds A.TXT, the first part of BIG.DAT and Z.TXT; diskette 2
// the rest of BIG.DAT and C.TXT. `big` is what BIG.DAT restores to; `stored`
// what the backup holds of it (itself, or its compressed form), cut at `cut`.
struct TwoDiskettes {
  std::string one, two;  // host paths of the images
  Files files;           // what a restore of the whole set gives
};

TwoDiskettes two_diskettes(const vrtest::TestMachine& m, bool compressed, std::size_t cut = 200000) {
  std::string big = noise(300000, 7);
  std::string stored = compressed ? resttest::compressed(big) : big;
  File a{"\\DATA\\A.TXT", "on the first diskette\r\n"};
  File z{"\\DATA\\Z.TXT", text(20000, 8), BACKUP_DATE, BACKUP_TIME, dos::_A_ARCH | dos::_A_HIDDEN};
  File c{"\\DATA\\C.TXT", "on the second diskette\r\n", BACKUP_DATE, BACKUP_TIME, dos::_A_RDONLY};
  File first{BIG, stored.substr(0, cut)};
  File rest{BIG, stored.substr(cut)};
  TwoDiskettes set{image_path(m, "ONE.IMG"), image_path(m, "TWO.IMG"), {}};
  EXPECT_TRUE(make_image(set.one, "360", {marker(1, {entry(BIG, 1, 2)}), a, first, z}));
  EXPECT_TRUE(make_image(set.two, "360", {marker(2, {entry(BIG, 1, 0)}), rest, c}));
  set.files = {a, z, c, File{BIG, big}};
  return set;
}

// The names in the status window's "Files Restored:" list, as `call listed` saw them.
ui::script::Hook list_reader(std::vector<std::string>& names) {
  return [&names](ui::script::HookContext&) {
    names = win::frontend::window_info(GetDlgItem(statusWindow, 354)).items;
    return true;
  };
}

// Started with diskette 1, BIG.DAT waits until the rest of diskette 1 is
// restored, then diskette 2 is asked for and the pass goes on there at once,
// without the question for the next diskette. Started with diskette 2, it
// asks for diskette 1 first, restores the file and goes on on diskette 2.
TEST(RestoreDiskettes, AFileCutAcrossDiskettesFromEitherEnd) {
  struct Case {
    const char* name;
    bool start_with_second;
    const char* steps;
    std::vector<std::string> listed;  // the list of restored names when `call listed` ran
  };
  const Case cases[] = {
      {"started with diskette 1", false, R"(
        msgbox "Please insert a disk into drive A:."
        click "OK"
        msgbox "Please insert disk #2 into drive A:."
        call listed
        insert A: 'floppies/TWO.IMG'
        click "OK"
        msgbox "Please insert the next disk to restore into drive  A and press <OK> to continue."
        click "Cancel"
      )", {"A.TXT", "Z.TXT"}},
      {"started with diskette 2", true, R"(
        msgbox "Please insert a disk into drive A:."
        click "OK"
        msgbox 'A:\DATA\BIG.DAT has been split accross backup media. Please insert disk 1 to begin restoring this file.'
        insert A: 'floppies/ONE.IMG'
        click "OK"
        msgbox "Please insert disk #2 into drive A:."
        insert A: 'floppies/TWO.IMG'
        click "OK"
        msgbox "Please insert the next disk to restore into drive  A and press <OK> to continue."
        call listed
        insert A: 'floppies/ONE.IMG'
        click "OK"
        msgbox "Please insert the next disk to restore into drive  A and press <OK> to continue."
        click "Cancel"
      )", {"BIG.DAT", "C.TXT"}},
  };
  for (const Case& c : cases) {
    for (bool compressed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain"));
      vrtest::TestMachine m(vrtest::no_diskette());
      ASSERT_TRUE(m.ok()) << m.error();
      TwoDiskettes set = two_diskettes(m, compressed);
      ASSERT_EQ(machine::insert('A', c.start_with_second ? set.two : set.one), 0);
      std::vector<std::string> listed;
      ui::script::Options options;
      options.hooks["listed"] = list_reader(listed);
      vrtest::RunResult r = run_vrlite(user_defined("A:\\", "C:\\RESTORE") + c.steps +
                                           completed("Restore Complete", 4, bytes_of(set.files)) + CLOSE_RESTORE,
                                       options);
      ASSERT_EQ(r.exit_code, 0) << r.log;
      EXPECT_EQ(listed, c.listed);
      EXPECT_TRUE(holds_exactly("C:\\RESTORE", set.files));
    }
  }
}

TEST(RestoreDiskettes, TheWrongDisketteAndACancelTakenBackAskAgain) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  TwoDiskettes set = two_diskettes(m, false);
  ASSERT_TRUE(make_image(image_path(m, "OTHER.IMG"), "360", {marker(5), File{"\\X.TXT", "x"}}));
  ASSERT_EQ(machine::insert('A', set.one), 0);
  vrtest::RunResult r = run_vrlite(user_defined("A:\\", "C:\\RESTORE") + R"(
    msgbox "Please insert a disk into drive A:."
    click "OK"
    msgbox "Please insert disk #2 into drive A:."
    insert A: 'floppies/OTHER.IMG'
    click "OK"
    msgbox "The disk in drive A: is not disk number 2."
    click "Retry"
    msgbox "The disk in drive A: is not disk number 2."
    click "Cancel"
    msgbox 'If you cancel the restore process at this point C:\RESTORE\DATA\BIG.DAT will be deleted because only a partial restore has been done. Are you sure you want to cancel restore now.'
    click "No"
    msgbox "Please insert disk #2 into drive A:."
    insert A: 'floppies/TWO.IMG'
    click "OK"
    msgbox "Please insert the next disk to restore"
    click "Cancel"
  )" + completed("Restore Complete", 4, bytes_of(set.files)) + CLOSE_RESTORE);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(holds_exactly("C:\\RESTORE", set.files));
}

TEST(RestoreDiskettes, ACancelConfirmedHalfWayKeepsTheOlderTarget) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    TwoDiskettes set = two_diskettes(m, compressed);
    File older{BIG, "the older copy", OLDER_DATE, BACKUP_TIME, dos::_A_RDONLY};
    put_files(m, "C:\\RESTORE", {older});
    ASSERT_EQ(machine::insert('A', set.one), 0);
    vrtest::RunResult r = run_vrlite(user_defined("A:\\", "C:\\RESTORE") + R"(
      msgbox "Please insert a disk into drive A:."
      click "OK"
      msgbox "Please insert disk #2 into drive A:."
      click "Cancel"
      msgbox "Are you sure you want to cancel restore now."
      click "Yes"
    )" + completed("Restore Aborted", 2, 23 + 20000) + CLOSE_RESTORE);
    ASSERT_EQ(r.exit_code, 0) << r.log;
    EXPECT_TRUE(holds_exactly("C:\\RESTORE", {set.files[0], set.files[1], older}));
  }
}

TEST(RestoreDiskettes, AStaleContinuationIsDroppedAndItsMarkerEntryGoes) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // A later backup wrote BIG.DAT whole onto diskette 2 and left the old
  // entry in its marker: the fragment there is newer than the first one.
  File newer{BIG, "BIG.DAT of a later backup", NEWER_DATE, BACKUP_TIME, dos::_A_ARCH};
  std::string big = noise(300000, 7);
  std::string one = image_path(m, "ONE.IMG"), two = image_path(m, "TWO.IMG");
  ASSERT_TRUE(make_image(one, "360", {marker(1, {entry(BIG, 1, 2)}), File{BIG, big.substr(0, 200000)}}));
  ASSERT_TRUE(make_image(two, "360", {marker(2, {entry(BIG, 1, 0)}), newer}));
  File older{BIG, "the older copy", OLDER_DATE, BACKUP_TIME, dos::_A_ARCH};
  put_files(m, "C:\\RESTORE", {older});
  ASSERT_EQ(machine::insert('A', one), 0);
  // The partial copy goes without a word; the pass starts over on diskette
  // 2, whose BIG.DAT is now a whole file of its own.
  vrtest::RunResult r = run_vrlite(user_defined("A:\\", "C:\\RESTORE") + R"(
    msgbox "Please insert a disk into drive A:."
    click "OK"
    msgbox "Please insert disk #2 into drive A:."
    insert A: 'floppies/TWO.IMG'
    click "OK"
    msgbox "Please insert the next disk to restore"
    click "Cancel"
  )" + completed("Restore Complete", 1, newer.bytes.size()) + CLOSE_RESTORE);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(holds_exactly("C:\\RESTORE", {newer}));
  EXPECT_EQ(jobtest::mtools_read(two, "\\~BACKUP~.002"), ",");
  EXPECT_TRUE(vrtest::fsck_clean(two));
}

}  // namespace
}  // namespace resttest
