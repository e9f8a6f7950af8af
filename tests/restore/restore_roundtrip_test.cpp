// Round trips through the program: a tree backed up by the Backup utility
// (plain, split, compressed, which on diskettes always cuts across them;
// flat or with the tree recreated; onto 360K diskettes or a host folder), then restored by the
// Restore utility into an empty target. Every file comes back byte for byte
// with its stamp and attributes, and nothing else appears. A second restore
// restores nothing, and a target newer than its backup copy is left alone.
#include <gtest/gtest.h>

#include "tests/compress/compress_test_util.h"
#include "tests/restore/restore_test_util.h"

namespace resttest {
namespace {

// Files of several kinds and attributes, one big enough to need a second
// diskette (and to be split when Split Files is on).
Files source_tree() {
  return {
      {"\\LETTER.TXT", text(5000, 1)},
      {"\\PHOTO.BIN", noise(120000, 2), BACKUP_DATE, BACKUP_TIME, dos::_A_ARCH | dos::_A_RDONLY},
      {"\\EMPTY.TXT", ""},
      {"\\BIG.BIN", noise(300000, 3)},
      {"\\SUB\\TABLE.TXT", text(40000, 4), BACKUP_DATE, BACKUP_TIME, dos::_A_ARCH | dos::_A_HIDDEN},
      {"\\SUB\\DEEP\\SYS.DAT", noise(30000, 5), BACKUP_DATE, BACKUP_TIME, dos::_A_SYSTEM},
  };
}

struct Case {
  const char* name;
  bool compress, split, recreate;
  const char* destination;  // "A:\\" (diskettes) or a folder of C:
  int diskettes;            // blank 360K diskettes at hand
};

// The program's run: back the tree up, take the originals away, restore,
// restore again, make one target newer than its copy, restore once more.
std::string round_trip_script(const Case& c) {
  std::string backup = std::string("window \"Vorlane Lite\"\nmenu 172\nwindow \"Backup Utility\"\nclick 25\n") +
                       "check 1220 on\ncheck 368 " + (c.recreate ? "on" : "off") + "\ncheck 373 " +
                       (c.compress ? "on" : "off") + "\ncheck 1240 " + (c.split ? "on" : "off") +
                       "\nclick 10\ncall pilot\nclick \"Cancel\"\n";
  // Configuration mode needs the tree at its own place on the backup; a flat
  // backup is restored as a source and a target of the user's own.
  std::string start = c.recreate ? std::string(OPEN_RESTORE) + "click \"Select All\"\nclick \"Start\"\n"
                                 : user_defined(c.destination, "C:\\RESTORE");
  return backup + "call wipe\n" + start + "call pilot\ncall rewind\nclick \"Start\"\ncall pilot\ncall newer\n" +
         "click \"Start\"\ncall pilot\n" + CLOSE_RESTORE;
}

TEST(RestoreRoundTrip, WhatTheBackupWroteComesBackWhole) {
  const Case cases[] = {
      {"plain, tree recreated, onto diskettes", false, false, true, "A:\\", 3},
      {"plain and split, tree recreated, onto diskettes", false, true, true, "A:\\", 3},
      {"compressed, tree recreated, onto diskettes", true, true, true, "A:\\", 3},
      {"compressed, flat, onto diskettes", true, true, false, "A:\\", 3},
      {"plain and split, flat, onto diskettes", false, true, false, "A:\\", 3},
      {"plain, flat, onto a host folder", false, false, false, "C:\\BACK", 0},
      {"compressed, tree recreated, onto a host folder", true, true, true, "C:\\BACK", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    Files tree = source_tree();
    put_files(m, "C:\\DATA", tree);
    m.write(apptest::SETTINGS, std::string(c.destination) + "\r\nC:\\DATA\r\n");
    auto pilot = std::make_shared<Pilot>();
    for (int i = 0; i < c.diskettes; ++i) {
      std::string created;
      ASSERT_EQ(machine::insert_blank('A', "360K", &created), 0);
      pilot->images.push_back(created);
    }
    if (c.diskettes > 0) pilot->insert(1);

    std::string restored_root = c.recreate ? "C:\\DATA" : "C:\\RESTORE";
    Files newer_target = {{"\\LETTER.TXT", "edited after the backup", NEWER_DATE, BACKUP_TIME, dos::_A_ARCH}};
    std::map<std::string, File> after_first_restore;
    ui::script::Options options;
    options.hooks["pilot"] = pilot_hook(pilot);
    options.hooks["wipe"] = [&](ui::script::HookContext&) {
      std::filesystem::remove_all(m.host_path("C:\\DATA"));
      if (c.diskettes > 0) pilot->insert(1);
      return true;
    };
    options.hooks["rewind"] = [&](ui::script::HookContext&) {
      after_first_restore = dos_tree(restored_root);
      if (c.diskettes > 0) pilot->insert(1);
      return true;
    };
    options.hooks["newer"] = [&](ui::script::HookContext&) {
      put_files(m, restored_root, newer_target);
      if (c.diskettes > 0) pilot->insert(1);
      return true;
    };
    vrtest::RunResult r = run_vrlite(round_trip_script(c), options);
    ASSERT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(pilot->unexpected, std::vector<std::string>{});

    ASSERT_EQ(pilot->reports.size(), 4u);
    EXPECT_EQ(pilot->reports[0].caption, "Backup Completed");
    EXPECT_EQ(pilot->reports[1].caption, "Restore Complete");
    EXPECT_EQ(pilot->reports[1].files, std::to_string(tree.size()));
    EXPECT_EQ(pilot->reports[1].bytes, std::to_string(bytes_of(tree)));
    for (int again : {2, 3}) {
      EXPECT_EQ(pilot->reports[again].caption, "Restore Complete");
      EXPECT_EQ(pilot->reports[again].files, "0") << "restore " << again;
    }

    // The first restore gave the tree back; the second found it current.
    std::map<std::string, File> expected;
    for (const File& f : tree) expected[f.path] = f;
    ASSERT_EQ(after_first_restore.size(), expected.size());
    for (const auto& [path, f] : expected) {
      SCOPED_TRACE(path);
      const File& got = after_first_restore[path];
      EXPECT_TRUE(got.bytes == f.bytes);
      EXPECT_EQ(got.date, f.date);
      EXPECT_EQ(got.time, f.time);
      // A file that waited for a later diskette was marked for the backup's
      // second pass, and its copy carries the archive bit: the restore gives
      // the copy's attributes, the others are the source's own.
      EXPECT_EQ(got.attributes & ~dos::_A_ARCH, f.attributes & ~dos::_A_ARCH);
    }
    // The newer target survived the third; the rest is as the first left it.
    std::map<std::string, File> last = dos_tree(restored_root);
    ASSERT_EQ(last.size(), expected.size());
    EXPECT_EQ(last["\\LETTER.TXT"].bytes, newer_target[0].bytes);
    EXPECT_EQ(last["\\LETTER.TXT"].date, NEWER_DATE);
    for (const auto& [path, f] : after_first_restore) {
      if (path != "\\LETTER.TXT") {
        EXPECT_TRUE(last[path].bytes == f.bytes) << path;
      }
    }
    for (const std::string& image : pilot->images) EXPECT_TRUE(vrtest::fsck_clean(image));
    if (c.split && c.diskettes > 0) {
      // The set has a file cut across diskettes: the restore put it together.
      bool cut = false;
      for (std::size_t i = 0; i < pilot->images.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "\\~BACKUP~.%.3d", static_cast<int>(i + 1));
        std::string entries = jobtest::mtools_read(pilot->images[i], name);
        cut = cut || (entries != "<missing>" && entries.size() > 1);
      }
      EXPECT_TRUE(cut) << "no split entry on any diskette";
    }

  }
}

}  // namespace
}  // namespace resttest
