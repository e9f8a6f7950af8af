// The rules of the date window without a dialog: the file test, the printable
// form of a bound, the year rule, the 12-hour clock, the checks of a group's
// fields in their order, the future test and the packing into bound words.
#include "vrlite/fs/date_window.h"

#include "platform/dos/dos.h"

namespace {

// Chronological order of two stamps: date word first, time word on equal dates.
bool earlier(unsigned date_a, unsigned time_a, unsigned date_b, unsigned time_b) {
  return date_a < date_b || (date_a == date_b && time_a < time_b);
}

// Larger than any value a field may hold; longer numbers stop growing here.
constexpr unsigned long NUMBER_CEILING = 1000000;

// The unsigned decimal number a field holds: digits and nothing else, at
// least one. False for anything else, the empty field included.
bool field_number(const char* text, unsigned long* value) {
  if (text == nullptr || *text == '\0') return false;
  unsigned long n = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    if (n < NUMBER_CEILING) n = n * 10 + static_cast<unsigned long>(*c - '0');
  }
  *value = n;
  return true;
}

// The number in a field when it lies in [low, high].
bool field_in_range(const char* text, unsigned long low, unsigned long high, int* value) {
  unsigned long n = 0;
  if (!field_number(text, &n) || n < low || n > high) return false;
  *value = static_cast<int>(n);
  return true;
}

DateCheck failed(int message, DateField field) { return DateCheck{message, field, DateMoment{}}; }

}  // namespace

bool stamp_in_window(unsigned date, unsigned time, const DateWindow& window) {
  return earlier(window.lowerDate, window.lowerTime, date, time) &&
         earlier(date, time, window.upperDate, window.upperTime);
}

bool window_in_order(const DateWindow& window) {
  return earlier(window.lowerDate, window.lowerTime, window.upperDate, window.upperTime);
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

unsigned long full_year(unsigned long typed) { return typed < 80 ? 2000 + typed : 1900 + typed; }

int hour_of_day(int hour12, bool pm) {
  if (pm && hour12 != 12) return hour12 + 12;
  if (!pm && hour12 == 12) return 0;
  return hour12;
}

DateCheck check_date_fields(const DateFields& fields, bool second_row) {
  DateMoment moment{};
  if (!field_in_range(fields.month, 1, 12, &moment.month)) return failed(68, DateField::month);
  if (!field_in_range(fields.day, 1, 31, &moment.day)) return failed(67, DateField::day);
  unsigned long typed = 0;
  if (!field_number(fields.year, &typed) || full_year(typed) < 1980) return failed(69, DateField::year);
  moment.year = full_year(typed);

  bool hour_typed = fields.hour != nullptr && fields.hour[0] != '\0';
  bool minute_typed = fields.minute != nullptr && fields.minute[0] != '\0';
  if (hour_typed || minute_typed) {
    int hour12 = 0;
    if (!field_in_range(fields.hour, 1, 12, &hour12)) return failed(65, DateField::hour);
    if (!field_in_range(fields.minute, 0, 59, &moment.minute)) return failed(66, DateField::minute);
    if (!fields.pm && !fields.am) return failed(64, DateField::none);
    moment.hour = hour_of_day(hour12, fields.pm);
  } else if (second_row) {
    moment.hour = 23;
    moment.minute = 59;
  }
  return DateCheck{0, DateField::none, moment};
}

bool moment_in_future(const DateMoment& m) {
  dos::dosdate_t today{};
  dos::dostime_t now{};
  dos::_dos_getdate(&today);
  dos::_dos_gettime(&now);
  // Compared field by field so that years beyond a date word's reach (2108
  // and later) still come out in the future.
  const unsigned long given[] = {m.year, static_cast<unsigned long>(m.month), static_cast<unsigned long>(m.day),
                                 static_cast<unsigned long>(m.hour), static_cast<unsigned long>(m.minute)};
  const unsigned long present[] = {today.year, today.month, today.day, now.hour, now.minute};
  for (int i = 0; i < 5; ++i) {
    if (given[i] != present[i]) return given[i] > present[i];
  }
  return false;
}

DateStamp pack_date_moment(const DateMoment& m) {
  DateStamp stamp{};
  stamp.date = static_cast<std::uint16_t>(((m.year - 1980) << 9) + (static_cast<unsigned>(m.month) << 5) +
                                          static_cast<unsigned>(m.day));
  stamp.time = static_cast<std::uint16_t>((static_cast<unsigned>(m.hour) << 11) + (static_cast<unsigned>(m.minute) << 5));
  return stamp;
}
