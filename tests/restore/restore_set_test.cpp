// Restores of backup sets that our program did not write: diskettes made by
// mtools holding plain copies, compressed files of StormLib's implode, split
// fragments and markers.
#include <gtest/gtest.h>

#include "tests/restore/restore_test_util.h"

namespace resttest {
namespace {

TEST(RestoreSet, PlainAndCompressedCopiesOnADisketteComeBackWithStampsAndAttributes) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  Files files = {
      {"\\A.TXT", "first file\r\n"},
      {"\\DATA\\B.DAT", noise(30000, 1), BACKUP_DATE, BACKUP_TIME, dos::_A_RDONLY | dos::_A_ARCH},
      {"\\DATA\\SUB\\C.SYS", text(70000, 2), BACKUP_DATE, BACKUP_TIME, dos::_A_HIDDEN | dos::_A_SYSTEM},
      {"\\EMPTY.TXT", ""},
  };
  // Compressed files: the signature and a stream of StormLib's implode.
  Files packed = {
      {"\\PACKED\\NOTES.TXT", text(200000, 3), BACKUP_DATE, BACKUP_TIME, dos::_A_ARCH | dos::_A_HIDDEN},
      {"\\PACKED\\NOISE.BIN", noise(50000, 4)},
  };
  Files on_diskette = files;
  for (const File& f : packed) {
    File stored = f;
    stored.bytes = compressed(f.bytes);
    on_diskette.push_back(stored);
    files.push_back(f);
  }
  std::string image = image_path(m, "SET1.IMG");
  ASSERT_TRUE(make_image(image, "1440", on_diskette));
  ASSERT_EQ(machine::insert('A', image), 0);
  vrtest::RunResult r = run_vrlite(user_defined("A:\\", "C:\\RESTORE") + R"(
    msgbox "Please insert a disk into drive A:."
    click "OK"
    msgbox "Please insert the next disk to restore into drive  A and press <OK> to continue."
    click "Cancel"
  )" + completed("Restore Complete", 6, bytes_of(files)) + CLOSE_RESTORE);
  ASSERT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(holds_exactly("C:\\RESTORE", files));
}

}  // namespace
}  // namespace resttest
