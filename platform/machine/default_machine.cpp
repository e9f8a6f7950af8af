// The embedded default machine, made on first use in the user's data folder:
// C: a folder holding the program directory VRLITE and WINDOWS, D: the user's
// home, A: a 1.44M diskette drive holding a fresh blank image.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dos/fat/fat.h"
#include "platform/machine/ini.h"
#include "platform/machine/machine.h"

namespace machine {

namespace fs = std::filesystem;

const char kDefaultStart[] = "C:\\VRLITE";

namespace {

// The program directory's folder below C:'s host folder ("VRLITE").
const char* program_folder() { return kDefaultStart + 3; }

// Puts the files that ship beside the programs into the new machine's
// program directory. False when one cannot be written.
bool install_files(const fs::path& program, const std::vector<ShippedFile>& files, std::string& error) {
  for (const ShippedFile& f : files) {
    const fs::path to = program / f.name;
    std::ofstream out(to, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.data), static_cast<std::streamsize>(f.size));
    out.close();
    if (!out) {
      error = to.string() + ": cannot write the file into the default machine";
      return false;
    }
  }
  return true;
}

std::string data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "vorlane").string();
  const char* home = std::getenv("HOME");
  if (!home || !*home) return "";
  return (fs::path(home) / ".local" / "share" / "vorlane").string();
}

}  // namespace

bool load_default(Machine& out, std::string& error, const std::vector<ShippedFile>& files) {
  std::string folder = data_folder();
  if (folder.empty()) {
    error = "neither XDG_DATA_HOME nor HOME is set: no place for the default machine";
    return false;
  }
  std::string file = (fs::path(folder) / "machine.ini").string();
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    const char* home = std::getenv("HOME");
    fs::create_directories(fs::path(folder) / "c" / program_folder(), ec);
    fs::create_directories(fs::path(folder) / "c" / "WINDOWS", ec);
    fs::create_directories(fs::path(folder) / "floppies", ec);
    std::string image = (fs::path(folder) / "floppies" / "DISK1.IMG").string();
    if (!fs::exists(image, ec) && dos::fat::create_blank_image(image, dos::fat::Format::f1440K) != 0) {
      error = image + ": cannot make the blank diskette";
      return false;
    }
    if (!install_files(fs::path(folder) / "c" / program_folder(), files, error)) return false;
    std::string text =
        "; The default machine, made on first use. Edit it at will; see the README.\n"
        "[machine]\n"
        "start = " + std::string(kDefaultStart) + "\n"
        "windows = C:\\WINDOWS\n"
        "memory = 4M\n"
        "screen = 640x480\n"
        "[drives]\n"
        "A = diskette 1.44M\n"
        "C = folder c\n";
    if (home && *home && fs::is_directory(home, ec)) text += std::string("D = folder ") + home + "\n";
    text +=
        "[diskettes]\n"
        "folder = floppies\n"
        "A = floppies/DISK1.IMG\n";
    if (!detail::write_file_atomic(file, text)) {
      error = file + ": cannot write the default machine";
      return false;
    }
  }
  return load(file, out, error);
}

}  // namespace machine
