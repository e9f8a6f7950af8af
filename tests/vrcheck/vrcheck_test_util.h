// Helpers of vrcheck's tests: running the tool as a user does (its own
// process, standard output and error apart), the problem names of its JSON,
// sets made by the Backup utility on real diskette images, and changes made
// to a copy of a set with mtools, as another program would make them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/backup/backup_test_util.h"
#include "tests/support/host_shell.h"

namespace vrchecktest {

namespace fs = std::filesystem;

struct Checked {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void spit(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A folder of its own for a test, removed afterwards.
struct Folder {
  fs::path path;
  Folder() {
    char pattern[] = "/tmp/vr-check-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(path); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
};

// build/vrcheck with the arguments (each quoted for the shell), and `input`
// as its standard input.
inline Checked vrcheck(const std::vector<std::string>& args, const std::string& input = "") {
  Folder io;
  std::string command = std::string(VR_BINARY_DIR) + "/vrcheck";
  for (const std::string& a : args) {
    std::string quoted = "'";
    for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " " + quoted + "'";
  }
  spit(io.path / "in", input);
  command += " <" + (io.path / "in").string() + " >" + (io.path / "out").string() + " 2>" + (io.path / "err").string();
  Checked r;
  int st = std::system(command.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = slurp(io.path / "out");
  r.err = slurp(io.path / "err");
  return r;
}

// The names of the findings in one list of vrcheck's JSON ("problems" or
// "differences"), in order.
inline std::vector<std::string> names_in(const std::string& json, const std::string& list) {
  std::vector<std::string> names;
  std::size_t at = json.find("\"" + list + "\": [");
  if (at == std::string::npos) return {"<no list " + list + ">"};
  at += list.size() + 5;
  if (json.compare(at, 1, "]") == 0) return names;
  std::size_t end = json.find("\n  ]", at);
  const std::string key = "\"problem\": \"";
  for (std::size_t p = json.find(key, at); p != std::string::npos && p < end; p = json.find(key, p + 1)) {
    std::size_t from = p + key.size();
    names.push_back(json.substr(from, json.find('"', from) - from));
  }
  return names;
}
inline std::vector<std::string> problems(const Checked& r) { return names_in(r.out, "problems"); }
inline std::vector<std::string> differences(const Checked& r) { return names_in(r.out, "differences"); }
using Names = std::vector<std::string>;

// The images of a set, copied into a folder of their own under the names
// given (DISK1.IMG ...), for a test to change.
inline std::vector<std::string> copy_set(const std::vector<std::string>& images, const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < images.size(); ++i) {
    fs::path to = folder / ("DISK" + std::to_string(i + 1) + ".IMG");
    fs::copy_file(images[i], to, fs::copy_options::overwrite_existing);
    out.push_back(to.string());
  }
  return out;
}

// A file of an image replaced by other bytes, through mtools (path: "\\X\\Y").
inline ::testing::AssertionResult mtools_write(const std::string& image, std::string path, const std::string& bytes) {
  for (char& c : path)
    if (c == '\\') c = '/';
  std::string temp = image + ".put";
  spit(temp, bytes);
  vrtest::Shell r = vrtest::run_shell("mcopy -o -i " + image + " " + temp + " '::" + path + "'");
  fs::remove(temp);
  if (r.status != 0) return ::testing::AssertionFailure() << "mcopy: " << r.out;
  return ::testing::AssertionSuccess();
}

// The bytes of every image of a set, to show that a check changed none.
inline std::vector<std::string> contents(const std::vector<std::string>& images) {
  std::vector<std::string> out;
  for (const std::string& i : images) out.push_back(slurp(i));
  return out;
}

// Stamps, sizes and attributes of the files below a directory of the
// machine, through the DOS layer: what a check must leave as it was.
inline std::string facts_below(const std::string& directory) {
  std::string out;
  dos::find_t f;
  const unsigned mask = dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH | dos::_A_SUBDIR;
  std::vector<std::string> below;
  for (unsigned r = dos::_dos_findfirst((directory + "*.*").c_str(), mask, &f); r == 0; r = dos::_dos_findnext(&f)) {
    if (f.name[0] == '.') continue;
    out += std::string(f.name) + " " + std::to_string(f.attrib) + " " + std::to_string(f.wr_date) + " " +
           std::to_string(f.wr_time) + " " + std::to_string(f.size) + "\n";
    if (f.attrib & dos::_A_SUBDIR) below.push_back(directory + f.name + "\\");
  }
  for (const std::string& b : below) out += facts_below(b);
  return out;
}

// A backup run through the Backup dialog on the test machine: the sources
// of `source` (a directory of C:) onto blank 360K diskettes in A:, with the
// dialog's check boxes `checks`, every diskette request answered with the
// next blank diskette. The images used, in order.
inline std::vector<std::string> back_up(const vrtest::TestMachine& m, const std::string& source, const std::string& checks,
                                        int diskettes, const std::string& destination = "A:\\") {
  butest::config_with_disk(m, 0);
  butest::Diskettes disks = butest::blank_diskettes(diskettes, "360K");
  butest::settings(m, destination, {source});
  std::string script = butest::start_backup("check 1220 on\ncheck 405 on\n" + checks);
  if (destination[0] == 'A') {
    script += "msgbox \"Please insert disk #1 into drive A:.\"\nclick 1\n";
    for (int i = 2; i <= diskettes; ++i) {
      script += "msgbox \"Please insert disk #" + std::to_string(i) + " into drive A:.\"\ninsert A: \"%" +
                std::to_string(i) + "\"\nclick 1\n";
    }
  }
  script += "window \"Backup Completed\"\nclick 20\nwindow \"Backup Utility\"\n";
  vrtest::RunResult r = butest::run(butest::with_diskettes(script, disks));
  EXPECT_EQ(r.exit_code, 0) << r.log;
  return disks.images;
}

}  // namespace vrchecktest
