// A started machine: its drives in the DOS layer, the diskette drive (no
// medium, write protection, media change under an open file, formats up to its
// capacity), the state file shared with other processes, and injected faults.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/fat/fat.h"
#include "platform/dos/winfile.h"
#include "platform/machine/machine.h"
#include "tests/machine/temp_folder.h"

namespace {

// Tests work a started machine from two sides: DOS calls, as a program makes them, and machine::
// calls, which change the diskettes under it. SetUp puts a folder for C: and two blank images into
// a temporary folder; boot() writes m.ini beside them, loads it and starts it. The test body then
// checks error codes, the image files and m.state. The DOS layer is shared by the whole process,
// so TearDown has to put it back for the next test.
class MachineStart : public ::testing::Test {
 protected:
  TempFolder t;
  machine::Machine m;

  void SetUp() override {
    std::filesystem::create_directories(t.path / "c");
    std::filesystem::create_directories(t.path / "floppies");
    ASSERT_EQ(dos::fat::create_blank_image(t / "floppies/ONE.IMG", dos::fat::Format::f1440K), 0);
    ASSERT_EQ(dos::fat::create_blank_image(t / "floppies/TWO.IMG", dos::fat::Format::f720K), 0);
  }
  // gtest also runs this after a failed ASSERT, and before t is destroyed, so the drives are
  // unmounted first.
  void TearDown() override {
    dos::detail::reset_state('C', "");
    dos::detail::clear_fault_plan();
    dos::detail::unmount_all();
  }
  // media comes right under the [diskettes] header and extra comes last, so extra can open a
  // section of its own, such as [faults], as long as media ends in a newline. A failing ASSERT
  // returns from boot() only: the test counts as failed, but its body still runs on.
  void boot(const std::string& extra = "", const std::string& media = "A = floppies/ONE.IMG\n") {
    t.write("m.ini", "[machine]\nstart = C:\\VRLITE\nwindows = C:\\WINDOWS\n[drives]\nA = diskette 1.44M\n"
                     "B = diskette 720K\nC = folder c\n[diskettes]\nfolder = floppies\n" + media + extra);
    std::string error;
    ASSERT_TRUE(machine::load(t / "m.ini", m, error)) << error;
    ASSERT_TRUE(machine::start(m, error)) << error;
  }
  // Once the create succeeds, the handle is closed even if the write fails, because the close
  // stands before ok in the last expression.
  static bool put(const char* path, const char* text) {
    int h = -1;
    unsigned done = 0;
    if (dos::_dos_creat(path, 0, &h)) return false;
    bool ok = dos::_dos_write(h, text, static_cast<unsigned>(std::strlen(text)), &done) == 0;
    return dos::_dos_close(h) == 0 && ok;
  }
  // Drives count from 1 here: 1 is A:, 2 is B:, 4 is D:. The result is 0 when the medium can be
  // read, so the tests use this call to probe what is in a drive.
  static unsigned free_error(int drive) {
    dos::diskfree_t df;
    return dos::_dos_getdiskfree(static_cast<unsigned>(drive), &df);
  }
};

TEST_F(MachineStart, MountsDrivesAndMakesTheStartDirectories) {
  boot();
  char cwd[80];
  EXPECT_STREQ(dos::_getcwd(cwd, sizeof cwd), "C:\\VRLITE");
  // SetUp made only c itself; both directories below it come from the start.
  EXPECT_TRUE(std::filesystem::is_directory(t.path / "c/VRLITE"));
  EXPECT_TRUE(std::filesystem::is_directory(t.path / "c/WINDOWS"));
  // GetDriveType counts from 0 for A:, while _dos_getdiskfree below counts from 1.
  EXPECT_EQ(GetDriveType(0), DRIVE_REMOVABLE);
  EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);
  char win[80];
  GetWindowsDirectory(win, sizeof win);
  EXPECT_STREQ(win, "C:\\WINDOWS");
  dos::diskfree_t df;
  ASSERT_EQ(dos::_dos_getdiskfree(1, &df), 0u);
  // A blank 1.44M diskette has 2880 sectors; less 1 boot sector, 18 for the two FATs and 14 for
  // the root directory, 2847 remain, and 2847 * 512 = 1457664.
  EXPECT_EQ(df.avail_clusters * df.sectors_per_cluster * df.bytes_per_sector, 1457664u);
  EXPECT_EQ(free_error(2), static_cast<unsigned>(dos::ERROR_NOT_READY));  // B: is empty
  EXPECT_EQ(free_error(4), static_cast<unsigned>(dos::ERROR_INVALID_DRIVE));
  bool remote = true;
  EXPECT_EQ(dos::probe_drive(4, &remote), static_cast<unsigned>(dos::ERROR_INVALID_DRIVE));
}

// The machine file loads, but its start fails: the message names the file,
// the line and what is missing.
TEST_F(MachineStart, StartFailsForMissingFoldersAndDrives) {
  t.write("noimage.img", std::string(4096, '\0'));
  struct Case {
    const char* text;
    std::string message;  // after "FILE:"
  };
  // Line numbers count blank lines too: in the second case the empty line is 1, [drives] is 2, C
  // is 3 and the faulty E is 4. The last case is reported at the start key, not in [drives].
  const Case cases[] = {
      {"[drives]\nA = diskette\nC = folder nothere\n", "3: C: the folder " + (t / "nothere") + " does not exist"},
      {"\n[drives]\nC = folder c\nE = image hd.img\n",
       "4: E: the image " + (t / "hd.img") + " does not exist (mkfs.fat -C FILE KILOBYTES makes one)"},
      {"[drives]\nC = folder c\nE = image noimage.img\n",
       "3: E: the image " + (t / "noimage.img") + " holds no FAT12 or FAT16 file system"},
      {"[machine]\nstart = D:\\X\n[drives]\nC = folder c\n", "2: the start directory D:\\X is on no drive of [drives]"},
  };
  for (const Case& c : cases) {
    t.write("m.ini", c.text);
    std::string error;
    // Loading has to succeed first: it does not look at the disk for folders and images, only the
    // start does.
    ASSERT_TRUE(machine::load(t / "m.ini", m, error)) << error;
    EXPECT_FALSE(machine::start(m, error)) << c.text;
    EXPECT_EQ(error, t / "m.ini" + ":" + c.message);
  }
}

TEST_F(MachineStart, EjectInsertProtect) {
  boot();
  ASSERT_TRUE(put("A:\\ONE.TXT", "on one"));
  ASSERT_EQ(machine::eject('A'), 0);
  EXPECT_EQ(free_error(1), static_cast<unsigned>(dos::ERROR_NOT_READY));
  // A relative name is taken from the machine file's folder, not from the directory the test runs
  // in.
  ASSERT_EQ(machine::insert('A', "floppies/TWO.IMG"), 0);
  dos::find_t f;
  EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0, &f), static_cast<unsigned>(dos::ERROR_NO_MORE_FILES));
  // No eject comes first: inserting replaces the diskette in the drive. The letter may be lower
  // case and the path absolute.
  ASSERT_EQ(machine::insert('a', t / "floppies/ONE.IMG"), 0);
  ASSERT_EQ(dos::_dos_findfirst("A:\\*.*", 0, &f), 0u);
  EXPECT_STREQ(f.name, "ONE.TXT");
  ASSERT_EQ(machine::protect('A', true), 0);
  int h = -1;
  EXPECT_EQ(dos::_dos_creat("A:\\NEW.TXT", 0, &h), static_cast<unsigned>(dos::ERROR_WRITE_PROTECT));
  EXPECT_EQ(dos::_dos_open("A:\\ONE.TXT", 0, &h), 0u);  // reading still works
  dos::_dos_close(h);
  ASSERT_EQ(machine::protect('A', false), 0);
  EXPECT_TRUE(put("A:\\NEW.TXT", "x"));
  // A failed insert leaves the drive as it was, which is why status[0] still shows ONE.IMG further
  // down.
  EXPECT_EQ(machine::insert('A', "floppies/NONE.IMG"), dos::ERROR_FILE_NOT_FOUND);
  // C: exists but is a folder, so it is a bad unit; Q: is no drive at all.
  EXPECT_EQ(machine::insert('C', "floppies/ONE.IMG"), dos::ERROR_BAD_UNIT);
  EXPECT_EQ(machine::insert('Q', "floppies/ONE.IMG"), dos::ERROR_INVALID_DRIVE);
  auto status = machine::diskettes();
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0].letter, 'A');
  EXPECT_EQ(status[0].image, "ONE.IMG");
  EXPECT_EQ(status[0].capacity, "1.44M");
  EXPECT_EQ(status[1].image, "");
  EXPECT_EQ(machine::images(), (std::vector<std::string>{"ONE.IMG", "TWO.IMG"}));
}

TEST_F(MachineStart, OpenFileDoesNotWriteIntoTheNextMedium) {
  boot();
  int h = -1;
  ASSERT_EQ(dos::_dos_creat("A:\\OPEN.TXT", 0, &h), 0u);
  unsigned done = 0;
  ASSERT_EQ(dos::_dos_write(h, "before", 6, &done), 0u);
  // The diskette is changed while h is still open on the old one.
  ASSERT_EQ(machine::insert('A', "floppies/TWO.IMG"), 0);
  EXPECT_EQ(dos::_dos_write(h, "after", 5, &done), static_cast<unsigned>(dos::ERROR_WRONG_DISK));
  dos::_dos_close(h);
  // Ejecting first means no image is in the drive when fsck.fat reads the files. With -n it only
  // checks, and it exits with a nonzero code if it finds errors.
  ASSERT_EQ(machine::eject('A'), 0);
  // Both images are still sound, and the file on the first has what was written before the change.
  EXPECT_EQ(std::system(("fsck.fat -n " + t / "floppies/ONE.IMG" + " >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system(("fsck.fat -n " + t / "floppies/TWO.IMG" + " >/dev/null").c_str()), 0);
  ASSERT_EQ(machine::insert('A', "floppies/ONE.IMG"), 0);
  dos::stat_t st;
  ASSERT_EQ(dos::_stat("A:\\OPEN.TXT", &st), 0);
  // Just the 6 bytes of "before": the refused write reached neither diskette, and the size was
  // recorded although the file was never closed on its own medium.
  EXPECT_EQ(st.size, 6u);
}

TEST_F(MachineStart, BlankDiskettesAndFormats) {
  boot();
  std::string made;
  EXPECT_EQ(machine::insert_blank('B', "1.44M", &made), dos::ERROR_INVALID_PARAMETER);  // larger than the drive
  // The K may be left out. The refused 1.44M request used up no name, so this one is still
  // DISK1.IMG.
  ASSERT_EQ(machine::insert_blank('B', "360", &made), 0);
  EXPECT_EQ(made, t / "floppies/DISK1.IMG");
  dos::diskfree_t df;
  ASSERT_EQ(dos::_dos_getdiskfree(2, &df), 0u);
  // 720 sectors less 1 boot sector, 4 for the FATs and 7 for the root directory leave 708, and 708
  // * 512 = 362496.
  EXPECT_EQ(static_cast<std::uint64_t>(df.total_clusters) * df.sectors_per_cluster * df.bytes_per_sector, 362496u);
  ASSERT_EQ(machine::insert_blank('B', "720K", &made), 0);
  EXPECT_EQ(made, t / "floppies/DISK2.IMG");
  // FORMAT overwrites the medium in the drive.
  ASSERT_TRUE(put("A:\\GONE.TXT", "x"));
  // A format smaller than the drive's capacity is allowed, and the image file shrinks with it,
  // from 1474560 to 737280 bytes.
  ASSERT_EQ(machine::format('A', "720", &made), 0);
  EXPECT_EQ(made, t / "floppies/ONE.IMG");
  dos::find_t f;
  EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0, &f), static_cast<unsigned>(dos::ERROR_NO_MORE_FILES));
  EXPECT_EQ(std::filesystem::file_size(made), 737280u);
  ASSERT_EQ(machine::protect('A', true), 0);
  EXPECT_EQ(machine::format('A', "1.44M", &made), dos::ERROR_WRITE_PROTECT);
  // A 2.88M image in a 1.44M drive cannot be read.
  ASSERT_EQ(dos::fat::create_blank_image(t / "floppies/BIG.IMG", dos::fat::Format::f2880K), 0);
  // Inserting succeeds for any of these images; the error comes only when a DOS call uses the
  // drive.
  ASSERT_EQ(machine::insert('A', "floppies/BIG.IMG"), 0);
  EXPECT_EQ(free_error(1), static_cast<unsigned>(dos::ERROR_NOT_DOS_DISK));
  // A damaged image is refused, not mounted.
  t.write("floppies/JUNK.IMG", std::string(4096, '\x5a'));
  ASSERT_EQ(machine::insert('A', "floppies/JUNK.IMG"), 0);
  EXPECT_EQ(free_error(1), static_cast<unsigned>(dos::ERROR_NOT_DOS_DISK));
}

TEST_F(MachineStart, StateFileOutlivesTheProgramAndIsSharedWithOthers) {
  boot();
  ASSERT_EQ(machine::insert('B', "floppies/TWO.IMG"), 0);
  ASSERT_EQ(machine::protect('B', true), 0);
  // insert() and protect() have already written m.state by the time they return.
  std::string state = t.read("m.state");
  EXPECT_NE(state.find("B = floppies/TWO.IMG"), std::string::npos) << state;
  // A new start reads the state file, which wins over [diskettes].
  std::string error;
  machine::Machine again;
  ASSERT_TRUE(machine::load(t / "m.ini", again, error));
  // m.ini names no diskette for B:, so this entry can only come from the state file.
  EXPECT_EQ(again.media.at('B'), t / "floppies/TWO.IMG");
  EXPECT_TRUE(again.protect.at('B'));
  ASSERT_TRUE(machine::start(again, error));
  EXPECT_EQ(free_error(2), 0u);
  // Another process takes A:'s diskette out: the next DOS call sees it.
  t.write("m.state.new", "[media]\nA =\nB = floppies/TWO.IMG\n[protect]\nB = yes\n");
  // The rename swaps the whole file in one step, so a reader cannot meet a half-written one.
  std::filesystem::rename(t / "m.state.new", t / "m.state");
  EXPECT_EQ(free_error(1), static_cast<unsigned>(dos::ERROR_NOT_READY));
  t.write("m.state", "[media]\nA = floppies/ONE.IMG\nB = floppies/TWO.IMG\n[protect]\nB = yes\n");
  EXPECT_EQ(free_error(1), 0u);
  EXPECT_EQ(machine::diskettes()[0].image, "ONE.IMG");
  // A damaged state file is ignored.
  t.write("m.state", "[media\ngarbage");
  // A: keeps the diskette it had before the damaged file appeared.
  EXPECT_EQ(free_error(1), 0u);
}

TEST_F(MachineStart, FaultsFromTheMachineFile) {
  boot("[faults]\neject = A:4\n");
  EXPECT_TRUE(put("A:\\X", "1"));  // calls 1 to 3: create, write, close
  EXPECT_EQ(free_error(1), static_cast<unsigned>(dos::ERROR_NOT_READY));  // taken out before call 4
  EXPECT_EQ(machine::diskettes()[0].image, "");  // the machine saw the diskette go
  EXPECT_NE(t.read("m.state").find("A = \n"), std::string::npos);
  // The fault fires once: after this insert the stat below goes through.
  ASSERT_EQ(machine::insert('A', "floppies/ONE.IMG"), 0);
  dos::stat_t st;
  ASSERT_EQ(dos::_stat("A:\\X", &st), 0);
  EXPECT_EQ(st.size, 1u);
}

TEST_F(MachineStart, PullingTheDisketteBetweenAnyTwoCallsLeavesItSound) {
  // The same run of DOS calls, with the diskette taken out before call n, for every n.
  std::string blank = t / "floppies/ONE.IMG", work = t / "floppies/WORK.IMG";
  // Rounds 1 to 15 each lose the diskette before a different call; in round 16 the run ends first
  // and nothing is taken out.
  for (long n = 1; n <= 16; ++n) {
    // Each round works on a fresh copy, so ONE.IMG stays blank.
    std::filesystem::copy_file(blank, work, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(t / "m.state");  // the last round's eject must not carry over
    boot("[faults]\neject = A:" + std::to_string(n) + "\n", "A = floppies/WORK.IMG\n");
    // 5000 bytes are 9 sectors of 512 and 392 bytes more, so the writes begin and end inside
    // sectors.
    std::string block(5000, 'b');
    int h = -1;
    unsigned done = 0;
    dos::_mkdir("A:\\DIR");
    dos::_dos_creat("A:\\DIR\\FILE.DAT", 0, &h);
    // The three writes are calls 3 to 5. Results are ignored throughout the run, since calls fail
    // once the diskette is gone.
    for (int i = 0; i < 3; ++i) dos::_dos_write(h, block.data(), static_cast<unsigned>(block.size()), &done);
    dos::_dos_setftime(h, dos::pack_date(1999, 1, 2), 0);
    dos::_dos_close(h);
    dos::rename("A:\\DIR\\FILE.DAT", "A:\\MOVED.DAT");
    dos::_dos_setfileattr("A:\\MOVED.DAT", dos::_A_RDONLY);
    dos::_dos_setfileattr("A:\\MOVED.DAT", 0);
    dos::_dos_creat("A:\\SECOND.TXT", 0, &h);
    dos::_dos_write(h, "x", 1, &done);
    dos::_dos_close(h);
    dos::remove("A:\\SECOND.TXT");
    dos::_rmdir("A:\\DIR");  // call 15
    EXPECT_EQ(machine::diskettes()[0].image.empty(), n <= 15) << n;
    dos::detail::reset_state('C', "");
    // In round 16 the fault is still waiting and would hit the stat below.
    dos::detail::clear_fault_plan();
    // What was written before the diskette went is on it.
    ASSERT_EQ(machine::insert('A', work), 0);
    dos::stat_t st{};
    // The rename is call 8, so from n = 9 the file has its new name. For n = 6 to 8 all three
    // writes are done but the file is still in DIR. Up to n = 5 the size depends on the round, and
    // only fsck.fat judges the image.
    if (n > 8) {
      EXPECT_EQ(dos::_stat("A:\\MOVED.DAT", &st), 0) << n;
      EXPECT_EQ(st.size, 15000u) << n;
    } else if (n > 5) {
      EXPECT_EQ(dos::_stat("A:\\DIR\\FILE.DAT", &st), 0) << n;
      EXPECT_EQ(st.size, 15000u) << n;
    }
    machine::eject('A');
    EXPECT_EQ(std::system(("fsck.fat -n " + work + " >/dev/null 2>&1").c_str()), 0) << "taken out before call " << n;
  }
}

}  // namespace
