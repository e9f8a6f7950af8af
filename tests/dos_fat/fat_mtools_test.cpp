// Cross-checks with mtools and dosfstools, both ways: images our driver wrote
// are read by mdir/mcopy/mattrib, and images they made are read by our driver.
// Hard-disk images are FAT16, with and without a partition table.
#include <sys/stat.h>

#include <ctime>

#include "fat_test_util.h"

using namespace fattest;

namespace {

// The attribute letters mattrib shows for one file ("ASHR" in any order).
std::string mattrib_letters(const std::string& img, const std::string& file) {
  Shell r = run("mattrib -i " + img + " '::" + file + "'");
  std::string prefix = r.out.substr(0, r.out.find("::"));
  std::string letters;
  for (char c : std::string("ASHR"))
    if (prefix.find(c) != std::string::npos) letters += c;
  return letters;
}

// The DOS stamp of a host file's modification time (local time).
std::pair<std::uint16_t, std::uint16_t> host_stamp(const std::string& file) {
  struct stat st {};
  stat(file.c_str(), &st);
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  return {static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday),
          static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2))};
}

struct TreeFile {
  const char* path;  // DOS path
  std::size_t size;
  std::uint8_t attributes;
  const char* letters;  // as mattrib shows them
};
const TreeFile kTree[] = {
    {"EMPTY.TXT", 0, 0x20, "A"},
    {"ONE.BIN", 1, 0x21, "AR"},
    {"SECTOR.BIN", 512, 0x22, "AH"},
    {"SECTOR1.BIN", 513, 0x24, "AS"},
    {"DOCS\\README", 5000, 0x20, "A"},
    {"DOCS\\DEEP\\ER\\BIG.DAT", 70000, 0x20, "A"},
    {"DOCS\\DEEP\\HI.TXT", 3, 0x27, "ASHR"},
    // Clusters 158 to 341 (one sector each, after the others'): the FAT12
    // entry of its last cluster lies across the FAT's first two sectors.
    {"DOCS\\SPAN.DAT", 184 * 512, 0x20, "A"},
};

void write_tree(Drive& d) {
  for (const char* dir : {"DOCS", "DOCS\\DEEP", "DOCS\\DEEP\\ER", "EMPTYDIR"}) ASSERT_EQ(d.make_directory(path(dir)), 0);
  unsigned seed = 10;
  for (const auto& f : kTree)
    ASSERT_EQ(write_file(d, f.path, pattern(f.size, seed++), static_cast<std::uint8_t>(f.attributes & 0x07)), 0) << f.path;
}

std::string unix_path(const char* dos) {
  std::string s = dos;
  for (auto& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace

TEST(FatMtools, ImagesWeWriteReadByMtools) {
  TempDir t;
  std::string img = blank(t);
  {
    auto d = open_image(img);
    write_tree(*d);
    // Sound after every call, also where nothing wrote the FAT's second sector since.
    EXPECT_TRUE(fsck_clean(img));
    // A stamp chosen by the caller: 2003-07-14 10:20:30.
    std::unique_ptr<DriveFile> f;
    ASSERT_EQ(d->create(path("STAMPED.TXT"), 0, f), 0);
    std::uint32_t done;
    ASSERT_EQ(f->write(0, "stamped", 7, &done), 0);
    ASSERT_EQ(f->set_stamp(((2003 - 1980) << 9) | (7 << 5) | 14, (10 << 11) | (20 << 5) | 15), 0);
    ASSERT_EQ(f->close(), 0);
  }
  EXPECT_TRUE(fsck_clean(img));
  unsigned seed = 10;
  for (const auto& f : kTree) {
    std::string out = t / "out";
    std::filesystem::remove(out);
    Shell r = run("mcopy -n -i " + img + " '::" + unix_path(f.path) + "' " + out);
    ASSERT_EQ(r.status, 0) << f.path << r.out;
    EXPECT_EQ(slurp(out), pattern(f.size, seed++)) << f.path;
    EXPECT_EQ(mattrib_letters(img, unix_path(f.path)), f.letters) << f.path;
  }
  Shell r = run("mdir -b -/ -i " + img + " ::");
  for (const char* p : {"::/DOCS/DEEP/ER/BIG.DAT", "::/EMPTYDIR", "::/DOCS/README", "::/STAMPED.TXT"})
    EXPECT_NE(r.out.find(p), std::string::npos) << p << "\n" << r.out;
  r = run("mdir -i " + img + " ::DOCS/DEEP/ER");
  EXPECT_NE(r.out.find("70000"), std::string::npos) << r.out;

  std::string out = t / "stamped";
  ASSERT_EQ(run("mcopy -m -n -i " + img + " ::STAMPED.TXT " + out).status, 0);
  auto [date, time] = host_stamp(out);
  EXPECT_EQ(date, ((2003 - 1980) << 9) | (7 << 5) | 14);
  EXPECT_EQ(time, (10 << 11) | (20 << 5) | 15);
}

TEST(FatMtools, ImagesMtoolsWroteReadByUs) {
  TempDir t;
  std::string img = t / "m.img";
  ASSERT_EQ(run("mformat -C -f 1440 -v MTOOLSDISK -i " + img + " ::").status, 0);
  std::string small = t / "small.txt", big = t / "big.bin";
  std::ofstream(small) << "small file";
  { std::ofstream(big, std::ios::binary) << pattern(100000, 7); }
  // A fixed, known modification time for the copy with -m.
  ASSERT_EQ(run("touch -d '2001-02-03 04:05:06' " + big).status, 0);
  for (const std::string& cmd : {
           "mmd -i " + img + " ::SUB ::SUB/INNER",
           "mcopy -m -i " + img + " " + big + " ::SUB/INNER/BIG.BIN",
           "mcopy -i " + img + " " + small + " '::A long file name.txt'",
           "mcopy -i " + img + " " + small + " ::lower.txt",
           "mcopy -i " + img + " " + small + " ::GONE.TXT",
           "mdel -i " + img + " ::GONE.TXT",
           "mattrib -i " + img + " +r +h ::lower.txt",
           "mattrib -i " + img + " +s ::SUB",
       })
    ASSERT_EQ(run(cmd).status, 0) << cmd;

  auto d = open_image(img);
  std::vector<Entry> list;
  ASSERT_EQ(d->list({}, list), 0);
  std::vector<std::string> seen;
  for (auto& e : list) seen.push_back(e.name);
  // The long name shows as mtools' short alias ("ALONGF~1.TXT"); its pieces are skipped.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], "MTOOLSDI.SK");
  EXPECT_EQ(seen[1], "SUB");
  EXPECT_NE(seen[2].find('~'), std::string::npos);
  EXPECT_EQ(seen[3], "LOWER.TXT");
  EXPECT_EQ(list[0].attributes, 0x08);
  EXPECT_EQ(list[1].attributes & 0x14, 0x14);
  EXPECT_EQ(list[3].attributes & 0x03, 0x03);
  EXPECT_EQ(list[3].size, 10u);

  std::string back;
  ASSERT_EQ(read_file(*d, "LOWER.TXT", back), 0);
  EXPECT_EQ(back, "small file");
  ASSERT_EQ(read_file(*d, "SUB\\INNER\\BIG.BIN", back), 0);
  EXPECT_EQ(back, pattern(100000, 7));
  Entry e;
  ASSERT_EQ(d->stat(path("SUB\\INNER\\BIG.BIN"), e), 0);
  auto [date, time] = host_stamp(big);
  EXPECT_EQ(e.date, date);
  EXPECT_EQ(e.time, time);
  EXPECT_EQ(names(*d, "SUB\\INNER"), (std::vector<std::string>{".", "..", "BIG.BIN"}));

  // Deleting and renaming a file with a long name leaves no orphaned pieces.
  ASSERT_EQ(d->rename(path(list[2].name), path("SHORT.TXT")), 0);
  ASSERT_EQ(d->remove(path("SHORT.TXT")), 0);
  EXPECT_TRUE(fsck_clean(img));
  ASSERT_EQ(write_file(*d, "SUB\\NEW.TXT", "new"), 0);
  EXPECT_TRUE(fsck_clean(img));
  EXPECT_EQ(run("mcopy -n -i " + img + " ::SUB/NEW.TXT " + (t / "new")).status, 0);
  EXPECT_EQ(slurp(t / "new"), "new");
}

// Diskettes formatted by the other tools take our writes and stay clean.
TEST(FatMtools, DiskettesFormattedByOtherTools) {
  TempDir t;
  const char* commands[] = {
      "mkfs.fat -F 12 -C IMG 1440",
      "mkfs.fat -F 12 -C IMG 720",
      "mformat -C -f 360 -i IMG ::",
      "mformat -C -f 2880 -i IMG ::",
  };
  for (const char* c : commands) {
    std::string img = t / "x.img";
    std::filesystem::remove(img);
    std::string cmd = c;
    cmd.replace(cmd.find("IMG"), 3, img);
    ASSERT_EQ(run(cmd).status, 0) << cmd;
    auto d = open_image(img);
    ASSERT_TRUE(d) << cmd;
    ASSERT_EQ(d->make_directory(path("D")), 0) << cmd;
    ASSERT_EQ(write_file(*d, "D\\F.BIN", pattern(12345, 5)), 0) << cmd;
    EXPECT_TRUE(fsck_clean(img)) << cmd;
    std::string out = t / "out";
    std::filesystem::remove(out);
    ASSERT_EQ(run("mcopy -n -i " + img + " ::D/F.BIN " + out).status, 0) << cmd;
    EXPECT_EQ(slurp(out), pattern(12345, 5)) << cmd;
  }
}

namespace {

// Fills a FAT volume through our driver and checks it with mtools.
void exercise_hard_disk(const std::string& img, const std::string& mtools_image, const TempDir& t) {
  std::shared_ptr<Drive> d;
  ASSERT_EQ(dos::fat::open_volume(img, DriveKind::fixed, false, d), 0);
  EXPECT_EQ(d->kind(), DriveKind::fixed);
  std::string back;
  ASSERT_EQ(read_file(*d, "THEIRS.TXT", back), 0);
  EXPECT_EQ(back, "from mtools");
  ASSERT_EQ(d->make_directory(path("OURS")), 0);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(write_file(*d, "OURS\\F" + std::to_string(i), pattern(3000 * i, i)), 0);
  dos::detail::Space s;
  ASSERT_EQ(d->space(s), 0);
  EXPECT_GE(s.total_clusters, 4085u);  // FAT16
  for (int i : {0, 7, 29}) {
    std::string out = t / "out";
    std::filesystem::remove(out);
    ASSERT_EQ(run("mcopy -n -i " + mtools_image + " ::OURS/F" + std::to_string(i) + " " + out).status, 0);
    EXPECT_EQ(slurp(out), pattern(3000 * i, i));
  }
}

}  // namespace

TEST(FatMtools, Fat16HardDiskImage) {
  TempDir t;
  std::string img = t / "hd.img";
  ASSERT_EQ(run("mkfs.fat -F 16 -s 1 -C " + img + " 4096").status, 0);
  std::ofstream(t / "theirs.txt") << "from mtools";
  ASSERT_EQ(run("mcopy -i " + img + " " + (t / "theirs.txt") + " ::THEIRS.TXT").status, 0);
  exercise_hard_disk(img, img, t);
  EXPECT_TRUE(fsck_clean(img));
}

TEST(FatMtools, Fat16PartitionOfAPartitionedImage) {
  TempDir t;
  std::string img = t / "disk.img";
  const std::uint32_t start = 63, sectors = 8192;
  ASSERT_EQ(run("truncate -s " + std::to_string((start + sectors) * 512) + " " + img).status, 0);
  ASSERT_EQ(run("mkfs.fat -F 16 -s 1 --offset " + std::to_string(start) + " " + img + " " + std::to_string(sectors / 2)).status, 0);
  // The partition table: one FAT16 partition after an unused first track.
  {
    std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char mbr[512] = {};
    unsigned char* p = mbr + 446;
    p[0] = 0x80;
    p[4] = 0x06;
    for (int i = 0; i < 4; ++i) {
      p[8 + i] = static_cast<unsigned char>(start >> (8 * i));
      p[12 + i] = static_cast<unsigned char>(sectors >> (8 * i));
    }
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    f.write(reinterpret_cast<char*>(mbr), 512);
  }
  std::string part = img + "@@" + std::to_string(start * 512);
  std::ofstream(t / "theirs.txt") << "from mtools";
  ASSERT_EQ(run("mcopy -i " + part + " " + (t / "theirs.txt") + " ::THEIRS.TXT").status, 0);
  exercise_hard_disk(img, part, t);
  // fsck.fat reads the partition cut out of the image.
  std::string cut = t / "part.img";
  ASSERT_EQ(run("dd if=" + img + " of=" + cut + " bs=512 skip=" + std::to_string(start) + " status=none").status, 0);
  EXPECT_TRUE(fsck_clean(cut));
  // The first sector outside the partition was left alone.
  std::string whole = slurp(img);
  EXPECT_EQ(whole.substr(446 + 4, 1), "\x06");
}
