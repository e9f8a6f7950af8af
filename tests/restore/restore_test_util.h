// Backup sets for the restore tests and what a restore left behind.
//
// Sets that our program did not write are made with mtools: each diskette a
// fresh image holding the files with the DOS stamps and attributes given
// (mcopy -m under TZ=UTC from host files of that modification time), the
// markers with their split entries, plain fragments and compressed files
// whose streams StormLib's implode made, the signature in front. What a
// restore wrote is read back through the DOS layer, stamps and attributes
// included, and compared whole: a file too many is as wrong as one missing.
#pragma once

#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/dcl/stormlib_peer.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/app/app_test_util.h"
#include "tests/dcl/dcl_support.h"
#include "tests/support/host_shell.h"
#include "tests/support/test_machine.h"
#include "vrlite/app/app.h"
#include "vrlite/compress/compressed_file.h"

namespace resttest {

// A stamp that no file gets by accident: 14 March 1994, 10:20:30.
inline constexpr unsigned BACKUP_DATE = dos::pack_date(1994, 3, 14);
inline constexpr unsigned BACKUP_TIME = dos::pack_time(10, 20, 30);
// An older and a newer moment for targets.
inline constexpr unsigned OLDER_DATE = dos::pack_date(1993, 1, 2);
inline constexpr unsigned NEWER_DATE = dos::pack_date(1995, 6, 7);

// One file as it stands on a medium or a target: its path below the root
// ("\\DATA\\A.TXT"), bytes, stamp and attributes.
struct File {
  std::string path;
  std::string bytes;
  unsigned date = BACKUP_DATE;
  unsigned time = BACKUP_TIME;
  unsigned attributes = dos::_A_ARCH;
};
using Files = std::vector<File>;

inline std::string as_string(const dcltest::Bytes& b) { return std::string(b.begin(), b.end()); }
inline dcltest::Bytes as_bytes(const std::string& s) { return dcltest::Bytes(s.begin(), s.end()); }

// Contents of kinds that compress differently.
inline std::string text(std::size_t size, std::uint32_t seed) { return as_string(dcltest::text_bytes(size, seed)); }
inline std::string noise(std::size_t size, std::uint32_t seed) {
  return as_string(dcltest::random_bytes(size, seed));
}

// A compressed backup file of data: the signature and StormLib's implode
// stream (binary literals, 1024-byte dictionary).
inline std::string compressed(const std::string& data) {
  dcltest::Bytes stream;
  EXPECT_EQ(peer::storm_implode(as_bytes(data), 1024, stream), 0u);
  return std::string(reinterpret_cast<const char*>(COMPRESSED_SIGNATURE), SIGNATURE_SIZE) + as_string(stream);
}

// The marker of diskette `disk` with its split entries (each "NAME,FIRST,NEXT,").
inline File marker(int disk, const std::vector<std::string>& entries = {}) {
  char name[16];
  std::snprintf(name, sizeof name, "\\~BACKUP~.%.3d", disk);
  std::string content = ",";
  for (const std::string& e : entries) content += e;
  return File{name, content, BACKUP_DATE, BACKUP_TIME, dos::_A_NORMAL};
}
inline std::string entry(const std::string& name, int first, int next) {
  return name + "," + std::to_string(first) + "," + std::to_string(next) + ",";
}

// The seconds since 1970 of a DOS stamp taken as UTC.
inline std::time_t utc_of(unsigned date, unsigned time) {
  std::tm t{};
  t.tm_year = static_cast<int>((date >> 9) + 80);
  t.tm_mon = static_cast<int>(((date >> 5) & 15) - 1);
  t.tm_mday = static_cast<int>(date & 31);
  t.tm_hour = static_cast<int>(time >> 11);
  t.tm_min = static_cast<int>((time >> 5) & 63);
  t.tm_sec = static_cast<int>((time & 31) * 2);
  return timegm(&t);
}

inline std::string mtools_path(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return "::" + path;
}

// A diskette image of the format ("360", "720", "1440") made and filled by
// mtools alone.
inline ::testing::AssertionResult make_image(const std::string& image, const std::string& format, const Files& files) {
  std::filesystem::remove(image);
  vrtest::Shell made = vrtest::run_shell("mformat -C -i " + image + " -f " + format + " ::");
  if (made.status != 0) return ::testing::AssertionFailure() << "mformat: " << made.out;
  std::set<std::string> directories;
  std::string host = image + ".file";
  for (const File& f : files) {
    for (std::size_t at = f.path.find('\\', 1); at != std::string::npos; at = f.path.find('\\', at + 1)) {
      std::string directory = f.path.substr(0, at);
      if (!directories.insert(directory).second) continue;
      vrtest::Shell r = vrtest::run_shell("mmd -i " + image + " '" + mtools_path(directory) + "'");
      if (r.status != 0) return ::testing::AssertionFailure() << "mmd " << directory << ": " << r.out;
    }
    {
      std::ofstream out(host, std::ios::binary | std::ios::trunc);
      out << f.bytes;
    }
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = utc_of(f.date, f.time);
    times[0].tv_usec = times[1].tv_usec = 0;
    utimes(host.c_str(), times);
    vrtest::Shell r = vrtest::run_shell("TZ=UTC mcopy -m -i " + image + " " + host + " '" + mtools_path(f.path) + "'");
    if (r.status != 0) return ::testing::AssertionFailure() << "mcopy " << f.path << ": " << r.out;
    std::string flags = std::string(f.attributes & dos::_A_RDONLY ? " +r" : " -r") +
                        (f.attributes & dos::_A_HIDDEN ? " +h" : " -h") +
                        (f.attributes & dos::_A_SYSTEM ? " +s" : " -s") + (f.attributes & dos::_A_ARCH ? " +a" : " -a");
    r = vrtest::run_shell("mattrib -i " + image + flags + " '" + mtools_path(f.path) + "'");
    if (r.status != 0) return ::testing::AssertionFailure() << "mattrib " << f.path << ": " << r.out;
  }
  std::filesystem::remove(host);
  return vrtest::fsck_clean(image);
}

// What a directory holds, files of its subdirectories included, read through
// the DOS layer: path below `root` ("\\SUB\\B.TXT") to the file.
inline std::map<std::string, File> dos_tree(const std::string& root) {
  std::map<std::string, File> out;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    std::string below = pending.back();
    pending.pop_back();
    dos::find_t found{};
    std::string pattern = root + below + "\\*.*";
    for (unsigned r = dos::_dos_findfirst(pattern.c_str(), dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR, &found);
         r == 0; r = dos::_dos_findnext(&found)) {
      std::string name = found.name;
      if (name == "." || name == "..") continue;
      std::string path = below + "\\" + name;
      if (found.attrib & dos::_A_SUBDIR) {
        pending.push_back(path);
        continue;
      }
      File f{path, "", found.wr_date, found.wr_time, static_cast<unsigned>(found.attrib)};
      std::string full = root + path;
      if (dos::FILE* in = dos::fopen(full.c_str(), "rb")) {
        char buffer[65536];
        std::size_t n;
        while ((n = dos::fread(buffer, 1, sizeof buffer, in)) > 0) f.bytes.append(buffer, n);
        dos::fclose(in);
      }
      out[path] = f;
    }
  }
  return out;
}

// The tree below root holds exactly these files, byte for byte, with their
// stamps and attributes.
inline ::testing::AssertionResult holds_exactly(const std::string& root, const Files& expected) {
  std::map<std::string, File> have = dos_tree(root);
  std::string problems;
  for (const File& e : expected) {
    auto it = have.find(e.path);
    if (it == have.end()) {
      problems += "\n  missing " + e.path;
      continue;
    }
    const File& h = it->second;
    if (h.bytes != e.bytes) {
      problems += "\n  " + e.path + ": " + std::to_string(h.bytes.size()) + " bytes unlike the " +
                  std::to_string(e.bytes.size()) + " expected";
    }
    if (h.date != e.date || h.time != e.time) problems += "\n  " + e.path + ": another stamp";
    if (h.attributes != e.attributes) {
      problems += "\n  " + e.path + ": attributes " + std::to_string(h.attributes) + " not " +
                  std::to_string(e.attributes);
    }
    have.erase(it);
  }
  for (const auto& extra : have) problems += "\n  also " + extra.first;
  if (problems.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << root << ":" << problems;
}

// Files put through the DOS layer below root ("C:\\RESTORE", "A:"), their
// directories made first (targets that exist before a restore, backups of
// our own making).
inline void put_files(const vrtest::TestMachine&, const std::string& root, const Files& files) {
  for (const File& f : files) {
    std::string path = root + f.path;
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
      dos::_mkdir(path.substr(0, at).c_str());
    }
    dos::_dos_setfileattr(path.c_str(), dos::_A_NORMAL);
    dos::FILE* out = dos::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    ASSERT_EQ(dos::fwrite(f.bytes.data(), 1, f.bytes.size(), out), f.bytes.size()) << path;
    dos::fclose(out);
    ASSERT_EQ(dos::set_file_stamp(path.c_str(), f.date, f.time), 0u) << path;
    ASSERT_EQ(dos::_dos_setfileattr(path.c_str(), f.attributes), 0u) << path;
  }
}

// The files of a set without its markers, below another root: what a
// restore of them into a folder gives.
inline Files without_markers(const Files& files) {
  Files out;
  for (const File& f : files)
    if (f.path.rfind("\\~BACKUP~.", 0) != 0) out.push_back(f);
  return out;
}

// A machine without a diskette in A:, and the host path of a new image in its
// diskette folder.
inline std::string image_path(const vrtest::TestMachine& m, const std::string& name) {
  return (m.root() / "floppies" / name).string();
}
inline std::string image_name(const std::string& name) { return "floppies/" + name; }

// The steps that open the Restore dialog from the main window and, at the
// end, close it and the program.
inline const char* const OPEN_RESTORE = R"(
  window "Vorlane Lite"
  menu 140
  window "Restore Utility"
)";
inline const char* const CLOSE_RESTORE = R"(
  window "Restore Utility"
  click "Cancel"
  window "Vorlane Lite"
  menu 125
  end 0
)";

// A user-defined restore of source into target, started.
inline std::string user_defined(const std::string& source, const std::string& target, bool subdirectories = true) {
  return std::string(OPEN_RESTORE) + "  click \"User Defined...\"\n  type 347 '" + source + "'\n  type 348 '" + target +
         "'\n  check 329 " + (subdirectories ? "on" : "off") + "\n  click \"Start\"\n";
}

// The end of a restore: the completion dialog with its caption and counts.
inline std::string completed(const std::string& caption, unsigned files, unsigned long bytes) {
  return "  window \"" + caption + "\"\n  expect 411 \"" + std::to_string(files) + "\"\n  expect 412 \"" +
         std::to_string(bytes) + "\"\n  click \"OK\"\n";
}

// A user at the machine with the diskettes of a set at hand: `call pilot`
// answers every diskette request of a backup or a restore with the diskette
// asked for (the next one of the set when "the next disk" is asked for, and
// Cancel once there is none), closes the completion dialog and is done when
// the utility's dialog is back. A box it does not know is answered with OK
// (or Cancel, No) and noted.
struct Pilot {
  std::vector<std::string> images;     // diskette n of the set is images[n - 1]
  int in_drive = 0;                    // the set's diskette in A: (0: another, or none)
  std::vector<std::string> unexpected; // texts of the boxes it did not know
  struct Report {
    std::string caption, files, bytes;
    std::vector<std::string> listed;  // the names in the status window's list at the end
  };
  std::vector<Report> reports;         // the completion dialogs, in order

  void insert(int n) {
    if (n < 1 || n > static_cast<int>(images.size())) return;
    machine::insert('A', images[static_cast<std::size_t>(n) - 1]);
    in_drive = n;
  }
};

inline std::string box_text(HWND box) {
  for (const win::frontend::WindowInfo& w : win::frontend::window_tree()) {
    if (w.parent == box && w.class_name == "STATIC" && !w.text.empty()) return w.text;
  }
  return "";
}

// The number after `key` in text, 0 when there is none.
inline int number_after(const std::string& text, const std::string& key) {
  std::size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + key.size());
}

inline bool press(HWND window, std::initializer_list<int> ids) {
  for (int id : ids) {
    HWND button = GetDlgItem(window, id);
    if (button != nullptr && IsWindowEnabled(button)) return win::frontend::click(button);
  }
  return false;
}

inline ui::script::Hook pilot_hook(std::shared_ptr<Pilot> pilot) {
  auto reported = std::make_shared<bool>(false);
  auto closing = std::make_shared<HWND>(nullptr);  // the window answered last
  return [pilot, reported, closing](ui::script::HookContext&) {
    namespace fe = win::frontend;
    HWND active = fe::active_window();
    if (active == nullptr) return false;
    fe::WindowInfo info = fe::window_info(active);
    // A box or dialog that has been answered stays up until the program
    // takes the click: it is not answered twice.
    if (*closing == active) return false;
    if (info.is_message_box) {
      *closing = active;
      std::string text = box_text(active);
      if (text.find("Please insert a disk into drive") != std::string::npos) {
        if (pilot->in_drive == 0) pilot->insert(1);
        press(active, {IDOK});
      } else if (int n = number_after(text, "Please insert disk #"); n != 0) {
        pilot->insert(n);
        press(active, {IDOK});
      } else if (int first = number_after(text, "Please insert disk "); first != 0) {
        pilot->insert(first);
        press(active, {IDOK});
      } else if (text.find("Please insert the next disk") != std::string::npos ||
                 text.find(" is full.") != std::string::npos) {
        if (pilot->in_drive < static_cast<int>(pilot->images.size())) {
          pilot->insert(pilot->in_drive + 1);
          press(active, {IDOK});
        } else {
          press(active, {IDCANCEL});
        }
      } else {
        pilot->unexpected.push_back(text);
        press(active, {IDOK, IDCANCEL, IDNO});
      }
      return false;
    }
    if (info.text.rfind("Restore ", 0) == 0 || info.text.rfind("Backup ", 0) == 0 || info.text.rfind("Move ", 0) == 0) {
      HWND files = GetDlgItem(active, 411);
      HWND ok = GetDlgItem(active, 20);
      if (files != nullptr && ok != nullptr && statusWindow != nullptr) {
        *closing = active;
        pilot->reports.push_back({info.text, fe::window_info(files).text, fe::window_info(GetDlgItem(active, 412)).text,
                                  fe::window_info(GetDlgItem(statusWindow, 354)).items});
        *reported = true;
        fe::click(ok);
        return false;
      }
    }
    if (*reported && statusWindow == nullptr && IsWindowEnabled(active) &&
        (info.text == "Restore Utility" || info.text == "Backup Utility")) {
      *reported = false;
      return true;
    }
    return false;
  };
}

inline vrtest::RunResult run_vrlite(const std::string& script, const ui::script::Options& options = {}) {
  return vrtest::run_program(apptest::vrlite_program(), script, options);
}

// The total size of files, for the completion's byte count.
inline unsigned long bytes_of(const Files& files) {
  unsigned long total = 0;
  for (const File& f : files) total += f.bytes.size();
  return total;
}

}  // namespace resttest
