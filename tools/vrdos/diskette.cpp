// FORMAT, INSERT, EJECT, PROTECT and FREE: the diskette drives and the space of a drive.
#include <filesystem>

#include "platform/dos/fat/fat.h"
#include "platform/machine/machine.h"
#include "tools/vrdos/vrdos.h"

namespace vrdos {

namespace fs = std::filesystem;

namespace {

// "A:" -> 'A'; 0 when the word is not a drive.
char drive_word(const std::string& w) {
  // Exactly two characters: "a:" gives 'A', while "A:\" gives 0. The casts matter because isalpha
  // and toupper are undefined for negative char values.
  if (w.size() == 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0])))
    return static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
  return 0;
}

// The closing lines of FORMAT and the whole output of FREE. The letter must be upper case, since
// the drive number is counted from 'A' as 1.
int space_lines(char letter) {
  dos::diskfree_t df;
  if (unsigned r = dos::_dos_getdiskfree(static_cast<unsigned>(letter - 'A' + 1), &df))
    return report(static_cast<int>(r), std::string(1, letter) + ":", false);
  // Bytes per cluster, widened to 64 bits before multiplying so that the totals of a large drive
  // do not wrap. With 1 sector of 512 bytes per cluster, 2847 clusters give 1,457,664 bytes.
  std::uint64_t unit = static_cast<std::uint64_t>(df.sectors_per_cluster) * df.bytes_per_sector;
  say("%15s bytes total disk space\n", commas(unit * df.total_clusters).c_str());
  say("%15s bytes available on disk\n", commas(unit * df.avail_clusters).c_str());
  return 0;
}

// The result points into the caller's vector, so that vector must outlive it and stay unchanged.
// Null means that no diskette drive has this letter.
const machine::DisketteStatus* status_of(char letter, std::vector<machine::DisketteStatus>& all) {
  all = machine::diskettes();
  for (const auto& s : all)
    if (s.letter == letter) return &s;
  return nullptr;
}

}  // namespace

int cmd_format(const Args& a) {
  char letter = 0;
  std::string size;
  for (const std::string& w : a) {
    std::string u = w;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A second drive word fails the !letter test and falls through to the invalid parameter
    // message.
    if (drive_word(w) && !letter) letter = drive_word(w);
    else if (u.rfind("/F:", 0) == 0) size = u.substr(3);
    else return complain("Invalid parameter - " + w);
  }
  if (!letter) return complain("Required parameter missing");
  std::vector<machine::DisketteStatus> all;
  const machine::DisketteStatus* s = status_of(letter, all);
  // A letter that belongs to some other kind of drive gets a different error from a letter with no
  // drive at all.
  if (!s)
    return report(dos::detail::drive_for(letter) ? dos::ERROR_BAD_UNIT : dos::ERROR_INVALID_DRIVE,
                  std::string(1, letter) + ":", true);
  // Without /F: the drive's own capacity is the size; both go through the same parsing.
  if (size.empty()) size = s->capacity;
  dos::fat::Format f;
  // The size is parsed before machine::format is called, so a malformed /F: leaves the diskette
  // alone. f then serves to name the format in the message.
  if (!dos::fat::parse_format(size, f)) return complain("Invalid parameter - /F:" + size);
  std::string created;
  int r = machine::format(letter, size, &created);
  if (r == dos::ERROR_INVALID_PARAMETER)
    return complain(std::string("Parameters not supported by drive ") + letter + ":");
  if (r) return report(r, std::string(1, letter) + ":", true);
  // Printed after the format has succeeded, so a failure shows just its error.
  say("Formatting %s\nFormat complete.\n\n", dos::fat::format_name(f));
  return space_lines(letter);
}

int cmd_insert(const Args& a) {
  if (a.size() != 2 || !drive_word(a[0])) return complain("Syntax: INSERT A: IMAGE");
  std::string image = a[1];
  std::error_code ec;
  fs::path p(image);
  if (!p.is_absolute()) {
    // A name of the diskette folder ("DISK1.IMG"), else a file relative to the current folder.
    fs::path in_folder = fs::path(machine::current().diskette_folder) / p;
    // The diskette folder wins over the current folder when both hold the name. If neither does,
    // the name goes to machine::insert as typed. The error_code overloads keep a file system error
    // from throwing.
    if (fs::is_regular_file(in_folder, ec)) image = in_folder.string();
    else if (fs::is_regular_file(p, ec)) image = fs::absolute(p, ec).string();
  }
  int r = machine::insert(drive_word(a[0]), image);
  if (r == dos::ERROR_FILE_NOT_FOUND) return complain("Image not found - " + a[1]);
  if (r == dos::ERROR_INVALID_DRIVE) return complain("Invalid drive specification");
  return r ? report(r, a[0], false) : 0;
}

int cmd_eject(const Args& a) {
  if (a.size() != 1 || !drive_word(a[0])) return complain("Syntax: EJECT A:");
  int r = machine::eject(drive_word(a[0]));
  if (r == dos::ERROR_INVALID_DRIVE) return complain("Invalid drive specification");
  return r ? report(r, a[0], false) : 0;
}

int cmd_protect(const Args& a) {
  if (a.size() != 2 || !drive_word(a[0])) return complain("Syntax: PROTECT A: ON|OFF");
  std::string v = a[1];
  for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (v != "ON" && v != "OFF") return complain("Syntax: PROTECT A: ON|OFF");
  int r = machine::protect(drive_word(a[0]), v == "ON");
  if (r == dos::ERROR_INVALID_DRIVE) return complain("Invalid drive specification");
  return r ? report(r, a[0], false) : 0;
}

int cmd_free(const Args& a) {
  // Without an argument the drive comes from drive_of(""); a word that is not a drive gives 0 and
  // ends in the syntax message.
  char letter = a.empty() ? drive_of("") : drive_word(a[0]);
  if (a.size() > 1 || !letter) return complain("Syntax: FREE [D:]");
  return space_lines(letter);
}

}  // namespace vrdos
