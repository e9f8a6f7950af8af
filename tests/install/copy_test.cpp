// The installer's copy: the path routines, the passes over the diskettes,
// compressed driver names, wildcards with their stamps, skipped entries, and
// what a failed write leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/copy/copy.h"
#include "install/inf/inf.h"
#include "install/install.h"
#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/win/frontend.h"
#include "tests/support/test_machine.h"

namespace {

struct Call {
  int kind;
  int value;
  std::string text;
};
std::vector<Call> calls;
int disk_answer = 1;   // what the insert-disk callback answers
int error_answer = 1;  // what the error callback answers

int record(int kind, int value, LPSTR text) {
  calls.push_back(Call{kind, value, text ? text : ""});
  if (kind == CS_ERROR) return error_answer;
  if (kind == CS_DISK) return disk_answer;
  if (kind == CS_QUERY) {
    char spec[80];
    INFPARSEFIELD(text, 1, spec, sizeof spec);
    return *FILENAME(spec) == '*' ? 0 : 1;
  }
  return 1;
}

class InstallCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_.ok()) << m_.error();
    win::frontend::begin_program(nullptr, 640, 480, 4u << 20);
    for (const char* d : {"C:\\DISK1", "C:\\DISK2", "C:\\DEST"}) dos::_mkdir(d);
    lstrcpy(szSetupPath, "C:\\DEST");
    lstrcpy(szDiskPath, "C:\\");
    calls.clear();
    disk_answer = 1;
    error_answer = 1;
  }
  void TearDown() override {
    if (image_) INFCLOSE(image_);
    pinfDefault = nullptr;
    win::frontend::end_program();
  }
  void script(const std::string& text) {
    image_ = infLoadBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    INFSETDEFAULT(image_);
  }
  void put(const std::string& dos_path, const std::string& bytes) { m_.write(dos_path, bytes); }
  // The order in which files were about to be copied (callback kind 2, value 0).
  std::vector<std::string> copied() const {
    std::vector<std::string> out;
    for (const Call& c : calls)
      if (c.kind == CS_FILE && c.value == 0) out.push_back(c.text);
    return out;
  }
  vrtest::TestMachine m_{vrtest::no_diskette()};
  LPINF image_ = nullptr;
};

TEST_F(InstallCopy, PathRoutines) {
  struct Join {
    const char* path;
    const char* addition;
    const char* result;
  };
  static const Join joins[] = {
      {"C:\\DEST", "FILE.EXE", "C:\\DEST\\FILE.EXE"}, {"C:\\", "FILE.EXE", "C:\\FILE.EXE"},
      {"A:", "FILE.EXE", "A:FILE.EXE"},              {"C:\\DEST", "A:FILE.EXE", "C:\\DEST\\FILE.EXE"},
      {"C:\\DEST", ".\\.\\SUB", "C:\\DEST\\SUB"},     {"C:\\DEST", ".", "C:\\DEST"},
      {"C:\\DEST", "", "C:\\DEST"},                   {"C:/X/", "Y", "C:/X/Y"},
  };
  for (const Join& j : joins) {
    char path[80];
    lstrcpy(path, j.path);
    EXPECT_TRUE(CATPATH(path, j.addition, sizeof path));
    EXPECT_STREQ(path, j.result) << j.path << " + " << j.addition;
  }
  char small[12] = "C:\\DEST";
  EXPECT_FALSE(CATPATH(small, "LONGNAME.EXE", sizeof small));
  EXPECT_STREQ(small, "C:\\DEST");

  struct Strip {
    const char* path;
    const char* name;
    const char* directory;
  };
  static const Strip strips[] = {
      {"A:\\FILE.EXE", "FILE.EXE", "A:\\"},
      {"C:\\DIR\\FILE.EXE", "FILE.EXE", "C:\\DIR"},
      {"A:FILE.EXE", "FILE.EXE", "A:"},
      {"FILE.EXE", "FILE.EXE", ""},
  };
  for (const Strip& s : strips) {
    char path[80];
    lstrcpy(path, s.path);
    EXPECT_STREQ(FILENAME(path), s.name);
    STRIPPATHNAME(path);
    EXPECT_STREQ(path, s.directory) << s.path;
  }
  char compressed[16];
  GetCompressedName("X.SYS", compressed, sizeof compressed);
  EXPECT_STREQ(compressed, "X.SY$");
}

TEST_F(InstallCopy, DiskPathsAndExpansion) {
  script("[disks]\n1 = ., \"One\"\n2 = .\\DISK2, \"Two\"\n3 = D:\\ABS\n4 = DISK2\n");
  lstrcpy(szDiskPath, "C:\\DISK1");
  struct Case {
    const char* spec;
    const char* expanded;
  };
  static const Case cases[] = {
      {"1:A.EXE", "C:\\DISK1\\A.EXE"},
      {"2:B.DLL", "C:\\DISK1\\DISK2\\B.DLL"},
      {"3:C.HLP", "D:\\ABS\\C.HLP"},
      {"0:D.TXT", "C:\\DEST\\D.TXT"},
      {"9:E.TXT", "9:E.TXT"},  // no such diskette: the specification as it stands
      {"PLAIN.TXT", "PLAIN.TXT"},
  };
  for (const Case& c : cases) {
    char out[80];
    EXPECT_EQ((EXPANDFILENAME(c.spec, out, sizeof out), std::string(out)), c.expanded) << c.spec;
  }
  // A relative diskette path already in the disk path is not added twice.
  lstrcpy(szDiskPath, "C:\\DISK1\\DISK2");
  char out[80];
  EXPANDFILENAME("2:B.DLL", out, sizeof out);
  EXPECT_STREQ(out, "C:\\DISK1\\DISK2\\B.DLL");
}

// Each diskette's files are copied on its own pass, so each diskette is asked for once.
TEST_F(InstallCopy, OnePassForEachDiskette) {
  script("[disks]\n1 = C:\\DISK1\n2 = C:\\DISK2\n[files]\n1:A.EXE,\"first\"\n2:B.DLL\nC.HLP\n");
  put("C:\\DISK1\\A.EXE", "a");
  put("C:\\DISK2\\B.DLL", "bb");
  put("C:\\C.HLP", "ccc");
  // A plain name is taken from the current directory.
  dos::_chdir("C:\\");
  EXPECT_EQ(FILECOPY("#files", "0:", record, FC_AUTO), 0);
  EXPECT_EQ(copied(), (std::vector<std::string>{"1:A.EXE,\"first\"", "C.HLP", "2:B.DLL"}));
  EXPECT_EQ(m_.read("C:\\DEST\\A.EXE"), "a");
  EXPECT_EQ(m_.read("C:\\DEST\\B.DLL"), "bb");
  EXPECT_EQ(m_.read("C:\\DEST\\C.HLP"), "ccc");
  EXPECT_EQ(calls.front().kind, CS_BEGIN);
  EXPECT_EQ(calls.back().kind, CS_END);
}

TEST_F(InstallCopy, DriversWildcardsAndSkippedEntries) {
  script("[disks]\n1 = C:\\DISK1\n[files]\n1:X.SYS\n1:???.TXT\n1:*SKIP.ME\n");
  put("C:\\DISK1\\X.SY$", "driver");
  put("C:\\DISK1\\ONE.TXT", "1");
  put("C:\\DISK1\\TWO.TXT", "22");
  put("C:\\DISK1\\SKIP.ME", "no");
  ASSERT_EQ(dos::set_file_stamp("C:\\DISK1\\ONE.TXT", dos::pack_date(1993, 3, 5), dos::pack_time(21, 7, 30)), 0u);
  EXPECT_EQ(FILECOPY("#files", "0:", record, FC_AUTO), 0);
  EXPECT_EQ(m_.read("C:\\DEST\\X.SYS"), "driver");
  EXPECT_FALSE(m_.exists("C:\\DEST\\X.SY$"));
  EXPECT_EQ(m_.read("C:\\DEST\\ONE.TXT"), "1");
  EXPECT_EQ(m_.read("C:\\DEST\\TWO.TXT"), "22");
  EXPECT_FALSE(m_.exists("C:\\DEST\\SKIP.ME"));
  dos::stat_t st;
  ASSERT_EQ(dos::_stat("C:\\DEST\\ONE.TXT", &st), 0);
  EXPECT_EQ(st.date, dos::pack_date(1993, 3, 5));
  EXPECT_EQ(st.time, dos::pack_time(21, 7, 30));
  // The '*' entry was asked about (counted) but never announced for copying.
  EXPECT_EQ(copied().size(), 2u);
}

// A file that is not there asks for its diskette; Cancel there leads to the
// error report, whose answer decides: skip the file or stop.
TEST_F(InstallCopy, MissingFileAsksForTheDisketteThenReports) {
  script("[disks]\n1 = C:\\DISK1\n[files]\n1:GONE.EXE\n1:HERE.EXE\n");
  put("C:\\DISK1\\HERE.EXE", "here");
  EXPECT_EQ(FILECOPY("#files", "0:", record, FC_AUTO), 0);
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[3].kind, CS_DISK);
  EXPECT_EQ(calls[3].value, '1');
  EXPECT_EQ(calls[3].text, "C:\\DISK1");
  EXPECT_EQ(calls[4].kind, CS_ERROR);
  EXPECT_EQ(calls[4].value, 2);
  EXPECT_EQ(calls[4].text, "C:\\DISK1\\GONE.EXE");
  EXPECT_EQ(m_.read("C:\\DEST\\HERE.EXE"), "here");

  calls.clear();
  error_answer = 0;
  EXPECT_EQ(FILECOPY("#files", "0:", record, FC_AUTO), 2);
  EXPECT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, CS_END);
  EXPECT_EQ(calls.back().value, 2);
}

// An entry naming a diskette no pass stands for is never taken; the request
// still ends.
TEST_F(InstallCopy, EntryOfNoDisketteEndsTheRequest) {
  script("[disks]\n1 = C:\\DISK1\n[files]\n(:NEVER.EXE\n1:A.EXE\n");
  put("C:\\DISK1\\A.EXE", "a");
  EXPECT_EQ(FILECOPY("#files", "0:", record, FC_AUTO), 0);
  EXPECT_EQ(m_.read("C:\\DEST\\A.EXE"), "a");
}

// A destination several levels deep is made whole; a write that fails leaves
// no cut-off file behind and is reported with the destination's name.
TEST_F(InstallCopy, DeepDestinationAndFailedWrite) {
  script("[disks]\n1 = C:\\DISK1\n[files]\n1:BIG.DAT\n");
  put("C:\\DISK1\\BIG.DAT", std::string(100000, 'x'));
  lstrcpy(szSetupPath, "C:\\APPS\\VORLANE");
  EXPECT_EQ(FILECOPY("#files", "0:", record, FC_AUTO), 0);
  EXPECT_EQ(m_.read("C:\\APPS\\VORLANE\\BIG.DAT").size(), 100000u);

  dos::detail::FaultPlan plan;
  plan.fail_write = 1;
  dos::detail::set_fault_plan(plan);
  calls.clear();
  error_answer = 0;
  lstrcpy(szSetupPath, "C:\\DEST");
  EXPECT_EQ(FILECOPY("#files", "0:", record, FC_AUTO), COPY_WRITE_ERROR);
  dos::detail::clear_fault_plan();
  EXPECT_FALSE(m_.exists("C:\\DEST\\BIG.DAT"));
  bool reported = false;
  for (const Call& c : calls) reported = reported || (c.kind == CS_ERROR && c.text == "C:\\DEST\\BIG.DAT");
  EXPECT_TRUE(reported);
}

// The copy buffer: 61440 bytes, or half as often as the heap needs; shared by
// nested requests and freed by the last release.
TEST_F(InstallCopy, CopyBufferHalvesAndIsShared) {
  win::frontend::end_program();
  win::frontend::begin_program(nullptr, 640, 480, 40000);
  UINT size = 0;
  LPSTR first = ALLOCCOPYBUF(&size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(size, 30720u);
  UINT again = 0;
  EXPECT_EQ(ALLOCCOPYBUF(&again), first);
  EXPECT_EQ(again, 30720u);
  FREECOPYBUF();
  EXPECT_LT(GlobalCompact(0), 40000u - 30720u + 1);  // still held
  FREECOPYBUF();
  EXPECT_GT(GlobalCompact(0), 30720u);  // freed by the last release
}

}  // namespace
