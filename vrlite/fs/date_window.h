// The date window of Backup, Move and Purge: the two optional date groups of
// their dialogs, read and checked into a pair of bounds, and the test of a
// file's last-write stamp against them.
//
// Stamps and bounds are DOS date and time words (local time; date: year-1980,
// month, day; time: hour, minute, seconds/2), compared date first, then time.
//
// A date group is five edit fields (month, day, two-digit year, hour, minute)
// and an AM/PM pair of radio buttons. A dialog has two of them, one above the
// other; what each means (Older than: the upper bound, Newer than: the lower)
// depends on the dialog, but the time a date-only group takes depends on its
// row: the first row's date means 00:00 of that day, the second row's 23:59.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

// Both ends exclusive. No lower bound is (0, 0), no upper bound is
// (0xFFFF, 0xFFFF); either admits every real stamp.
struct DateWindow {
  std::uint16_t lowerDate;  // "Newer than"
  std::uint16_t lowerTime;
  std::uint16_t upperDate;  // "Older than"
  std::uint16_t upperTime;
};

inline constexpr DateWindow NO_DATE_LIMITS = {0, 0, 0xFFFF, 0xFFFF};

// True when (lowerDate, lowerTime) < (date, time) < (upperDate, upperTime).
bool stamp_in_window(unsigned date, unsigned time, const DateWindow& window);

// True when the lower bound lies strictly before the upper bound.
bool window_in_order(const DateWindow& window);

// A stamp as the confirmation questions print it ("%.2d/%.2d/%d %d:%.2d %cm"):
// hour on the 12-hour clock (0 is 12 am, 12 is 12 pm), ampm 'a' or 'p'.
struct StampParts {
  int month;
  int day;
  int year;  // four digits
  int hour;  // 1-12
  int minute;
  char ampm;
};
StampParts describe_stamp(unsigned date, unsigned time);

// ---------------------------------------------------------------------------
// The rules of a date group, without a dialog.

// The year a year field stands for: below 80 is 2000 + v (00-79: 2000-2079),
// anything else 1900 + v (80-99: 1980-1999; 100 is 2000, 1994 is 3894).
unsigned long full_year(unsigned long typed);

// 12-hour clock to 24-hour clock: 12 AM is 0, 12 PM is 12, 1-11 PM add 12.
int hour_of_day(int hour12, bool pm);

// A moment as a group gives it: four-digit year, 24-hour clock, whole minutes.
// The year may lie beyond what a date word holds (until it is packed, which
// only happens once the future test has let it pass).
struct DateMoment {
  unsigned long year;
  int month;
  int day;
  int hour;
  int minute;
};

// What a group's fields hold, as typed.
struct DateFields {
  const char* month;
  const char* day;
  const char* year;
  const char* hour;
  const char* minute;
  bool am;
  bool pm;
};

enum class DateField { none, month, day, year, hour, minute };

// The outcome of the field checks, made in this order: month 1-12 (68), day
// 1-31 (67, whatever the month), year at least 1980 (69); then, only when the
// hour or the minute field holds text, hour 1-12 (65), minute 0-59 (66) and
// AM or PM checked (64). A field that is not an unsigned decimal number
// (empty included) fails as out of range. Without hour and minute the group
// takes its row's time: 00:00 in the first row, 23:59 in the second.
struct DateCheck {
  int message;        // 0: the fields are good; else the string id of the failure
  DateField field;    // the field to select and focus; none after 64 and when good
  DateMoment moment;  // when good
};
DateCheck check_date_fields(const DateFields& fields, bool second_row);

// True when the moment lies after the present minute of the system clock
// (the present minute itself is not in the future).
bool moment_in_future(const DateMoment& moment);

// The bound words of a moment that passed the checks and the future test
// (seconds 0).
struct DateStamp {
  std::uint16_t date;
  std::uint16_t time;
};
DateStamp pack_date_moment(const DateMoment& moment);

// ---------------------------------------------------------------------------
// Date groups in a dialog.

// The control ids of one group, and its row.
struct DateGroup {
  int month;
  int day;
  int year;
  int hour;
  int minute;
  int am;  // the AM radio button starts the pair's group
  int pm;
  bool second_row;
};

enum class DateMeaning { older_than, newer_than };

// The date groups of one of the three dialogs and the rules it applies after
// reading them.
struct DateDialog {
  DateGroup first;
  DateGroup second;
  DateMeaning firstMeans;  // the second group means the other bound
  // A Newer-than bound without an Older-than bound is refused (message 256).
  bool newerNeedsOlder;
  // Bounds out of order: messages 70 and 71 with the information icon when
  // set, message 70 alone with the warning icon when not.
  bool orderHint;
};

extern const DateDialog PURGE_DATES;   // VRPURGE: Older than above, Newer than below
extern const DateDialog MOVE_DATES;    // VRMOVE: Older than above, Newer than below
extern const DateDialog BACKUP_DATES;  // VRSTRTBU: Newer than above, Older than below

// True when one of the group's five edit fields holds a character (blanks
// count); the radio buttons are not looked at.
bool date_group_present(HWND dialog, const DateGroup& group);

// Checks a group (check_date_fields, then warn_if_future). True: the group is
// good. False: the user has been told (beep, message owned by the dialog) and
// the caret placed: the offending field's whole text selected and focused
// after 65-69, nothing moved after 64, the caret at the start of the month
// field and the focus there after 72. The fields keep what was typed.
bool validate_date_group(HWND dialog, const DateGroup& group);

// The bound words of a group that passed validate_date_group; (0, 0) for a
// group that does not pass the field checks.
DateStamp read_date_group(HWND dialog, const DateGroup& group);

// True, after a beep and message 72 (title "Warning", warning icon, owned by
// owner), when the moment (four-digit year, hour 0-23) lies after the present
// minute of the system clock; false, silently, when it does not.
bool warn_if_future(HWND owner, int month, int day, unsigned long year, int hour, int minute);

// Reads both groups of the dialog into *window, starting from NO_DATE_LIMITS:
// each group that is present is validated and packed into the bound it means.
// True: *window holds the bounds. False: a group failed validation (the user
// has been told); *window is left as far as it was read.
bool read_date_window(HWND dialog, const DateDialog& dates, DateWindow* window);

// The dialog's own rules for a window read from it. True: the window is to be
// used. False: the user has been told and the caret placed:
// - a Newer-than bound alone where the dialog needs an Older-than bound:
//   message 256, caret at the start of the Newer-than month field;
// - bounds out of order, lower not strictly before upper (possible only when
//   both were given): message 70 (with 71 where the dialog adds it), caret at
//   the start of the first group's month field.
bool check_date_window(HWND dialog, const DateDialog& dates, const DateWindow& window);

// read_date_window and then check_date_window: what the Preview and Start
// commands of the three dialogs call. True: *window is the window to use.
// False: the command does nothing further (the user has been told).
bool take_date_window(HWND dialog, const DateDialog& dates, DateWindow* window);
