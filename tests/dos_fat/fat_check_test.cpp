// The consistency check of an image against fsck.fat -n: clean images (ours,
// mtools', a full one) are clean for both, and each kind of damage is found
// by both, ours naming what it found. The check never changes the image.
#include <fstream>

#include "fat_test_util.h"

using namespace fattest;

namespace {

// A 1.44M diskette (clusters of one sector): \F2.BIN of 40 clusters, then
// \DATA\F1.BIN, \DATA\EMPTY.TXT and \DATA\SUB. Root entries at sector 19,
// the FAT copies at sectors 1 and 10, data from sector 33.
constexpr std::size_t kRoot = 19 * 512, kFat = 512, kFat2 = 10 * 512, kData = 33 * 512;

// Builds the undamaged image that the damage tests copy and that the first test expects to be
// clean. The order of the calls matters: the helpers below find F2.BIN and DATA by their root
// slots, and the files in DATA by their position in it. F2.BIN's 20000 bytes need 40 clusters of
// 512, the last only partly used. The drive object is destroyed on return, before a test reads the
// file.
std::string fixture(const TempDir& t) {
  std::string img = blank(t, "good.img");
  auto d = open_image(img);
  EXPECT_EQ(write_file(*d, "F2.BIN", pattern(20000, 2)), 0);
  EXPECT_EQ(d->make_directory(path("DATA")), 0);
  EXPECT_EQ(write_file(*d, "DATA\\F1.BIN", pattern(5000, 1)), 0);
  EXPECT_EQ(write_file(*d, "DATA\\EMPTY.TXT", ""), 0);
  EXPECT_EQ(d->make_directory(path("DATA\\SUB")), 0);
  return img;
}

// FAT stores numbers low byte first. The casts keep bytes from 0x80 up from turning negative where
// char is signed.
unsigned get16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}
void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
// Entries of 12 bits lie two to every three bytes, so an entry starts at one and a half times its
// number. Cluster 300 is at byte 450 and takes the low 12 bits of the word there; 301 is at byte
// 451 and takes the high 12.
unsigned fat_entry(const std::string& s, unsigned cluster) {
  unsigned v = get16(s, kFat + cluster + cluster / 2);
  return (cluster & 1) ? v >> 4 : v & 0xFFF;
}
// The word also holds four bits of the neighbouring entry: the low four for an odd cluster, the
// high four for an even one. They are masked out of the old word and kept. The value must fit in
// 12 bits.
void set_fat_copy(std::string& s, std::size_t fat, unsigned cluster, unsigned value) {
  std::size_t at = fat + cluster + cluster / 2;
  unsigned v = get16(s, at);
  put16(s, at, (cluster & 1) ? (v & 0x000F) | (value << 4) : (v & 0xF000) | value);
}
// Changes both copies alike, so that a damaged chain is not also reported as a difference between
// the FATs.
void set_fat(std::string& s, unsigned cluster, unsigned value) {
  set_fat_copy(s, kFat, cluster, value);
  set_fat_copy(s, kFat2, cluster, value);
}

// Root entries: 0 F2.BIN, 1 DATA; DATA's entries: 0 ".", 1 "..", 2 F1.BIN,
// 3 EMPTY.TXT, 4 SUB.
std::size_t root_entry(int i) { return kRoot + 32 * static_cast<std::size_t>(i); }
// A directory entry keeps its first cluster at offset 26 and its size at offset 28.
unsigned first_of(const std::string& s, std::size_t entry) { return get16(s, entry + 26); }
// Data clusters are numbered from 2, so first cluster 5 would lie at kData + 3 * 512. Every entry
// used here fits in DATA's first cluster.
std::size_t data_entry(const std::string& s, int i) {
  return kData + (first_of(s, root_entry(1)) - 2) * 512 + 32 * static_cast<std::size_t>(i);
}
// The n-th cluster of F2.BIN's chain.
unsigned f2_cluster(const std::string& s, int n) {
  // An n of 0 gives the first cluster, so 10 gives the eleventh and 39 the last of the 40. The end
  // of the chain is not checked, so n must stay below 40.
  unsigned c = first_of(s, root_entry(0));
  while (n-- > 0) c = fat_entry(s, c);
  return c;
}
// A copy of root entry `from` in the first free root slot, renamed.
void copy_root_entry(std::string& s, int from, const char* name11) {
  // Slots 0 and 1 are taken by F2.BIN and DATA. A first byte of 0 marks a slot that was never
  // used.
  std::size_t at = root_entry(2);
  while (s[at] != 0) at += 32;
  s.replace(at, 32, s.substr(root_entry(from), 32));
  // The name must be exactly 11 characters, eight for the name and three for the extension, padded
  // with blanks and without the point. Any other length would shift the rest of the image.
  s.replace(at, 11, name11);
}

void save(const std::string& file, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before a checker opens it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string joined(const std::vector<std::string>& findings) {
  std::string out;
  for (const std::string& f : findings) out += f + "\n";
  return out;
}

TEST(FatCheck, CleanImagesAreCleanForBothCheckers) {
  TempDir t;
  std::vector<std::string> images = {fixture(t)};
  // mtools' own writing, with long names and a tree.
  std::string mimg = t / "mtools.img";
  // The size is given in blocks of 1024 bytes, which makes this a 720K diskette.
  ASSERT_EQ(run("mkfs.fat -C " + mimg + " 720").status, 0);
  save(t / "x.txt", pattern(3000, 4));
  ASSERT_EQ(run("mmd -i " + mimg + " ::LONG_DIRECTORY_NAME && mcopy -i " + mimg + " " + (t / "x.txt") +
                " '::LONG_DIRECTORY_NAME/a file with a long name.txt' && mcopy -i " + mimg + " " + (t / "x.txt") +
                " ::X.TXT")
                .status,
            0);
  images.push_back(mimg);
  // A diskette filled to its last cluster, and a blank one of each format.
  std::string full = blank(t, "full.img", dos::fat::Format::f360K);
  {
    auto d = open_image(full);
    std::unique_ptr<DriveFile> f;
    ASSERT_EQ(d->create(path("FULL.BIN"), 0, f), 0);
    // More than a 360K diskette holds, 368640 bytes in all, so the write must stop short. It still
    // returns 0, and only done tells that the medium is full.
    std::string chunk = pattern(400000, 5);
    std::uint32_t done = 0;
    ASSERT_EQ(f->write(0, chunk.data(), static_cast<std::uint32_t>(chunk.size()), &done), 0);
    ASSERT_LT(done, chunk.size());
    f->close();
  }
  images.push_back(full);
  for (auto format : {dos::fat::Format::f360K, dos::fat::Format::f1200K, dos::fat::Format::f2880K}) {
    images.push_back(blank(t, std::string(dos::fat::format_name(format)) + ".img", format, "BACKUP"));
  }
  for (const std::string& img : images) {
    SCOPED_TRACE(img);
    EXPECT_TRUE(fsck_clean(img));
    std::vector<std::string> findings;
    // The result says whether the image could be checked; what is wrong with it goes into
    // findings, which must stay empty here.
    EXPECT_EQ(dos::fat::check_image(img, findings), 0);
    EXPECT_EQ(joined(findings), "");
  }
}

// Each case changes a fresh copy of the good image in memory, saves it and gives it to both
// checkers, so no damage carries over to the next case. Cluster 300 serves as a free one, since
// the fixture uses far fewer.
TEST(FatCheck, EachDamageIsFoundByBothAndNamed) {
  TempDir t;
  const std::string good = slurp(fixture(t));
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*damage)(std::string&);
    const char* finding;  // what our check says (part of it)
  };
  const Case cases[] = {
      {"the second FAT differs", [](std::string& s) { set_fat_copy(s, kFat2, 300, 0xFFF); },
       "the copies of the FAT differ (FAT 2 from cluster 300 on)"},
      {"a cluster allocated to nothing", [](std::string& s) { set_fat(s, 300, 0xFFF); },
       "1 cluster is allocated in the FAT to no file or directory"},
      {"a chain cut short", [](std::string& s) { set_fat(s, f2_cluster(s, 10), 0xFFF); },
       "\\F2.BIN: 20000 bytes, but its chain holds 11 clusters (40 needed)"},
      {"a size shorter than the chain", [](std::string& s) { put16(s, root_entry(0) + 28, 5000); },
       "\\F2.BIN: 5000 bytes, but its chain holds 40 clusters (10 needed)"},
      {"a chain into a free cluster", [](std::string& s) { set_fat(s, f2_cluster(s, 10), 0); },
       "\\F2.BIN: its chain runs into a free cluster"},
      {"a chain off the volume", [](std::string& s) { set_fat(s, f2_cluster(s, 10), 0xF00); },
       "\\F2.BIN: its chain leaves the volume (cluster 3840)"},
      {"a chain in a loop", [](std::string& s) { set_fat(s, f2_cluster(s, 10), f2_cluster(s, 3)); },
       "\\F2.BIN: its chain comes back on itself"},
      {"a file that lost its clusters", [](std::string& s) { put16(s, root_entry(0) + 26, 0); },
       "\\F2.BIN: 20000 bytes, but its chain holds 0 clusters (40 needed)"},
      {"two files sharing a cluster",
       [](std::string& s) {
         copy_root_entry(s, 0, "F3      BIN");
         // The last cluster of F2.BIN already ends its chain, so F3.BIN gets a valid chain of one
         // cluster. With the size of 100 set below it, sharing is the only thing wrong.
         put16(s, root_entry(2) + 26, f2_cluster(s, 39));
         put16(s, root_entry(2) + 28, 100);
       },
       "\\F3.BIN and \\F2.BIN share cluster"},
      {"a name twice in a directory",
       [](std::string& s) {
         copy_root_entry(s, 0, "F2      BIN");
         // Without its cluster and size the copy is a proper empty file; otherwise the shared
         // chain would be found as well as the double name.
         put16(s, root_entry(2) + 26, 0);
         put16(s, root_entry(2) + 28, 0);
       },
       "\\F2.BIN: the name is in its directory twice"},
      {"a name DOS does not allow", [](std::string& s) { s.replace(root_entry(0), 11, "F2?     BIN"); },
       "\\F2?.BIN: not a valid DOS name"},
      {"a directory with a size", [](std::string& s) { put16(s, root_entry(1) + 28, 512); },
       "\\DATA: a directory whose size is not 0"},
      {"a directory's \".\" pointing elsewhere",
       [](std::string& s) { put16(s, data_entry(s, 0) + 26, first_of(s, root_entry(1)) + 1); },
       "\\DATA: its \".\" entry is wrong"},
      {"a directory's \"..\" pointing elsewhere", [](std::string& s) { put16(s, data_entry(s, 1) + 26, 5); },
       "\\DATA: its \"..\" entry is wrong"},
      {"a directory taken for a file", [](std::string& s) { s[root_entry(1) + 11] = 0x20; },
       "\\DATA: 0 bytes, but its chain holds 1 cluster (0 needed)"},
      {"an empty file with a cluster",
       [](std::string& s) {
         // The cluster is first marked as the end of a chain; left free, it would be a different
         // damage from the one expected.
         set_fat(s, 300, 0xFFF);
         put16(s, data_entry(s, 3) + 26, 300);
       },
       "\\DATA\\EMPTY.TXT: 0 bytes, but its chain holds 1 cluster (0 needed)"},
  };
  std::string img = t / "bad.img";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    c.damage(bad);
    // Guards the table itself: a case whose change has no effect would prove nothing.
    ASSERT_NE(bad, good);
    save(img, bad);
    EXPECT_FALSE(fsck_clean(img));
    std::vector<std::string> findings;
    // Damage is not a failure of the check, so the result stays 0 here too.
    EXPECT_EQ(dos::fat::check_image(img, findings), 0);
    EXPECT_NE(joined(findings).find(c.finding), std::string::npos) << joined(findings);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole images.
    EXPECT_TRUE(slurp(img) == bad) << "the check changed the image";
  }
}

TEST(FatCheck, WhatIsNoVolumeIsRefused) {
  TempDir t;
  std::vector<std::string> findings;
  // This is the exact size of a 1.44M diskette, 1440 * 1024 bytes, so the size alone must not pass
  // for a volume.
  save(t / "noise.img", pattern(1474560, 9));
  EXPECT_EQ(dos::fat::check_image(t / "noise.img", findings), 26);
  // A file that does not exist gives a different number from one that holds no volume.
  EXPECT_EQ(dos::fat::check_image(t / "none.img", findings), 2);
  EXPECT_EQ(dos::fat::check_image_memory(nullptr, findings), 26);
}

}  // namespace
