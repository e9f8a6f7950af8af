// The text of the last-backup stamp line.
#include <cstdio>

#include "vrlite/config/backup_stamp.h"

// Writes a date and time as a 12-hour stamp, taking the half-day letter before folding the hour:
// 0:05 gives 12:05 am, 13:05 gives 01:05 pm.
void format_stamp_line(const dos::dosdate_t& date, const dos::dostime_t& time, char out[STAMP_TEXT_SIZE]) {
  int hour = time.hour;
  char half = hour < 12 ? 'a' : 'p';
  if (hour == 0) {
    hour = 12;
  } else if (hour > 12) {
    hour -= 12;
  }
  std::snprintf(out, STAMP_TEXT_SIZE, "$%02u/%02u/%02u %02d:%02d %cm\n", static_cast<unsigned>(date.month) % 100,
                static_cast<unsigned>(date.day) % 100, static_cast<unsigned>(date.year) % 100, hour,
                static_cast<int>(time.minute) % 100, half);
}
