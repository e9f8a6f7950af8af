// The job state shared by compression and decompression: its buffers, the
// library's two callbacks, the buffered writer with its cut across diskettes,
// and the opening of an output file.
#include "vrlite/compress/compression_job.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/compress/job_internal.h"
#include "vrlite/compress/read_ahead.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pending_target.h"
#include "vrlite/fs/pump.h"

// Carries one file from an open input to an output through two fixed buffers, all of it kept in
// one global state. open_files fills the two handles, then the library pulls bytes with
// read_callback and pushes its results into write_callback, which empties a full buffer with
// flush_output. The bytes left in the buffer at the end are not written by the callbacks: the
// caller has to flush once more, then close. A failure on the way sets aborted, which each later
// step checks, so the caller learns of it from the state rather than from the library's answer.
CompressionJob compressionJob = [] {
  CompressionJob job{};
  // Zero is a valid DOS handle, so a closed file has to be -1: close_files would otherwise close
  // handle 0.
  job.input = -1;
  job.output = -1;
  return job;
}();

namespace {

constexpr std::uint32_t DRIVE_NOT_READY = 0xFFFFFFFFu;  // free_bytes of a drive that cannot answer

// Controls of the status windows that the job keeps up to date.
constexpr int BYTES_COPIED_CONTROL = 337;    // the backup's "Bytes copied"
constexpr int BYTES_RESTORED_CONTROL = 342;  // the restore's "Bytes Restored"

// String table numbers for load_string.
constexpr int STR_DRIVE = 55;
constexpr int STR_NOT_READY = 56;
constexpr int STR_FUNCTION_ABORTED = 83;
constexpr int STR_ERROR_CREATING_PATH = 96;
constexpr int STR_FILE_ERROR_CAPTION = 97;
constexpr int STR_NOT_ENOUGH_MEMORY = 98;
constexpr int STR_BYTES_AVAILABLE = 99;
constexpr int STR_FILE_ERROR_READING = 101;
constexpr int STR_FILE_ERROR_WRITING = 103;
constexpr int STR_SHARING_VIOLATION = 104;
constexpr int STR_DESTINATION_LABEL = 117;

void show_number(int control, std::uint32_t value) { show_status_number(statusWindow, control, value); }

// An empty drive can be reported as any of these three, so open_output_file also asks for the free
// bytes to tell it from a missing directory.
bool not_found(int error) {
  return error == dos::ERROR_FILE_NOT_FOUND || error == dos::ERROR_PATH_NOT_FOUND || error == dos::ERROR_NOT_READY;
}

// One create of the job's output: the destination itself, truncated, when
// compressing; a fresh temporary file beside it when decompressing.
int create_output(const char* dest_path) {
  CompressionJob& job = compressionJob;
  // The older target is not touched here; the name of the temporary file comes back in
  // output_path.
  if (job.mode == DECOMPRESSING) return create_pending_target(dest_path, job.output_path);
  job.output_path.copy(dest_path);
  return dos::_open(dest_path, dos::_O_WRONLY | dos::_O_CREAT | dos::_O_TRUNC | dos::_O_BINARY,
                    dos::_S_IREAD | dos::_S_IWRITE);
}

// Both results stay with the caller even on failure: a block that was allocated but could not be
// locked is left in `block` for release_block to free. The handle is overwritten unseen, so
// nothing may be held in it beforehand.
bool take_block(HGLOBAL& block, char*& bytes, unsigned size, UINT flags, DWORD& reported_free) {
  reported_free = GlobalCompact(size);
  block = GlobalAlloc(flags, size);
  if (block == nullptr) return false;
  bytes = static_cast<char*>(GlobalLock(block));
  return bytes != nullptr;
}

void release_block(HGLOBAL& block, char*& bytes) {
  if (block != nullptr) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
  // Cleared so that a second release does nothing and compress_file can tell that its buffers are
  // gone.
  block = nullptr;
  bytes = nullptr;
}

// The diskette filled while the output was being written: the fragment ends
// here, its marker records the cut, and the rest goes into a file of the same
// path on the next diskette. False when the job cannot go on (aborted is then
// set).
bool continue_on_next_diskette() {
  CompressionJob& job = compressionJob;
  job.was_split = 1;
  dos::_close(job.output);
  job.output = -1;
  // Done by path once the file is closed, as closing a written file would stamp it with the
  // present time.
  job::set_stamp(job.dest_path, job.times.modification);
  set_attributes(job.dest_path, job.attributes);
  // The marker has to be written while the filled diskette is still in the drive, hence before the
  // next one is asked for. With diskette 2 filled, the entry names 3 as the next.
  append_split_entry(job.dest_path, job.start_disk, currentDisk + 1);
  if (request_backup_disk(job::drive_letter(job.dest_path), 1, job.purge_before_use, 1) != 0) {
    job.aborted = 1;
    return false;
  }
  // The new diskette may lack the directories of the path; open_output_file makes them after the
  // source's.
  job.output = open_output_file(statusWindow, job.dest_path, job.source_path, job.attributes);
  if (job.output == -1) {
    job.aborted = 1;
    job::tell(GetFocus(), "Unable to open output file. (1)", nullptr, MB_OK);
    return false;
  }
  return true;
}

}  // namespace

namespace job {

void tell(HWND owner, const char* text, const char* caption, UINT type) {
  MessageBeep(0);
  MessageBox(owner, text, caption, type);
}

// Unlike the other messages here, this one also cancels the run. The three strings are needed at
// the same time, so each has a slot of its own.
void tell_not_ready(HWND owner, int label, char letter) {
  char text[STRING_SLOT_SIZE * 3];
  std::snprintf(text, sizeof text, "%s %s%c%s", load_string(label, 0), load_string(STR_DRIVE, 1), letter,
                load_string(STR_NOT_READY, 2));
  tell(owner, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
  cancelFlag = 1;
}

void tell_with_path(HWND owner, int id, const char* path, const char* caption, UINT type) {
  char text[STRING_SLOT_SIZE + PATH_SIZE];
  std::snprintf(text, sizeof text, "%s%s", load_string(id, 0), path);
  tell(owner, text, caption, type);
}

// "c:\data" gives 'C'. A path without a drive takes the current one, which DOS counts from 1: 3
// gives 'A' + 3 - 1, again 'C'.
char drive_letter(const char* path) {
  if (path[0] != 0 && path[1] == ':') return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return static_cast<char>('A' + dos::_getdrive() - 1);
}

// GetDriveType counts drives from 0 here, so 'C' is passed as 2.
bool is_removable(const char* path) { return GetDriveType(drive_letter(path) - 'A') == DRIVE_REMOVABLE; }

// DOS refuses to remove a read-only file, so a failed removal is tried once more with the
// attributes cleared. An empty path is left alone, and a second failure is not reported.
void delete_file(const char* path) {
  if (path[0] == 0 || dos::remove(path) == 0) return;
  dos::_dos_setfileattr(path, dos::_A_NORMAL);
  dos::remove(path);
}

// May be called again at any time: flush_output closes the files of a full disk, and compress_file
// then calls this once more.
void close_files() {
  CompressionJob& job = compressionJob;
  if (job.input != -1) dos::_close(job.input);
  if (job.output != -1) dos::_close(job.output);
  job.input = -1;
  job.output = -1;
}

// Date 0x2021 and time 0x6000 give 0x20216000. With the date in the high word, a later stamp is a
// larger number. 0 stands for a file that could not be looked up.
std::uint32_t file_stamp(const char* path) {
  dos::stat_t info{};
  if (dos::_stat(path, &info) != 0) return 0;
  return static_cast<std::uint32_t>(info.date) << 16 | info.time;
}

std::uint32_t open_file_stamp(int handle) {
  unsigned date = 0, time = 0;
  if (dos::_dos_getftime(handle, &date, &time) != 0) return 0;
  return static_cast<std::uint32_t>(date) << 16 | time;
}

void set_stamp(const char* path, std::uint32_t stamp) { dos::set_file_stamp(path, stamp >> 16, stamp & 0xFFFF); }

void copy_path(char (&out)[80], const char* path) {
  std::strncpy(out, path, sizeof out - 1);
  // strncpy adds no terminator when the path fills the 79 characters copied.
  out[sizeof out - 1] = 0;
}

int open_files(const char* source_path, const char* dest_path, unsigned attributes, const char* output_failure,
               int input) {
  CompressionJob& job = compressionJob;
  // A handle passed in belongs to the job from here on, so it is closed below too when the output
  // cannot be opened.
  job.input = input != -1 ? input : dos::_open(source_path, dos::_O_RDONLY | dos::_O_BINARY);
  if (job.input == -1) {
    tell(GetFocus(), "Unable to open input file", nullptr, MB_OK);
    return -1;
  }
  job.output = open_output_file(statusWindow, dest_path, source_path, attributes);
  if (job.output == -1) {
    close_files();
    tell(GetFocus(), output_failure, nullptr, MB_OK);
    return -1;
  }
  return 1;
}

void count_input(unsigned count) {
  CompressionJob& job = compressionJob;
  job.bytes_copied += count;
  show_number(BYTES_COPIED_CONTROL, job.bytes_copied);
}

int take_buffers(unsigned work_size, bool zeroed) {
  CompressionJob& job = compressionJob;
  DWORD reported_free = 0;
  UINT flags = zeroed ? GHND : GMEM_MOVEABLE;
  // The chain stops at the first block that fails, so reported_free is the figure taken for that
  // block, and free_job_buffers gives back those before it.
  if (take_block(job.in_block, job.in_buffer, JOB_BUFFER_SIZE, flags, reported_free) &&
      take_block(job.out_block, job.out_buffer, JOB_BUFFER_SIZE, flags, reported_free) &&
      take_block(job.work_block, job.work_area, work_size, flags, reported_free)) {
    return 1;
  }
  free_job_buffers();
  char text[STRING_SLOT_SIZE * 2];
  std::snprintf(text, sizeof text, "%s%d%s", load_string(STR_NOT_ENOUGH_MEMORY, 0), static_cast<int>(reported_free),
                load_string(STR_BYTES_AVAILABLE, 1));
  tell(GetFocus(), text, "Vorlane Lite", MB_OK | MB_TASKMODAL | MB_ICONSTOP);
  return -1;
}

}  // namespace job

int alloc_job_buffers() { return job::take_buffers(COMPRESS_WORK_SIZE, true); }

void free_job_buffers() {
  read_ahead::stop();
  CompressionJob& job = compressionJob;
  release_block(job.in_block, job.in_buffer);
  release_block(job.out_block, job.out_buffer);
  release_block(job.work_block, job.work_area);
}

unsigned read_callback(char* buffer, unsigned* size, void*) {
  CompressionJob& job = compressionJob;
  if (job.aborted) return 0;
  // An input read short has ended (a fragment at its diskette's end): asking
  // again would only find its end.
  if (job.in_remaining == 0 && job.input != -1 && !job.input_at_end) {
    // A file of 100000 bytes takes three full reads (98301 bytes) and one of 1699, which is short
    // and ends the input. Only a length that is an exact multiple of the buffer needs a further
    // read, which returns 0.
    int got = dos::_read(job.input, job.in_buffer, JOB_BUFFER_SIZE);
    if (got < 0) {
      job.aborted = 1;
      // Kept before a message box can make DOS calls that change it. A stream that is only checked
      // has a sink and shows nothing.
      job.input_error = dos::_doserrno;
      if (job.sink == nullptr) job::tell_with_path(statusWindow, STR_FILE_ERROR_READING, job.source_path, nullptr, MB_OK);
      return 0;
    }
    job.in_remaining = static_cast<std::uint16_t>(got);
    job.in_position = 0;
    job.input_at_end = got < static_cast<int>(JOB_BUFFER_SIZE);
  }
  unsigned count = *size < job.in_remaining ? *size : job.in_remaining;
  std::memcpy(buffer, job.in_buffer + job.in_position, count);
  job.in_position += count;
  job.in_remaining = static_cast<std::uint16_t>(job.in_remaining - count);
  if (job.mode == COMPRESSING && count != 0) job::count_input(count);
  if (count == 0 && job.split_input) {
    // The end of a fragment: the stream goes on on the next diskette.
    if (job.input != -1) dos::_close(job.input);
    // The next fragment's handle goes in here; if none follows, close_files must not close the old
    // one again.
    job.input = -1;
    int next = job.next_fragment != nullptr ? job.next_fragment(job.fragment_param)
                                            : open_next_fragment(job.source_path, job.dest_path, job.split_index,
                                                                 job.split_start_disk, job.times.modification);
    if (next == FRAGMENT_CONTINUE) {
      job.input_at_end = 0;  // the next fragment is read from its start
      // in_remaining is 0 at this point, so the repeated call reads from the new fragment at once.
      // Returning 0 instead would tell the library that the whole stream had ended.
      return read_callback(buffer, size, nullptr);
    }
    // Later calls then report the end without asking for a diskette again.
    job.split_input = 0;
    return 0;
  }
  return count;
}

void write_callback(char* buffer, unsigned* size, void*) {
  CompressionJob& job = compressionJob;
  unsigned count = *size;
  while (count != 0) {
    // With 30000 bytes held, 2767 are free: a block of 4096 empties the buffer first and then
    // starts at 0. A block is split only when it is larger than the whole buffer.
    if (job.out_position >= JOB_BUFFER_SIZE || JOB_BUFFER_SIZE - job.out_position < count) {
      if (!job.aborted) flush_output();
      if (job.aborted) return;
      job.out_position = 0;
    }
    // The library hands over a few kilobytes at a time; anything larger than
    // the whole buffer still goes through in buffer-sized pieces.
    unsigned piece = count < JOB_BUFFER_SIZE ? count : JOB_BUFFER_SIZE;
    std::memcpy(job.out_buffer + job.out_position, buffer, piece);
    job.out_position += piece;
    buffer += piece;
    count -= piece;
    if (job.mode == COMPRESSING) {
      // Counted as it is buffered, not as it reaches the disk. The signature is not included,
      // since compress_file writes it directly.
      job.compressed_total += piece;
    } else {
      job.restored_bytes += piece;
      show_number(BYTES_RESTORED_CONTROL, job.restored_bytes);
    }
  }
}

// out_position is left as it is; whoever goes on writing must set it back to 0.
int flush_output() {
  CompressionJob& job = compressionJob;
  if (job.sink != nullptr) {
    job.sink(job.out_buffer, job.out_position, job.sink_param);
    return 1;
  }
  unsigned written = 0;
  while (written < job.out_position) {
    int count = dos::_write(job.output, job.out_buffer + written, job.out_position - written);
    if (count < 0) {
      job.aborted = 1;
      job::tell_with_path(statusWindow, STR_FILE_ERROR_WRITING, job.dest_path, nullptr, MB_OK);
      return 0;
    }
    written += static_cast<unsigned>(count);
    if (written == job.out_position) break;
    // A short write: the medium is full.
    if (job.mode == COMPRESSING && job::is_removable(job.dest_path)) {
      if (!continue_on_next_diskette()) return 0;
      // `written` is kept across the change: if 20000 of 32767 bytes fitted, the next write starts
      // at byte 20000 and goes to the new handle.
      continue;
    }
    // Closed first so that the caller can remove the output. No message is shown; out_of_space
    // tells the reason.
    job::close_files();
    out_of_space = 1;
    job.aborted = 1;
    return 0;
  }
  return 1;
}

// Tries twice. After a first failure the DOS error and the free space decide whether to give up or
// to clear the way (attributes, missing directories) for the second try, whose failure is final.
int open_output_file(HWND owner, const char* dest_path, const char* source_path, unsigned attributes) {
  CompressionJob& job = compressionJob;
  // Keeps the system's own critical error box from appearing over an empty drive. Each way out has
  // to put the previous mode back.
  UINT previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  int handle = create_output(dest_path);
  if (handle != -1) {
    SetErrorMode(previous_mode);
    return handle;
  }
  // Read at once, before the calls below can replace it.
  int error = dos::_doserrno;
  char letter = job::drive_letter(dest_path);
  std::uint32_t room = free_bytes(job::drive_number(letter));
  if (room == 0) {
    // Not a byte left: the source waits for another diskette.
    set_attributes(source_path, attributes | dos::_A_ARCH);
    // When decompressing, dest_path may be an older target and has to stay.
    if (job.mode == COMPRESSING) job::delete_file(dest_path);
    SetErrorMode(previous_mode);
    return -1;
  }
  if (error == dos::ERROR_ACCESS_DENIED) {
    // A read-only file of an earlier backup refuses to be truncated until its attributes are
    // cleared.
    if (job.mode == COMPRESSING) dos::_dos_setfileattr(dest_path, dos::_A_NORMAL);
  } else if (not_found(error) && room == DRIVE_NOT_READY) {
    SetErrorMode(previous_mode);
    job::tell_not_ready(owner, STR_DESTINATION_LABEL, letter);
    return -1;
  }
  if (!create_directories_for(dest_path, source_path)) {
    SetErrorMode(previous_mode);
    return -1;
  }

  handle = create_output(dest_path);
  error = dos::_doserrno;
  SetErrorMode(previous_mode);
  if (handle != -1) return handle;
  char caption[STRING_SLOT_SIZE];
  std::snprintf(caption, sizeof caption, "%s", load_string(STR_FILE_ERROR_CAPTION, 3));
  if (error == dos::ERROR_ACCESS_DENIED) {
    // This ends only the one file; the general message further down also sets cancelFlag and so
    // stops the run.
    job::tell_with_path(owner, STR_SHARING_VIOLATION, dest_path, caption, MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
    return -1;
  }
  if (not_found(error)) {
    // Asked again, as making the directories may have used up the space. A result of 0 sets
    // out_of_space and still goes on to the message below.
    room = free_bytes(job::drive_number(letter));
    if (room == 0) {
      out_of_space = 1;
    } else if (room == DRIVE_NOT_READY) {
      job::tell_not_ready(owner, STR_DESTINATION_LABEL, letter);
      return -1;
    }
  }
  char text[STRING_SLOT_SIZE * 2 + PATH_SIZE];
  std::snprintf(text, sizeof text, "%s%s%s", load_string(STR_ERROR_CREATING_PATH, 0), dest_path,
                load_string(STR_FUNCTION_ABORTED, 1));
  job::tell(owner, text, caption, MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
  cancelFlag = 1;
  return -1;
}
