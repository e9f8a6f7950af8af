// The restore walk: one configuration or one source and target (a pass), the
// recursive walk of the backup's directories, and the decision, file by file,
// whether and how a backup copy is restored.
//
// A file is restored only when its backup copy is strictly newer than the
// target (a missing target counts as older than anything). A file listed in
// the split table of the diskette was cut across diskettes: when its first
// fragment is on the diskette being read it waits for the end of the pass
// (the rest of this diskette is restored first, then the next diskette is
// asked for); when it began on an earlier diskette, the user has just been
// asked for that one and it is restored at once.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/compress/compressed_file.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/pump.h"
#include "vrlite/resources/vrlite_ids.h"
#include "vrlite/restore/restore.h"
#include "vrlite/restore/restore_copy.h"
#include "vrlite/restore/restore_internal.h"

using namespace restore_detail;

namespace {

// Every file, hidden, system and read-only ones included.
constexpr unsigned FILE_MASK = dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH;
// Every directory (and every file), hidden and system ones included.
constexpr unsigned DIRECTORY_MASK = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR;

constexpr int STR_DEST_NOT_AVAILABLE = 80;
constexpr int STR_NOT_ENOUGH_MEMORY = 98;
constexpr int STR_BYTES_AVAILABLE = 99;
constexpr int STR_FILE_ERROR_READING = 101;
constexpr int STR_PATHS_EQUAL = 316;

bool has_wildcards(const char* path) { return std::strpbrk(path, "*?") != nullptr; }

// The marker of a backup diskette, "~BACKUP~.nnn", which is never restored.
bool is_disk_marker(const char* name) {
  std::size_t length = sizeof MARKER_NAME - 1;
  return std::strncmp(name, MARKER_NAME, length) == 0 && (name[length] == '.' || name[length] == 0);
}

// The path names no file but names a directory.
bool names_only_a_directory(const char* path) {
  dos::find_t entry;
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool file = dos::_dos_findfirst(path, FILE_MASK, &entry) == 0;
  bool directory = !file && dos::_dos_findfirst(path, DIRECTORY_MASK, &entry) == 0 &&
                   (entry.attrib & dos::_A_SUBDIR) != 0;
  SetErrorMode(previous);
  return directory;
}

// Whether the current directory of the target's drive can be entered.
bool target_drive_available(const char* dest) {
  char directory[PATH_SIZE];
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool available = dos::_getdcwd(drive_letter(dest) - 'A' + 1, directory, sizeof directory) != nullptr &&
                   dos::_chdir(directory) == 0;
  SetErrorMode(previous);
  return available;
}

// The marker of the diskette in the drive was found but could not be read:
// which of its files are fragments is unknown, and restoring one of them as
// a whole file would give a wrong file. Told; the run stops.
bool marker_unreadable(char drive) {
  if (!splitTableUnreadable) return false;
  char marker[PATH_SIZE];
  marker_path(marker, drive, read_disk_number(drive));
  char text[STRING_SLOT_SIZE + PATH_SIZE];
  std::snprintf(text, sizeof text, "%s%s", load_string(STR_FILE_ERROR_READING, 0), marker);
  tell(GetFocus(), text, file_error_caption(), MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
  cancelFlag = 1;
  return true;
}

bool split_table_empty() { return splitTable.slot[0].name[0] == 0 && splitTable.slot[1].name[0] == 0; }

// What a backup copy is (FILE_PLAIN or FILE_COMPRESSED); FILE_UNREADABLE
// after telling why it cannot be known, as a copy that cannot be opened or
// read is told (the cancel flag says whether the run goes on).
int kind_of(const char* source) {
  int kind = compressed_file_kind(source);
  if (kind != FILE_UNREADABLE) return kind;
  int handle = open_backup_copy(source);
  if (handle != -1) {
    dos::_close(handle);
    char text[STRING_SLOT_SIZE + PATH_SIZE];
    std::snprintf(text, sizeof text, "%s%s", load_string(STR_FILE_ERROR_READING, 0), source);
    tell(GetFocus(), text, file_error_caption(), MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
  }
  return FILE_UNREADABLE;
}

// Restores a file of the split table, entry `slot` (1 or 2), starting on the
// diskette in the drive, which holds its first fragment. True when it is in
// place complete (it has then been counted).
bool restore_split_file(int slot, const char* source, const char* target, unsigned attributes, int& count) {
  forget_known_room();
  show_restoring(source, target);
  int kind = kind_of(source);
  if (kind == FILE_UNREADABLE) return false;
  if (kind == FILE_COMPRESSED) {
    show(IDC_RS_SIZE, "Compressed");
    int result = decompress_file(source, target, attributes, static_cast<short>(slot - 1), 1);
    if (result == -1 || compressionJob.aborted) return false;
    count_restored_file(count, target, compressionJob.restored_bytes);
    return true;
  }
  if (restore_fragmented_plain(slot - 1, source, target, attributes) == -1) return false;
  count_restored_file(count, target, file_bytes);
  return true;
}

// A backup copy that is not in the split table, decompressed or copied.
CopyOutcome restore_whole_file(const char* source, const char* target, const BackupCopy& copy, int& count) {
  show_number(IDC_RS_SIZE, 0);
  show_number(IDC_RS_BYTES, 0);
  // The first block tells a compressed file from a plain copy.
  int got = 0;
  int input = open_and_read_first_block(source, got);
  if (input == -1) return cancelFlag != 0 ? CopyOutcome::end_walk : CopyOutcome::next_entry;
  if (!block_is_compressed(got)) return copy_plain_file(source, target, copy, input, got, count);
  forget_known_room();
  show_restoring(source, target);
  show(IDC_RS_SIZE, "Compressed");
  // A first block shorter than asked for is the whole file, as DOS reads go.
  bool whole = got < static_cast<int>(COPY_BUFFER_SIZE);
  int result =
      decompress_whole_file(input, copy_buffer, static_cast<unsigned>(got), whole, source, target, copy.attributes,
                            copy.stamp);
  if (result != -1 && !compressionJob.aborted) count_restored_file(count, target, compressionJob.restored_bytes);
  // A target disk that filled ends the pass; the dialog reports it.
  return out_of_space != 0 ? CopyOutcome::end_walk : CopyOutcome::next_entry;
}

// The stamps of what a target directory holds, read once for a level of the
// walk instead of a look-up for each file: sorted by name.
class TargetStamps {
 public:
  void read(const char* dest_dir) {
    items_.clear();
    PathText pattern;
    if (!pattern.copy(dest_dir) || !pattern.append("*.*")) return;
    dos::find_t entry;
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    for (unsigned found = dos::_dos_findfirst(pattern.c_str(), FILE_MASK | dos::_A_SUBDIR, &entry); found == 0;
         found = dos::_dos_findnext(&entry)) {
      Item item{};
      std::snprintf(item.name, sizeof item.name, "%s", entry.name);
      item.stamp = static_cast<std::uint32_t>(entry.wr_date) << 16 | entry.wr_time;
      items_.push_back(item);
    }
    SetErrorMode(previous);
    std::sort(items_.begin(), items_.end(),
              [](const Item& a, const Item& b) { return std::strcmp(a.name, b.name) < 0; });
  }
  // The restore's rule with the stamp read: a name the directory does not
  // hold is always taken, one it holds when the copy is strictly newer.
  bool takes(std::uint32_t copy_stamp, const char* name) const {
    auto at = std::lower_bound(items_.begin(), items_.end(), name,
                               [](const Item& a, const char* n) { return std::strcmp(a.name, n) < 0; });
    return at == items_.end() || std::strcmp(at->name, name) != 0 || copy_stamp > at->stamp;
  }

 private:
  struct Item {
    char name[13];
    std::uint32_t stamp;
  };
  std::vector<Item> items_;
};

// What became of one directory entry.
enum class EntryOutcome {
  next_entry,
  end_walk,
  again,  // the diskette changed: the same name is to be looked at on the diskette now in the drive
};

// One file of the walk: compared with its target and restored when newer.
// `reread`: the entry's size and stamp are read from the diskette now in the
// drive instead of the directory search, which belongs to an earlier one.
EntryOutcome restore_entry(const PathText& directory, const char* dest_dir, const dos::find_t& entry, bool reread,
                           const TargetStamps& targets, int& count) {
  if (is_disk_marker(entry.name)) return EntryOutcome::next_entry;
  PathText source = directory;
  PathText target;
  if (!source.append(entry.name) || !target.copy(dest_dir) || !target.append(entry.name)) {
    return EntryOutcome::next_entry;  // a path longer than 79 characters is not taken
  }
  if (std::strcmp(source.c_str(), target.c_str()) == 0) {
    tell(GetFocus(), load_string(STR_PATHS_EQUAL, 0), nullptr, MB_OK);
    cancelFlag = 1;
    return EntryOutcome::end_walk;
  }
  show_comparing(source.c_str(), target.c_str());
  BackupCopy copy{entry.size, static_cast<std::uint32_t>(entry.wr_date) << 16 | entry.wr_time,
                  static_cast<unsigned char>(entry.attrib)};
  if (reread) {
    dos::stat_t info{};
    if (dos::_stat(source.c_str(), &info) != 0) return EntryOutcome::next_entry;
    copy = BackupCopy{info.size, static_cast<std::uint32_t>(info.date) << 16 | info.time, info.attributes};
  }
  // After a change of diskette the file may have been restored meanwhile:
  // its target is looked at again.
  bool takes = reread ? restore_takes(copy.stamp, target.c_str()) : targets.takes(copy.stamp, entry.name);
  if (!takes) return EntryOutcome::next_entry;

  char drive = drive_letter(source.c_str());
  if (marker_unreadable(drive)) return EntryOutcome::end_walk;
  if (!split_table_empty()) {
    int noted = read_disk_number(drive);
    int slot = find_split_entry(source.c_str(), 1);
    if (marker_unreadable(drive)) return EntryOutcome::end_walk;
    int now = read_disk_number(drive);
    if (slot != 0 && now == noted && !pending) {
      // Its first fragment is here: it waits for the end of the pass.
      std::snprintf(pending_source, sizeof pending_source, "%s", source.c_str());
      std::snprintf(pending_dest, sizeof pending_dest, "%s", target.c_str());
      pending_attributes = copy.attributes;
      pending = 1;
      return EntryOutcome::next_entry;
    }
    bool restored = false;
    if (slot != 0) {
      restored = restore_split_file(slot, source.c_str(), target.c_str(), copy.attributes, count);
    } else if (cancelFlag != 0) {
      return EntryOutcome::end_walk;  // the request for its first diskette was cancelled
    }
    if (read_disk_number(drive) != noted) {
      disk_changed = 1;
      if (!restored && (out_of_space != 0 || cancelFlag != 0)) return EntryOutcome::end_walk;
      return EntryOutcome::again;
    }
    if (slot != 0) return cancelFlag != 0 || out_of_space != 0 ? EntryOutcome::end_walk : EntryOutcome::next_entry;
  }

  return restore_whole_file(source.c_str(), target.c_str(), copy, count) == CopyOutcome::end_walk
             ? EntryOutcome::end_walk
             : EntryOutcome::next_entry;
}

bool walk_stopped() { return cancelFlag != 0 || out_of_space != 0; }

// Whether one directory search can serve both the files of a level and its
// subdirectories: every name is asked for, and the target lies outside the
// level's directory, so that what the level restores cannot add to what the
// search found.
bool one_search_serves(const PathText& directory, const char* pattern, const char* dest) {
  if (std::strcmp(pattern, "*.*") != 0) return false;
  std::size_t length = directory.length();
  for (std::size_t i = 0; i < length; ++i) {
    char a = directory.chars[i];
    char b = dest[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return true;  // dest ends first (its NUL differs) or leaves the directory
  }
  return false;
}

}  // namespace

int restore_tree(const char* source_pattern, const char* dest_dir, int include_subdirs, const char* pattern,
                 int count) {
  PathText directory;
  PathText dest;
  if (!directory.copy(source_pattern) || !dest.copy(dest_dir)) return count;
  keep_directory(directory);

  // Once the diskette has changed under this level, its directory search
  // describes the diskette that was in before: each entry's facts are then
  // read from the diskette in the drive, and a name it does not hold is passed.
  bool reread = false;
  TargetStamps targets;
  targets.read(dest.c_str());
  // Where one search serves the level, the subdirectories it meets are kept
  // for after the files, in the order found, as a second search would find them.
  bool one_search = include_subdirs && one_search_serves(directory, pattern, dest.c_str());
  std::vector<dos::find_t> subdirectories;
  unsigned mask = one_search ? FILE_MASK | dos::_A_SUBDIR : FILE_MASK;
  dos::find_t entry;
  for (unsigned found = dos::_dos_findfirst(source_pattern, mask, &entry); found == 0 && !walk_stopped();
       found = dos::_dos_findnext(&entry)) {
    pump_messages();
    if (walk_stopped()) break;
    if (entry.attrib & dos::_A_SUBDIR) {
      if (entry.name[0] != '.') subdirectories.push_back(entry);
      continue;
    }
    EntryOutcome outcome = restore_entry(directory, dest.c_str(), entry, reread, targets, count);
    if (outcome == EntryOutcome::again) {
      reread = true;
      outcome = restore_entry(directory, dest.c_str(), entry, true, targets, count);
    }
    if (outcome == EntryOutcome::end_walk) return count;
  }

  if (!include_subdirs || walk_stopped()) return count;
  // A level below: false when the walk stops.
  auto descend = [&](const dos::find_t& below_entry) {
    pump_messages();
    if (walk_stopped()) return false;
    if ((below_entry.attrib & dos::_A_SUBDIR) == 0 || below_entry.name[0] == '.') return true;
    PathText below = directory;
    PathText below_dest = dest;
    // A level whose paths would not fit is not entered.
    if (!below.append(below_entry.name) || !below.append('\\') || !below.append(pattern) ||
        !below_dest.append(below_entry.name) || !below_dest.append('\\')) {
      return true;
    }
    show_comparing(below.c_str(), below_dest.c_str());
    count = restore_tree(below.c_str(), below_dest.c_str(), 1, pattern, count);
    return true;
  };
  // After a change of diskette the search described the diskette before:
  // the one in the drive is searched again.
  if (one_search && !reread) {
    for (const dos::find_t& below_entry : subdirectories)
      if (walk_stopped() || !descend(below_entry)) break;
    return count;
  }
  PathText everything = directory;
  if (!everything.append("*.*")) return count;
  for (unsigned found = dos::_dos_findfirst(everything.c_str(), DIRECTORY_MASK, &entry);
       found == 0 && !walk_stopped(); found = dos::_dos_findnext(&entry)) {
    if (!descend(entry)) break;
  }
  return count;
}

namespace {

// A network path of a pass, connected to a drive letter for the pass.
struct Connection {
  bool connected = false;
  Text<128> drive_path;  // "F:\DIR" while connected
  Text<128> shown;       // the network path, for messages
};

// Connects path with password when it is a network path; path then becomes
// the drive path. False when it cannot be connected (told).
bool connect_for_pass(PathText& path, const Text<9>& password, Connection& connection) {
  if (!is_network_path(path.c_str())) return true;
  networkPassword.copy(password.c_str());
  const char* drive_path = connect_network_path(statusWindow, path.c_str());
  networkPassword.clear();
  if (drive_path == nullptr) return false;
  connection.connected = true;
  connection.shown.copy(path.c_str());
  connection.drive_path.copy(drive_path);
  if (!path.copy(drive_path)) return false;
  return true;
}

void disconnect(Connection& connection) {
  if (!connection.connected) return;
  disconnect_network_path(statusWindow, connection.drive_path.chars, connection.shown.c_str());
  connection.connected = false;
}

// The file pattern of a source: the text after its last backslash (or its
// drive's colon).
const char* pattern_of(const char* source) {
  const char* last = std::strrchr(source, '\\');
  if (last == nullptr) last = std::strchr(source, ':');
  return last != nullptr ? last + 1 : source;
}

bool take_copy_buffer(HGLOBAL& block) {
  DWORD reported_free = GlobalCompact(COPY_BUFFER_SIZE);
  block = GlobalAlloc(GHND, COPY_BUFFER_SIZE);
  copy_buffer = block != nullptr ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (copy_buffer != nullptr) return true;
  if (block != nullptr) GlobalFree(block);
  block = nullptr;
  char text[STRING_SLOT_SIZE * 2];
  std::snprintf(text, sizeof text, "%s%d%s", load_string(STR_NOT_ENOUGH_MEMORY, 0), static_cast<int>(reported_free),
                load_string(STR_BYTES_AVAILABLE, 1));
  tell(GetFocus(), text, "Vorlane Lite", MB_OK | MB_TASKMODAL | MB_ICONSTOP);
  return false;
}

void release_copy_buffer(HGLOBAL& block) {
  if (block != nullptr) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
  block = nullptr;
  copy_buffer = nullptr;
}

// The pending file of the pass: its first fragment is on the diskette in the
// drive (it is asked for again should another one have come in meanwhile).
void restore_pending(int& count) {
  show_restoring(pending_source, pending_dest);
  char drive = drive_letter(pending_source);
  int slot = find_split_entry(pending_source, 1);
  int noted = read_disk_number(drive);
  if (!marker_unreadable(drive) && slot != 0) {
    restore_split_file(slot, pending_source, pending_dest, pending_attributes, count);
  }
  if (read_disk_number(drive) != noted) disk_changed = 1;
  pending = 0;
}

}  // namespace

int restore_pair(const char* source_spec, const char* dest_spec, int include_subdirs, int count) {
  PathText source;
  PathText dest;
  if (!source.copy(source_spec) || !dest.copy(dest_spec)) return count;
  Connection source_connection;
  Connection dest_connection;
  auto disconnect_both = [&] {
    disconnect(source_connection);
    disconnect(dest_connection);
  };
  if (!connect_for_pass(source, source_password, source_connection) ||
      !connect_for_pass(dest, dest_password, dest_connection)) {
    disconnect_both();
    return 0;
  }

  bool fits = true;
  if (source.length() <= 3) {
    fits = source.append("*.*");
  } else if (!has_wildcards(source.c_str()) && names_only_a_directory(source.c_str())) {
    fits = source.append("\\*.*");
  }
  std::size_t dest_length = dest.length();
  if (fits && (dest_length == 0 || dest.chars[dest_length - 1] != '\\')) fits = dest.append('\\');
  if (!fits) {
    disconnect_both();
    return count;
  }

  if (!target_drive_available(dest.c_str())) {
    tell(GetFocus(), load_string(STR_DEST_NOT_AVAILABLE, 0), nullptr, MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
    disconnect_both();
    return count;
  }

  splitTable.slot[0].name[0] = 0;
  splitTable.slot[1].name[0] = 0;
  forget_known_room();
  HGLOBAL block = nullptr;
  if (!take_copy_buffer(block)) {
    disconnect_both();
    return 0;
  }
  read_split_table(drive_letter(source.c_str()));
  if (marker_unreadable(drive_letter(source.c_str()))) {
    release_copy_buffer(block);
    disconnect_both();
    return count;
  }
  count = restore_tree(source.c_str(), dest.c_str(), include_subdirs, pattern_of(source.c_str()), count);
  // A pass that was stopped does not go on to ask for more diskettes.
  if (pending && !walk_stopped()) restore_pending(count);
  pending = 0;
  release_copy_buffer(block);
  disconnect_both();
  return count;
}

int restore_configuration(const char* backup_root, const char* config_path, int count) {
  PathText source;
  PathText target;
  if (!source.copy(backup_root) || !target.copy(config_path)) return count;
  std::size_t length = source.length();
  if (length == 0 || source.chars[length - 1] != '\\') {
    if (!source.append('\\')) return count;
  }
  if (std::strlen(config_path) > 3 && !source.append(config_path + 3)) return count;
  if (!has_wildcards(source.c_str()) && names_only_a_directory(source.c_str())) {
    if (!source.append("\\*.*") || !target.append('\\')) return count;
  } else {
    cut_after_last_backslash(target.chars);
  }
  show(IDC_RS_FROM, source.c_str());
  show(IDC_RS_TO, target.c_str());
  return restore_pair(source.c_str(), target.c_str(), 1, count);
}

bool restore_takes(std::uint32_t copy_stamp, const char* target) {
  // A missing target is always restored, whatever the backup copy's stamp.
  dos::stat_t existing{};
  if (dos::_stat(target, &existing) != 0) return true;
  std::uint32_t target_stamp = static_cast<std::uint32_t>(existing.date) << 16 | existing.time;
  return copy_stamp > target_stamp;
}
