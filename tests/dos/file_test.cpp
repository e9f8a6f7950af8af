// Handles and sharing, read/write/seek, stamps and attributes, the verify
// flag, and the calls by path with their DOS errors.
#include <vector>

#include "tests/dos/fixture.h"

namespace {

// Runs on the plain fixture. Most tests work on C:, writing and reading whole files with put and
// get, and use handles where the state of an open file matters.
class DosFiles : public DosTest {};

TEST_F(DosFiles, HandlesStartAtFiveAndRunOut) {
  ASSERT_TRUE(put("C:\\F.TXT", "data"));
  std::vector<int> handles;
  // Opens the same file until the handles run out. Plain read opens do not shut each other out, so
  // the table of handles is what ends the loop.
  for (;;) {
    int h = -1;
    unsigned r = dos::_dos_open("C:\\F.TXT", dos::O_ACCESS_READ, &h);
    if (r) {
      EXPECT_EQ(r, static_cast<unsigned>(dos::ERROR_TOO_MANY_OPEN_FILES));
      break;
    }
    handles.push_back(h);
    // Ends the loop with a failure if the limit is never reported.
    ASSERT_LT(handles.size(), 1000u);
  }
  ASSERT_EQ(handles.size(), 64u);
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(dos::_dos_close(handles[3]), 0u);
  int again = -1;
  // With all 64 handles taken, the one just closed is the only one free.
  EXPECT_EQ(dos::_dos_open("C:\\F.TXT", 0, &again), 0u);
  EXPECT_EQ(again, handles[3]);  // the freed slot is reused
  EXPECT_EQ(dos::_dos_close(handles[3]), 0u);
  // The same handle closed a second time has to be refused.
  EXPECT_EQ(dos::_dos_close(handles[3]), static_cast<unsigned>(dos::ERROR_INVALID_HANDLE));
  // One below the first handle that an open gives out.
  EXPECT_EQ(dos::_close(4), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_INVALID_HANDLE);
}

TEST_F(DosFiles, SharingTable) {
  ASSERT_TRUE(put("C:\\F.TXT", "data"));
  struct Case {
    // The share mode is added above the access code: 0x20 with read access means read, and deny
    // writing to others.
    unsigned first, second;  // DOS open modes (access | share)
    bool second_opens;
  };
  static const Case cases[] = {
      {dos::O_ACCESS_READ, dos::O_ACCESS_READ, true},
      {dos::O_ACCESS_READ, dos::O_ACCESS_WRITE, true},
      {dos::O_ACCESS_WRITE, dos::O_ACCESS_WRITE, false},  // one writer at a time
      {dos::O_ACCESS_READWRITE, dos::O_ACCESS_WRITE, false},
      {dos::O_ACCESS_WRITE, dos::O_ACCESS_READ, true},
      {dos::O_ACCESS_READ | 0x10, dos::O_ACCESS_READ, false},  // exclusive
      {dos::O_ACCESS_READ | 0x20, dos::O_ACCESS_WRITE, false},  // deny write
      {dos::O_ACCESS_READ | 0x20, dos::O_ACCESS_READ, true},
      {dos::O_ACCESS_WRITE | 0x30, dos::O_ACCESS_READ, false},  // deny read
      {dos::O_ACCESS_READ | 0x40, dos::O_ACCESS_WRITE, true},   // deny none
      {dos::O_ACCESS_WRITE, dos::O_ACCESS_READ | 0x20, false},  // cannot deny a writer that is there
  };
  for (const Case& c : cases) {
    int h1 = -1, h2 = -1;
    ASSERT_EQ(dos::_dos_open("C:\\F.TXT", c.first, &h1), 0u);
    // Spelled in lower case on purpose: the sharing rules must see both spellings as one file.
    unsigned r = dos::_dos_open("c:\\f.txt", c.second, &h2);
    EXPECT_EQ(r == 0, c.second_opens) << c.first << " then " << c.second;
    if (!r) {
      // Both handles are closed before the next row, which would otherwise be judged against opens
      // left over from this one.
      dos::_dos_close(h2);
    } else {
      EXPECT_EQ(r, static_cast<unsigned>(dos::ERROR_SHARING_VIOLATION));
    }
    dos::_dos_close(h1);
  }
  int h = -1;
  ASSERT_EQ(dos::_dos_open("C:\\F.TXT", dos::O_ACCESS_WRITE, &h), 0u);
  int other = -1;
  // Creating would cut the file under the open writer, so it is refused like a second writer.
  EXPECT_EQ(dos::_dos_creat("C:\\F.TXT", 0, &other), static_cast<unsigned>(dos::ERROR_SHARING_VIOLATION));
  // An open file can be neither deleted nor renamed.
  EXPECT_EQ(dos::remove("C:\\F.TXT"), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_SHARING_VIOLATION);
  EXPECT_EQ(dos::rename("C:\\F.TXT", "C:\\G.TXT"), -1);
  dos::_dos_close(h);
  // The same rename works after the close, so the open handle was what stood in its way.
  EXPECT_EQ(dos::rename("C:\\F.TXT", "C:\\G.TXT"), 0);
}

TEST_F(DosFiles, ReadWriteSeekTruncate) {
  int h = dos::_open("C:\\F.BIN", dos::_O_RDWR | dos::_O_CREAT | dos::_O_BINARY);
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos::_write(h, "hello world", 11), 11);
  EXPECT_EQ(dos::_filelength(h), 11);
  EXPECT_EQ(dos::_lseek(h, 6, 0), 6);
  char buf[16] = {};
  // Sixteen bytes are asked for, but from position 6 of 11 only five are left. The buffer was
  // zeroed, so they form a string.
  EXPECT_EQ(dos::_read(h, buf, 16), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(dos::_eof(h), 1);
  // Counted from the end: 11 less 5 is 6.
  EXPECT_EQ(dos::_lseek(h, -5, 2), 6);
  EXPECT_EQ(dos::_write(h, "", 0), 0);  // an empty write truncates here
  EXPECT_EQ(dos::_filelength(h), 6);
  EXPECT_EQ(dos::_lseek(h, 10, 0), 10);  // past the end: the gap reads as zeros
  // Fills offset 10, so both the size and the position become 11.
  EXPECT_EQ(dos::_write(h, "!", 1), 1);
  EXPECT_EQ(dos::_chsize(h, 20), 0);
  EXPECT_EQ(dos::_filelength(h), 20);
  // Changing the size to 20 leaves the position at 11, where the write ended.
  EXPECT_EQ(dos::_tell(h), 11);
  // A position before the start is refused.
  EXPECT_EQ(dos::_lseek(h, -1, 0), -1);
  EXPECT_EQ(dos::_lseek(h, 22, 0), 22);
  EXPECT_EQ(dos::_write(h, "", 0), 0);  // an empty write past the end sets the size there
  EXPECT_EQ(dos::_filelength(h), 22);
  EXPECT_EQ(dos::_chsize(h, 20), 0);
  EXPECT_EQ(dos::_close(h), 0);
  std::string got = get("C:\\F.BIN");
  // Six bytes of text, a gap of four zeros and the exclamation mark make 11; the growth to 20 adds
  // nine more zeros.
  EXPECT_EQ(got, std::string("hello \0\0\0\0!", 11) + std::string(9, '\0'));

  // Exclusive creation has to fail on a file that exists and leave it as it is.
  EXPECT_EQ(dos::_open("C:\\F.BIN", dos::_O_CREAT | dos::_O_EXCL | dos::_O_WRONLY), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_FILE_EXISTS);
  // Cuts the existing file to nothing without the create flag.
  int t = dos::_open("C:\\F.BIN", dos::_O_WRONLY | dos::_O_TRUNC);
  ASSERT_GE(t, 5);
  dos::_close(t);
  EXPECT_EQ(get("C:\\F.BIN"), "");
  int ro = dos::_open("C:\\F.BIN", dos::_O_RDONLY);
  // The handle was opened for reading, so the write fails although the file itself is writable.
  EXPECT_EQ(dos::_write(ro, "x", 1), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_ACCESS_DENIED);
  dos::_close(ro);
  int ap = dos::_open("C:\\F.BIN", dos::_O_WRONLY | dos::_O_APPEND);
  dos::_write(ap, "ab", 2);
  dos::_lseek(ap, 0, 0);
  dos::_write(ap, "cd", 2);  // append mode writes at the end whatever the position
  dos::_close(ap);
  EXPECT_EQ(get("C:\\F.BIN"), "abcd");
  int n = -1;
  EXPECT_EQ(dos::_dos_creatnew("C:\\F.BIN", 0, &n), static_cast<unsigned>(dos::ERROR_FILE_EXISTS));
  EXPECT_EQ(dos::_dos_creatnew("C:\\NEW.BIN", 0, &n), 0u);
  dos::_dos_close(n);
}

// A drive may guess that a name is free so that _open makes the file at once;
// where the guess is wrong, the file there is opened (and cut) as it is on a
// drive that does not guess, keeping its attributes.
TEST_F(DosFiles, CreatingOpenOnADriveThatGuessesTheNameIsFree) {
  // Claims that each name is missing, which is right for NEW.TXT and wrong for OLD.TXT.
  struct Guessing : memdrive::MemDrive {
    using MemDrive::MemDrive;
    bool expects_missing(const dos::detail::Components&) override { return true; }
  };
  struct {
    const char* path;
    unsigned flags;
    const char* content;  // after "new" is written at the start
  } cases[] = {
      {"C:\\NEW.TXT", dos::_O_WRONLY | dos::_O_CREAT | dos::_O_TRUNC, "new"},
      {"C:\\OLD.TXT", dos::_O_WRONLY | dos::_O_CREAT | dos::_O_TRUNC, "new"},
      {"C:\\OLD.TXT", dos::_O_RDWR | dos::_O_CREAT, "new content"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Indexed by the guessing flag: 0 holds the result of the plain drive, 1 that of the guessing
    // one.
    unsigned attributes[2] = {};
    for (bool guessing : {false, true}) {
      // A fresh drive takes the place of C: in each round, so no file is left from the round
      // before.
      if (guessing) dos::detail::mount('C', std::make_shared<Guessing>(dos::detail::DriveKind::fixed));
      else dos::detail::mount('C', std::make_shared<memdrive::MemDrive>(dos::detail::DriveKind::fixed));
      ASSERT_TRUE(put("C:\\OLD.TXT", "old content"));
      // A hidden file shows the difference: creating it anew instead of opening it could lose this
      // bit.
      ASSERT_EQ(dos::_dos_setfileattr("C:\\OLD.TXT", dos::_A_HIDDEN), 0u);
      int h = dos::_open(c.path, c.flags, dos::_S_IREAD | dos::_S_IWRITE);
      ASSERT_GE(h, 5);
      EXPECT_EQ(dos::_write(h, "new", 3), 3);
      EXPECT_EQ(dos::_close(h), 0);
      // Without the truncate flag the three bytes replace only "old", which gives "new content".
      EXPECT_EQ(get(c.path), c.content);
      EXPECT_EQ(dos::_dos_getfileattr(c.path, &attributes[guessing]), 0u);
    }
    EXPECT_EQ(attributes[1], attributes[0]);
  }
  // C: is still the guessing drive here; a wrong guess must not hide that the directory is
  // missing.
  EXPECT_EQ(dos::_open("C:\\NONE\\X.TXT", dos::_O_WRONLY | dos::_O_CREAT | dos::_O_TRUNC, dos::_S_IWRITE), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_PATH_NOT_FOUND);
}

TEST_F(DosFiles, StampsAndAttributes) {
  int h = -1;
  ASSERT_EQ(dos::_dos_creat("C:\\S.TXT", dos::_A_HIDDEN, &h), 0u);
  // The seconds are even because DOS stores them in steps of two; 59 would not come back.
  unsigned stamp_date = dos::pack_date(1999, 12, 31), stamp_time = dos::pack_time(23, 59, 58);
  EXPECT_EQ(dos::_dos_setftime(h, stamp_date, stamp_time), 0u);
  unsigned done = 0;
  ASSERT_EQ(dos::_dos_write(h, "x", 1, &done), 0u);  // the stamp set above wins over this write
  dos::_dos_close(h);
  dos::stat_t st;
  ASSERT_EQ(dos::_stat("C:\\S.TXT", &st), 0);
  EXPECT_EQ(st.date, stamp_date);
  EXPECT_EQ(st.time, dos::pack_time(23, 59, 58));
  // Hidden comes from the create call; the archive bit was added without being asked for.
  EXPECT_EQ(st.attributes, dos::_A_HIDDEN | dos::_A_ARCH);
  unsigned attributes = 0;
  EXPECT_EQ(dos::_dos_setfileattr("C:\\S.TXT", dos::_A_RDONLY), 0u);
  EXPECT_EQ(dos::_dos_getfileattr("C:\\S.TXT", &attributes), 0u);
  EXPECT_EQ(attributes, dos::_A_RDONLY);
  EXPECT_EQ(dos::remove("C:\\S.TXT"), -1);  // read-only
  EXPECT_EQ(dos::_doserrno, dos::ERROR_ACCESS_DENIED);
  // The directory and volume label bits say what an entry is, so they cannot be given to a file.
  EXPECT_EQ(dos::_dos_setfileattr("C:\\S.TXT", dos::_A_SUBDIR), static_cast<unsigned>(dos::ERROR_ACCESS_DENIED));
  EXPECT_EQ(dos::_dos_setfileattr("C:\\S.TXT", dos::_A_VOLID), static_cast<unsigned>(dos::ERROR_ACCESS_DENIED));
  // Sets the stamp by path, and works although the file is read-only by now.
  EXPECT_EQ(dos::set_file_stamp("C:\\S.TXT", dos::pack_date(1980, 1, 1), 0), 0u);
  ASSERT_EQ(dos::_stat("C:\\S.TXT", &st), 0);
  EXPECT_EQ(st.date, dos::pack_date(1980, 1, 1));
  ASSERT_EQ(dos::_mkdir("C:\\D"), 0);
  EXPECT_EQ(dos::_dos_setfileattr("C:\\D", dos::_A_HIDDEN), 0u);  // a directory keeps its directory bit
  EXPECT_EQ(dos::_dos_getfileattr("C:\\D", &attributes), 0u);
  EXPECT_EQ(attributes, dos::_A_HIDDEN | dos::_A_SUBDIR);
  // The root has no entry of its own in a parent directory, yet it must answer as a directory.
  EXPECT_EQ(dos::_dos_getfileattr("C:\\", &attributes), 0u);
  EXPECT_EQ(attributes, dos::_A_SUBDIR);
}

TEST_F(DosFiles, DirectoriesAndPathCallErrors) {
  ASSERT_EQ(dos::_mkdir("C:\\D"), 0);
  EXPECT_EQ(dos::_mkdir("C:\\D"), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(dos::_mkdir("C:\\NO\\D"), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(put("C:\\D\\F", "x"));
  // Fails because of the file F; the directory is kept until that is removed.
  EXPECT_EQ(dos::_rmdir("C:\\D"), -1);  // not empty
  EXPECT_EQ(dos::_doserrno, dos::ERROR_ACCESS_DENIED);
  ASSERT_EQ(dos::remove("C:\\D\\F"), 0);
  ASSERT_EQ(dos::_chdir("C:\\D"), 0);
  EXPECT_EQ(dos::_rmdir("C:\\D"), -1);  // current directory
  EXPECT_EQ(dos::_doserrno, dos::ERROR_CURRENT_DIRECTORY);
  // Steps out of the directory so that the same removal can succeed.
  ASSERT_EQ(dos::_chdir("\\"), 0);
  EXPECT_EQ(dos::_rmdir("C:\\D"), 0);
  EXPECT_EQ(dos::_rmdir("C:\\"), -1);
  EXPECT_EQ(dos::remove("C:\\NONE"), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(put("C:\\X", "x"));
  // A rename moves an entry within one drive and does not copy data to another.
  EXPECT_EQ(dos::rename("C:\\X", "A:\\X"), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_NOT_SAME_DEVICE);
  int h = -1;
  EXPECT_EQ(dos::_dos_open("C:\\", 0, &h), static_cast<unsigned>(dos::ERROR_ACCESS_DENIED));
  // 7 is none of the access codes for reading, writing or both.
  EXPECT_EQ(dos::_dos_open("C:\\X", 7, &h), static_cast<unsigned>(dos::ERROR_INVALID_ACCESS));
}

TEST_F(DosFiles, VerifyReadsBackAndFlushesAtClose) {
  dos::_dos_setverify(1);
  EXPECT_EQ(dos::_dos_getverify(), 1);
  ASSERT_TRUE(put("C:\\V.TXT", "verified"));
  // The one file written with verify on was flushed once, when it was closed.
  EXPECT_EQ(c->sw.flushes, 1);
  c->sw.corrupt_writes = true;
  int h = -1;
  ASSERT_EQ(dos::_dos_creat("C:\\BAD.TXT", 0, &h), 0u);
  unsigned done = 0;
  // The data read back differs from what was written, so the write itself reports the fault.
  EXPECT_EQ(dos::_dos_write(h, "abc", 3, &done), static_cast<unsigned>(dos::ERROR_WRITE_FAULT));
  // Closed while verify is still on, which brings the flushes to 2. BAD2.TXT is written with
  // verify off and adds none.
  dos::_dos_close(h);
  dos::_dos_setverify(0);
  ASSERT_TRUE(put("C:\\BAD2.TXT", "abc"));  // unverified: the damage goes unnoticed
  EXPECT_EQ(c->sw.flushes, 2);
}

TEST_F(DosFiles, FullMediumGivesAShortWrite) {
  a->sw.capacity = 10;
  int h = -1;
  ASSERT_EQ(dos::_dos_creat("A:\\BIG", 0, &h), 0u);
  unsigned done = 0;
  // Ten of the sixteen bytes fit. The call returns 0 all the same, so a caller has to compare the
  // count to notice a full medium.
  EXPECT_EQ(dos::_dos_write(h, "0123456789abcdef", 16, &done), 0u);
  EXPECT_EQ(done, 10u);
  // On a full medium _write returns 0 bytes, not -1.
  EXPECT_EQ(dos::_write(h, "x", 1), 0);
  dos::_dos_close(h);
  dos::diskfree_t df;
  ASSERT_EQ(dos::_dos_getdiskfree(1, &df), 0u);
  EXPECT_EQ(df.avail_clusters, 0u);
  // 17 stands for Q:, where nothing is mounted.
  EXPECT_EQ(dos::_dos_getdiskfree(17, &df), static_cast<unsigned>(dos::ERROR_INVALID_DRIVE));
}

}  // namespace
