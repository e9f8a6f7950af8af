// split_copy_file on real 360K diskette images: a file across three diskettes
// begun on diskette 2, over a read-only fragment of an older backup, and the
// cancel question while splitting answered No and then Yes.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/compress/compress_test_util.h"
#include "tests/compress/job_program.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/backup/split_copy.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/pump.h"

namespace jobtest {
namespace {

const char* const SOURCE = "C:\\DATA\\BIG.DAT";
const char* const BACKUP = "A:\\DATA\\BIG.DAT";
const char* const ENTRY = "\\DATA\\BIG.DAT";
constexpr unsigned ATTRIBUTES = dos::_A_ARCH | dos::_A_RDONLY;
// What a 360K diskette holds for the file beside its marker and A:\DATA.
constexpr std::size_t DISKETTE_ROOM = 360448;

std::string entry(int first, int next) { return "," + split_entry(ENTRY, first, next); }

// Runs split_copy_file with the run's copy buffer, diskette 2 of the set
// being the one in the drive.
int split_copy_from_diskette_2() {
  currentDisk = 2;
  create_marker('A', 2);
  read_split_table('A');
  copyBufferBlock = GlobalAlloc(GHND, COPY_BUFFER_SIZE);
  copyBuffer = static_cast<char*>(GlobalLock(copyBufferBlock));
  int result = split_copy_file(SOURCE, BACKUP, 2, COPY_BUFFER_SIZE, ATTRIBUTES, 0);
  GlobalUnlock(copyBufferBlock);
  GlobalFree(copyBufferBlock);
  copyBufferBlock = nullptr;
  copyBuffer = nullptr;
  return result;
}

TEST(SplitCopy, AFileAcrossThreeDiskettesFromDiskette2) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes set = blank_diskettes(3);
  ASSERT_EQ(set.images.size(), 3u);
  // The second diskette is diskette 3 of an older backup, holding a read-only
  // fragment of the same file.
  machine::insert('A', set.image(2));
  create_marker('A', 3);
  dos::_mkdir("A:\\DATA");
  int old = dos::_open(BACKUP, dos::_O_WRONLY | dos::_O_CREAT | dos::_O_BINARY);
  dos::_write(old, "an older fragment", 17);
  dos::_close(old);
  dos::_dos_setfileattr(BACKUP, dos::_A_RDONLY);
  machine::insert('A', set.image(1));

  Bytes data = dcltest::random_bytes(800000, 31);
  put_source(m, SOURCE, data, ATTRIBUTES);
  int result = 0;
  std::string copied;
  vrtest::RunResult r = run_job(with_diskettes(R"(
    msgbox "Please insert disk #3 into drive A:."
    insert A: '%2'
    click "OK"
    msgbox "Please insert disk #4 into drive A:."
    insert A: '%3'
    click "OK"
    end 0
  )", set), [&] {
    result = split_copy_from_diskette_2();
    copied = status_text(337);
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(currentDisk, 4);
  EXPECT_EQ(copied, "  800000");
  EXPECT_EQ(marker_on(set, 1, 2), entry(2, 3));
  EXPECT_EQ(marker_on(set, 2, 3), entry(2, 4));
  EXPECT_EQ(marker_on(set, 3, 4), entry(2, 0));
  std::string joined;
  for (int image = 1; image <= 3; ++image) {
    SCOPED_TRACE("diskette " + std::to_string(image + 1));
    EXPECT_TRUE(vrtest::fsck_clean(set.image(image)));
    joined += mtools_read(set.image(image), ENTRY);
    machine::insert('A', set.image(image));
    FileFacts f = facts(BACKUP);
    EXPECT_EQ(f.date, SOURCE_DATE);
    EXPECT_EQ(f.time, SOURCE_TIME);
    EXPECT_EQ(f.attributes, ATTRIBUTES);
  }
  EXPECT_EQ(joined.size(), data.size());
  EXPECT_TRUE(as_bytes(joined) == data);
}

TEST(SplitCopy, TheCancelQuestionAnsweredNoGoesOnAndYesStops) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes set = blank_diskettes(2);
  Bytes data = dcltest::random_bytes(800000, 32);
  put_source(m, SOURCE, data, ATTRIBUTES);
  int result = 0;
  vrtest::RunResult r = run_job(with_diskettes(R"(
    when expect 337 "   61440" then click 15
    when expect 337 "  430080" then click 15
    msgbox "Cancel requested while splitting a file across media boundaries. You have selected cancel"
    click "No"
    msgbox "Please insert disk #3 into drive A:."
    insert A: '%2'
    click "OK"
    msgbox "Cancel requested while splitting a file across media boundaries."
    click "Yes"
    end 0
  )", set), [&] { result = split_copy_from_diskette_2(); });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(result, -1);
  EXPECT_EQ(cancelFlag, 1);
  // The first fragment is whole, as if the first cancel had not been.
  std::string first = mtools_read(set.image(1), ENTRY);
  EXPECT_EQ(first.size(), DISKETTE_ROOM);
  EXPECT_TRUE(as_bytes(first) == Bytes(data.begin(), data.begin() + DISKETTE_ROOM));
  EXPECT_EQ(marker_on(set, 1, 2), entry(2, 3));
  // The fragment being written when the copy stopped is gone.
  EXPECT_EQ(mtools_read(set.image(2), ENTRY), "<missing>");
  EXPECT_EQ(marker_on(set, 2, 3), ",");
  for (int image = 1; image <= 2; ++image) EXPECT_TRUE(vrtest::fsck_clean(set.image(image)));
}

}  // namespace
}  // namespace jobtest
