// The restore walk's rules on host folders and a target diskette: a file
// larger than the whole target medium, a target that runs out of room, a
// backup copy that is its own target, the list of the last sixteen names,
// a read-only older target, the order of the walk, plain and compressed
// copies around the block sizes, and a cancel in the middle of a copy.
#include <gtest/gtest.h>

#include "tests/compress/compress_test_util.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/resources/vrlite_ids.h"
#include "tests/restore/restore_test_util.h"

namespace resttest {
namespace {

namespace fe = win::frontend;

// The bytes free on the diskette in A: after filling it up to `left` free.
void fill_diskette(const vrtest::TestMachine& m, std::uint32_t left) {
  dos::diskfree_t free{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &free), 0u);
  std::uint32_t have = free.avail_clusters * free.sectors_per_cluster * free.bytes_per_sector;
  ASSERT_GT(have, left);
  put_files(m, "A:", {{"\\FILLER.BIN", std::string(have - left, 'f')}});
}

// A user-defined restore of every file of source (all of them restored) into
// target: the names the status window lists at the end.
std::vector<std::string> restore_and_list(const std::string& source, const std::string& target, const Files& backup) {
  std::vector<std::string> listed;
  ui::script::Options options;
  options.hooks["listed"] = [&listed](ui::script::HookContext&) {
    listed = fe::window_info(GetDlgItem(statusWindow, 354)).items;
    return true;
  };
  vrtest::RunResult r = run_vrlite(user_defined(source, target) + R"(
    msgbox "Please insert the next disk"
    click "Cancel"
    window "Restore Complete"
    call listed
  )" + completed("Restore Complete", static_cast<unsigned>(backup.size()), bytes_of(backup)) + CLOSE_RESTORE,
                                   options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  return listed;
}

TEST(RestoreEngine, ATargetMediumTooSmallOrTooFullStopsTheRun) {
  struct Case {
    const char* name;
    std::uint32_t size;  // of the backup copy
    std::uint32_t left;  // free on the target diskette (0: a blank diskette)
    const char* message;
  };
  const Case cases[] = {
      {"larger than the medium", 400000, 0,
       "C:\\BACK\\HUGE.BIN\rfile too large for destination media. Restore function aborted."},
      {"larger than the room left", 100000, 50000, "Restore Aborted. Insufficient space on dest to complete restore."},
      // The older copy stays until the new one is complete, so the new one
      // needs its whole size free, not only what it adds.
      {"the older copy's room is not counted", 100000, 80000,
       "Restore Aborted. Insufficient space on dest to complete restore."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    ASSERT_EQ(machine::insert_blank('A', "360K", nullptr), 0);
    File older{"\\HUGE.BIN", std::string(40000, 'o'), OLDER_DATE, BACKUP_TIME, dos::_A_ARCH};
    put_files(m, "A:", {older});
    if (c.left != 0) fill_diskette(m, c.left);
    put_files(m, "C:\\BACK", {{"\\HUGE.BIN", noise(c.size, 1)}, {"\\LATER.TXT", "never reached"}});
    vrtest::RunResult r = run_vrlite(user_defined("C:\\BACK\\*.*", "A:\\") + "  msgbox '" + c.message +
                                     "'\n  click \"OK\"\n" + completed("Restore Aborted", 0, 0) + CLOSE_RESTORE);
    ASSERT_EQ(r.exit_code, 0) << r.log;
    Files left = {older};
    if (c.left != 0) left.push_back(dos_tree("A:")["\\FILLER.BIN"]);
    EXPECT_TRUE(holds_exactly("A:", left));
    EXPECT_TRUE(vrtest::fsck_clean(m.diskette_image('A')));
  }
}

// A fixed disk is not asked for its room before every copy, only when what
// the copies since the last answer may have taken leaves too little: the run
// still stops at the first file that no longer fits, with the same message.
TEST(RestoreEngine, AFixedTargetThatFillsUpStopsTheRunAtTheFirstFileThatDoesNotFit) {
  std::string folder = (std::filesystem::temp_directory_path() / "vrtest-hd-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::string image = folder + "/hd.img";
  ASSERT_EQ(vrtest::run_shell("mkfs.fat -C " + image + " 1440").status, 0);
  {
    vrtest::MachineOptions options = vrtest::no_diskette();
    options.extra_lines = "[drives]\nE = image " + image + "\n";
    vrtest::TestMachine m(options);
    ASSERT_TRUE(m.ok()) << m.error();
    dos::diskfree_t space{};
    ASSERT_EQ(dos::_dos_getdiskfree(5, &space), 0u);
    std::uint32_t free = space.avail_clusters * space.sectors_per_cluster * space.bytes_per_sector;
    // Four of them fit, the fifth does not.
    std::size_t size = free * 2 / 9;
    Files backup;
    for (int i = 1; i <= 5; ++i) backup.push_back({"\\A" + std::to_string(i) + ".BIN", noise(size, i)});
    put_files(m, "C:\\BACK", backup);
    vrtest::RunResult r = run_vrlite(user_defined("C:\\BACK\\*.*", "E:\\") +
                                     "  msgbox 'Restore Aborted. Insufficient space on dest to complete restore.'\n"
                                     "  click \"OK\"\n" +
                                     completed("Restore Aborted", 4, 4 * size) + CLOSE_RESTORE);
    ASSERT_EQ(r.exit_code, 0) << r.log;
    backup.pop_back();
    EXPECT_TRUE(holds_exactly("E:", backup));
  }
  EXPECT_TRUE(vrtest::fsck_clean(image));
  std::filesystem::remove_all(folder);
}

TEST(RestoreEngine, ABackupCopyThatIsItsOwnTargetStopsTheRun) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  put_files(m, "C:\\BACK", {{"\\A.TXT", "a"}});
  vrtest::RunResult r = run_vrlite(user_defined("C:\\BACK\\*.*", "C:\\BACK") + R"(
    msgbox "Source and destination paths cannot be equal. Function aborted."
    click "OK"
  )" + completed("Restore Aborted", 0, 0) + CLOSE_RESTORE);
  ASSERT_EQ(r.exit_code, 0) << r.log;
}

TEST(RestoreEngine, TheListKeepsTheLastSixteenNamesAndAReadOnlyOlderTargetIsReplaced) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Files backup;
  for (int i = 1; i <= 17; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "\\F%02d.TXT", i);
    backup.push_back({name, "file " + std::to_string(i)});
  }
  put_files(m, "C:\\BACK", backup);
  put_files(m, "C:\\RESTORE", {{"\\F01.TXT", "older", OLDER_DATE, BACKUP_TIME, dos::_A_RDONLY}});
  std::vector<std::string> listed = restore_and_list("C:\\BACK", "C:\\RESTORE", backup);
  ASSERT_EQ(listed.size(), 16u);
  EXPECT_EQ(listed.front(), "F02.TXT");
  EXPECT_EQ(listed.back(), "F17.TXT");
  EXPECT_TRUE(holds_exactly("C:\\RESTORE", backup));
}

// A level's files come first, then its subdirectories (hidden ones too),
// each walked whole, in the order the directory lists them.
TEST(RestoreEngine, FilesComeBeforeSubdirectoriesInTheirOrder) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Files backup = {{"\\B.TXT", "b"},          {"\\SUB2\\X.TXT", "x"}, {"\\A.TXT", "a"},
                  {"\\SUB1\\Y.TXT", "y"},    {"\\SUB1\\DEEP\\Z.TXT", "z"}, {"\\SUB1\\W.TXT", "w"},
                  {"\\HIDDEN\\H.TXT", "h"}};
  put_files(m, "C:\\BACK", backup);
  ASSERT_EQ(dos::_dos_setfileattr("C:\\BACK\\HIDDEN", dos::_A_HIDDEN | dos::_A_SUBDIR), 0u);
  EXPECT_EQ(restore_and_list("C:\\BACK", "C:\\RESTORE", backup), (std::vector<std::string>{"A.TXT", "B.TXT", "H.TXT", "W.TXT", "Y.TXT", "Z.TXT", "X.TXT"}));
  EXPECT_TRUE(holds_exactly("C:\\RESTORE", backup));
}

// Plain copies of every length around the copy's block come back whole, and
// their bytes are counted once.
TEST(RestoreEngine, PlainCopiesAroundTheBlockSizeComeBackWhole) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Files backup;
  const unsigned block = COPY_BUFFER_SIZE;
  for (unsigned size : {0u, 1u, block - 1, block, block + 1, 2 * block, 2 * block + 7})
    backup.push_back({"\\S" + std::to_string(size) + ".BIN", noise(size, size)});
  put_files(m, "C:\\BACK", backup);
  EXPECT_EQ(restore_and_list("C:\\BACK", "C:\\RESTORE", backup).size(), backup.size());
  EXPECT_TRUE(holds_exactly("C:\\RESTORE", backup));
}

// Compressed copies whose stored length lies around the job's input buffer
// and the block that tells them from plain copies come back whole.
TEST(RestoreEngine, CompressedCopiesAroundTheBlockSizesComeBackWhole) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Files backup, stored;
  for (unsigned boundary : {JOB_BUFFER_SIZE + unsigned{SIGNATURE_SIZE}, COPY_BUFFER_SIZE}) {
    // The smallest noise whose compressed file reaches the boundary, and its neighbours.
    unsigned low = 0, high = boundary;
    while (low < high) {
      unsigned mid = (low + high) / 2;
      if (compressed(noise(mid, mid)).size() < boundary) low = mid + 1; else high = mid;
    }
    for (unsigned size : {low - 1, low, low + 1}) {
      File f{"\\N" + std::to_string(size) + ".BIN", noise(size, size)};
      backup.push_back(f);
      f.bytes = compressed(f.bytes);
      stored.push_back(f);
    }
  }
  put_files(m, "C:\\BACK", stored);
  EXPECT_EQ(restore_and_list("C:\\BACK", "C:\\RESTORE", backup).size(), backup.size());
  EXPECT_TRUE(holds_exactly("C:\\RESTORE", backup));
}

// The status window names the paths of the file at hand, in a second run of
// the dialog as in the first (its window is new, the paths the same).
TEST(RestoreEngine, EachRunsStatusWindowShowsThePaths) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  put_files(m, "C:\\BACK", {{"\\A.TXT", "a"}});
  std::vector<std::string> shown;
  ui::script::Options options;
  options.hooks["paths"] = [&shown](ui::script::HookContext&) {
    char text[128];
    for (int control : {IDC_RS_PATH, IDC_RS_OTHER_PATH}) {
      GetDlgItemText(statusWindow, control, text, sizeof text);
      shown.push_back(text);
    }
    return true;
  };
  const char* const run = R"(
    msgbox "Please insert the next disk"
    click "Cancel"
    window "Restore Complete"
    call paths
  )";
  vrtest::RunResult r = run_vrlite(user_defined("C:\\BACK", "C:\\RESTORE") + run +
                                   completed("Restore Complete", 1, 1) + "  window \"Restore Utility\"\n" +
                                   "  click \"Start\"\n" + run + completed("Restore Complete", 0, 0) + CLOSE_RESTORE,
                                   options);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  const std::vector<std::string> paths = {"C:\\BACK\\A.TXT", "C:\\RESTORE\\A.TXT"};
  std::vector<std::string> twice = paths;
  twice.insert(twice.end(), paths.begin(), paths.end());
  EXPECT_EQ(shown, twice);
}

// The status window's counters at the end of a run: files and bytes restored
// in all, and the size and bytes copied of the last file (an empty one).
TEST(RestoreEngine, StatusWindowCountsTheFilesAndBytes) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  put_files(m, "C:\\BACK", {{"\\A.TXT", noise(10203, 7)}, {"\\B.TXT", ""}});
  std::vector<std::string> shown;
  ui::script::Options options;
  options.hooks["counters"] = [&shown](ui::script::HookContext&) {
    char text[32];
    for (int control : {IDC_RS_FILES, IDC_RS_TOTAL, IDC_RS_SIZE, IDC_RS_BYTES}) {
      GetDlgItemText(statusWindow, control, text, sizeof text);
      shown.push_back(text);
    }
    return true;
  };
  vrtest::RunResult r = run_vrlite(user_defined("C:\\BACK", "C:\\RESTORE") + R"(
    msgbox "Please insert the next disk"
    click "Cancel"
    window "Restore Complete"
    call counters
  )" + completed("Restore Complete", 2, 10203) + CLOSE_RESTORE, options);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(shown, (std::vector<std::string>{"2", "10203", "0", "0"}));
}

TEST(RestoreEngine, CancelInTheMiddleOfACopyAsksAndKeepsTheOlderTarget) {
  std::string big = noise(2000000, 4);
  File older{"\\BIG.BIN", "the older copy", OLDER_DATE, BACKUP_TIME, dos::_A_ARCH};
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "Yes" : "No");
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    put_files(m, "C:\\BACK", {{"\\BIG.BIN", big}});
    put_files(m, "C:\\RESTORE", {older});
    ui::script::Options options;
    // The status window's Cancel, once the copy has begun.
    options.hooks["cancel"] = [](ui::script::HookContext&) {
      HWND bytes = statusWindow != nullptr ? GetDlgItem(statusWindow, 342) : nullptr;
      if (bytes == nullptr || fe::window_info(bytes).text.empty() || fe::window_info(bytes).text == "0") return false;
      return fe::click(GetDlgItem(statusWindow, 15));
    };
    std::string end = confirm ? "click \"Yes\"\n" + completed("Restore Aborted", 0, 0)
                              : "click \"No\"\nmsgbox \"Please insert the next disk\"\nclick \"Cancel\"\n" +
                                    completed("Restore Complete", 1, big.size());
    vrtest::RunResult r = run_vrlite(user_defined("C:\\BACK", "C:\\RESTORE") + R"(
      call cancel
      msgbox 'If you cancel the restore process at this point C:\RESTORE\BIG.BIN will be deleted because only a partial restore has been done.'
    )" + end + CLOSE_RESTORE, options);
    ASSERT_EQ(r.exit_code, 0) << r.log;
    EXPECT_TRUE(holds_exactly("C:\\RESTORE", {confirm ? older : File{"\\BIG.BIN", big}}));
  }
}

}  // namespace
}  // namespace resttest
