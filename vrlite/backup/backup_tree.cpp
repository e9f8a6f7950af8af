// backup_tree: the walk of one source entry of a backup run, with the plain
// copy of a file.
//
// The archive attribute records what has been backed up: it is cleared on a
// file whose copy (plain, split or compressed) is complete, and set on a
// selected file that had to be left for another diskette, so that the run's
// incremental second walk takes exactly those.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/backup/backup.h"
#include "vrlite/backup/split_copy.h"
#include "vrlite/backup/walk_ahead.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/compress/read_ahead.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"
#include "vrlite/fs/text.h"
#include "vrlite/purge/purge_engine.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

constexpr int STR_SOURCE = 9;                  // "Source"
constexpr int STR_FUNCTION_ABORTED = 83;       // "\rFunction aborted.\r "
constexpr int STR_ERROR_CREATING = 96;         // "Error creating path "
constexpr int STR_FILE_ERROR_CAPTION = 97;     // "File Error "
constexpr int STR_ERROR_OPENING = 100;         // "File error opening "
constexpr int STR_ERROR_READING = 101;         // "File error reading "
constexpr int STR_ERROR_WRITING = 103;         // "File error writing "
constexpr int STR_SHARING_VIOLATION = 104;     // "A Sharing Violation has occurred opening "
constexpr int STR_REMOVED = 105;               // " removed from destination drive."
constexpr int STR_STAMP_ERROR = 106;           // "Error writing the time stamp"
constexpr int STR_DRIVE_NOT_AVAILABLE = 278;   // " drive not available. Please insert disk into drive "
constexpr int STR_QUESTION_MARK = 279;         // "?"
constexpr int STR_TOO_LARGE = 280;             // "File too large for media. ..."
constexpr int STR_ABORTED_BY_USER = 281;       // "Function aborted as per user request.\r"
constexpr int STR_PARTIAL_COPY = 282;          // "Only partial copy successfull.\r"
constexpr int STR_PATHS_EQUAL = 316;           // "Source and destination paths cannot be equal. ..."
constexpr int STR_ALREADY_SPLIT = 322;         // "cannot be backed up on this diskette because ..."

// What the files pass does after a file.
enum class Next { entry, end_level };

// One file of the files pass, as far as the walk knows it.
struct FileAtHand {
  PathText source;
  PathText dest;
  unsigned attributes;  // of the directory entry: read-only, hidden, system, archive
  int handle = -1;      // the open source
  std::uint32_t size = 0;
  unsigned date = 0, time = 0;
  bool dest_missing = false;  // the destination is known not to be there: its copy is made anew
  std::uint32_t free = 0;  // free bytes of the destination drive
};

// The files pass's search, with the number of the entry at hand.
struct FileSearch {
  dos::find_t entry{};
  unsigned index = 0;

  bool first(const char* pattern) { return dos::_dos_findfirst(pattern, FILE_SEARCH_MASK, &entry) == 0; }
  bool next() {
    ++index;
    return dos::_dos_findnext(&entry) == 0;
  }
};

// How far a compressed backup reads ahead: files and bytes waiting for the
// worker, and entries looked at in one turn.
constexpr std::size_t READ_AHEAD_FILES = 32;
constexpr std::uint32_t READ_AHEAD_BYTES = 4 * read_ahead::MAX_SIZE;
constexpr int READ_AHEAD_LOOKS = 64;

// The walk of the source entry being backed up, ahead of it, and the number
// of files passes it has begun (backup_tree is called for each level).
WalkAhead walkAhead;
int walkDepth = 0;
unsigned passesBegun = 0;

// The walk goes on other than named ahead (a level given up before its end
// skips its subdirectories): nothing more is read ahead in it.
void stop_reading_ahead() {
  walkAhead.end();
  read_ahead::drop_all();
}

// The arguments of one level, as the files pass uses them.
struct Level {
  HWND owner;
  unsigned buffer_size;
  const DateWindow* window;
  int do_exclusions, incremental, split_files, purge_before_use, compress;
  char dest_letter;
  int dest_drive;
  // On a fixed disk, a destination directory that was not there when the
  // level began holds no file of it but those the level writes, each under
  // a name of its own: their destinations need not be looked up one by one.
  bool fresh_destination;
  const char* pattern;   // the level's source pattern
  unsigned pass;         // the number of its files pass in the walk
  const FileSearch* search;
};

char text_buffer[3 * STRING_SLOT_SIZE + 2 * PATH_SIZE];

int box(HWND owner, const char* caption, UINT flags) {
  MessageBeep(0);
  return MessageBox(owner, text_buffer, caption, flags);
}

const char* file_error_caption() { return load_string(STR_FILE_ERROR_CAPTION, 4); }

void show_text(int id, const char* text) { SetDlgItemText(statusWindow, id, text); }
void show_number(int id, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  show_text(id, text);
}

// A file backed up: "Total files copied" and the list of the last names.
void count_file(const char* dest) {
  ++filesCopied;
  show_number(IDC_BS_FILES, filesCopied);
  const char* name = std::strrchr(dest, '\\');
  list_status_line(statusWindow, IDC_BS_LIST, name != nullptr ? name + 1 : dest, BACKUP_LIST_LINES);
}

void add_total(std::uint32_t bytes) {
  totalBytes += bytes;
  show_number(IDC_BS_BYTES, totalBytes);
}

void mark_for_later(const FileAtHand& file) { set_attributes(file.source.c_str(), file.attributes | dos::_A_ARCH); }
void mark_backed_up(const FileAtHand& file) {
  set_attributes(file.source.c_str(), file.attributes & ~dos::_A_ARCH);
}

void close_source(FileAtHand& file) {
  if (file.handle != -1) dos::_close(file.handle);
  file.handle = -1;
}

// The source goes to the split copy; on success it counts as backed up.
void split_file(const Level& level, FileAtHand& file) {
  close_source(file);
  if (split_copy_file(file.source.c_str(), file.dest.c_str(), currentDisk, level.buffer_size, file.attributes,
                      static_cast<short>(level.purge_before_use)) == 1) {
    mark_backed_up(file);
    count_file(file.dest.c_str());
    add_total(file.size);
  }
}

// True when there is room for the file where it goes: an existing file of
// that name is replaced, so its room counts.
bool room_for(const FileAtHand& file, std::uint32_t dest_size) {
  std::uint32_t existing = dest_size < file.size ? dest_size : file.size;
  std::uint32_t needed = file.size - existing;
  return file.free != 0 && needed <= file.free;
}

// No room: split the file, or leave it marked for the next diskette.
void no_room(const Level& level, FileAtHand& file) {
  if (level.split_files) {
    split_file(level, file);
    return;
  }
  out_of_space = 1;
  close_source(file);
  mark_for_later(file);
}

int create_destination(const char* path) {
  return dos::_open(path, dos::_O_WRONLY | dos::_O_CREAT | dos::_O_TRUNC | dos::_O_BINARY,
                    dos::_S_IREAD | dos::_S_IWRITE);
}

void delete_destination(const char* path) {
  if (dos::remove(path) != 0) {
    dos::_dos_setfileattr(path, dos::_A_NORMAL);
    dos::remove(path);
  }
}

// The copy did not complete: both files closed, the partial copy gone. The
// rest of the level is skipped.
Next copy_failed(FileAtHand& file, int dest) {
  close_source(file);
  if (dest != -1) dos::_close(dest);
  delete_destination(file.dest.c_str());
  return Next::end_level;
}

// The plain copy of the open source, in blocks of the buffer size.
Next copy_file_plain(const Level& level, FileAtHand& file, std::uint32_t dest_size) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  int dest = create_destination(file.dest.c_str());
  if (dest == -1) {
    if (dos::_doserrno == dos::ERROR_ACCESS_DENIED) {
      unsigned attributes = 0;
      if (dos::_dos_getfileattr(file.dest.c_str(), &attributes) == 0) {
        dos::_dos_setfileattr(file.dest.c_str(), attributes & ~dos::_A_RDONLY & 0x27);
      }
    }
    PathText dest_directory = file.dest;
    PathText source_directory = file.source;
    cut_after_last_backslash(dest_directory.chars);
    cut_after_last_backslash(source_directory.chars);
    if (!create_directory_chain(dest_directory.c_str(), source_directory.c_str())) {
      close_source(file);
      SetErrorMode(previous);
      return Next::entry;
    }
    // A new directory may have taken the room the file was to have.
    file.free = free_bytes(level.dest_drive);
    if (!room_for(file, dest_size)) {
      SetErrorMode(previous);
      no_room(level, file);
      return Next::entry;
    }
    dest = create_destination(file.dest.c_str());
    if (dest == -1) {
      if (dos::_doserrno == dos::ERROR_ACCESS_DENIED) {
        std::snprintf(text_buffer, sizeof text_buffer, "%s%s", load_string(STR_SHARING_VIOLATION, 0),
                      file.dest.c_str());
        box(GetFocus(), file_error_caption(), MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
        close_source(file);
        SetErrorMode(previous);
        return Next::end_level;
      }
      std::snprintf(text_buffer, sizeof text_buffer, "%s%s%s", load_string(STR_ERROR_CREATING, 0),
                    file.dest.c_str(), load_string(STR_FUNCTION_ABORTED, 1));
      box(GetFocus(), file_error_caption(), MB_OKCANCEL | MB_TASKMODAL | MB_ICONINFORMATION);
      cancelFlag = 1;
      close_source(file);
      SetErrorMode(previous);
      return Next::end_level;
    }
  }
  SetErrorMode(previous);

  show_text(IDC_BS_SOURCE, file.source.c_str());
  show_text(IDC_BS_DEST, file.dest.c_str());
  show_number(IDC_BS_SIZE, file.size);
  show_text(IDC_BS_COPIED, "0");
  std::uint32_t copied = 0;
  // A block shorter than asked for ends the file, as DOS reads do: no read is
  // made only to get nothing.
  for (bool at_end = false; !at_end;) {
    int got = dos::_read(file.handle, copyBuffer, level.buffer_size);
    if (got == 0) break;
    pump_messages();
    if (got < 0) {
      std::snprintf(text_buffer, sizeof text_buffer, "%s%s", load_string(STR_ERROR_READING, 0),
                    file.source.c_str());
      box(GetFocus(), file_error_caption(), MB_OK | MB_TASKMODAL);
      return copy_failed(file, dest);
    }
    at_end = static_cast<unsigned>(got) < level.buffer_size;
    int written = dos::_write(dest, copyBuffer, static_cast<unsigned>(got));
    if (written == got && cancelFlag == 0) {
      copied += static_cast<std::uint32_t>(written);
      show_number(IDC_BS_COPIED, copied);
      continue;
    }
    if (written < 0) {
      std::snprintf(text_buffer, sizeof text_buffer, "%s%s%s", load_string(STR_ERROR_WRITING, 0),
                    file.dest.c_str(), load_string(STR_FUNCTION_ABORTED, 1));
      box(statusWindow, "Vorlane Lite", MB_OK);
      cancelFlag = 1;
      return copy_failed(file, dest);
    }
    std::snprintf(text_buffer, sizeof text_buffer, "%s%s%s",
                  load_string(cancelFlag != 0 ? STR_ABORTED_BY_USER : STR_PARTIAL_COPY, 0), file.dest.c_str(),
                  load_string(STR_REMOVED, 1));
    box(GetFocus(), nullptr, MB_OK | MB_TASKMODAL);
    return copy_failed(file, dest);
  }

  // The copy takes the source's stamp before it is closed (the stamp is kept
  // on closing), so that the file need not be looked up again by path.
  bool stamped = dos::_dos_setftime(dest, file.date, file.time) == 0;
  // The last bytes reach the medium when the file is closed: a close that
  // fails leaves no complete copy, and the source keeps its mark.
  if (dos::_close(dest) != 0) {
    std::snprintf(text_buffer, sizeof text_buffer, "%s%s%s", load_string(STR_ERROR_WRITING, 0), file.dest.c_str(),
                  load_string(STR_FUNCTION_ABORTED, 1));
    box(statusWindow, "Vorlane Lite", MB_OK);
    cancelFlag = 1;
    return copy_failed(file, -1);
  }
  add_total(copied);
  count_file(file.dest.c_str());
  close_source(file);
  if (cancelFlag == 0) {
    if (!stamped) {
      std::snprintf(text_buffer, sizeof text_buffer, "%s", load_string(STR_STAMP_ERROR, 0));
      box(GetFocus(), nullptr, MB_OK | MB_TASKMODAL);
    }
    mark_backed_up(file);
    // A file made anew has the archive bit and nothing else already; one
    // written over keeps what it had until it is told.
    if (!file.dest_missing || file.attributes != dos::_A_ARCH) set_attributes(file.dest.c_str(), file.attributes);
  }
  return Next::entry;
}

// The marker of diskette currentDisk must still be on the destination: the
// user may have changed diskettes behind the run's back. False when the
// run is to stop (the source closed).
bool right_diskette(const Level& level, FileAtHand& file) {
  char marker[PATH_SIZE];
  for (;;) {
    marker_path(marker, level.dest_letter, currentDisk);
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    int handle = dos::_open(marker, dos::_O_RDWR | dos::_O_BINARY);
    SetErrorMode(previous);
    if (handle != -1) {
      dos::_close(handle);
      return true;
    }
    int answer = show_replace_disk(statusWindow, level.dest_letter);
    if (answer == REPLACE_RETRY) continue;
    if (answer == REPLACE_PURGE) {
      purge_disk(statusWindow, level.dest_letter);
      if (cancelFlag == 0) {
        create_marker(level.dest_letter, currentDisk);
        return true;
      }
    } else {
      cancelFlag = 1;
    }
    close_source(file);
    out_of_space = 0;
    return false;
  }
}

// The source could not be opened. Next::entry for a file in use; otherwise
// the run is cancelled.
Next source_not_opened(FileAtHand& file) {
  int error = dos::_doserrno;
  if (error == dos::ERROR_ACCESS_DENIED || error == dos::ERROR_SHARING_VIOLATION) {
    std::snprintf(text_buffer, sizeof text_buffer, "%s%s", load_string(STR_SHARING_VIOLATION, 0),
                  file.source.c_str());
    box(GetFocus(), file_error_caption(), MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
    return Next::entry;
  }
  int drive = drive_of(file.source.c_str());
  if (drive != 0 && drive_not_ready(drive)) {
    std::snprintf(text_buffer, sizeof text_buffer, "%s%s%c%s", load_string(STR_SOURCE, 0),
                  load_string(STR_DRIVE_NOT_AVAILABLE, 1), static_cast<char>(drive + 0x40),
                  load_string(STR_QUESTION_MARK, 2));
    box(statusWindow, nullptr, MB_OK | MB_ICONEXCLAMATION);
    cancelFlag = 1;
    out_of_space = 0;
  }
  std::snprintf(text_buffer, sizeof text_buffer, "%s%s%s", load_string(STR_ERROR_OPENING, 0), file.source.c_str(),
                load_string(STR_FUNCTION_ABORTED, 1));
  box(GetFocus(), file_error_caption(), MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
  cancelFlag = 1;
  return Next::end_level;
}

bool stamp_not_older(unsigned date, unsigned time, unsigned than_date, unsigned than_time) {
  return date > than_date || (date == than_date && time >= than_time);
}

// Reads files that come after the one at hand (turn) ahead and hands them to
// the worker to compress, those that are small and whose directory entries
// pass the tests that need no DOS call. Their turns make every test anew.
void read_ahead_of(const Level& level, std::uint64_t turn) {
  std::uint64_t next_turn = 0;
  PathText source;
  dos::find_t next{};
  for (int looks = 0; looks < READ_AHEAD_LOOKS && read_ahead::room_for_more(READ_AHEAD_FILES, READ_AHEAD_BYTES);
       ++looks) {
    if (!walkAhead.next(next_turn, source, next)) return;
    if (next_turn <= turn || next.size == 0 || next.size > read_ahead::MAX_SIZE) continue;
    unsigned attributes = static_cast<unsigned char>(next.attrib) & 0x27u;
    if (!passes_stamp(next.wr_date, next.wr_time, attributes, *level.window, level.incremental)) continue;
    if (!passes_exclusions(source.c_str(), level.do_exclusions)) continue;
    read_ahead::start(source.c_str(), next_turn);
  }
}

// One entry of the files pass: every test in its order, then the writer.
Next back_up_file(const Level& level, FileAtHand& file) {
  show_text(IDC_BS_CHECKING, file.source.c_str());
  file.free = free_bytes(level.dest_drive);  // a drive that does not answer never looks full
  if (file.free == 0 && !level.split_files) {
    out_of_space = 1;
    if (level.incremental) return Next::end_level;
    mark_for_later(file);
    return Next::entry;
  }
  if (out_of_space && level.compress) return Next::end_level;
  if (file.free == 0 && level.split_files) {
    if (request_backup_disk(level.dest_letter, 1, level.purge_before_use, 1) != 0) return Next::entry;
  }
  if (!passes_exclusions(file.source.c_str(), level.do_exclusions)) return Next::entry;

  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  file.handle = dos::_open(file.source.c_str(), dos::_O_RDONLY | dos::_O_BINARY);
  if (file.handle == -1) {
    Next next = source_not_opened(file);
    SetErrorMode(previous);
    return next;
  }
  SetErrorMode(previous);
  long length = dos::_filelength(file.handle);
  file.size = length > 0 ? static_cast<std::uint32_t>(length) : 0;
  dos::_dos_getftime(file.handle, &file.date, &file.time);

  if (!passes_stamp(file.date, file.time, file.attributes, *level.window, level.incremental)) {
    close_source(file);
    return Next::entry;
  }
  if (level.split_files && !right_diskette(level, file)) return Next::end_level;

  std::uint32_t dest_size = 0;
  dos::stat_t dest_stat{};
  bool dest_exists = !level.fresh_destination && dos::_stat(file.dest.c_str(), &dest_stat) == 0;
  if (dest_exists) dest_size = dest_stat.size;
  // Known not to be there, not merely unreadable.
  file.dest_missing = level.fresh_destination;
  if (!level.fresh_destination && !dest_exists)
    file.dest_missing = dos::_doserrno == dos::ERROR_FILE_NOT_FOUND || dos::_doserrno == dos::ERROR_PATH_NOT_FOUND;

  if (find_split_entry(file.source.c_str(), 0) != 0 && dest_exists &&
      stamp_not_older(dest_stat.date, dest_stat.time, file.date, file.time)) {
    laterDiskNotice = 1;
    std::snprintf(text_buffer, sizeof text_buffer, "%s %s", file.source.c_str(), load_string(STR_ALREADY_SPLIT, 0));
    box(statusWindow, "Notice", MB_OK);
    noticeDisk = currentDisk;
    mark_for_later(file);
    close_source(file);
    return Next::entry;
  }

  if (level.compress) {
    show_number(IDC_BS_SIZE, file.size);
    show_text(IDC_BS_COPIED, "0");
    show_text(IDC_BS_SOURCE, file.source.c_str());
    show_text(IDC_BS_DEST, file.dest.c_str());
    const std::uint32_t stamp = static_cast<std::uint32_t>(file.date) << 16 | file.time;
    // The file compressed already when it was read ahead and is still as it
    // was then; otherwise the job reads it from the handle already open.
    // Either way the job closes the handle.
    const std::uint64_t turn = turn_number(level.pass, level.search->index);
    std::shared_ptr<ReadAhead> compressed = read_ahead::take(turn, file.source.c_str(), file.size, stamp);
    // The next files are read before this one is written, so that the worker
    // compresses them meanwhile.
    read_ahead_of(level, turn);
    const OpenSource source{file.handle, stamp, file.dest_missing, compressed.get()};
    file.handle = -1;
    int done = compress_file(file.source.c_str(), file.dest.c_str(), file.attributes,
                             static_cast<short>(level.purge_before_use), &source);
    read_ahead::drop(compressed);
    if (done == 1) {
      add_total(file.size);
      count_file(file.dest.c_str());
      mark_backed_up(file);
    }
    return Next::entry;
  }

  // A file that fits in the room known to be free fits on the medium: its
  // capacity need not be asked for.
  bool fits_now = file.free != FREE_BYTES_UNKNOWN && file.size <= file.free;
  if (file.free != 0 && !fits_now && file.size > total_bytes(level.dest_drive)) {
    // Too large for any empty medium of this kind.
    if (level.split_files) {
      split_file(level, file);
      return Next::entry;
    }
    std::snprintf(text_buffer, sizeof text_buffer, "%s\n%s", file.source.c_str(), load_string(STR_TOO_LARGE, 0));
    box(GetFocus(), nullptr, MB_OK | MB_TASKMODAL);
    mark_for_later(file);
    close_source(file);
    return Next::entry;
  }
  if (!room_for(file, dest_size)) {
    no_room(level, file);
    return Next::entry;
  }
  return copy_file_plain(level, file, dest_size);
}

// True when the level's destination directory on a fixed disk is not there.
bool directory_missing(const Level& level, const PathText& directory) {
  if (level.split_files || GetDriveType(level.dest_letter - 'A') == DRIVE_REMOVABLE) return false;
  PathText path = directory;
  std::size_t n = path.length();
  if (n <= 3) return false;  // a drive root
  if (path.chars[n - 1] == '\\') path.truncate(n - 1);
  unsigned attributes = 0;
  unsigned error = dos::_dos_getfileattr(path.c_str(), &attributes);
  return error == dos::ERROR_FILE_NOT_FOUND || error == dos::ERROR_PATH_NOT_FOUND;
}

// The files pass of a level: true when the level goes on to its
// subdirectories; otherwise *stopped is backup_tree's answer.
bool back_up_files(Level& level, const PathText& dest_directory, int& stopped) {
  FileSearch search;
  level.search = &search;
  const dos::find_t& entry = search.entry;
  for (bool more = search.first(level.pattern); more && cancelFlag == 0; more = search.next()) {
    pump_messages();
    anyFileFound = 1;
    FileAtHand file;
    file.attributes = static_cast<unsigned char>(entry.attrib) & 0x27u;
    // A path that would pass 79 characters is not taken.
    if (!entry_path(file.source, level.pattern, entry.name)) continue;
    file.dest = dest_directory;
    if (!file.dest.append(entry.name)) continue;
    if (std::strcmp(file.source.c_str(), file.dest.c_str()) == 0) {
      std::snprintf(text_buffer, sizeof text_buffer, "%s", load_string(STR_PATHS_EQUAL, 0));
      box(GetFocus(), nullptr, MB_OK);
      cancelFlag = 1;
      stopped = 0;
      stop_reading_ahead();
      return false;
    }
    if (back_up_file(level, file) == Next::end_level) {
      stopped = cancelFlag != 0 ? 0 : 1;
      stop_reading_ahead();
      return false;
    }
  }
  return true;
}

}  // namespace

int backup_tree(const char* source_pattern, const char* destination, int include_subdirectories, HWND owner,
                const char* file_pattern, unsigned buffer_size, const DateWindow& window, int do_exclusions,
                int incremental, int split_files, int purge_before_use, int compress) {
  PathText pattern;
  PathText dest_directory;
  if (!pattern.copy(source_pattern) || !dest_directory.copy(destination)) return 0;
  if (buffer_size > COPY_BUFFER_SIZE) buffer_size = COPY_BUFFER_SIZE;
  Level level{owner, buffer_size, &window, do_exclusions, incremental, split_files, purge_before_use, compress,
              static_cast<char>(std::toupper(static_cast<unsigned char>(dest_directory.chars[0]))),
              drive_of(dest_directory.c_str()), false, pattern.c_str(), 0, nullptr};
  level.fresh_destination = directory_missing(level, dest_directory);

  // The source entry's own call walks the whole tree; whatever was read
  // ahead in it goes when it returns, whichever way.
  struct Depth {
    Depth() { ++walkDepth; }
    ~Depth() {
      if (--walkDepth == 0) stop_reading_ahead();
    }
  } depth;
  if (walkDepth == 1) {
    passesBegun = 0;
    if (compress) walkAhead.begin(pattern.c_str(), dest_directory.c_str(), include_subdirectories, file_pattern);
  }
  level.pass = passesBegun++;

  int stopped = 0;
  if (!back_up_files(level, dest_directory, stopped)) return stopped;

  cut_to_directory(pattern);
  if (!include_subdirectories) return 0;
  PathText all = pattern;
  if (!all.append("*.*")) return 0;
  dos::find_t entry{};
  for (bool more = dos::_dos_findfirst(all.c_str(), SUBDIRECTORY_SEARCH_MASK, &entry) == 0; more;
       more = dos::_dos_findnext(&entry) == 0) {
    if (cancelFlag != 0) return 0;
    pump_messages();
    PathText below;
    PathText below_dest = dest_directory;
    if (!walks_into(entry) || !subdirectory_pattern(below, pattern.c_str(), entry.name, file_pattern)) continue;
    if (!below_dest.append(entry.name) || !below_dest.append('\\')) continue;
    show_text(IDC_BS_CHECKING, below.c_str());
    backup_tree(below.c_str(), below_dest.c_str(), 1, owner, file_pattern, buffer_size, window, do_exclusions,
                incremental, split_files, purge_before_use, compress);
  }
  return 0;
}
