// The two copies of plain backup files: a whole file from the diskette (or
// folder) being walked, and a file whose fragments lie on consecutive
// diskettes.
//
// Both write the target under a temporary name in its directory and give it
// the target's name only once every byte is in and the file is closed: a copy
// that fails for any reason (a read or write error, a full disk, a cancel, a
// diskette that does not come) deletes only its temporary file, and an older
// copy at the target stays as it was. For the same reason the room a copy
// needs is the whole size of the backup copy: the older target is replaced
// only at the end.
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/compress/compressed_file.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pending_target.h"
#include "vrlite/fs/pump.h"
#include "vrlite/resources/vrlite_ids.h"
#include "vrlite/restore/restore.h"
#include "vrlite/restore/restore_copy.h"
#include "vrlite/restore/restore_internal.h"

namespace restore_detail {

std::uint32_t file_bytes = 0;

namespace {

constexpr int STR_FILE_TOO_LARGE = 77;
constexpr int STR_PARTIAL_RESTORE = 82;
constexpr int STR_FUNCTION_ABORTED = 83;
constexpr int STR_ERROR_CREATING_PATH = 96;
constexpr int STR_FILE_ERROR_READING = 101;
constexpr int STR_FILE_ERROR_WRITING = 103;
constexpr int STR_SHARING_VIOLATION = 104;
constexpr int STR_REMOVED = 105;
constexpr int STR_STAMP_ERROR = 106;
constexpr int STR_DESTINATION_LABEL = 117;

bool not_found(int error) {
  return error == dos::ERROR_FILE_NOT_FOUND || error == dos::ERROR_PATH_NOT_FOUND || error == dos::ERROR_NOT_READY;
}

int drive_number(char letter) { return letter - 'A' + 1; }

// "%s%s" of a string and a path.
void tell_with_path(HWND owner, int id, const char* path, const char* caption, UINT type) {
  char text[STRING_SLOT_SIZE + PATH_SIZE];
  std::snprintf(text, sizeof text, "%s%s", load_string(id, 0), path);
  tell(owner, text, caption, type);
}

// "%s%s%s" of a string, a path and "\rFunction aborted.\r ".
void tell_aborted(HWND owner, int id, const char* path, const char* caption, UINT type) {
  char text[STRING_SLOT_SIZE * 2 + PATH_SIZE];
  std::snprintf(text, sizeof text, "%s%s%s", load_string(id, 0), path, load_string(STR_FUNCTION_ABORTED, 1));
  tell(owner, text, caption, type);
}

void tell_read_error(const char* source) {
  tell_with_path(GetFocus(), STR_FILE_ERROR_READING, source, file_error_caption(),
                 MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
}

// What the last look at a fixed or network target drive found free, less
// what the plain copies since may take of it: each copy its size rounded up
// to whole clusters of the largest size a drive has, and one more for its
// directory entry. A copy that fits in what is left fits on the drive, which
// need not be asked again; one that does not fit asks. Whatever else takes
// room (a decompressed or split file, a directory made) forgets it, as does
// every copy that fails and every pass.
struct KnownRoom {
  int drive = 0;  // 0: none known
  std::uint32_t left = 0;
};
KnownRoom known_room;

constexpr std::uint64_t LARGEST_CLUSTER = 0x10000;

std::uint64_t room_taken(std::uint32_t size) {
  return ((size + LARGEST_CLUSTER - 1) / LARGEST_CLUSTER + 1) * LARGEST_CLUSTER;
}

// The room test before a copy: false when the run stops (a file larger than
// the whole medium, or not enough room left). With `ask` the drive is asked
// whatever is known of its room.
bool room_for(const char* source, const char* target, std::uint32_t size, bool ask = false) {
  int drive = drive_number(drive_letter(target));
  std::uint64_t taken = room_taken(size);
  if (!ask && known_room.drive == drive && taken <= known_room.left) {
    known_room.left -= static_cast<std::uint32_t>(taken);
    return true;
  }
  known_room = KnownRoom{};
  std::uint32_t free = free_bytes(drive);
  if (free == FREE_BYTES_UNKNOWN) return true;  // the create that follows tells what is wrong
  if (size > free && size > total_bytes(drive)) {
    char text[STRING_SLOT_SIZE + PATH_SIZE];
    std::snprintf(text, sizeof text, "%s%s", source, load_string(STR_FILE_TOO_LARGE, 0));
    tell(GetFocus(), text, nullptr, MB_OK | MB_TASKMODAL);
    cancelFlag = 1;
    return false;
  }
  if (size > free || free == 0) {
    out_of_space = 1;
    cancelFlag = 1;
    return false;
  }
  // A diskette can be changed for a fuller one: its room is asked each time.
  if (taken <= free && GetDriveType(drive - 1) != DRIVE_REMOVABLE)
    known_room = KnownRoom{drive, free - static_cast<std::uint32_t>(taken)};
  return true;
}

// The temporary file of a plain copy beside target, its directories made when
// missing. The open handle, or -1 with `next` saying how the walk goes on.
int create_plain_target(const char* source, const char* target, std::uint32_t size, PathText& temp, CopyOutcome& next) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  int handle = create_pending_target(target, temp);
  int error = dos::_doserrno;
  if (handle != -1) {
    SetErrorMode(previous);
    return handle;
  }
  char letter = drive_letter(target);
  std::uint32_t free = free_bytes(drive_number(letter));
  next = CopyOutcome::next_entry;
  if (free == 0) {  // not a byte left: the file is skipped
    SetErrorMode(previous);
    return -1;
  }
  if (error != dos::ERROR_ACCESS_DENIED && not_found(error) && free == FREE_BYTES_UNKNOWN) {
    SetErrorMode(previous);
    tell_not_ready(STR_DESTINATION_LABEL, letter);
    next = CopyOutcome::end_walk;
    return -1;
  }
  if (!create_directories_for(target, source)) {
    SetErrorMode(previous);
    return -1;
  }
  if (!room_for(source, target, size, true)) {
    SetErrorMode(previous);
    next = CopyOutcome::end_walk;
    return -1;
  }
  handle = create_pending_target(target, temp);
  error = dos::_doserrno;
  SetErrorMode(previous);
  if (handle != -1) return handle;
  if (error == dos::ERROR_ACCESS_DENIED) {
    tell_with_path(GetFocus(), STR_SHARING_VIOLATION, target, file_error_caption(),
                   MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
    cancelFlag = 1;
    next = CopyOutcome::end_walk;
    return -1;
  }
  if (not_found(error) && drive_not_ready(letter)) {
    tell_not_ready(STR_DESTINATION_LABEL, letter);
    next = CopyOutcome::end_walk;
    return -1;
  }
  tell_aborted(GetFocus(), STR_ERROR_CREATING_PATH, target, file_error_caption(),
               MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
  cancelFlag = 1;
  return -1;
}

// "File error writing C:\X\Y.TXT\rFunction aborted.\r ", and the run stops.
void tell_write_error(const char* target) {
  tell_aborted(statusWindow, STR_FILE_ERROR_WRITING, target, "Vorlane Lite", MB_OK | MB_ICONEXCLAMATION);
  cancelFlag = 1;
}

// Puts the complete temporary file in the target's place with the backup
// copy's attributes. False when it could not take the name (told; the older
// target is as it was and the temporary file is gone).
bool commit(const char* temp, const char* target, unsigned attributes) {
  if (!commit_pending_target(temp, target)) {
    tell_with_path(statusWindow, STR_FILE_ERROR_WRITING, target, "Vorlane Lite", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  set_attributes_of_new_file(target, attributes);
  return true;
}

// Gives the open temporary file the backup copy's stamp and closes it: false
// when the close failed (the bytes may not all be on the disk).
bool stamp_and_close(int handle, std::uint32_t stamp) {
  if (cancelFlag == 0 && dos::_dos_setftime(handle, stamp >> 16, stamp & 0xFFFF) != 0) {
    tell(GetFocus(), load_string(STR_STAMP_ERROR, 0), nullptr, MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
  }
  return dos::_close(handle) == 0;
}

}  // namespace

int open_and_read_first_block(const char* source, int& got) {
  int input = open_backup_copy(source);
  if (input == -1) return -1;
  got = dos::_read(input, copy_buffer, COPY_BUFFER_SIZE);
  if (got >= 0) return input;
  tell_read_error(source);
  dos::_close(input);
  return -1;
}

bool block_is_compressed(int got) {
  return got >= static_cast<int>(SIGNATURE_SIZE) && std::memcmp(copy_buffer, COMPRESSED_SIGNATURE, SIGNATURE_SIZE) == 0;
}

CopyOutcome copy_plain_file(const char* source, const char* target, const BackupCopy& copy, int input, int got,
                            int& count) {
  if (!room_for(source, target, copy.size)) {
    dos::_close(input);
    return CopyOutcome::end_walk;
  }
  PathText temp;
  CopyOutcome next = CopyOutcome::next_entry;
  int output = create_plain_target(source, target, copy.size, temp, next);
  if (output == -1) {
    forget_known_room();
    dos::_close(input);
    return next;
  }

  show_restoring(source, target);
  show_number(IDC_RS_SIZE, copy.size);
  std::uint32_t copied = 0;  // the bytes field shows 0 already (restore_whole_file)
  auto fail = [&](CopyOutcome outcome) {
    dos::_close(input);
    dos::_close(output);
    discard_pending_target(temp.c_str());
    forget_known_room();
    return outcome;
  };
  // The first block is in copy_buffer already. A block shorter than asked
  // for ends the file, as DOS reads do: no read is made only to get nothing.
  for (bool first = true, at_end = false; !at_end; first = false) {
    if (!first) got = dos::_read(input, copy_buffer, COPY_BUFFER_SIZE);
    if (got == 0) break;
    if (got < 0) {
      tell_read_error(source);
      return fail(CopyOutcome::next_entry);
    }
    at_end = got < static_cast<int>(COPY_BUFFER_SIZE);
    pump_messages();
    if (cancelFlag != 0 && confirm_cancel(target)) return fail(CopyOutcome::end_walk);
    int put = dos::_write(output, copy_buffer, static_cast<unsigned>(got));
    if (put == got) {
      copied += static_cast<std::uint32_t>(got);
      show_number(IDC_RS_BYTES, copied);
      continue;
    }
    if (put < 0) {
      tell_write_error(target);
    } else {
      char text[STRING_SLOT_SIZE * 2 + PATH_SIZE];
      std::snprintf(text, sizeof text, "%s%s%s", load_string(STR_PARTIAL_RESTORE, 0), target,
                    load_string(STR_REMOVED, 1));
      MessageBeep(0);
      if (MessageBox(GetFocus(), text, nullptr, MB_OKCANCEL | MB_TASKMODAL | MB_ICONINFORMATION) == IDCANCEL) {
        cancelFlag = 1;
      }
    }
    return fail(CopyOutcome::next_entry);
  }

  dos::_close(input);
  if (!stamp_and_close(output, copy.stamp)) {
    discard_pending_target(temp.c_str());
    forget_known_room();
    tell_write_error(target);
    return CopyOutcome::end_walk;
  }
  if (commit(temp.c_str(), target, copy.attributes))
    count_restored_file(count, target, copied);
  else
    forget_known_room();
  return CopyOutcome::next_entry;
}

void forget_known_room() { known_room = KnownRoom{}; }

}  // namespace restore_detail

int restore_fragmented_plain(int index, const char* source, const char* dest, unsigned attributes) {
  using namespace restore_detail;
  CompressionJob& job = compressionJob;
  file_bytes = 0;
  short first_disk = splitTable.slot[index & 1].firstDisk;
  std::uint32_t first_time = stamp_of(source);
  show_number(IDC_RS_SIZE, 0);
  show_number(IDC_RS_BYTES, 0);

  // The job's handles and temporary target: a change of diskette goes through
  // open_next_fragment, which works on them.
  job.mode = DECOMPRESSING;
  job.aborted = 0;
  job.split_index = static_cast<short>(index);
  job.output_path.clear();
  job.output = -1;
  job.input = open_backup_copy(source);
  if (job.input == -1) return -1;
  job.output = open_output_file(statusWindow, dest, source, attributes);
  if (job.output == -1) {
    if (free_bytes(drive_letter(dest) - 'A' + 1) == 0) out_of_space = 1;
    dos::_close(job.input);
    job.input = -1;
    return -1;
  }

  show_restoring(source, dest);
  show(IDC_RS_SIZE, "Split File");
  auto fail = [&] {
    if (job.input != -1) dos::_close(job.input);
    if (job.output != -1) dos::_close(job.output);
    job.input = job.output = -1;
    discard_pending_target(job.output_path.c_str());
    job.output_path.clear();
    return -1;
  };
  std::uint32_t copied = 0;
  for (;;) {
    int got = dos::_read(job.input, copy_buffer, COPY_BUFFER_SIZE);
    if (got < 0) {
      tell_read_error(source);
      return fail();
    }
    if (got == 0) {
      if (open_next_fragment(source, dest, job.split_index, first_disk, first_time) == FRAGMENT_CONTINUE) continue;
      if (job.aborted) return fail();  // the target is gone already
      break;
    }
    pump_messages();
    if (cancelFlag != 0 && confirm_cancel(dest)) return fail();
    int put = dos::_write(job.output, copy_buffer, static_cast<unsigned>(got));
    if (put == got) {
      copied += static_cast<std::uint32_t>(got);
      show_number(IDC_RS_BYTES, copied);
      continue;
    }
    int error = dos::_doserrno;
    if (put < 0) {
      char text[STRING_SLOT_SIZE * 2 + PATH_SIZE + 16];
      std::snprintf(text, sizeof text, "%s%s%s - %d", load_string(STR_FILE_ERROR_WRITING, 0), dest,
                    load_string(STR_FUNCTION_ABORTED, 1), error);
      tell(statusWindow, text, "Vorlane Lite", MB_OK | MB_ICONEXCLAMATION);
    }
    if (put >= 0 || error == dos::ERROR_HANDLE_DISK_FULL) out_of_space = 1;
    cancelFlag = 1;
    return fail();
  }

  if (job.input != -1) dos::_close(job.input);
  job.input = -1;
  int output = job.output;
  job.output = -1;
  PathText temp = job.output_path;
  job.output_path.clear();
  if (!stamp_and_close(output, first_time)) {
    discard_pending_target(temp.c_str());
    tell_write_error(dest);
    return -1;
  }
  if (!commit(temp.c_str(), dest, attributes)) return -1;
  file_bytes = copied;
  return read_disk_number(drive_letter(source));
}
