// The machine file: every key, errors with their line numbers, paths relative
// to the file, and the default machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/machine/machine.h"
#include "tests/machine/temp_folder.h"

namespace {

// The machine file sits in a subfolder, m, so that paths taken from its folder can be told from
// paths taken from t. None of the folders and images it names exist, which loading does not mind.
TEST(MachineFile, EveryKey) {
  TempFolder t;
  t.write("m/machine.ini",
          "; a machine for the test\n"
          "[machine]\n"
          "start = c:\\vrlite\\          ; the program directory\n"
          "windows = C:\\WIN31\n"
          "memory = 640K\n"
          "screen = 800x600\n"
          "run = run\n"
          "clock = 1993-03-05 21:07:30\n"
          "path = c:\\dos;C:\\WIN31;A:\n"
          "[drives]\n"
          "A = diskette 1.44M\n"
          "b = diskette 360\n"
          "C = folder c drive\n"
          "E = image ../hd.img\n"
          "F = folder /abs/path\n"
          "[diskettes]\n"
          "folder = floppies\n"
          "A = floppies/DISK1.IMG\n"
          "B =\n"
          "protect = A\n"
          "[network]\n"
          "SERVER = 127.0.0.1:1445\n"
          "[faults]\n"
          "write = 17\n"
          "open = 3\n"
          "create = 4\n"
          "read = 5\n"
          "full = a:300000\n"
          "eject = A:40\n");
  machine::Machine m;
  std::string error;
  ASSERT_TRUE(machine::load(t / "m/machine.ini", m, error)) << error;
  std::string base = t / "m";
  EXPECT_EQ(m.file, base + "/machine.ini");
  EXPECT_EQ(m.folder, base);
  // Upper-cased, with the trailing backslash, the padding and the comment after the semicolon
  // removed.
  EXPECT_EQ(m.start, "C:\\VRLITE");
  EXPECT_EQ(m.windows, "C:\\WIN31");
  // K counts 1024 bytes, so 640K is 655360.
  EXPECT_EQ(m.memory, 640u * 1024);
  EXPECT_EQ(m.screen_width, 800);
  EXPECT_EQ(m.screen_height, 600);
  EXPECT_EQ(m.run_folder, base + "/run");
  ASSERT_TRUE(m.clock_set);
  EXPECT_EQ(m.clock.year, 1993);
  EXPECT_EQ(m.clock.month, 3);
  EXPECT_EQ(m.clock.day, 5);
  EXPECT_EQ(m.clock.hour, 21);
  EXPECT_EQ(m.clock.minute, 7);
  EXPECT_EQ(m.clock.second, 30);
  EXPECT_EQ(m.path, "C:\\DOS;C:\\WIN31;A:");
  // An ASSERT, because the lines below index into the vector. The drives keep the order of the
  // file here.
  ASSERT_EQ(m.drives.size(), 5u);
  EXPECT_EQ(m.drives[0].letter, 'A');
  EXPECT_EQ(m.drives[0].kind, machine::DriveSpec::Kind::diskette);
  EXPECT_EQ(m.drives[0].capacity, "1.44M");
  EXPECT_EQ(m.drives[1].letter, 'B');
  // The file says just 360; capacities are stored in one spelling, with the K.
  EXPECT_EQ(m.drives[1].capacity, "360K");
  EXPECT_EQ(m.drives[2].kind, machine::DriveSpec::Kind::folder);
  // The path is everything after the word folder, so it may contain spaces.
  EXPECT_EQ(m.drives[2].host_path, base + "/c drive");
  EXPECT_EQ(m.drives[3].kind, machine::DriveSpec::Kind::image);
  // "../hd.img" is resolved against m and the dots are folded away, giving a path directly in t.
  EXPECT_EQ(m.drives[3].host_path, t / "hd.img");
  EXPECT_EQ(m.drives[4].host_path, "/abs/path");
  EXPECT_EQ(m.diskette_folder, base + "/floppies");
  // Image paths start from the machine file's folder, not from the diskette folder; otherwise this
  // would read floppies/floppies/DISK1.IMG.
  EXPECT_EQ(m.media.at('A'), base + "/floppies/DISK1.IMG");
  // "B =" means an empty drive and leaves no entry at all, so at('B') would throw.
  EXPECT_EQ(m.media.count('B'), 0u);
  EXPECT_TRUE(m.protect.at('A'));
  EXPECT_EQ(m.network.at("SERVER"), "127.0.0.1:1445");
  EXPECT_EQ(m.faults.fail_write, 17);
  EXPECT_EQ(m.faults.fail_open, 3);
  EXPECT_EQ(m.faults.fail_create, 4);
  EXPECT_EQ(m.faults.fail_read, 5);
  // The letter before the colon is upper-cased, as drive letters are elsewhere in the file.
  EXPECT_EQ(m.faults.full_drive, 'A');
  EXPECT_EQ(m.faults.full_after, 300000u);
  EXPECT_EQ(m.faults.eject_drive, 'A');
  EXPECT_EQ(m.faults.eject_before, 40);
}

TEST(MachineFile, DefaultsWhenKeysAreAbsent) {
  TempFolder t;
  t.write("m.ini", "[drives]\nC = folder c\n");
  machine::Machine m;
  std::string error;
  ASSERT_TRUE(machine::load(t / "m.ini", m, error)) << error;
  EXPECT_EQ(m.start, "C:\\VRLITE");
  EXPECT_EQ(m.windows, "C:\\WINDOWS");
  // 4 << 20 is 4194304 bytes, or 4M.
  EXPECT_EQ(m.memory, 4u << 20);
  EXPECT_EQ(m.screen_width, 640);
  // Without a folder key, diskettes are looked for beside the machine file.
  EXPECT_EQ(m.diskette_folder, t.path.string());
}

TEST(MachineFile, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;  // part of the error, after "FILE:"
  };
  static const Case cases[] = {
      {"[machine]\nmemory = lots\n", "2: memory"},
      {"[machine]\nscreen = 640\n", "2: screen must be WIDTHxHEIGHT"},
      {"[machine]\nscreen = 5000x480\n", "2: screen 5000x480 is out of range: the width is 320 to 4096 pixels, the height 200 to 4096"},
      {"[machine]\nscreen = 640x100\n", "2: screen 640x100 is out of range"},
      {"[machine]\nstart = VRLITE\n", "2: start"},
      {"[machine]\ncolour = blue\n", "2: unknown key \"colour\""},
      {"[machine]\nclock = 1993-02-29 10:00\n", "2: clock"},  // no such day
      {"[machine]\nclock = 2108-01-01 00:00\n", "2: clock"},  // past what DOS dates hold
      {"[machine]\nclock = 1979-12-31 23:59\n", "2: clock"},
      {"[machine]\nclock = 1993-03-05\n", "2: clock"},
      {"[machine]\nclock = 1993-03-05 24:00\n", "2: clock"},
      {"[machine]\nclock = 1993-03-05 21:07 pm\n", "2: clock"},
      {"[machine]\npath = C:\\DOS;TOOLS\n", "2: path"},
      {"[drives]\nC = folder c\nC = folder d\n", "3: drive C: is defined twice"},
      {"[drives]\nCC = folder c\n", "2: a drive is named"},
      {"[drives]\nA = diskette 1.7M\n", "2: unknown diskette format"},
      {"[drives]\nC = tape\n", "2: unknown kind of drive"},
      {"[drives]\nC = folder\n", "2: folder needs a path"},
      {"\n\n[faults]\nwrite = -1\n", "4: write"},
      {"[faults]\nfull = 300000\n", "2: full"},
      {"[faults]\neject = A:\n", "2: eject"},
      {"[network]\nSERVER = nowhere\n", "2: a server"},
      {"[nonsense]\nx = 1\n", "2: unknown section"},
      {"key = value\n", "1: key outside"},
      {"[machine\n", "1: bad section"},
      {"[machine]\njust words\n", "2: expected"},
      {"[drives]\nC = folder c\n[diskettes]\nC = x.img\n", "4: [diskettes] C names C:, which is not a diskette drive"},
      {"[drives]\nA = diskette\nC = folder c\n[diskettes]\nprotect = A C\n", "5: protect names C:, which is not a diskette drive"},
      {"[diskettes]\nprotect = B\n[drives]\nA = diskette\n", "2: protect names B:, which is no drive of [drives]"},
      {"[drives]\nA = diskette\n[diskettes]\nprotect = A+\n", "4: protect lists diskette drives by their letters"},
  };
  for (const Case& c : cases) {
    // A new folder and a new Machine for each case, so nothing carries over from the one before.
    TempFolder t;
    t.write("bad.ini", c.text);
    machine::Machine m;
    std::string error;
    EXPECT_FALSE(machine::load(t / "bad.ini", m, error)) << c.text;
    EXPECT_NE(error.find(t / "bad.ini"), std::string::npos) << error;
    // Only a part is compared, so a case can give just the start of a long message.
    EXPECT_NE(error.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in " << error;
  }
  machine::Machine m;
  std::string error;
  // With no file there is no line to name, only the failure to read.
  EXPECT_FALSE(machine::load("/nonexistent/machine.ini", m, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// The system date and time run on from the machine's clock; a machine
// without one has the host's time again.
TEST(MachineFile, ClockSetsTheSystemDateAndTime) {
  TempFolder t;
  std::filesystem::create_directories(t.path / "c");
  // 2000 is a leap year because it divides by 400, so this day tests the calendar as well as the
  // clock.
  t.write("m.ini", "[machine]\nclock = 2000-02-29 23:58\n[drives]\nC = folder c\n");
  machine::Machine m;
  std::string error;
  ASSERT_TRUE(machine::load(t / "m.ini", m, error)) << error;
  ASSERT_TRUE(machine::start(m, error)) << error;
  dos::dosdate_t date{};
  dos::dostime_t time{};
  dos::_dos_getdate(&date);
  dos::_dos_gettime(&time);
  EXPECT_EQ(date.year, 2000);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(date.dayofweek, 2);  // a Tuesday
  // Seconds are not compared, because the clock is already running.
  EXPECT_EQ(time.hour, 23);
  EXPECT_EQ(time.minute, 58);

  t.write("m.ini", "[drives]\nC = folder c\n");
  // The same Machine is loaded again, so loading has to drop the clock set by the first file;
  // otherwise the year would still be 2000.
  ASSERT_TRUE(machine::load(t / "m.ini", m, error)) << error;
  ASSERT_TRUE(machine::start(m, error)) << error;
  std::time_t host = std::time(nullptr);
  std::tm local{};
  localtime_r(&host, &local);
  dos::_dos_getdate(&date);
  // tm_year counts from 1900. Comparing the year alone is enough to tell the host's time from the
  // old clock, and a midnight between the two readings rarely matters.
  EXPECT_EQ(date.year, local.tm_year + 1900);
}

TEST(MachineFile, DefaultMachineIsMadeOnFirstUse) {
  TempFolder t;
  // Copied into strings before setenv, which may invalidate the pointers getenv returned. An empty
  // string stands for a variable that was not set.
  std::string old_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", (t / "data").c_str(), 1);
  // HOME is changed too, because the default machine maps D: to the home folder, as checked below.
  setenv("HOME", t.path.c_str(), 1);
  machine::Machine m;
  std::string error;
  // There is no terminating zero, so the size has to be passed along; the installed file must have
  // exactly these 4 bytes.
  static const unsigned char help[] = {'h', 'e', 'l', 'p'};
  ASSERT_TRUE(machine::load_default(m, error, {{"PROGRAM.HLP", help, sizeof help}})) << error;
  std::string base = t / "data/vorlane";
  EXPECT_EQ(m.file, base + "/machine.ini");
  EXPECT_TRUE(std::filesystem::is_directory(base + "/c/VRLITE"));
  EXPECT_EQ(std::filesystem::file_size(base + "/c/VRLITE/PROGRAM.HLP"), 4u) << "the programs' files are installed";
  EXPECT_TRUE(std::filesystem::is_directory(base + "/c/WINDOWS"));
  // 2880 sectors of 512 bytes, a full 1.44M image.
  EXPECT_EQ(std::filesystem::file_size(base + "/floppies/DISK1.IMG"), 1474560u);
  EXPECT_EQ(m.start, "C:\\VRLITE");
  ASSERT_EQ(m.drives.size(), 3u);
  EXPECT_EQ(m.drives[2].letter, 'D');
  EXPECT_EQ(m.drives[2].host_path, t.path.string());
  EXPECT_EQ(m.media.at('A'), base + "/floppies/DISK1.IMG");
  // A second use keeps what is there (edits included).
  t.write("data/vorlane/machine.ini", "[drives]\nC = folder c\n");
  // The list of files to install may be left out.
  ASSERT_TRUE(machine::load_default(m, error)) << error;
  // One drive, from the edited file; a default written afresh would have three.
  EXPECT_EQ(m.drives.size(), 1u);
  // Without XDG_DATA_HOME: ~/.local/share/vorlane.
  unsetenv("XDG_DATA_HOME");
  // HOME still points at t, so a second default machine is made there, apart from the edited one.
  ASSERT_TRUE(machine::load_default(m, error)) << error;
  EXPECT_EQ(m.file, t / ".local/share/vorlane/machine.ini");
  // An empty XDG_DATA_HOME is removed rather than set to nothing, so that a variable that was
  // absent is absent again.
  if (old_xdg.empty()) unsetenv("XDG_DATA_HOME");
  else setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
  setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
