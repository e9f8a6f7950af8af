// vrcheck on sets that the Backup utility made on 360K diskette images: a
// plain backup (flat, with a file split across three diskettes) and a
// compressed one (the tree recreated, a compressed file split across three),
// which check whole and leave every image as it was; then the same sets with
// one fault each, which each give their one problem, by name.
#include <gtest/gtest.h>

#include "tests/vrcheck/vrcheck_test_util.h"

namespace vrchecktest {
namespace {

using butest::noise;
using butest::put;

std::string text(std::size_t size, unsigned seed) {
  std::string out;
  while (out.size() < size) out += "Line " + std::to_string(seed++ % 97) + " of a letter that says much the same.\r\n";
  return out.substr(0, size);
}

// The two sets, made once for the whole suite on one machine.
class BackupSets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new vrtest::TestMachine();
    ASSERT_TRUE(machine_->ok()) << machine_->error();
    put("C:\\PLAIN\\A.TXT", text(3000, 1));
    put("C:\\PLAIN\\B.BIN", noise(150000, 2));
    put("C:\\PLAIN\\BIG.DAT", noise(700000, 3));
    put("C:\\PLAIN\\SUB\\C.TXT", text(2000, 4));
    plain_ = new std::vector<std::string>(back_up(*machine_, "C:\\PLAIN", "check 1240 on\ncheck 368 off\n", 3));
    put("C:\\COMP\\NOTES.TXT", text(60000, 5));
    put("C:\\COMP\\NOISE.BIN", noise(700000, 6));
    put("C:\\COMP\\SUB\\SMALL.TXT", "a few words\r\n");
    put("C:\\COMP\\SUB\\MID.TXT", text(20000, 7));
    compressed_ = new std::vector<std::string>(
        back_up(*machine_, "C:\\COMP", "check 1240 on\ncheck 373 on\ncheck 368 on\n", 3));
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete compressed_;
    delete machine_;
  }

  static vrtest::TestMachine* machine_;
  static std::vector<std::string>* plain_;
  static std::vector<std::string>* compressed_;
};
vrtest::TestMachine* BackupSets::machine_ = nullptr;
std::vector<std::string>* BackupSets::plain_ = nullptr;
std::vector<std::string>* BackupSets::compressed_ = nullptr;

// The JSON line of a file of the set.
std::string file_line(const Checked& r, const std::string& path) {
  std::string key = "{\"path\": \"" + path + "\"";
  std::size_t at = r.out.find(key);
  if (at == std::string::npos) return "<not listed>";
  return r.out.substr(at, r.out.find('\n', at) - at);
}

TEST_F(BackupSets, TheBackupsSetsCheckWholeAndStayAsTheyWere) {
  struct Case {
    const char* name;
    std::vector<std::string>* images;
    std::vector<std::pair<std::string, std::string>> lines;  // path, what its JSON line holds
  };
  const Case cases[] = {
      {"plain, flat",
       plain_,
       {{"\\\\A.TXT", "\"form\": \"plain\", \"split\": false, \"size\": 3000"},
        {"\\\\BIG.DAT", "\"form\": \"plain\", \"split\": true, \"size\": 700000, \"stored\": 700000"},
        {"\\\\BIG.DAT", "\"diskettes\": [0, 1, 2], \"ok\": true"},
        {"\\\\SUB\\\\C.TXT", "\"size\": 2000"}}},
      {"compressed, tree recreated",
       compressed_,
       {{"\\\\COMP\\\\NOTES.TXT", "\"form\": \"compressed\", \"split\": false, \"size\": 60000"},
        {"\\\\COMP\\\\NOISE.BIN", "\"form\": \"compressed\", \"split\": true, \"size\": 700000"},
        {"\\\\COMP\\\\NOISE.BIN", "\"diskettes\": [0, 1, 2], \"ok\": true"},
        {"\\\\COMP\\\\SUB\\\\SMALL.TXT", "\"size\": 13"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.images->size(), 3u);
    Folder f;
    // Given in the wrong order, under names that say nothing of it.
    std::vector<std::string> set = copy_set({(*c.images)[2], (*c.images)[0], (*c.images)[1]}, f.path);
    std::vector<std::string> before = contents(set);
    Checked r = vrcheck({"--json", "--images", f.path.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(problems(r), Names{});
    EXPECT_NE(r.out.find("\"whole\": true"), std::string::npos);
    EXPECT_NE(r.out.find("\"number\": 1"), r.out.find("\"number\": 3"));
    for (const auto& [path, holds] : c.lines) EXPECT_NE(file_line(r, path).find(holds), std::string::npos) << file_line(r, path);
    EXPECT_TRUE(contents(set) == before) << "the check changed an image";
    for (const std::string& image : set) EXPECT_TRUE(vrtest::fsck_clean(image));

    // The human report: a line a file and the summary.
    Checked human = vrcheck(set);
    EXPECT_EQ(human.status, 0) << human.out;
    EXPECT_NE(human.out.find("3 diskettes, 4 files"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("the set is whole."), std::string::npos) << human.out;
  }
}

// Changes that another program might make to a copy of a set.
using Damage = void (*)(std::vector<std::string>& set);

// The marker of diskette `disk` (1 to 3) of a copied set.
std::string marker_path(int disk) { return "\\~BACKUP~.00" + std::to_string(disk); }

void leave_out_second(std::vector<std::string>& set) { std::filesystem::remove(set[1]); }
void give_third_twice(std::vector<std::string>& set) {
  std::filesystem::copy_file(set[2], set[2] + ".AGAIN.IMG");
}
void give_first_twice(std::vector<std::string>& set) {
  std::filesystem::copy_file(set[0], set[0] + ".AGAIN.IMG");
}
// Cuts BIG.DAT's first fragment (on diskette 1) by a few hundred bytes.
void shorten_plain_fragment(std::vector<std::string>& set) {
  std::string fragment = jobtest::mtools_read(set[0], "\\BIG.DAT");
  ASSERT_GT(fragment.size(), 1000u);
  ASSERT_TRUE(mtools_write(set[0], "\\BIG.DAT", fragment.substr(0, fragment.size() - 300)));
}
// Takes BIG.DAT's entry out of diskette 1's marker.
void remove_first_entry(std::vector<std::string>& set) {
  ASSERT_EQ(jobtest::mtools_read(set[0], marker_path(1)), "," + jobtest::split_entry("\\BIG.DAT", 1, 2));
  ASSERT_TRUE(mtools_write(set[0], marker_path(1), ","));
}
// Takes NOISE.BIN's last entry out of diskette 3's marker.
void remove_last_entry(std::vector<std::string>& set) {
  ASSERT_EQ(jobtest::mtools_read(set[2], marker_path(3)), "," + jobtest::split_entry("\\COMP\\NOISE.BIN", 1, 0));
  ASSERT_TRUE(mtools_write(set[2], marker_path(3), ","));
}
// The image of a set that holds a file (whole), and the file's bytes there.
const std::string* holding(const std::vector<std::string>& set, const std::string& path, std::string& bytes) {
  for (const std::string& image : set) {
    bytes = jobtest::mtools_read(image, path);
    if (bytes != "<missing>") return &image;
  }
  return nullptr;
}
// Cuts a compressed file that lies whole on one diskette.
void cut_compressed_file(std::vector<std::string>& set) {
  std::string file;
  const std::string* image = holding(set, "\\COMP\\NOTES.TXT", file);
  ASSERT_NE(image, nullptr);
  ASSERT_GT(file.size(), 100u);
  ASSERT_TRUE(mtools_write(*image, "\\COMP\\NOTES.TXT", file.substr(0, file.size() - 20)));
}
// An older file's tail behind a compressed file's stream.
void tail_after_stream(std::vector<std::string>& set) {
  std::string file;
  const std::string* image = holding(set, "\\COMP\\SUB\\MID.TXT", file);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(mtools_write(*image, "\\COMP\\SUB\\MID.TXT", file + "old tail"));
}

// BIG.DAT's middle fragment deleted from diskette 2.
void delete_middle_fragment(std::vector<std::string>& set) {
  ASSERT_EQ(vrtest::run_shell("mdel -i " + set[1] + " ::BIG.DAT").status, 0);
}
// Bytes after the entries of diskette 3's marker, which Restore never reads.
void extend_marker(std::vector<std::string>& set) {
  std::string marker = jobtest::mtools_read(set[2], marker_path(3));
  ASSERT_TRUE(mtools_write(set[2], marker_path(3), marker + "written over"));
}
// NOISE.BIN's middle fragment written again, as a later backup would: its
// stamp is now later than the first fragment's.
void later_middle_fragment(std::vector<std::string>& set) {
  std::string fragment = jobtest::mtools_read(set[1], "\\COMP\\NOISE.BIN");
  ASSERT_TRUE(mtools_write(set[1], "\\COMP\\NOISE.BIN", fragment));
}

// Bytes of the image at an offset: the FATs of a 360K diskette begin at
// sectors 1 and 3 (two sectors each); its last clusters are free in these sets.
void damage_fat(const std::string& image, std::size_t at, char value) {
  std::string bytes = slurp(image);
  bytes[at] = value;
  spit(image, bytes);
}
// A free cluster near the end of diskette 3 marked in use in both FATs.
void lose_a_cluster(std::vector<std::string>& set) {
  for (std::size_t fat : {512u, 3 * 512u}) damage_fat(set[2], fat + 500, static_cast<char>(0xFF));
}
// The second FAT of diskette 2 no longer the same as the first.
void unequal_fats(std::vector<std::string>& set) { damage_fat(set[1], 3 * 512 + 40, 0x12); }

TEST_F(BackupSets, EachFaultGivesItsOneProblem) {
  struct Case {
    const char* name;
    bool compressed;  // which set
    Damage damage;
    const char* problem;
    const char* unclean;  // the image fsck.fat finds fault with, if any
  };
  const Case cases[] = {
      {"plain: diskette 2 left out", false, leave_out_second, "missing-diskette", nullptr},
      {"plain: diskette 1 given twice", false, give_first_twice, "repeated-diskette", nullptr},
      {"plain: the first fragment's entry removed", false, remove_first_entry, "chain-open", nullptr},
      {"plain: a fragment shortened", false, shorten_plain_fragment, "fragment-short", nullptr},
      {"plain: a cluster lost in the FAT", false, lose_a_cluster, "fat-not-clean", "DISK3.IMG"},
      {"plain: a middle fragment deleted", false, delete_middle_fragment, "fragment-missing", nullptr},
      {"plain: bytes after a marker's entries", false, extend_marker, "marker-damaged", nullptr},
      {"compressed: a fragment of a later backup", true, later_middle_fragment, "fragment-stale", nullptr},
      {"compressed: diskette 2 left out", true, leave_out_second, "missing-diskette", nullptr},
      {"compressed: diskette 3 given twice", true, give_third_twice, "repeated-diskette", nullptr},
      {"compressed: the last fragment's entry removed", true, remove_last_entry, "chain-open", nullptr},
      {"compressed: a compressed file cut short", true, cut_compressed_file, "stream-not-ended", nullptr},
      {"compressed: bytes after a stream's end", true, tail_after_stream, "data-after-end", nullptr},
      {"compressed: the FATs unequal", true, unequal_fats, "fat-not-clean", "DISK2.IMG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    std::vector<std::string> set = copy_set(c.compressed ? *compressed_ : *plain_, f.path);
    c.damage(set);
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<std::string> images;
    for (const auto& e : std::filesystem::directory_iterator(f.path)) images.push_back(e.path().string());
    std::sort(images.begin(), images.end());
    std::vector<std::string> before = contents(images);
    for (const std::string& image : images) {
      bool damaged = c.unclean != nullptr && std::filesystem::path(image).filename() == c.unclean;
      EXPECT_EQ(vrtest::fsck_clean(image), !damaged) << image;
    }
    Checked r = vrcheck({"--json", "--images", f.path.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(problems(r), Names{c.problem}) << r.out;
    EXPECT_NE(r.out.find("\"whole\": false"), std::string::npos);
    EXPECT_TRUE(contents(images) == before) << "the check changed an image";
    Checked human = vrcheck({"--images", f.path.string()});
    EXPECT_EQ(human.status, 1);
    EXPECT_NE(human.out.find(std::string("\n  ") + c.problem + ": "), std::string::npos) << human.out;
  }
}

}  // namespace
}  // namespace vrchecktest

namespace vrchecktest {
namespace {

// One byte of a source file changed through the DOS layer, its size and
// stamp kept: only the decoded bytes of its backup can show the change.
void change_one_byte(const std::string& path, long at, bool keep_stamp) {
  dos::stat_t before{};
  ASSERT_EQ(dos::_stat(path.c_str(), &before), 0);
  int handle = dos::_open(path.c_str(), dos::_O_RDWR | dos::_O_BINARY);
  ASSERT_NE(handle, -1);
  char byte = 0;
  ASSERT_EQ(dos::_lseek(handle, at, SEEK_SET), at);
  ASSERT_EQ(dos::_read(handle, &byte, 1), 1);
  byte = static_cast<char>(byte ^ 0x20);
  ASSERT_EQ(dos::_lseek(handle, at, SEEK_SET), at);
  ASSERT_EQ(dos::_write(handle, &byte, 1), 1);
  dos::_close(handle);
  if (keep_stamp) {
    ASSERT_EQ(dos::set_file_stamp(path.c_str(), before.date, before.time), 0u);
  } else {
    ASSERT_EQ(dos::set_file_stamp(path.c_str(), dos::pack_date(1995, 6, 1), dos::pack_time(9, 0, 0)), 0u);
  }
}

TEST_F(BackupSets, AgainstTheSourceFindsAChangedARemovedAndAnAddedFile) {
  Folder f;
  std::vector<std::string> set = copy_set(*compressed_, f.path);
  const std::vector<std::string> base = {"--json", "--machine", machine_->machine_file(), "--images", f.path.string(),
                                         "--against", "C:\\"};
  const std::string before = facts_below("C:\\COMP\\");
  Checked equal = vrcheck(base);
  EXPECT_EQ(equal.status, 0) << equal.out << equal.err;
  EXPECT_EQ(differences(equal), Names{});
  EXPECT_NE(equal.out.find("\"matches\": true"), std::string::npos);
  EXPECT_NE(file_line(equal, "\\\\COMP\\\\NOTES.TXT").find("\"against\": \"equal\", \"restore\": false"),
            std::string::npos)
      << file_line(equal, "\\\\COMP\\\\NOTES.TXT");
  EXPECT_EQ(facts_below("C:\\COMP\\"), before) << "the check changed a source file's stamp or attributes";

  const std::string notes = butest::read_dos("C:\\COMP\\NOTES.TXT");
  struct Case {
    const char* name;
    void (*change)();
    const char* difference;
    const char* path;  // as the difference names it
  };
  const Case cases[] = {
      {"one byte of a compressed file's source, stamp kept", [] { change_one_byte("C:\\COMP\\NOTES.TXT", 31000, true); },
       "differs", "\\\\COMP\\\\NOTES.TXT"},
      {"one byte of a split file's source, stamp later", [] { change_one_byte("C:\\COMP\\NOISE.BIN", 500000, false); },
       "newer-at-source", "\\\\COMP\\\\NOISE.BIN"},
      {"a source file removed", [] { ASSERT_EQ(dos::remove("C:\\COMP\\SUB\\SMALL.TXT"), 0); }, "missing-at-source",
       "\\\\COMP\\\\SUB\\\\SMALL.TXT"},
      {"a source file added", [] { put("C:\\COMP\\SUB\\NEW.TXT", "new since the backup"); }, "missing-in-set",
       "C:\\\\COMP\\\\SUB\\\\NEW.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    if (::testing::Test::HasFatalFailure()) return;
    Checked r = vrcheck(base);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(problems(r), Names{}) << "the set itself is whole";
    EXPECT_EQ(differences(r), Names{c.difference}) << r.out;
    EXPECT_NE(r.out.find(std::string("\"path\": \"") + c.path + "\""), std::string::npos) << r.out;
    Checked human = vrcheck({"--machine", machine_->machine_file(), "--images", f.path.string(), "--against", "C:\\"});
    EXPECT_NE(human.out.find(std::string("\n  ") + c.difference + ": "), std::string::npos) << human.out;
    // Back to the source as it was backed up.
    put("C:\\COMP\\NOTES.TXT", notes);
    put("C:\\COMP\\NOISE.BIN", noise(700000, 6));
    put("C:\\COMP\\SUB\\SMALL.TXT", "a few words\r\n");
    dos::remove("C:\\COMP\\SUB\\NEW.TXT");
    for (const char* p : {"C:\\COMP\\NOTES.TXT", "C:\\COMP\\NOISE.BIN", "C:\\COMP\\SUB\\SMALL.TXT"})
      dos::_dos_setfileattr(p, 0);
  }
  // A flat backup is compared with the directory it was made of.
  Folder g;
  copy_set(*plain_, g.path);
  Checked flat = vrcheck({"--machine", machine_->machine_file(), "--images", g.path.string(), "--against", "C:\\PLAIN"});
  EXPECT_EQ(flat.status, 0) << flat.out << flat.err;
  EXPECT_NE(flat.out.find("every file equals C:\\PLAIN\\."), std::string::npos) << flat.out;
}

}  // namespace
}  // namespace vrchecktest
