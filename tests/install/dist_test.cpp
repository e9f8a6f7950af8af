// The distribution diskettes the dist target writes: two 1.44M images that
// fsck.fat finds clean, each file of the setup script on the diskette the
// script names, and the program files naming the machine's programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "install/inf/inf.h"
#include "platform/win/frontend.h"
#include "tests/support/host_shell.h"

namespace {

namespace fs = std::filesystem;

std::string image(int n) { return (fs::path(VR_BINARY_DIR) / "dist" / ("DISK" + std::to_string(n) + ".IMG")).string(); }

// The names mtools lists in the image's root.
std::set<std::string> listed(const std::string& img) {
  // With -b mdir prints one path per line, such as "::/README.TXT", so the text after the last
  // slash is the bare name.
  vrtest::Shell r = vrtest::run_shell("mdir -b -i " + img + " ::");
  // EXPECT, as an ASSERT needs a function returning void; after a failure the names read so far
  // still go back.
  EXPECT_EQ(r.status, 0) << r.out;
  std::set<std::string> names;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t slash = line.find_last_of('/');
    if (slash != std::string::npos) names.insert(line.substr(slash + 1));
  }
  return names;
}

TEST(InstallDist, TwoCleanDiskettesHoldingWhatTheScriptLists) {
  for (int n : {1, 2}) {
    ASSERT_TRUE(fs::exists(image(n))) << image(n);
    // 80 tracks x 2 sides x 18 sectors x 512 bytes.
    EXPECT_EQ(fs::file_size(image(n)), 1474560u);
    EXPECT_TRUE(vrtest::fsck_clean(image(n)));
  }
  // Entry 0 stays empty so that the diskette's number is the index.
  std::set<std::string> disk[3] = {{}, listed(image(1)), listed(image(2))};
  EXPECT_EQ(disk[1], (std::set<std::string>{"INSTALL.EXE", "README.TXT", "VRLITE.EXE", "VRLITE.INF"}));
  EXPECT_EQ(disk[2], (std::set<std::string>{"UPGRADE.HLP", "VRLITE.HLP"}));

  win::frontend::begin_program(nullptr, 640, 480, 4u << 20);
  vrtest::Shell inf = vrtest::run_shell("mtype -i " + image(1) + " ::VRLITE.INF");
  ASSERT_EQ(inf.status, 0);
  LPINF script = infLoadBytes(reinterpret_cast<const unsigned char*>(inf.out.data()), inf.out.size());
  // The nullptr image passed to INFFINDSECTION below stands for this default.
  INFSETDEFAULT(script);
  int files = 0;
  for (LPSTR line = INFFINDSECTION(nullptr, "vrlite.files"); line; line = INFNEXTLINE(line)) {
    char spec[80];
    INFPARSEFIELD(line, 1, spec, sizeof spec);
    ASSERT_EQ(spec[1], ':') << spec;
    int n = spec[0] - '0';
    // Must come before disk[n] is indexed: "1:VRLITE.EXE" gives n = 1 and, from spec + 2, the name
    // VRLITE.EXE.
    ASSERT_TRUE(n == 1 || n == 2) << spec;
    EXPECT_TRUE(disk[n].count(spec + 2)) << spec << " is not on disk " << n;
    ++files;
  }
  // Also catches a missing section, where the loop never runs and files stays 0.
  EXPECT_EQ(files, 4);
  INFCLOSE(script);
  win::frontend::end_program();

  vrtest::Shell exe = vrtest::run_shell("mtype -i " + image(1) + " ::VRLITE.EXE");
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(exe.out.rfind("MZ", 0), 0u);
  EXPECT_NE(exe.out.find("program=vrlite"), std::string::npos);
}

}  // namespace
