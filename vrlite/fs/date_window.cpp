// The file test of the date window and the printable form of a bound.
#include "vrlite/fs/date_window.h"

namespace {

// Chronological order of two stamps: date word first, time word on equal dates.
bool earlier(unsigned date_a, unsigned time_a, unsigned date_b, unsigned time_b) {
  return date_a < date_b || (date_a == date_b && time_a < time_b);
}

}  // namespace

bool stamp_in_window(unsigned date, unsigned time, const DateWindow& window) {
  return earlier(window.lowerDate, window.lowerTime, date, time) &&
         earlier(date, time, window.upperDate, window.upperTime);
}

StampParts describe_stamp(unsigned date, unsigned time) {
  StampParts parts{};
  parts.month = static_cast<int>((date >> 5) & 0x0F);
  parts.day = static_cast<int>(date & 0x1F);
  parts.year = static_cast<int>((date >> 9) & 0x7F) + 1980;
  int hour = static_cast<int>((time >> 11) & 0x1F);
  parts.minute = static_cast<int>((time >> 5) & 0x3F);
  parts.ampm = hour < 12 ? 'a' : 'p';
  if (hour == 0) hour = 12;
  if (hour > 12) hour -= 12;
  parts.hour = hour;
  return parts;
}
