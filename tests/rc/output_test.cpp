// The generated sources: a script compiled by the build into this test, the
// embedded files, and the vrrc command's exit status and depfile.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/machine/program.h"
#include "platform/win/resource_data.h"
#include "platform/win/styles.h"

// Checks what vrrc generates at both ends: the tables linked into this program, and the command
// run as a separate process. The first two tests read the linked tables entry by entry and byte by
// byte. The last writes a faulty script to a temporary directory, runs vrrc through the shell on
// it and on the fixtures, and compares exit status, error text and depfile.
extern const win::res::ResourceTable rc_sample_resources;
extern const machine::ShippedFile rc_sample_files[];
extern const std::size_t rc_sample_files_count;

namespace {

TEST(RcOutput, CompiledTableHoldsTheScript) {
  const win::res::ResourceTable& t = rc_sample_resources;
  EXPECT_STREQ(t.program, "sample");

  // The counts are asserted, not just expected, so the test stops before it indexes past a shorter
  // table.
  ASSERT_EQ(t.string_count, 2u);  // sorted by id
  EXPECT_EQ(t.strings[0].id, 3);
  EXPECT_STREQ(t.strings[0].text, "three");
  EXPECT_EQ(t.strings[1].id, 7);
  EXPECT_STREQ(t.strings[1].text, "Hello,\r\n\"World\" \\ \"quoted\"");

  ASSERT_EQ(t.menu_count, 1u);
  const win::res::MenuTemplate& m = t.menus[0];
  EXPECT_STREQ(m.name.name, "MAINMENU");
  ASSERT_EQ(m.item_count, 2u);
  EXPECT_EQ(m.items[1].flags, MF_POPUP | MF_HELP);
  // Menus nest: this popup holds a command, a separator and a further popup with one item of its
  // own.
  ASSERT_EQ(m.items[0].item_count, 3u);
  EXPECT_STREQ(m.items[0].items[0].text, "&Open...\tCtrl+O");
  EXPECT_EQ(m.items[0].items[0].id, 101);
  // A separator has a null text, not an empty one.
  EXPECT_EQ(m.items[0].items[1].text, nullptr);
  EXPECT_EQ(m.items[0].items[1].flags, MF_SEPARATOR);
  ASSERT_EQ(m.items[0].items[2].item_count, 1u);
  EXPECT_EQ(m.items[0].items[2].items[0].flags, MF_GRAYED);

  ASSERT_EQ(t.dialog_count, 2u);
  const win::res::DialogTemplate& d = t.dialogs[0];
  EXPECT_STREQ(d.name.name, "QUERY");
  EXPECT_EQ(d.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT);
  EXPECT_STREQ(d.caption, "Question");
  EXPECT_STREQ(d.menu, "MAINMENU");
  EXPECT_EQ(d.class_name, nullptr);
  EXPECT_STREQ(d.font_name, "Helv");
  EXPECT_EQ(d.font_size, 8);
  ASSERT_EQ(d.control_count, 4u);
  EXPECT_STREQ(d.controls[1].class_name, "EDIT");
  EXPECT_EQ(d.controls[1].id, 10);
  // Compared as a whole, so an extra style bit fails just like a missing one.
  EXPECT_EQ(d.controls[1].style,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_UPPERCASE | ES_AUTOHSCROLL);
  EXPECT_STREQ(d.controls[2].text, "ICON1");
  EXPECT_EQ(d.controls[3].id, 1);  // IDOK
  // A dialog named by number has a null name and carries the number in id.
  EXPECT_EQ(t.dialogs[1].name.name, nullptr);
  EXPECT_EQ(t.dialogs[1].name.id, 300);
  EXPECT_EQ(t.dialogs[1].control_count, 0u);
  EXPECT_STREQ(t.dialogs[1].caption, "");

  ASSERT_EQ(t.bitmap_count, 1u);
  EXPECT_STREQ(t.bitmaps[0].name.name, "TINY");
  ASSERT_EQ(t.bitmaps[0].width, 2);
  ASSERT_EQ(t.bitmaps[0].height, 2);
  // 0xAARRGGBB, top row first: green and white above red and blue.
  const std::uint32_t want_bitmap[] = {0xFF00FF00, 0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.bitmaps[0].pixels[i], want_bitmap[i]) << i;

  ASSERT_EQ(t.icon_count, 1u);
  // The masked pixel comes out as plain 0, with its colour cleared too; the others are opaque
  // yellow.
  const std::uint32_t want_icon[] = {0, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.icons[0].pixels[i], want_icon[i]) << i;
}

TEST(RcOutput, EmbeddedFilesKeepBytesUnderDosNames) {
  ASSERT_EQ(rc_sample_files_count, 2u);
  EXPECT_STREQ(rc_sample_files[0].name, "NOTES.TXT");
  // 27 characters plus CR and LF: the line end is kept as it is in the file.
  ASSERT_EQ(rc_sample_files[0].size, 29u);
  EXPECT_EQ(std::memcmp(rc_sample_files[0].data, "Shipped beside the program.\r\n", 29), 0);
  EXPECT_STREQ(rc_sample_files[1].name, "EMPTY.HLP");
  // An empty file still gets its entry.
  EXPECT_EQ(rc_sample_files[1].size, 0u);
}

// Binary mode keeps line ends untouched. A file that cannot be opened yields an empty string.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RcOutput, CommandReportsErrorsAndWritesDepfile) {
  namespace fs = std::filesystem;
  // The process id keeps test programs running at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("vrrc_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string vrrc = std::string(VR_BINARY_DIR) + "/vrrc";

  // The temporary stream is closed at the end of the statement, so the script is fully written
  // before vrrc reads it.
  std::ofstream(dir / "bad.rc") << "STRINGTABLE\nBEGIN\n  1 \"ok\"\n  2 oops\nEND\n";
  std::string cmd = vrrc + " " + (dir / "bad.rc").string() + " -o " + (dir / "bad.cpp").string() +
                    " --name t --program p 2>" + (dir / "err.txt").string();
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // A failed compile must not leave an output file behind.
  EXPECT_FALSE(fs::exists(dir / "bad.cpp"));
  // Compared whole, so exactly one message may appear on the error stream.
  EXPECT_EQ(slurp(dir / "err.txt"), (dir / "bad.rc").string() + ":4: expected the string's text in quotes but found 'oops'\n");

  fs::path fixtures = fs::path(VR_SOURCE_DIR) / "tests/rc/fixtures";
  cmd = vrrc + " " + (fixtures / "sample.rc").string() + " -o " + (dir / "ok.cpp").string() +
        " --name t --program p --depfile " + (dir / "ok.d").string();
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  // A make rule: the output depends on the included header and the pictures. The script itself is
  // not listed.
  EXPECT_EQ(slurp(dir / "ok.d"), (dir / "ok.cpp").string() + ": " + (fixtures / "sample_ids.h").string() + " " +
                                     (fixtures / "tiny.bmp").string() + " " + (fixtures / "tiny.ico").string() + "\n");

  // The redirection truncates err.txt, so the message of the first run cannot satisfy the search
  // below.
  cmd = vrrc + " --embed files -o " + (dir / "e.cpp").string() + " " + (fixtures / "sample.rc").string() + " " +
        (fixtures / "sample_ids.h").string() + " 2>" + (dir / "err.txt").string();
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 1);  // SAMPLE_IDS.H is not an 8.3 name
  EXPECT_NE(slurp(dir / "err.txt").find("is not a DOS 8.3 file name"), std::string::npos);
  // The checks above are all EXPECTs, so a failed one still reaches this cleanup.
  fs::remove_all(dir);
}

}  // namespace
