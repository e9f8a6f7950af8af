// Backups across a real Samba server: a folder of a share onto a diskette,
// and a host folder onto a share, each path typed as a network path and
// connected by the run for as long as it needs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/backup/backup_test_util.h"
#include "tests/support/host_files.h"
#include "tests/support/samba_server.h"
#include "tests/support/share_steps.h"

namespace {

using namespace butest;
using vrtest::host_read;
using vrtest::host_write;

TEST(BackupNetwork, AFolderOfAShareOntoADiskette) {
  vrtest::SambaServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  vrtest::MachineOptions options;
  options.extra_lines = server.machine_lines();
  vrtest::TestMachine m(options);
  ASSERT_TRUE(m.ok()) << m.error();
  host_write(server.folder() / "REPORTS" / "JAN.TXT", "january\r\n");
  host_write(server.folder() / "REPORTS" / "DEEP" / "FEB.BIN", noise(70000, 2));
  settings(m, "A:\\", {"\\\\SERVER\\DATA\\REPORTS"});
  vrtest::RunResult r = run(start_backup("check 1220 on\n") + FIRST_DISK + vrtest::password_steps(server) +
                            report("Backup Completed", "2", "70009", "70009", " 1.0"));
  ASSERT_EQ(r.exit_code, 0) << r.log;
  std::string image = m.diskette_image('A');
  EXPECT_EQ(mtools_read(image, "\\REPORTS\\JAN.TXT"), "january\r\n");
  EXPECT_TRUE(mtools_read(image, "\\REPORTS\\DEEP\\FEB.BIN") == noise(70000, 2));
  EXPECT_TRUE(vrtest::fsck_clean(image));
  // The run let go of the share: no drive letter is left connected.
  EXPECT_TRUE(vrtest::no_share_connected());
}

TEST(BackupNetwork, AHostFolderOntoAShare) {
  vrtest::SambaServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  vrtest::MachineOptions options;
  options.diskette = false;
  options.extra_lines = server.machine_lines();
  vrtest::TestMachine m(options);
  ASSERT_TRUE(m.ok()) << m.error();
  put("C:\\WORK\\PLAN.TXT", "the plan\r\n");
  put("C:\\WORK\\SUB\\DATA.BIN", noise(50000, 4));
  settings(m, "\\\\SERVER\\DATA\\BACK", {"C:\\WORK"});
  vrtest::RunResult r = run(start_backup("check 1220 on\n") + vrtest::password_steps(server) +
                            report("Backup Completed", "2", "50010", "50010", " 1.0"));
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(host_read(server.folder() / "BACK" / "WORK" / "PLAN.TXT"), "the plan\r\n");
  EXPECT_TRUE(host_read(server.folder() / "BACK" / "WORK" / "SUB" / "DATA.BIN") == noise(50000, 4));
  EXPECT_FALSE(archived("C:\\WORK\\PLAN.TXT"));
  EXPECT_FALSE(archived("C:\\WORK\\SUB\\DATA.BIN"));
  std::string listing;
  EXPECT_EQ(server.smbclient("cd BACK\\WORK; ls", &listing), 0);
  EXPECT_NE(listing.find("PLAN.TXT"), std::string::npos) << listing;
  EXPECT_NE(stamp_line(m), "");
}

}  // namespace
