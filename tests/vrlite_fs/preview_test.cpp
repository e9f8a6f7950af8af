// The preview walk, driven by scripts on a machine with a FAT diskette in
// A: and a host folder as C:: what it counts with and without
// subdirectories, incremental, a date window and exclusions, the order in
// which it looks at the files (shown in the scanning window's 416), and
// Cancel from the scanning window stopping it with the totals so far.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/vrlite_fs/exclusion_list.h"
#include "tests/vrlite_fs/fs_test_program.h"
#include "vrlite/app/app.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"

namespace {

unsigned date_word(unsigned year, unsigned month, unsigned day) { return ((year - 1980) << 9) | (month << 5) | day; }

// What Preview does, as the three utilities' previews do it.
struct PreviewSettings {
  std::vector<std::string> sources;
  int subdirectories = 1;
  DateWindow window = NO_DATE_LIMITS;
  int exclusions = 0;
  int incremental = 0;
};
PreviewSettings settings;

BOOL CALLBACK scanning_proc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == CANCEL_COMMAND) {
    cancelFlag = 1;
    return TRUE;
  }
  return FALSE;
}

// Preview (10) shows "files N bytes B cancel C" in 500, followed by
// " nothing SOURCE" for a source that matched no file and " not ready SOURCE"
// for one whose drive was not ready.
BOOL CALLBACK preview_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == 2) {
    EndDialog(dialog, 3);
    return TRUE;
  }
  if (LOWORD(wParam) != 10) return FALSE;
  cancelFlag = 0;
  previewTotals = PreviewTotals{0, 0};
  HWND scanning = CreateDialog(hInstance, "SCANNING", dialog, scanning_proc);
  EnableWindow(dialog, FALSE);
  SetFocus(scanning);
  std::string notes;
  for (const std::string& source : settings.sources) {
    if (cancelFlag) break;
    char entry[80];
    std::snprintf(entry, sizeof entry, "%s", source.c_str());
    if (complete_source_spec(entry) != 1) {
      notes += " not ready " + source;
      break;
    }
    anyFileFound = 0;
    preview_tree(entry, settings.subdirectories, scanning, std::strrchr(entry, '\\') + 1, settings.window,
                 settings.exclusions, settings.incremental);
    if (!anyFileFound) notes += std::string(" nothing ") + entry;
  }
  EnableWindow(dialog, TRUE);
  DestroyWindow(scanning);
  std::string shown = "files " + std::to_string(previewTotals.fileCount) + " bytes " +
                      std::to_string(previewTotals.byteCount) + " cancel " + std::to_string(cancelFlag) + notes;
  SetDlgItemText(dialog, 500, shown.c_str());
  return TRUE;
}

void make_file(const char* path, std::size_t size, unsigned date, unsigned attributes) {
  dos::FILE* f = dos::fopen(path, "wb");
  ASSERT_NE(f, nullptr) << path;
  std::string bytes(size, 'x');
  dos::fwrite(bytes.data(), 1, bytes.size(), f);
  dos::fclose(f);
  ASSERT_EQ(dos::set_file_stamp(path, date, 10u << 11), 0u) << path;
  ASSERT_EQ(dos::_dos_setfileattr(path, attributes), 0u) << path;
}

class Preview : public ::testing::Test {
 protected:
  // A: in directory order: ROOT.TXT, HIDDEN.SYS, KEEP.OLD\ (INSIDE.TXT),
  // SUB\ (OLD.TXT without the archive bit, DEEP\ with D.TXT), LAST.DOC.
  // C:\DATA: A.TXT (hidden), SUB\B.TXT.
  void SetUp() override {
    ASSERT_TRUE(m.ok()) << m.error();
    const unsigned arch = dos::_A_ARCH;
    make_file("A:\\ROOT.TXT", 100, date_word(1993, 3, 1), arch);
    make_file("A:\\HIDDEN.SYS", 200, date_word(1993, 3, 1), arch | dos::_A_HIDDEN | dos::_A_SYSTEM);
    ASSERT_EQ(dos::_mkdir("A:\\KEEP.OLD"), 0);
    make_file("A:\\KEEP.OLD\\INSIDE.TXT", 300, date_word(1993, 3, 2), arch);
    ASSERT_EQ(dos::_mkdir("A:\\SUB"), 0);
    make_file("A:\\SUB\\OLD.TXT", 400, date_word(1990, 1, 1), 0);
    ASSERT_EQ(dos::_mkdir("A:\\SUB\\DEEP"), 0);
    make_file("A:\\SUB\\DEEP\\D.TXT", 500, date_word(1993, 3, 4), arch);
    make_file("A:\\LAST.DOC", 600, date_word(1993, 3, 4), arch);
    ASSERT_EQ(dos::_mkdir("C:\\DATA"), 0);
    ASSERT_EQ(dos::_mkdir("C:\\DATA\\SUB"), 0);
    make_file("C:\\DATA\\A.TXT", 10, date_word(1993, 3, 1), arch | dos::_A_HIDDEN);
    make_file("C:\\DATA\\SUB\\B.TXT", 20, date_word(1993, 3, 1), arch);
  }

  // Runs Preview with the settings; the extra steps come before the click.
  std::string preview(const PreviewSettings& s, const std::string& before = "", const std::string& result = "") {
    settings = s;
    std::string script = "timeout 5\n" + before + "window \"Preview Test\"\nclick 10\nexpect 500 \"" + result +
                         "\"\nclick 2\nend 3\n";
    vrtest::RunResult r = vrtest::run_program(fstest::program("PREVIEWTEST", preview_proc), script);
    EXPECT_EQ(r.exit_code, 3) << script << r.log;
    return r.log;
  }

  vrtest::TestMachine m;
};

const std::vector<std::string> WHOLE_WALK = {"A:\\ROOT.TXT",           "A:\\HIDDEN.SYS",     "A:\\LAST.DOC",
                                             "A:\\KEEP.OLD\\INSIDE.TXT", "A:\\SUB\\OLD.TXT", "A:\\SUB\\DEEP\\D.TXT"};

TEST_F(Preview, WalksFilesThenSubdirectoriesDepthFirst) {
  PreviewSettings s;
  s.sources = {"A:\\"};
  preview(s, "", "files 6 bytes 2100 cancel 0");
  EXPECT_EQ(fstest::pathLog, WHOLE_WALK);

  s.subdirectories = 0;
  preview(s, "", "files 3 bytes 900 cancel 0");
  EXPECT_EQ(fstest::pathLog, std::vector<std::string>(WHOLE_WALK.begin(), WHOLE_WALK.begin() + 3));

  // A file pattern is kept for every level; the subdirectories are still found with *.*.
  s.subdirectories = 1;
  s.sources = {"A:\\*.TXT"};
  preview(s, "", "files 4 bytes 1300 cancel 0");
  EXPECT_EQ(fstest::pathLog, (std::vector<std::string>{"A:\\ROOT.TXT", "A:\\KEEP.OLD\\INSIDE.TXT",
                                                       "A:\\SUB\\OLD.TXT", "A:\\SUB\\DEEP\\D.TXT"}));
}

TEST_F(Preview, WhatIsCounted) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    int incremental;
    DateWindow window;
    int exclusions;
    const char* result;
  };
  const DateWindow after_march_1 = {static_cast<std::uint16_t>(date_word(1993, 3, 1)), 23u << 11 | 59u << 5, 0xFFFF,
                                    0xFFFF};
  const DateWindow before_march_2 = {0, 0, static_cast<std::uint16_t>(date_word(1993, 3, 2)), 10u << 11};
  const Case cases[] = {
      {"incremental: OLD.TXT has no archive bit", {"A:\\"}, 1, NO_DATE_LIMITS, 0, "files 5 bytes 1700 cancel 0"},
      {"newer than 03/01 23:59", {"A:\\"}, 0, after_march_1, 0, "files 3 bytes 1400 cancel 0"},
      // INSIDE.TXT is stamped exactly on the upper bound.
      {"older than 03/02 10:00", {"A:\\"}, 0, before_march_2, 0, "files 3 bytes 700 cancel 0"},
      {"incremental inside a window", {"A:\\"}, 1, before_march_2, 0, "files 2 bytes 300 cancel 0"},
      {"exclusions", {"A:\\"}, 0, NO_DATE_LIMITS, 1, "files 4 bytes 1500 cancel 0"},
      {"exclusions listed but off", {"A:\\"}, 0, NO_DATE_LIMITS, 0, "files 6 bytes 2100 cancel 0"},
      {"a directory named like a file", {"A:\\KEEP.OLD"}, 0, NO_DATE_LIMITS, 0, "files 1 bytes 300 cancel 0"},
      {"a host folder, hidden file included", {"C:\\DATA"}, 0, NO_DATE_LIMITS, 0, "files 2 bytes 30 cancel 0"},
      {"two sources add up", {"C:\\DATA\\SUB", "A:\\SUB\\DEEP"}, 0, NO_DATE_LIMITS, 0, "files 2 bytes 520 cancel 0"},
      {"a source that matches nothing", {"A:\\NOTHING", "A:\\LAST.DOC"}, 0, NO_DATE_LIMITS, 0,
       "files 1 bytes 600 cancel 0 nothing A:\\\\NOTHING"},
  };
  fstest::ExclusionList list({"*.SYS", "\\SUB\\*.*"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewSettings s;
    s.sources = c.sources;
    s.incremental = c.incremental;
    s.window = c.window;
    s.exclusions = c.exclusions;
    preview(s, "", c.result);
  }
}

TEST_F(Preview, CancelStopsWithTheTotalsSoFar) {
  PreviewSettings s;
  s.sources = {"A:\\", "C:\\DATA"};
  // In the middle of a files pass: the next entry is not looked at.
  preview(s, "when expect 416 'A:\\HIDDEN.SYS' then click 15\n", "files 2 bytes 300 cancel 1");
  EXPECT_EQ(fstest::pathLog, std::vector<std::string>(WHOLE_WALK.begin(), WHOLE_WALK.begin() + 2));
  // Between levels: no further level is walked.
  preview(s, "when expect 416 'A:\\KEEP.OLD\\INSIDE.TXT' then click 15\n", "files 4 bytes 1200 cancel 1");
  EXPECT_EQ(fstest::pathLog, std::vector<std::string>(WHOLE_WALK.begin(), WHOLE_WALK.begin() + 4));
}

TEST_F(Preview, ASourceDriveThatIsNotReady) {
  PreviewSettings s;
  s.sources = {"A:\\SUB"};
  preview(s, "eject A:\n", "files 0 bytes 0 cancel 0 not ready A:\\\\SUB");
}

}  // namespace
