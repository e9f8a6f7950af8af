// A compressed backup compresses the files after the one at hand on a second
// thread, from bytes read before their turns. These runs change files in
// between, while the run waits at the next-diskette prompt, and cancel it
// there: what reaches the diskettes must be what the files hold at their
// turns, with each turn's own checks, and a cancelled run leaves nothing
// behind for the next.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bench/dcl/stormlib_peer.h"
#include "platform/dos/drive.h"
#include "tests/backup/backup_test_util.h"
#include "vrlite/app/app.h"
#include "vrlite/compress/read_ahead.h"

namespace {

using namespace butest;

// The names of C:\DATA in the order the backup's search finds them.
std::vector<std::string> search_order() {
  std::vector<std::string> names;
  dos::find_t entry{};
  for (bool more = dos::_dos_findfirst("C:\\DATA\\*.*", 0x27, &entry) == 0; more;
       more = dos::_dos_findnext(&entry) == 0)
    names.push_back(entry.name);
  return names;
}

// A compressed file's contents as StormLib explodes them ("<bad>" when it
// cannot).
std::string exploded(const std::string& file) {
  dcltest::Bytes stream;
  std::vector<unsigned char> out;
  if (!jobtest::stream_of(file, stream) || peer::storm_explode(stream, out) != 0) return "<bad>";
  return std::string(out.begin(), out.end());
}

std::string text(std::size_t size, char letter) {
  std::string out;
  while (out.size() < size) out += std::string("the ledger of ") + letter + " for march\r\n";
  out.resize(size);
  return out;
}

// Six files in C:\DATA whose parts depend on where the search finds them,
// and two in C:\DATA\SUB, which the walk comes to after them: the first two
// do not compress and together overfill a 360K diskette, so that the second,
// compressed ahead, is cut across two diskettes; the run waits at the prompt
// for the second diskette with the last six read ahead.
struct Tree {
  std::vector<std::string> order;  // paths, in the walk's order
  std::vector<std::string> bytes;  // what each holds at the start
};

Tree eight_files() {
  for (const char* name : {"A.BIN", "B.BIN", "C.TXT", "D.TXT", "E.TXT", "F.TXT"})
    put(std::string("C:\\DATA\\") + name, "placeholder");
  Tree tree;
  for (const std::string& name : search_order()) tree.order.push_back("C:\\DATA\\" + name);
  tree.order.push_back("C:\\DATA\\SUB\\G.TXT");
  tree.order.push_back("C:\\DATA\\SUB\\H.TXT");
  tree.bytes = {noise(200000, 1), noise(200000, 2), text(3000, 'c'), text(4000, 'd'), text(5000, 'e'),
                text(6000, 'f'), text(2000, 'g'), text(2500, 'h')};
  for (std::size_t i = 0; i < tree.order.size(); ++i) put(tree.order[i], tree.bytes[i]);
  return tree;
}

const char* const SECOND_DISK = "msgbox \"Please insert disk #2 into drive A:.\"\n";

// A compressed backup onto two diskettes, checked options first (and the
// rest of the script after the completion report shows), calling the hook
// "change" at the prompt for the second diskette.
vrtest::RunResult run_changing_at_second_disk(const Diskettes& disks, const std::string& checks,
                                              const std::string& on_completion,
                                              const ui::script::Options& options) {
  return run(with_diskettes(start_backup("check 1220 on\ncheck 373 on\n" + checks) +
                                "msgbox \"Please insert disk #1 into drive A:.\"\nclick 1\n" + SECOND_DISK +
                                "call change\ninsert A: \"%2\"\nclick 1\nwindow \"Backup Completed\"\n" +
                                on_completion + "click 20\nwindow \"Backup Utility\"\n",
                            disks),
             options);
}

// The eight files backed up from C:\DATA onto two 360K diskettes, with
// `now` what each is to hold at its turn.
struct TwoDiskettesRun {
  vrtest::TestMachine m;
  Diskettes disks = blank_diskettes(2, "360K");
  Tree tree = eight_files();
  std::vector<std::string> now = tree.bytes;
  ui::script::Options options;

  TwoDiskettesRun() { settings(m, "A:\\", {"C:\\DATA"}); }
  bool ready() const { return m.ok() && disks.images.size() == 2 && tree.order.size() == 8; }
};

TEST(BackupReadAhead, FilesChangedBeforeTheirTurnGoAsTheyAreThen) {
  TwoDiskettesRun t;
  ASSERT_TRUE(t.ready()) << t.m.error();
  Diskettes& disks = t.disks;
  Tree& tree = t.tree;
  std::vector<std::string>& now = t.now;

  // While the second file is being cut across the diskettes: the third and
  // the one in SUB grow, the fourth gets other bytes of the same length and
  // a later stamp, the fifth a stamp before the run's date window; the
  // others stay as they were.
  t.options.hooks["change"] = [&](ui::script::HookContext&) {
    now[2] = text(7000, 'g');
    now[3] = text(4000, 'h');
    now[6] = text(9000, 'j');
    put(tree.order[2], now[2]);
    put(tree.order[6], now[6]);
    enginetest::put_file(tree.order[3], now[3], dos::_A_ARCH, dos::pack_date(1994, 3, 15), STAMP_TIME);
    enginetest::put_file(tree.order[4], now[4], dos::_A_ARCH, dos::pack_date(1993, 6, 1), STAMP_TIME);
    return true;
  };
  // Files from 3/01/1994 1:05 pm on.
  const std::string window = "type 1010 '03'\ntype 1015 '01'\ntype 1020 '94'\ntype 1025 '1'\ntype 1030 '05'\n"
                             "check 1034 on\n";
  vrtest::RunResult r = run_changing_at_second_disk(disks, window, "expect 411 \"7\"\n", t.options);
  ASSERT_EQ(r.exit_code, 0) << r.log;

  const std::string cut = tree.order[1].substr(2);
  EXPECT_NE(mtools_read(disks.image(1), cut), "<missing>");
  EXPECT_NE(mtools_read(disks.image(2), cut), "<missing>");
  EXPECT_TRUE(exploded(mtools_read(disks.image(1), cut) + mtools_read(disks.image(2), cut)) == now[1]);
  EXPECT_TRUE(exploded(mtools_read(disks.image(1), tree.order[0].substr(2))) == now[0]);
  for (std::size_t i : {2u, 3u, 5u, 6u, 7u}) {
    SCOPED_TRACE(tree.order[i]);
    EXPECT_TRUE(exploded(mtools_read(disks.image(2), tree.order[i].substr(2))) == now[i]);
    EXPECT_FALSE(archived(tree.order[i]));
  }
  // Out of the window at its turn: on neither diskette, its mark kept.
  for (int disk : {1, 2}) EXPECT_EQ(mtools_read(disks.image(disk), tree.order[4].substr(2)), "<missing>");
  EXPECT_TRUE(archived(tree.order[4]));
  for (int disk : {1, 2}) EXPECT_TRUE(vrtest::fsck_clean(disks.image(disk)));
}

// A file rewritten to the same length within the same two-second step of
// its stamp looks unchanged at its turn; when the run has waited at a prompt
// since it was read ahead, what it holds at its turn is what goes.
TEST(BackupReadAhead, AFileReadAheadBeforeALongWaitIsReadAgain) {
  TwoDiskettesRun t;
  ASSERT_TRUE(t.ready()) << t.m.error();
  t.options.hooks["change"] = [&](ui::script::HookContext&) {
    std::this_thread::sleep_for(read_ahead::MAX_AGE + std::chrono::milliseconds(200));
    t.now[5] = text(6000, 'z');
    put(t.tree.order[5], t.now[5]);  // the same length and stamp
    return true;
  };
  vrtest::RunResult r = run_changing_at_second_disk(t.disks, "", "", t.options);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(exploded(mtools_read(t.disks.image(2), t.tree.order[5].substr(2))) == t.now[5]);
}

// With the worker held, the walk compresses every file read ahead itself, as
// it does whenever the worker is behind: the diskettes get the same bytes as
// from a run where the worker compresses them, the file cut across the two
// among them.
TEST(BackupReadAhead, FilesTheWalkCompressesAheadItselfGoAsTheWorkersDo) {
  std::vector<std::string> copies[2];  // each run's files on diskettes 1 and 2
  for (int held = 0; held < 2; ++held) {
    SCOPED_TRACE(held ? "worker held" : "worker free");
    TwoDiskettesRun t;
    ASSERT_TRUE(t.ready()) << t.m.error();
    t.options.hooks["change"] = [](ui::script::HookContext&) { return true; };
    read_ahead::hold_worker(held != 0);
    vrtest::RunResult r = run_changing_at_second_disk(t.disks, "", "expect 411 \"8\"\n", t.options);
    read_ahead::hold_worker(false);
    ASSERT_EQ(r.exit_code, 0) << r.log;
    for (const std::string& path : t.tree.order)
      for (int disk : {1, 2}) copies[held].push_back(mtools_read(t.disks.image(disk), path.substr(2)));
    const std::string cut = t.tree.order[1].substr(2);
    EXPECT_TRUE(exploded(mtools_read(t.disks.image(1), cut) + mtools_read(t.disks.image(2), cut)) == t.now[1]);
  }
  ASSERT_EQ(copies[0].size(), copies[1].size());
  for (std::size_t i = 0; i < copies[0].size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(copies[0][i] == copies[1][i]);
  }
}

// Cancelled at the next-diskette prompt (the first diskette left in, then
// Cancel in the wrong-diskette dialog) with six files compressed ahead: those
// keep their marks and are nowhere, and the next backup in the same session, onto a
// fixed disk, gets every file whole.
TEST(BackupReadAhead, ACancelWithFilesCompressedAheadLeavesNothingForTheNextRun) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Diskettes disks = blank_diskettes(1, "360K");
  Tree tree = eight_files();
  ASSERT_EQ(tree.order.size(), 8u);
  settings(m, "A:\\", {"C:\\DATA"});
  vrtest::RunResult r = run(start_backup("check 1220 on\ncheck 373 on\n") +
                            "msgbox \"Please insert disk #1 into drive A:.\"\nclick 1\n" + SECOND_DISK +
                            "click 1\nwindow \"Vorlane\"\nclick 15\n"
                            "window \"Backup Aborted\"\nclick 20\nwindow \"Backup Utility\"\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_FALSE(archived(tree.order[0]));
  for (std::size_t i = 1; i < tree.order.size(); ++i) {
    SCOPED_TRACE(tree.order[i]);
    EXPECT_TRUE(archived(tree.order[i]));
    if (i > 1) {
      EXPECT_EQ(mtools_read(disks.image(1), tree.order[i].substr(2)), "<missing>");
    }
  }
  EXPECT_TRUE(vrtest::fsck_clean(disks.image(1)));

  settings(m, "C:\\BACK", {"C:\\DATA"});
  r = run(start_backup("check 1220 on\ncheck 373 on\n") +
          "window \"Backup Completed\"\nexpect 411 \"8\"\nclick 20\nwindow \"Backup Utility\"\n");
  ASSERT_EQ(r.exit_code, 0) << r.log;
  for (std::size_t i = 0; i < tree.order.size(); ++i) {
    SCOPED_TRACE(tree.order[i]);
    EXPECT_TRUE(exploded(read_dos("C:\\BACK" + tree.order[i].substr(2))) == tree.bytes[i]);
    EXPECT_FALSE(archived(tree.order[i]));
  }
}

// A fixed disk that fills while the second file is written ends the level
// there (the run then asks for room, and is cancelled): that file's partial
// copy goes, and the files compressed ahead, in the folder and below it, keep
// their marks and are not at the destination.
TEST(BackupReadAhead, AFixedDiskThatFillsLeavesNothingOfTheFilesReadAhead) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Tree tree = eight_files();
  ASSERT_EQ(tree.order.size(), 8u);
  settings(m, "C:\\BACK", {"C:\\DATA"});
  ui::script::Options options;
  options.hooks["faults"] = [](ui::script::HookContext&) {
    dos::detail::FaultPlan plan;
    plan.full_drive = 'C';
    plan.full_after = 300000;  // the first file's copy fits, the second's does not
    dos::detail::set_fault_plan(plan);
    return true;
  };
  vrtest::RunResult r = run(start_backup("check 1220 on\ncheck 373 on\ncall faults\n") +
                                "msgbox \"The disk in drive C is full.\"\nclick \"Cancel\"\n"
                                "window \"Backup Aborted\"\nexpect 411 \"1\"\nclick 20\nwindow \"Backup Utility\"\n",
                            options);
  dos::detail::clear_fault_plan();
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(exploded(read_dos("C:\\BACK" + tree.order[0].substr(2))) == tree.bytes[0]);
  EXPECT_FALSE(archived(tree.order[0]));
  for (std::size_t i = 1; i < tree.order.size(); ++i) {
    SCOPED_TRACE(tree.order[i]);
    EXPECT_EQ(read_dos("C:\\BACK" + tree.order[i].substr(2)), "<missing>");
    EXPECT_TRUE(archived(tree.order[i]));
  }
}

}  // namespace
