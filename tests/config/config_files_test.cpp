// vorlane.cfg and vorlanel.cfg on a machine: a save that fails at any write
// keeps the previous file; the stamp line, its insertion and its reading.
#include <gtest/gtest.h>

#include <regex>

#include "platform/dos/drive.h"
#include "platform/machine/machine.h"
#include "platform/win/frontend.h"
#include "tests/config/config_test_util.h"
#include "tests/support/test_machine.h"
#include "vrlite/app/app.h"
#include "vrlite/config/backup_stamp.h"
#include "vrlite/config/config.h"

// Runs the real load, save and stamp routines against files on a test machine and makes chosen
// writes fail. The configuration tests go through a small program that loads, changes the diskette
// number and saves; the fault goes in through one static variable and the loaded number comes out
// through another, so both belong to the latest run. The stamp tests call their routines directly,
// inside a fixture that begins and ends a program by hand. After a failed save or insertion the
// earlier file must be unchanged.
extern const win::res::ResourceTable vrlite_resources;

namespace {

namespace fe = win::frontend;
const char* const CONFIG = "C:\\VRLITE\\VORLANE.CFG";
const char* const SETTINGS = "C:\\VRLITE\\VORLANEL.CFG";

// The fault to arm just before the save of the program below.
dos::detail::FaultPlan saveFault;

// The diskette number the last load gave.
short loadedDisk;

// Loads the configuration, arms the fault and saves, as the end of vrlite does.
int PASCAL load_and_save(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  hInstance = instance;
  dos::_getcwd(programDirectory, PATH_SIZE);
  configRoot = load_configuration(nullptr);
  // A failed load gives its own exit code, so the callers' check for 0 tells it from a save that
  // failed.
  if (configRoot == nullptr) return 2;
  loadedDisk = currentDisk;
  currentDisk = 77;  // what the program changed while it ran
  // Armed only after the load, so that nothing before the save can meet the fault, and cleared
  // right after it so that it does not reach later file work.
  dos::detail::set_fault_plan(saveFault);
  save_configuration();
  dos::detail::clear_fault_plan();
  return 0;
}

std::string as_string(const cfgtest::Bytes& b) { return std::string(b.begin(), b.end()); }

// An older-format file: what the save writes differs from it in every section.
std::string previous_file() {
  cfgtest::Root root = cfgtest::fresh_root();
  set_default_header(root->header);
  cfgtest::add_record(root.get(), "C:\\KEEP", "pw", 2);
  cfgtest::add_record(root.get(), "D:\\ALSO", "", 1);
  cfgtest::add_exclusion(root.get(), "*.OBJ", "OBJECTS");
  cfgtest::add_exclusion(root.get(), "*.LST", "");
  root->slotList->entry = SlotEntry{1, 1, {'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y'}};
  cfgtest::append(root->slotList, host_node_maker().slot_record())->entry =
      SlotEntry{3, 4, {'N', 'N', 'N', 'N', 'N', 'N', 'N'}};
  // Stored with diskette number 5, while the program saves 77. The header byte therefore differs
  // after a save that worked, which is how a test tells the new file from this one.
  return as_string(cfgtest::save(root.get(), 5));
}

vrtest::RunResult save_with(const dos::detail::FaultPlan& plan) {
  // The program takes no argument for the fault, so it is left in the static variable before the
  // run. The script answers the "File error" box with OK.
  saveFault = plan;
  machine::Program program{"vrlite", load_and_save, &vrlite_resources};
  return vrtest::run_program(program, "when msgbox \"File error\" then click \"OK\"\nend 0\n");
}

TEST(ConfigFiles, SaveThatFailsAtAnyWriteKeepsThePreviousFile) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  const std::string previous = previous_file();
  std::string saved;
  int failures = 0;
  // Each round makes a later write fail. Once n is larger than the number of writes, the save goes
  // through and the loop ends: with nine writes, rounds 1 to 9 fail and round 10 succeeds. The
  // limit of 100 only stops a save that never works, which leaves `saved` empty.
  for (long n = 1; n < 100; ++n) {
    SCOPED_TRACE(n);
    m.write(CONFIG, previous);
    dos::detail::FaultPlan plan;
    plan.fail_write = n;
    vrtest::RunResult r = save_with(plan);
    ASSERT_EQ(r.exit_code, 0) << r.log;
    std::string now = m.read(CONFIG);
    EXPECT_FALSE(m.exists("C:\\VRLITE\\VORLANE.$$$"));
    // Byte for byte the same file means that the save gave up without touching it. A half-written
    // file would differ, end the loop early and be caught by the checks below it.
    if (now == previous) {
      ++failures;
      continue;
    }
    saved = now;  // the fault came after the last write
    break;
  }
  // Without this lower bound the test would also pass if the faults never struck.
  EXPECT_GE(failures, 6);  // header, two records, end, exclusions, end, slots ...
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(static_cast<BYTE>(saved[cfg_offset::diskNumber]), 77);
  cfgtest::Root back = cfgtest::parse(cfgtest::Bytes(saved.begin(), saved.end()));
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->configList->next->path1, "D:\\ALSO");
}

TEST(ConfigFiles, SaveThatCannotCreateItsFileKeepsThePreviousFile) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  const std::string previous = previous_file();
  m.write(CONFIG, previous);
  dos::detail::FaultPlan plan;
  // Both faults are set, so the save is stopped whether it makes its file by a create or by an
  // open. The exit code stays 0: a failed save does not change how the program ends.
  plan.fail_create = 1;
  plan.fail_open = 1;
  vrtest::RunResult r = save_with(plan);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(m.read(CONFIG), previous);
}

TEST(ConfigFiles, MissingFileGivesTheDefaultsAndASaveCreatesIt) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // An empty plan arms no fault. No configuration was written to the machine, so what is saved
  // comes from the defaults of the load, with only the diskette number changed to 77.
  vrtest::RunResult r = save_with({});
  EXPECT_EQ(r.exit_code, 0) << r.log;
  std::string file = m.read(CONFIG);
  cfgtest::Root back = cfgtest::parse(cfgtest::Bytes(file.begin(), file.end()));
  ASSERT_TRUE(back);
  EXPECT_EQ(int{back->header->keptA}, 300);
  EXPECT_EQ(int{back->header->keptC}, 4000);
  EXPECT_EQ(int{back->header->diskNumber}, 77);
  EXPECT_FALSE(record_is_saved(back->configList));
  EXPECT_FALSE(slot_is_saved(back->slotList));
  std::vector<std::string> exclusions;
  for (const ExclusionEntry* e = back->exclusionList; exclusion_is_saved(e); e = e->next) {
    exclusions.push_back(std::string(e->pattern) + "|" + e->comment);
  }
  EXPECT_EQ(exclusions, (std::vector<std::string>{"*.EXE|EXECUTABLE PROGRAMS", "*.COM|EXECUTABLE PROGRAMS",
                                                  "*.SYS|DOS DEVICE DRIVERS"}));
}

// The diskette number outlives the program as one byte: every number a byte
// holds comes back as it was saved.
TEST(ConfigFiles, DisketteNumbersUpTo255ComeBack) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  for (short disk : {0, 1, 127, 128, 200, 255}) {
    cfgtest::Root root = cfgtest::fresh_root();
    set_default_header(root->header);
    m.write(CONFIG, as_string(cfgtest::save(root.get(), disk)));
    vrtest::RunResult r = save_with({});
    ASSERT_EQ(r.exit_code, 0) << r.log;
    // The header field is sign-extended, so a stored 200 reads as -56 there; the load has to bring
    // it back to 200 in currentDisk. The value is noted before the program sets 77.
    EXPECT_EQ(loadedDisk, disk);
  }
}

// The stamp routines run without windows: a program begun by hand.
class ConfigStampFile : public ::testing::Test {
 protected:
  // The machine is a member, so it exists before this runs and machine::current() can be asked for
  // its screen and memory. The stamp routines also need programDirectory, which load_and_save sets
  // in the other tests.
  void SetUp() override {
    ASSERT_TRUE(m.ok()) << m.error();
    const machine::Machine& mm = machine::current();
    hInstance = fe::begin_program(&vrlite_resources, mm.screen_width, mm.screen_height, mm.memory);
    std::strcpy(programDirectory, "C:\\VRLITE");
  }
  // Runs before the members are destroyed, so the program ends while its machine still exists.
  void TearDown() override { fe::end_program(); }

  vrtest::TestMachine m{vrtest::no_diskette()};
  // One '$', 8 for the date, 5 for the time, 2 for am or pm, two blanks and CR LF make 20
  // characters, the length cut off in the checks below.
  const std::regex stamp{R"(\$\d\d/\d\d/\d\d \d\d:\d\d [ap]m\r\n)"};
};

TEST_F(ConfigStampFile, WriteKeepsWhatFollowsTheFirstLine) {
  struct Case {
    const char* name;
    const char* before;  // null: no file
    const char* after;   // what follows the stamp line
  };
  // A first line that begins with '$' is replaced, whatever its length or line end; otherwise the
  // stamp goes in front and the first line stays. Lines ended by LF alone come out with CR LF.
  const Case cases[] = {
      {"no file", nullptr, ""},
      {"empty file", "", ""},
      {"destination and two sources", "A:\\\r\nC:\\DATA\r\nD:\\MAIL\r\n", "A:\\\r\nC:\\DATA\r\nD:\\MAIL\r\n"},
      {"lines ended by LF alone", "A:\\\nC:\\DATA\n", "A:\\\r\nC:\\DATA\r\n"},
      {"placeholder", "$12345678901234567\r\nA:\\\r\n", "A:\\\r\n"},
      {"older stamp", "$01/02/93 10:11 am\r\nA:\\\r\nC:\\X\r\n", "A:\\\r\nC:\\X\r\n"},
      {"stamp line ended by LF alone", "$01/02/93 10:11 am\nA:\\\nC:\\X\n", "A:\\\r\nC:\\X\r\n"},
      {"short stamp line", "$1/2/93\r\nA:\\\r\n", "A:\\\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the round before, so that the case without a file really has none.
    m.remove(SETTINGS);
    if (c.before != nullptr) m.write(SETTINGS, c.before);
    ASSERT_EQ(write_backup_stamp(), 1);
    std::string file = m.read(SETTINGS);
    // Stops the test on a short file, since substr(20) would throw on it.
    ASSERT_GE(file.size(), 20u) << file;
    EXPECT_TRUE(std::regex_match(file.substr(0, 20), stamp)) << file;
    EXPECT_EQ(file.substr(20), c.after);
    EXPECT_FALSE(m.exists("C:\\VRLITE\\VORLANEL.$$$"));

    char text[STAMP_TEXT_SIZE];
    ASSERT_EQ(read_backup_stamp(text), 1);
    // The text read back has lost the '$' and ends in a bare LF, so "$" plus the text equals the
    // first 18 characters and "\n".
    EXPECT_EQ(std::string("$") + text, file.substr(0, 18) + "\n");
  }
}

TEST_F(ConfigStampFile, ReadFindsNoStampBeforeADestination) {
  // Filled beforehand to show that the routine empties the buffer itself when it finds no stamp.
  char text[STAMP_TEXT_SIZE] = "junk";
  EXPECT_EQ(read_backup_stamp(text), 0);  // no file
  EXPECT_STREQ(text, "");
  m.write(SETTINGS, "A:\\BACKUP\r\nC:\\DATA\r\n");
  std::strcpy(text, "junk");
  EXPECT_EQ(read_backup_stamp(text), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(ConfigStampFile, InsertionThatFailsLeavesTheFileAsItWas) {
  const std::string before = "A:\\\r\nC:\\DATA\r\nD:\\MAIL\r\n";
  // A result of 1 means that the fault lay beyond the last write, so the placeholder line must now
  // stand before the old text and the loop can end. Any other result must leave the file as it
  // was, with no temporary file.
  for (long n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    m.write(SETTINGS, before);
    dos::detail::FaultPlan plan;
    plan.fail_write = n;
    dos::detail::set_fault_plan(plan);
    int result = insert_stamp_line();
    dos::detail::clear_fault_plan();
    if (result == 1) {
      // Only 18 characters of the placeholder are taken, without its own LF, because the file
      // holds CR LF.
      EXPECT_EQ(m.read(SETTINGS), std::string(STAMP_PLACEHOLDER, 18) + "\r\n" + before);
      break;
    }
    EXPECT_EQ(m.read(SETTINGS), before);
    EXPECT_FALSE(m.exists("C:\\VRLITE\\VORLANEL.$$$"));
  }
}

}  // namespace
