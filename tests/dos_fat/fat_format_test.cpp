// Diskette formats: names, sizes and blank images that the usual tools accept.
#include "fat_test_util.h"

using namespace fattest;
using dos::fat::Format;

TEST(FatFormat, NamesAndSizes) {
  struct Case {
    const char* text;
    Format format;
    const char* name;
    std::uint64_t bytes;
  };
  // The K or M may be in either case, and a bare sector-style count such as "1440" works too;
  // format_name gives back one spelling whichever was parsed, so "720k" and "720" both come out as
  // "720K".
  const Case cases[] = {
      {"360K", Format::f360K, "360K", 368640},    {"360", Format::f360K, "360K", 368640},
      {"720k", Format::f720K, "720K", 737280},    {"720", Format::f720K, "720K", 737280},
      {"1.2M", Format::f1200K, "1.2M", 1228800},  {"1200", Format::f1200K, "1.2M", 1228800},
      {"1.44M", Format::f1440K, "1.44M", 1474560}, {"1440", Format::f1440K, "1.44M", 1474560},
      {"2.88m", Format::f2880K, "2.88M", 2949120}, {"2880", Format::f2880K, "2.88M", 2949120},
  };
  for (const auto& c : cases) {
    // Starts as f360K, so for the other formats a parse that returned true without storing its
    // result would fail the next check.
    Format f = Format::f360K;
    ASSERT_TRUE(dos::fat::parse_format(c.text, f)) << c.text;
    EXPECT_EQ(f, c.format) << c.text;
    EXPECT_STREQ(dos::fat::format_name(f), c.name);
    EXPECT_EQ(dos::fat::format_bytes(f), c.bytes);
  }
  Format f;
  // The whole text has to match: "1.44" lacks its M, "1440K" adds a suffix to the bare number,
  // "144" is only a prefix and "360KB" has a letter too many.
  for (const char* bad : {"", "1.44", "1440K", "144", "3M", "360KB"}) EXPECT_FALSE(dos::fat::parse_format(bad, f)) << bad;
}

// Each blank image is clean for fsck.fat, readable by mtools, and has the
// cluster counts DOS FORMAT gives it.
TEST(FatFormat, BlankImagesOfEverySize) {
  struct Case {
    Format format;
    std::uint32_t clusters;
    std::uint32_t sectors_per_cluster;
  };
  // Clusters cover what is left after the boot sector, FATs and root directory: 1.44M has 2880
  // sectors, 33 of them taken, which leaves 2847 clusters of one sector.
  const Case cases[] = {
      {Format::f360K, 354, 2}, {Format::f720K, 713, 2}, {Format::f1200K, 2371, 1},
      {Format::f1440K, 2847, 1}, {Format::f2880K, 2863, 2},
  };
  TempDir t;
  for (const auto& c : cases) {
    std::string img = blank(t, std::string(dos::fat::format_name(c.format)) + ".img", c.format);
    EXPECT_EQ(std::filesystem::file_size(img), dos::fat::format_bytes(c.format));
    EXPECT_TRUE(fsck_clean(img));
    Shell r = run("mdir -i " + img + " ::");
    EXPECT_EQ(r.status, 0) << r.out;
    auto d = open_image(img);
    ASSERT_TRUE(d);
    dos::detail::Space s;
    ASSERT_EQ(d->space(s), 0);
    EXPECT_EQ(s.total_clusters, c.clusters) << dos::fat::format_name(c.format);
    // The root directory lies outside the clusters, so a blank disk has every cluster free.
    EXPECT_EQ(s.free_clusters, c.clusters);
    EXPECT_EQ(s.sectors_per_cluster, c.sectors_per_cluster);
    EXPECT_EQ(s.bytes_per_sector, 512u);
    EXPECT_EQ(names(*d, ""), std::vector<std::string>{});
  }
}

TEST(FatFormat, EmptyDisketteHas1457664FreeBytes) {
  TempDir t;
  auto d = open_image(blank(t));
  dos::detail::Space s;
  ASSERT_EQ(d->space(s), 0);
  // 2847 clusters * 1 sector * 512 bytes = 1457664.
  EXPECT_EQ(std::uint64_t{s.free_clusters} * s.sectors_per_cluster * s.bytes_per_sector, 1457664u);
}

TEST(FatFormat, VolumeLabel) {
  TempDir t;
  std::string img = blank(t, "l.img", Format::f720K, "Backup 1");
  EXPECT_TRUE(fsck_clean(img));
  EXPECT_NE(run("mlabel -s -i " + img + " ::").out.find("BACKUP 1"), std::string::npos);
  auto d = open_image(img);
  std::vector<Entry> list;
  ASSERT_EQ(d->list({}, list), 0);
  ASSERT_EQ(list.size(), 1u);
  // The label was given in mixed case and is stored in capitals; its eight characters fill the
  // name part, so no dot appears.
  EXPECT_EQ(list[0].name, "BACKUP 1");
  EXPECT_EQ(list[0].attributes, 0x08);
  // An 11-character label shows split like a file name, and stat does not find it.
  img = blank(t, "m.img", Format::f1440K, "BACKUPDISK1");
  d = open_image(img);
  ASSERT_EQ(d->list({}, list), 0);
  EXPECT_EQ(list.at(0).name, "BACKUPDI.SK1");
  Entry e;
  // The label is listed as an entry, yet a lookup by that name gives 2 (file not found).
  EXPECT_EQ(d->stat(path("BACKUPDI.SK1"), e), 2);

  // Twelve characters are one more than the label's 11 bytes.
  EXPECT_EQ(dos::fat::create_blank_image(t / "x.img", Format::f1440K, "TWELVE CHARS"), 13);
  EXPECT_EQ(dos::fat::create_blank_image(t / "x.img", Format::f1440K, "A*B"), 13);
  // A missing host directory gives 3 (path not found), unlike the 13 for a bad label.
  EXPECT_EQ(dos::fat::create_blank_image(t / "missing/x.img", Format::f1440K), 3);
}
