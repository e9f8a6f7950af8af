// The drive interface over a host folder: listing with "." and "..", lookup by
// DOS name or alias, create/read/write/truncate, rename, delete, make and
// remove directory, and the DOS error numbers of each.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos/dos.h"
#include "platform/dos/hostdir/hostdir.h"
#include "tests/dos_hostdir/host_folder.h"

namespace {

using dos::detail::Components;
using dos::detail::Entry;
using hostdir_test::HostFolder;
using hostdir_test::read_through;
using hostdir_test::write_through;

class HostDirOperations : public ::testing::Test {
 protected:
  HostDirOperations() : drive(dos::hostdir::open_folder(folder.path())) {}
  std::vector<std::string> names(const Components& dir) {
    std::vector<Entry> entries;
    EXPECT_EQ(drive->list(dir, entries), 0);
    std::vector<std::string> out;
    for (auto& e : entries) out.push_back(e.name);
    return out;
  }
  HostFolder folder;
  std::shared_ptr<dos::detail::Drive> drive;
};

TEST_F(HostDirOperations, OpenFolderNeedsAnExistingFolder) {
  EXPECT_EQ(dos::hostdir::open_folder(folder.at("nothing")), nullptr);
  folder.put("file", "x");
  EXPECT_EQ(dos::hostdir::open_folder(folder.at("file")), nullptr);
  EXPECT_EQ(drive->kind(), dos::detail::DriveKind::fixed);
  EXPECT_EQ(dos::hostdir::open_folder(folder.path(), dos::detail::DriveKind::remote)->kind(),
            dos::detail::DriveKind::remote);
  EXPECT_EQ(drive->check_ready(), 0);
}

TEST_F(HostDirOperations, ListingShowsDosNames) {
  folder.put("readme.txt", "r");
  folder.put("Long File Name.text", "l");
  folder.put(".hidden", "h");
  folder.put("sub/inner.c", "12345");
  EXPECT_EQ(names({}), (std::vector<std::string>{"HIDDEN~1", "LONGFI~1.TEX", "README.TXT", "SUB"}));
  EXPECT_EQ(names({"SUB"}), (std::vector<std::string>{".", "..", "INNER.C"}));

  std::vector<Entry> entries;
  ASSERT_EQ(drive->list({"SUB"}, entries), 0);
  EXPECT_EQ(entries[0].attributes, dos::_A_SUBDIR);
  EXPECT_EQ(entries[2].size, 5u);
  EXPECT_EQ(drive->list({"README.TXT"}, entries), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(drive->list({"NOPE"}, entries), dos::ERROR_PATH_NOT_FOUND);

  // Looked up by DOS name or alias, in any case.
  EXPECT_EQ(read_through(*drive, {"LONGFI~1.TEX"}), "l");
  EXPECT_EQ(read_through(*drive, {"longfi~1.tex"}), "l");
  EXPECT_EQ(read_through(*drive, {"HIDDEN~1"}), "h");
  EXPECT_EQ(read_through(*drive, {"sub", "Inner.C"}), "12345");
}

TEST_F(HostDirOperations, MissingThingsGiveDosErrors) {
  folder.put("file.txt", "x");
  struct {
    Components path;
    int error;
  } cases[] = {
      {{"NOPE.TXT"}, dos::ERROR_FILE_NOT_FOUND},
      {{"NOPE", "X.TXT"}, dos::ERROR_PATH_NOT_FOUND},
      {{"FILE.TXT", "X.TXT"}, dos::ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    Entry e;
    EXPECT_EQ(drive->stat(c.path, e), c.error);
    std::unique_ptr<dos::detail::DriveFile> file;
    EXPECT_EQ(drive->open(c.path, 0, file), c.error);
    EXPECT_EQ(drive->remove(c.path), c.error);
    EXPECT_EQ(drive->set_stamp(c.path, 0x21, 0), c.error);
  }
  std::unique_ptr<dos::detail::DriveFile> file;
  EXPECT_EQ(drive->create({"NOPE", "X.TXT"}, 0, file), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(drive->make_directory({"NOPE", "X"}), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(drive->open({"FILE.TXT"}, 3, file), dos::ERROR_INVALID_ACCESS);
}

TEST_F(HostDirOperations, CreateWriteReadTruncate) {
  std::unique_ptr<dos::detail::DriveFile> file;
  ASSERT_EQ(drive->create({"report.doc"}, 0, file), 0);
  std::uint32_t done = 0;
  ASSERT_EQ(file->write(0, "hello world", 11, &done), 0);
  EXPECT_EQ(done, 11u);
  EXPECT_EQ(file->size(), 11u);
  // A created file is open for reading too.
  char buffer[16] = {};
  ASSERT_EQ(file->read(6, buffer, 10, &done), 0);
  EXPECT_EQ(std::string(buffer, done), "world");
  ASSERT_EQ(file->truncate(5), 0);
  EXPECT_EQ(file->size(), 5u);
  // Writing past the end fills the gap with zeros.
  ASSERT_EQ(file->write(7, "!", 1, &done), 0);
  ASSERT_EQ(file->flush(), 0);
  ASSERT_EQ(file->close(), 0);
  // The host name is the DOS name.
  EXPECT_EQ(folder.get("REPORT.DOC"), std::string("hello\0\0!", 8));

  // Create truncates an existing file.
  ASSERT_EQ(write_through(*drive, {"REPORT.DOC"}, "new"), 0);
  EXPECT_EQ(folder.get("REPORT.DOC"), "new");
  // A host file with a lower-case name is the same file for DOS.
  folder.put("notes.txt", "old notes");
  ASSERT_EQ(write_through(*drive, {"NOTES.TXT"}, "new notes"), 0);
  EXPECT_EQ(folder.get("notes.txt"), "new notes");
  EXPECT_FALSE(folder.exists("NOTES.TXT"));
}

TEST_F(HostDirOperations, ReadOnlyAndDirectoriesRefuseWrites) {
  folder.put("ro.txt", "keep");
  chmod(folder.at("ro.txt").c_str(), 0444);
  folder.dir("dir");
  std::unique_ptr<dos::detail::DriveFile> file;
  EXPECT_EQ(drive->open({"RO.TXT"}, 1, file), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->open({"RO.TXT"}, 2, file), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->create({"RO.TXT"}, 0, file), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->remove({"RO.TXT"}), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(read_through(*drive, {"RO.TXT"}), "keep");
  EXPECT_EQ(drive->open({"DIR"}, 0, file), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->create({"DIR"}, 0, file), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->remove({"DIR"}), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->create({}, 0, file), dos::ERROR_ACCESS_DENIED);
  // A read-only file may still be renamed.
  EXPECT_EQ(drive->rename({"RO.TXT"}, {"RO2.TXT"}), 0);
  EXPECT_EQ(folder.get("RO2.TXT"), "keep");
}

TEST_F(HostDirOperations, Rename) {
  folder.put("a very long name.txt", "long");
  folder.put("b.txt", "b");
  folder.dir("dir");
  // Through the alias, to a DOS name that becomes the host name.
  ASSERT_EQ(drive->rename({"AVERYL~1.TXT"}, {"SHORT.TXT"}), 0);
  EXPECT_EQ(folder.get("SHORT.TXT"), "long");
  EXPECT_FALSE(folder.exists("a very long name.txt"));
  // Into another directory.
  ASSERT_EQ(drive->rename({"SHORT.TXT"}, {"DIR", "MOVED.TXT"}), 0);
  EXPECT_EQ(folder.get("dir/MOVED.TXT"), "long");
  // Directories too.
  ASSERT_EQ(drive->rename({"DIR"}, {"NEWDIR"}), 0);
  EXPECT_EQ(read_through(*drive, {"NEWDIR", "MOVED.TXT"}), "long");

  EXPECT_EQ(drive->rename({"B.TXT"}, {"NEWDIR", "MOVED.TXT"}), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->rename({"B.TXT"}, {"b.txt"}), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive->rename({"NONE.TXT"}, {"X.TXT"}), dos::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(drive->rename({"B.TXT"}, {"NONE", "X.TXT"}), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(drive->rename({"NEWDIR"}, {"NEWDIR", "INSIDE"}), dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(folder.get("b.txt"), "b");
}

TEST_F(HostDirOperations, Directories) {
  ASSERT_EQ(drive->make_directory({"one"}), 0);
  struct stat st {};
  ASSERT_EQ(stat(folder.at("ONE").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_EQ(drive->make_directory({"ONE", "TWO"}), 0);
  EXPECT_EQ(drive->make_directory({"ONE"}), dos::ERROR_ACCESS_DENIED);
  ASSERT_EQ(write_through(*drive, {"ONE", "F.TXT"}, "x"), 0);
  EXPECT_EQ(drive->make_directory({"ONE", "F.TXT"}), dos::ERROR_ACCESS_DENIED);

  EXPECT_EQ(drive->remove_directory({"ONE"}), dos::ERROR_ACCESS_DENIED);  // not empty
  EXPECT_EQ(drive->remove_directory({"ONE", "F.TXT"}), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(drive->remove_directory({"NONE"}), dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(drive->remove_directory({}), dos::ERROR_ACCESS_DENIED);
  ASSERT_EQ(drive->remove_directory({"ONE", "TWO"}), 0);
  ASSERT_EQ(drive->remove({"ONE", "F.TXT"}), 0);
  ASSERT_EQ(drive->remove_directory({"ONE"}), 0);
  EXPECT_FALSE(folder.exists("ONE"));
}

// Changes made by host programs while the drive is in use show at once.
TEST_F(HostDirOperations, SeesHostChanges) {
  folder.put("first.txt", "1");
  EXPECT_EQ(names({}), (std::vector<std::string>{"FIRST.TXT"}));
  folder.put("second.txt", "2");
  EXPECT_EQ(read_through(*drive, {"SECOND.TXT"}), "2");
  unlink(folder.at("first.txt").c_str());
  Entry e;
  EXPECT_EQ(drive->stat({"FIRST.TXT"}, e), dos::ERROR_FILE_NOT_FOUND);
  // And so do our own, in a directory listed long after its last change.
  folder.dir("old");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, folder.at("old").c_str(), times, 0);
  EXPECT_EQ(names({"OLD"}), (std::vector<std::string>{".", ".."}));
  ASSERT_EQ(write_through(*drive, {"OLD", "NEW.TXT"}, "n"), 0);
  EXPECT_EQ(names({"OLD"}), (std::vector<std::string>{".", "..", "NEW.TXT"}));
  ASSERT_EQ(drive->remove({"OLD", "NEW.TXT"}), 0);
  EXPECT_EQ(names({"OLD"}), (std::vector<std::string>{".", ".."}));
}

// An open file answers its size and stamp as it was opened until it is read
// or written through the handle; from then on as the host file is (or, once
// written, as the handle counts it). Both ways of opening: by the listing and
// by a full look-up.
TEST_F(HostDirOperations, AnOpenFileAnswersSizeAndStampAsOpenedThenAsItIs) {
  auto set_mtime = [&](const char* name, std::time_t when) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.at(name).c_str(), times, 0), 0);
  };
  auto expect_stamp = [](dos::detail::DriveFile& file, std::time_t when, const char* what) {
    std::uint16_t want_date = 0, want_time = 0, date = 0, time = 0;
    dos::hostdir::detail::dos_stamp_from_host(when, &want_date, &want_time);
    ASSERT_EQ(file.get_stamp(&date, &time), 0) << what;
    EXPECT_EQ(date, want_date) << what;
    EXPECT_EQ(time, want_time) << what;
  };
  const std::time_t first = 1000000000, later = 1100000000;
  for (bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "listed" : "looked up");
    folder.put("DATA.TXT", "12345");
    set_mtime("DATA.TXT", first);
    if (listed) names({});
    std::unique_ptr<dos::detail::DriveFile> file;
    ASSERT_EQ(drive->open({"DATA.TXT"}, 2, file), 0);
    EXPECT_EQ(file->size(), 5u);
    expect_stamp(*file, first, "as opened");

    char buffer[16] = {};
    std::uint32_t done = 0;
    folder.put("DATA.TXT", "1234567");  // the host changes it in place
    set_mtime("DATA.TXT", later);
    ASSERT_EQ(file->read(0, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(done, 7u);
    EXPECT_EQ(file->size(), 7u) << "after a read";
    expect_stamp(*file, later, "after a read");

    ASSERT_EQ(file->write(7, "89", 2, &done), 0);
    EXPECT_EQ(file->size(), 9u) << "after a write";
    ASSERT_EQ(file->close(), 0);
    ASSERT_EQ(drive->remove({"DATA.TXT"}), 0);
  }
}

// A name set free by the drive itself goes back to whom the mapping gives it.
TEST_F(HostDirOperations, OwnChangesRemapNames) {
  folder.put("LONGFI~1.TXT", "short one");
  folder.put("longfilename.txt", "long one");
  folder.put("README.TXT", "upper");
  folder.put("readme.txt", "lower");
  EXPECT_EQ(names({}), (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT", "README.TXT", "README~1.TXT"}));
  ASSERT_EQ(drive->remove({"LONGFI~1.TXT"}), 0);
  ASSERT_EQ(drive->rename({"README.TXT"}, {"OTHER.TXT"}), 0);
  EXPECT_EQ(names({}), (std::vector<std::string>{"LONGFI~1.TXT", "OTHER.TXT", "README.TXT"}));
  EXPECT_EQ(read_through(*drive, {"LONGFI~1.TXT"}), "long one");
  EXPECT_EQ(read_through(*drive, {"README.TXT"}), "lower");
  EXPECT_EQ(read_through(*drive, {"OTHER.TXT"}), "upper");
  ASSERT_EQ(drive->make_directory({"LONGFI~2.TXT"}), 0);
  ASSERT_EQ(write_through(*drive, {"README~1.TXT"}, "new"), 0);
  EXPECT_EQ(names({}), (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT", "OTHER.TXT", "README.TXT",
                                                 "README~1.TXT"}));
  EXPECT_EQ(folder.get("README~1.TXT"), "new");
}

// Pipes and devices are not files DOS can open (opening a pipe would hang).
TEST_F(HostDirOperations, SpecialFilesAreInvisible) {
  ASSERT_EQ(mkfifo(folder.at("pipe").c_str(), 0644), 0);
  folder.put("real.txt", "r");
  EXPECT_EQ(names({}), (std::vector<std::string>{"REAL.TXT"}));
  std::unique_ptr<dos::detail::DriveFile> file;
  EXPECT_EQ(drive->open({"PIPE"}, 0, file), dos::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(drive->create({"PIPE"}, 0, file), dos::ERROR_ACCESS_DENIED);
}

// A host file system that takes no more: the write reports what fitted and no
// error, as DOS does on a full disk. The size limit of a child process stands
// in for the full medium.
TEST_F(HostDirOperations, ShortWriteWhenTheHostTakesNoMore) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {10000, 10000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::unique_ptr<dos::detail::DriveFile> file;
    if (drive->create({"BIG.DAT"}, 0, file) != 0) _exit(2);
    std::string data(25000, 'b');
    std::uint32_t first = 0, second = 1;
    int r = file->write(0, data.data(), static_cast<std::uint32_t>(data.size()), &first);
    int again = file->write(first, data.data(), 100, &second);
    file->close();
    _exit(r == 0 && first == 10000 && again == 0 && second == 0 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(folder.get("BIG.DAT").size(), 10000u);
}

}  // namespace
