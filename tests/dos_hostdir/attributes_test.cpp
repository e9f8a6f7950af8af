// Attributes of host files as DOS sees them: read-only from the write bit,
// hidden/system/archive in user.DOSATTRIB, the archive bit coming back when a
// host program changes a file, and the same behaviour kept in memory where the
// host refuses extended attributes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/hostdir/host_state.h"
#include "platform/dos/hostdir/hostdir.h"
#include "tests/dos_hostdir/host_folder.h"

namespace {

using dos::detail::Entry;
using hostdir_test::HostFolder;

std::uint8_t attributes_of(dos::detail::Drive& drive, const dos::detail::Components& path) {
  Entry e;
  EXPECT_EQ(drive.stat(path, e), 0);
  return e.attributes;
}

// The clean mark names a version of a file's content as
// "<seconds>.<nanoseconds, nine digits>:<size>": marks already stored on disk
// must keep reading the same.
TEST(HostDirCleanMark, TextOfTheContentVersion) {
  struct {
    long long seconds;
    long nanoseconds;
    long long size;
    const char* text;
  } cases[] = {
      {1000000000, 0, 4, "1000000000.000000000:4"},
      {1797801628, 5, 0, "1797801628.000000005:0"},
      {0, 999999999, 4294967295LL, "0.999999999:4294967295"},
      {-1, 500000000, 12, "-1.500000000:12"},
      {-86400LL * 400, 10, 1LL << 40, "-34560000.000000010:1099511627776"},
  };
  for (const auto& c : cases) {
    struct stat st {};
    st.st_mtim.tv_sec = static_cast<time_t>(c.seconds);
    st.st_mtim.tv_nsec = c.nanoseconds;
    st.st_size = static_cast<off_t>(c.size);
    EXPECT_EQ(dos::hostdir::detail::content_version(st), c.text);
  }
}

// Runs against both stores: extended attributes, and memory.
class HostDirAttributes : public ::testing::TestWithParam<bool> {
 protected:
  HostDirAttributes() : drive(dos::hostdir::detail::open_folder_with(folder.path(), dos::detail::DriveKind::fixed,
                                                                     GetParam())) {}
  bool xattrs() const { return GetParam(); }
  HostFolder folder;
  std::shared_ptr<dos::detail::Drive> drive;
};

TEST_P(HostDirAttributes, HostFileWithoutAttributeReadsArchive) {
  folder.put("plain.txt", "x");
  folder.dir("sub");
  EXPECT_EQ(attributes_of(*drive, {"PLAIN.TXT"}), dos::_A_ARCH);
  EXPECT_EQ(attributes_of(*drive, {"SUB"}), dos::_A_SUBDIR);
  chmod(folder.at("plain.txt").c_str(), 0444);
  EXPECT_EQ(attributes_of(*drive, {"PLAIN.TXT"}), dos::_A_ARCH | dos::_A_RDONLY);
}

TEST_P(HostDirAttributes, SetAndReadBack) {
  folder.put("f.txt", "x");
  struct {
    std::uint8_t set;
    std::uint8_t read;
  } cases[] = {
      {0x00, 0x00}, {0x01, 0x01}, {0x02, 0x02}, {0x04, 0x04},
      {0x20, 0x20}, {0x27, 0x27}, {0x06, 0x06}, {0x21, 0x21},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(drive->set_attributes({"F.TXT"}, c.set), 0) << int(c.set);
    EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), c.read) << int(c.set);
    struct stat st {};
    stat(folder.at("f.txt").c_str(), &st);
    EXPECT_EQ((st.st_mode & 0222) == 0, (c.set & 1) != 0) << int(c.set);
  }
  EXPECT_EQ(drive->set_attributes({"F.TXT"}, dos::_A_VOLID), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->set_attributes({"F.TXT"}, dos::_A_SUBDIR), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->set_attributes({"NONE.TXT"}, 0), dos::ERROR_FILE_NOT_FOUND);
}

TEST_P(HostDirAttributes, StoredAsDosAttribText) {
  if (!xattrs()) GTEST_SKIP() << "memory store";
  folder.put("f.txt", "x");
  ASSERT_EQ(drive->set_attributes({"F.TXT"}, dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH), 0);
  EXPECT_EQ(folder.xattr("f.txt", "user.DOSATTRIB"), "0x26");
  // What another tool wrote is read the same way, terminating NUL or not.
  folder.put("g.txt", "x");
  setxattr(folder.at("g.txt").c_str(), "user.DOSATTRIB", "0x2\0", 4, 0);
  EXPECT_EQ(attributes_of(*drive, {"G.TXT"}), dos::_A_HIDDEN);
  setxattr(folder.at("g.txt").c_str(), "user.DOSATTRIB", "junk", 4, 0);
  EXPECT_EQ(attributes_of(*drive, {"G.TXT"}), dos::_A_ARCH);
}

TEST_P(HostDirAttributes, NotInExtendedAttributesWhenStoreIsMemory) {
  if (xattrs()) GTEST_SKIP() << "xattr store";
  folder.put("f.txt", "x");
  ASSERT_EQ(drive->set_attributes({"F.TXT"}, dos::_A_HIDDEN), 0);
  EXPECT_EQ(folder.xattr("f.txt", "user.DOSATTRIB"), "(none)");
  EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), dos::_A_HIDDEN);
}

// The backup clears the archive bit; whatever a host program does to the file
// afterwards must show up as archive set again, until the next backup clears
// it for the new content.
TEST_P(HostDirAttributes, ChangedByHostProgramReadsArchive) {
  struct {
    const char* what;
    void (*change)(const std::string& path);
  } changes[] = {
      {"appended", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
      {"rewritten, same size", [](const std::string& p) { std::ofstream(p) << "abcD"; }},
      {"only touched", [](const std::string& p) { utimensat(AT_FDCWD, p.c_str(), nullptr, 0); }},
  };
  for (const auto& c : changes) {
    folder.put("f.txt", "abcd");
    struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, folder.at("f.txt").c_str(), old_times, 0);
    ASSERT_EQ(drive->set_attributes({"F.TXT"}, dos::_A_HIDDEN), 0);
    EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), dos::_A_HIDDEN) << c.what;
    c.change(folder.at("f.txt"));
    EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), dos::_A_HIDDEN | dos::_A_ARCH) << c.what;
    ASSERT_EQ(drive->set_attributes({"F.TXT"}, dos::_A_HIDDEN), 0);
    EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), dos::_A_HIDDEN) << c.what;
  }
}

// Attributes read once are not read again while the file is unchanged; what
// another tool does to them afterwards must still be seen, however soon.
TEST_P(HostDirAttributes, OtherToolsChangesAfterAReadAreSeen) {
  if (!xattrs()) GTEST_SKIP() << "memory store";
  struct {
    const char* what;
    void (*change)(const std::string& path);
    std::uint8_t read;
  } changes[] = {
      {"bits set", [](const std::string& p) { setxattr(p.c_str(), "user.DOSATTRIB", "0x02", 4, 0); }, dos::_A_HIDDEN},
      {"bits removed", [](const std::string& p) { removexattr(p.c_str(), "user.DOSATTRIB"); }, dos::_A_ARCH},
      {"archive set", [](const std::string& p) { setxattr(p.c_str(), "user.DOSATTRIB", "0x20", 4, 0); }, dos::_A_ARCH},
      {"clean mark changed",
       [](const std::string& p) { setxattr(p.c_str(), "user.vorlane.clean", "1.000000000:4", 13, 0); }, dos::_A_ARCH},
  };
  for (const auto& c : changes) {
    folder.put("f.txt", "abcd");
    ASSERT_EQ(drive->set_attributes({"F.TXT"}, 0), 0);
    // Long enough for the last change to be told from the next by its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), 0) << c.what;
    c.change(folder.at("f.txt"));
    EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), c.read) << c.what;
    // Clearing the bit again is written, not taken for what the file already has.
    ASSERT_EQ(drive->set_attributes({"F.TXT"}, 0), 0);
    EXPECT_EQ(folder.xattr("f.txt", "user.DOSATTRIB"), "0x00") << c.what;
    EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), 0) << c.what;
  }
}

TEST_P(HostDirAttributes, OwnChangesKeepDosRules) {
  folder.put("f.txt", "abcd");
  ASSERT_EQ(drive->set_attributes({"F.TXT"}, 0), 0);
  // Setting the stamp is no change of the content.
  ASSERT_EQ(drive->set_stamp({"F.TXT"}, dos::pack_date(1995, 5, 6), dos::pack_time(7, 8, 10)), 0);
  EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), 0);
  ASSERT_EQ(drive->set_attributes({"F.TXT"}, dos::_A_RDONLY), 0);
  ASSERT_EQ(drive->set_stamp({"F.TXT"}, dos::pack_date(1995, 5, 7), dos::pack_time(7, 8, 10)), 0);
  EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), dos::_A_RDONLY);
  ASSERT_EQ(drive->set_attributes({"F.TXT"}, 0), 0);
  // Reading does not change it either; writing through the drive does.
  EXPECT_EQ(hostdir_test::read_through(*drive, {"F.TXT"}), "abcd");
  EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), 0);
  std::unique_ptr<dos::detail::DriveFile> file;
  ASSERT_EQ(drive->open({"F.TXT"}, 2, file), 0);
  std::uint32_t done = 0;
  ASSERT_EQ(file->write(4, "e", 1, &done), 0);
  EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), dos::_A_ARCH);
  file->close();
  EXPECT_EQ(attributes_of(*drive, {"F.TXT"}), dos::_A_ARCH);
}

TEST_P(HostDirAttributes, CreateGivesArchivePlusRequested) {
  ASSERT_EQ(hostdir_test::write_through(*drive, {"NEW.TXT"}, "data", dos::_A_HIDDEN), 0);
  EXPECT_EQ(attributes_of(*drive, {"NEW.TXT"}), dos::_A_HIDDEN | dos::_A_ARCH);
  // Truncating an existing file replaces its attributes.
  ASSERT_EQ(drive->set_attributes({"NEW.TXT"}, dos::_A_SYSTEM), 0);
  ASSERT_EQ(hostdir_test::write_through(*drive, {"NEW.TXT"}, "x", 0), 0);
  EXPECT_EQ(attributes_of(*drive, {"NEW.TXT"}), dos::_A_ARCH);
  // A file created read-only can be written through its handle first.
  ASSERT_EQ(hostdir_test::write_through(*drive, {"RO.TXT"}, "locked", dos::_A_RDONLY), 0);
  EXPECT_EQ(attributes_of(*drive, {"RO.TXT"}), dos::_A_RDONLY | dos::_A_ARCH);
  EXPECT_EQ(folder.get("RO.TXT"), "locked");
}

// Directories keep read-only as a DOS bit: a read-only directory still takes
// new files, as in DOS.
TEST_P(HostDirAttributes, ReadOnlyDirectoryStaysWritable) {
  ASSERT_EQ(drive->make_directory({"DIR"}), 0);
  ASSERT_EQ(drive->set_attributes({"DIR"}, dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SUBDIR), 0);
  EXPECT_EQ(attributes_of(*drive, {"DIR"}), dos::_A_SUBDIR | dos::_A_RDONLY | dos::_A_HIDDEN);
  struct stat st {};
  stat(folder.at("DIR").c_str(), &st);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(hostdir_test::write_through(*drive, {"DIR", "IN.TXT"}, "x"), 0);
}

// A directory's attributes are stored as text with no clean mark, whether
// the drive just made it or a host program made it and left a mark on it.
TEST_P(HostDirAttributes, DirectoryAttributesStoredWithoutCleanMark) {
  if (!xattrs()) GTEST_SKIP() << "memory store";
  ASSERT_EQ(drive->make_directory({"MADE"}), 0);
  ASSERT_EQ(drive->set_attributes({"MADE"}, dos::_A_SUBDIR), 0);
  EXPECT_EQ(folder.xattr("MADE", "user.DOSATTRIB"), "0x10");
  EXPECT_EQ(folder.xattr("MADE", "user.vorlane.clean"), "(none)");
  folder.dir("host");
  setxattr(folder.at("host").c_str(), "user.vorlane.clean", "1.000000000:4", 13, 0);
  ASSERT_EQ(drive->set_attributes({"HOST"}, dos::_A_SUBDIR | dos::_A_HIDDEN), 0);
  EXPECT_EQ(folder.xattr("host", "user.DOSATTRIB"), "0x12");
  EXPECT_EQ(folder.xattr("host", "user.vorlane.clean"), "(none)");
  EXPECT_EQ(attributes_of(*drive, {"HOST"}), dos::_A_SUBDIR | dos::_A_HIDDEN);
}

INSTANTIATE_TEST_SUITE_P(Stores, HostDirAttributes, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "xattr" : "memory"; });

}  // namespace
