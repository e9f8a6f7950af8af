// Fault injection across a move of a small tree onto 360K diskettes (two are
// needed): for each n, the n-th open, create, read or write fails, or the
// diskette fills once n more bytes are written, or it is taken out before
// the n-th DOS call. Every box the move shows is answered as a user in a
// hurry would (a new blank diskette when one is asked for, otherwise Cancel,
// No or OK). After each run the status window is gone and nothing is lost:
// every source file still exists unchanged, or a complete copy of it is on
// one of the diskettes (as mtools reads them), and every diskette is sound.
//
// CI runs a spread of a dozen values of n for each kind of fault;
// VR_FULL_SWEEP=1 runs every n (tests/support/fault_sweep.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/dos/drive.h"
#include "platform/dos/services.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/move/move_test_util.h"
#include "tests/support/fault_sweep.h"
#include "vrlite/app/app.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

using namespace movetest;
using Kind = vrtest::Fault;
using Counts = vrtest::FaultCounts;
using Source = SourceFile;
using vrtest::box_text;
namespace fe = win::frontend;

// One move of C:\DATA onto A:\ with the plan set as Start is pressed; true
// when the run came back to the dialog.
bool run_once(const dos::detail::FaultPlan& plan, bool verify, std::vector<std::string>& images, Counts* counts,
              std::string& log) {
  ui::script::Options options;
  options.hooks["faults"] = [plan, verify](ui::script::HookContext&) {
    dos::_dos_setverify(verify ? 1 : 0);
    dos::detail::set_fault_plan(plan);
    return true;
  };
  // Some box always comes first (the confirmation, or why the move cannot
  // start); the run is over when the dialog is idle again after it.
  auto answered = std::make_shared<bool>(false);
  options.hooks["finished"] = [&images, counts, answered](ui::script::HookContext&) {
    HWND active = fe::active_window();
    if (active == nullptr) return false;
    fe::WindowInfo info = fe::window_info(active);
    if (info.is_message_box) {
      std::string text = box_text(active);
      bool wants_disk =
          text.find("insufficient disk space") != std::string::npos || text.find("is not ready") != std::string::npos;
      // A medium that stays full would be asked about for ever: after a
      // few diskettes the user gives up.
      if (wants_disk && images.size() >= 6) wants_disk = false;
      if (wants_disk) {
        std::string created;
        if (machine::insert_blank('A', "360K", &created) == 0) images.push_back(created);
      }
      // The confirmation before the move is the one question answered Yes.
      bool confirm = text.find("Do you want to copy and delete all files") == 0;
      std::vector<int> order = confirm      ? std::vector<int>{IDYES}
                               : wants_disk ? std::vector<int>{IDOK, IDRETRY}
                                            : std::vector<int>{IDCANCEL, IDNO, IDOK};
      for (int id : order) {
        HWND button = GetDlgItem(active, id);
        if (button != nullptr) {
          fe::click(button);
          break;
        }
      }
      *answered = true;
      return false;
    }
    if (info.text == "Move Aborted" || info.text == "Move Complete") {
      fe::click(GetDlgItem(active, IDC_RC_OK));
      return false;
    }
    bool done = *answered && statusWindow == nullptr && info.text == "Move Utility" && IsWindowEnabled(active);
    if (done && counts != nullptr) *counts = vrtest::fault_counts_now();
    return done;
  };
  std::string script = "timeout 5\n" + start_move("C:\\DATA", "A:\\");
  script.replace(script.find("click \"Start\""), 13, "call faults\nclick \"Start\"");
  vrtest::RunResult r = run(script + "call finished\n", options);
  dos::detail::clear_fault_plan();
  dos::_dos_setverify(0);
  log = r.log;
  return r.exit_code == 0;
}

void run_and_check(Kind kind, long n, bool verify, Counts* counts = nullptr) {
  SCOPED_TRACE(std::string(vrtest::name_of(kind)) + " at " + std::to_string(n) +
               (verify ? " with the verify flag" : ""));
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  std::string first;
  ASSERT_EQ(machine::insert_blank('A', "360K", &first), 0);
  std::vector<std::string> images = {first};
  std::vector<Source> sources = small_tree();
  for (const Source& s : sources) put(s.path, s.bytes);

  dos::detail::FaultPlan plan = vrtest::plan_for(kind, n, 'A', 'A');
  if (counts != nullptr) {
    plan = vrtest::counting_plan('A');
  }
  std::string log;
  ASSERT_TRUE(run_once(plan, verify, images, counts, log)) << log;
  EXPECT_EQ(statusWindow, nullptr);
  for (const Source& s : sources) {
    SCOPED_TRACE(s.path);
    std::string now = read_dos(s.path);
    if (now == "<missing>") {
      bool copied = false;
      for (const std::string& image : images) copied = copied || mtools_read(image, s.path.substr(2)) == s.bytes;
      EXPECT_TRUE(copied) << "gone from the source without a complete copy";
    } else {
      EXPECT_TRUE(now == s.bytes) << "the source changed";
    }
  }
  for (const std::string& image : images) EXPECT_TRUE(vrtest::fsck_clean(image));
}

// Each kind of fault at the spread of n a clean run gives it; the clean
// run's counts in *clean.
void sweep(const std::vector<Kind>& kinds, bool verify, Counts* clean = nullptr) {
  Counts counts;
  run_and_check(Kind::write, 0, verify, &counts);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_GT(counts.writes, 0);
  ASSERT_GT(counts.reads, 0);
  ASSERT_GT(counts.opens, 0);
  ASSERT_GT(counts.creates, 0);
  if (clean != nullptr) *clean = counts;
  for (Kind kind : kinds) {
    for (long n : vrtest::values_for(kind, counts)) {
      run_and_check(kind, n, verify);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(MoveFaults, AMoveOntoDiskettesLosesNothingWhateverFails) {
  sweep({Kind::open, Kind::create, Kind::read, Kind::write, Kind::full, Kind::eject}, false);
}

// With the DOS verify flag on, each copy is read back before its source goes
// (the reads of a clean move double), and a read that fails there keeps the
// source.
TEST(MoveFaults, WithTheVerifyFlagOnEachCopyIsReadBackFirst) {
  Counts plain, verified;
  run_and_check(Kind::write, 0, false, &plain);
  sweep({Kind::read, Kind::open}, true, &verified);
  EXPECT_GE(verified.reads, 2 * plain.reads - 2);
}

}  // namespace
