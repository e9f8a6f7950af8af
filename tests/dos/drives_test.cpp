// One table of cases through the DOS services, run against every kind of
// drive: the in-memory test drive, host folders, FAT images and a share of a
// real Samba server.
#include <filesystem>
#include <functional>
#include <set>

#include "platform/dos/dos_name.h"
#include "tests/dos/fixture.h"
#ifdef VR_HAVE_HOSTDIR
#include "platform/dos/hostdir/hostdir.h"
#endif
#ifdef VR_HAVE_FAT
#include "platform/dos/fat/fat.h"
#endif
#ifdef VR_HAVE_SHARE
#include "platform/dos/share/share.h"
#include "tests/support/samba_server.h"
#endif

namespace {

namespace fs = std::filesystem;

// One kind of drive to run the table against. Each test calls make afresh from SetUp with an
// emptied work folder and mounts the result as E:.
struct Kind {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  // May return null when the drive cannot be set up; SetUp then fails the test before anything is
  // mounted.
  std::function<std::shared_ptr<dos::detail::Drive>(const fs::path& work)> make;
  dos::detail::NameChars names = dos::detail::NameChars::code_page;  // the characters its names may hold
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// structure.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

// Collects the kinds that this build supports. It stores the functions without calling them, so no
// folder, image or server is touched until a test starts.
std::vector<Kind> kinds() {
  std::vector<Kind> k;
  k.push_back({"memory", [](const fs::path&) { return std::make_shared<memdrive::MemDrive>(); }});
#ifdef VR_HAVE_HOSTDIR
  k.push_back({"hostdir", [](const fs::path& work) {
                 fs::create_directories(work / "c");
                 return dos::hostdir::open_folder((work / "c").string());
               },
               dos::detail::NameChars::portable});
#endif
#ifdef VR_HAVE_FAT
  k.push_back({"fat", [](const fs::path& work) {
                 std::string image = (work / "c.img").string();
                 std::shared_ptr<dos::detail::Drive> d;
                 // Both calls return nonzero on failure, and the image is not opened if it could
                 // not be created.
                 if (dos::fat::create_blank_image(image, dos::fat::Format::f1440K) ||
                     dos::fat::open_volume(image, dos::detail::DriveKind::removable, false, d))
                   return std::shared_ptr<dos::detail::Drive>();
                 return d;
               }});
#endif
#ifdef VR_HAVE_SHARE
  k.push_back({"share", [](const fs::path&) {
                 // One server for the process; each case starts on an empty share.
                 static vrtest::SambaServer server;
                 // A fatal assertion cannot be used in a function that returns a value, so the
                 // failure is reported here and the null on the next line stops the test in SetUp.
                 EXPECT_TRUE(server.ok()) << server.error();
                 if (!server.ok()) return std::shared_ptr<dos::detail::Drive>();
                 std::error_code ignored;
                 // The server outlives the single test, so files of the test before would still be
                 // there and spoil the exact listings.
                 for (const auto& entry : fs::directory_iterator(server.folder())) fs::remove_all(entry, ignored);
                 // Paired below with the name SERVER, which ties the server part of the share path
                 // to this host, port and user.
                 dos::share::Server where{server.host(), server.port(), server.user()};
                 std::shared_ptr<dos::detail::Drive> d;
                 int r = dos::share::connect({{"SERVER", where}}, "\\\\SERVER\\" + server.share(),
                                             server.password().c_str(), d);
                 EXPECT_EQ(r, 0);
                 return d;
               },
               dos::detail::NameChars::portable});
#endif
  return k;
}

class DosDrives : public DosTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    // The process number keeps test programs that run at the same time out of each other's
    // folders.
    work = fs::temp_directory_path() / ("vr_dos_drives_" + std::to_string(::getpid()));
    // A run that broke off may have left a folder with the same process number.
    fs::remove_all(work);
    fs::create_directories(work);
    auto d = GetParam().make(work);
    ASSERT_TRUE(d);
    dos::detail::mount('E', d);
    // Drives count from 1 here, so 5 is E:. Paths without a drive letter, such as \DATA\SUB, then
    // reach the drive under test.
    dos::_chdrive(5);
  }
  void TearDown() override {
    // The base class finishes first, while the folder holding the files behind the drive still
    // exists.
    DosTest::TearDown();
    fs::remove_all(work);
  }
  fs::path work;
};

// Gathers the names into a set because kinds of drive may list in different orders. Any error ends
// the loop like the normal end does, so a failed search looks like an empty or shorter listing,
// and a name listed twice goes unnoticed.
std::set<std::string> listing(const char* pattern, unsigned mask) {
  std::set<std::string> out;
  dos::find_t f;
  for (unsigned r = dos::_dos_findfirst(pattern, mask, &f); r == 0; r = dos::_dos_findnext(&f)) out.insert(f.name);
  return out;
}

TEST_P(DosDrives, FilesDirectoriesAndSearches) {
  using S = std::set<std::string>;
  ASSERT_EQ(dos::_mkdir("E:\\DATA"), 0);
  ASSERT_EQ(dos::_mkdir("\\DATA\\SUB"), 0);
  ASSERT_TRUE(put("E:\\DATA\\one.txt", "first file\r\n"));
  // 70000 is more than 65535, so neither the size nor the data fits a 16-bit count.
  ASSERT_TRUE(put("E:\\DATA\\TWO.DOC", std::string(70000, 'x')));
  ASSERT_TRUE(put("E:\\DATA\\SUB\\THREE", ""));
  EXPECT_EQ(get("E:\\DATA\\ONE.TXT"), "first file\r\n");
  EXPECT_EQ(get("E:\\data\\two.doc").size(), 70000u);
  EXPECT_EQ(listing("E:\\DATA\\*.*", dos::_A_SUBDIR), (S{".", "..", "ONE.TXT", "TWO.DOC", "SUB"}));
  EXPECT_EQ(listing("E:\\DATA\\*.TXT", 0), (S{"ONE.TXT"}));
  // A pattern without a dot asks for an empty extension, so TWO.DOC does not match; THREE in the
  // next search does.
  EXPECT_EQ(listing("E:\\DATA\\T*", 0), (S{}));
  EXPECT_EQ(listing("E:\\DATA\\SUB\\*", dos::_A_SUBDIR), (S{".", "..", "THREE"}));
  ASSERT_EQ(dos::_chdir("DATA\\SUB"), 0);
  EXPECT_EQ(get("..\\ONE.TXT"), "first file\r\n");
  // Two steps up from \DATA\SUB reach the root; the third stays there instead of failing.
  EXPECT_EQ(get("..\\..\\..\\DATA\\ONE.TXT"), "first file\r\n");
  // Leaves SUB, which could not be removed further down while it is the current directory.
  ASSERT_EQ(dos::_chdir("E:\\"), 0);

  // Attributes and the search mask.
  ASSERT_EQ(dos::_dos_setfileattr("E:\\DATA\\ONE.TXT", dos::_A_HIDDEN | dos::_A_ARCH), 0u);
  EXPECT_EQ(listing("E:\\DATA\\*.*", 0), (S{"TWO.DOC"}));
  // The mask adds hidden files to the normal ones, it does not select them alone.
  EXPECT_EQ(listing("E:\\DATA\\*.*", dos::_A_HIDDEN), (S{"ONE.TXT", "TWO.DOC"}));
  // Setting attributes replaces the whole set, so the hidden and archive bits from above are gone.
  ASSERT_EQ(dos::_dos_setfileattr("E:\\DATA\\ONE.TXT", dos::_A_RDONLY), 0u);
  unsigned attributes = 0;
  ASSERT_EQ(dos::_dos_getfileattr("E:\\DATA\\ONE.TXT", &attributes), 0u);
  EXPECT_EQ(attributes, dos::_A_RDONLY);
  EXPECT_EQ(dos::remove("E:\\DATA\\ONE.TXT"), -1);
  int h = -1;
  EXPECT_NE(dos::_dos_open("E:\\DATA\\ONE.TXT", dos::O_ACCESS_WRITE, &h), 0u);
  // Made writable again, so that the failed rename below can be put down to the existing target
  // alone.
  ASSERT_EQ(dos::_dos_setfileattr("E:\\DATA\\ONE.TXT", 0), 0u);

  // Stamps kept at close.
  ASSERT_EQ(dos::_dos_open("E:\\DATA\\TWO.DOC", dos::O_ACCESS_READWRITE, &h), 0u);
  unsigned done = 0;
  // Overwrites the first byte, so the size checked below stays 70000.
  ASSERT_EQ(dos::_dos_write(h, "y", 1, &done), 0u);
  // Set after the write and before the close, which must not put the current time over it. DOS
  // stores seconds in steps of two, so the even 6 comes back unchanged.
  ASSERT_EQ(dos::_dos_setftime(h, dos::pack_date(2001, 2, 3), dos::pack_time(4, 5, 6)), 0u);
  ASSERT_EQ(dos::_dos_close(h), 0u);
  dos::stat_t st;
  ASSERT_EQ(dos::_stat("E:\\DATA\\TWO.DOC", &st), 0);
  EXPECT_EQ(st.date, dos::pack_date(2001, 2, 3));
  EXPECT_EQ(st.time, dos::pack_time(4, 5, 6));
  EXPECT_EQ(st.size, 70000u);
  EXPECT_TRUE(st.attributes & dos::_A_ARCH);

  // Rename, delete, remove directories.
  EXPECT_EQ(dos::rename("E:\\DATA\\TWO.DOC", "E:\\DATA\\SUB\\MOVED.DOC"), 0);
  // The target exists by now; a rename must not replace it, as the size check on the next line
  // confirms.
  EXPECT_EQ(dos::rename("E:\\DATA\\ONE.TXT", "E:\\DATA\\SUB\\MOVED.DOC"), -1);
  EXPECT_EQ(get("E:\\DATA\\SUB\\MOVED.DOC").size(), 70000u);
  EXPECT_EQ(dos::_rmdir("E:\\DATA\\SUB"), -1);
  EXPECT_EQ(dos::remove("E:\\DATA\\SUB\\MOVED.DOC"), 0);
  EXPECT_EQ(dos::remove("E:\\DATA\\SUB\\THREE"), 0);
  EXPECT_EQ(dos::_rmdir("E:\\DATA\\SUB"), 0);
  EXPECT_EQ(dos::_chdir("E:\\DATA\\SUB"), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_PATH_NOT_FOUND);
  // get reports a failed open as text with the DOS code: 2 when the file is missing, 3 when a
  // directory on the way is.
  EXPECT_EQ(get("E:\\DATA\\NONE"), "<error 2>");
  EXPECT_EQ(get("E:\\NODIR\\NONE"), "<error 3>");
  dos::diskfree_t df;
  ASSERT_EQ(dos::_dos_getdiskfree(5, &df), 0u);
  // The kinds differ in size, so only bounds that hold for each of them are checked.
  EXPECT_GT(df.avail_clusters, 0u);
  EXPECT_LE(df.avail_clusters, df.total_clusters);
}

// Cutting and growing a file through its handle, and writing past its end.
TEST_P(DosDrives, TruncateExtendAndSeek) {
  ASSERT_TRUE(put("E:\\SIZES.DAT", "0123456789"));
  int h = -1;
  ASSERT_EQ(dos::_dos_open("E:\\SIZES.DAT", dos::O_ACCESS_READWRITE, &h), 0u);
  EXPECT_EQ(dos::_chsize(h, 4), 0);
  // Cut to 0123 and grown to six bytes, the file must hold two zeros at the end, not the old 4 and
  // 5.
  EXPECT_EQ(dos::_chsize(h, 6), 0);
  EXPECT_EQ(dos::_lseek(h, 8, 0), 8);
  // Written at offset 8 of a six-byte file: the size becomes 9 and the gap at offsets 6 and 7 has
  // to read as zeros.
  EXPECT_EQ(dos::_write(h, "X", 1), 1);
  EXPECT_EQ(dos::_filelength(h), 9);
  EXPECT_EQ(dos::_lseek(h, 2, 0), 2);
  char two[2];
  EXPECT_EQ(dos::_read(h, two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "23");
  ASSERT_EQ(dos::_dos_close(h), 0u);
  // The length is given because the text holds zero bytes, at which the plain constructor would
  // stop.
  EXPECT_EQ(get("E:\\SIZES.DAT"), std::string("0123\0\0\0\0X", 9));
  ASSERT_EQ(dos::_dos_open("E:\\SIZES.DAT", dos::O_ACCESS_WRITE, &h), 0u);
  EXPECT_EQ(dos::_lseek(h, 3, 0), 3);
  EXPECT_EQ(dos::_write(h, "", 0), 0);  // an empty write cuts the file here
  ASSERT_EQ(dos::_dos_close(h), 0u);
  EXPECT_EQ(get("E:\\SIZES.DAT"), "012");
}

TEST_P(DosDrives, TextStreamRoundTrip) {
  dos::FILE* f = dos::fopen("E:\\VORLANEL.CFG", "w");
  ASSERT_NE(f, nullptr);
  dos::fprintf(f, "$12-31-99 11:59 pm\nC:\\DEST\\\n");
  ASSERT_EQ(dos::fclose(f), 0);
  // Reading the raw bytes shows that text mode wrote each line end as CR LF; fgets below turns it
  // back into one newline.
  EXPECT_EQ(get("E:\\VORLANEL.CFG"), "$12-31-99 11:59 pm\r\nC:\\DEST\\\r\n");
  f = dos::fopen("E:\\VORLANEL.CFG", "r");
  char line[80];
  ASSERT_NE(dos::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "$12-31-99 11:59 pm\n");
  dos::fclose(f);
}

// One rule for the characters of a name (platform/dos/dos_name.h): what no
// drive takes is refused by the path itself; code page characters are taken
// by the drives that can store them, and refused by the others as a name no
// drive takes is.
TEST_P(DosDrives, NamesTheDriveTakes) {
  using dos::detail::NameChars;
  // Taken from the parameter, so one table serves the drives that store code page characters and
  // those that do not.
  const bool code_page = GetParam().names == NameChars::code_page;
  struct Case {
    const char* name;
    const char* stored;  // as listed; null when the name is refused
    bool code_page_only;
  };
  const Case cases[] = {
      {"README.TXT", "README.TXT", false},
      {"readme.doc", "README.DOC", false},
      {"$!#%&'(@.{}-", "$!#%&'(@.{}-", false},
      {"~BACKUP~.001", "~BACKUP~.001", false},
      {"\x82T\x82.DOC", "\x82T\x82.DOC", true},  // \xe9t\xe9.doc in code page 437
      {"\xe9.\xff", "\xe9.\xff", true},
      {"A B.TXT", nullptr, false},
      {"A+B", nullptr, false},
      {"A\x7f", nullptr, false},
      {"A\x01", nullptr, false},
      {"A[1]", nullptr, false},
      {"NINECHARS", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A code page name such as the one stored as \xe9.\xff is taken on the memory drive but
    // refused on a host folder, while A+B has no stored form and is refused on each.
    const bool taken = c.stored && (code_page || !c.code_page_only);
    const std::string file = std::string("E:\\") + c.name;
    // The directory goes below SUB so that it cannot clash with the file of the same name in the
    // root.
    const std::string dir = std::string("E:\\SUB\\") + c.name;
    ASSERT_EQ(dos::_mkdir("E:\\SUB"), 0);
    EXPECT_EQ(put(file.c_str(), "x"), taken);
    EXPECT_EQ(dos::_mkdir(dir.c_str()), taken ? 0 : -1);
    if (!taken) {
      EXPECT_EQ(dos::_doserrno, dos::ERROR_PATH_NOT_FOUND);
      // The new name of a rename has to pass the same check. OLD.TXT is removed again so that the
      // listing below stays exact.
      ASSERT_TRUE(put("E:\\OLD.TXT", "old"));
      EXPECT_EQ(dos::rename("E:\\OLD.TXT", file.c_str()), -1);
      EXPECT_EQ(dos::_doserrno, dos::ERROR_PATH_NOT_FOUND);
      ASSERT_EQ(dos::remove("E:\\OLD.TXT"), 0);
    }
    // The mask 0 leaves out SUB. For a refused name the empty set also shows that no part of it
    // was created.
    EXPECT_EQ(listing("E:\\*.*", 0), taken ? std::set<std::string>{c.stored} : std::set<std::string>{});
    if (taken) {
      EXPECT_EQ(get(file.c_str()), "x");
      EXPECT_EQ(dos::remove(file.c_str()), 0);
      EXPECT_EQ(dos::_rmdir(dir.c_str()), 0);
    }
    // Works only if SUB is empty again, and lets the next row create it anew.
    ASSERT_EQ(dos::_rmdir("E:\\SUB"), 0);
  }
}

// Runs each test once per kind and names it after the kind, for instance
// Each/DosDrives.TextStreamRoundTrip/memory.
INSTANTIATE_TEST_SUITE_P(Each, DosDrives, ::testing::ValuesIn(kinds()),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

}  // namespace
