// No DOS path reaches outside the drive's folder: links leading out (directly,
// through a chain, relatively) are invisible and cannot be created over,
// links inside work, and components that could change what a host path means
// are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/dos/hostdir/hostdir.h"
#include "tests/dos_hostdir/host_folder.h"

namespace {

using dos::detail::Components;
using dos::detail::Entry;
using hostdir_test::HostFolder;

class HostDirConfinement : public ::testing::Test {
 protected:
  void SetUp() override {
    outside.put("secret.txt", "outside");
    outside.dir("odir");
    folder.put("data/file.txt", "inside");
    link_to(outside.at("secret.txt"), "outfile");
    link_to(outside.at("odir"), "outdir");
    link_to(outside.path(), "data/up");
    // A relative link climbing out of the folder.
    link_to("../" + outside_name() + "/secret.txt", "relout");
    link_to("data/file.txt", "infile");
    link_to("data", "indir");
    link_to("chain2", "chain1");
    link_to("infile", "chain2");
    link_to("hop2", "hop1");
    link_to(outside.at("secret.txt"), "hop2");
    link_to("missing", "dangling");
    link_to("loop2", "loop1");
    link_to("loop1", "loop2");
    // A sibling whose name starts with the folder's: "<folder>x" is not inside "<folder>".
    std::filesystem::create_directories(sibling());
    std::ofstream(sibling() + "/secret.txt") << "sibling";
    link_to(sibling() + "/secret.txt", "sibfile");
    link_to(sibling(), "sibdir");
    drive = dos::hostdir::open_folder(folder.path());
  }
  void TearDown() override { std::filesystem::remove_all(sibling()); }
  std::string sibling() const { return folder.path() + "x"; }

  void link_to(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), folder.at(name).c_str()), 0) << name;
  }
  std::string outside_name() const { return outside.path().substr(outside.path().rfind('/') + 1); }

  std::vector<std::string> names(const Components& dir) {
    std::vector<Entry> entries;
    EXPECT_EQ(drive->list(dir, entries), 0);
    std::vector<std::string> out;
    for (auto& e : entries) out.push_back(e.name);
    return out;
  }

  HostFolder outside;
  HostFolder folder;
  std::shared_ptr<dos::detail::Drive> drive;
};

TEST_F(HostDirConfinement, OnlyLinksInsideAreShown) {
  std::vector<std::string> root = names({});
  std::sort(root.begin(), root.end());
  EXPECT_EQ(root, (std::vector<std::string>{"CHAIN1", "CHAIN2", "DATA", "INDIR", "INFILE"}));
  EXPECT_EQ(names({"DATA"}), (std::vector<std::string>{".", "..", "FILE.TXT"}));
}

TEST_F(HostDirConfinement, LinksInsideWork) {
  EXPECT_EQ(hostdir_test::read_through(*drive, {"INFILE"}), "inside");
  EXPECT_EQ(hostdir_test::read_through(*drive, {"CHAIN1"}), "inside");
  EXPECT_EQ(hostdir_test::read_through(*drive, {"INDIR", "FILE.TXT"}), "inside");
  Entry e;
  ASSERT_EQ(drive->stat({"INDIR"}, e), 0);
  EXPECT_EQ(e.attributes & dos::_A_SUBDIR, dos::_A_SUBDIR);
  // Deleting a link removes the link, never what it points to.
  ASSERT_EQ(drive->remove({"INFILE"}), 0);
  EXPECT_FALSE(folder.exists("infile"));
  EXPECT_EQ(folder.get("data/file.txt"), "inside");
  EXPECT_EQ(drive->remove_directory({"INDIR"}), dos::ERROR_ACCESS_DENIED);
  EXPECT_TRUE(folder.exists("data/file.txt"));
}

TEST_F(HostDirConfinement, LinksLeadingOutAreNotFound) {
  struct {
    Components path;
    int error;
  } cases[] = {
      {{"OUTFILE"}, dos::ERROR_FILE_NOT_FOUND},
      {{"OUTDIR"}, dos::ERROR_FILE_NOT_FOUND},
      {{"OUTDIR", "X"}, dos::ERROR_PATH_NOT_FOUND},
      {{"RELOUT"}, dos::ERROR_FILE_NOT_FOUND},
      {{"HOP1"}, dos::ERROR_FILE_NOT_FOUND},
      {{"DATA", "UP"}, dos::ERROR_FILE_NOT_FOUND},
      {{"DATA", "UP", "SECRET.TXT"}, dos::ERROR_PATH_NOT_FOUND},
      {{"DANGLING"}, dos::ERROR_FILE_NOT_FOUND},
      {{"LOOP1"}, dos::ERROR_FILE_NOT_FOUND},
      {{"SIBFILE"}, dos::ERROR_FILE_NOT_FOUND},
      {{"SIBDIR"}, dos::ERROR_FILE_NOT_FOUND},
      {{"SIBDIR", "SECRET.TXT"}, dos::ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    Entry e;
    EXPECT_EQ(drive->stat(c.path, e), c.error) << c.path.back();
    std::unique_ptr<dos::detail::DriveFile> file;
    EXPECT_EQ(drive->open(c.path, 0, file), c.error) << c.path.back();
    EXPECT_NE(drive->remove(c.path), 0) << c.path.back();
    EXPECT_NE(drive->set_attributes(c.path, 0), 0) << c.path.back();
    EXPECT_NE(drive->rename(c.path, {"TAKEN.TXT"}), 0) << c.path.back();
    std::vector<Entry> entries;
    EXPECT_EQ(drive->list(c.path, entries), dos::ERROR_PATH_NOT_FOUND) << c.path.back();
  }
  EXPECT_TRUE(folder.exists("outfile"));
}

// A file the drive has just opened is swapped behind its back for a link
// leading out, a link inside, a directory or a pipe: the next open goes where
// a fresh look would, never out of the folder, and never hangs on the pipe.
// The folder is left quiet first, so that the drive trusts its listing.
TEST_F(HostDirConfinement, FilesSwappedBetweenCallsAreLookedAtAgain) {
  struct {
    const char* what;
    int error;  // of the open after the swap
  } cases[] = {{"link out", dos::ERROR_FILE_NOT_FOUND}, {"link in", 0},
               {"directory", dos::ERROR_ACCESS_DENIED}, {"pipe", dos::ERROR_FILE_NOT_FOUND}};
  for (int i = 0; i < 4; ++i) folder.put("data/swap" + std::to_string(i) + ".txt", "first");
  usleep(120'000);
  for (int i = 0; i < 4; ++i) {
    const auto& c = cases[i];
    std::string name = "SWAP" + std::to_string(i) + ".TXT";
    std::unique_ptr<dos::detail::DriveFile> file;
    ASSERT_EQ(drive->open({"DATA", name}, 0, file), 0) << c.what;
    char buf[16] = {};
    std::uint32_t done = 0;
    ASSERT_EQ(file->read(0, buf, sizeof buf, &done), 0);
    EXPECT_EQ(std::string(buf, done), "first");
    file->close();
    std::string host = folder.at("data/swap" + std::to_string(i) + ".txt");
    ASSERT_EQ(::unlink(host.c_str()), 0);
    std::string what = c.what;
    int made = what == "link out"    ? symlink(outside.at("secret.txt").c_str(), host.c_str())
               : what == "link in"   ? symlink("file.txt", host.c_str())
               : what == "directory" ? ::mkdir(host.c_str(), 0755)
                                     : ::mkfifo(host.c_str(), 0644);
    ASSERT_EQ(made, 0) << c.what;
    EXPECT_EQ(drive->open({"DATA", name}, 0, file), c.error) << c.what;
    if (c.error == 0) {
      ASSERT_EQ(file->read(0, buf, sizeof buf, &done), 0);
      EXPECT_EQ(std::string(buf, done), "inside");
      file->close();
    }
  }
}

// The name of an invisible link is still taken: creating over it must not
// write through it.
TEST_F(HostDirConfinement, CannotCreateOverLinksLeadingOut) {
  std::unique_ptr<dos::detail::DriveFile> file;
  EXPECT_EQ(drive->create({"OUTFILE"}, 0, file), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->create({"DANGLING"}, 0, file), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->make_directory({"OUTDIR"}), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->rename({"DATA", "FILE.TXT"}, {"RELOUT"}), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->create({"OUTDIR", "NEW.TXT"}, 0, file), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(outside.get("secret.txt"), "outside");
  EXPECT_FALSE(outside.exists("missing"));
  EXPECT_FALSE(outside.exists("odir/NEW.TXT"));
  EXPECT_FALSE(folder.exists("missing"));
}

TEST_F(HostDirConfinement, ComponentsThatAreNoNamesAreRefused) {
  folder.put("a", "x");
  const Components bad[] = {
      {".."}, {"."}, {""}, {"../" + outside_name()}, {"DATA/FILE.TXT"}, {"/ETC"},
      {std::string("A\0B", 3)}, {"DATA", ".."}, {"..", "SECRET.TXT"},
  };
  for (const Components& path : bad) {
    Entry e;
    EXPECT_EQ(drive->stat(path, e), dos::ERROR_PATH_NOT_FOUND) << path.back();
    std::unique_ptr<dos::detail::DriveFile> file;
    EXPECT_EQ(drive->create(path, 0, file), dos::ERROR_PATH_NOT_FOUND) << path.back();
    EXPECT_EQ(drive->make_directory(path), dos::ERROR_PATH_NOT_FOUND) << path.back();
    EXPECT_EQ(drive->rename({"A"}, path), dos::ERROR_PATH_NOT_FOUND) << path.back();
  }
  EXPECT_TRUE(folder.exists("a"));
  // New names are checked as 8.3 names before any host path is made.
  std::unique_ptr<dos::detail::DriveFile> file;
  EXPECT_EQ(drive->create({"A*B"}, 0, file), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(drive->make_directory({"TOOLONGNAME"}), dos::ERROR_PATH_NOT_FOUND);
}

}  // namespace
