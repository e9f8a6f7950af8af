// Driver semantics on a fresh diskette: files, directories, attributes,
// stamps, the error numbers callers rely on, and images changed behind our back.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fat_test_util.h"
#include "platform/dos/watch/watch.h"

using namespace fattest;

namespace {

struct FatOps : ::testing::Test {
  TempDir t;
  std::string img;
  std::shared_ptr<Drive> d;
  void SetUp() override {
    img = blank(t);
    d = open_image(img);
    ASSERT_TRUE(d);
  }
  std::uint32_t free_clusters() {
    dos::detail::Space s;
    EXPECT_EQ(d->space(s), 0);
    return s.free_clusters;
  }
};

}  // namespace

TEST_F(FatOps, FilesRoundTripThroughSeveralWrites) {
  std::unique_ptr<DriveFile> f;
  ASSERT_EQ(d->create(path("DATA.BIN"), 0, f), 0);
  std::string data = pattern(70000, 1);
  std::uint32_t done = 0;
  // Unaligned pieces, the last one crossing many clusters.
  ASSERT_EQ(f->write(0, data.data(), 100, &done), 0);
  ASSERT_EQ(f->write(100, data.data() + 100, 5000, &done), 0);
  ASSERT_EQ(f->write(5100, data.data() + 5100, 64900, &done), 0);
  EXPECT_EQ(done, 64900u);
  EXPECT_EQ(f->size(), 70000u);
  // Overwrite in the middle does not change the size.
  ASSERT_EQ(f->write(1000, "XYZ", 3, &done), 0);
  data.replace(1000, 3, "XYZ");
  EXPECT_EQ(f->size(), 70000u);
  ASSERT_EQ(f->close(), 0);
  std::string back;
  ASSERT_EQ(read_file(*d, "DATA.BIN", back), 0);
  EXPECT_EQ(back, data);
  EXPECT_EQ(free_clusters(), 2847u - (70000 + 511) / 512);
  EXPECT_TRUE(fsck_clean(img));

  // Reads past the end transfer nothing; reads across it are cut.
  ASSERT_EQ(d->open(path("DATA.BIN"), 0, f), 0);
  char buf[10];
  ASSERT_EQ(f->read(69995, buf, 10, &done), 0);
  EXPECT_EQ(done, 5u);
  ASSERT_EQ(f->read(70000, buf, 10, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(f->write(0, "A", 1, &done), 5);  // opened for reading
  f->close();
  // A handle open for writing reads back what it wrote (the verify flag does).
  ASSERT_EQ(d->open(path("DATA.BIN"), 1, f), 0);
  ASSERT_EQ(f->read(1000, buf, 3, &done), 0);
  EXPECT_EQ(std::string(buf, 3), "XYZ");
  f->close();
}

TEST_F(FatOps, WritePastTheEndFillsTheGapWithZeros) {
  std::unique_ptr<DriveFile> f;
  ASSERT_EQ(d->create(path("GAP.BIN"), 0, f), 0);
  std::uint32_t done = 0;
  ASSERT_EQ(f->write(3000, "END", 3, &done), 0);
  EXPECT_EQ(f->size(), 3003u);
  f->close();
  std::string back;
  ASSERT_EQ(read_file(*d, "GAP.BIN", back), 0);
  EXPECT_EQ(back, std::string(3000, '\0') + "END");
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FatOps, TruncateShrinksAndGrows) {
  ASSERT_EQ(write_file(*d, "T.BIN", pattern(5000, 2)), 0);
  std::unique_ptr<DriveFile> f;
  ASSERT_EQ(d->open(path("T.BIN"), 2, f), 0);
  ASSERT_EQ(f->truncate(600), 0);
  EXPECT_EQ(free_clusters(), 2847u - 2);
  EXPECT_TRUE(fsck_clean(img));
  ASSERT_EQ(f->truncate(0), 0);
  EXPECT_EQ(free_clusters(), 2847u);
  EXPECT_TRUE(fsck_clean(img));
  ASSERT_EQ(f->truncate(1500), 0);
  f->close();
  std::string back;
  ASSERT_EQ(read_file(*d, "T.BIN", back), 0);
  EXPECT_EQ(back, std::string(1500, '\0'));
  EXPECT_TRUE(fsck_clean(img));

  // create over an existing file truncates it and gives its clusters back.
  ASSERT_EQ(write_file(*d, "T.BIN", "short"), 0);
  EXPECT_EQ(free_clusters(), 2846u);
  ASSERT_EQ(read_file(*d, "T.BIN", back), 0);
  EXPECT_EQ(back, "short");
}

// While a file is being written, its entry matches its chain after every call:
// the image is clean with the file still open.
TEST_F(FatOps, ImageIsCleanWhileAFileIsOpen) {
  std::unique_ptr<DriveFile> f;
  ASSERT_EQ(d->create(path("OPEN.BIN"), 0, f), 0);
  EXPECT_TRUE(fsck_clean(img));
  std::string data = pattern(20000, 3);
  std::uint32_t done = 0;
  for (std::uint32_t at = 0; at < data.size(); at += 7000) {
    auto n = static_cast<std::uint32_t>(std::min<std::size_t>(7000, data.size() - at));
    ASSERT_EQ(f->write(at, data.data() + at, n, &done), 0);
    EXPECT_TRUE(fsck_clean(img));
    EXPECT_EQ(run("mcopy -n -i " + img + " ::OPEN.BIN " + (t / "out")).status, 0);
    EXPECT_EQ(slurp(t / "out"), data.substr(0, at + n));
  }
  f->close();
}

// A stamp set on an open file is on the image with the file's next write,
// or at its close when no write follows; another program reading in between
// sees a sound entry either way.
TEST_F(FatOps, StampOfAnOpenFileReachesTheImage) {
  const std::uint16_t date = ((1994 - 1980) << 9) | (5 << 5) | 31, time = (6 << 11) | (22 << 5);
  std::shared_ptr<Drive> other = open_image(img);
  ASSERT_TRUE(other);
  for (bool write_after : {true, false}) {
    std::unique_ptr<DriveFile> f;
    std::string name = write_after ? "WRITTEN.TXT" : "EMPTY.TXT";
    ASSERT_EQ(d->create(path(name), 0, f), 0);
    ASSERT_EQ(f->set_stamp(date, time), 0);
    std::uint32_t done = 0;
    if (write_after) {
      ASSERT_EQ(f->write(0, "abc", 3, &done), 0);
      Entry seen;
      ASSERT_EQ(other->check_ready(), 0);
      ASSERT_EQ(other->stat(path(name), seen), 0);
      EXPECT_EQ(seen.date, date);
      EXPECT_EQ(seen.time, time);
      EXPECT_EQ(seen.size, 3u);
    }
    EXPECT_TRUE(fsck_clean(img));
    ASSERT_EQ(f->close(), 0);
    Entry e;
    ASSERT_EQ(other->check_ready(), 0);
    ASSERT_EQ(other->stat(path(name), e), 0) << name;
    EXPECT_EQ(e.date, date) << name;
    EXPECT_EQ(e.time, time) << name;
  }
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FatOps, StampsAndArchiveBit) {
  std::unique_ptr<DriveFile> f;
  ASSERT_EQ(d->create(path("S.TXT"), 0x02, f), 0);
  std::uint32_t done = 0;
  ASSERT_EQ(f->write(0, "abc", 3, &done), 0);
  // 1999-12-31 23:58:58
  const std::uint16_t date = ((1999 - 1980) << 9) | (12 << 5) | 31, time = (23 << 11) | (58 << 5) | 29;
  ASSERT_EQ(f->set_stamp(date, time), 0);
  ASSERT_EQ(f->write(3, "def", 3, &done), 0);  // later writes keep the stamp
  std::uint16_t gd = 0, gt = 0;
  ASSERT_EQ(f->get_stamp(&gd, &gt), 0);
  EXPECT_EQ(gd, date);
  EXPECT_EQ(gt, time);
  ASSERT_EQ(f->close(), 0);
  Entry e;
  ASSERT_EQ(d->stat(path("S.TXT"), e), 0);
  EXPECT_EQ(e.date, date);
  EXPECT_EQ(e.time, time);
  EXPECT_EQ(e.attributes, 0x22);
  EXPECT_EQ(e.size, 6u);

  // A write sets the archive bit again; set_stamp by path changes only the stamp.
  ASSERT_EQ(d->set_attributes(path("S.TXT"), 0x00), 0);
  ASSERT_EQ(d->set_stamp(path("S.TXT"), date, 0), 0);
  ASSERT_EQ(d->stat(path("S.TXT"), e), 0);
  EXPECT_EQ(e.attributes, 0x00);
  EXPECT_EQ(e.time, 0);
  ASSERT_EQ(d->open(path("S.TXT"), 1, f), 0);
  ASSERT_EQ(f->write(0, "x", 1, &done), 0);
  f->close();
  ASSERT_EQ(d->stat(path("S.TXT"), e), 0);
  EXPECT_EQ(e.attributes, 0x20);
  EXPECT_NE(e.date, date);
}

TEST_F(FatOps, Directories) {
  ASSERT_EQ(d->make_directory(path("A")), 0);
  ASSERT_EQ(d->make_directory(path("A\\B")), 0);
  ASSERT_EQ(write_file(*d, "A\\B\\F.TXT", "in b"), 0);
  EXPECT_EQ(names(*d, "A"), (std::vector<std::string>{".", "..", "B"}));
  EXPECT_EQ(names(*d, "A\\B"), (std::vector<std::string>{".", "..", "F.TXT"}));
  std::vector<Entry> list;
  ASSERT_EQ(d->list(path("A\\B"), list), 0);
  EXPECT_EQ(list[0].attributes, 0x10);
  EXPECT_EQ(list[1].attributes, 0x10);
  Entry e;
  ASSERT_EQ(d->stat(path("A\\B"), e), 0);
  EXPECT_EQ(e.attributes, 0x10);
  ASSERT_EQ(d->stat({}, e), 0);
  EXPECT_EQ(e.attributes, 0x10);
  // ".." leads back up, also from a directory just below the root.
  std::string back;
  ASSERT_EQ(read_file(*d, "A\\B\\..\\B\\F.TXT", back), 0);
  EXPECT_EQ(back, "in b");
  EXPECT_EQ(names(*d, "A\\.."), names(*d, ""));

  EXPECT_EQ(d->remove_directory(path("A\\B")), 5);  // not empty
  ASSERT_EQ(d->remove(path("A\\B\\F.TXT")), 0);
  ASSERT_EQ(d->remove_directory(path("A\\B")), 0);
  ASSERT_EQ(d->remove_directory(path("A")), 0);
  EXPECT_EQ(free_clusters(), 2847u);
  EXPECT_TRUE(fsck_clean(img));

  // A subdirectory grows past one cluster (16 entries) as needed.
  ASSERT_EQ(d->make_directory(path("MANY")), 0);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(write_file(*d, "MANY\\F" + std::to_string(i), "x"), 0);
  EXPECT_EQ(names(*d, "MANY").size(), 42u);
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FatOps, RenameFilesAndDirectories) {
  ASSERT_EQ(d->make_directory(path("SRC")), 0);
  ASSERT_EQ(d->make_directory(path("SRC\\SUB")), 0);
  ASSERT_EQ(d->make_directory(path("DST")), 0);
  ASSERT_EQ(write_file(*d, "SRC\\SUB\\F.TXT", "payload"), 0);
  ASSERT_EQ(write_file(*d, "G.TXT", "g"), 0);

  ASSERT_EQ(d->rename(path("G.TXT"), path("H.TXT")), 0);  // same directory
  ASSERT_EQ(d->rename(path("H.TXT"), path("DST\\H.TXT")), 0);  // across directories
  ASSERT_EQ(d->rename(path("SRC\\SUB"), path("DST\\MOVED")), 0);  // a directory
  EXPECT_EQ(names(*d, ""), (std::vector<std::string>{"SRC", "DST"}));
  EXPECT_EQ(names(*d, "DST"), (std::vector<std::string>{".", "..", "H.TXT", "MOVED"}));
  std::string back;
  ASSERT_EQ(read_file(*d, "DST\\MOVED\\F.TXT", back), 0);
  EXPECT_EQ(back, "payload");
  // The moved directory's ".." leads to its new parent.
  EXPECT_EQ(names(*d, "DST\\MOVED\\.."), names(*d, "DST"));
  EXPECT_TRUE(fsck_clean(img));
  EXPECT_EQ(run("mcopy -n -i " + img + " ::DST/MOVED/F.TXT " + (t / "f")).status, 0);
  EXPECT_EQ(slurp(t / "f"), "payload");

  // A directory cannot move into itself or below itself.
  EXPECT_EQ(d->rename(path("DST"), path("DST\\MOVED\\X")), 5);
  EXPECT_EQ(d->rename(path("DST"), path("DST\\X")), 5);
  // An open file keeps working after it was renamed.
  std::unique_ptr<DriveFile> f;
  ASSERT_EQ(d->open(path("DST\\H.TXT"), 2, f), 0);
  ASSERT_EQ(d->rename(path("DST\\H.TXT"), path("SRC\\I.TXT")), 0);
  std::uint32_t done = 0;
  ASSERT_EQ(f->write(1, "ij", 2, &done), 0);
  f->close();
  ASSERT_EQ(read_file(*d, "SRC\\I.TXT", back), 0);
  EXPECT_EQ(back, "gij");
  EXPECT_TRUE(fsck_clean(img));
}

// Files made one after another in one directory: each call finds the
// directory again where it now is, after it was renamed, removed and made
// anew, or grew by a cluster.
TEST_F(FatOps, CallsFollowDirectoriesThatMoveBetweenThem) {
  ASSERT_EQ(d->make_directory(path("A")), 0);
  ASSERT_EQ(d->make_directory(path("A\\B")), 0);
  ASSERT_EQ(write_file(*d, "A\\B\\ONE", "1"), 0);
  ASSERT_EQ(d->rename(path("A\\B"), path("A\\C")), 0);
  EXPECT_EQ(write_file(*d, "A\\B\\TWO", "2"), 3);
  ASSERT_EQ(write_file(*d, "A\\C\\TWO", "2"), 0);
  ASSERT_EQ(d->rename(path("A"), path("Z")), 0);
  EXPECT_EQ(write_file(*d, "A\\C\\THREE", "3"), 3);
  ASSERT_EQ(write_file(*d, "Z\\C\\THREE", "3"), 0);
  EXPECT_EQ(names(*d, "Z\\C"), (std::vector<std::string>{".", "..", "ONE", "TWO", "THREE"}));
  // Removed and made again: the new directory is empty, and gets the file.
  for (const char* f : {"ONE", "TWO", "THREE"}) ASSERT_EQ(d->remove(path(std::string("Z\\C\\") + f)), 0);
  ASSERT_EQ(d->remove_directory(path("Z\\C")), 0);
  EXPECT_EQ(write_file(*d, "Z\\C\\FOUR", "4"), 3);
  ASSERT_EQ(d->make_directory(path("Z\\C")), 0);
  ASSERT_EQ(write_file(*d, "Z\\C\\FOUR", "4"), 0);
  EXPECT_EQ(names(*d, "Z\\C"), (std::vector<std::string>{".", "..", "FOUR"}));
  // A directory of a 1.44M diskette holds 16 entries a cluster: 40 files make it grow twice.
  std::vector<std::string> expected{".", "..", "FOUR"};
  for (int i = 0; i < 40; ++i) {
    std::string name = "F" + std::to_string(i);
    ASSERT_EQ(write_file(*d, "Z\\C\\" + name, name), 0) << name;
    expected.push_back(name);
  }
  EXPECT_EQ(names(*d, "Z\\C"), expected);
  std::string back;
  ASSERT_EQ(read_file(*d, "Z\\C\\F39", back), 0);
  EXPECT_EQ(back, "F39");
  // Renamed by another program.
  ASSERT_EQ(run("mren -i " + img + " ::Z ::Y").status, 0);
  ASSERT_EQ(d->check_ready(), 0);
  EXPECT_EQ(write_file(*d, "Z\\C\\LATE", "late"), 3);
  ASSERT_EQ(write_file(*d, "Y\\C\\LATE", "late"), 0);
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FatOps, ErrorNumbers) {
  ASSERT_EQ(write_file(*d, "RO.TXT", "r", 0x01), 0);
  ASSERT_EQ(write_file(*d, "F.TXT", "f"), 0);
  ASSERT_EQ(d->make_directory(path("DIR")), 0);
  std::unique_ptr<DriveFile> f;
  Entry e;
  std::vector<Entry> list;
  struct Case {
    const char* what;
    int got;
    int want;
  };
  const Case cases[] = {
      {"stat missing file", d->stat(path("NONE.TXT"), e), 2},
      {"stat in missing dir", d->stat(path("NODIR\\X"), e), 3},
      {"stat below a file", d->stat(path("F.TXT\\X"), e), 3},
      {"list a file", d->list(path("F.TXT"), list), 3},
      {"list missing", d->list(path("NODIR"), list), 3},
      {"open missing", d->open(path("NONE.TXT"), 0, f), 2},
      {"open a directory", d->open(path("DIR"), 0, f), 5},
      {"open read-only for writing", d->open(path("RO.TXT"), 1, f), 5},
      {"open bad mode", d->open(path("F.TXT"), 3, f), 12},
      {"create over read-only", d->create(path("RO.TXT"), 0, f), 5},
      {"create over a directory", d->create(path("DIR"), 0, f), 5},
      {"create in missing dir", d->create(path("NODIR\\X"), 0, f), 3},
      {"create bad name", d->create(path("TOOLONGNAME.TXT"), 0, f), 3},
      {"remove read-only", d->remove(path("RO.TXT")), 5},
      {"remove a directory", d->remove(path("DIR")), 5},
      {"remove missing", d->remove(path("NONE.TXT")), 2},
      {"rename onto existing", d->rename(path("F.TXT"), path("RO.TXT")), 5},
      {"rename missing", d->rename(path("NONE.TXT"), path("X.TXT")), 2},
      {"rename into missing dir", d->rename(path("F.TXT"), path("NODIR\\X")), 3},
      {"mkdir existing dir", d->make_directory(path("DIR")), 5},
      {"mkdir over a file", d->make_directory(path("F.TXT")), 5},
      {"mkdir in missing dir", d->make_directory(path("NODIR\\X")), 3},
      {"rmdir missing", d->remove_directory(path("NODIR")), 3},
      {"rmdir a file", d->remove_directory(path("F.TXT")), 3},
      {"rmdir root", d->remove_directory({}), 5},
      {"attributes with volume bit", d->set_attributes(path("F.TXT"), 0x08), 5},
      {"attributes with directory bit on a file", d->set_attributes(path("F.TXT"), 0x10), 5},
      {"attributes of missing", d->set_attributes(path("NONE.TXT"), 0), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // An open file cannot be deleted under its handle.
  ASSERT_EQ(d->open(path("F.TXT"), 0, f), 0);
  EXPECT_EQ(d->remove(path("F.TXT")), 32);
  f->close();
  f.reset();
  EXPECT_EQ(d->remove(path("F.TXT")), 0);
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FatOps, AttributesOfFilesAndDirectories) {
  ASSERT_EQ(write_file(*d, "F.TXT", "f"), 0);
  ASSERT_EQ(d->make_directory(path("DIR")), 0);
  Entry e;
  ASSERT_EQ(d->set_attributes(path("F.TXT"), 0xFE & 0x27), 0);
  ASSERT_EQ(d->stat(path("F.TXT"), e), 0);
  EXPECT_EQ(e.attributes, 0x26);
  ASSERT_EQ(d->set_attributes(path("DIR"), 0x02), 0);  // hidden, still a directory
  ASSERT_EQ(d->stat(path("DIR"), e), 0);
  EXPECT_EQ(e.attributes, 0x12);
  ASSERT_EQ(d->set_attributes(path("F.TXT"), 0x01), 0);
  EXPECT_NE(run("mattrib -i " + img + " ::F.TXT").out.find("R"), std::string::npos);
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FatOps, RootDirectoryFull) {
  for (int i = 0; i < 224; ++i) ASSERT_EQ(write_file(*d, "F" + std::to_string(i), ""), 0) << i;
  std::unique_ptr<DriveFile> f;
  EXPECT_EQ(d->create(path("ONEMORE"), 0, f), 5);
  EXPECT_EQ(d->make_directory(path("ONEMORE")), 5);
  EXPECT_EQ(free_clusters(), 2847u);  // the refused directory gave its cluster back
  // A rename inside the full root still works; a deleted slot is used again.
  EXPECT_EQ(d->rename(path("F0"), path("G0")), 0);
  ASSERT_EQ(d->remove(path("F1")), 0);
  EXPECT_EQ(write_file(*d, "ONEMORE", "x"), 0);
  EXPECT_TRUE(fsck_clean(img));
}

TEST_F(FatOps, MediumFullGivesAShortWrite) {
  std::unique_ptr<DriveFile> f;
  ASSERT_EQ(d->create(path("BIG.BIN"), 0, f), 0);
  std::string data = pattern(1457664 + 5000, 4);
  std::uint32_t done = 0;
  ASSERT_EQ(f->write(0, data.data(), 1000, &done), 0);
  ASSERT_EQ(f->write(1000, data.data() + 1000, static_cast<std::uint32_t>(data.size() - 1000), &done), 0);
  EXPECT_EQ(done, 1457664u - 1000);
  EXPECT_EQ(f->size(), 1457664u);
  ASSERT_EQ(f->write(f->size(), "x", 1, &done), 0);
  EXPECT_EQ(done, 0u);
  f->close();
  EXPECT_EQ(free_clusters(), 0u);
  EXPECT_TRUE(fsck_clean(img));
  // With no cluster left, new files can still be made empty, directories not.
  EXPECT_EQ(write_file(*d, "EMPTY", ""), 0);
  EXPECT_EQ(d->make_directory(path("D")), 5);
  EXPECT_EQ(write_file(*d, "ONE", "1"), 39);
  EXPECT_TRUE(fsck_clean(img));
  std::string back;
  ASSERT_EQ(read_file(*d, "BIG.BIN", back), 0);
  EXPECT_EQ(back, data.substr(0, 1457664));
}

TEST_F(FatOps, WriteProtectedMedium) {
  ASSERT_EQ(write_file(*d, "F.TXT", "f"), 0);
  ASSERT_EQ(d->make_directory(path("DIR")), 0);
  d.reset();
  d = open_image(img, true);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->write_protected());
  std::string before = slurp(img);
  std::unique_ptr<DriveFile> f;
  EXPECT_EQ(d->create(path("NEW"), 0, f), 19);
  EXPECT_EQ(d->create(path("F.TXT"), 0, f), 19);
  EXPECT_EQ(d->open(path("F.TXT"), 1, f), 19);
  EXPECT_EQ(d->remove(path("F.TXT")), 19);
  EXPECT_EQ(d->rename(path("F.TXT"), path("G.TXT")), 19);
  EXPECT_EQ(d->make_directory(path("NEW")), 19);
  EXPECT_EQ(d->remove_directory(path("DIR")), 19);
  EXPECT_EQ(d->set_attributes(path("F.TXT"), 0), 19);
  EXPECT_EQ(d->set_stamp(path("F.TXT"), 0, 0), 19);
  ASSERT_EQ(d->open(path("F.TXT"), 0, f), 0);
  std::uint32_t done;
  EXPECT_EQ(f->write(0, "x", 1, &done), 5);
  EXPECT_EQ(f->set_stamp(0, 0), 19);
  f->close();
  std::string back;
  EXPECT_EQ(read_file(*d, "F.TXT", back), 0);
  EXPECT_EQ(back, "f");
  EXPECT_EQ(slurp(img), before);

  // An image file we may not write is a write-protected medium.
  d.reset();
  std::filesystem::permissions(img, std::filesystem::perms::owner_read);
  if (::access(img.c_str(), W_OK) != 0) {
    d = open_image(img, false);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->write_protected());
    EXPECT_EQ(d->remove(path("F.TXT")), 19);
  }
}

TEST_F(FatOps, OpenErrorsOfTheImageFile) {
  std::shared_ptr<Drive> x;
  EXPECT_EQ(dos::fat::open_volume(t / "none.img", DriveKind::removable, false, x), 2);
  EXPECT_EQ(dos::fat::open_volume(t.path.string(), DriveKind::removable, false, x), 5);
}

// Another program changes the image between two calls: the next call sees it.
TEST_F(FatOps, ChangesByOtherProgramsAreSeen) {
  ASSERT_EQ(write_file(*d, "OURS.TXT", "ours"), 0);
  ASSERT_EQ(d->check_ready(), 0);
  std::ofstream(t / "theirs.txt") << "theirs";
  ASSERT_EQ(run("mcopy -i " + img + " " + (t / "theirs.txt") + " ::THEIRS.TXT").status, 0);
  ASSERT_EQ(run("mmd -i " + img + " ::NEWDIR").status, 0);
  ASSERT_EQ(d->check_ready(), 0);
  EXPECT_EQ(names(*d, ""), (std::vector<std::string>{"OURS.TXT", "THEIRS.TXT", "NEWDIR"}));
  ASSERT_EQ(write_file(*d, "NEWDIR\\MORE.TXT", "more"), 0);
  EXPECT_TRUE(fsck_clean(img));

  // Replaced by a fresh image (a new file under the same name).
  ASSERT_EQ(dos::fat::create_blank_image(img, dos::fat::Format::f720K), 0);
  ASSERT_EQ(d->check_ready(), 0);
  EXPECT_EQ(names(*d, ""), std::vector<std::string>{});
  dos::detail::Space s;
  ASSERT_EQ(d->space(s), 0);
  EXPECT_EQ(s.total_clusters, 713u);

  // Gone: not ready. Garbage: not a DOS disk.
  std::filesystem::remove(img);
  EXPECT_EQ(d->check_ready(), 21);
  std::ofstream(img) << std::string(4096, 'x');
  EXPECT_EQ(d->check_ready(), 26);
  std::vector<Entry> list;
  EXPECT_EQ(d->list({}, list), 26);
}

// Two programs on one image, taking turns without a pause: each notices the
// other's change at its next call, however quickly it comes, whether it learns
// of changes from the kernel's notices and the shared counters or (where the
// host gives neither) from the image's stat at every call. The image's stamp
// moves with the changes so that other tools notice too: at every call in the
// second way, and when the writer lets the image go in the first.
TEST_F(FatOps, TwoProgramsTakingTurnsSeeEachOther) {
  struct Mode {
    const char* what;
    bool notices, counters;
  };
  for (const Mode& mode : {Mode{"with notices", true, true}, Mode{"with a stat at every call", false, false},
                           Mode{"with a stat at every call and the counters", false, true}}) {
    SCOPED_TRACE(mode.what);
    bool noticed = mode.notices && mode.counters;
    dos::watch::detail::set_enabled(mode.notices, mode.counters);
    ASSERT_EQ(dos::fat::create_blank_image(img, dos::fat::Format::f1440K), 0);
    struct stat start {};
    ASSERT_EQ(::stat(img.c_str(), &start), 0);
    std::shared_ptr<Drive> one = open_image(img), other = open_image(img);
    ASSERT_TRUE(one && other);
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i) {
      Drive& writer = i % 2 ? *other : *one;
      Drive& reader = i % 2 ? *one : *other;
      ASSERT_EQ(writer.check_ready(), 0);
      struct stat before {};
      ASSERT_EQ(::stat(img.c_str(), &before), 0);
      std::string name = "F" + std::to_string(i) + ".TXT";
      ASSERT_EQ(write_file(writer, name, "turn " + std::to_string(i)), 0);
      struct stat after {};
      ASSERT_EQ(::stat(img.c_str(), &after), 0);
      if (!noticed) {
        EXPECT_TRUE(before.st_mtim.tv_sec != after.st_mtim.tv_sec || before.st_mtim.tv_nsec != after.st_mtim.tv_nsec)
            << "turn " << i;
      }
      expected.push_back(name);
      ASSERT_EQ(reader.check_ready(), 0);
      EXPECT_EQ(names(reader, ""), expected) << "turn " << i;
      std::string back;
      ASSERT_EQ(read_file(reader, name, back), 0);
      EXPECT_EQ(back, "turn " + std::to_string(i));
    }
    // Another process writes while both hold the image.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::shared_ptr<Drive> third = open_image(img);
      _exit(third && write_file(*third, "CHILD.TXT", "child") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expected.push_back("CHILD.TXT");
    for (Drive* reader : {one.get(), other.get()}) {
      ASSERT_EQ(reader->check_ready(), 0);
      EXPECT_EQ(names(*reader, ""), expected);
    }
    one.reset();
    other.reset();
    struct stat end {};
    ASSERT_EQ(::stat(img.c_str(), &end), 0);
    EXPECT_TRUE(end.st_mtim.tv_sec != start.st_mtim.tv_sec || end.st_mtim.tv_nsec != start.st_mtim.tv_nsec);
    EXPECT_TRUE(fsck_clean(img));
  }
  dos::watch::detail::set_enabled(true, true);
}

// A file stays open while another program changes the image: after the
// change is noticed the handle goes on where its entry still is, and fails
// (rather than writing into someone else's clusters) once its entry is gone.
TEST_F(FatOps, OpenFilesAcrossChangesByOtherPrograms) {
  std::unique_ptr<DriveFile> f;
  ASSERT_EQ(d->create(path("KEEP.BIN"), 0, f), 0);
  std::string data = pattern(3000, 8);
  std::uint32_t done = 0;
  ASSERT_EQ(f->write(0, data.data(), 1000, &done), 0);
  std::ofstream(t / "other.txt") << "other";
  ASSERT_EQ(run("mcopy -i " + img + " " + (t / "other.txt") + " ::OTHER.TXT").status, 0);
  ASSERT_EQ(d->check_ready(), 0);
  ASSERT_EQ(f->write(1000, data.data() + 1000, 2000, &done), 0);
  ASSERT_EQ(f->close(), 0);
  EXPECT_TRUE(fsck_clean(img));
  std::string back;
  ASSERT_EQ(read_file(*d, "KEEP.BIN", back), 0);
  EXPECT_EQ(back, data);
  ASSERT_EQ(read_file(*d, "OTHER.TXT", back), 0);
  EXPECT_EQ(back, "other");

  ASSERT_EQ(d->open(path("KEEP.BIN"), 2, f), 0);
  ASSERT_EQ(run("mdel -i " + img + " ::KEEP.BIN").status, 0);
  ASSERT_EQ(d->check_ready(), 0);
  EXPECT_EQ(f->write(0, "x", 1, &done), 31);
  f->close();
  EXPECT_TRUE(fsck_clean(img));
}
