// The pure parts of a backup: the mirrored destination of Recreate
// Directory Tree Structure, the completion report's ratio and the
// preview's diskette estimates.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/backup/backup_test_util.h"
#include "vrlite/backup/backup.h"
#include "vrlite/dialogs/preview_dialogs.h"
#include "vrlite/fs/mirror_path.h"

namespace {

TEST(BackupPaths, MirrorSourcePathExtendsTheDestinationByTheSourcesDirectories) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  // The results depend on what is on the disk: SUB exists as a directory and so gets *.* appended,
  // while NONE, which does not exist, is taken as a file name.
  butest::put("C:\\DATA\\SUB\\FILE.TXT", "x");
  struct Case {
    const char* source;
    const char* destination;
    const char* source_after;  // null: the call fails
    const char* destination_after;
    const char* pattern;
  };
  const Case cases[] = {
      {"C:\\DATA\\SUB", "A:\\", "C:\\DATA\\SUB\\*.*", "A:\\DATA\\SUB\\", "*.*"},
      {"C:\\DATA\\*.TXT", "A:\\BACK", "C:\\DATA\\*.TXT", "A:\\BACK\\DATA\\", "*.TXT"},
      {"C:\\DATA\\SUB\\FILE.TXT", "C:\\BACK\\", "C:\\DATA\\SUB\\FILE.TXT", "C:\\BACK\\DATA\\SUB\\", "FILE.TXT"},
      {"C:\\", "A:\\", "C:\\*.*", "A:\\", "*.*"},
      {"C:\\*.TXT", "A:\\BACK", "C:\\*.TXT", "A:\\BACK\\", "*.TXT"},
      // Nothing by that name: the source stays, and the walk finds nothing.
      {"C:\\DATA\\NONE", "C:\\BACK", "C:\\DATA\\NONE", "C:\\BACK\\", "NONE"},
      // Q: is no drive: it is never ready.
      {"C:\\DATA", "Q:\\", nullptr, nullptr, nullptr},
      {"Q:\\DATA", "C:\\BACK", nullptr, nullptr, nullptr},
      // A destination that would pass 79 characters is refused, not cut.
      {"C:\\DATA\\SUB", "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH",
       nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " to " + c.destination);
    // Both paths are rewritten in place, so they need writable buffers: 79 characters and the
    // terminating null.
    char source[80];
    char destination[80];
    std::strcpy(source, c.source);
    std::strcpy(destination, c.destination);
    const char* pattern = mirror_source_path(source, destination);
    if (c.source_after == nullptr) {
      EXPECT_EQ(pattern, nullptr);
      // A refused call must leave the destination as it was passed in.
      EXPECT_STREQ(destination, c.destination);
      continue;
    }
    ASSERT_NE(pattern, nullptr);
    EXPECT_STREQ(source, c.source_after);
    EXPECT_STREQ(destination, c.destination_after);
    EXPECT_STREQ(pattern, c.pattern);
  }
}

TEST(BackupPaths, TheRatioHasOneDecimalAndABlankBeforeIt) {
  struct Case {
    std::uint32_t bytes, stored;
    const char* text;
  };
  // Zero on either side gives "0.0" with no blank, which also avoids dividing by zero. Below one
  // the leading zero is dropped: 8 / 10 is " .8". The decimal is rounded, not cut: 2.049 gives 2.0
  // and 2.06 gives 2.1. Ten times 4,000,000,000 does not fit in 32 bits, so that case catches
  // narrow arithmetic.
  const Case cases[] = {
      {250000, 100000, " 2.5"}, {123456, 123456, " 1.0"}, {0, 0, "0.0"},      {5, 0, "0.0"},
      {0, 5, "0.0"},            {8, 10, " .8"},           {1, 1000, " .0"},   {4000000000u, 1, " 4000000000.0"},
      {2049, 1000, " 2.0"},     {2060, 1000, " 2.1"},
  };
  for (const Case& c : cases) {
    char text[24];
    format_ratio(c.bytes, c.stored, text);
    EXPECT_STREQ(text, c.text) << c.bytes << " / " << c.stored;
  }
}

TEST(BackupPaths, DisketteEstimatesPerSize) {
  struct Case {
    std::uint16_t files;
    std::uint32_t bytes;
    // One estimate for each of four diskette sizes, smallest first, without and with compression.
    std::uint32_t plain[4], packed[4];
  };
  // File count matters as well as bytes: 1,000,000 / 360,000 alone would need 3 diskettes, but
  // 1024 more for each of 100 files makes 1,102,400, which needs 4. The last two cases sit on
  // either side of the limit, where a total of exactly 360,000 already takes a second diskette. An
  // empty selection still counts as one.
  const Case cases[] = {
      {0, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {100, 1000000, {4, 2, 1, 1}, {2, 1, 1, 1}},
      {1, 359999 - 1024, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {1, 360000 - 1024, {2, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files of " + std::to_string(c.bytes) + " bytes");
    DiskEstimate e = estimate_disks(c.files, c.bytes);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(e.plain[i], c.plain[i]) << "plain " << i;
      EXPECT_EQ(e.packed[i], c.packed[i]) << "packed " << i;
    }
  }
}

}  // namespace
