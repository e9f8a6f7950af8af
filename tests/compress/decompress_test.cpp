// decompress_file of single compressed files: round trips with compress_file,
// streams that StormLib's implode made, and the failures that must leave an
// older target as it was: damaged and cut-short streams, a full target, read
// and write errors.
#include <gtest/gtest.h>

#include "bench/dcl/stormlib_peer.h"
#include "platform/dos/drive.h"
#include "tests/compress/compress_test_util.h"
#include "tests/compress/job_program.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/compress/compression_job.h"

namespace jobtest {
namespace {

const char* const SOURCE = "C:\\DATA\\FILE.BIN";
const char* const BACKUP = "C:\\BACKUP\\FILE.BIN";
const char* const TARGET = "C:\\RESTORE\\FILE.BIN";
// Put in TARGET before a restore, so that an untouched target can be told from one that was
// replaced or partly written.
const std::string OLDER = "the older good copy";

std::string signature() { return std::string(reinterpret_cast<const char*>(COMPRESSED_SIGNATURE), SIGNATURE_SIZE); }

// What one restore left behind, copied out of the job's globals. The starting values are ones no
// test here expects, so a restore that never ran cannot pass: disk starts at -2 because -1 is a
// result some tests look for.
struct Restored {
  int disk = -2;
  short aborted = -1;
  short out_of_space = -1;
  std::string bytes_restored;
};

// Runs decompress_file once, with out_of_space cleared first because it is a global that would
// otherwise carry over from an earlier job. The fault plan goes in just before the call, so its
// counts start with the restore's own reads and writes, and it is cleared before anything else
// runs. No job buffers are allocated here, unlike for compress_file.
Restored restore_one(const char* backup, const char* target, unsigned attributes,
                     const dos::detail::FaultPlan* faults = nullptr) {
  Restored r;
  out_of_space = 0;
  if (faults != nullptr) dos::detail::set_fault_plan(*faults);
  r.disk = decompress_file(backup, target, attributes, 0, 0);
  dos::detail::clear_fault_plan();
  r.aborted = compressionJob.aborted;
  r.out_of_space = out_of_space;
  r.bytes_restored = status_text(342);
  return r;
}

// Hidden and system files are listed too, so a leftover work file shows up whatever its
// attributes.
std::vector<std::string> restore_folder() { return names_in("C:\\RESTORE\\*.*"); }

TEST(DecompressJob, RestoresWhatCompressFileWrote) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  for (const Sample& c : samples()) {
    SCOPED_TRACE(c.name);
    put_source(m, SOURCE, c.data);
    // The older target is read-only, so the restore also has to get past that attribute to replace
    // it.
    put_source(m, TARGET, as_bytes(OLDER), dos::_A_RDONLY);
    int compressed = 0;
    Restored restored;
    vrtest::RunResult r = run_job("end 0", [&] {
      alloc_job_buffers();
      compressed = compress_file(SOURCE, BACKUP, dos::_A_ARCH, 0);
      free_job_buffers();
      restored = restore_one(BACKUP, TARGET, c.attributes);
    });
    ASSERT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(compressed, 1);
    EXPECT_EQ(restored.disk, 0) << "no marker on C:";
    EXPECT_EQ(restored.aborted, 0);
    // An empty file leaves the status text blank, not "0".
    EXPECT_EQ(restored.bytes_restored, c.data.empty() ? "" : std::to_string(c.data.size()));
    EXPECT_TRUE(as_bytes(m.read(TARGET)) == c.data);
    FileFacts f = facts(TARGET);
    EXPECT_EQ(f.date, SOURCE_DATE);
    EXPECT_EQ(f.time, SOURCE_TIME);
    // The attributes are those passed by the caller: the backup itself was written with _A_ARCH
    // for every sample.
    EXPECT_EQ(f.attributes, c.attributes);
    EXPECT_EQ(restore_folder(), std::vector<std::string>{"FILE.BIN"});
    // Samples leave TARGET read-only, hidden or system; the next pass starts again from an
    // ordinary file.
    dos::_dos_setfileattr(TARGET, dos::_A_NORMAL);
  }
}

TEST(DecompressJob, RestoresStreamsThatStormLibImploded) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  const Bytes inputs[] = {dcltest::text_bytes(150000, 1), dcltest::binary_bytes(70000, 2), as_bytes("x")};
  for (const Bytes& data : inputs) {
    // compress_file writes streams with a 1024-byte dictionary, so the two larger sizes are
    // decoded only by streams made elsewhere, as here.
    for (unsigned dsize : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(std::to_string(data.size()) + " bytes, dictionary " + std::to_string(dsize));
      Bytes stream;
      ASSERT_EQ(peer::storm_implode(data, dsize, stream), 0u);
      // StormLib returns the bare stream; the signature has to be put before it to make a
      // compressed file.
      put_source(m, BACKUP, as_bytes(signature() + as_string(stream)));
      Restored restored;
      vrtest::RunResult r = run_job("end 0", [&] { restored = restore_one(BACKUP, TARGET, dos::_A_ARCH); });
      ASSERT_EQ(r.exit_code, 0) << r.log;
      EXPECT_EQ(restored.aborted, 0);
      EXPECT_TRUE(as_bytes(m.read(TARGET)) == data);
    }
  }
}

TEST(DecompressJob, AFailedRestoreLeavesTheOlderTargetAlone) {
  Bytes data = dcltest::binary_bytes(200000, 3);
  Bytes stream = dcltest::implode_bytes(data).out;
  dcltest::BitStream before_start = dcltest::stream_header(4);
  dcltest::put_literal(before_start, 'a');
  // One byte is out when the copy asks for 3 bytes from distance 5, so it would start at 1 - 5 =
  // -4.
  dcltest::put_copy(before_start, 3, 5, 4);  // reaches 5 bytes back after 1
  dcltest::put_end(before_start);
  auto plan = [](auto set) {
    dos::detail::FaultPlan p;
    set(p);
    return p;
  };
  struct Case {
    const char* name;
    std::string file;
    dos::detail::FaultPlan faults;
    const char* message;  // null: the job ends silently
    // Tells a full target from a failed write, since aborted is 1 for both.
    short out_of_space;
  };
  // Streams that do not decode get the same message as a read that fails. The explicit length 4
  // keeps the string from ending at its leading zero byte. The target holds 200000 bytes when
  // whole, so a drive that fills after 100000 stops the job with output already written.
  const Case cases[] = {
      {"a stream cut short", signature() + as_string(stream).substr(0, stream.size() / 2), {},
       "File error reading C:\\BACKUP\\FILE.BIN", 0},
      {"a signature and nothing else", signature(), {}, "File error reading C:\\BACKUP\\FILE.BIN", 0},
      {"an unknown dictionary size", signature() + std::string("\x00\x07\x12\x34", 4), {},
       "File error reading C:\\BACKUP\\FILE.BIN", 0},
      {"a copy from before the start", signature() + as_string(before_start.bytes()), {},
       "File error reading C:\\BACKUP\\FILE.BIN", 0},
      {"a read of the backup fails", signature() + as_string(stream), plan([](auto& p) { p.fail_read = 2; }),
       "File error reading C:\\BACKUP\\FILE.BIN", 0},
      {"a write of the target fails", signature() + as_string(stream), plan([](auto& p) { p.fail_write = 1; }),
       "File error writing C:\\RESTORE\\FILE.BIN", 0},
      {"the target fills", signature() + as_string(stream),
       plan([](auto& p) { p.full_drive = 'C', p.full_after = 100000; }), nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case, so no file of a failed restore reaches the next one.
    vrtest::TestMachine m;
    ASSERT_TRUE(m.ok()) << m.error();
    put_source(m, BACKUP, as_bytes(c.file));
    put_source(m, TARGET, as_bytes(OLDER));
    // The silent case has no click in its script: an unexpected box would wait unanswered and show
    // in the exit code.
    std::string script = c.message ? "msgbox '" + std::string(c.message) + "'\nclick \"OK\"\nend 0" : "timeout 3\nend 0";
    Restored restored;
    vrtest::RunResult r = run_job(script, [&] { restored = restore_one(BACKUP, TARGET, dos::_A_ARCH, &c.faults); });
    ASSERT_EQ(r.exit_code, 0) << r.log;
    // The disk number is 0 even though the restore failed; the failure is told by aborted. The
    // tests below get -1, where the job lacks memory or its input file.
    EXPECT_EQ(restored.disk, 0);
    EXPECT_EQ(restored.aborted, 1);
    EXPECT_EQ(restored.out_of_space, c.out_of_space);
    EXPECT_EQ(m.read(TARGET), OLDER);
    EXPECT_EQ(restore_folder(), std::vector<std::string>{"FILE.BIN"});
  }
}

TEST(DecompressJob, TooLittleMemoryForTheJobIsToldAndLeavesNothing) {
  // Room for the input block alone: the output block is refused, and the
  // message gives what was free when it was asked for.
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put_source(m, BACKUP, as_bytes(signature() + as_string(dcltest::implode_bytes(as_bytes("some bytes")).out)));
  put_source(m, TARGET, as_bytes(OLDER));
  // Once the input block has taken JOB_BUFFER_SIZE, 1000 bytes remain, which is the figure in the
  // message.
  constexpr DWORD LEFT = JOB_BUFFER_SIZE + 1000;
  Restored restored;
  vrtest::RunResult r = run_job(R"(
    msgbox "Not enough memory to read source file\r1000 bytes available."
    click "OK"
    end 0
  )", [&] {
    // Takes all the free memory but LEFT, and must be held until the restore has returned.
    HGLOBAL hog = GlobalAlloc(GMEM_MOVEABLE, GlobalCompact(0) - LEFT);
    restored = restore_one(BACKUP, TARGET, dos::_A_ARCH);
    GlobalFree(hog);
  });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(restored.disk, -1);
  EXPECT_EQ(m.read(TARGET), OLDER);
  EXPECT_EQ(restore_folder(), std::vector<std::string>{"FILE.BIN"});
}

TEST(DecompressJob, ABackupThatCannotBeOpenedIsTold) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  put_source(m, TARGET, as_bytes(OLDER));
  Restored restored;
  vrtest::RunResult r = run_job(R"(
    msgbox "Unable to open input file"
    click "OK"
    end 0
  )", [&] { restored = restore_one("C:\\BACKUP\\MISSING.BIN", TARGET, dos::_A_ARCH); });
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(restored.disk, -1);
  EXPECT_EQ(m.read(TARGET), OLDER);
}

TEST(CompressedFile, IsRecognisedByItsWholeSignatureOnly) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  std::string other_last = signature();
  // Flips one bit, so a comparison that stops before the last byte would wrongly accept this file.
  other_last.back() ^= 1;
  struct Case {
    const char* name;
    // Only tested for null; what goes into the file is bytes.
    const char* contents;  // null: no such file
    std::string bytes;
    int compressed;
  };
  const Case cases[] = {
      {"the signature and a stream", "", signature() + std::string("\x00\x04\x01", 3), 1},
      {"the signature alone", "", signature(), 1},
      {"nine bytes of it", "", signature().substr(0, 9), 0},
      {"the last byte differs", "", other_last, 0},
      {"a plain text", "", "SZVRL is not enough", 0},
      {"no file", nullptr, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the "no file" case would find the file of the case before it.
    m.remove(BACKUP);
    if (c.contents) put_source(m, BACKUP, as_bytes(c.bytes));
    EXPECT_EQ(is_compressed_file(BACKUP), c.compressed);
    // A missing file is a plain 0 to is_compressed_file, while compressed_file_kind tells it apart
    // from a file without the signature. Neither looks at the stream: a signature alone counts as
    // compressed, though restoring it fails.
    EXPECT_EQ(compressed_file_kind(BACKUP), c.contents ? c.compressed : FILE_UNREADABLE);
  }
}

}  // namespace
}  // namespace jobtest
