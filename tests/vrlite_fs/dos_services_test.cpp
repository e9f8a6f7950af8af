// The program's own DOS routines on a machine made for the test: C: and E:
// host folders, A: a 1.44M diskette image, B: a diskette drive without a
// diskette.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/fat/fat.h"
#include "platform/dos/hostdir/hostdir.h"
#include "platform/dos/winfile.h"
#include "vrlite/fs/dos_services.h"

namespace {

// A diskette drive with the door open.
class EmptyDisketteDrive final : public dos::detail::Drive {
 public:
  // Reports itself as removable, like a real diskette drive. The other methods return
  // ERROR_NOT_READY and leave their output arguments untouched, so a caller must test the result
  // before it reads them.
  dos::detail::DriveKind kind() const override { return dos::detail::DriveKind::removable; }
  int check_ready() override { return dos::ERROR_NOT_READY; }
  int list(const dos::detail::Components&, std::vector<dos::detail::Entry>&) override { return dos::ERROR_NOT_READY; }
  int stat(const dos::detail::Components&, dos::detail::Entry&) override { return dos::ERROR_NOT_READY; }
  int open(const dos::detail::Components&, unsigned, std::unique_ptr<dos::detail::DriveFile>&) override {
    return dos::ERROR_NOT_READY;
  }
  int create(const dos::detail::Components&, std::uint8_t, std::unique_ptr<dos::detail::DriveFile>&) override {
    return dos::ERROR_NOT_READY;
  }
  int remove(const dos::detail::Components&) override { return dos::ERROR_NOT_READY; }
  int rename(const dos::detail::Components&, const dos::detail::Components&) override { return dos::ERROR_NOT_READY; }
  int make_directory(const dos::detail::Components&) override { return dos::ERROR_NOT_READY; }
  int remove_directory(const dos::detail::Components&) override { return dos::ERROR_NOT_READY; }
  int set_attributes(const dos::detail::Components&, std::uint8_t) override { return dos::ERROR_NOT_READY; }
  int set_stamp(const dos::detail::Components&, std::uint16_t, std::uint16_t) override { return dos::ERROR_NOT_READY; }
  int space(dos::detail::Space&) override { return dos::ERROR_NOT_READY; }
};

// Each test gets a temporary folder tree and a drive table of its own, so no test sees files that
// another one made. Critical errors are counted and answered with "fail", which lets a test tell
// whether the system asked at all.
class DosServices : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vr-dosservices-XXXXXX";
    // mkdtemp writes the final name over the six X characters, so it needs the string's writable
    // buffer and not a constant pointer.
    root_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(root_ + "/c");
    std::filesystem::create_directories(root_ + "/e");
    dos::detail::mount('C', dos::hostdir::open_folder(root_ + "/c"));
    dos::detail::mount('E', dos::hostdir::open_folder(root_ + "/e"));
    std::string image = root_ + "/disk.img";
    ASSERT_EQ(dos::fat::create_blank_image(image, dos::fat::Format::f1440K), 0);
    std::shared_ptr<dos::detail::Drive> diskette;
    ASSERT_EQ(dos::fat::open_volume(image, dos::detail::DriveKind::removable, false, diskette), 0);
    dos::detail::mount('A', diskette);
    dos::detail::mount('B', std::make_shared<EmptyDisketteDrive>());
    dos::detail::reset_state('C', "C:\\");
    critical_calls_ = 0;
    // The handler captures this fixture, so it must be taken out again before the object is
    // destroyed; TearDown does that first.
    dos::detail::set_critical_error_handler([this](char, int, bool) {
      ++critical_calls_;
      return dos::detail::CriticalAnswer::fail;
    });
  }
  void TearDown() override {
    dos::detail::set_critical_error_handler(nullptr);
    // The drives stand on folders and an image file below root_, so they are unmounted before that
    // tree is deleted.
    dos::detail::unmount_all();
    std::error_code ec;
    // With an error code given, a failed deletion does not throw, and the test's result stays as
    // it was.
    std::filesystem::remove_all(root_, ec);
  }

  // Returns a value, so it can only use EXPECT: a fatal assertion needs a void function. If the
  // call fails, the caller sees the starting value 0xFFFF, which matches no attribute expected
  // here.
  static unsigned attributes_of(const char* path) {
    unsigned a = 0xFFFF;
    EXPECT_EQ(dos::_dos_getfileattr(path, &a), 0u) << path;
    return a;
  }
  // Creates the file with no attributes and size bytes of 'x'. A fatal assertion leaves only this
  // helper; the calling test goes on.
  static void make_file(const char* path, std::size_t size) {
    int handle = -1;
    ASSERT_EQ(dos::_dos_creat(path, 0, &handle), 0u) << path;
    std::string data(size, 'x');
    unsigned done = 0;
    ASSERT_EQ(dos::_dos_write(handle, data.data(), static_cast<unsigned>(size), &done), 0u);
    ASSERT_EQ(dos::_dos_close(handle), 0u);
  }

  std::string root_;
  int critical_calls_ = 0;
};

// Drive numbers count from 1 for A:, and 0 means the current drive. Space is used in whole
// clusters: 1000 bytes need two of 512, so the free count drops by 1024 while the total stays the
// same.
TEST_F(DosServices, FreeAndTotalBytesOfADiskette) {
  EXPECT_EQ(free_bytes(1), 1457664u);  // 2847 clusters of one 512-byte sector
  EXPECT_EQ(total_bytes(1), 1457664u);
  make_file("A:\\ONE.DAT", 1000);  // two clusters
  EXPECT_EQ(free_bytes(1), 1457664u - 1024u);
  EXPECT_EQ(total_bytes(1), 1457664u);
  // Drive 0 is the current drive.
  ASSERT_EQ(dos::_chdrive(1), 0);
  EXPECT_EQ(free_bytes(0), 1457664u - 1024u);
}

// The size of the host's disk is unknown, so only relations are checked. 0xFFFFFFFF is the failure
// value of free_bytes and is ruled out before the comparison with the total.
TEST_F(DosServices, FreeBytesOfAHostFolder) {
  std::uint32_t free = free_bytes(3);
  std::uint32_t total = total_bytes(3);
  ASSERT_NE(free, 0xFFFFFFFFu);
  EXPECT_LE(free, total);
  EXPECT_GT(total, 0u);
  EXPECT_EQ(total % 32768u, 0u);
}

// The two functions report failure differently: free_bytes gives 0xFFFFFFFF and total_bytes gives
// 0.
TEST_F(DosServices, FreeBytesWhenTheDriveCannotBeAsked) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  EXPECT_EQ(free_bytes(2), 0xFFFFFFFFu);  // no diskette in B:
  EXPECT_EQ(critical_calls_, 0);          // suppressed: no box
  EXPECT_EQ(free_bytes(17), 0xFFFFFFFFu);  // no drive Q:
  EXPECT_EQ(total_bytes(17), 0u);
  SetErrorMode(previous);
  // Not suppressed, the system asks; answered "fail", the result is the same.
  EXPECT_EQ(free_bytes(2), 0xFFFFFFFFu);
  // The counter was still 0 after the suppressed calls, so 1 means that this last call asked
  // exactly once and did not retry after "fail".
  EXPECT_EQ(critical_calls_, 1);
}

// Both values are set in turn, so the test cannot pass merely because the flag already had the
// expected value.
TEST_F(DosServices, VerifyFlag) {
  set_verify(1);
  EXPECT_EQ(dos::_dos_getverify(), 1);
  set_verify(0);
  EXPECT_EQ(dos::_dos_getverify(), 0);
}

// Only the bits of 0x27 get through: read-only 0x01, hidden 0x02, system 0x04 and archive 0x20.
// For example, 0xFE & 0x27 is 0x26.
TEST_F(DosServices, SetAttributesMasksWith27) {
  struct {
    unsigned set;
    unsigned read;
  } cases[] = {
      {0xFE, 0x26},  // hidden, system and archive set, read-only cleared
      {0x01, 0x01}, {0x21, 0x21}, {0x00, 0x00},
      {0xFF, 0x27},
      {0x10, 0x00},  // the directory bit is no attribute one can set
      {0x08, 0x00},  // nor the volume bit
  };
  for (const char* file : {"C:\\F.TXT", "A:\\F.TXT"}) {
    make_file(file, 10);
    // The cases run in order on the same file, so each must replace the attributes of the one
    // before. 0x01 leaves the file read-only, and the following 0x21 must still succeed.
    for (const auto& c : cases) {
      EXPECT_EQ(set_attributes(file, c.set), 0) << file << " " << c.set;
      EXPECT_EQ(attributes_of(file), c.read) << file << " " << c.set;
    }
  }
  // A missing file and a missing directory on the way to it give different error codes.
  EXPECT_EQ(set_attributes("C:\\NONE.TXT", 0x20), dos::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(set_attributes("C:\\NODIR\\F.TXT", 0x20), dos::ERROR_PATH_NOT_FOUND);
}

// The returned length is that of the path before the cut: "C:\DIR\FILE.TXT" gives 15, although
// only 7 characters remain. This is text work alone, so the test needs no drives and no fixture.
TEST(DosServicesCut, Table) {
  struct {
    const char* path;
    const char* cut;
    int length;
  } cases[] = {
      {"C:\\DIR\\FILE.TXT", "C:\\DIR\\", 15},
      {"C:\\DIR\\", "C:\\DIR\\", 7},
      {"C:\\FILE.TXT", "C:\\", 11},
      {"C:\\", "C:\\", 3},
      {"\\X", "\\", 2},
      {"NOSLASH", "NOSLASH", 7},  // no backslash: left alone
      {"", "", 0},
  };
  for (const auto& c : cases) {
    char path[80];
    std::strcpy(path, c.path);
    EXPECT_EQ(cut_after_last_backslash(path), c.length) << c.path;
    EXPECT_STREQ(path, c.cut) << c.path;
    // The first call has already shortened the buffer, so the path is copied in afresh for the
    // variant that returns nothing.
    std::strcpy(path, c.path);
    cut_after_last_backslash_in_place(path);
    EXPECT_STREQ(path, c.cut) << c.path;
  }
}

// Directory chains, onto a host folder (E:) and onto a diskette (A:).
class DosServicesChain : public DosServices, public ::testing::WithParamInterface<char> {
 protected:
  // Puts the drive letter of the current test parameter before the rest, so on("\\A") is "E:\A" or
  // "A:\A".
  std::string on(const char* rest) const { return std::string(1, GetParam()) + ":" + rest; }
  unsigned attributes_on(const char* rest) const { return attributes_of(on(rest).c_str()); }
};

// Source and destination levels are paired from the deep end. C:\X has one level, so it pairs with
// C, and A and B have no counterpart.
TEST_P(DosServicesChain, MissingParentsGetNoAttributesDeepestTakesTheSources) {
  ASSERT_EQ(dos::_mkdir("C:\\X"), 0);
  ASSERT_EQ(dos::_dos_setfileattr("C:\\X", dos::_A_HIDDEN | dos::_A_SYSTEM), 0u);
  EXPECT_EQ(create_directory_chain(on("\\A\\B\\C").c_str(), "C:\\X"), 1);
  EXPECT_EQ(attributes_on("\\A"), dos::_A_SUBDIR);
  EXPECT_EQ(attributes_on("\\A\\B"), dos::_A_SUBDIR);
  EXPECT_EQ(attributes_on("\\A\\B\\C"), dos::_A_SUBDIR | dos::_A_HIDDEN | dos::_A_SYSTEM);
}

// With two levels on each side, P takes the hidden bit of X and Q takes the system bit of Y.
TEST_P(DosServicesChain, EachLevelTakesItsCounterpart) {
  ASSERT_EQ(dos::_mkdir("C:\\X"), 0);
  ASSERT_EQ(dos::_mkdir("C:\\X\\Y"), 0);
  ASSERT_EQ(dos::_dos_setfileattr("C:\\X", dos::_A_HIDDEN), 0u);
  ASSERT_EQ(dos::_dos_setfileattr("C:\\X\\Y", dos::_A_SYSTEM), 0u);
  // A trailing backslash on either path changes nothing.
  EXPECT_EQ(create_directory_chain(on("\\P\\Q\\").c_str(), "C:\\X\\Y\\"), 1);
  EXPECT_EQ(attributes_on("\\P"), dos::_A_SUBDIR | dos::_A_HIDDEN);
  EXPECT_EQ(attributes_on("\\P\\Q"), dos::_A_SUBDIR | dos::_A_SYSTEM);
  // A source root has no attributes to give.
  EXPECT_EQ(create_directory_chain(on("\\R").c_str(), "C:\\"), 1);
  EXPECT_EQ(attributes_on("\\R"), dos::_A_SUBDIR);
}

// Attributes are given only to directories that the call itself creates. A destination that
// already exists, the root included, still counts as success.
TEST_P(DosServicesChain, ExistingDestinationKeepsItsAttributes) {
  ASSERT_EQ(dos::_mkdir("C:\\X"), 0);
  ASSERT_EQ(dos::_dos_setfileattr("C:\\X", dos::_A_HIDDEN), 0u);
  ASSERT_EQ(dos::_mkdir(on("\\D").c_str()), 0);
  EXPECT_EQ(create_directory_chain(on("\\D").c_str(), "C:\\X"), 1);
  EXPECT_EQ(attributes_on("\\D"), dos::_A_SUBDIR);
  EXPECT_EQ(create_directory_chain(on("\\").c_str(), "C:\\X"), 1);
}

// The file is met once as a parent and once as the last name. Both calls give 0, and the file must
// not have been turned into a directory.
TEST_P(DosServicesChain, FileInTheWayGivesZero) {
  make_file(on("\\A").c_str(), 3);
  EXPECT_EQ(create_directory_chain(on("\\A\\B\\C").c_str(), "C:\\"), 0);
  EXPECT_EQ(create_directory_chain(on("\\A").c_str(), "C:\\"), 0);
  EXPECT_EQ(attributes_on("\\A") & dos::_A_SUBDIR, 0u);
}

TEST_P(DosServicesChain, PathsThatCannotBeMade) {
  EXPECT_EQ(create_directory_chain("Q:\\A\\B", "C:\\"), 0);                        // no such drive
  EXPECT_EQ(create_directory_chain("B:\\A\\B", "C:\\"), 0);                        // no diskette
  EXPECT_EQ(create_directory_chain(on("\\BAD*NAME\\B").c_str(), "C:\\"), 0);       // invalid name
  // Starts with the two characters of the drive and adds nine at a time: 2, 11 and so on to 74,
  // then 83, where the loop stops. Each name is a valid one of eight characters, so only the total
  // length is wrong.
  std::string deep = on("");
  while (deep.size() < 79) deep += "\\ABCDEFGH";
  EXPECT_EQ(create_directory_chain(deep.c_str(), "C:\\"), 0);                      // longer than 79
}

INSTANTIATE_TEST_SUITE_P(Drives, DosServicesChain, ::testing::Values('E', 'A'),
                         [](const auto& info) { return info.param == 'E' ? "host_folder" : "diskette"; });

}  // namespace
