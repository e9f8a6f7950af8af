// The date groups in dialogs with the control numbers of Purge, Move and
// Backup, driven by scripts on a machine whose clock reads 1993-03-05 21:07:
// when a group counts as filled in, the message of each failed check with
// the field selected and focused after it, the future warning, the meaning
// and default time of each row, and each dialog's rules after reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/vrlite_fs/fs_test_program.h"
#include "vrlite/fs/date_window.h"

namespace {

// The dialog procedure has a fixed signature with no room for the control table, so the table
// travels through this pointer. run_cases must set it before each program starts, because
// dates_proc dereferences it without a test.
const DateDialog* testDates = nullptr;

// "03/05/1993 23:59" in the 24-hour clock, or "none".
std::string bound_text(unsigned date, unsigned time, bool none) {
  // The caller decides what counts as no bound, since the mark differs by end: date 0 for the
  // lower one, 0xFFFF for the upper one.
  if (none) return "none";
  char text[32];
  // Undoes the packing: the day is in the low 5 bits, the month in the next 4, and years since
  // 1980 are in the top 7. Date 0x1A65 with time 0xA8E0 prints as 03/05/1993 21:07. The seconds
  // are dropped, so two stamps within one minute look alike here.
  std::snprintf(text, sizeof text, "%.2u/%.2u/%u %.2u:%.2u", (date >> 5) & 0x0F, date & 0x1F, ((date >> 9) & 0x7F) + 1980,
                (time >> 11) & 0x1F, (time >> 5) & 0x3F);
  return text;
}

// Start reads the window the way the three dialogs do and shows it in 500:
// "newer N older O", or "refused" when the routines refused it.
BOOL CALLBACK dates_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case 10: {
      DateWindow window{};
      // Stays as it is unless the read succeeds, so a script can tell a refused read from a window
      // without bounds, which shows "newer none older none".
      std::string shown = "refused";
      if (take_date_window(dialog, *testDates, &window)) {
        shown = "newer " + bound_text(window.lowerDate, window.lowerTime, window.lowerDate == 0) + " older " +
                bound_text(window.upperDate, window.upperTime, window.upperDate == 0xFFFF);
      }
      SetDlgItemText(dialog, 500, shown.c_str());
      return TRUE;
    }
    case 15:
      // This is the value the script's last line and the exit code check in run_cases both expect.
      EndDialog(dialog, 3);
      return TRUE;
  }
  return FALSE;
}

// The two script parts are pasted between fixed lines, so each command in them must end with its
// own newline.
struct Case {
  const char* name;
  const char* dialog;  // DATEPURGE, DATEMOVE or DATEBACKUP
  const char* steps;   // after the dialog is open; then Start, then `then`
  const char* then;
};

class DateGroups : public ::testing::Test {
 protected:
  // Runs one program per case: it waits for the dialog, plays the steps, presses Start (10), plays
  // the expectations, then waits for the dialog again and closes it with 15. That second wait
  // means the dialog must still be there after a refused read.
  void run_cases(const Case* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.name);
      std::string name = c.dialog;
      // The table and the caption below are both picked from the dialog name, and a name that is
      // neither DATEPURGE nor DATEMOVE gets the Backup pair. A new dialog needs a branch in both
      // lines.
      testDates = name == "DATEPURGE" ? &PURGE_DATES : name == "DATEMOVE" ? &MOVE_DATES : &BACKUP_DATES;
      const char* caption = name == "DATEPURGE" ? "Purge Dates" : name == "DATEMOVE" ? "Move Dates" : "Backup Dates";
      std::string script = std::string("timeout 5\nwindow \"") + caption + "\"\n" + c.steps + "click 10\n" + c.then +
                           "window \"" + caption + "\"\nclick 15\nend 3\n";
      ui::script::Options options;
      fstest::add_focus_hooks(options);
      vrtest::RunResult r = vrtest::run_program(fstest::program(c.dialog, dates_proc), script, options);
      // The script and the log are printed on failure because the script is put together at run
      // time and appears nowhere in the source as a whole.
      EXPECT_EQ(r.exit_code, 3) << script << r.log;
    }
  }

  // Built anew for each test, before its body runs, which is why each test first asserts m.ok().
  // The fixed clock keeps the future cases from depending on the day the tests run.
  vrtest::TestMachine m{clock_at("1993-03-05 21:07")};

 private:
  // Static because it runs in the initializer of m, while the fixture is still being constructed.
  static vrtest::MachineOptions clock_at(const char* moment) {
    vrtest::MachineOptions options = vrtest::no_diskette();
    options.extra_lines = std::string("[machine]\nclock = ") + moment + "\n";
    return options;
  }
};

TEST_F(DateGroups, EachFailedCheckSaysWhyAndPlacesTheCaret) {
  ASSERT_TRUE(m.ok()) << m.error();
  // After a field error the cases expect "all-" with the number of the bad field, after the future
  // warning "start-" with the month field of that group. The last case has a bad month in both
  // groups. Their message is the same, so only the expected field, 1010 and not 1035, shows which
  // group was read first.
  const Case cases[] = {
      {"month 13: selected", "DATEPURGE", "type 940 \"13\"\ntype 950 \"5\"\ntype 960 \"93\"\n",
       "msgbox \"Month field must be 1 to 12.\"\nclick \"OK\"\ncall all-940\nexpect 940 \"13\"\nexpect 500 \"refused\"\n"},
      {"a blank makes a group count", "DATEMOVE", "type 1015 \" \"\n",
       "msgbox \"Month field must be 1 to 12.\"\nclick \"OK\"\ncall all-1010\nexpect 1015 \" \"\n"},
      {"day 0", "DATEMOVE", "type 1010 \"3\"\ntype 1015 \"0\"\ntype 1020 \"93\"\n",
       "msgbox \"Day field must be 1 to 31.\"\nclick \"OK\"\ncall all-1015\n"},
      {"empty day", "DATEBACKUP", "type 1035 \"3\"\ntype 1045 \"93\"\n",
       "msgbox \"Day field must be 1 to 31.\"\nclick \"OK\"\ncall all-1040\n"},
      {"year not a number", "DATEPURGE", "type 945 \"3\"\ntype 955 \"1\"\ntype 965 \"9X\"\n",
       "msgbox \"Year field must not be less than 1980.\"\nclick \"OK\"\ncall all-965\n"},
      {"hour without minute", "DATEPURGE", "type 940 \"3\"\ntype 950 \"1\"\ntype 960 \"93\"\ntype 901 \"10\"\n",
       "msgbox \"Minutes field must be 0 to 59.\"\nclick \"OK\"\ncall all-902\n"},
      {"minute without hour", "DATEMOVE", "type 1035 \"3\"\ntype 1040 \"1\"\ntype 1045 \"93\"\ntype 1055 \"10\"\n",
       "msgbox \"Hours field must be 1 to 12.\"\nclick \"OK\"\ncall all-1050\n"},
      // The other group's AM does not count; after 64 the focus stays where it was.
      {"neither AM nor PM", "DATEMOVE",
       "type 1010 \"3\"\ntype 1015 \"1\"\ntype 1020 \"93\"\ntype 1025 \"10\"\ntype 1030 \"5\"\ncheck 1060 on\n",
       "msgbox \"You must select either AM or PM\"\nclick \"OK\"\ncall focus-10\n"},
      // 1994 is the year 3894.
      {"future: caret to the month", "DATEBACKUP", "type 1010 \"12\"\ntype 1015 \"31\"\ntype 1020 \"1994\"\n",
       "msgbox \"Date given is in the future.\"\nwindow \"Warning\"\nclick \"OK\"\ncall start-1010\n"},
      // Today with no time in the second row is today 23:59: after the present.
      {"purge: newer than today", "DATEPURGE",
       "type 940 \"3\"\ntype 950 \"5\"\ntype 960 \"93\"\ntype 945 \"3\"\ntype 955 \"5\"\ntype 965 \"93\"\n",
       "msgbox \"Date given is in the future.\"\nclick \"OK\"\ncall start-945\n"},
      {"the first group is checked first", "DATEMOVE", "type 1010 \"13\"\ntype 1035 \"0\"\n",
       "msgbox \"Month field must be 1 to 12.\"\nclick \"OK\"\ncall all-1010\n"},
  };
  run_cases(cases, std::size(cases));
}

TEST_F(DateGroups, RowsAndMeaningsGiveTheWindow) {
  ASSERT_TRUE(m.ok()) << m.error();
  // In Purge and Move the first row is the older-than bound, in Backup the newer-than one, yet the
  // default time follows the row: 00:00 in the first, 23:59 in the second. So 03/01 in both Backup
  // rows spans that whole day. Typed times use their own group's buttons: 12:30 with 970 gives
  // 00:30, and 1:05 with 985 gives 13:05. A checked button alone does not make a group count.
  const Case cases[] = {
      {"nothing typed, a button checked", "DATEPURGE", "check 980 on\n", "expect 500 \"newer none older none\"\n"},
      {"purge: older than, date only", "DATEPURGE", "type 940 \"1\"\ntype 950 \"31\"\ntype 960 \"93\"\n",
       "expect 500 \"newer none older 01/31/1993 00:00\"\n"},
      {"purge: both, times with their own buttons", "DATEPURGE",
       "type 940 \"3\"\ntype 950 \"5\"\ntype 960 \"93\"\ntype 901 \"12\"\ntype 902 \"30\"\ncheck 970 on\n"
       "type 945 \"3\"\ntype 955 \"4\"\ntype 965 \"93\"\ntype 903 \"1\"\ntype 904 \"5\"\ncheck 985 on\n",
       "expect 500 \"newer 03/04/1993 13:05 older 03/05/1993 00:30\"\n"},
      {"move: newer than alone", "DATEMOVE", "type 1035 \"3\"\ntype 1040 \"1\"\ntype 1045 \"93\"\n",
       "expect 500 \"newer 03/01/1993 23:59 older none\"\n"},
      {"backup: the first row is newer than", "DATEBACKUP",
       "type 1010 \"3\"\ntype 1015 \"1\"\ntype 1020 \"93\"\ntype 1035 \"3\"\ntype 1040 \"1\"\ntype 1045 \"93\"\n",
       "expect 500 \"newer 03/01/1993 00:00 older 03/01/1993 23:59\"\n"},
      {"the present minute is not the future", "DATEBACKUP",
       "type 1035 \"3\"\ntype 1040 \"5\"\ntype 1045 \"93\"\ntype 1050 \"9\"\ntype 1055 \"07\"\ncheck 1065 on\n",
       "expect 500 \"newer none older 03/05/1993 21:07\"\n"},
  };
  run_cases(cases, std::size(cases));
}

TEST_F(DateGroups, EachDialogsRulesAfterReading) {
  ASSERT_TRUE(m.ok()) << m.error();
  // These rules need both groups, so they apply only once each group has passed its own checks.
  // Purge refuses a newer-than date standing alone, which Move accepts in the test above. For the
  // order rule, Purge with 03/01 older and 03/02 newer compares 03/01 00:00 with 03/02 23:59 and
  // is refused. The Backup case sets both bounds to 03/01 06:00, which shows that equal bounds
  // fail too.
  const Case cases[] = {
      {"purge: newer than needs older than", "DATEPURGE", "type 945 \"3\"\ntype 955 \"1\"\ntype 965 \"93\"\n",
       "msgbox \"'Newer than' date cannot be used without 'Older than' date\"\nclick \"OK\"\ncall start-945\n"
       "expect 500 \"refused\"\n"},
      {"purge: out of order, 70 and 71", "DATEPURGE",
       "type 940 \"3\"\ntype 950 \"1\"\ntype 960 \"93\"\ntype 945 \"3\"\ntype 955 \"2\"\ntype 965 \"93\"\n",
       "msgbox \"or equal to 'Newer than' date / time.\\r Matching filespec date and time stamp\\r  must exist between\"\n"
       "click \"OK\"\ncall start-940\n"},
      // The same date in both rows: newer 23:59, older 00:00.
      {"move: the same date twice", "DATEMOVE",
       "type 1010 \"3\"\ntype 1015 \"1\"\ntype 1020 \"93\"\ntype 1035 \"3\"\ntype 1040 \"1\"\ntype 1045 \"93\"\n",
       "msgbox \" 'Older than' date / time cannot be before\\r     or equal to 'Newer than' date / time.\\r\"\n"
       "click \"OK\"\ncall start-1010\nexpect 500 \"refused\"\n"},
      {"backup: equal bounds are out of order", "DATEBACKUP",
       "type 1010 \"3\"\ntype 1015 \"1\"\ntype 1020 \"93\"\ntype 1025 \"6\"\ntype 1030 \"0\"\ncheck 1033 on\n"
       "type 1035 \"3\"\ntype 1040 \"1\"\ntype 1045 \"93\"\ntype 1050 \"6\"\ntype 1055 \"0\"\ncheck 1060 on\n",
       "msgbox \"cannot be before\"\nclick \"OK\"\ncall start-1010\n"},
  };
  run_cases(cases, std::size(cases));
}

}  // namespace
