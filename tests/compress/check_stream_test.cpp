// check_compressed_file: a compressed file decoded through the job's own
// callbacks into a sink, never into a file: what it decodes to, a stream cut
// short or damaged, bytes after the end marker, and a stream that goes on in
// a fragment on a second diskette. The file checked is left byte for byte and
// stamp for stamp as it was.
#include <gtest/gtest.h>

#include "platform/dcl/dcl.h"
#include "tests/compress/compress_test_util.h"
#include "tests/purge/engine_test_util.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"

namespace jobtest {
namespace {

const char* const SOURCE = "C:\\DATA\\FILE.BIN";
const char* const BACKUP = "C:\\BACKUP\\FILE.BIN";

std::string signature() { return std::string(reinterpret_cast<const char*>(COMPRESSED_SIGNATURE), SIGNATURE_SIZE); }

void collect(const char* bytes, unsigned count, void* param) {
  static_cast<std::string*>(param)->append(bytes, count);
}

// A compressed file of data as compress_file writes it, in BACKUP.
std::string compressed(const vrtest::TestMachine& m, const Bytes& data) {
  put_source(m, SOURCE, data);
  alloc_job_buffers();
  EXPECT_EQ(compress_file(SOURCE, BACKUP, dos::_A_ARCH, 0), 1);
  free_job_buffers();
  return m.read(BACKUP);
}

struct Checked {
  StreamCheck check;
  std::string out;
};
Checked check(const char* path) {
  Checked c;
  c.check = check_compressed_file(path, 0, 0, collect, &c.out, nullptr, nullptr);
  return c;
}

TEST(CheckStream, DecodesWhatCompressFileWroteAndLeavesTheFileAlone) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    std::string file = compressed(m, s.data);
    FileFacts before = facts(BACKUP);
    Checked c = check(BACKUP);
    EXPECT_TRUE(c.check.opened);
    EXPECT_EQ(c.check.result, dcl::CMP_NO_ERROR);
    EXPECT_EQ(c.check.decoded, s.data.size());
    EXPECT_EQ(c.check.after_end, 0u);
    EXPECT_TRUE(c.out == as_string(s.data));
    EXPECT_EQ(m.read(BACKUP), file);
    FileFacts after = facts(BACKUP);
    EXPECT_EQ(after.date, before.date);
    EXPECT_EQ(after.time, before.time);
    EXPECT_EQ(after.attributes, before.attributes);
  }
}

TEST(CheckStream, TellsACutShortStreamFromADamagedOneAndCountsBytesAfterTheEnd) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  const Bytes data = dcltest::text_bytes(100000, 3);
  const std::string whole = compressed(m, data);
  // A stream whose first symbol copies from before the start of the output.
  dcltest::BitStream damaged = dcltest::stream_header(4);
  dcltest::put_copy(damaged, 3, 1, 4);
  dcltest::put_end(damaged);
  const Bytes damaged_bytes = damaged.bytes();
  struct Case {
    const char* name;
    std::string file;
    unsigned result;
    bool cut_short;
    std::uint32_t after_end;
  };
  const Case cases[] = {
      {"whole", whole, dcl::CMP_NO_ERROR, false, 0},
      {"last byte gone", whole.substr(0, whole.size() - 1), dcl::CMP_BAD_DATA, true, 0},
      {"half gone", whole.substr(0, whole.size() / 2), dcl::CMP_BAD_DATA, true, 0},
      {"signature alone", signature(), dcl::CMP_BAD_DATA, true, 0},
      {"damaged", signature() + as_string(damaged_bytes), dcl::CMP_BAD_DATA, false, 0},
      {"five bytes after the end", whole + "12345", dcl::CMP_NO_ERROR, false, 5},
      {"an older file's tail after the end", whole + std::string(70000, 'x'), dcl::CMP_NO_ERROR, false, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.write(BACKUP, c.file);
    Checked got = check(BACKUP);
    EXPECT_EQ(got.check.result, c.result);
    EXPECT_EQ(got.check.cut_short, c.cut_short);
    EXPECT_EQ(got.check.after_end, c.after_end);
    EXPECT_EQ(got.check.read_error, 0);
    EXPECT_EQ(m.read(BACKUP), c.file);
  }
  EXPECT_FALSE(check("C:\\BACKUP\\NONE.BIN").check.opened);
}

// The second diskette of a two-fragment file, put in by the check itself.
struct SecondDiskette {
  std::string image;
  int taken = -1;
};
int insert_second(void* param) {
  auto* second = static_cast<SecondDiskette*>(param);
  if (splitTable.slot[compressionJob.split_index].nextDisk == 0) return FRAGMENT_STOP;
  machine::insert('A', second->image);
  int error = 0;
  second->taken = take_next_fragment("A:\\DATA\\FILE.BIN", 1, compressionJob.times.modification, &error);
  return second->taken == NEXT_FRAGMENT_OPEN ? FRAGMENT_CONTINUE : FRAGMENT_STOP;
}

TEST(CheckStream, FollowsTheFragmentsOntoTheNextDiskette) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  const Bytes data = dcltest::binary_bytes(60000, 5);
  const std::string file = compressed(m, data);
  Diskettes set = blank_diskettes(2);
  ASSERT_EQ(set.images.size(), 2u);
  // Cut where a diskette might have filled; each half with its marker entry.
  const std::size_t cut = file.size() / 3;
  struct Case {
    const char* name;
    int second_first;  // the first diskette the second diskette's entry names; 0: no entry
    int taken;
    unsigned result;
  };
  const Case cases[] = {
      {"listed", 1, NEXT_FRAGMENT_OPEN, dcl::CMP_NO_ERROR},
      {"begun on another diskette", 2, NEXT_FRAGMENT_NOT_LISTED, dcl::CMP_BAD_DATA},
      {"not listed", 0, NEXT_FRAGMENT_NOT_LISTED, dcl::CMP_BAD_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine::insert('A', set.image(1));
    currentDisk = 1;
    enginetest::put_file("A:\\DATA\\FILE.BIN", file.substr(0, cut), 0, SOURCE_DATE, SOURCE_TIME);
    create_marker('A', 1);
    append_split_entry("A:\\DATA\\FILE.BIN", 1, 2);
    machine::insert('A', set.image(2));
    enginetest::put_file("A:\\DATA\\FILE.BIN", file.substr(cut), 0, SOURCE_DATE, SOURCE_TIME);
    currentDisk = 2;
    create_marker('A', 2);
    if (c.second_first != 0) append_split_entry("A:\\DATA\\FILE.BIN", c.second_first, 0);
    const std::string second_before = mtools_read(set.image(2), "\\DATA\\FILE.BIN");

    machine::insert('A', set.image(1));
    ASSERT_EQ(read_split_table('A'), 1);
    SecondDiskette second{set.image(2)};
    std::string out;
    StreamCheck got = check_compressed_file("A:\\DATA\\FILE.BIN", 0, 1, collect, &out, insert_second, &second);
    EXPECT_EQ(second.taken, c.taken);
    EXPECT_EQ(got.result, c.result);
    if (c.result == dcl::CMP_NO_ERROR) {
      EXPECT_TRUE(out == as_string(data));
      EXPECT_EQ(got.after_end, 0u);
    }
    EXPECT_EQ(mtools_read(set.image(2), "\\DATA\\FILE.BIN"), second_before);
    EXPECT_TRUE(vrtest::fsck_clean(set.image(1)));
    EXPECT_TRUE(vrtest::fsck_clean(set.image(2)));
  }
}

}  // namespace
}  // namespace jobtest
