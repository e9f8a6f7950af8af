// Writing a restore target under a temporary name and putting it in place:
// on a host folder and on a diskette image, over an older read-only file,
// beside files that already have the temporary names, and on paths too long
// for the usual temporary name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "tests/compress/compress_test_util.h"
#include "tests/support/host_shell.h"
#include "vrlite/fs/pending_target.h"

namespace jobtest {
namespace {

std::set<std::string> names_of(const std::string& directory) {
  std::vector<std::string> names = names_in(directory + "*.*");
  return std::set<std::string>(names.begin(), names.end());
}

void write_dos(const std::string& path, const std::string& bytes, unsigned attributes = dos::_A_NORMAL) {
  int handle = 0;
  ASSERT_EQ(dos::_dos_creat(path.c_str(), dos::_A_NORMAL, &handle), 0u) << path;
  unsigned done = 0;
  dos::_dos_write(handle, bytes.data(), static_cast<unsigned>(bytes.size()), &done);
  dos::_dos_close(handle);
  dos::_dos_setfileattr(path.c_str(), attributes);
}

std::string read_dos(const std::string& path) {
  int handle = dos::_open(path.c_str(), dos::_O_RDONLY | dos::_O_BINARY);
  if (handle == -1) return "<missing>";
  std::string bytes;
  char buffer[4096];
  for (int n; (n = dos::_read(handle, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  dos::_close(handle);
  return bytes;
}

// Writes text into a new pending file for target and closes it.
bool write_pending(const std::string& target, const std::string& text, PathText& temp) {
  int handle = create_pending_target(target.c_str(), temp);
  if (handle == -1) return false;
  dos::_write(handle, text.data(), static_cast<unsigned>(text.size()));
  dos::_close(handle);
  return true;
}

// Temporary names taken already are passed over in order: the next one is
// the first free one, its number in four upper-case hexadecimal digits.
TEST(PendingTarget, TheFirstFreeTemporaryNameIsTaken) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  ASSERT_EQ(dos::_mkdir("C:\\DATA"), 0);
  char name[32];
  for (unsigned n = 0; n < 0x1B; ++n) {
    std::snprintf(name, sizeof name, "C:\\DATA\\~VR%04X.TMP", n);
    write_dos(name, "taken");
  }
  PathText temp;
  ASSERT_TRUE(write_pending("C:\\DATA\\REPORT.TXT", "new", temp));
  EXPECT_EQ(std::string(temp.c_str()), "C:\\DATA\\~VR001B.TMP");
  discard_pending_target(temp.c_str());
}

TEST(PendingTarget, TakesTheTargetsNameOnlyWhenCommitted) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  for (std::string directory : {"C:\\DATA\\", "A:\\DATA\\"}) {
    SCOPED_TRACE(directory);
    ASSERT_EQ(dos::_mkdir(directory.substr(0, directory.size() - 1).c_str()), 0);
    std::string target = directory + "REPORT.TXT";
    std::string users = directory + "~VR0000.TMP";  // a file of the user's that has the first name
    write_dos(target, "old and longer contents", dos::_A_RDONLY | dos::_A_ARCH);
    write_dos(users, "the user's");

    PathText temp;
    ASSERT_TRUE(write_pending(target, "new", temp));
    EXPECT_EQ(std::string(temp.c_str()), directory + "~VR0001.TMP");
    EXPECT_EQ(read_dos(target), "old and longer contents") << "untouched until committed";
    EXPECT_EQ(commit_pending_target(temp.c_str(), target.c_str()), 1);
    EXPECT_EQ(read_dos(target), "new");
    EXPECT_EQ(read_dos(users), "the user's");
    EXPECT_EQ(names_of(directory), (std::set<std::string>{"REPORT.TXT", "~VR0000.TMP"}));

    ASSERT_TRUE(write_pending(target, "abandoned", temp));
    discard_pending_target(temp.c_str());
    EXPECT_EQ(read_dos(target), "new");
    EXPECT_EQ(names_of(directory), (std::set<std::string>{"REPORT.TXT", "~VR0000.TMP"}));

    ASSERT_TRUE(write_pending(directory + "NEW.TXT", "first", temp));
    EXPECT_EQ(commit_pending_target(temp.c_str(), (directory + "NEW.TXT").c_str()), 1);
    EXPECT_EQ(read_dos(directory + "NEW.TXT"), "first");
  }
  EXPECT_TRUE(vrtest::fsck_clean(m.diskette_image('A')));
}

TEST(PendingTarget, APathTooLongForTheUsualNameGetsAShortOne) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  // C:\, seven directories of eight letters and one of two: 69 characters
  // with the last backslash.
  std::string directory = "C:\\";
  for (int i = 0; i < 8; ++i) {
    directory += i < 7 ? "DIRECTO" + std::to_string(i) : std::string("AB");
    ASSERT_EQ(dos::_mkdir(directory.c_str()), 0) << directory;
    directory += "\\";
  }
  std::string target = directory + "F.TXT";
  ASSERT_GT(directory.size() + std::string("~VR0000.TMP").size(), 79u);
  PathText temp;
  ASSERT_TRUE(write_pending(target, "short", temp));
  EXPECT_EQ(std::string(temp.c_str()), directory + "~0");
  EXPECT_EQ(commit_pending_target(temp.c_str(), target.c_str()), 1);
  EXPECT_EQ(read_dos(target), "short");
}

TEST(PendingTarget, AMissingDirectoryFailsWithItsDosError) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  PathText temp;
  EXPECT_EQ(create_pending_target("C:\\NOWHERE\\F.TXT", temp), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(temp.empty());
}

}  // namespace
}  // namespace jobtest
