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

const Bytes SIGNATURE = {0x53, 0x5A, 0x56, 0x52, 0x4C, 0x06, 0x57, 0x13, 0x40, 0x36};

class DclTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dcl_tool_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const char* name) const { return dir_ / name; }

  static void write(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
  }
  static Bytes read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Runs the tool with the given arguments; returns its exit status.
  static int run(const std::string& args) {
    std::string cmd = VR_BINARY_DIR;
    cmd.append("/dcl ").append(args).append(" 2>/dev/null");
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string q(const fs::path& p) {  // quoted for the shell; the paths are our own
    std::string r(1, '\'');
    r.append(p.string()).push_back('\'');
    return r;
  }

  fs::path dir_;
};

TEST_F(DclTool, FiltersRoundTripWithEveryDictionary) {
  const Bytes data = text_bytes(50000, 41);
  write(path("in"), data);
  for (const char* dict : {"", "--dict 1024", "--dict 2048", "--dict 4096"}) {
    ASSERT_EQ(run(std::string("implode ") + dict + " <" + q(path("in")) + " >" + q(path("packed"))), 0) << dict;
    EXPECT_EQ(read(path("packed")), implode_bytes(data, dict[0] ? std::atoi(dict + 7) : 1024).out) << dict;
    ASSERT_EQ(run("explode <" + q(path("packed")) + " >" + q(path("out"))), 0);
    EXPECT_TRUE(read(path("out")) == data);
  }
}

TEST_F(DclTool, FiltersExitWithTheLibraryResult) {
  write(path("in"), text_bytes(100, 42));
  EXPECT_EQ(run("implode --dict 512 <" + q(path("in")) + " >" + q(path("out"))), 1);
  write(path("ascii"), {0x01, 0x04, 0x01, 0xff});
  EXPECT_EQ(run("explode <" + q(path("ascii")) + " >" + q(path("out"))), 2);
  write(path("bad"), {0x00, 0x04, 0x03});
  EXPECT_EQ(run("explode <" + q(path("bad")) + " >" + q(path("out"))), 3);
}

TEST_F(DclTool, UnpackRestoresOneCompressedFile) {
  const Bytes data = binary_bytes(70000, 43);
  Bytes file = SIGNATURE;
  const Bytes stream = implode_bytes(data).out;
  file.insert(file.end(), stream.begin(), stream.end());
  file.insert(file.end(), {'o', 'l', 'd'});  // left behind by an older, longer file
  write(path("FILE.TXT"), file);
  ASSERT_EQ(run("unpack " + q(path("FILE.TXT")) + " " + q(path("out.txt"))), 0);
  EXPECT_TRUE(read(path("out.txt")) == data);
}

TEST_F(DclTool, UnpackRefusesOtherFilesAndLeavesNoOutput) {
  struct Case {
    const char* name;
    Bytes content;
  };
  Bytes damaged = SIGNATURE;
  const Bytes stream = implode_bytes(text_bytes(5000, 44)).out;
  damaged.insert(damaged.end(), stream.begin(), stream.begin() + 100);  // cut short
  Bytes wrong = SIGNATURE;
  wrong[9] ^= 1;
  const Case cases[] = {{"short", Bytes(SIGNATURE.begin(), SIGNATURE.begin() + 9)},
                        {"wrong signature", wrong},
                        {"damaged stream", damaged}};
  for (const Case& c : cases) {
    write(path("in"), c.content);
    EXPECT_EQ(run("unpack " + q(path("in")) + " " + q(path("out"))), 3) << c.name;
    EXPECT_FALSE(fs::exists(path("out"))) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << c.name;  // no leftovers
  }
  EXPECT_EQ(run("unpack " + q(path("missing")) + " " + q(path("out"))), 5);
  EXPECT_EQ(run("unpack"), 64);
}

}  // namespace
}  // namespace dcltest
