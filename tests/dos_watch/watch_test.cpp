// Change notices for one name in a folder: what another program does to the
// file is seen at the next look, what it does to other names is not, and a
// name whose folder went away always reads as changed. Followed folders: a
// name made, removed or renamed by anyone but the follower is news, and stays
// so, and only from when it began to follow. Shared counters: a bump is seen by the other holders of the same file's
// counter, not by the bumper.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos/watch/watch.h"

namespace {

namespace fs = std::filesystem;
using dos::watch::PollScope;
using dos::watch::SharedCounter;
using dos::watch::WatchedFolder;
using dos::watch::WatchedName;

struct Folder {
  fs::path path;
  Folder() {
    char pattern[] = "/tmp/vr-watch-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(path); }
  void write(const std::string& name, const std::string& text) { std::ofstream(path / name) << text; }
};

TEST(WatchedName, SeesWhatOtherProgramsDoToTheName) {
  struct Case {
    const char* what;
    std::function<void(Folder&)> act;
    bool seen;
  };
  const Case cases[] = {
      {"written", [](Folder& f) { std::ofstream(f.path / "IMG", std::ios::app) << "more"; }, true},
      {"stamp changed", [](Folder& f) { fs::last_write_time(f.path / "IMG", fs::file_time_type::clock::now()); }, true},
      {"made read-only", [](Folder& f) { fs::permissions(f.path / "IMG", fs::perms::owner_read); }, true},
      {"replaced by rename", [](Folder& f) { f.write("NEW", "new"); fs::rename(f.path / "NEW", f.path / "IMG"); }, true},
      {"removed", [](Folder& f) { fs::remove(f.path / "IMG"); }, true},
      {"renamed away", [](Folder& f) { fs::rename(f.path / "IMG", f.path / "OLD"); }, true},
      {"cut short", [](Folder& f) { fs::resize_file(f.path / "IMG", 1); }, true},
      {"another name written", [](Folder& f) { f.write("OTHER", "x"); }, false},
      {"only read", [](Folder& f) { std::string s; std::ifstream(f.path / "IMG") >> s; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    f.write("IMG", "image");
    WatchedName w(f.path.string(), "IMG");
    ASSERT_TRUE(w.valid());
    EXPECT_TRUE(w.changed());  // the first look is always a full one
    EXPECT_FALSE(w.changed());
    c.act(f);
    EXPECT_EQ(w.changed(), c.seen);
    EXPECT_FALSE(w.changed());
  }
}

TEST(WatchedName, OneReadServesEveryNameInAScope) {
  Folder f;
  f.write("A", "a");
  f.write("B", "b");
  WatchedName a(f.path.string(), "A"), b(f.path.string(), "B");
  a.changed();
  b.changed();
  {
    PollScope scope;
    EXPECT_FALSE(a.changed());
    f.write("B", "changed after the scope's read");
    EXPECT_FALSE(b.changed());  // the scope read the notices once, before the change
  }
  EXPECT_TRUE(b.changed());
  EXPECT_FALSE(a.changed());
}

TEST(WatchedName, AFolderThatWentAwayAlwaysReadsAsChanged) {
  Folder f;
  fs::create_directory(f.path / "sub");
  std::ofstream(f.path / "sub" / "IMG") << "x";
  WatchedName w((f.path / "sub").string(), "IMG");
  w.changed();
  fs::rename(f.path / "sub", f.path / "moved");
  EXPECT_TRUE(w.changed());
  EXPECT_TRUE(w.changed());
}

TEST(WatchedName, InvalidWhereNoticesAreOff) {
  Folder f;
  dos::watch::detail::set_enabled(false, true);
  WatchedName w(f.path.string(), "IMG");
  dos::watch::detail::set_enabled(true, true);
  EXPECT_FALSE(w.valid());
  EXPECT_TRUE(w.changed());
  EXPECT_TRUE(w.changed());
  WatchedName missing((f.path / "no such folder").string(), "IMG");
  EXPECT_FALSE(missing.valid());
}

TEST(WatchedFolder, OwnChangesAreNoNewsAndOthersAre) {
  auto put = [](const fs::path& p) { std::ofstream(p) << "x"; };
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir, WatchedFolder&)> act;
    bool seen;
  };
  const Case cases[] = {
      {"made and said", [&](const fs::path& d, WatchedFolder& w) { put(d / "NEW"); w.expect("NEW"); }, false},
      {"removed and said", [](const fs::path& d, WatchedFolder& w) { fs::remove(d / "OLD"); w.expect("OLD"); }, false},
      {"renamed and said",
       [](const fs::path& d, WatchedFolder& w) {
         fs::rename(d / "OLD", d / "NEW");
         w.expect("OLD");
         w.expect("NEW");
       },
       false},
      {"written, stamped, made read-only",
       [](const fs::path& d, WatchedFolder&) {
         std::ofstream(d / "OLD", std::ios::app) << "more";
         fs::last_write_time(d / "OLD", fs::file_time_type::clock::now());
         fs::permissions(d / "OLD", fs::perms::owner_read);
       },
       false},
      {"made by another", [&](const fs::path& d, WatchedFolder&) { put(d / "NEW"); }, true},
      {"removed by another", [](const fs::path& d, WatchedFolder&) { fs::remove(d / "OLD"); }, true},
      {"said for another name", [&](const fs::path& d, WatchedFolder& w) { put(d / "NEW"); w.expect("OTHER"); }, true},
      {"said once, changed twice",
       [&](const fs::path& d, WatchedFolder& w) {
         put(d / "NEW");
         w.expect("NEW");
         fs::remove(d / "NEW");
       },
       true},
      {"directory made by another", [](const fs::path& d, WatchedFolder&) { fs::create_directory(d / "SUB"); }, true},
      {"folder moved", [](const fs::path& d, WatchedFolder&) { fs::rename(d, d.parent_path() / "moved"); }, true},
      {"folder removed", [](const fs::path& d, WatchedFolder&) { fs::remove_all(d); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder top;
    const fs::path dir = top.path / "watched";
    fs::create_directory(dir);
    put(dir / "OLD");
    WatchedFolder w(dir.string());
    ASSERT_TRUE(w.valid());
    EXPECT_FALSE(w.changed());
    c.act(dir, w);
    EXPECT_EQ(w.changed(), c.seen);
    EXPECT_EQ(w.changed(), c.seen);  // news stays news
  }
}

TEST(WatchedFolder, TwoFollowersOfOneFolderKeepTheirOwnNews) {
  Folder f;
  WatchedFolder mine(f.path.string()), theirs(f.path.string());
  f.write("MINE", "m");
  mine.expect("MINE");
  EXPECT_FALSE(mine.changed());
  EXPECT_TRUE(theirs.changed());
  {
    WatchedFolder later(f.path.string());  // the same watch, followed once more and let go
  }
  f.write("MORE", "m");
  mine.expect("MORE");
  EXPECT_FALSE(mine.changed());
  dos::watch::detail::set_enabled(false, true);
  WatchedFolder off(f.path.string());
  dos::watch::detail::set_enabled(true, true);
  EXPECT_FALSE(off.valid());
  EXPECT_TRUE(off.changed());
}

// A follower that begins after a change is not told of it; one that follows
// a directory by its descriptor follows that directory wherever it moves.
TEST(WatchedFolder, FollowsFromItsStartTheDirectoryItWasGiven) {
  Folder f;
  fs::create_directory(f.path / "DIR");
  WatchedFolder first((f.path / "DIR").string());
  f.write("DIR/BEFORE", "b");
  int fd = ::open((f.path / "DIR").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  WatchedFolder later(fd);
  ASSERT_TRUE(later.valid());
  EXPECT_TRUE(first.changed());
  EXPECT_FALSE(later.changed());
  fs::rename(f.path / "DIR", f.path / "MOVED");
  EXPECT_TRUE(later.changed());  // the move itself is news
  WatchedFolder moved(fd);
  ::close(fd);
  ASSERT_TRUE(moved.valid());
  EXPECT_FALSE(moved.changed());
  f.write("MOVED/AFTER", "a");
  EXPECT_TRUE(moved.changed());
}

// A scope that takes the notices as last read sees a change made since only
// once it has ended; news read before it stays news within it.
TEST(WatchedFolder, AScopeAsReadLeavesLaterChangesToTheNextLook) {
  Folder f;
  WatchedFolder quiet(f.path.string());
  ASSERT_FALSE(quiet.changed());
  f.write("LATER", "l");
  {
    PollScope as_read(true);
    EXPECT_FALSE(quiet.changed());
  }
  EXPECT_TRUE(quiet.changed());
  {
    PollScope as_read(true);
    EXPECT_TRUE(quiet.changed());
  }
}

TEST(SharedCounter, ABumpIsSeenByTheOtherHoldersOnly) {
  Folder f;
  f.write("IMG", "x");
  struct stat st {};
  ASSERT_EQ(::stat((f.path / "IMG").c_str(), &st), 0);
  SharedCounter mine(st.st_dev, st.st_ino), theirs(st.st_dev, st.st_ino);
  ASSERT_TRUE(mine.valid());
  EXPECT_FALSE(mine.changed());
  EXPECT_FALSE(theirs.changed());
  mine.bump();
  EXPECT_FALSE(mine.changed());
  EXPECT_TRUE(theirs.changed());
  EXPECT_FALSE(theirs.changed());
  // Both bump before either looks: each sees the other's.
  mine.bump();
  theirs.bump();
  EXPECT_TRUE(mine.changed());
  EXPECT_TRUE(theirs.changed());
}

}  // namespace
