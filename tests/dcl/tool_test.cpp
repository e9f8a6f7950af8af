// The dcl tool: the implode/explode filters and unpacking one compressed
// backup file (ten-byte signature, then the stream).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/dcl/dcl_support.h"

namespace dcltest {
namespace {

namespace fs = std::filesystem;

// Every packed test file starts with these ten bytes, so in such a file the stream's two header
// bytes sit at offsets 10 and 11 and its first symbol at offset 12.
const Bytes SIGNATURE = {0x53, 0x5A, 0x56, 0x52, 0x4C, 0x06, 0x57, 0x13, 0x40, 0x36};

// Each test gets a directory of its own. Tests put files there with write(), start the tool
// through run(), then check the exit status, the message in `said` and the files left behind.
class DclTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the test name does the
    // same for tests within one process.
    dir_ = fs::temp_directory_path() / ("dcl_tool_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const char* name) const { return dir_ / name; }

  static void write(const fs::path& p, const Bytes& b) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a later run() reads the file.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
  }
  static Bytes read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Stream buffer iterators take raw bytes and skip no whitespace. A file that cannot be opened
    // reads as empty, so a missing output shows up as a content mismatch.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Runs the tool with the given arguments; returns its exit status, and
  // what it said in `said`.
  int run(const std::string& args) {
    std::string cmd = VR_BINARY_DIR;
    // Only the error output is redirected here; a filter test puts its own < and > into args.
    cmd.append("/dcl ").append(args).append(" 2>").append(q(path("said")));
    int status = std::system(cmd.c_str());
    said = read_text(path("said"));
    // The capture file lives in dir_ too, so it must go before a test counts the directory's
    // entries.
    fs::remove(path("said"));
    // -1 stands for a command that did not exit normally; no test expects it, so a crash cannot
    // pass for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string read_text(const fs::path& p) {
    Bytes b = read(p);
    return std::string(b.begin(), b.end());
  }
  // Single quotes keep spaces and dollar signs literal. This holds only for paths without a single
  // quote of their own.
  static std::string q(const fs::path& p) {  // quoted for the shell; the paths are our own
    std::string r(1, '\'');
    r.append(p.string()).push_back('\'');
    return r;
  }

  fs::path dir_;
  // Each run() overwrites this, so check it before the next call.
  std::string said;
};

Bytes compressed_file(const Bytes& data) {
  Bytes file = SIGNATURE;
  const Bytes stream = implode_bytes(data).out;
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

TEST_F(DclTool, FiltersRoundTripWithEveryDictionary) {
  const Bytes data = text_bytes(50000, 41);
  write(path("in"), data);
  for (const char* dict : {"", "--dict 1024", "--dict 2048", "--dict 4096"}) {
    ASSERT_EQ(run(std::string("implode ") + dict + " <" + q(path("in")) + " >" + q(path("packed"))), 0) << dict;
    // dict + 7 skips "--dict ", so "--dict 2048" gives 2048. With no option the tool must produce
    // the same bytes as the library does for 1024.
    EXPECT_EQ(read(path("packed")), implode_bytes(data, dict[0] ? std::atoi(dict + 7) : 1024).out) << dict;
    // explode takes no dictionary option, because the stream's second byte carries the size.
    ASSERT_EQ(run("explode <" + q(path("packed")) + " >" + q(path("out"))), 0);
    EXPECT_TRUE(read(path("out")) == data);
  }
}

TEST_F(DclTool, FiltersExitWithTheLibraryResultAndSayWhy) {
  const Bytes stream = implode_bytes(text_bytes(5000, 45)).out;
  struct Case {
    const char* what;
    const char* command;
    Bytes input;
    int status;
    const char* message;
  };
  // The status is the library's result code: 1 for a bad dictionary size, 2 for a bad mode, 3 for
  // bad data. Empty input counts as a stream cut short.
  const Case cases[] = {
      {"dictionary size", "implode --dict 512", text_bytes(100, 42), 1, "dictionary size is 1024, 2048 or 4096"},
      {"ASCII mode", "explode", {0x01, 0x04, 0x01, 0xff}, 2, "not an implode stream in binary mode"},
      {"dictionary code", "explode", {0x00, 0x07, 0x01, 0xff}, 1, "dictionary code, the second byte, is not 4, 5 or 6"},
      {"cut short", "explode", Bytes(stream.begin(), stream.begin() + 100), 3, "ends before its end marker"},
      {"empty", "explode", {}, 3, "ends before its end marker"},
  };
  for (const Case& c : cases) {
    write(path("in"), c.input);
    EXPECT_EQ(run(std::string(c.command) + " <" + q(path("in")) + " >" + q(path("out"))), c.status) << c.what;
    EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
  }
}

TEST_F(DclTool, UnpackRestoresOneCompressedFile) {
  const Bytes data = binary_bytes(70000, 43);
  Bytes file = compressed_file(data);
  file.insert(file.end(), {'o', 'l', 'd'});  // left behind by an older, longer file
  write(path("FILE.TXT"), file);
  ASSERT_EQ(run("unpack " + q(path("FILE.TXT")) + " " + q(path("out.txt"))), 0);
  // Equality also shows that decoding stopped at the end marker: the three trailing bytes neither
  // reach the output nor make the tool fail.
  EXPECT_TRUE(read(path("out.txt")) == data);
}

TEST_F(DclTool, UnpackRefusesOtherFilesAndLeavesNoOutput) {
  struct Case {
    const char* name;
    Bytes content;
    const char* message;
  };
  const Bytes whole = compressed_file(text_bytes(5000, 44));
  Bytes damaged = whole;
  // Offset 12 is ten signature bytes plus two header bytes. Its lowest bit is the first symbol's
  // flag, which is 0 because a stream of real data must open with a literal. Set to 1 it announces
  // a copy, and even distance 1 is too far while nothing has been output.
  damaged[12] |= 0x01;  // the first symbol a copy: from before the start
  Bytes wrong = SIGNATURE;
  // Changing the last signature byte catches a comparison that stops early. The file is still ten
  // bytes long, so it gets past the length check.
  wrong[9] ^= 1;
  // The cut at 110 keeps the signature and 100 bytes of the stream, so the failure comes from
  // decoding and not from the signature check.
  const Case cases[] = {
      {"short", Bytes(SIGNATURE.begin(), SIGNATURE.begin() + 9), "shorter than the ten-byte signature"},
      {"wrong signature", wrong, "not a compressed backup file: its first ten bytes are not the signature"},
      {"cut short", Bytes(whole.begin(), whole.begin() + 110), "the stream ends before its end marker"},
      {"damaged stream", damaged, "the stream is damaged"},
  };
  for (const Case& c : cases) {
    write(path("in"), c.content);
    EXPECT_EQ(run("unpack " + q(path("in")) + " " + q(path("out"))), 3) << c.name;
    EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
    EXPECT_FALSE(fs::exists(path("out"))) << c.name;
    // The one entry is the input itself, so a partly written temporary file would be noticed as
    // well.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << c.name;  // no leftovers
  }
  // Files that cannot be used give 5, unlike the 3 for bad content; 64 is the customary exit code
  // for wrong usage.
  EXPECT_EQ(run("unpack " + q(path("missing")) + " " + q(path("out"))), 5);
  EXPECT_NE(said.find("cannot open"), std::string::npos) << said;
  EXPECT_EQ(run("unpack"), 64);
}

// An existing OUT is replaced only with --force, and never when it is FILE
// itself under any name.
TEST_F(DclTool, UnpackKeepsWhatExists) {
  const Bytes data = text_bytes(3000, 46);
  const Bytes file = compressed_file(data);
  write(path("FILE.TXT"), file);
  write(path("out"), {'k', 'e', 'e', 'p'});
  EXPECT_EQ(run("unpack " + q(path("FILE.TXT")) + " " + q(path("out"))), 5);
  EXPECT_NE(said.find("exists (--force replaces it)"), std::string::npos) << said;
  EXPECT_TRUE(read(path("out")) == (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(run("unpack --force " + q(path("FILE.TXT")) + " " + q(path("out"))), 0) << said;
  EXPECT_TRUE(read(path("out")) == data);

  // The directory must exist before the "sub/.." spelling below can be resolved.
  fs::create_directory(path("sub"));
  fs::create_symlink(path("FILE.TXT"), path("link"));
  fs::create_hard_link(path("FILE.TXT"), path("sub/hard"));
  // A plain name, a detour, a symbolic link and a hard link all lead to one file, so comparing
  // path strings would catch only the first.
  for (const std::string& same : {path("FILE.TXT").string(), (dir_ / "sub" / ".." / "FILE.TXT").string(),
                                  path("link").string(), path("sub/hard").string()}) {
    for (const char* force : {"", "--force "}) {
      EXPECT_EQ(run(std::string("unpack ") + force + q(path("FILE.TXT")) + " " + q(same)), 5) << same << force;
      // The message must be this one even without --force, although the output also exists.
      EXPECT_NE(said.find("itself"), std::string::npos) << said;
      EXPECT_TRUE(read(path("FILE.TXT")) == file) << same << force;
    }
  }
  // FILE.TXT, out, sub and link; the hard link is inside sub and is not counted.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);  // no leftovers
}

}  // namespace
}  // namespace dcltest
