// compress_file on a fixed disk: what it writes (checked by StormLib's
// explode and ours), the stamp and attributes it gives, and each way it fails
// without leaving an output behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "bench/dcl/stormlib_peer.h"
#include "platform/dos/drive.h"
#include "platform/dos/services.h"
#include "tests/compress/compress_test_util.h"
#include "tests/compress/job_program.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/fs/pump.h"

namespace jobtest {
namespace {

const char* const SOURCE = "C:\\DATA\\FILE.BIN";
const char* const OUTPUT = "C:\\BACKUP\\DATA\\FILE.BIN";

// compress_file with the run's buffers held around it; a fault plan, when
// given, starts counting just before the call.
int compress_one(const char* source, const char* dest, unsigned attributes,
                 const dos::detail::FaultPlan* faults = nullptr) {
  if (alloc_job_buffers() != 1) return 0;
  if (faults != nullptr) dos::detail::set_fault_plan(*faults);
  int result = compress_file(source, dest, attributes, 0);
  dos::detail::clear_fault_plan();
  free_job_buffers();
  return result;
}

TEST(CompressJob, WritesTheSignatureAndAStreamThatStormLibExplodes) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  const std::vector<Sample> cases = samples();
  struct Outcome {
    int result;
    std::string bytes_copied;
    std::uint32_t compressed;
  };
  std::vector<Outcome> outcomes;
  vrtest::RunResult r = run_job("end 0", [&] {
    for (const Sample& c : cases) {
      put_source(m, SOURCE, c.data, c.attributes);
      compressionJob.compressed_total = 0;
      int result = compress_one(SOURCE, OUTPUT, c.attributes);
      outcomes.push_back({result, status_text(337), compressionJob.compressed_total});
      dos::_dos_setfileattr(SOURCE, dos::_A_NORMAL);
      std::string kept = std::string("C:\\BACKUP\\") + std::to_string(outcomes.size()) + ".CMP";
      dos::_dos_setfileattr(OUTPUT, dos::_A_NORMAL);
      dos::rename(OUTPUT, kept.c_str());
      dos::_dos_setfileattr(kept.c_str(), c.attributes);
    }
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  ASSERT_EQ(outcomes.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Sample& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string kept = std::string("C:\\BACKUP\\") + std::to_string(i + 1) + ".CMP";
    EXPECT_EQ(outcomes[i].result, 1);
    EXPECT_EQ(outcomes[i].bytes_copied, c.data.empty() ? "" : std::to_string(c.data.size()));
    FileFacts f = facts(kept);
    EXPECT_EQ(f.date, SOURCE_DATE);
    EXPECT_EQ(f.time, SOURCE_TIME);
    EXPECT_EQ(f.attributes, c.attributes);
    EXPECT_EQ(outcomes[i].compressed + SIGNATURE_SIZE, f.size);
    Bytes stream;
    ASSERT_TRUE(stream_of(m.read(kept), stream));
    EXPECT_EQ(stream[0], 0) << "binary literals";
    EXPECT_EQ(stream[1], 4) << "a dictionary of 1024 bytes";
    dcltest::Result ours = dcltest::explode_bytes(stream);
    EXPECT_EQ(ours.code, dcl::CMP_NO_ERROR);
    EXPECT_TRUE(ours.out == c.data);
    if (c.data.empty()) continue;  // StormLib refuses a stream this short, even its own
    Bytes theirs;
    EXPECT_EQ(peer::storm_explode(stream, theirs), 0u);
    EXPECT_TRUE(theirs == c.data);
  }
}

// A file costs one read per 32767 bytes of source and one write per output
// buffer (the library hands over about a kilobyte at a time, so a buffer goes
// out a little short of full), besides the signature.
TEST(CompressJob, ReadsAndWritesInBlocksOfTheJobBuffers) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Bytes data = dcltest::random_bytes(1 << 20, 6);
  put_source(m, SOURCE, data);
  dos::detail::FaultPlan counting;  // faults that never fire, so that the calls are counted
  counting.fail_read = counting.fail_write = 1L << 40;
  long reads = 0, writes = 0;
  vrtest::RunResult r = run_job("end 0", [&] {
    ASSERT_EQ(alloc_job_buffers(), 1);
    dos::detail::set_fault_plan(counting);
    EXPECT_EQ(compress_file(SOURCE, OUTPUT, dos::_A_ARCH, 0), 1);
    reads = dos::detail::state().faults.reads;
    writes = dos::detail::state().faults.writes;
    dos::detail::clear_fault_plan();
    free_job_buffers();
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  long compressed = static_cast<long>(m.read(OUTPUT).size() - SIGNATURE_SIZE);
  EXPECT_LE(reads, static_cast<long>(data.size()) / 32767 + 2);
  EXPECT_LE(writes, 1 + compressed / (32767 - 1100) + 1);
}

// A read that comes back short ends the source: it is not asked again, and
// nothing of a file whose length is at or next to a multiple of the buffer is
// lost or repeated.
TEST(CompressJob, AShortReadEndsTheSourceWithoutAnotherRead) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  for (std::size_t size : {0ul, 1ul, 32766ul, 32767ul, 32768ul, 3ul * 32767, 100000ul}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    Bytes data = dcltest::random_bytes(size, 11);
    put_source(m, SOURCE, data);
    dos::detail::FaultPlan counting;
    counting.fail_read = 1L << 40;
    long reads = -1;
    vrtest::RunResult r = run_job("end 0", [&] {
      ASSERT_EQ(alloc_job_buffers(), 1);
      dos::detail::set_fault_plan(counting);
      EXPECT_EQ(compress_file(SOURCE, OUTPUT, dos::_A_ARCH, 0), 1);
      reads = dos::detail::state().faults.reads;
      dos::detail::clear_fault_plan();
      free_job_buffers();
    });
    ASSERT_EQ(r.exit_code, 0) << r.log;
    // Every full buffer is followed by one more read; the short one is the last.
    EXPECT_EQ(reads, static_cast<long>(size / 32767 + 1));
    Bytes stream;
    ASSERT_TRUE(stream_of(m.read(OUTPUT), stream));
    dcltest::Result back = dcltest::explode_bytes(stream);
    EXPECT_EQ(back.code, dcl::CMP_NO_ERROR);
    EXPECT_TRUE(back.out == data);
  }
}

// A source the caller has open is read from that handle, which the job
// closes: the source is not opened again (one open fewer than when the job
// opens it itself), no handle is left behind, and the copy is the same, with
// the source's stamp.
TEST(CompressJob, AHandedOverSourceIsReadFromItsHandleAndClosed) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Bytes data = dcltest::text_bytes(70000, 12);
  put_source(m, SOURCE, data);
  dos::detail::FaultPlan counting;
  counting.fail_open = 1L << 40;
  long opens[2] = {-1, -1};  // the job opening the source, the source handed over
  bool left_open = true;
  Bytes streams[2];
  FileFacts copies[2];
  vrtest::RunResult r = run_job("end 0", [&] {
    ASSERT_EQ(alloc_job_buffers(), 1);
    // The output's directories made first, so that both runs open the same.
    dos::_mkdir("C:\\BACKUP");
    dos::_mkdir("C:\\BACKUP\\DATA");
    for (int handed = 0; handed < 2; ++handed) {
      int source = handed ? dos::_open(SOURCE, dos::_O_RDONLY | dos::_O_BINARY) : -1;
      unsigned date = 0, time = 0;
      if (handed) dos::_dos_getftime(source, &date, &time);
      const OpenSource open{source, date << 16 | time, false};
      dos::detail::set_fault_plan(counting);
      EXPECT_EQ(compress_file(SOURCE, OUTPUT, dos::_A_ARCH, 0, handed ? &open : nullptr), 1);
      opens[handed] = dos::detail::state().faults.opens;
      dos::detail::clear_fault_plan();
      if (handed) left_open = dos::detail::handle_ptr(source) != nullptr;
      EXPECT_TRUE(stream_of(m.read(OUTPUT), streams[handed]));
      copies[handed] = facts(OUTPUT);
    }
    free_job_buffers();
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(opens[1], opens[0] - 1);
  EXPECT_FALSE(left_open);
  dcltest::Result back = dcltest::explode_bytes(streams[1]);
  EXPECT_EQ(back.code, dcl::CMP_NO_ERROR);
  EXPECT_TRUE(back.out == data);
  EXPECT_TRUE(streams[1] == streams[0]);
  for (const FileFacts& f : copies) {
    EXPECT_EQ(f.date, SOURCE_DATE);
    EXPECT_EQ(f.time, SOURCE_TIME);
  }
}

TEST(CompressJob, ALongerReadOnlyDestinationIsReplacedCompletely) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  Bytes data = as_bytes("new contents");
  put_source(m, SOURCE, data);
  put_source(m, OUTPUT, dcltest::random_bytes(100000, 3), dos::_A_RDONLY);
  int result = 0;
  vrtest::RunResult r = run_job("end 0", [&] { result = compress_one(SOURCE, OUTPUT, dos::_A_ARCH); });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(result, 1);
  Bytes stream;
  ASSERT_TRUE(stream_of(m.read(OUTPUT), stream));
  dcltest::Result packed = dcltest::implode_bytes(data);
  EXPECT_TRUE(stream == packed.out) << "nothing of the old file may follow the new stream";
}

TEST(CompressJob, ASourceThatCannotBeOpenedLeavesNoOutput) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  int result = 0;
  vrtest::RunResult r = run_job(R"(
    msgbox "Unable to open input file"
    click "OK"
    end 0
  )", [&] { result = compress_one("C:\\DATA\\MISSING.BIN", OUTPUT, dos::_A_ARCH); });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(facts(OUTPUT).exists);
}

TEST(CompressJob, ADestinationDriveThatIsNotReadyStopsTheRun) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  put_source(m, SOURCE, as_bytes("data"));
  int result = 0;
  vrtest::RunResult r = run_job(R"script(
    msgbox "Destination drive A is not ready."
    click "OK"
    msgbox "Unable to open output file. (1)"
    click "OK"
    end 0
  )script", [&] { result = compress_one(SOURCE, "A:\\DATA\\FILE.BIN", dos::_A_ARCH); });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(result, -1);
  EXPECT_EQ(cancelFlag, 1);
}

TEST(CompressJob, AFullFixedDiskEndsTheJobSilentlyWithOutOfSpace) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put_source(m, SOURCE, dcltest::random_bytes(200000, 4));
  dos::detail::FaultPlan full;
  full.full_drive = 'C';
  full.full_after = 50000;
  int result = 0;
  short full_flag = 0;
  vrtest::RunResult r = run_job("timeout 3\nend 0", [&] {
    out_of_space = 0;
    result = compress_one(SOURCE, OUTPUT, dos::_A_ARCH, &full);
    full_flag = out_of_space;
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;  // no message box waited for an answer
  EXPECT_EQ(result, -1);
  EXPECT_EQ(full_flag, 1);
  EXPECT_FALSE(facts(OUTPUT).exists);
  EXPECT_EQ(facts(SOURCE).attributes, static_cast<unsigned>(dos::_A_ARCH));
}

TEST(CompressJob, EveryFailureIsToldAndRemovesTheOutput) {
  struct Case {
    const char* name;
    dos::detail::FaultPlan faults;
    const char* message;
  };
  auto plan = [](auto set) {
    dos::detail::FaultPlan p;
    set(p);
    return p;
  };
  const Case cases[] = {
      {"the signature does not fit", plan([](auto& p) { p.full_drive = 'C', p.full_after = 4; }),
       "Unable to open output file. (2)"},
      {"the signature cannot be written", plan([](auto& p) { p.fail_write = 1; }), "Unable to open output file. (2)"},
      {"a read of the source fails", plan([](auto& p) { p.fail_read = 2; }),
       "File error reading C:\\DATA\\FILE.BIN"},
      {"a write of the output fails", plan([](auto& p) { p.fail_write = 2; }),
       "File error writing C:\\BACKUP\\DATA\\FILE.BIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    put_source(m, SOURCE, dcltest::binary_bytes(150000, 5), dos::_A_ARCH | dos::_A_RDONLY);
    int result = 0;
    vrtest::RunResult r = run_job("msgbox '" + std::string(c.message) + "'\nclick \"OK\"\nend 0", [&] {
      result = compress_one(SOURCE, OUTPUT, dos::_A_ARCH | dos::_A_RDONLY, &c.faults);
    });
    ASSERT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(facts(OUTPUT).exists);
  }
}

// Over 999999999 bytes the "Bytes copied" text has ten digits. Long (a
// gigabyte through implode): run with VR_LONG_TESTS=1.
TEST(CompressJob, BytesCopiedCountsPastNineDigits) {
  if (std::getenv("VR_LONG_TESTS") == nullptr) GTEST_SKIP() << "set VR_LONG_TESTS=1 to run";
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put_source(m, SOURCE, as_bytes("x"));
  std::filesystem::resize_file(m.host_path(SOURCE), 1000100000);  // a sparse file of zeros after the x
  int result = 0;
  std::string copied;
  vrtest::RunResult r = run_job("end 0", [&] {
    result = compress_one(SOURCE, OUTPUT, dos::_A_ARCH);
    copied = status_text(337);
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(copied, "1000100000");
}

}  // namespace
}  // namespace jobtest
