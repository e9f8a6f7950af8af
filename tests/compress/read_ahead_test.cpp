// compress_file writing the output made ahead (read_ahead), by the worker or
// by the caller itself while the worker is behind, gives the job what
// imploding there and then gives it: the same output, the same counts, and,
// when a write fails or the disk fills half-way, the same failure with the
// same bytes counted.
#include <gtest/gtest.h>

#include "platform/dos/drive.h"
#include "tests/compress/compress_test_util.h"
#include "tests/compress/job_program.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/compress/read_ahead.h"

namespace jobtest {
namespace {

const char* const SOURCE = "C:\\DATA\\FILE.BIN";
const char* const OUTPUT = "C:\\BACKUP\\DATA\\FILE.BIN";

struct Outcome {
  int result = 0;
  std::uint32_t compressed = 0;  // compressed_total's growth
  std::uint32_t copied = 0;      // bytes_copied
  short full = 0;                // out_of_space
  std::string output;            // what is left at OUTPUT ("<missing>")
  bool replayed = false;         // the output made ahead was taken
};

// How the file is compressed: at its turn, or ahead by the worker, or ahead
// by the caller itself while the worker is held.
enum class Ahead { no, by_worker, by_caller };

// One compress_file of the source handed over open, from the output made
// ahead when there is one, under the fault plan.
Outcome compress_once(const vrtest::TestMachine& m, Ahead mode, const dos::detail::FaultPlan& faults) {
  Outcome o;
  const bool ahead = mode != Ahead::no;
  read_ahead::hold_worker(mode == Ahead::by_caller);
  if (ahead) read_ahead::start(SOURCE, 7);
  if (mode == Ahead::by_worker) read_ahead::wait_for_worker();
  int handle = dos::_open(SOURCE, dos::_O_RDONLY | dos::_O_BINARY);
  unsigned date = 0, time = 0;
  dos::_dos_getftime(handle, &date, &time);
  const std::uint32_t stamp = date << 16 | time;
  std::shared_ptr<ReadAhead> taken =
      ahead ? read_ahead::take(7, SOURCE, static_cast<std::uint32_t>(dos::_filelength(handle)), stamp) : nullptr;
  o.replayed = taken != nullptr;
  const OpenSource open{handle, stamp, false, taken.get()};
  compressionJob.compressed_total = 0;
  out_of_space = 0;
  dos::detail::set_fault_plan(faults);
  o.result = compress_file(SOURCE, OUTPUT, dos::_A_ARCH, 0, &open);
  dos::detail::clear_fault_plan();
  read_ahead::drop(taken);
  read_ahead::hold_worker(false);
  o.compressed = compressionJob.compressed_total;
  o.copied = compressionJob.bytes_copied;
  o.full = out_of_space;
  o.output = m.exists(OUTPUT) ? m.read(OUTPUT) : "<missing>";
  return o;
}

TEST(CompressReadAhead, TheWorkersOutputGivesTheJobWhatImplodingThereGives) {
  struct Case {
    const char* name;
    dos::detail::FaultPlan faults;
    const char* message;  // shown by each of the two runs, or null
  };
  const Case cases[] = {
      {"whole", {}, nullptr},
      {"the first flush fails", fault_plan([](auto& p) { p.fail_write = 2; }), "File error writing"},
      {"the third flush fails", fault_plan([](auto& p) { p.fail_write = 4; }), "File error writing"},
      {"the disk fills in the second flush", fault_plan([](auto& p) { p.full_drive = 'C', p.full_after = 40000; }),
       nullptr},
      {"the disk fills in the last flush", fault_plan([](auto& p) { p.full_drive = 'C', p.full_after = 150000; }),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    // About 170000 bytes of output: some six flushes of the job's buffer.
    Bytes data = dcltest::random_bytes(120000, 3);
    Bytes text = dcltest::text_bytes(130000, 4);
    data.insert(data.end(), text.begin(), text.end());
    put_source(m, SOURCE, data);
    std::string answers;
    if (c.message != nullptr)
      for (int i = 0; i < 3; ++i) answers += "msgbox '" + std::string(c.message) + "'\nclick \"OK\"\n";
    const Ahead modes[] = {Ahead::no, Ahead::by_worker, Ahead::by_caller};
    Outcome outcomes[3];
    vrtest::RunResult r = run_job(answers + "end 0", [&] {
      ASSERT_EQ(alloc_job_buffers(), 1);
      dos::_mkdir("C:\\BACKUP");
      dos::_mkdir("C:\\BACKUP\\DATA");
      for (int i = 0; i < 3; ++i) outcomes[i] = compress_once(m, modes[i], c.faults);
      free_job_buffers();
    });
    ASSERT_EQ(r.exit_code, 0) << r.log;
    for (int i = 1; i < 3; ++i) {
      SCOPED_TRACE(modes[i] == Ahead::by_worker ? "by the worker" : "by the caller");
      EXPECT_TRUE(outcomes[i].replayed);
      EXPECT_EQ(outcomes[i].result, outcomes[0].result);
      EXPECT_EQ(outcomes[i].compressed, outcomes[0].compressed);
      EXPECT_EQ(outcomes[i].copied, outcomes[0].copied);
      EXPECT_EQ(outcomes[i].full, outcomes[0].full);
      EXPECT_TRUE(outcomes[i].output == outcomes[0].output);
    }
  }
}

}  // namespace
}  // namespace jobtest
