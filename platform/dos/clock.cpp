// The system date and time (the host's local time) and the tick count.
#include <chrono>
#include <ctime>
#include <sys/time.h>

#include "platform/dos/services.h"
#include "platform/dos/winfile.h"

namespace dos {

namespace {
struct Now {
  std::tm tm;
  long usec;
};
Now now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  Now n{};
  time_t t = tv.tv_sec;
  localtime_r(&t, &n.tm);
  n.usec = tv.tv_usec;
  return n;
}
}  // namespace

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
