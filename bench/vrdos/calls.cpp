// What the DOS services add to a drive call: the same operations through the
// services (path resolution, handle table, guard, search snapshots) and
// straight on the drive interface, side by side in one run, with the ratio.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/dos/mem_drive.h"

namespace {

using Clock = std::chrono::steady_clock;

// Average nanoseconds per call in the fastest of five rounds of n calls. Taking the minimum drops
// rounds slowed by other load or by cold caches.
template <class F>
double ns_per(int n, F&& f) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    auto t = Clock::now();
    for (int i = 0; i < n; ++i) f(i);
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - t).count() / n;
    if (ns < best) best = ns;
  }
  return best;
}

}  // namespace

int main() {
  using namespace dos::detail;
  // Kept as a shared pointer so that the direct measurements work on the same drive object, and
  // the same files, that the services reach through C:.
  auto drive = std::make_shared<memdrive::MemDrive>();
  mount('C', drive);
  reset_state('C', "C:\\");
  dos::_mkdir("C:\\DATA");
  for (int i = 0; i < 20; ++i) {
    int h = -1;
    unsigned done = 0;
    std::string name = "C:\\DATA\\FILE" + std::to_string(i) + ".TXT";
    dos::_dos_creat(name.c_str(), 0, &h);
    dos::_dos_write(h, "0123456789abcdef", 16, &done);
    dos::_dos_close(h);
  }
  char buf[64];
  const int n = 20000;
  // The timings run while this array is initialised, in written order: services first, then the
  // drive, row by row.
  struct Row {
    const char* what;
    double ours, direct;
  } rows[] = {
      {"open, read 16 bytes, close",
       ns_per(n, [&](int) {
         int h = -1;
         unsigned done = 0;
         dos::_dos_open("C:\\DATA\\FILE7.TXT", 0, &h);
         dos::_dos_read(h, buf, 16, &done);
         dos::_dos_close(h);
       }),
       ns_per(n, [&](int) {
         std::unique_ptr<DriveFile> f;
         std::uint32_t done = 0;
         // check_ready is called before the open and again before the read, so its cost counts on
         // the drive side too; the path comes already split into components.
         drive->check_ready();
         drive->open({"DATA", "FILE7.TXT"}, 0, f);
         drive->check_ready();
         f->read(0, buf, 16, &done);
         f->close();
       })},
      {"attributes by path",
       ns_per(n, [&](int) {
         unsigned a = 0;
         dos::_dos_getfileattr("C:\\DATA\\FILE7.TXT", &a);
       }),
       ns_per(n, [&](int) {
         Entry e;
         drive->check_ready();
         drive->stat({"DATA", "FILE7.TXT"}, e);
       })},
      {"find first/next over 22 entries",
       ns_per(n / 10, [&](int) {
         // One call here is a whole enumeration, ended by the first non-zero result, hence 2,000
         // calls a round instead of 20,000 and a time per listing, not per entry.
         dos::find_t f;
         for (unsigned r = dos::_dos_findfirst("C:\\DATA\\*.*", dos::_A_SUBDIR, &f); r == 0; r = dos::_dos_findnext(&f)) {
         }
       }),
       ns_per(n / 10, [&](int) {
         std::vector<Entry> all;
         drive->check_ready();
         drive->list({"DATA"}, all);
       })},
  };
  std::printf("%-34s %12s %12s %7s\n", "per call (best of 5)", "services ns", "drive ns", "ratio");
  // A ratio of 1.50 means, for example, 300 ns through the services against 200 ns on the drive.
  for (const Row& r : rows) std::printf("%-34s %12.0f %12.0f %7.2f\n", r.what, r.ours, r.direct, r.ours / r.direct);
  reset_state('C', "");
  unmount_all();
  return 0;
}
