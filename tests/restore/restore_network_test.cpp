// Restores across a real Samba server: a tree the Backup utility put on a
// share restored from there, and a backup restored into a folder of a share,
// each network path typed by the user, its password asked for, and the
// share connected for the run and let go afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/restore/restore_test_util.h"
#include "tests/support/samba_server.h"
#include "tests/support/share_steps.h"

namespace resttest {
namespace {

std::string host_read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A machine whose network is the server, without a diskette.
std::unique_ptr<vrtest::TestMachine> machine_of(const vrtest::SambaServer& server) {
  vrtest::MachineOptions options;
  options.diskette = false;
  options.extra_lines = server.machine_lines();
  return std::make_unique<vrtest::TestMachine>(options);
}

Files small_tree() {
  return {{"\\PLAN.TXT", "the plan\r\n"},
          {"\\SUB\\DATA.BIN", noise(70000, 4), BACKUP_DATE, BACKUP_TIME, dos::_A_ARCH | dos::_A_RDONLY}};
}

TEST(RestoreNetwork, ATreeTheBackupPutOnAShareComesBack) {
  vrtest::SambaServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  std::unique_ptr<vrtest::TestMachine> machine = machine_of(server);
  vrtest::TestMachine& m = *machine;
  ASSERT_TRUE(m.ok()) << m.error();
  Files tree = small_tree();
  put_files(m, "C:\\WORK", tree);
  m.write(apptest::SETTINGS, "\\\\SERVER\\DATA\\BACK\r\nC:\\WORK\r\n");
  vrtest::RunResult r = run_vrlite(
      "window \"Vorlane Lite\"\nmenu 172\nwindow \"Backup Utility\"\nclick 25\ncheck 1220 on\ncheck 368 on\n"
      "check 373 off\nclick 10\n" +
      vrtest::password_steps(server) + "window \"Backup Completed\"\nclick 20\nwindow \"Backup Utility\"\nclick \"Cancel\"\n" +
      user_defined("\\\\SERVER\\DATA\\BACK\\WORK", "C:\\RESTORE") + vrtest::password_steps(server) +
      "msgbox \"Please insert the next disk\"\nclick \"Cancel\"\n" + completed("Restore Complete", 2, bytes_of(tree)) +
      CLOSE_RESTORE);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(host_read(server.folder() / "BACK" / "WORK" / "PLAN.TXT"), "the plan\r\n");
  EXPECT_TRUE(holds_exactly("C:\\RESTORE", tree));
  EXPECT_TRUE(vrtest::no_share_connected());
}

TEST(RestoreNetwork, ABackupRestoredIntoAFolderOfAShare) {
  vrtest::SambaServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  std::unique_ptr<vrtest::TestMachine> machine = machine_of(server);
  vrtest::TestMachine& m = *machine;
  ASSERT_TRUE(m.ok()) << m.error();
  Files tree = small_tree();
  put_files(m, "C:\\BACK", tree);
  // An older copy on the share is replaced, and the share's own server
  // shows the result, without a temporary file left.
  std::filesystem::create_directories(server.folder() / "OUT");
  std::ofstream(server.folder() / "OUT" / "PLAN.TXT", std::ios::binary) << "older";
  struct timeval older[2] = {{utc_of(OLDER_DATE, 0), 0}, {utc_of(OLDER_DATE, 0), 0}};
  utimes((server.folder() / "OUT" / "PLAN.TXT").c_str(), older);
  vrtest::RunResult r = run_vrlite(user_defined("C:\\BACK", "\\\\SERVER\\DATA\\OUT") + vrtest::password_steps(server) +
                                   "msgbox \"Please insert the next disk\"\nclick \"Cancel\"\n" +
                                   completed("Restore Complete", 2, bytes_of(tree)) +
                                   // The copies on the share have the backup's stamps: a second restore finds
                                   // them current.
                                   "window \"Restore Utility\"\nclick \"Start\"\n" + vrtest::password_steps(server) +
                                   "msgbox \"Either all files on the destination disk are current\"\nclick \"Cancel\"\n" +
                                   completed("Restore Complete", 0, 0) + CLOSE_RESTORE);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(host_read(server.folder() / "OUT" / "PLAN.TXT"), "the plan\r\n");
  EXPECT_TRUE(host_read(server.folder() / "OUT" / "SUB" / "DATA.BIN") == noise(70000, 4));
  std::string listing;
  EXPECT_EQ(server.smbclient("cd OUT; ls", &listing), 0);
  EXPECT_NE(listing.find("PLAN.TXT"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("~VR"), std::string::npos) << listing;
  EXPECT_TRUE(vrtest::no_share_connected());
}

}  // namespace
}  // namespace resttest
