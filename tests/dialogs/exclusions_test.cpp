// The exclusion dialogs driven by scripts in the dialog host, which loads
// vorlane.cfg at start and saves it at the end as vrlite does: the list after
// adding, editing and deleting, what the file holds then, and the list read
// back by the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "tests/config/config_test_util.h"
#include "tests/dialogs/host_program.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// Runs scripts against the exclusion dialogs and checks two things: the list on screen, inside the
// script, and the saved configuration, after the run. Each test keeps one TestMachine alive across
// its runs, so what one run saves is what the next one loads, and a second run stands for a
// restart. The file is read only after a run has returned, because the host saves once its own
// dialog has closed. Saved results are compared both as parsed entries and as whole files built
// from the expected entries.
const char* const CONFIG = "C:\\VRLITE\\VORLANE.CFG";

using Entries = std::vector<std::pair<std::string, std::string>>;

vrtest::RunResult run(const std::string& script) { return dlgtest::run_host(script); }

// The exclusion list of a saved configuration, up to its end marker.
Entries saved_entries(const vrtest::TestMachine& m) {
  std::string text = m.read(CONFIG);
  cfgtest::Root root = cfgtest::parse(cfgtest::Bytes(text.begin(), text.end()));
  Entries out;
  // A file that does not parse gives one odd entry instead of an empty list. Otherwise the test
  // that expects Entries{} after deleting everything would also pass on a damaged file.
  if (!root) return {{"(unreadable)", ""}};
  // An entry with an empty pattern ends the walk just as a null link does, so a list holding only
  // the empty entry comes back as no entries. Entries behind such a marker would not show here;
  // the byte comparison with file_with covers that case.
  for (const ExclusionEntry* e = root->exclusionList; e != nullptr && e->pattern[0] != 0; e = e->next) {
    out.emplace_back(e->pattern, e->comment);
  }
  return out;
}

// The bytes a save of the default header with these exclusions gives.
std::string file_with(const Entries& entries) {
  cfgtest::Root root = cfgtest::fresh_root();
  // The comparison takes in the whole file, so the header has to be filled in as well. A test that
  // changed a header setting in the host could not use this function as it stands.
  set_default_header(root->header);
  for (const auto& [pattern, comment] : entries) cfgtest::add_exclusion(root.get(), pattern.c_str(), comment.c_str());
  cfgtest::Bytes bytes = cfgtest::save(root.get());
  // Built from the iterator range, so zero bytes inside the file are kept and the length stays
  // right for comparing with what m.read returns.
  return std::string(bytes.begin(), bytes.end());
}

// Control 14 is kExclusions in the host dialog. The closing window step makes the steps appended
// after it address the list dialog and no longer the host.
const char* const OPEN_LIST =
    "window \"Dialog Test\"\n"
    "click 14\n"
    "window \"What Not Exclusion Selection\"\n";
// OK leaves the list, then Close ends the host dialog, and only then does host_main save and
// return 0. A script that is followed by a check of the file has to run to this end.
const char* const CLOSE_ALL =
    "click \"OK\"\n"
    "window \"Dialog Test\"\n"
    "click \"Close\"\n"
    "end 0\n";

TEST(Exclusions, AddEditDeleteThenReadBackAfterARestart) {
  // Has to outlive both runs, since the configuration that the second start reads lies on this
  // machine's drive.
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  vrtest::RunResult r = run(std::string(OPEN_LIST) +
                            "expect-list 398 \"*.EXE\" \"*.COM\" \"*.SYS\"\n"
                            // Add with the last line selected: at the end.
                            "select 398 2\n"
                            "click \"Add\"\n"
                            "window \"What Not To Backup\"\n"
                            "expect 430 \"\"\n"
                            "type 430 \"*.bak\"\n"
                            "type 410 \"backup copies\"\n"
                            "click \"OK\"\n"
                            "window \"What Not Exclusion Selection\"\n"
                            "expect-list 398 \"*.EXE\" \"*.COM\" \"*.SYS\" \"*.BAK\"\n"
                            // Add with the first line selected: right after it, with a full path.
                            "select 398 0\n"
                            "click \"Add\"\n"
                            "window \"What Not To Backup\"\n"
                            "type 430 'C:\\TEMP\\*.*'\n"
                            "click \"OK\"\n"
                            "window \"What Not Exclusion Selection\"\n"
                            "expect-list 398 \"*.EXE\" 'C:\\TEMP\\*.*' \"*.COM\" \"*.SYS\" \"*.BAK\"\n"
                            // Edit: the entry's fields, replaced in place.
                            "select 398 2\n"
                            "click \"Edit\"\n"
                            "window \"What Not To Backup\"\n"
                            "expect 430 \"*.COM\"\n"
                            "expect 410 \"EXECUTABLE PROGRAMS\"\n"
                            "type 430 \"*.OVL\"\n"
                            "type 410 \"overlays\"\n"
                            "click \"OK\"\n"
                            "window \"What Not Exclusion Selection\"\n"
                            "expect-list 398 \"*.EXE\" 'C:\\TEMP\\*.*' \"*.OVL\" \"*.SYS\" \"*.BAK\"\n"
                            // Delete the first; Cancel after Add changes nothing.
                            "select 398 0\n"
                            "click \"Delete\"\n"
                            "expect-list 398 'C:\\TEMP\\*.*' \"*.OVL\" \"*.SYS\" \"*.BAK\"\n"
                            "click \"Add\"\n"
                            "window \"What Not To Backup\"\n"
                            "type 430 \"*.TMP\"\n"
                            "click \"Cancel\"\n"
                            "window \"What Not Exclusion Selection\"\n"
                            "expect-list 398 'C:\\TEMP\\*.*' \"*.OVL\" \"*.SYS\" \"*.BAK\"\n" +
                            CLOSE_ALL);
  // A script that stopped early leaves a file that says nothing about the later steps, so the test
  // ends here and shows the log.
  ASSERT_EQ(r.exit_code, 0) << r.log;
  // "*.SYS" was never touched and keeps the comment it started with; C:\TEMP\*.* has none because
  // only field 430 was typed. "*.EXE" was deleted, "*.COM" became "*.OVL", and "*.TMP" is missing
  // because its dialog was cancelled.
  Entries expected = {{"C:\\TEMP\\*.*", ""},
                      {"*.OVL", "OVERLAYS"},
                      {"*.SYS", "DOS DEVICE DRIVERS"},
                      {"*.BAK", "BACKUP COPIES"}};
  EXPECT_EQ(saved_entries(m), expected);
  // Stricter than the entry check above: a changed header or leftover data behind the end marker
  // would fail here and pass there.
  EXPECT_EQ(m.read(CONFIG), file_with(expected));

  // The next start reads the list back from the file.
  r = run(std::string(OPEN_LIST) +
          "expect-list 398 'C:\\TEMP\\*.*' \"*.OVL\" \"*.SYS\" \"*.BAK\"\n"
          "dblclick 398 3\n"  // as Edit
          "window \"What Not To Backup\"\n"
          "expect 430 \"*.BAK\"\n"
          "expect 410 \"BACKUP COPIES\"\n"
          "key escape\n"
          "window \"What Not Exclusion Selection\"\n" +
          CLOSE_ALL);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  // The second run changed nothing, as Escape left the edit dialog, so loading and saving again
  // must give the same bytes.
  EXPECT_EQ(m.read(CONFIG), file_with(expected));
}

TEST(Exclusions, EmptiedListIsOneEmptyEntryThatTheNextAddFills) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // The starting list has three entries. The line is selected once for three Delete clicks, so the
  // script also relies on a line staying selected after each deletion; with none selected, Delete
  // would bring up a message box instead.
  vrtest::RunResult r = run(std::string(OPEN_LIST) +
                            "select 398 0\n"
                            "click \"Delete\"\n"
                            "click \"Delete\"\n"
                            "click \"Delete\"\n"
                            "expect-list 398\n" +
                            CLOSE_ALL);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(saved_entries(m), Entries{});
  // The expected file is made from a root to which no exclusion was added, so deleting down to
  // nothing must leave the same bytes as a list that never had entries.
  EXPECT_EQ(m.read(CONFIG), file_with({}));

  r = run(std::string(OPEN_LIST) +
          "expect-list 398\n"
          "click \"Add\"\n"
          "window \"What Not To Backup\"\n"
          "expect 410 \"\"\n"
          "type 430 \"*.TMP\"\n"
          "click \"OK\"\n"
          "window \"What Not Exclusion Selection\"\n"
          "expect-list 398 \"*.TMP\"\n" +
          CLOSE_ALL);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  // Shows that the new pattern took the place of the empty entry. Had it been put behind that
  // entry, the bytes would differ, and a reader stopping at the first empty pattern would never
  // reach "*.TMP".
  EXPECT_EQ(m.read(CONFIG), file_with({{"*.TMP", ""}}));
}

// Each refused step must bring up its message and then return to the dialog it came from, with the
// input still open to correction. Five patterns are refused in a single edit of "*.EXE", and
// Cancel then has to leave that entry unchanged.
TEST(Exclusions, RefusedInputKeepsTheDialogsOpenAndTheListAsItWas) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  // Messages are the refused text, a carriage return and the reason, so the one for an empty
  // pattern starts with "\r". Single-quoted script strings take backslashes as they are, while
  // double-quoted ones need them doubled, which is why the msgbox lines carry four in the C++
  // source. TOOLONGNAME has 11 characters where a DOS name allows 8.
  vrtest::RunResult r = run(std::string(OPEN_LIST) +
                            "select 398 none\n"
                            "click \"Delete\"\n"
                            "msgbox \"No configuration selected for deletion.\"\n"
                            "click \"OK\"\n"
                            "window \"What Not Exclusion Selection\"\n"
                            "click \"Edit\"\n"
                            "msgbox \"No configuration selected for editing.\"\n"
                            "click \"OK\"\n"
                            "window \"What Not Exclusion Selection\"\n"
                            "select 398 0\n"
                            "click \"Edit\"\n"
                            "window \"What Not To Backup\"\n"
                            "type 430 \"\"\n"
                            "click \"OK\"\n"
                            "msgbox \"\\rInvalid directory or file name.\"\n"
                            "click \"OK\"\n"
                            // A path pattern gets the whole path check ...
                            "window \"What Not To Backup\"\n"
                            "type 430 'C:\\TEMP\\'\n"
                            "click \"OK\"\n"
                            "msgbox \"C:\\\\TEMP\\\\\\rPath must not end with a backslash (\\\\)\"\n"
                            "click \"OK\"\n"
                            "window \"What Not To Backup\"\n"
                            "type 430 'TEMP\\*.*'\n"
                            "click \"OK\"\n"
                            "msgbox \"TEMP\\\\*.*\\rDrive must be a valid DOS drive\"\n"
                            "click \"OK\"\n"
                            // ... a name only the name check.
                            "window \"What Not To Backup\"\n"
                            "type 430 \"TOOLONGNAME.TXT\"\n"
                            "click \"OK\"\n"
                            "msgbox \"TOOLONGNAME.TXT\\rInvalid directory or file name.\"\n"
                            "click \"OK\"\n"
                            // A blank would split the pattern when the file is read again.
                            "window \"What Not To Backup\"\n"
                            "type 430 \"MY FILE\"\n"
                            "click \"OK\"\n"
                            "msgbox \"MY FILE\\rInvalid directory or file name.\"\n"
                            "click \"OK\"\n"
                            "window \"What Not To Backup\"\n"
                            "click \"Cancel\"\n"
                            "window \"What Not Exclusion Selection\"\n"
                            "expect-list 398 \"*.EXE\" \"*.COM\" \"*.SYS\"\n" +
                            CLOSE_ALL);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  // The parentheses around the list are needed: EXPECT_EQ is a macro, and the preprocessor would
  // take the commas between the braces as separators of further arguments.
  EXPECT_EQ(saved_entries(m), (Entries{{"*.EXE", "EXECUTABLE PROGRAMS"},
                                       {"*.COM", "EXECUTABLE PROGRAMS"},
                                       {"*.SYS", "DOS DEVICE DRIVERS"}}));
}

// Goes from the pattern field through Navigate and back: the chosen A.TXT with the answer
// Extension becomes C:\DATA\*.TXT in field 430, and OK adds it after the selected last line. The
// script ends on the help window with the dialogs still open, so only the exit code is checked and
// not the file.
TEST(Exclusions, ExcludeChoosesThePatternWithNavigate) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  fs::create_directories(m.root() / "c" / "DATA");
  std::ofstream(m.root() / "c" / "DATA" / "A.TXT") << "x";
  vrtest::RunResult r = run(
      std::string(OPEN_LIST) +
          "select 398 2\n"
          "click \"Add\"\n"
          "window \"What Not To Backup\"\n"
          "type 430 'c:\\data'\n"
          "click \"Exclude...\"\n"
          "window \"Navigate\"\n"
          "expect 675 'c:\\data'\n"
          "select 670 0\n"
          "click \"OK\"\n"
          "call question\n"
          "window \"Navigate\"\n"
          "expect 306 \"Do you wish to Exclude the files with only this extension (i.e. *.ext) or only this file?\"\n"
          "click \"Extension\"\n"
          "window \"What Not To Backup\"\n"
          "expect 430 'C:\\DATA\\*.TXT'\n"
          "click \"OK\"\n"
          "window \"What Not Exclusion Selection\"\n"
          "expect-list 398 \"*.EXE\" \"*.COM\" \"*.SYS\" 'C:\\DATA\\*.TXT'\n"
          // A pattern that is no path cannot be browsed from.
          "select 398 0\n"
          "click \"Edit\"\n"
          "window \"What Not To Backup\"\n"
          "click \"Exclude...\"\n"
          "msgbox \"*.EXE\\rDrive must be a valid DOS drive\"\n"
          "click \"OK\"\n"
          "window \"What Not To Backup\"\n"
          "click \"Help\"\n"
          "window \"Vorlane Lite Help\"\n"
          "expect-painted \"Exclusions\"\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
}

}  // namespace
