// Compressed files across diskettes: compress_file cutting its output onto
// three real 360K diskette images with their marker entries, and
// decompress_file following the fragments back, with the wrong diskette, a
// cancel taken back, a cancel confirmed and a stale continuation fragment.
#include <gtest/gtest.h>

#include "bench/dcl/stormlib_peer.h"
#include "tests/compress/compress_test_util.h"
#include "tests/compress/job_program.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pump.h"

namespace jobtest {
namespace {

// Backs up one file onto blank diskette images with compress_file and restores it with
// decompress_file, while a script answers the prompts and swaps the images. back_up_across_three
// makes the three-diskette set that the restore tests start from. The code under test runs inside
// run_job, where the status window and message boxes exist; files, markers and images are mostly
// checked after it has ended. The diskette number, the cancel flag and the split table are shared
// program state, so label_first_diskette or read_split_table has to come before the call that
// relies on them.
const char* const SOURCE = "C:\\DATA\\BIG.BIN";
const char* const BACKUP = "A:\\DATA\\BIG.BIN";
const char* const TARGET = "C:\\RESTORE\\BIG.BIN";
const char* const ENTRY = "\\DATA\\BIG.BIN";

// Incompressible data a little over two 360K diskettes once compressed.
Bytes big_data() { return dcltest::random_bytes(700000, 21); }

// Image n holds diskette n in these tests, so one number serves as both the image and the diskette
// number.
std::string marker(const Diskettes& set, int disk) { return marker_on(set, disk, disk); }
// The first number is the diskette the file begins on, the second the one it goes on to, with 0 on
// the last fragment: entry(1, 3) belongs on diskette 2 of three.
std::string entry(int first, int next) { return split_entry(ENTRY, first, next); }

// Each image is inserted before OK is clicked, so the new diskette is already in the drive when
// the job goes on.
const char* const SECOND_AND_THIRD_DISKETTE = R"(
    msgbox "Please insert disk #2 into drive A:."
    insert A: '%2'
    click "OK"
    msgbox "Please insert disk #3 into drive A:."
    insert A: '%3'
    click "OK"
)";

// Diskette 1 labelled and in the drive, as a backup run leaves it before its
// first file.
void label_first_diskette() {
  // The split table is read after the marker is made, so that it matches the diskette now in the
  // drive.
  currentDisk = 1;
  create_marker('A', 1);
  read_split_table('A');
}

// Backs the big file up across three blank diskettes; diskette 3 stays in A:.
::testing::AssertionResult back_up_across_three(const vrtest::TestMachine& m, const Diskettes& set, const Bytes& data) {
  // The read-only and archive bits are set here so that a test can look for them on each fragment.
  put_source(m, SOURCE, data, dos::_A_ARCH | dos::_A_RDONLY);
  int result = 0;
  vrtest::RunResult r = run_job(with_diskettes(std::string(SECOND_AND_THIRD_DISKETTE) + "end 0", set), [&] {
    label_first_diskette();
    alloc_job_buffers();
    result = compress_file(SOURCE, BACKUP, dos::_A_ARCH | dos::_A_RDONLY, 0);
    free_job_buffers();
  });
  // The exit code comes first: if the program failed before the job ran, result is still 0 and the
  // log says more.
  if (r.exit_code != 0) return ::testing::AssertionFailure() << r.log;
  if (result != 1) return ::testing::AssertionFailure() << "compress_file gave " << result;
  return ::testing::AssertionSuccess();
}

TEST(CompressSpanning, ACompressedFileAcrossThreeDiskettesIsMarkedAndJoinsForStormLib) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes set = blank_diskettes(3);
  ASSERT_EQ(set.images.size(), 3u);
  // The 700000 bytes would fit on two diskettes as they are, 2 x 360448 being 720896; it is their
  // growth in compression that calls for the third.
  Bytes data = big_data();
  ASSERT_TRUE(back_up_across_three(m, set, data));
  EXPECT_EQ(currentDisk, 3);

  EXPECT_EQ(marker(set, 1), "," + entry(1, 2));
  EXPECT_EQ(marker(set, 2), "," + entry(1, 3));
  EXPECT_EQ(marker(set, 3), "," + entry(1, 0));
  std::string joined;
  for (int disk = 1; disk <= 3; ++disk) {
    EXPECT_TRUE(vrtest::fsck_clean(set.image(disk)));
    std::string fragment = mtools_read(set.image(disk), ENTRY);
    EXPECT_GT(fragment.size(), 0u) << "diskette " << disk;
    joined += fragment;
    // BACKUP is a path on A:, so each image has to go back into the drive before facts can see its
    // fragment.
    machine::insert('A', set.image(disk));
    FileFacts f = facts(BACKUP);
    EXPECT_EQ(f.date, SOURCE_DATE) << "diskette " << disk;
    EXPECT_EQ(f.time, SOURCE_TIME) << "diskette " << disk;
    EXPECT_EQ(f.attributes, static_cast<unsigned>(dos::_A_ARCH | dos::_A_RDONLY)) << "diskette " << disk;
  }
  // The fragments are one compressed stream cut where each diskette ended, so they are joined in
  // order before exploding. Using StormLib's decoder keeps a mistake shared by compress_file and
  // decompress_file from passing unseen.
  Bytes stream;
  ASSERT_TRUE(stream_of(joined, stream));
  Bytes exploded;
  EXPECT_EQ(peer::storm_explode(stream, exploded), 0u);
  EXPECT_TRUE(exploded == data);
}

TEST(CompressSpanning, RestoreFollowsTheFragmentsPastAWrongDisketteAndATakenBackCancel) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes set = blank_diskettes(3);
  Bytes data = big_data();
  ASSERT_TRUE(back_up_across_three(m, set, data));
  machine::insert('A', set.image(1));
  int disk_after = 0;
  // Starts at 1 so that the check for 0 fails if the job never sets it.
  short aborted = 1;
  std::string restored;
  // Diskette 3 is offered in place of 2, and the first Retry leaves it there, so the same
  // complaint has to come twice. Later, No to the cancel question must bring back the prompt for
  // diskette 3 rather than end the restore.
  vrtest::RunResult r = run_job(with_diskettes(R"(
    msgbox "Please insert disk #2 into drive A:."
    insert A: '%3'
    click "OK"
    msgbox "The disk in drive A: is not disk number 2."
    click "Retry"
    msgbox "The disk in drive A: is not disk number 2."
    insert A: '%2'
    click "Retry"
    msgbox "Please insert disk #3 into drive A:."
    click "Cancel"
    msgbox 'If you cancel the restore process at this point C:\RESTORE\BIG.BIN will be deleted because only a partial restore has been done.'
    click "No"
    msgbox "Please insert disk #3 into drive A:."
    insert A: '%3'
    click "OK"
    end 0
  )", set), [&] {
    read_split_table('A');
    int slot = find_split_entry(BACKUP, 0);
    // decompress_file is given one less than the slot found; for this single entry that is the 0
    // which the next test passes directly.
    disk_after = decompress_file(BACKUP, TARGET, dos::_A_ARCH, static_cast<short>(slot - 1), 1);
    aborted = compressionJob.aborted;
    // Read here because the status window is destroyed as soon as the job returns.
    restored = status_text(342);
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(disk_after, 3);
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(cancelFlag, 0);
  EXPECT_EQ(restored, std::to_string(data.size()));
  EXPECT_TRUE(as_bytes(m.read(TARGET)) == data);
  FileFacts f = facts(TARGET);
  EXPECT_EQ(f.date, SOURCE_DATE);
  EXPECT_EQ(f.time, SOURCE_TIME);
  // The fragments are read-only as well, but the target gets the attributes passed to
  // decompress_file.
  EXPECT_EQ(f.attributes, static_cast<unsigned>(dos::_A_ARCH));
}

TEST(CompressSpanning, ARestoreThatCannotFinishKeepsTheOlderTarget) {
  struct Case {
    const char* name;
    const char* script;
    // When set, the second fragment gets another stamp before the restore. The fields after it are
    // what must hold afterwards: the diskette number returned, cancelFlag, and the marker of
    // diskette 2. A confirmed cancel leaves that marker's entry in place, while the stale
    // fragment's entry is removed, leaving just the comma.
    bool stale_second_fragment;
    int disk_after;
    short cancel;
    std::string second_marker;
  };
  const Case cases[] = {
      {"the cancel confirmed", R"(
        msgbox "Please insert disk #2 into drive A:."
        click "Cancel"
        msgbox "If you cancel the restore process at this point"
        click "Yes"
        end 0
      )", false, 1, 1, "," + entry(1, 3)},
      {"a newer fragment on the next diskette", R"(
        msgbox "Please insert disk #2 into drive A:."
        insert A: '%2'
        click "OK"
        end 0
      )", true, 2, 0, ","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    Diskettes set = blank_diskettes(3);
    ASSERT_TRUE(back_up_across_three(m, set, big_data()));
    if (c.stale_second_fragment) {
      machine::insert('A', set.image(2));
      // The fragment keeps its bytes and its marker entry; what changes is its attributes and its
      // stamp, now 2 January 1995 at midnight instead of the source's.
      dos::_dos_setfileattr(BACKUP, dos::_A_NORMAL);
      dos::set_file_stamp(BACKUP, dos::pack_date(1995, 1, 2), 0);
    }
    machine::insert('A', set.image(1));
    put_source(m, TARGET, as_bytes("the older good copy"));
    int disk_after = 0;
    short aborted = 0;
    vrtest::RunResult r = run_job(with_diskettes(c.script, set), [&] {
      read_split_table('A');
      disk_after = decompress_file(BACKUP, TARGET, dos::_A_ARCH, 0, 1);
      aborted = compressionJob.aborted;
    });
    ASSERT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(disk_after, c.disk_after);
    // Both cases abort, but cancelFlag is raised only where the user cancelled.
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(cancelFlag, c.cancel);
    EXPECT_EQ(m.read(TARGET), "the older good copy");
    // A lone BIG.BIN shows that no partly restored file was left beside the older copy.
    EXPECT_EQ(names_in("C:\\RESTORE\\*.*"), std::vector<std::string>{"BIG.BIN"});
    EXPECT_EQ(marker(set, 2), c.second_marker);
    EXPECT_TRUE(vrtest::fsck_clean(set.image(2)));
  }
}

TEST(CompressSpanning, ADisketteThatFillsDuringTheLastFlushGetsTheLastFragmentOnTheNext) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes set = blank_diskettes(2);
  Bytes data = dcltest::text_bytes(40000, 5);  // well under one output buffer once compressed
  put_source(m, SOURCE, data);
  int result = 0;
  vrtest::RunResult r = run_job(with_diskettes(R"(
    msgbox "Please insert disk #2 into drive A:."
    insert A: '%2'
    click "OK"
    end 0
  )", set), [&] {
    label_first_diskette();
    // Diskette 1 keeps two clusters free once A:\DATA is made.
    dos::_mkdir("A:\\DATA");
    int filler = dos::_open("A:\\FILLER", dos::_O_WRONLY | dos::_O_CREAT | dos::_O_BINARY);
    // A:\DATA is made before the free space is measured because the directory takes a cluster of
    // its own. Two clusters of 1024 bytes remain, hence the 2048, and the output meets the full
    // diskette only when its single buffer is flushed at the end.
    std::string zeros(free_bytes(1) - 2048, '\0');
    dos::_write(filler, zeros.data(), static_cast<unsigned>(zeros.size()));
    dos::_close(filler);
    alloc_job_buffers();
    result = compress_file(SOURCE, BACKUP, dos::_A_ARCH, 0);
    free_job_buffers();
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(marker(set, 1), "," + entry(1, 2));
  EXPECT_EQ(marker(set, 2), "," + entry(1, 0));
  std::string first = mtools_read(set.image(1), ENTRY);
  // Both free clusters are used to the last byte before the rest moves to diskette 2.
  EXPECT_EQ(first.size(), 2048u);
  Bytes stream;
  ASSERT_TRUE(stream_of(first + mtools_read(set.image(2), ENTRY), stream));
  Bytes exploded;
  EXPECT_EQ(peer::storm_explode(stream, exploded), 0u);
  EXPECT_TRUE(exploded == data);
  for (int disk = 1; disk <= 2; ++disk) EXPECT_TRUE(vrtest::fsck_clean(set.image(disk)));
}

TEST(CompressSpanning, CancellingTheNextDisketteEndsTheJobKeepingEarlierFragments) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes set = blank_diskettes(3);
  put_source(m, SOURCE, big_data());
  int result = 0;
  // At the prompt for diskette 3, OK is clicked with diskette 2 still in the drive, and the cancel
  // is then given in the window that follows.
  vrtest::RunResult r = run_job(with_diskettes(R"(
    msgbox "Please insert disk #2 into drive A:."
    insert A: '%2'
    click "OK"
    msgbox "Please insert disk #3 into drive A:."
    click "OK"
    window "Vorlane"
    click "Cancel"
    end 0
  )", set), [&] {
    label_first_diskette();
    alloc_job_buffers();
    result = compress_file(SOURCE, BACKUP, dos::_A_ARCH, 0);
    free_job_buffers();
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(result, -1);
  EXPECT_EQ(cancelFlag, 1);
  // A 360K diskette has 354 clusters of 1024 bytes; the marker and A:\DATA take one each, and the
  // other 352 make 360448.
  EXPECT_EQ(mtools_read(set.image(1), ENTRY).size(), 360448u) << "the whole of diskette 1";
  // The entry still names diskette 2 as the next one, although the fragment there has been
  // deleted.
  EXPECT_EQ(marker(set, 1), "," + entry(1, 2));
  EXPECT_EQ(mtools_read(set.image(2), ENTRY), "<missing>") << "the fragment in the drive goes";
  for (int disk = 1; disk <= 2; ++disk) EXPECT_TRUE(vrtest::fsck_clean(set.image(disk)));
}

}  // namespace
}  // namespace jobtest
