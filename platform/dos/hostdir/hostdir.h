// Fixed disks over a folder of the host.
//
// A host-folder drive shows the folder's tree with DOS eyes:
// - Names are 8.3 and upper case. A host name that is a valid 8.3 name keeps
//   it (shown upper case); any other name (too long, several points, a leading
//   point as in ".profile", characters DOS refuses, non-ASCII bytes, or a
//   case-insensitive clash with another host name) is shown under a generated
//   alias such as "LONGNA~1.TXT". Aliases depend only on the folder's list of
//   names, so they stay the same while the folder is unchanged; adding a file
//   renames no existing alias unless the new name shares its first letters and
//   extension (or is literally that alias). Entries are looked up by their
//   DOS name, case-insensitively. Files and directories made through the drive
//   get their DOS name as host name. Host files whose names start with a point
//   are listed like any other (".profile" as "PROFIL~1") and carry no hidden
//   bit unless user.DOSATTRIB gives one.
// - Read-only of a file is its owner write permission bit; hidden, system and
//   archive live in the extended attribute user.DOSATTRIB as the text "0x..".
//   A file without that attribute reads as archive set. When the archive bit is
//   cleared, the file's modification time (with nanoseconds) and size are kept
//   in user.vorlane.clean; once either differs (a host program changed the
//   file) the file reads as archive set again. Directories keep all their bits,
//   read-only included, in user.DOSATTRIB: a read-only directory must still take
//   new files, as in DOS. Where the host file system refuses user extended
//   attributes, the drive keeps the bits in memory for as long as it is mounted.
// - Stamps are DOS date and time words in local time, 2-second resolution;
//   host times before 1980 read as 1980-01-01 00:00:00, after 2107 as
//   2107-12-31 23:59:58.
// - Space comes from the host file system, in 512-byte sectors and clusters of
//   32 KB (64 KB for big file systems), at most 65535 clusters: below 4 GiB.
// - Confinement: a symbolic link whose target lies outside the drive's folder
//   (or that dangles or loops) is invisible: it is neither listed nor found,
//   and its name cannot be created over. Links inside the folder work as what
//   they point to; deleting or renaming one acts on the link. Entries that are
//   neither files nor directories (pipes, sockets, devices) are invisible too.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/drive.h"

namespace dos::hostdir {

// A fixed disk over the host folder `root` (which must exist; null otherwise).
// kind: fixed (default) or remote.
std::shared_ptr<dos::detail::Drive> open_folder(const std::string& root,
                                                dos::detail::DriveKind kind = dos::detail::DriveKind::fixed);

// The short-name mapping of one folder's host names: for each host name (in the
// order given), its DOS name.
std::vector<std::pair<std::string, std::string>> dos_names(const std::vector<std::string>& host_names);

// True when `name` is a valid 8.3 DOS name (either case) that a host folder
// takes: 1-8 characters, then optionally a point and 1-3 characters, all of
// them portable characters (platform/dos/dos_name.h; no code page bytes).
bool is_valid_83(std::string_view name);

namespace detail {

// Host time (seconds since the epoch) to DOS date and time words, local time,
// clamped to 1980-2107.
void dos_stamp_from_host(std::time_t host, std::uint16_t* date, std::uint16_t* time);
// DOS date and time words (local time) to host seconds; fields out of range are
// brought into range first (month 0 reads as 1 ...).
std::time_t host_time_from_dos(std::uint16_t date, std::uint16_t time);

// Host file system sizes in bytes to the space DOS reports.
dos::detail::Space dos_space(std::uint64_t total_bytes, std::uint64_t free_bytes);

// As open_folder; with use_xattrs false the drive keeps attributes in memory as
// it does on a file system without user extended attributes.
std::shared_ptr<dos::detail::Drive> open_folder_with(const std::string& root, dos::detail::DriveKind kind,
                                                     bool use_xattrs);

// For tests of the fallbacks: with false, the drives of this process go the
// way they go on kernels without openat2, getxattrat and renameat2's
// no-replace form; true (the default) lets them try those calls again.
void use_new_calls(bool on);

}  // namespace detail
}  // namespace dos::hostdir
