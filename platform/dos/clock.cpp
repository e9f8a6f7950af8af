// The system date and time (the host's local time, or the machine's own clock
// when one was set) and the tick count.
#include <atomic>
#include <chrono>
#include <ctime>
#include <sys/time.h>

#include "platform/dos/drive.h"
#include "platform/dos/services.h"
#include "platform/dos/winfile.h"

namespace dos {

namespace {
struct Now {
  std::tm tm;
  long usec;
};

// Seconds the machine's clock is ahead of the host's (0: the host's time).
std::atomic<long long> clockOffset{0};

Now now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  Now n{};
  time_t t = static_cast<time_t>(tv.tv_sec + clockOffset.load());
  localtime_r(&t, &n.tm);
  n.usec = tv.tv_usec;
  return n;
}

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}
}  // namespace

namespace detail {

bool valid_clock(const ClockSetting& m) {
  return m.year >= 1980 && m.year <= 2107 && m.month >= 1 && m.month <= 12 && m.day >= 1 &&
         m.day <= days_in_month(m.year, m.month) && m.hour >= 0 && m.hour <= 23 && m.minute >= 0 && m.minute <= 59 &&
         m.second >= 0 && m.second <= 59;
}

bool set_clock(const ClockSetting& m) {
  if (!valid_clock(m)) return false;
  std::tm tm{};
  tm.tm_year = m.year - 1900;
  tm.tm_mon = m.month - 1;
  tm.tm_mday = m.day;
  tm.tm_hour = m.hour;
  tm.tm_min = m.minute;
  tm.tm_sec = m.second;
  tm.tm_isdst = -1;  // whatever the local rules say for that day
  time_t wanted = std::mktime(&tm);
  if (wanted == static_cast<time_t>(-1)) return false;
  timeval tv;
  gettimeofday(&tv, nullptr);
  clockOffset = static_cast<long long>(wanted) - static_cast<long long>(tv.tv_sec);
  return true;
}

void clear_clock() { clockOffset = 0; }

}  // namespace detail

void _dos_getdate(dosdate_t* date) {
  detail::begin_call();
  Now n = now();
  date->day = static_cast<unsigned char>(n.tm.tm_mday);
  date->month = static_cast<unsigned char>(n.tm.tm_mon + 1);
  date->year = static_cast<unsigned short>(n.tm.tm_year + 1900);
  date->dayofweek = static_cast<unsigned char>(n.tm.tm_wday);
}

void _dos_gettime(dostime_t* time) {
  detail::begin_call();
  Now n = now();
  time->hour = static_cast<unsigned char>(n.tm.tm_hour);
  time->minute = static_cast<unsigned char>(n.tm.tm_min);
  time->second = static_cast<unsigned char>(n.tm.tm_sec);
  time->hsecond = static_cast<unsigned char>(n.usec / 10000);
}

}  // namespace dos

// Milliseconds since the system started, wrapping at 2^32 as on Windows.
DWORD GetTickCount() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
