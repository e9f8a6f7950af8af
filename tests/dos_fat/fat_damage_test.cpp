// Damaged images: bad boot sectors are refused at mount; damaged chains and
// directories are refused by the call that meets them, without crashing,
// hanging or touching bytes outside the image.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstring>

#include "fat_test_util.h"
#include "platform/dos/fat/backing.h"
#include "platform/dos/fat/volume.h"

using namespace fattest;

namespace {

// A 1.44M diskette: A.TXT (3 clusters) and SUB\B.TXT, then one corruption.
// Root directory entries at sector 19; the FAT at sector 1.
constexpr std::size_t kRoot = 19 * 512, kFat = 512, kFat2 = 10 * 512;

std::string good_image(const TempDir& t) {
  std::string img = blank(t, "good.img");
  auto d = open_image(img);
  EXPECT_EQ(write_file(*d, "A.TXT", pattern(1500, 1)), 0);
  EXPECT_EQ(d->make_directory(path("SUB")), 0);
  EXPECT_EQ(write_file(*d, "SUB\\B.TXT", "bee"), 0);
  return img;
}

void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
unsigned get16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}
// Sets a FAT12 entry in both copies.
void set_fat(std::string& s, unsigned cluster, unsigned value) {
  for (std::size_t fat : {kFat, kFat2}) {
    std::size_t at = fat + cluster + cluster / 2;
    unsigned v = get16(s, at);
    v = (cluster & 1) ? (v & 0x000F) | (value << 4) : (v & 0xF000) | value;
    put16(s, at, v);
  }
}
unsigned first_cluster(const std::string& s, int root_index) { return get16(s, kRoot + 32 * root_index + 26); }

void save(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(FatDamage, BadBootSectorsAreRefusedAtMount) {
  TempDir t;
  const std::string good = slurp(good_image(t));
  struct Case {
    const char* what;
    std::size_t at;
    int width;
    unsigned value;
  };
  const Case cases[] = {
      {"bytes per sector 0", 11, 2, 0},      {"bytes per sector 300", 11, 2, 300},
      {"bytes per sector 8192", 11, 2, 8192}, {"sectors per cluster 0", 13, 1, 0},
      {"sectors per cluster 3", 13, 1, 3},   {"no reserved sectors", 14, 2, 0},
      {"no FAT", 16, 1, 0},                  {"five FATs", 16, 1, 5},
      {"no root entries", 17, 2, 0},         {"total sectors beyond the image", 19, 2, 2881},
      {"total sectors inside the metadata", 19, 2, 20}, {"no sectors per FAT", 22, 2, 0},
      {"FAT too small for the clusters", 22, 2, 1}, {"bad media byte", 21, 1, 0x12},
      {"huge FAT beyond the image", 22, 2, 0xFFFF},
  };
  for (const auto& c : cases) {
    std::string bad = good;
    if (c.width == 1) bad[c.at] = static_cast<char>(c.value);
    else put16(bad, c.at, c.value);
    save(t / "bad.img", bad);
    std::shared_ptr<Drive> d;
    EXPECT_EQ(dos::fat::open_volume(t / "bad.img", DriveKind::removable, false, d), 26) << c.what;
  }
  // Truncated, empty, random, and FAT32 images.
  save(t / "bad.img", good.substr(0, 1000000));
  std::shared_ptr<Drive> d;
  EXPECT_EQ(dos::fat::open_volume(t / "bad.img", DriveKind::removable, false, d), 26);
  save(t / "bad.img", "");
  EXPECT_EQ(dos::fat::open_volume(t / "bad.img", DriveKind::removable, false, d), 26);
  save(t / "bad.img", pattern(1474560, 9));
  EXPECT_EQ(dos::fat::open_volume(t / "bad.img", DriveKind::removable, false, d), 26);
  ASSERT_EQ(run("mkfs.fat -F 32 -C " + (t / "f32.img") + " 40000").status, 0);
  EXPECT_EQ(dos::fat::open_volume(t / "f32.img", DriveKind::fixed, false, d), 26);
}

TEST(FatDamage, DamagedChainsAndDirectoriesFailTheCallThatMeetsThem) {
  TempDir t;
  const std::string good = slurp(good_image(t));
  const unsigned a = first_cluster(good, 0), sub = first_cluster(good, 1);
  struct Case {
    const char* what;
    void (*damage)(std::string&, unsigned a, unsigned sub);
    const char* file;  // open for reading fails
    const char* dir;   // listing fails
  };
  const Case cases[] = {
      {"chain leaves the volume", [](std::string& s, unsigned a, unsigned) { set_fat(s, a + 1, 0xF00); }, "A.TXT", nullptr},
      {"chain loops", [](std::string& s, unsigned a, unsigned) { set_fat(s, a + 2, a); }, "A.TXT", nullptr},
      {"chain meets a free cluster", [](std::string& s, unsigned a, unsigned) { set_fat(s, a + 1, 0); }, "A.TXT", nullptr},
      {"chain meets a bad cluster", [](std::string& s, unsigned a, unsigned) { set_fat(s, a, 0xFF7); }, "A.TXT", nullptr},
      {"size beyond the chain", [](std::string& s, unsigned, unsigned) { put16(s, kRoot + 28, 60000); }, "A.TXT", nullptr},
      {"first cluster out of range", [](std::string& s, unsigned, unsigned) { put16(s, kRoot + 26, 4000); }, "A.TXT", nullptr},
      {"first cluster 1", [](std::string& s, unsigned, unsigned) { put16(s, kRoot + 26, 1); }, "A.TXT", nullptr},
      {"directory chain loops", [](std::string& s, unsigned, unsigned sub) { set_fat(s, sub, sub); }, "SUB\\B.TXT", "SUB"},
      {"directory cluster out of range", [](std::string& s, unsigned, unsigned) { put16(s, kRoot + 32 + 26, 0xFF0); }, "SUB\\B.TXT", "SUB"},
  };
  for (const auto& c : cases) {
    std::string bad = good;
    c.damage(bad, a, sub);
    std::string img = t / "bad.img";
    save(img, bad);
    auto d = open_image(img);
    ASSERT_TRUE(d) << c.what;
    std::unique_ptr<DriveFile> f;
    int rc = d->open(path(c.file), 0, f);
    EXPECT_TRUE(rc == 31 || rc == 26) << c.what << ": " << rc;
    std::vector<Entry> list;
    if (c.dir) {
      EXPECT_EQ(d->list(path(c.dir), list), 31) << c.what;
      EXPECT_EQ(d->make_directory(path(std::string(c.dir) + "\\NEW")), 31) << c.what;
    }
    // The rest of the disk stays usable, and the image outside the damage is sound.
    EXPECT_EQ(d->list({}, list), 0) << c.what;
    EXPECT_EQ(write_file(*d, "NEW.TXT", "new"), 0) << c.what;
    std::string back;
    EXPECT_EQ(read_file(*d, "NEW.TXT", back), 0);
    EXPECT_EQ(back, "new");
    EXPECT_EQ(slurp(img).size(), good.size()) << c.what;
    // Deleting the damaged file gives back what its chain holds, without hanging.
    if (!c.dir) {
      EXPECT_EQ(d->remove(path(c.file)), 0) << c.what;
    }
  }
}

// Copies of the FAT left unequal by another program are made equal again by
// our next change.
TEST(FatDamage, UnequalFatCopiesAreMadeEqual) {
  TempDir t;
  std::string bytes = slurp(good_image(t));
  bytes[kFat2 + 40] = static_cast<char>(0x77);
  std::string img = t / "unequal.img";
  save(img, bytes);
  EXPECT_FALSE(fsck_clean(img));
  auto d = open_image(img);
  ASSERT_TRUE(d);
  ASSERT_EQ(write_file(*d, "NEW.TXT", "new"), 0);
  std::string after = slurp(img);
  EXPECT_EQ(after.substr(kFat, 9 * 512), after.substr(kFat2, 9 * 512));
  EXPECT_TRUE(fsck_clean(img));
}

// Another program cuts the image short while we hold it mapped: the transfer
// that meets the missing pages fails instead of killing the program.
TEST(FatDamage, ImageCutShortUnderTheMappingFailsTheTransfer) {
  TempDir t;
  std::string img = blank(t);
  bool writable = true;
  std::unique_ptr<dos::fat::detail::Backing> backing;
  ASSERT_EQ(dos::fat::detail::open_file_backing(img, writable, backing), 0);
  ASSERT_TRUE(writable);
  char sector[512];
  ASSERT_TRUE(backing->read(100 * 512, sector, sizeof sector));
  ASSERT_EQ(::truncate(img.c_str(), 0), 0);
  EXPECT_FALSE(backing->read(100 * 512, sector, sizeof sector));
  EXPECT_FALSE(backing->write(100 * 512, sector, sizeof sector));
  // The next look at the image sees the change and works from its new size.
  EXPECT_EQ(backing->check_changed(), 1);
  EXPECT_EQ(backing->size(), 0u);
}

namespace {

// A handler of SIGBUS that the program had before any image was mapped: it
// takes a fault that is not one of the driver's copies and jumps back to the
// test; any other fault reaching it ends the run with 97.
sigjmp_buf earlier_jump;
volatile sig_atomic_t earlier_expects = 0;
volatile sig_atomic_t earlier_calls = 0;
void earlier_handler(int, siginfo_t*, void*) {
  earlier_calls = earlier_calls + 1;
  if (!earlier_expects) ::_exit(97);
  earlier_expects = 0;
  siglongjmp(earlier_jump, 1);
}

// In a process of its own: the guard is installed over earlier_handler,
// hands it the foreign fault, and then still guards the copies.
int guard_survives_a_foreign_fault(const std::string& img, const std::string& other) {
  struct sigaction sa {};
  sa.sa_sigaction = earlier_handler;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGBUS, &sa, nullptr);
  bool writable = true;
  std::unique_ptr<dos::fat::detail::Backing> backing;
  if (dos::fat::detail::open_file_backing(img, writable, backing) != 0 || !backing->mapped()) return 1;

  // A fault of the program's own, in a mapping of another file cut short.
  int fd = ::open(other.c_str(), O_RDWR);
  auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
  if (fd < 0 || page == MAP_FAILED || ::ftruncate(fd, 0) != 0) return 2;
  earlier_expects = 1;
  if (sigsetjmp(earlier_jump, 1) == 0) {
    (void)page[0];
    return 3;  // no fault
  }
  if (earlier_calls != 1) return 4;

  // Then the image is cut short under the driver's mapping.
  if (::truncate(img.c_str(), 0) != 0) return 5;
  char sector[512];
  if (backing->read(100 * 512, sector, sizeof sector)) return 6;
  return earlier_calls == 1 ? 0 : 7;
}

}  // namespace

TEST(FatDamage, TheSigbusGuardStaysAfterAFaultNotItsOwn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the guard not installed yet
  TempDir t;
  std::string img = blank(t);
  save(t / "other", std::string(4096, 'o'));
  EXPECT_EXIT(std::exit(guard_survives_a_foreign_fault(img, t / "other")), ::testing::ExitedWithCode(0), "");
}

// A sparse image gets its blocks before it is written through the mapping.
TEST(FatDamage, SparseImageIsAllocatedBeforeItIsMapped) {
  TempDir t;
  std::string img = t / "sparse.img";
  {
    std::string blank_bytes = slurp(blank(t, "src.img"));
    int fd = ::open(img.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(blank_bytes.size())), 0);
    ASSERT_EQ(::pwrite(fd, blank_bytes.data(), 33 * 512, 0), 33 * 512);  // boot, FATs, root
    ::close(fd);
  }
  struct stat before {};
  ASSERT_EQ(::stat(img.c_str(), &before), 0);
  ASSERT_LT(before.st_blocks * 512, before.st_size);
  auto d = open_image(img);
  ASSERT_EQ(write_file(*d, "A.TXT", pattern(4000, 7)), 0);
  struct stat after {};
  ASSERT_EQ(::stat(img.c_str(), &after), 0);
  EXPECT_GE(after.st_blocks * 512, after.st_size);
  EXPECT_TRUE(fsck_clean(img));
}

// A call that fails changes nothing on the image, even where the copies of
// the FAT were found unequal: those are made equal only by a change that
// succeeds (the test above).
TEST(FatDamage, AFailingCallLeavesTheImageAsItWas) {
  TempDir t;
  std::string img = blank(t, "full.img", dos::fat::Format::f360K);
  {
    auto d = open_image(img);
    ASSERT_EQ(d->make_directory(path("SUB")), 0);
    ASSERT_EQ(write_file(*d, "SUB\\B.TXT", "bee"), 0);
    ASSERT_EQ(write_file(*d, "BIG.DAT", pattern(100000, 3)), 0);
    for (int i = 0; write_file(*d, "F" + std::to_string(i), "") == 0; ++i) {
    }
  }
  // The second copy left unequal by another program (an unused entry).
  constexpr std::size_t kFat2Of360K = 3 * 512;
  std::string bytes = slurp(img);
  bytes[kFat2Of360K + 700] = static_cast<char>(0x77);
  save(img, bytes);

  struct Case {
    const char* what;
    int error;
    int (*call)(Drive&);
  };
  const Case cases[] = {
      {"create in a full root", dos::ERROR_ACCESS_DENIED,
       [](Drive& d) {
         std::unique_ptr<DriveFile> f;
         return d.create(path("NEW.TXT"), 0, f);
       }},
      {"directory in a full root", dos::ERROR_ACCESS_DENIED, [](Drive& d) { return d.make_directory(path("NEWDIR")); }},
      {"move into a full root", dos::ERROR_ACCESS_DENIED,
       [](Drive& d) { return d.rename(path("SUB\\B.TXT"), path("B.TXT")); }},
      {"grow beyond the medium", dos::ERROR_HANDLE_DISK_FULL,
       [](Drive& d) {
         std::unique_ptr<DriveFile> f;
         if (int rc = d.open(path("BIG.DAT"), 2, f)) return rc;
         int rc = f->truncate(400000);
         f->close();
         return rc;
       }},
  };
  for (const Case& c : cases) {
    auto d = open_image(img);
    ASSERT_TRUE(d);
    EXPECT_EQ(c.call(*d), c.error) << c.what;
    EXPECT_TRUE(slurp(img) == bytes) << c.what << ": the image changed";
    std::string back;
    EXPECT_EQ(read_file(*d, "BIG.DAT", back), 0) << c.what;
    EXPECT_TRUE(back == pattern(100000, 3)) << c.what;
  }
}

namespace {

// An image in memory whose writes fail from one sector on, as a host disk
// that fills up or an image cut short under us: the bytes before that
// sector reach the image, the rest do not.
class FailingBacking : public dos::fat::detail::Backing {
 public:
  explicit FailingBacking(std::shared_ptr<std::string> image) : image_(std::move(image)) {}
  std::uint64_t fail_from = ~0ull;  // byte offset

  std::uint64_t size() const override { return image_->size(); }
  bool read(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset + count > image_->size()) return false;
    std::memcpy(buffer, image_->data() + offset, count);
    return true;
  }
  bool write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    if (offset + count > image_->size()) return false;
    std::size_t fits = offset >= fail_from ? 0 : std::min<std::uint64_t>(count, fail_from - offset);
    std::memcpy(image_->data() + offset, buffer, fits);
    return fits == count;
  }
  bool sync() override { return true; }
  bool mapped() const override { return true; }
  int check_changed() override { return 0; }
  void note_own_writes() override {}

 private:
  std::shared_ptr<std::string> image_;
};

}  // namespace

// The write-back of a call fails after the FAT went out but before the
// directory did: the FAT is put back, so that no cluster is left taken
// without an entry (a lost cluster).
TEST(FatDamage, AWriteBackThatFailsHalfWayIsTakenBack) {
  TempDir t;
  auto image = std::make_shared<std::string>(slurp(good_image(t)));
  const std::string before = *image;
  auto owned = std::make_unique<FailingBacking>(image);
  FailingBacking* backing = owned.get();
  auto volume = std::make_shared<dos::fat::detail::Volume>(std::move(owned), DriveKind::removable, false);
  ASSERT_EQ(volume->mount(), 0);
  auto d = dos::fat::detail::make_drive(volume);

  backing->fail_from = kRoot;  // the root directory's first sector
  EXPECT_EQ(d->make_directory(path("NEWDIR")), dos::ERROR_WRITE_FAULT);
  EXPECT_TRUE(*image == before) << "the FAT keeps a cluster for no entry";
  EXPECT_EQ(write_file(*d, "NEW.TXT", "new"), dos::ERROR_WRITE_FAULT);
  EXPECT_TRUE(*image == before);

  backing->fail_from = ~0ull;
  EXPECT_EQ(d->make_directory(path("NEWDIR")), 0);
  EXPECT_EQ(names(*d, ""), (std::vector<std::string>{"A.TXT", "SUB", "NEWDIR"}));
  save(t / "after.img", *image);
  EXPECT_TRUE(fsck_clean(t / "after.img"));
}
