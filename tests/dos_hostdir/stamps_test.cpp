// DOS date and time words of host files: local time, 2-second resolution, the
// 1980 and 2107 clamps, stamps set by path and on open files (kept at close),
// and the space a host file system shows as DOS clusters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/dos/hostdir/hostdir.h"
#include "tests/dos_hostdir/host_folder.h"

namespace {

using dos::pack_date;
using dos::pack_time;
using dos::hostdir::detail::dos_stamp_from_host;
using dos::hostdir::detail::host_time_from_dos;

// Pins the local time zone for the test; UTC+2 (no daylight saving) shows that
// local time, not UTC, is used.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

std::time_t utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

// The same stamp converted again after the zone changed follows the new zone,
// both ways, and back in the first zone it is as it was.
TEST(HostDirStamps, AChangeOfZoneChangesTheNextConversion) {
  const std::time_t host = utc(1995, 6, 15, 10, 30, 0);
  const std::uint16_t date = pack_date(1995, 6, 15), time = pack_time(10, 30, 0);
  for (int round = 0; round < 2; ++round) {
    for (auto [zone, hour] : {std::pair{"XXX-2", 12}, std::pair{"XXX+3", 7}}) {
      SCOPED_TRACE(zone);
      ZoneGuard guard(zone);
      std::uint16_t d = 0, t = 0;
      dos_stamp_from_host(host, &d, &t);
      EXPECT_EQ(d, pack_date(1995, 6, 15));
      EXPECT_EQ(t, pack_time(hour, 30, 0));
      EXPECT_EQ(host_time_from_dos(date, time), host + (10 - hour) * 3600);
    }
  }
}

TEST(HostDirStamps, HostToDosTable) {
  ZoneGuard zone("XXX-2");
  struct {
    const char* what;
    std::time_t host;
    unsigned date;
    unsigned time;
  } cases[] = {
      {"local time is UTC+2", utc(1995, 6, 15, 10, 30, 0), pack_date(1995, 6, 15), pack_time(12, 30, 0)},
      {"odd second rounds down", utc(2000, 1, 1, 0, 0, 59), pack_date(2000, 1, 1), pack_time(2, 0, 58)},
      {"even second exact", utc(2000, 1, 1, 0, 0, 58), pack_date(2000, 1, 1), pack_time(2, 0, 58)},
      {"first DOS second", utc(1979, 12, 31, 22, 0, 0), pack_date(1980, 1, 1), pack_time(0, 0, 0)},
      {"just before 1980 local", utc(1979, 12, 31, 21, 59, 59), pack_date(1980, 1, 1), pack_time(0, 0, 0)},
      {"the epoch", 0, pack_date(1980, 1, 1), pack_time(0, 0, 0)},
      {"before the epoch", -86400 * 400, pack_date(1980, 1, 1), pack_time(0, 0, 0)},
      {"last DOS day", utc(2107, 12, 31, 21, 59, 59), pack_date(2107, 12, 31), pack_time(23, 59, 58)},
      {"after 2107", utc(2108, 1, 1, 0, 0, 0), pack_date(2107, 12, 31), pack_time(23, 59, 58)},
      {"far future", utc(3000, 1, 1, 0, 0, 0), pack_date(2107, 12, 31), pack_time(23, 59, 58)},
  };
  for (const auto& c : cases) {
    std::uint16_t date = 0, time = 0;
    dos_stamp_from_host(c.host, &date, &time);
    EXPECT_EQ(date, c.date) << c.what;
    EXPECT_EQ(time, c.time) << c.what;
  }
}

// Every even second of a day, and the first of every month of a few years,
// survive the way to the host and back.
TEST(HostDirStamps, RoundTripSweep) {
  ZoneGuard zone("XXX-2");
  unsigned date = pack_date(2024, 2, 29);
  for (unsigned h = 0; h < 24; ++h)
    for (unsigned m = 0; m < 60; ++m)
      for (unsigned s = 0; s < 60; s += 2) {
        std::uint16_t d = 0, t = 0;
        dos_stamp_from_host(host_time_from_dos(date, pack_time(h, m, s)), &d, &t);
        ASSERT_EQ(d, date);
        ASSERT_EQ(t, pack_time(h, m, s));
      }
  for (unsigned year : {1980u, 1999u, 2038u, 2107u})
    for (unsigned month = 1; month <= 12; ++month) {
      std::uint16_t d = 0, t = 0;
      dos_stamp_from_host(host_time_from_dos(pack_date(year, month, 1), 0), &d, &t);
      EXPECT_EQ(d, pack_date(year, month, 1)) << year << "-" << month;
    }
}

// In a zone with daylight saving, a stamp keeps its wall-clock time whichever
// side of a change it falls on and whatever side the conversion runs on: the
// hour before and after each change, and the hour that autumn repeats.
TEST(HostDirStamps, RoundTripAcrossDaylightSaving) {
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct {
    const char* what;
    unsigned date;
    unsigned time;
    std::time_t host;
  } cases[] = {
      {"winter", pack_date(1995, 1, 15), pack_time(12, 0, 0), utc(1995, 1, 15, 11, 0, 0)},
      {"summer", pack_date(1995, 7, 15), pack_time(12, 0, 0), utc(1995, 7, 15, 10, 0, 0)},
      {"last second before spring", pack_date(2024, 3, 31), pack_time(1, 59, 58), utc(2024, 3, 31, 0, 59, 58)},
      {"first hour of summer time", pack_date(2024, 3, 31), pack_time(3, 0, 0), utc(2024, 3, 31, 1, 0, 0)},
      {"before the repeated hour", pack_date(2024, 10, 27), pack_time(1, 59, 58), utc(2024, 10, 26, 23, 59, 58)},
      {"after the repeated hour", pack_date(2024, 10, 27), pack_time(3, 0, 0), utc(2024, 10, 27, 2, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_time_from_dos(c.date, c.time), c.host) << c.what;
    std::uint16_t d = 0, t = 0;
    dos_stamp_from_host(c.host, &d, &t);
    EXPECT_EQ(d, c.date) << c.what;
    EXPECT_EQ(t, c.time) << c.what;
  }
  // The repeated hour: either instant it may mean comes back as the same words.
  for (unsigned minute : {0u, 30u, 58u}) {
    std::uint16_t d = 0, t = 0;
    dos_stamp_from_host(host_time_from_dos(pack_date(2024, 10, 27), pack_time(2, minute, 0)), &d, &t);
    EXPECT_EQ(d, pack_date(2024, 10, 27)) << minute;
    EXPECT_EQ(t, pack_time(2, minute, 0)) << minute;
  }
}

TEST(HostDirStamps, OutOfRangeWordsAreBroughtIntoRange) {
  ZoneGuard zone("UTC0");
  EXPECT_EQ(host_time_from_dos((10 << 9) | (0 << 5) | 0, 0), utc(1990, 1, 1, 0, 0, 0));
  EXPECT_EQ(host_time_from_dos((10 << 9) | (15 << 5) | 31, (31 << 11) | (63 << 5) | 31), utc(1990, 12, 31, 23, 59, 58));
}

TEST(HostDirStamps, ThroughTheDrive) {
  ZoneGuard zone("UTC0");
  hostdir_test::HostFolder folder;
  auto drive = dos::hostdir::open_folder(folder.path());
  folder.put("old.txt", "x");
  struct timespec times[2] = {{0, UTIME_OMIT}, {utc(1975, 3, 3, 3, 3, 3), 0}};
  utimensat(AT_FDCWD, folder.at("old.txt").c_str(), times, 0);
  dos::detail::Entry e;
  ASSERT_EQ(drive->stat({"OLD.TXT"}, e), 0);
  EXPECT_EQ(e.date, pack_date(1980, 1, 1));
  EXPECT_EQ(e.time, 0);

  // By path.
  ASSERT_EQ(drive->set_stamp({"OLD.TXT"}, pack_date(2001, 9, 8), pack_time(7, 6, 5)), 0);
  struct stat st {};
  stat(folder.at("old.txt").c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, utc(2001, 9, 8, 7, 6, 4));
  ASSERT_EQ(drive->stat({"OLD.TXT"}, e), 0);
  EXPECT_EQ(e.date, pack_date(2001, 9, 8));
  EXPECT_EQ(e.time, pack_time(7, 6, 4));

  // On an open file: reported at once, kept at close although written after.
  std::unique_ptr<dos::detail::DriveFile> file;
  ASSERT_EQ(drive->create({"NEW.TXT"}, 0, file), 0);
  std::uint32_t done = 0;
  file->write(0, "abc", 3, &done);
  ASSERT_EQ(file->set_stamp(pack_date(1999, 12, 31), pack_time(23, 59, 58)), 0);
  std::uint16_t d = 0, t = 0;
  ASSERT_EQ(file->get_stamp(&d, &t), 0);
  EXPECT_EQ(d, pack_date(1999, 12, 31));
  file->write(3, "def", 3, &done);
  ASSERT_EQ(file->close(), 0);
  ASSERT_EQ(drive->stat({"NEW.TXT"}, e), 0);
  EXPECT_EQ(e.date, pack_date(1999, 12, 31));
  EXPECT_EQ(e.time, pack_time(23, 59, 58));
  EXPECT_EQ(e.size, 6u);
}

TEST(HostDirSpace, ClustersBelowFourGiB) {
  using dos::hostdir::detail::dos_space;
  constexpr std::uint64_t KB = 1024, MB = 1024 * KB, GB = 1024 * MB;
  struct {
    std::uint64_t total, free;
    std::uint32_t spc, total_clusters, free_clusters;
  } cases[] = {
      {100 * MB, 40 * MB, 64, 3200, 1280},
      {65535 * 32 * KB, 10 * GB, 64, 65535, 65535},  // free never above total
      {65535 * 32 * KB + 32 * KB, 1 * GB, 128, 32768, 16384},
      {250 * GB, 80 * GB, 128, 65535, 65535},
      {0, 0, 64, 0, 0},
  };
  for (const auto& c : cases) {
    dos::detail::Space s = dos_space(c.total, c.free);
    EXPECT_EQ(s.bytes_per_sector, 512u);
    EXPECT_EQ(s.sectors_per_cluster, c.spc) << c.total;
    EXPECT_EQ(s.total_clusters, c.total_clusters) << c.total;
    EXPECT_EQ(s.free_clusters, c.free_clusters) << c.total;
    EXPECT_LT(std::uint64_t(s.total_clusters) * s.sectors_per_cluster * s.bytes_per_sector, 4 * GB);
  }
  hostdir_test::HostFolder folder;
  dos::detail::Space s;
  ASSERT_EQ(dos::hostdir::open_folder(folder.path())->space(s), 0);
  EXPECT_GT(s.total_clusters, 0u);
  EXPECT_LE(s.free_clusters, s.total_clusters);
}

}  // namespace
