// The date window of Backup, Move and Purge: the two optional date groups of
// their dialogs, read and checked into a pair of bounds, and the test of a
// file's last-write stamp against them.
//
// Stamps and bounds are DOS date and time words (local time; date: year-1980,
// month, day; time: hour, minute, seconds/2), compared date first, then time.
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
