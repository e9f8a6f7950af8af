// The last-backup stamp line: 12-hour clock, two digits everywhere, and the
// same length as the placeholder at every minute of the day.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vrlite/config/backup_stamp.h"

namespace {

// Formats a date and time through the real stamp routine and compares whole lines, from single
// chosen times to a full day. The helper takes plain numbers and narrows them to the DOS date and
// time structures, with weekday, seconds and hundredths left at 0.
std::string stamp(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
  dos::dosdate_t date{static_cast<unsigned char>(day), static_cast<unsigned char>(month),
                      static_cast<unsigned short>(year), 0};
  dos::dostime_t time{static_cast<unsigned char>(hour), static_cast<unsigned char>(minute), 0, 0};
  char line[STAMP_TEXT_SIZE];
  format_stamp_line(date, time, line);
  return line;
}

TEST(ConfigStamp, TwelveHourClock) {
  struct Case {
    unsigned hour, minute;
    const char* line;
  };
  // Hour 0 is shown as 12 am and hour 12 as 12 pm; from 13 on, 12 is taken off, so 13:07 becomes
  // 01:07 pm.
  const Case cases[] = {
      {0, 5, "$03/09/26 12:05 am\n"},  {1, 0, "$03/09/26 01:00 am\n"},  {11, 59, "$03/09/26 11:59 am\n"},
      {12, 30, "$03/09/26 12:30 pm\n"}, {13, 7, "$03/09/26 01:07 pm\n"}, {23, 59, "$03/09/26 11:59 pm\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(stamp(2026, 3, 9, c.hour, c.minute), c.line);
  EXPECT_EQ(stamp(1999, 12, 31, 0, 0), "$12/31/99 12:00 am\n");
  EXPECT_EQ(stamp(2000, 1, 1, 0, 0), "$01/01/00 12:00 am\n");
}

TEST(ConfigStamp, EveryMinuteHasThePlaceholdersLength) {
  for (unsigned hour = 0; hour < 24; ++hour) {
    for (unsigned minute = 0; minute < 60; ++minute) {
      std::string line = stamp(2026, 12, 20, hour, minute);
      ASSERT_EQ(line.size(), std::strlen(STAMP_PLACEHOLDER)) << line;
      // '$', date, blank, time and blank fill positions 0 to 15.
      ASSERT_EQ(line.substr(16), hour < 12 ? "am\n" : "pm\n");
    }
  }
}

}  // namespace
