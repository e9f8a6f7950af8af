// vrdos end to end: a machine of temporary folders and a diskette image, the
// commands' output as DOS prints it, errors and exit status, cross-checked
// with mtools where the diskette is concerned.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// One run's exit status and its two output streams, kept apart so that error texts can be compared
// exactly.
struct Result {
  int status;
  std::string out, err;
};

// Every test gets a machine of its own: C: is a folder of the host and A: a 1.44M drive whose
// diskette folder starts empty. A: is thus not ready until a test runs FORMAT or INSERT. Each
// run() is a new process, so what one run leaves for the next lies in the files below dir.
class Vrdos : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vr_vrdos_XXXXXX";
    dir = ::mkdtemp(tmpl);
    fs::create_directories(dir / "c/DATA/SUB");
    fs::create_directories(dir / "floppies");
    // The sizes are chosen for the totals that DIR prints: 9 + 1,234 + 54,645 = 55,888 bytes. The
    // two larger ones also show the thousands separators.
    write("c/DATA/README.TXT", "read me\r\n");
    write("c/DATA/NOTES.TXT", std::string(1234, 'n'));
    write("c/DATA/PROG.EXE", std::string(54645, 'p'));
    write("c/DATA/SUB/DEEP.DAT", "deep");
    for (const char* f : {"c/DATA/README.TXT", "c/DATA/NOTES.TXT", "c/DATA/PROG.EXE", "c/DATA/SUB/DEEP.DAT"})
      sh("TZ=UTC touch -d '1994-05-31 18:22:00' " + (dir / f).string());
    // The directory is stamped after DEEP.DAT is created, because creating a file in it would set
    // its time to now.
    sh("TZ=UTC touch -d '1995-04-12 10:11:00' " + (dir / "c/DATA/SUB").string());
    write("m.ini",
          "[machine]\nstart = C:\\DATA\n[drives]\nA = diskette 1.44M\nC = folder c\n"
          "[diskettes]\nfolder = floppies\n");
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // std::system returns a wait status, not an exit status, so it is decoded here. -1 stands for a
  // shell that did not exit normally.
  int sh(const std::string& command) {
    int r = std::system(command.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
  }
  // Runs vrdos with one argument holding the words (vrdos splits them), in UTC.
  Result run(const std::string& words) {
    std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    // The whole command line goes to vrdos as one word, so the host shell must leave && and *
    // alone. A single quote inside becomes '\'', which closes the quotes, adds a quote and reopens
    // them.
    std::string quoted = "'";
    for (char c : words) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    Result r;
    // The folder is entered first because m.ini is named without a path. UTC matches the stamps
    // set in SetUp, so the listed times do not depend on the host.
    r.status = sh("cd " + dir.string() + " && TZ=UTC " + VR_BINARY_DIR "/vrdos --machine m.ini " + quoted + " >" + out +
                  " 2>" + err);
    r.out = read(out);
    r.err = read(err);
    return r;
  }
  // Where the tests find the diskette after FORMAT A: in the empty drive, for reading and changing
  // it without vrdos.
  std::string image() { return (dir / "floppies/DISK1.IMG").string(); }
};

TEST_F(Vrdos, DirPrintsAsDos) {
  Result r = run("DIR");
  ASSERT_EQ(r.status, 0) << r.err;
  // Host folders list in their own order; check the lines, not their order.
  EXPECT_EQ(r.out.find(" Volume in drive C has no label\n Directory of C:\\DATA\n\n"), 0u) << r.out;
  // The count of 6 includes the directory entries: ".", "..", SUB and three files. The directories
  // add nothing to the 55,888 bytes.
  for (const char* line : {".            <DIR>         ", "..           <DIR>         ",
                           "SUB          <DIR>         04-12-95  10:11a\n",
                           "README   TXT             9 05-31-94   6:22p\n",
                           "NOTES    TXT         1,234 05-31-94   6:22p\n",
                           "PROG     EXE        54,645 05-31-94   6:22p\n",
                           "        6 file(s)         55,888 bytes\n", " bytes free\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  r = run("DIR *.TXT");
  EXPECT_EQ(r.out.find("PROG"), std::string::npos);
  // README.TXT and NOTES.TXT: 9 + 1,234 = 1,243 bytes. A pattern also leaves "." and ".." out of
  // the count.
  EXPECT_NE(r.out.find("        2 file(s)          1,243 bytes\n"), std::string::npos) << r.out;
  r = run("DIR PROG");  // a name without extension lists NAME.*
  EXPECT_NE(r.out.find("PROG     EXE"), std::string::npos) << r.out;
  // The listing starts above DATA, so DEEP.DAT is reached only by going down two levels.
  r = run("DIR C:\\ /S");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" Directory of C:\\DATA\\SUB\n\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DEEP     DAT             4 05-31-94   6:22p\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("     Total files listed:\n"), std::string::npos) << r.out;
  r = run("DIR NOTHING.XYZ");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("File not found"), std::string::npos);
}

// Checks both directions: what vrdos writes is read by mtools and fsck.fat, and what mtools writes
// is read by vrdos. The steps build on one another, as all of them work on the same image.
TEST_F(Vrdos, DisketteRoundTripCheckedWithMtools) {
  Result r = run("FORMAT A: /F:1440");
  ASSERT_EQ(r.status, 0) << r.err;
  // A 1.44M diskette has 2,880 sectors. Without the boot sector, two FATs of 9 sectors and 14
  // sectors of root directory, 2,847 remain, and 2,847 * 512 = 1,457,664 bytes. A new diskette has
  // all of them free.
  EXPECT_EQ(r.out,
            "Formatting 1.44M\nFormat complete.\n\n      1,457,664 bytes total disk space\n"
            "      1,457,664 bytes available on disk\n");
  // XCOPY takes the four files of the tree, COPY the two .TXT files of the start directory.
  // README.TXT is made read-only last, after it has been copied, and the DEL below depends on
  // that.
  r = run("XCOPY C:\\DATA A:\\BACKUP /S && COPY *.TXT A:\\ && ATTRIB +R A:\\README.TXT");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("C:\\DATA\\SUB\\DEEP.DAT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("        4 File(s) copied\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("        2 file(s) copied\n"), std::string::npos) << r.out;
  // With -n fsck.fat changes nothing. A status other than 0 means that it found errors or could
  // not read the image.
  EXPECT_EQ(sh("fsck.fat -n " + image() + " >/dev/null"), 0);
  std::string mdir = (dir / "mdir.txt").string();
  // One host file catches the output of the mtools commands in turn, each overwriting the last, so
  // it has to be read before the next command.
  ASSERT_EQ(sh("MTOOLS_SKIP_CHECK=1 mdir -i " + image() + " ::/BACKUP/SUB >" + mdir), 0);
  EXPECT_NE(read(mdir).find("DEEP     DAT         4 1994-05-31  18:22"), std::string::npos) << read(mdir);
  ASSERT_EQ(sh("MTOOLS_SKIP_CHECK=1 mtype -i " + image() + " ::/BACKUP/PROG.EXE >" + mdir), 0);
  // 54,645 bytes take 107 clusters of 512 bytes, so this also proves the chain of clusters in the
  // FAT, which a file of one cluster would not.
  EXPECT_EQ(read(mdir), std::string(54645, 'p'));
  ASSERT_EQ(sh("MTOOLS_SKIP_CHECK=1 mattrib -i " + image() + " ::/README.TXT >" + mdir), 0);
  EXPECT_NE(read(mdir).find("A    R     ::/README.TXT"), std::string::npos) << read(mdir);
  r = run("ATTRIB A:\\*.TXT && TYPE A:\\README.TXT");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("A          A:\\NOTES.TXT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("A    R     A:\\README.TXT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("read me\r\n"), std::string::npos) << r.out;
  // Clearing A and setting H in one command leaves H alone in the list that ATTRIB prints.
  r = run("ATTRIB -A +H A:\\NOTES.TXT && ATTRIB A:\\NOTES.TXT && DIR A:\\");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("    H      A:\\NOTES.TXT\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("NOTES    TXT"), std::string::npos) << r.out;  // hidden: DIR leaves it out
  r = run("DIR A:\\ /A");
  EXPECT_NE(r.out.find("NOTES    TXT"), std::string::npos) << r.out;
  // Our driver reads what mtools wrote.
  write("mt.txt", "from mtools");
  ASSERT_EQ(sh("MTOOLS_SKIP_CHECK=1 mcopy -i " + image() + " " + (dir / "mt.txt").string() + " ::/MT.TXT"), 0);
  // TYPE comes first, so its text opens the output. DEL then meets the read-only README.TXT and
  // fails, which gives the whole chain its failing status.
  r = run("TYPE A:\\MT.TXT && DEL A:\\*.TXT && DIR A:\\*.TXT");
  EXPECT_EQ(r.out.find("from mtools"), 0u) << r.out;
  EXPECT_NE(r.status, 0);  // README.TXT is read-only
  EXPECT_NE(r.err.find("Access denied - A:\\README.TXT"), std::string::npos) << r.err;
  // Checked again because by now both vrdos and mtools have changed the image.
  EXPECT_EQ(sh("fsck.fat -n " + image() + " >/dev/null"), 0);
}

// Another program scrambled the first FAT of a diskette (no entry free, and
// the copies unequal): a command that fails on it writes nothing to it.
TEST_F(Vrdos, FailingCommandsLeaveADamagedDisketteAsItWas) {
  ASSERT_EQ(run("FORMAT A: /F:1440 && XCOPY C:\\DATA A:\\BACKUP /S").status, 0);
  std::string bytes = read(image());
  // A fixed seed makes the damage the same in each run of the test.
  std::uint32_t x = 12345;
  // The first FAT starts at byte 512, after the boot sector, and its 9 sectors end before byte
  // 5,120. The first 3 bytes hold the two reserved 12-bit entries and are kept. The second FAT is
  // not touched, which makes the copies unequal.
  for (std::size_t at = 512 + 3; at < 10 * 512; ++at) {  // both nibbles never 0: no free cluster
    x = x * 1103515245u + 12345u;
    // 0x11 times 1 to 15 gives two equal digits, 0x11 to 0xFF. A remainder of 4, for example,
    // gives 0x55. A 12-bit entry takes three such digits, so none can be 0, the mark of a free
    // cluster.
    bytes[at] = static_cast<char>(0x11 * (1 + (x >> 16) % 15));
  }
  write("floppies/DISK1.IMG", bytes);
  // Making, replacing, changing attributes and copying a tree reach the diskette in different
  // ways. Each command must fail before its first write, since the image is compared as a whole.
  const char* failing[] = {
      "COPY C:\\DATA\\README.TXT A:\\NEW.TXT",
      "COPY C:\\DATA\\PROG.EXE A:\\BACKUP\\README.TXT",  // would replace a smaller file
      "MD A:\\NEWDIR",
      "ATTRIB +R A:\\BACKUP\\SUB\\DEEP.DAT",
      "XCOPY C:\\DATA A:\\BACKUP2 /S",
  };
  for (const char* words : failing) {
    Result r = run(words);
    EXPECT_NE(r.status, 0) << words << ": " << r.out;
    // The strings are compared inside EXPECT_TRUE so that a failure does not print two diskette
    // images. The comparison is with the bytes from before the loop, so a change would also show
    // in the cases that follow.
    EXPECT_TRUE(read(image()) == bytes) << words << ": the image changed (" << r.err << ")";
  }
}

// The state of the drive outlives the process: a diskette ejected, inserted or protected in one
// run is still so in the next. The order of the steps therefore matters.
TEST_F(Vrdos, InsertEjectAndNotReady) {
  Result r = run("DIR A:");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "Not ready reading drive A\n");
  ASSERT_EQ(run("FORMAT A: /F:720").status, 0);
  r = run("FREE A:");
  // A 720K diskette has 1,440 sectors. Less the boot sector, two FATs of 3 sectors and 7 sectors
  // of root directory, 1,426 remain, and 1,426 * 512 = 730,112 bytes.
  EXPECT_EQ(r.out, "        730,112 bytes total disk space\n        730,112 bytes available on disk\n");
  ASSERT_EQ(run("EJECT A:").status, 0);
  r = run("MD A:\\X");
  EXPECT_EQ(r.err, "Not ready writing drive A\n");
  ASSERT_EQ(run("INSERT A: DISK1.IMG && PROTECT A: ON").status, 0);  // a name of the diskette folder
  r = run("MD A:\\X");
  EXPECT_EQ(r.err, "Write protect error writing drive A\n");
  // The drive in m.ini is a 1.44M one, so 2.88M is refused. The diskette is still protected from
  // the step before, yet the error expected is the one about the format.
  r = run("FORMAT A: /F:2880");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("Parameters not supported"), std::string::npos);
  // The protection is lifted first, so the failure comes from INSERT and its missing image.
  r = run("PROTECT A: OFF && INSERT A: floppies/NONE.IMG");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("Image not found"), std::string::npos);
}

// The cases share one machine, so each must leave the folders as they were for those after it. MD
// SUB fails because SetUp made SUB, and RD SUB because DEEP.DAT is in it.
TEST_F(Vrdos, ErrorsAndStatus) {
  struct Case {
    const char* words;
    const char* message;
  };
  static const Case cases[] = {
      // A drive that does not exist, whatever the command, wherever its name.
      {"DIR Q:", "Invalid drive specification\n"},
      {"DIR Q:\\X /S", "Invalid drive specification\n"},
      {"Q:", "Invalid drive specification\n"},
      {"CD Q:\\", "Invalid drive specification\n"},
      {"MD Q:\\X", "Invalid drive specification\n"},
      {"RD Q:\\X", "Invalid drive specification\n"},
      {"DEL Q:\\X", "Invalid drive specification\n"},
      {"TYPE Q:X", "Invalid drive specification\n"},
      {"ATTRIB +R Q:\\X", "Invalid drive specification\n"},
      {"COPY Q:\\X C:\\", "Invalid drive specification\n"},
      {"COPY README.TXT Q:\\", "Invalid drive specification\n"},
      {"COPY README.TXT Q:", "Invalid drive specification\n"},
      {"COPY README.TXT Q:\\X.TXT", "Invalid drive specification\n"},
      {"XCOPY C:\\DATA\\SUB Q:\\X /S", "Invalid drive specification\n"},
      {"XCOPY Q:\\ C:\\X", "Invalid drive specification\n"},
      {"FORMAT Q:", "Invalid drive specification\n"},
      {"INSERT Q: DISK1.IMG", "Invalid drive specification\n"},
      {"EJECT Q:", "Invalid drive specification\n"},
      {"PROTECT Q: ON", "Invalid drive specification\n"},
      {"FREE Q:", "Invalid drive specification\n"},
      // One that exists but is no diskette drive.
      {"FORMAT C:", "Drive C: is not a diskette drive\n"},
      {"EJECT C:", "Drive C: is not a diskette drive\n"},
      {"TYPE NONE.TXT", "File not found - NONE.TXT\n"},
      {"TYPE C:\\NODIR\\X.TXT", "Path not found - C:\\NODIR\\X.TXT\n"},
      {"CD C:\\NOWHERE", "Invalid directory\n"},
      {"MD SUB", "Unable to create directory\n"},
      {"RD SUB", "Invalid path, not directory,\nor directory not empty\n"},
      {"COPY NONE.* C:\\", "File not found - NONE.*\n"},
      {"COPY README.TXT README.TXT", "File cannot be copied onto itself\n"},
      {"FROB", "Bad command or file name - FROB\n"},
      {"DIR /Q", "Invalid switch - /Q\n"},
      {"CD SUB && TYPE NONE && DIR", "File not found - NONE\n"},  // stops at the failure
      {"XCOPY C:\\DATA C:\\DATA\\SUB\\X /S", "Cannot perform a cyclic copy\n"},
  };
  for (const Case& c : cases) {
    Result r = run(c.words);
    EXPECT_NE(r.status, 0) << c.words;
    // The whole error output is compared, so a second message or a stray line fails the case too.
    EXPECT_EQ(r.err, c.message) << c.words;
    // CD prints nothing when it changes the directory, and DIR must not run after TYPE failed, so
    // nothing at all may reach standard output.
    if (std::string(c.words).rfind("CD SUB", 0) == 0) {
      EXPECT_EQ(r.out, "");
    }
  }
  Result r = run("CD SUB && CD && CD C:");
  EXPECT_EQ(r.status, 0);
  // The first CD prints nothing. The bare CD and CD C: each print the current directory, hence the
  // same line twice.
  EXPECT_EQ(r.out, "C:\\DATA\\SUB\nC:\\DATA\\SUB\n");
  r = run("COPY C:\\DATA\\README.TXT C:\\DATA\\SUB && TYPE SUB\\README.TXT");
  EXPECT_EQ(r.out, "        1 file(s) copied\nread me\r\n");
}

// Both variables point into the test's folder, so the default machine is made there and the real
// one of the user running the tests is neither read nor changed.
TEST_F(Vrdos, WithoutAMachineFileTheDefaultMachineServes) {
  std::string data = (dir / "data").string();
  std::string out = (dir / "out.txt").string();
  int status = sh("XDG_DATA_HOME=" + data + " HOME=" + dir.string() + " " VR_BINARY_DIR
                  "/vrdos 'CD && DIR A:' >" + out + " 2>&1");
  EXPECT_EQ(status, 0) << read(out);
  // The default machine starts in C:\VRLITE and already has a readable diskette in A:, so DIR
  // works without FORMAT.
  EXPECT_EQ(read(out).find("C:\\VRLITE\n Volume in drive A has no label\n"), 0u) << read(out);
  // vrlite's help files are in its directory before vrlite ever ran.
  status = sh("XDG_DATA_HOME=" + data + " HOME=" + dir.string() + " " VR_BINARY_DIR
              "/vrdos 'COPY C:\\VRLITE\\*.HLP A:\\ && DIR A:' >" + out + " 2>&1");
  EXPECT_EQ(status, 0) << read(out);
  EXPECT_NE(read(out).find("VRLITE   HLP"), std::string::npos) << read(out);
  EXPECT_TRUE(fs::exists(dir / "data/vorlane/machine.ini"));
  EXPECT_TRUE(fs::exists(dir / "data/vorlane/floppies/DISK1.IMG"));
  // A machine file that is named but missing is an error. vrdos does not fall back on the default
  // machine, although one would serve without the option.
  status = sh(std::string(VR_BINARY_DIR "/vrdos --machine ") + (dir / "none.ini").string() + " DIR >" + out + " 2>&1");
  EXPECT_EQ(status, 2);
  EXPECT_NE(read(out).find("cannot read the machine file"), std::string::npos);
}

}  // namespace
