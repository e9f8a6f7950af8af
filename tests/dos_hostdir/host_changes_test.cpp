// Host programs change the folder between two calls of a drive that answers
// from what it has already seen (listings, quick opens and creates): the next
// call gives what a fresh look would, never reaches outside the folder, and
// attributes read the same through every way of reaching an entry. Each test
// runs with the newer kernel calls and change notices, and without them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "platform/dos/dos.h"
#include "platform/dos/hostdir/hostdir.h"
#include "platform/dos/watch/watch.h"
#include "tests/dos_hostdir/host_folder.h"

namespace {

using dos::detail::Components;
using dos::detail::Entry;
using hostdir_test::HostFolder;
using hostdir_test::read_through;
using hostdir_test::write_through;

// One case: a folder of its own, a drive over it that has listed, read and
// written DOCS (and listed OTHER) before the change.
struct Change {
  const char* what;
  std::function<void(const HostFolder& folder, const std::string& base, const HostFolder& outside)> change;
};

void must(int result, const std::string& what) { ASSERT_EQ(result, 0) << what; }

void swap_for_link(const std::string& path, const std::string& target) {
  std::string aside = path + ".old";
  must(::rename(path.c_str(), aside.c_str()), path);
  must(symlink(target.c_str(), path.c_str()), path);
}

class HostDirChanges : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dos::hostdir::detail::use_new_calls(GetParam());
    dos::watch::detail::set_enabled(GetParam(), true);
    outside.put("DOCS/F.TXT", "outside");
  }
  void TearDown() override {
    dos::hostdir::detail::use_new_calls(true);
    dos::watch::detail::set_enabled(true, true);
  }

  // Makes one folder per case, lets them all grow quiet (so that the drives
  // trust what they list), warms a drive over each, changes each folder and
  // hands the drives to `check`.
  void run(const std::vector<Change>& changes,
           const std::function<void(const Change&, dos::detail::Drive&, const std::string& base)>& check) {
    std::vector<std::string> bases;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      std::string base = "case" + std::to_string(i) + "/";
      folder.put(base + "DOCS/F.TXT", "first");
      folder.put(base + "DOCS/longfilename.txt", "long");
      folder.put(base + "OTHER/F.TXT", "other");
      bases.push_back(base);
    }
    usleep(120'000);
    std::vector<std::shared_ptr<dos::detail::Drive>> drives;
    for (const std::string& base : bases) {
      auto drive = dos::hostdir::open_folder(folder.at(base));
      std::vector<Entry> entries;
      EXPECT_EQ(drive->list({}, entries), 0);
      EXPECT_EQ(drive->list({"DOCS"}, entries), 0);
      EXPECT_EQ(drive->list({"OTHER"}, entries), 0);
      EXPECT_EQ(read_through(*drive, {"DOCS", "F.TXT"}), "first");
      EXPECT_EQ(read_through(*drive, {"DOCS", "LONGFI~1.TXT"}), "long");
      EXPECT_EQ(write_through(*drive, {"DOCS", "WARM.TXT"}, "warm"), 0);
      drives.push_back(drive);
    }
    // Without change notices a host change of the same clock tick as the
    // drive's own last change (WARM.TXT) can hide behind it, as the listing
    // cache says; the changes come a tick later.
    usleep(20'000);
    for (std::size_t i = 0; i < changes.size(); ++i) changes[i].change(folder, bases[i], outside);
    for (std::size_t i = 0; i < changes.size(); ++i) {
      SCOPED_TRACE(changes[i].what);
      check(changes[i], *drives[i], bases[i]);
    }
  }

  // A drive over the folder's `base` that has listed the directories the
  // tests of files one after another go through.
  std::shared_ptr<dos::detail::Drive> listed_drive(const std::string& base) {
    auto drive = dos::hostdir::open_folder(folder.at(base));
    std::vector<Entry> entries;
    for (const Components& dir : {Components{"A", "DOCS"}, Components{"A", "SIB"}, Components{"X", "A", "DOCS"},
                                  Components{"X", "A", "SIB"}, Components{"OTHER"}})
      EXPECT_EQ(drive->list(dir, entries), 0);
    return drive;
  }

  HostFolder folder;
  HostFolder outside;
};

TEST_P(HostDirChanges, OpenSeesTheFolderAsItIsNow) {
  struct Expect {
    Components path;
    int error;
    const char* content;
  };
  std::vector<Change> changes;
  std::vector<Expect> expects;
  auto add = [&](const char* what, auto change, Expect expect) {
    changes.push_back({what, change});
    expects.push_back(std::move(expect));
  };
  add("directory renamed", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::rename(f.at(b + "DOCS").c_str(), f.at(b + "MOVED").c_str()), "rename");
      }, {{"DOCS", "F.TXT"}, dos::ERROR_PATH_NOT_FOUND, nullptr});
  add("directory removed", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        std::filesystem::remove_all(f.at(b + "DOCS"));
      }, {{"DOCS", "F.TXT"}, dos::ERROR_PATH_NOT_FOUND, nullptr});
  add("directory turned into a file", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        std::filesystem::remove_all(f.at(b + "DOCS"));
        f.put(b + "DOCS", "file now");
      }, {{"DOCS", "F.TXT"}, dos::ERROR_PATH_NOT_FOUND, nullptr});
  add("directory turned into a link out", [](const HostFolder& f, const std::string& b, const HostFolder& out) {
        swap_for_link(f.at(b + "DOCS"), out.at("DOCS"));
      }, {{"DOCS", "F.TXT"}, dos::ERROR_PATH_NOT_FOUND, nullptr});
  add("directory turned into a link in", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        swap_for_link(f.at(b + "DOCS"), "OTHER");
      }, {{"DOCS", "F.TXT"}, 0, "other"});
  add("file removed", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::unlink(f.at(b + "DOCS/F.TXT").c_str()), "unlink");
      }, {{"DOCS", "F.TXT"}, dos::ERROR_FILE_NOT_FOUND, nullptr});
  add("file turned into a directory", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::unlink(f.at(b + "DOCS/F.TXT").c_str()), "unlink");
        f.dir(b + "DOCS/F.TXT");
      }, {{"DOCS", "F.TXT"}, dos::ERROR_ACCESS_DENIED, nullptr});
  add("file turned into a link out", [](const HostFolder& f, const std::string& b, const HostFolder& out) {
        swap_for_link(f.at(b + "DOCS/F.TXT"), out.at("DOCS/F.TXT"));
      }, {{"DOCS", "F.TXT"}, dos::ERROR_FILE_NOT_FOUND, nullptr});
  add("file replaced by another", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::unlink(f.at(b + "DOCS/F.TXT").c_str()), "unlink");
        f.put(b + "DOCS/F.TXT", "second");
      }, {{"DOCS", "F.TXT"}, 0, "second"});
  // A lower-case twin never takes the name from the upper-case file.
  add("twin added", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        f.put(b + "DOCS/f.txt", "twin");
      }, {{"DOCS", "F.TXT"}, 0, "first"});
  // The host name that is the alias itself takes it over from the long name.
  add("alias taken by a host name", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        f.put(b + "DOCS/LONGFI~1.TXT", "literal");
      }, {{"DOCS", "LONGFI~1.TXT"}, 0, "literal"});
  add("alias freed", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::unlink(f.at(b + "DOCS/longfilename.txt").c_str()), "unlink");
      }, {{"DOCS", "LONGFI~1.TXT"}, dos::ERROR_FILE_NOT_FOUND, nullptr});

  run(changes, [&](const Change& c, dos::detail::Drive& drive, const std::string&) {
    const Expect& e = expects[static_cast<std::size_t>(&c - changes.data())];
    std::unique_ptr<dos::detail::DriveFile> file;
    EXPECT_EQ(drive.open(e.path, 0, file), e.error);
    EXPECT_EQ(drive.open(e.path, 2, file), e.error);
    if (e.content) {
      EXPECT_EQ(read_through(drive, e.path), e.content);
    }
  });
}

TEST_P(HostDirChanges, CreateSeesTheFolderAsItIsNow) {
  struct Expect {
    Components path;
    int error;
    const char* made;    // host path (below the case's folder) that holds the new content, if any
    const char* absent;  // host path that must not exist afterwards
  };
  std::vector<Change> changes;
  std::vector<Expect> expects;
  auto add = [&](const char* what, auto change, Expect expect) {
    changes.push_back({what, change});
    expects.push_back(expect);
  };
  auto none = [](const HostFolder&, const std::string&, const HostFolder&) {};
  add("nothing changed", none, {{"DOCS", "NEW.TXT"}, 0, "DOCS/NEW.TXT", nullptr});
  add("directory renamed", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::rename(f.at(b + "DOCS").c_str(), f.at(b + "MOVED").c_str()), "rename");
      }, {{"DOCS", "NEW.TXT"}, dos::ERROR_PATH_NOT_FOUND, nullptr, "MOVED/NEW.TXT"});
  add("directory turned into a link out", [](const HostFolder& f, const std::string& b, const HostFolder& out) {
        swap_for_link(f.at(b + "DOCS"), out.at("DOCS"));
      }, {{"DOCS", "NEW.TXT"}, dos::ERROR_PATH_NOT_FOUND, nullptr, "DOCS.old/NEW.TXT"});
  add("directory turned into a link in", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        swap_for_link(f.at(b + "DOCS"), "OTHER");
      }, {{"DOCS", "NEW.TXT"}, 0, "OTHER/NEW.TXT", "DOCS.old/NEW.TXT"});
  add("directory turned into a file", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        std::filesystem::remove_all(f.at(b + "DOCS"));
        f.put(b + "DOCS", "file now");
      }, {{"DOCS", "NEW.TXT"}, dos::ERROR_PATH_NOT_FOUND, nullptr, nullptr});
  // Names a host program made since: the file DOS means is cut, none is added.
  add("same name made", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        f.put(b + "DOCS/NEW.TXT", "host's");
      }, {{"DOCS", "NEW.TXT"}, 0, "DOCS/NEW.TXT", nullptr});
  add("twin made", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        f.put(b + "DOCS/new.txt", "host's");
      }, {{"DOCS", "NEW.TXT"}, 0, "DOCS/new.txt", "DOCS/NEW.TXT"});
  add("long name with that alias made", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        f.put(b + "DOCS/newfilename.txt", "host's");
      }, {{"DOCS", "NEWFIL~1.TXT"}, 0, "DOCS/newfilename.txt", "DOCS/NEWFIL~1.TXT"});
  add("link out made under the name", [](const HostFolder& f, const std::string& b, const HostFolder& out) {
        must(symlink(out.at("DOCS/F.TXT").c_str(), f.at(b + "DOCS/NEW.TXT").c_str()), "symlink");
      }, {{"DOCS", "NEW.TXT"}, dos::ERROR_ACCESS_DENIED, nullptr, nullptr});
  // An existing file is cut, and only while it is a writable file of the folder.
  add("existing file", none, {{"DOCS", "F.TXT"}, 0, "DOCS/F.TXT", nullptr});
  add("existing file turned into a link out", [](const HostFolder& f, const std::string& b, const HostFolder& out) {
        swap_for_link(f.at(b + "DOCS/F.TXT"), out.at("DOCS/F.TXT"));
      }, {{"DOCS", "F.TXT"}, dos::ERROR_ACCESS_DENIED, nullptr, nullptr});
  add("existing file turned into a directory", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::unlink(f.at(b + "DOCS/F.TXT").c_str()), "unlink");
        f.dir(b + "DOCS/F.TXT");
      }, {{"DOCS", "F.TXT"}, dos::ERROR_ACCESS_DENIED, nullptr, nullptr});
  add("existing file made read-only", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::chmod(f.at(b + "DOCS/F.TXT").c_str(), 0444), "chmod");
      }, {{"DOCS", "F.TXT"}, dos::ERROR_ACCESS_DENIED, nullptr, nullptr});

  run(changes, [&](const Change& c, dos::detail::Drive& drive, const std::string& base) {
    const Expect& e = expects[static_cast<std::size_t>(&c - changes.data())];
    EXPECT_EQ(write_through(drive, e.path, "new"), e.error);
    if (e.made) {
      EXPECT_EQ(folder.get(base + e.made), "new");
    }
    if (e.absent) {
      EXPECT_FALSE(folder.exists(base + e.absent));
    }
    if (e.error == 0) {
      EXPECT_EQ(read_through(drive, e.path), "new");
    }
  });
  EXPECT_EQ(outside.get("DOCS/F.TXT"), "outside");
  EXPECT_FALSE(outside.exists("DOCS/NEW.TXT"));
  EXPECT_EQ(folder.get("case" + std::to_string(changes.size() - 1) + "/DOCS/F.TXT"), "first");
}

// A file made only where the name is free, and a file renamed, after a host
// change: an entry that stands for the name (the name itself, a twin, a long
// name with that alias) refuses it and is left as it was, and nothing reaches
// outside the folder through a link put on the way.
TEST_P(HostDirChanges, NewNamesSeeTheFolderAsItIsNow) {
  struct Expect {
    std::function<int(dos::detail::Drive&)> call;
    int error;
    const char* made;    // host path below the case's folder that holds "first" or "new" afterwards
    const char* absent;  // host path that must not exist afterwards
  };
  auto create_new = [](const Components& path) {
    return [path](dos::detail::Drive& d) {
      std::unique_ptr<dos::detail::DriveFile> file;
      int e = d.create_new(path, 0, file);
      if (e) return e;
      std::uint32_t done = 0;
      file->write(0, "new", 3, &done);
      return file->close();
    };
  };
  auto rename_to = [](const Components& to) {
    return [to](dos::detail::Drive& d) { return d.rename({"DOCS", "F.TXT"}, to); };
  };
  std::vector<Change> changes;
  std::vector<Expect> expects;
  auto add = [&](const char* what, auto change, Expect expect) {
    changes.push_back({what, change});
    expects.push_back(std::move(expect));
  };
  auto none = [](const HostFolder&, const std::string&, const HostFolder&) {};
  auto twin = [](const HostFolder& f, const std::string& b, const HostFolder&) { f.put(b + "DOCS/new.txt", "host's"); };
  auto long_name = [](const HostFolder& f, const std::string& b, const HostFolder&) {
    f.put(b + "DOCS/newfilename.txt", "host's");
  };
  auto docs_out = [](const HostFolder& f, const std::string& b, const HostFolder& out) {
    swap_for_link(f.at(b + "DOCS"), out.at("DOCS"));
  };
  auto other_out = [](const HostFolder& f, const std::string& b, const HostFolder& out) {
    swap_for_link(f.at(b + "OTHER"), out.at("DOCS"));
  };
  add("new file", none, {create_new({"DOCS", "NEW.TXT"}), 0, "DOCS/NEW.TXT", nullptr});
  add("new file over a name made", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        f.put(b + "DOCS/NEW.TXT", "host's");
      }, {create_new({"DOCS", "NEW.TXT"}), dos::ERROR_FILE_EXISTS, nullptr, nullptr});
  add("new file over a twin", twin, {create_new({"DOCS", "NEW.TXT"}), dos::ERROR_FILE_EXISTS, nullptr, "DOCS/NEW.TXT"});
  add("new file over an alias", long_name,
      {create_new({"DOCS", "NEWFIL~1.TXT"}), dos::ERROR_FILE_EXISTS, nullptr, "DOCS/NEWFIL~1.TXT"});
  add("new file over a directory", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        f.dir(b + "DOCS/NEW.TXT");
      }, {create_new({"DOCS", "NEW.TXT"}), dos::ERROR_FILE_EXISTS, nullptr, nullptr});
  add("new file in a directory turned into a link out", docs_out,
      {create_new({"DOCS", "NEW.TXT"}), dos::ERROR_PATH_NOT_FOUND, nullptr, "DOCS.old/NEW.TXT"});
  add("rename", none, {rename_to({"DOCS", "NEW.TXT"}), 0, "DOCS/NEW.TXT", "DOCS/F.TXT"});
  add("rename to another directory", none, {rename_to({"OTHER", "NEW.TXT"}), 0, "OTHER/NEW.TXT", "DOCS/F.TXT"});
  add("rename onto a twin", twin,
      {rename_to({"DOCS", "NEW.TXT"}), dos::ERROR_ACCESS_DENIED, "DOCS/F.TXT", "DOCS/NEW.TXT"});
  add("rename onto an alias", long_name,
      {rename_to({"DOCS", "NEWFIL~1.TXT"}), dos::ERROR_ACCESS_DENIED, "DOCS/F.TXT", "DOCS/NEWFIL~1.TXT"});
  add("rename of a file gone", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::unlink(f.at(b + "DOCS/F.TXT").c_str()), "unlink");
      }, {rename_to({"DOCS", "NEW.TXT"}), dos::ERROR_FILE_NOT_FOUND, nullptr, "DOCS/NEW.TXT"});
  // What the drive knew as a file and a host made a directory is renamed as
  // a directory: it is no file to open under its new name.
  add("rename of a file turned into a directory", [](const HostFolder& f, const std::string& b, const HostFolder&) {
        must(::unlink(f.at(b + "DOCS/F.TXT").c_str()), "unlink");
        f.dir(b + "DOCS/F.TXT");
      }, {[](dos::detail::Drive& d) {
            int e = d.rename({"DOCS", "F.TXT"}, {"DOCS", "NEW.TXT"});
            std::unique_ptr<dos::detail::DriveFile> file;
            return e ? e : d.open({"DOCS", "NEW.TXT"}, 0, file) == dos::ERROR_ACCESS_DENIED ? 0 : -1;
          }, 0, nullptr, "DOCS/F.TXT"});
  add("rename in a directory turned into a link out", docs_out,
      {rename_to({"DOCS", "NEW.TXT"}), dos::ERROR_PATH_NOT_FOUND, "DOCS.old/F.TXT", nullptr});
  add("rename into a directory turned into a link out", other_out,
      {rename_to({"OTHER", "NEW.TXT"}), dos::ERROR_PATH_NOT_FOUND, "DOCS/F.TXT", nullptr});

  run(changes, [&](const Change& c, dos::detail::Drive& drive, const std::string& base) {
    const Expect& e = expects[static_cast<std::size_t>(&c - changes.data())];
    EXPECT_EQ(e.call(drive), e.error);
    if (e.made) {
      std::string content = folder.get(base + e.made);
      EXPECT_TRUE(content == "new" || content == "first") << e.made << ": " << content;
    }
    if (e.absent) {
      EXPECT_FALSE(folder.exists(base + e.absent)) << e.absent;
    }
    // What a host program made stays as it was.
    for (const char* host : {"DOCS/NEW.TXT", "DOCS/new.txt", "DOCS/newfilename.txt"}) {
      if (e.error != 0 && std::filesystem::is_regular_file(folder.at(base + host))) {
        EXPECT_EQ(folder.get(base + host), "host's") << host;
      }
    }
  });
  EXPECT_EQ(outside.get("DOCS/F.TXT"), "outside");
  EXPECT_FALSE(outside.exists("DOCS/NEW.TXT"));
}

// A file made again over an existing one takes the attributes asked for (plus
// archive), whatever it had: hidden and system go, a clear archive bit is set.
TEST_P(HostDirChanges, FilesMadeAgainTakeTheNewAttributes) {
  struct {
    const char* stored;  // user.DOSATTRIB before, or null for none
    std::uint8_t asked;
    std::uint8_t reads;
  } cases[] = {
      {nullptr, 0, dos::_A_ARCH},
      {"0x20", 0, dos::_A_ARCH},
      {"0x00", 0, dos::_A_ARCH},
      {"0x26", 0, dos::_A_ARCH},
      {"0x02", dos::_A_SYSTEM, dos::_A_SYSTEM | dos::_A_ARCH},
      {nullptr, dos::_A_HIDDEN, dos::_A_HIDDEN | dos::_A_ARCH},
  };
  auto drive = dos::hostdir::open_folder(folder.path());
  std::vector<Entry> entries;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) folder.put("F" + std::to_string(i) + ".TXT", "old");
  ASSERT_EQ(drive->list({}, entries), 0);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const auto& c = cases[i];
    std::string name = "F" + std::to_string(i) + ".TXT";
    if (c.stored) {
      ASSERT_EQ(setxattr(folder.at(name).c_str(), "user.DOSATTRIB", c.stored, 4, 0), 0);
    }
    ASSERT_EQ(write_through(*drive, {name}, "new", c.asked), 0) << name;
    EXPECT_EQ(folder.get(name), "new") << name;
    Entry e;
    ASSERT_EQ(drive->stat({name}, e), 0);
    EXPECT_EQ(e.attributes, c.reads) << name;
  }
}

// Files made one after another in a directory the drive listed: each shows
// at once, and a host change made among them shows at the next listing.
TEST_P(HostDirChanges, OwnCreatesKeepTheListingCurrent) {
  folder.put("DOCS/F.TXT", "first");
  usleep(120'000);
  auto drive = dos::hostdir::open_folder(folder.path());
  std::vector<Entry> entries;
  ASSERT_EQ(drive->list({"DOCS"}, entries), 0);
  for (int i = 0; i < 3; ++i) {
    std::string name = "NEW" + std::to_string(i) + ".TXT";
    ASSERT_EQ(write_through(*drive, {"DOCS", name}, "n"), 0);
    Entry e;
    EXPECT_EQ(drive->stat({"DOCS", name}, e), 0) << name;
    if (i == 1) folder.put("DOCS/host.txt", "h");
  }
  ASSERT_EQ(drive->list({"DOCS"}, entries), 0);
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "F.TXT", "HOST.TXT", "NEW0.TXT", "NEW1.TXT", "NEW2.TXT"}));
  // Once the directory is quiet, a change of the host is seen by a mere look-up.
  usleep(120'000);
  ASSERT_EQ(drive->list({"DOCS"}, entries), 0);
  folder.put("DOCS/late.txt", "l");
  EXPECT_EQ(read_through(*drive, {"DOCS", "LATE.TXT"}), "l");
  ASSERT_EQ(::unlink(folder.at("DOCS/NEW0.TXT").c_str()), 0);
  Entry e;
  EXPECT_EQ(drive->stat({"DOCS", "NEW0.TXT"}, e), dos::ERROR_FILE_NOT_FOUND);
}

// A name the drive sets free goes back to the host name it stands for, and
// the other names of the directory stay as they were.
TEST_P(HostDirChanges, NamesSetFreeAreGivenBack) {
  folder.put("DOCS/NEW.TXT", "upper");
  folder.put("DOCS/new.txt", "twin");
  folder.put("DOCS/A.TXT", "a");
  folder.put("OTHER/A.TXT", "a");
  folder.put("OTHER/B.TXT", "b");
  auto drive = dos::hostdir::open_folder(folder.path());
  auto names = [&](const Components& dir) {
    std::vector<Entry> entries;
    EXPECT_EQ(drive->list(dir, entries), 0);
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.name);
    return out;
  };
  EXPECT_EQ(names({"DOCS"}), (std::vector<std::string>{".", "..", "A.TXT", "NEW.TXT", "NEW~1.TXT"}));
  EXPECT_EQ(names({"OTHER"}), (std::vector<std::string>{".", "..", "A.TXT", "B.TXT"}));
  ASSERT_EQ(drive->remove({"DOCS", "NEW.TXT"}), 0);
  EXPECT_EQ(read_through(*drive, {"DOCS", "NEW.TXT"}), "twin");
  EXPECT_EQ(names({"DOCS"}), (std::vector<std::string>{".", "..", "A.TXT", "NEW.TXT"}));
  ASSERT_EQ(drive->rename({"OTHER", "B.TXT"}, {"OTHER", "C.TXT"}), 0);
  ASSERT_EQ(drive->remove({"OTHER", "A.TXT"}), 0);
  EXPECT_EQ(names({"OTHER"}), (std::vector<std::string>{".", "..", "C.TXT"}));
  EXPECT_EQ(read_through(*drive, {"OTHER", "C.TXT"}), "b");
}

// A directory the drive has just made takes files at once, and a host file
// put into it first is what a new file of that name cuts.
TEST_P(HostDirChanges, NewDirectoriesSeeHostFiles) {
  auto drive = dos::hostdir::open_folder(folder.path());
  ASSERT_EQ(drive->make_directory({"NEWDIR"}), 0);
  folder.put("NEWDIR/twin.txt", "host's");
  ASSERT_EQ(write_through(*drive, {"NEWDIR", "TWIN.TXT"}, "new"), 0);
  ASSERT_EQ(write_through(*drive, {"NEWDIR", "MINE.TXT"}, "mine"), 0);
  EXPECT_EQ(folder.get("NEWDIR/twin.txt"), "new");
  EXPECT_FALSE(folder.exists("NEWDIR/TWIN.TXT"));
  std::vector<Entry> entries;
  ASSERT_EQ(drive->list({"NEWDIR"}, entries), 0);
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "MINE.TXT", "TWIN.TXT"}));
}

// Attributes read the same whether an entry is listed, looked up, reached
// through a link inside, or is the folder itself.
TEST_P(HostDirChanges, AttributesReadAlikeEverywhere) {
  folder.put("DOCS/HID.TXT", "h");
  folder.dir("DOCS/SYS");
  ASSERT_EQ(symlink("DOCS/HID.TXT", folder.at("LINK.TXT").c_str()), 0);
  ASSERT_EQ(setxattr(folder.at("DOCS/HID.TXT").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
  ASSERT_EQ(setxattr(folder.at("DOCS/SYS").c_str(), "user.DOSATTRIB", "0x04", 4, 0), 0);
  ASSERT_EQ(setxattr(folder.path().c_str(), "user.DOSATTRIB", "0x02", 4, 0), 0);
  auto drive = dos::hostdir::open_folder(folder.path());
  auto listed = [&](const Components& dir, const std::string& name) {
    std::vector<Entry> entries;
    EXPECT_EQ(drive->list(dir, entries), 0);
    for (const Entry& e : entries)
      if (e.name == name) return static_cast<int>(e.attributes);
    return -1;
  };
  auto looked_up = [&](const Components& path) {
    Entry e;
    EXPECT_EQ(drive->stat(path, e), 0);
    return static_cast<int>(e.attributes);
  };
  const int hidden_archive = dos::_A_HIDDEN | dos::_A_ARCH;
  const int system_dir = dos::_A_SYSTEM | dos::_A_SUBDIR;
  EXPECT_EQ(listed({"DOCS"}, "HID.TXT"), hidden_archive);
  EXPECT_EQ(looked_up({"DOCS", "HID.TXT"}), hidden_archive);
  EXPECT_EQ(listed({}, "LINK.TXT"), hidden_archive);
  EXPECT_EQ(looked_up({"LINK.TXT"}), hidden_archive);
  EXPECT_EQ(listed({"DOCS"}, "SYS"), system_dir);
  EXPECT_EQ(looked_up({"DOCS", "SYS"}), system_dir);
  EXPECT_EQ(looked_up({}), dos::_A_HIDDEN | dos::_A_SUBDIR);
  // A clear archive bit comes back once a host program writes the file.
  ASSERT_EQ(drive->set_attributes({"DOCS", "HID.TXT"}, dos::_A_HIDDEN), 0);
  EXPECT_EQ(listed({"DOCS"}, "HID.TXT"), dos::_A_HIDDEN);
  folder.put("DOCS/HID.TXT", "changed by the host");
  EXPECT_EQ(listed({"DOCS"}, "HID.TXT"), hidden_archive);
  EXPECT_EQ(looked_up({"LINK.TXT"}), hidden_archive);
}

// The drive's folder is moved away on the host and another one put in its
// place: the drive goes on changing the folder it holds open, never the
// newcomer at the old path.
TEST_P(HostDirChanges, ChangesStayInTheFolderHeldOpen) {
  struct Case {
    const char* what;
    int (*call)(dos::detail::Drive&);
    const char* made;  // in the drive's folder, or null
    const char* gone;  // from the drive's folder, or null
  };
  const Case cases[] = {
      {"rename", [](dos::detail::Drive& d) { return d.rename({"DOCS", "F.TXT"}, {"DOCS", "G.TXT"}); }, "DOCS/G.TXT",
       "DOCS/F.TXT"},
      {"delete", [](dos::detail::Drive& d) { return d.remove({"DOCS", "F.TXT"}); }, nullptr, "DOCS/F.TXT"},
      {"make directory", [](dos::detail::Drive& d) { return d.make_directory({"DOCS", "NEW"}); }, "DOCS/NEW", nullptr},
      {"remove directory", [](dos::detail::Drive& d) { return d.remove_directory({"EMPTY"}); }, nullptr, "EMPTY"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string base = "held" + std::to_string(i);
    folder.put(base + "/DOCS/F.TXT", "first");
    folder.dir(base + "/EMPTY");
    auto drive = dos::hostdir::open_folder(folder.at(base));
    std::vector<Entry> entries;
    ASSERT_EQ(drive->list({"DOCS"}, entries), 0);
    must(::rename(folder.at(base).c_str(), folder.at(base + ".moved").c_str()), "move");
    folder.put(base + "/DOCS/F.TXT", "newcomer");
    folder.dir(base + "/EMPTY");

    EXPECT_EQ(c.call(*drive), 0);
    EXPECT_EQ(folder.get(base + "/DOCS/F.TXT"), "newcomer");
    EXPECT_TRUE(folder.exists(base + "/EMPTY"));
    if (c.made) {
      EXPECT_TRUE(folder.exists(base + ".moved/" + c.made));
      EXPECT_FALSE(folder.exists(base + "/" + c.made));
    }
    if (c.gone) {
      EXPECT_FALSE(folder.exists(base + ".moved/" + c.gone));
    }
  }
}

// Files made one after another as a restore makes them (a temporary name,
// then the rename), in one directory or the second in a sibling, with a host
// change to the directory or a directory on the way between two of them: the
// second file goes where the path leads now, or fails, and never into the
// directory the path used to lead to, wherever that has gone.
TEST_P(HostDirChanges, FilesMadeOneAfterAnotherGoWhereThePathLeadsNow) {
  struct Case {
    const char* what;
    std::function<void(const HostFolder& f, const std::string& b, const HostFolder& out)> change;
    int error;
    const char* made;  // below the case's folder: where the second file lands, if anywhere
    const char* next = "A/DOCS";  // the directory of the second file
    std::vector<const char*> first = {};  // directories of files made after A/DOCS's, before the change
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](const HostFolder&, const std::string&, const HostFolder&) {}, 0, "A/DOCS/TWO.TXT"},
      {"directory renamed and made anew", [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "A/DOCS").c_str(), f.at(b + "A/MOVED").c_str()), "rename");
         f.dir(b + "A/DOCS");
       }, 0, "A/DOCS/TWO.TXT"},
      {"directory on the way renamed and made anew", [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "A").c_str(), f.at(b + "MOVED").c_str()), "rename");
         f.dir(b + "A/DOCS");
       }, 0, "A/DOCS/TWO.TXT"},
      {"directory turned into a link in", [](const HostFolder& f, const std::string& b, const HostFolder&) {
         swap_for_link(f.at(b + "A/DOCS"), f.at(b + "OTHER"));
       }, 0, "OTHER/TWO.TXT"},
      {"directory moved out of the folder", [](const HostFolder& f, const std::string& b, const HostFolder& out) {
         must(::rename(f.at(b + "A/DOCS").c_str(), out.at(b + "DOCS").c_str()), "move out");
       }, dos::ERROR_PATH_NOT_FOUND, nullptr},
      {"directory on the way moved out and linked to", [](const HostFolder& f, const std::string& b,
                                                          const HostFolder& out) {
         must(::rename(f.at(b + "A").c_str(), out.at(b + "A").c_str()), "move out");
         must(symlink(out.at(b + "A").c_str(), f.at(b + "A").c_str()), "symlink");
       }, dos::ERROR_PATH_NOT_FOUND, nullptr},
      {"sibling next", [](const HostFolder&, const std::string&, const HostFolder&) {}, 0, "A/SIB/TWO.TXT", "A/SIB"},
      {"sibling next, directory on the way renamed and made anew",
       [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "A").c_str(), f.at(b + "MOVED").c_str()), "rename");
         f.dir(b + "A/SIB");
       }, 0, "A/SIB/TWO.TXT", "A/SIB"},
      {"sibling next, directory on the way moved out and linked to",
       [](const HostFolder& f, const std::string& b, const HostFolder& out) {
         must(::rename(f.at(b + "A").c_str(), out.at(b + "A").c_str()), "move out");
         must(symlink(out.at(b + "A").c_str(), f.at(b + "A").c_str()), "symlink");
       }, dos::ERROR_PATH_NOT_FOUND, nullptr, "A/SIB"},
      {"sibling held, directory on the way renamed and made anew",
       [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "A").c_str(), f.at(b + "MOVED").c_str()), "rename");
         f.dir(b + "A/SIB");
       }, 0, "A/SIB/TWO.TXT", "A/SIB", {"A/SIB"}},
      {"sibling held, directory on the way moved out and linked to",
       [](const HostFolder& f, const std::string& b, const HostFolder& out) {
         must(::rename(f.at(b + "A").c_str(), out.at(b + "A").c_str()), "move out");
         must(symlink(out.at(b + "A").c_str(), f.at(b + "A").c_str()), "symlink");
       }, dos::ERROR_PATH_NOT_FOUND, nullptr, "A/SIB", {"A/SIB"}},
      {"sibling held two down, directory two up renamed and made anew",
       [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "X").c_str(), f.at(b + "MOVED").c_str()), "rename");
         f.dir(b + "X/A/SIB");
       }, 0, "X/A/SIB/TWO.TXT", "X/A/SIB", {"X/A/DOCS", "X/A/SIB"}},
  };
  // The restore's way: made under a temporary name, then renamed. 0 or the first error.
  auto make = [](dos::detail::Drive& drive, const std::string& dir, const std::string& name,
                 const std::string& content) {
    Components in;
    for (std::size_t start = 0; start <= dir.size();) {
      std::size_t slash = std::min(dir.find('/', start), dir.size());
      in.push_back(dir.substr(start, slash - start));
      start = slash + 1;
    }
    Components temp = in, target = in;
    temp.push_back("~VR0000.TMP");
    target.push_back(name);
    std::unique_ptr<dos::detail::DriveFile> file;
    if (int e = drive.create_new(temp, 0, file)) return e;
    std::uint32_t done = 0;
    file->write(0, content.data(), static_cast<std::uint32_t>(content.size()), &done);
    if (int e = file->close()) return e;
    return drive.rename(temp, target);
  };
  std::vector<std::shared_ptr<dos::detail::Drive>> drives;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string base = "seq" + std::to_string(i) + "/";
    folder.put(base + "A/DOCS/F.TXT", "first");
    folder.dir(base + "A/SIB");
    folder.dir(base + "X/A/DOCS");
    folder.dir(base + "X/A/SIB");
    folder.dir(base + "OTHER");
    outside.dir(base);
  }
  usleep(120'000);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto drive = listed_drive("seq" + std::to_string(i));
    EXPECT_EQ(make(*drive, "A/DOCS", "ONE.TXT", "one"), 0);
    for (const char* dir : cases[i].first) EXPECT_EQ(make(*drive, dir, "PRE.TXT", "pre"), 0) << dir;
    drives.push_back(drive);
  }
  usleep(20'000);
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i].change(folder, "seq" + std::to_string(i) + "/", outside);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string base = "seq" + std::to_string(i) + "/";
    EXPECT_EQ(make(*drives[i], c.next, "TWO.TXT", "two"), c.error);
    if (c.made) {
      EXPECT_EQ(folder.get(base + c.made), "two");
    }
    // Nowhere else: not where the directory was moved, inside or out.
    for (const char* old : {"A/MOVED/TWO.TXT", "MOVED/DOCS/TWO.TXT", "MOVED/SIB/TWO.TXT", "MOVED/A/SIB/TWO.TXT",
                            "A/DOCS.old/TWO.TXT"})
      EXPECT_FALSE(folder.exists(base + old)) << old;
    for (const char* old : {"DOCS/TWO.TXT", "A/DOCS/TWO.TXT", "A/SIB/TWO.TXT", "DOCS/~VR0000.TMP",
                            "A/DOCS/~VR0000.TMP", "A/SIB/~VR0000.TMP"})
      EXPECT_FALSE(outside.exists(base + old)) << old;
  }
}

// Files read one after another as a backup reads them (each one's archive
// bit cleared after it is read), with a host change to the directory or a
// directory on the way between two of them:
// the second read gives what the path leads to now, or fails, and never what
// the directory the path used to lead to holds, wherever that has gone.
TEST_P(HostDirChanges, FilesReadOneAfterAnotherComeFromWhereThePathLeadsNow) {
  struct Case {
    const char* what;
    std::function<void(const HostFolder& f, const std::string& b, const HostFolder& out)> change;
    const char* read;                // what the second read gives
    Components next = {"A", "DOCS", "G.TXT"};
    std::vector<Components> first = {};  // files read after A/DOCS/F.TXT, before the change
  };
  const std::string not_found = "(error " + std::to_string(dos::ERROR_FILE_NOT_FOUND) + ")";
  const std::string no_path = "(error " + std::to_string(dos::ERROR_PATH_NOT_FOUND) + ")";
  const std::vector<Case> cases = {
      {"nothing changed", [](const HostFolder&, const std::string&, const HostFolder&) {}, "old"},
      {"directory renamed and made anew", [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "A/DOCS").c_str(), f.at(b + "A/MOVED").c_str()), "rename");
         f.put(b + "A/DOCS/G.TXT", "new");
       }, "new"},
      {"directory renamed and made anew without the file",
       [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "A/DOCS").c_str(), f.at(b + "A/MOVED").c_str()), "rename");
         f.dir(b + "A/DOCS");
       }, not_found.c_str()},
      {"directory on the way renamed and made anew", [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "A").c_str(), f.at(b + "MOVED").c_str()), "rename");
         f.put(b + "A/DOCS/G.TXT", "new");
       }, "new"},
      {"directory turned into a link in", [](const HostFolder& f, const std::string& b, const HostFolder&) {
         swap_for_link(f.at(b + "A/DOCS"), f.at(b + "OTHER"));
       }, "other"},
      {"directory moved out of the folder", [](const HostFolder& f, const std::string& b, const HostFolder& out) {
         must(::rename(f.at(b + "A/DOCS").c_str(), out.at(b + "DOCS").c_str()), "move out");
       }, no_path.c_str()},
      {"directory on the way moved out and linked to", [](const HostFolder& f, const std::string& b,
                                                          const HostFolder& out) {
         must(::rename(f.at(b + "A").c_str(), out.at(b + "A").c_str()), "move out");
         must(symlink(out.at(b + "A").c_str(), f.at(b + "A").c_str()), "symlink");
       }, no_path.c_str()},
      {"file turned into a link out", [](const HostFolder& f, const std::string& b, const HostFolder& out) {
         swap_for_link(f.at(b + "A/DOCS/G.TXT"), out.at("DOCS/F.TXT"));
       }, not_found.c_str()},
      {"sibling next, directory on the way renamed and made anew",
       [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "A").c_str(), f.at(b + "MOVED").c_str()), "rename");
         f.put(b + "A/SIB/G.TXT", "new");
       }, "new", {"A", "SIB", "G.TXT"}},
      {"sibling next, directory on the way moved out and linked to",
       [](const HostFolder& f, const std::string& b, const HostFolder& out) {
         must(::rename(f.at(b + "A").c_str(), out.at(b + "A").c_str()), "move out");
         must(symlink(out.at(b + "A").c_str(), f.at(b + "A").c_str()), "symlink");
       }, no_path.c_str(), {"A", "SIB", "G.TXT"}},
      {"sibling held two down, directory two up renamed and made anew",
       [](const HostFolder& f, const std::string& b, const HostFolder&) {
         must(::rename(f.at(b + "X").c_str(), f.at(b + "MOVED").c_str()), "rename");
         f.put(b + "X/A/SIB/G.TXT", "new");
       }, "new", {"X", "A", "SIB", "G.TXT"}, {{"X", "A", "DOCS", "G.TXT"}, {"X", "A", "SIB", "G.TXT"}}},
  };
  std::vector<std::shared_ptr<dos::detail::Drive>> drives;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string base = "read" + std::to_string(i) + "/";
    folder.put(base + "X/A/DOCS/G.TXT", "old");
    folder.put(base + "X/A/SIB/G.TXT", "old");
    folder.put(base + "A/DOCS/F.TXT", "first");
    folder.put(base + "A/DOCS/G.TXT", "old");
    folder.put(base + "A/SIB/G.TXT", "old");
    folder.put(base + "OTHER/G.TXT", "other");
    outside.dir(base);
  }
  usleep(120'000);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto drive = listed_drive("read" + std::to_string(i));
    EXPECT_EQ(read_through(*drive, {"A", "DOCS", "F.TXT"}), "first");
    EXPECT_EQ(drive->set_attributes({"A", "DOCS", "F.TXT"}, 0), 0);
    for (const Components& path : cases[i].first) {
      EXPECT_EQ(read_through(*drive, path), "old");
      EXPECT_EQ(drive->set_attributes(path, 0), 0);
    }
    drives.push_back(drive);
  }
  usleep(20'000);
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i].change(folder, "read" + std::to_string(i) + "/", outside);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(read_through(*drives[i], cases[i].next), cases[i].read);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, HostDirChanges, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "new" : "old"; });

}  // namespace
