// Fault injection across a backup of a small tree onto 360K diskettes, plain
// and compressed: for each n, the n-th write, open or create fails, or the
// diskette fills once n more bytes are written, or it is taken out before
// the n-th DOS call. Every box the run shows is answered as a user in a
// hurry would (a new blank diskette when one is asked for, otherwise Cancel,
// No or OK). After each run the status window is gone, the sources are as
// they were, and every source whose archive bit the run cleared has a
// complete, correct copy on the diskettes, as mtools reads them.
//
// CI runs a spread of a dozen values of n for each kind of fault;
// VR_FULL_SWEEP=1 runs every n.
#include <gtest/gtest.h>

#include <memory>

#include "bench/dcl/stormlib_peer.h"
#include "platform/dos/drive.h"
#include "platform/dos/services.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/backup/backup_test_util.h"
#include "tests/support/fault_sweep.h"
#include "vrlite/app/app.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

using namespace butest;
namespace fe = win::frontend;

using Kind = vrtest::Fault;

dos::detail::FaultPlan plan_for(Kind kind, long n) { return vrtest::plan_for(kind, n, 'A', 'A'); }

using Counts = vrtest::FaultCounts;
using vrtest::box_text;
using Source = SourceFile;

struct Outcome {
  bool finished = false;
  std::string log;
};

// One run of the backup with the plan set as Start is pressed.
Outcome run_once(const vrtest::TestMachine& m, const dos::detail::FaultPlan& plan, bool compress,
                 std::vector<std::string>& images, Counts* counts) {
  ui::script::Options options;
  options.hooks["faults"] = [plan](ui::script::HookContext&) {
    dos::detail::set_fault_plan(plan);
    return true;
  };
  // One hook answers every window the run brings up, as the user would, and
  // is done once the report has been closed and the dialog is back.
  auto reported = std::make_shared<bool>(false);
  options.hooks["finished"] = [&images, counts, reported](ui::script::HookContext&) {
    HWND active = fe::active_window();
    if (active == nullptr) return false;
    fe::WindowInfo info = fe::window_info(active);
    if (info.is_message_box) {
      std::string text = box_text(active);
      bool wants_disk = text.find("is full") != std::string::npos || text.find("Please insert") != std::string::npos;
      if (wants_disk && images.size() < 8) {
        std::string created;
        if (machine::insert_blank('A', "360K", &created) == 0) images.push_back(created);
      }
      for (int id : wants_disk ? std::vector<int>{IDOK} : std::vector<int>{IDCANCEL, IDNO, IDOK}) {
        HWND button = GetDlgItem(active, id);
        if (button != nullptr) {
          fe::click(button);
          break;
        }
      }
      return false;
    }
    if (info.text == "Vorlane") {  // the wrong diskette
      fe::click(GetDlgItem(active, IDC_CANCEL));
      return false;
    }
    if (info.text == "Backup Aborted" || info.text == "Backup Completed") {
      *reported = true;
      fe::click(GetDlgItem(active, IDC_BC_OK));
      return false;
    }
    bool done = *reported && statusWindow == nullptr && GetDlgItem(active, IDC_BU_SOURCES) != nullptr &&
                IsWindowEnabled(active);
    if (done && counts != nullptr) *counts = vrtest::fault_counts_now();
    return done;
  };
  std::string script =
      "timeout 5\n"
      "window \"Vorlane Lite\"\nmenu 172\nwindow \"Backup Utility\"\nclick 25\ncheck 1220 on\n" +
      std::string(compress ? "check 373 on\n" : "") + "call faults\nclick 10\ncall finished\n";
  vrtest::RunResult r = run(script, options);
  dos::detail::clear_fault_plan();
  (void)m;
  return Outcome{r.exit_code == 0, r.log};
}

// The backup copy of a source: its bytes on some diskette (plain), or its
// fragments joined across the diskettes in order and exploded (compressed).
bool has_copy(const std::vector<std::string>& images, const Source& s, bool compress) {
  std::string on_disk = s.path.substr(2);  // the tree is recreated from the root of A:
  if (!compress) {
    for (const std::string& image : images) {
      if (mtools_read(image, on_disk) == s.bytes) return true;
    }
    return false;
  }
  std::string joined;
  for (const std::string& image : images) {
    std::string part = mtools_read(image, on_disk);
    if (part != "<missing>") joined += part;
  }
  dcltest::Bytes stream;
  if (!jobtest::stream_of(joined, stream)) return false;
  if (s.bytes.empty()) {
    // StormLib refuses the stream of an empty file (its own too): ours reads it.
    dcltest::Result ours = dcltest::explode_bytes(stream);
    return ours.code == 0 && ours.out.empty();
  }
  std::vector<unsigned char> out;
  return peer::storm_explode(stream, out) == 0 && std::string(out.begin(), out.end()) == s.bytes;
}

// Runs the backup under one plan on a fresh machine and checks what it left.
void run_and_check(Kind kind, long n, bool compress, Counts* counts = nullptr) {
  SCOPED_TRACE(std::string(compress ? "compressed, " : "plain, ") + vrtest::name_of(kind) + " at " + std::to_string(n));
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  std::string first;
  ASSERT_EQ(machine::insert_blank('A', "360K", &first), 0);
  std::vector<std::string> images = {first};
  std::vector<Source> sources = small_tree();
  for (const Source& s : sources) put(s.path, s.bytes);
  settings(m, "A:\\", {"C:\\DATA"});

  dos::detail::FaultPlan plan = counts != nullptr ? vrtest::counting_plan('A') : plan_for(kind, n);
  Outcome outcome = run_once(m, plan, compress, images, counts);
  ASSERT_TRUE(outcome.finished) << outcome.log;
  EXPECT_EQ(statusWindow, nullptr);
  for (const Source& s : sources) {
    SCOPED_TRACE(s.path);
    EXPECT_TRUE(read_dos(s.path) == s.bytes) << "the source changed";
    if (!archived(s.path)) {
      EXPECT_TRUE(has_copy(images, s, compress)) << "marked backed up without a copy";
    }
  }
  for (const std::string& image : images) {
    EXPECT_TRUE(vrtest::fsck_clean(image));
  }
}

void sweep(bool compress) {
  Counts counts;
  run_and_check(Kind::write, 0, compress, &counts);
  ASSERT_GT(counts.writes, 0);
  ASSERT_GT(counts.calls, 0);
  for (Kind kind : {Kind::write, Kind::open, Kind::create, Kind::full, Kind::eject}) {
    for (long n : vrtest::values_for(kind, counts)) {
      run_and_check(kind, n, compress);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(BackupFaults, PlainBackupLosesNothingWhateverFails) { sweep(false); }

TEST(BackupFaults, CompressedBackupLosesNothingWhateverFails) { sweep(true); }

}  // namespace
