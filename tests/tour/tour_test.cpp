// The README's tour and the examples of docs/ run as they stand: each page's
// blocks (tests/tour/tour_blocks.h) in order, on a fresh default machine in
// a temporary home, with the build folder as build/ beside them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tour/tour_blocks.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The pages whose blocks run: the README, then docs/ in name order.
std::vector<std::string> pages() {
  std::vector<std::string> out = {"README.md"};
  std::vector<std::string> docs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(VR_SOURCE_DIR) / "docs", ec))
    if (e.path().extension() == ".md") docs.push_back("docs/" + e.path().filename().string());
  std::sort(docs.begin(), docs.end());
  out.insert(out.end(), docs.begin(), docs.end());
  return out;
}

// A folder of the tour's own: home/ (HOME, where the default machine is
// made) and work/ (the current folder, with build/ linked to the build).
class TourFolder {
 public:
  TourFolder() {
    char tmpl[] = "/tmp/vr_tour_XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directories(home());
    fs::create_directories(work());
    fs::create_directory_symlink(VR_BINARY_DIR, work() / "build");
  }
  ~TourFolder() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path home() const { return root_ / "home"; }
  fs::path work() const { return root_ / "work"; }

  // Runs one command line with bash in work/; its exit status, and its
  // standard output and error together in *said.
  int run(const std::string& line, std::string* said) const {
    const fs::path out = root_ / "said";
    std::string command = "cd " + quoted(work()) + " && env -u XDG_DATA_HOME HOME=" + quoted(home()) +
                          " PATH=\"/usr/sbin:/sbin:$PATH\" timeout 120 bash -c " + quoted(line) + " >" +
                          quoted(out) + " 2>&1 </dev/null";
    int status = std::system(command.c_str());
    *said = slurp(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  fs::path root_;
};

class Tour : public ::testing::TestWithParam<std::string> {};

TEST_P(Tour, RunsAsWritten) {
  const std::string page = GetParam();
  std::string error;
  const std::vector<tour::Block> blocks = tour::blocks_of(slurp(fs::path(VR_SOURCE_DIR) / page), &error);
  ASSERT_TRUE(error.empty()) << page << ": " << error;
  if (page == "README.md") {
    ASSERT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                            [](const tour::Block& b) { return b.kind == tour::Block::Kind::commands; }))
        << "the README has no tour";
  }
  TourFolder folder;
  std::string printed;  // by the last block of commands
  for (const tour::Block& b : blocks) {
    const std::string where = page + ":" + std::to_string(b.source_line);
    switch (b.kind) {
      case tour::Block::Kind::file: {
        const fs::path to = folder.work() / b.name;
        fs::create_directories(to.parent_path());
        std::ofstream file(to, std::ios::binary);
        for (const std::string& line : b.lines) file << line << "\n";
        break;
      }
      case tour::Block::Kind::commands:
        printed.clear();
        for (const tour::Command& c : b.commands) {
          std::string said;
          int status = folder.run(c.line, &said);
          EXPECT_EQ(status, c.status) << page << ":" << c.source_line << ": " << c.line << "\n" << said;
          printed += said;
        }
        break;
      case tour::Block::Kind::output: {
        std::size_t at = 0;
        for (const std::string& line : b.lines) {
          std::size_t found = printed.find(line, at);
          EXPECT_NE(found, std::string::npos) << where << ": \"" << line << "\" not printed (in this order) by:\n"
                                              << printed;
          if (found != std::string::npos) at = found + line.size();
        }
        break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, Tour, ::testing::ValuesIn(pages()), [](const ::testing::TestParamInfo<std::string>& i) {
  std::string name;
  for (char c : i.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

}  // namespace
