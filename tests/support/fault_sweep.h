// The fault sweeps of the engines' tests: one kind of fault of the DOS layer
// (the n-th open, read, write or create fails, a medium fills once n more
// bytes are written, a diskette is taken out before the n-th DOS call), the
// plan that injects it, and the values of n a sweep takes.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/services.h"
#include "platform/win/frontend.h"

namespace vrtest {

enum class Fault { open, read, write, create, full, eject };

inline const char* name_of(Fault fault) {
  switch (fault) {
    case Fault::open: return "open";
    case Fault::read: return "read";
    case Fault::write: return "write";
    case Fault::create: return "create";
    case Fault::full: return "full";
    case Fault::eject: return "eject";
  }
  return "";
}

// The plan of one fault at n: `full` fills the medium of full_drive, `eject`
// takes the diskette out of eject_drive.
inline dos::detail::FaultPlan plan_for(Fault fault, long n, char full_drive, char eject_drive) {
  dos::detail::FaultPlan plan;
  switch (fault) {
    case Fault::open: plan.fail_open = n; break;
    case Fault::read: plan.fail_read = n; break;
    case Fault::write: plan.fail_write = n; break;
    case Fault::create: plan.fail_create = n; break;
    case Fault::full:
      plan.full_drive = full_drive;
      plan.full_after = static_cast<std::uint64_t>(n);
      break;
    case Fault::eject:
      plan.eject_drive = eject_drive;
      plan.eject_before = n;
      break;
  }
  return plan;
}

// The values of n a sweep takes: every one up to `most` with VR_FULL_SWEEP=1,
// otherwise a spread of about a dozen.
inline std::vector<long> sweep_values(long most) {
  std::vector<long> values;
  const char* full = std::getenv("VR_FULL_SWEEP");
  if (full != nullptr && full[0] == '1') {
    for (long n = 1; n <= most; ++n) values.push_back(n);
    return values;
  }
  for (long n : {1L, 2L, 3L}) values.push_back(n);
  for (int i = 1; i <= 9; ++i) values.push_back(std::max(4L, most * i / 10));
  values.push_back(most);
  return values;
}

// Faults that never fire, so that a clean run counts every kind: a kind is
// counted only while a fault of its kind is pending. `full` counts the bytes
// written on full_drive.
inline dos::detail::FaultPlan counting_plan(char full_drive) {
  dos::detail::FaultPlan plan;
  plan.fail_open = plan.fail_read = plan.fail_write = plan.fail_create = 1L << 30;
  plan.full_drive = full_drive;
  plan.full_after = 1ull << 40;
  return plan;
}

// What a clean run under counting_plan did, to size a sweep.
struct FaultCounts {
  long calls = 0, opens = 0, reads = 0, writes = 0, creates = 0, bytes = 0;
};
inline FaultCounts fault_counts_now() {
  const dos::detail::FaultCounters& f = dos::detail::state().faults;
  return FaultCounts{f.calls, f.opens, f.reads, f.writes, f.creates, static_cast<long>(f.written_on_full_drive)};
}

// The values of n a sweep of one kind takes after a clean run counted
// `counts`; of the bytes of `full`, every 512th in the full sweep.
inline std::vector<long> values_for(Fault fault, const FaultCounts& counts) {
  long most = fault == Fault::open     ? counts.opens
              : fault == Fault::read   ? counts.reads
              : fault == Fault::write  ? counts.writes
              : fault == Fault::create ? counts.creates
              : fault == Fault::full   ? counts.bytes
                                       : counts.calls;
  std::vector<long> values = sweep_values(most);
  if (fault == Fault::full && values.size() > 200) {
    values.clear();
    for (long n = 0; n <= most; n += 512) values.push_back(n);
  }
  return values;
}

// The text of a message box that a run shows.
inline std::string box_text(HWND box) {
  for (const win::frontend::WindowInfo& w : win::frontend::window_tree()) {
    if (w.parent == box && w.class_name == "STATIC" && !w.text.empty()) return w.text;
  }
  return "";
}

}  // namespace vrtest
