// The Navigate dialog driven by scripts in the dialog host, on a machine with
// C:\DATA holding A.TXT, B.DOC, README and the directory SUB.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/dialogs/host_program.h"
#include "tests/support/samba_server.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

void make_data(const vrtest::TestMachine& machine) {
  fs::path data = machine.root() / "c" / "DATA";
  fs::create_directories(data / "SUB");
  for (const char* name : {"A.TXT", "B.DOC", "README"}) std::ofstream(data / name) << "x";
}

vrtest::RunResult run(const std::string& script) { return dlgtest::run_host(script); }

struct Use {
  const char* name;
  const char* start;  // typed into the host's path field
  const char* flags;  // steps before Browse ("check 12 on\n")
  const char* steps;  // in the Navigate dialog, ending with the step that closes it
  const char* result; // the host's path field afterwards: navigatePath
};

// One use of the dialog from the host: start path, flags, steps, result.
std::string script_of(const Use& u) {
  return std::string("window \"Dialog Test\"\n") + "type 10 '" + u.start + "'\n" + u.flags +
         "click 11\n"
         "window \"Navigate\"\n" +
         u.steps +
         "window \"Dialog Test\"\n"
         "expect 10 '" +
         u.result +
         "'\n"
         "click \"Close\"\n"
         "end 0\n";
}

const char* const QUESTION =
    "msgbox \"The path/filename specified: C:\\\\NOPE\\r does not exist.  Do you wish to continue?\"\n";

TEST(Navigate, StartPathsChoicesAndResults) {
  const Use uses[] = {
      {"empty start path: the root of the current drive", "", "",
       "expect 650 \"*.*\"\n"
       "expect 675 'c:\\'\n"
       "expect-list 655 \"[data]\" \"[vrlite]\" \"[windows]\" \"[-a-]\" \"[-c-]\"\n"
       "click \"OK\"\n",
       "C:\\*.*"},
      {"a directory without backslash opens inside it", "C:\\DATA", "",
       "expect 675 'c:\\data'\n"
       "expect 650 \"*.*\"\n"
       "expect-list 670 \"a.txt\" \"b.doc\" \"readme\"\n"
       "expect-list 655 \"[..]\" \"[sub]\" \"[-a-]\" \"[-c-]\"\n"
       "click \"OK\"\n",
       "C:\\DATA\\*.*"},
      {"a file without extension gets .*", "C:\\DATA\\README", "",
       "expect 650 \"README.*\"\n"
       "expect-list 670 \"readme\"\n"
       "click \"OK\"\n",
       "C:\\DATA\\README.*"},
      {"a file with extension opens on its extension", "C:\\DATA\\A.TXT", "",
       "expect 650 \"*.TXT\"\n"
       "expect-list 670 \"a.txt\"\n"
       "click \"OK\"\n",
       "C:\\DATA\\*.TXT"},
      {"a chosen file, Extension", "C:\\DATA", "",
       "select 670 0\n"
       "expect 650 \"A.TXT\"\n"
       "click \"OK\"\n"
       "call question\n"
       "window \"Navigate\"\n"
       "expect 306 \"Do you wish to Test the files with only this extension (i.e. *.ext) or only this file?\"\n"
       "key escape\n"  // does nothing: one of the two answers must be chosen
       "expect 306 \"Do you wish to Test the files with only this extension (i.e. *.ext) or only this file?\"\n"
       "click \"Extension\"\n",
       "C:\\DATA\\*.TXT"},
      {"a chosen file, Filename, by double click", "C:\\DATA", "",
       "dblclick 670 1\n"
       "call question\n"
       "window \"Navigate\"\n"
       "expect 306 \"Do you wish to Test the files with only this extension (i.e. *.ext) or only this file?\"\n"
       "click \"Filename\"\n",
       "C:\\DATA\\B.DOC"},
      {"a chosen file without extension asks nothing", "C:\\DATA", "",
       "select 670 2\n"
       "click \"OK\"\n",
       "C:\\DATA\\README"},
      {"first mode flag: the directory whatever the field, focus on OK", "C:\\DATA\\A.TXT", "check 12 on\n",
       "select 670 0\n"
       "key enter\n",
       "C:\\DATA\\*.*"},
      {"a typed name must be chosen from the list", "C:\\DATA", "",
       "type 650 \"a.txt\"\n"
       "click \"OK\"\n"
       "expect 650 \"A.TXT\"\n"
       "expect 675 'c:\\data'\n"
       "select 670 0\n"
       "click \"OK\"\n"
       "call question\n"
       "window \"Navigate\"\n"
       "click \"Filename\"\n",
       "C:\\DATA\\A.TXT"},
      {"a typed pattern lists it and stays open", "C:\\DATA", "",
       "type 650 \"*.DOC\"\n"
       "click \"OK\"\n"
       "expect-list 670 \"b.doc\"\n"
       "expect 650 \"*.DOC\"\n"
       "type 650 \"SUB\\\\*.*\"\n"
       "key enter\n"
       "expect 675 'c:\\data\\sub'\n"
       "expect-list 670\n"
       "click \"OK\"\n",
       "C:\\DATA\\SUB\\*.*"},
      {"double clicks down into a directory and up again", "C:\\DATA", "",
       "dblclick 655 1\n"
       "expect 675 'c:\\data\\sub'\n"
       "expect 650 \"*.*\"\n"
       "dblclick 655 0\n"
       "expect 675 'c:\\data'\n"
       "type 650 \"*.TXT\"\n"  // the step up is not taken again
       "click \"OK\"\n"
       "expect 675 'c:\\data'\n"
       "expect-list 670 \"a.txt\"\n"
       "click \"OK\"\n",
       "C:\\DATA\\*.TXT"},
      {"a selected directory and OK go into it", "C:\\DATA", "",
       "select 655 1\n"
       "expect 650 \"SUB\\\\*.*\"\n"
       "click \"OK\"\n"
       "expect 675 'c:\\data\\sub'\n"
       "click \"OK\"\n",
       "C:\\DATA\\SUB\\*.*"},
      {"second mode flag: directories only", "C:\\DATA", "check 13 on\n",
       "expect-enabled 670 no\n"
       "expect-enabled 655 yes\n"
       "click \"OK\"\n",
       "C:\\DATA\\*.*"},
      {"Cancel gives an empty path", "C:\\DATA", "", "click \"Cancel\"\n", ""},
      {"Escape cancels too", "C:\\DATA\\A.TXT", "", "key escape\n", ""},
      {"a pattern nothing matches in an existing directory opens there", "C:\\DATA\\*.XYZ", "",
       "expect 675 'c:\\data'\n"
       "expect-list 670\n"
       "click \"OK\"\n",
       "C:\\DATA\\*.XYZ"},
  };
  for (const Use& u : uses) {
    SCOPED_TRACE(u.name);
    vrtest::TestMachine machine(vrtest::no_diskette());
    ASSERT_TRUE(machine.ok()) << machine.error();
    make_data(machine);
    vrtest::RunResult r = run(script_of(u));
    EXPECT_EQ(r.exit_code, 0) << r.log;
  }
}

TEST(Navigate, StartPathThatDoesNotExistAsksWhetherToGoOn) {
  vrtest::TestMachine machine(vrtest::no_diskette());
  ASSERT_TRUE(machine.ok()) << machine.error();
  make_data(machine);
  // No closes with an empty path; Yes goes on at the root of the starting drive.
  vrtest::RunResult r = run(std::string(
                                "window \"Dialog Test\"\n"
                                "type 10 'C:\\NOPE'\n"
                                "click 11\n") +
                            QUESTION +
                            "click \"No\"\n"
                            "window \"Dialog Test\"\n"
                            "expect 10 ''\n"
                            "type 10 'C:\\NOPE'\n"
                            "click 11\n" +
                            QUESTION +
                            "click \"Yes\"\n"
                            "window \"Navigate\"\n"
                            "expect 675 'c:\\'\n"
                            "expect 650 \"*.*\"\n"
                            "click \"OK\"\n"
                            "window \"Dialog Test\"\n"
                            "expect 10 'C:\\*.*'\n"
                            "click \"Close\"\n"
                            "end 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(Navigate, OtherDriveChosenAndTheStartingDriveCurrentAgain) {
  vrtest::TestMachine machine;  // A: holds a blank diskette
  ASSERT_TRUE(machine.ok()) << machine.error();
  make_data(machine);
  vrtest::RunResult r = run(
      "window \"Dialog Test\"\n"
      "expect 19 'C:\\VRLITE'\n"
      "type 10 'C:\\DATA\\SUB'\n"
      "click 11\n"
      "window \"Navigate\"\n"
      "dblclick 655 0\n"  // [..]: C:\DATA
      "expect-list 655 \"[..]\" \"[sub]\" \"[-a-]\" \"[-c-]\"\n"
      "dblclick 655 2\n"  // [-a-]: an empty diskette
      "expect 675 'a:\\'\n"
      "expect-list 670\n"
      "click \"OK\"\n"
      "window \"Dialog Test\"\n"
      "expect 10 'A:\\*.*'\n"
      "expect 19 'C:\\DATA'\n"  // C: current again, its directory where the lists left it
      // An empty diskette's root is a start path like any other.
      "click 11\n"
      "window \"Navigate\"\n"
      "expect 675 'a:\\'\n"
      "click \"OK\"\n"
      "window \"Dialog Test\"\n"
      "expect 10 'A:\\*.*'\n"
      "click \"Close\"\n"
      "end 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(Navigate, HelpOpensItsTopic) {
  vrtest::TestMachine machine(vrtest::no_diskette());
  ASSERT_TRUE(machine.ok()) << machine.error();
  vrtest::RunResult r = run(
      "window \"Dialog Test\"\n"
      "click 11\n"
      "window \"Navigate\"\n"
      "click \"Help\"\n"
      "window \"Vorlane Lite Help\"\n"
      "expect-painted \"Choosing a path\"\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

// A network start path on a real Samba server: the share on the first free
// letter (B:, beside A: and C:) while the dialog is open, the share form of
// the result, the letter free again afterwards, also when another drive was
// chosen before OK.
TEST(NavigateNetwork, ShareOpensOnAFreeLetterAndComesBackInNetworkForm) {
  vrtest::SambaServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  fs::create_directories(server.folder() / "SUB");
  std::ofstream(server.folder() / "SUB" / "FILE.TXT") << "x";
  vrtest::MachineOptions options = vrtest::no_diskette();
  options.extra_lines = server.machine_lines();
  vrtest::TestMachine machine(options);
  ASSERT_TRUE(machine.ok()) << machine.error();
  vrtest::RunResult r = run(
      "window \"Dialog Test\"\n"
      "type 10 '\\\\SERVER\\DATA'\n"
      "click 16\n"  // the path check asks for the password, which Navigate then uses
      "window \"Vorlane Setup\"\n"
      "type 185 \"" + server.password() + "\"\n"
      "click \"OK\"\n"
      "window \"Dialog Test\"\n"
      "expect 18 \"Result 0\"\n"
      "click 11\n"
      "window \"Navigate\"\n"
      "expect 675 'b:\\'\n"
      "expect 690 'Network: \\\\SERVER\\DATA'\n"
      "expect-list 655 \"[sub]\" \"[-a-]\" \"[-b-]\" \"[-c-]\"\n"
      "dblclick 655 0\n"
      "expect 675 'b:\\sub'\n"
      "expect-list 670 \"file.txt\"\n"
      "click \"OK\"\n"
      "window \"Dialog Test\"\n"
      "expect 10 '\\\\SERVER\\DATA\\SUB\\*.*'\n"
      "expect 19 'C:\\VRLITE'\n"
      // Again, and off to C: before OK: the result is a C: path, F: is freed.
      "type 10 '\\\\SERVER\\DATA\\SUB'\n"
      "click 11\n"
      "window \"Navigate\"\n"
      "expect 675 'b:\\sub'\n"
      "expect-list 655 \"[..]\" \"[-a-]\" \"[-b-]\" \"[-c-]\"\n"
      "dblclick 655 3\n"
      "expect 675 'c:\\vrlite'\n"
      "expect 690 ''\n"
      "click \"OK\"\n"
      "window \"Dialog Test\"\n"
      "expect 10 'C:\\VRLITE\\*.*'\n"
      "type 10 'C:\\'\n"
      "click 11\n"
      "window \"Navigate\"\n"
      "expect-list 655 \"[vrlite]\" \"[windows]\" \"[-a-]\" \"[-c-]\"\n"
      "click \"Cancel\"\n"
      // A share that cannot be connected closes the dialog at once, the start path kept.
      "window \"Dialog Test\"\n"
      "type 10 '\\\\SERVER\\NOPE\\DIR'\n"
      "click 11\n"
      "msgbox \"\\\\\\\\SERVER\\\\NOPE\\rNetwork name not found.\"\n"
      "click \"OK\"\n"
      "window \"Dialog Test\"\n"
      "expect 10 '\\\\SERVER\\NOPE\\DIR'\n"
      "click \"Close\"\n"
      "end 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

}  // namespace
