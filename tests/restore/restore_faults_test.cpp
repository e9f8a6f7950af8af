// Fault injection across a restore of a small set of three 360K diskettes
// (plain copies, compressed files, a plain file cut from diskette 1 to 2
// and a compressed one cut from diskette 2 to 3) into a folder that holds
// older copies of some of them: for each n, the n-th read, write or create
// fails, the target disk fills once n more bytes are written, or the
// diskette is taken out before the n-th DOS call. Every box the run shows is
// answered as a user would (the diskette asked for, the next one while there
// is one, otherwise OK, Cancel or No).
//
// After each run: the program is back at the Restore dialog; no temporary
// or partial file is left in the target; an older copy is never lost (it is
// either still there or replaced by the whole new one); every file the run
// reported restored is complete and no other file changed; the diskettes
// are as they were, and fsck clean.
//
// CI runs a spread of about a dozen values of n for each kind of fault;
// VR_FULL_SWEEP=1 runs every n.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/dos/drive.h"
#include "platform/dos/services.h"
#include "tests/compress/compress_test_util.h"
#include "tests/restore/restore_test_util.h"
#include "tests/support/fault_sweep.h"

namespace resttest {
namespace {

using vrtest::Fault;

// The set: what each diskette holds, and what the restore gives.
struct Set {
  std::vector<Files> diskettes;
  Files restored;  // below C:\RESTORE
  Files older;     // the older copies the target holds before
};

Set small_set() {
  std::string big = noise(300000, 1);
  std::string cbig = noise(250000, 2);
  std::string packed_cbig = compressed(cbig);
  File a{"\\DATA\\A.TXT", "a plain copy\r\n"};
  File p{"\\DATA\\P.TXT", text(60000, 3), BACKUP_DATE, BACKUP_TIME, dos::_A_ARCH | dos::_A_HIDDEN};
  File c{"\\DATA\\SUB\\C.TXT", text(30000, 4)};
  File d{"\\DATA\\D.TXT", "on the last diskette\r\n", BACKUP_DATE, BACKUP_TIME, dos::_A_RDONLY};
  File p_stored = p;
  p_stored.bytes = compressed(p.bytes);
  Set set;
  set.diskettes = {
      {marker(1, {entry("\\DATA\\BIG.DAT", 1, 2)}), a, p_stored, File{"\\DATA\\BIG.DAT", big.substr(0, 200000)}},
      {marker(2, {entry("\\DATA\\BIG.DAT", 1, 0), entry("\\DATA\\CBIG.BIN", 2, 3)}),
       File{"\\DATA\\BIG.DAT", big.substr(200000)}, c, File{"\\DATA\\CBIG.BIN", packed_cbig.substr(0, 150000)}},
      {marker(3, {entry("\\DATA\\CBIG.BIN", 2, 0)}), File{"\\DATA\\CBIG.BIN", packed_cbig.substr(150000)}, d},
  };
  set.restored = {a, p, File{"\\DATA\\BIG.DAT", big}, c, File{"\\DATA\\CBIG.BIN", cbig}, d};
  set.older = {{"\\DATA\\A.TXT", "older a", OLDER_DATE},
               {"\\DATA\\BIG.DAT", "older big", OLDER_DATE},
               {"\\DATA\\CBIG.BIN", "older cbig", OLDER_DATE, BACKUP_TIME, dos::_A_RDONLY}};
  return set;
}

std::string host_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Counts {
  long calls = 0, creates = 0, reads = 0, writes = 0;
  long bytes = 0;
};

class RestoreFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine_.ok()) << machine_.error();
    for (std::size_t i = 0; i < set_.diskettes.size(); ++i) {
      std::string pristine = image_path(machine_, "SET" + std::to_string(i + 1) + ".ORG");
      ASSERT_TRUE(make_image(pristine, "360", set_.diskettes[i]));
      pristine_.push_back(pristine);
      images_.push_back(image_path(machine_, "DISK" + std::to_string(i + 1) + ".IMG"));
    }
  }

  // One restore under the plan, from fresh diskettes into a target holding
  // the older copies; then the checks. With counts, no fault fires and the
  // run's DOS calls are counted.
  void run_and_check(Fault kind, long n, Counts* counts = nullptr) {
    SCOPED_TRACE(std::string(vrtest::name_of(kind)) + " at " + std::to_string(n));
    for (std::size_t i = 0; i < images_.size(); ++i) {
      std::filesystem::copy_file(pristine_[i], images_[i], std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(machine_.host_path("C:\\RESTORE"));
    put_files(machine_, "C:\\RESTORE", set_.older);
    auto pilot = std::make_shared<Pilot>();
    pilot->images = images_;
    pilot->insert(1);

    dos::detail::FaultPlan plan = vrtest::plan_for(kind, n, 'C', 'A');
    if (counts != nullptr) {
      // Faults that never fire, so that the calls are counted.
      plan = dos::detail::FaultPlan{};
      plan.fail_read = plan.fail_write = plan.fail_create = 1L << 30;
      plan.full_drive = 'C';
      plan.full_after = 1ull << 40;
    }
    ui::script::Options options;
    options.hooks["pilot"] = pilot_hook(pilot);
    options.hooks["faults"] = [plan](ui::script::HookContext&) {
      dos::detail::set_fault_plan(plan);
      return true;
    };
    options.hooks["count"] = [counts](ui::script::HookContext&) {
      const dos::detail::FaultCounters& f = dos::detail::state().faults;
      if (counts != nullptr) {
        *counts = Counts{f.calls, f.creates, f.reads, f.writes, static_cast<long>(f.written_on_full_drive)};
      }
      dos::detail::clear_fault_plan();
      return true;
    };
    std::string script = std::string(OPEN_RESTORE) +
                         "  timeout 5\n  click \"User Defined...\"\n  type 347 'A:\\'\n  type 348 'C:\\RESTORE'\n"
                         "  call faults\n  click \"Start\"\n  call pilot\n  call count\n" + CLOSE_RESTORE;
    vrtest::RunResult r = run_vrlite(script, options);
    dos::detail::clear_fault_plan();
    ASSERT_EQ(r.exit_code, 0) << r.log;
    ASSERT_EQ(pilot->reports.size(), 1u);
    check(pilot->reports[0], counts == nullptr);
  }

  void check(const Pilot::Report& report, bool faulty) {
    std::map<std::string, File> target = dos_tree("C:\\RESTORE");
    std::map<std::string, const File*> older, restored;
    for (const File& f : set_.older) older[f.path] = &f;
    for (const File& f : set_.restored) restored[f.path] = &f;
    std::set<std::string> complete;
    for (const auto& [path, got] : target) {
      SCOPED_TRACE(path);
      auto whole = restored.find(path);
      ASSERT_NE(whole, restored.end()) << "a file the backup does not hold (a temporary one?)";
      if (got.bytes == whole->second->bytes) {
        EXPECT_EQ(got.date, whole->second->date);
        EXPECT_EQ(got.time, whole->second->time);
        EXPECT_EQ(got.attributes, whole->second->attributes);
        complete.insert(path.substr(path.rfind('\\') + 1));
        continue;
      }
      auto kept = older.find(path);
      ASSERT_NE(kept, older.end()) << "a partial file";
      EXPECT_EQ(got.bytes, kept->second->bytes) << "a partial file over the older one";
    }
    for (const File& f : set_.older) EXPECT_TRUE(target.count(f.path)) << f.path << ": the older copy is lost";
    // What was reported restored is what is complete, and the other way round.
    EXPECT_EQ(report.files, std::to_string(complete.size()));
    EXPECT_EQ(std::set<std::string>(report.listed.begin(), report.listed.end()), complete);
    if (!faulty) {
      EXPECT_EQ(complete.size(), set_.restored.size()) << "a clean run restores everything";
    }
    for (std::size_t i = 0; i < images_.size(); ++i) {
      // A diskette the run did not write to is as it was; one it did write
      // to (the archive bit of a file left for a later restore) must still
      // be whole.
      if (host_bytes(images_[i]) == host_bytes(pristine_[i])) continue;
      EXPECT_TRUE(vrtest::fsck_clean(images_[i]));
      for (const File& f : set_.diskettes[i]) {
        EXPECT_TRUE(jobtest::mtools_read(images_[i], f.path) == f.bytes) << "diskette " << i + 1 << " " << f.path;
      }
    }
  }

  vrtest::TestMachine machine_{vrtest::no_diskette()};
  Set set_ = small_set();
  std::vector<std::string> pristine_, images_;
};

TEST_F(RestoreFaults, NothingIsLostWhateverFails) {
  Counts counts;
  run_and_check(Fault::write, 0, &counts);
  ASSERT_GT(counts.writes, 0);
  ASSERT_GT(counts.reads, 0);
  for (Fault kind : {Fault::read, Fault::write, Fault::create, Fault::full, Fault::eject}) {
    long most = kind == Fault::read     ? counts.reads
                : kind == Fault::write  ? counts.writes
                : kind == Fault::create ? counts.creates
                : kind == Fault::full   ? counts.bytes
                                        : counts.calls;
    std::vector<long> values = vrtest::sweep_values(most);
    if (kind == Fault::full && values.size() > 200) {
      // Bytes: every 4096th is plenty even for the full sweep.
      std::vector<long> fewer;
      for (long n = 0; n <= most; n += 4096) fewer.push_back(n);
      values = fewer;
    }
    for (long n : values) {
      run_and_check(kind, n);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace resttest
