// Host times to DOS date and time words and back (local time, 2-second
// resolution, years 1980 to 2107), and host sizes to the space DOS reports.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/dos/hostdir/hostdir.h"

namespace dos::hostdir::detail {
namespace {

constexpr std::uint16_t first_date = (0 << 9) | (1 << 5) | 1;          // 1980-01-01
constexpr std::uint16_t last_date = (127 << 9) | (12 << 5) | 31;       // 2107-12-31
constexpr std::uint16_t last_time = (23 << 11) | (59 << 5) | (58 / 2);  // 23:59:58

// Applying the zone's rules costs more than anything else here, and the
// files of a directory often share their stamps: each thread keeps its last
// conversion each way, with the zone (TZ) it was made in, which is what the
// C library itself reads again each time.
struct Zone {
  bool set = false;
  std::string tz;
  bool matches(const char* now) const { return now == nullptr ? !set : set && tz == now; }
  void take(const char* now) {
    set = now != nullptr;
    tz = now != nullptr ? now : "";
  }
};

struct LastToDos {
  bool known = false;
  Zone zone;
  std::time_t host = 0;
  std::uint16_t date = 0, time = 0;
};
thread_local LastToDos last_to_dos;

struct LastToHost {
  bool known = false;
  Zone zone;
  std::uint16_t date = 0, time = 0;
  std::time_t host = 0;
};
thread_local LastToHost last_to_host;

void convert_to_dos(std::time_t host, std::uint16_t* date, std::uint16_t* time);
std::time_t convert_to_host(std::uint16_t date, std::uint16_t time);

}  // namespace

void dos_stamp_from_host(std::time_t host, std::uint16_t* date, std::uint16_t* time) {
  LastToDos& last = last_to_dos;
  const char* tz = std::getenv("TZ");
  if (!last.known || last.host != host || !last.zone.matches(tz)) {
    convert_to_dos(host, &last.date, &last.time);
    last.known = true;
    last.host = host;
    last.zone.take(tz);
  }
  *date = last.date;
  *time = last.time;
}

std::time_t host_time_from_dos(std::uint16_t date, std::uint16_t time) {
  LastToHost& last = last_to_host;
  const char* tz = std::getenv("TZ");
  if (!last.known || last.date != date || last.time != time || !last.zone.matches(tz)) {
    last.host = convert_to_host(date, time);
    last.known = true;
    last.date = date;
    last.time = time;
    last.zone.take(tz);
  }
  return last.host;
}

namespace {

void convert_to_dos(std::time_t host, std::uint16_t* date, std::uint16_t* time) {
  std::tm tm{};
  bool known = localtime_r(&host, &tm) != nullptr;
  if (known ? tm.tm_year < 80 : host < 0) {
    *date = first_date;
    *time = 0;
    return;
  }
  if (!known || tm.tm_year > 207) {
    *date = last_date;
    *time = last_time;
    return;
  }
  *date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

std::time_t convert_to_host(std::uint16_t date, std::uint16_t time) {
  std::tm tm{};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = std::clamp((date >> 5) & 0x0F, 1, 12) - 1;
  tm.tm_mday = std::max(date & 0x1F, 1);
  tm.tm_hour = std::min(time >> 11, 23);
  tm.tm_min = std::min((time >> 5) & 0x3F, 59);
  tm.tm_sec = std::min((time & 0x1F) * 2, 58);
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace

dos::detail::Space dos_space(std::uint64_t total_bytes, std::uint64_t free_bytes) {
  constexpr std::uint64_t sector = 512;
  constexpr std::uint64_t max_clusters = 65535;
  std::uint64_t sectors_per_cluster = total_bytes > max_clusters * 32768 ? 128 : 64;
  std::uint64_t cluster = sector * sectors_per_cluster;
  std::uint64_t total = std::min(total_bytes / cluster, max_clusters);
  std::uint64_t avail = std::min(free_bytes / cluster, total);
  dos::detail::Space s;
  s.total_clusters = static_cast<std::uint32_t>(total);
  s.free_clusters = static_cast<std::uint32_t>(avail);
  s.sectors_per_cluster = static_cast<std::uint32_t>(sectors_per_cluster);
  s.bytes_per_sector = static_cast<std::uint32_t>(sector);
  return s;
}

}  // namespace dos::hostdir::detail
