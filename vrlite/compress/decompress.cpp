// decompress_file: a compressed file of a backup back into its target, across
// the diskettes of its fragments; the steps of a change of diskette that the
// restore's plain fragmented copies take too; and check_compressed_file, the
// same decoding with the output handed to a sink, for a check of a backup
// that never writes.
#include <cstdio>
#include <cstring>

#include "platform/dcl/dcl.h"
#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/compress/compressed_file.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/compress/job_internal.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pending_target.h"
#include "vrlite/fs/pump.h"

namespace {

constexpr int STR_SOURCE_LABEL = 9;
constexpr int STR_PARTIAL_DELETED = 79;
constexpr int STR_CANCEL_RESTORE = 95;
constexpr int STR_FILE_ERROR_CAPTION = 97;
constexpr int STR_FILE_ERROR_READING = 101;
constexpr int STR_FILE_ERROR_WRITING = 103;
constexpr int STR_SHARING_VIOLATION = 104;
constexpr int STR_DISK_IN_DRIVE = 300;
constexpr int STR_NOT_DISK_NUMBER = 301;
constexpr int STR_SPLIT_FILE_GONE = 329;
constexpr int STR_DELETED_FROM_DESTINATION = 330;

// The job cannot go on: nothing more is written and the partial target goes.
int give_up() {
  CompressionJob& job = compressionJob;
  job.aborted = 1;
  if (job.output != -1) dos::_close(job.output);
  job.output = -1;
  discard_pending_target(job.output_path.c_str());
  job.output_path.clear();
  return FRAGMENT_STOP;
}

// The fragment could not be opened on the diskette that should hold it.
void tell_fragment_missing(const char* source_path, int error) {
  char caption[STRING_SLOT_SIZE];
  std::snprintf(caption, sizeof caption, "%s", load_string(STR_FILE_ERROR_CAPTION, 3));
  char letter = job::drive_letter(source_path);
  if (error == dos::ERROR_ACCESS_DENIED) {
    job::tell_with_path(GetFocus(), STR_SHARING_VIOLATION, source_path, caption,
                        MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
    return;
  }
  if ((error == dos::ERROR_FILE_NOT_FOUND || error == dos::ERROR_PATH_NOT_FOUND || error == dos::ERROR_NOT_READY) &&
      free_bytes(job::drive_number(letter)) == 0xFFFFFFFFu) {
    job::tell_not_ready(statusWindow, STR_SOURCE_LABEL, letter);
    return;
  }
  char text[STRING_SLOT_SIZE * 2 + PATH_SIZE];
  std::snprintf(text, sizeof text, "%s\n%s%s", source_path, load_string(STR_SPLIT_FILE_GONE, 0),
                load_string(STR_DELETED_FROM_DESTINATION, 1));
  job::tell(GetFocus(), text, caption, MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
}

// The job's state at the start of a decompression, or of a check of a stream
// (sink set).
void begin_decompression(const char* source_path, const char* dest_path, short split_index, short split,
                         OutputSink sink, void* sink_param, NextFragment next_fragment, void* fragment_param) {
  CompressionJob& job = compressionJob;
  job.restored_bytes = 0;
  job.mode = DECOMPRESSING;
  job.aborted = 0;
  job.in_remaining = 0;
  job.input_at_end = 0;
  job::copy_path(job.source_path, source_path);
  job::copy_path(job.dest_path, dest_path);
  job.output_path.clear();
  job.split_index = split_index;
  job.split_input = split;
  if (split) job.split_start_disk = splitTable.slot[split_index & 1].firstDisk;
  job.sink = sink;
  job.sink_param = sink_param;
  job.next_fragment = next_fragment;
  job.fragment_param = fragment_param;
  job.input_error = 0;
}

constexpr const char* OUTPUT_FAILURE = "Unable to open output file. ";

// The decompression of the job's open input into its open output (under its
// temporary name), then into the target's place: 0, or -1 when it could not
// start (no memory: both are closed and nothing is left behind). `first`
// holds the first `first_length` bytes of the file when the caller has read
// them already (signature included): the stream starts from them; `first_is_all`
// when they are the whole file. `stamp`, when the caller knows it, is the
// stamp of the file; otherwise the open file is asked.
int run_decompression(unsigned attributes, const char* first = nullptr, unsigned first_length = 0,
                      bool first_is_all = false, const std::uint32_t* stamp = nullptr) {
  CompressionJob& job = compressionJob;
  // The stamp of the first fragment.
  job.times.modification = job.times.access = stamp != nullptr ? *stamp : job::open_file_stamp(job.input);
  if (job::take_buffers(DECOMPRESS_WORK_SIZE, false) != 1) {
    job::close_files();
    discard_pending_target(job.output_path.c_str());
    return -1;
  }

  job.out_position = 0;
  unsigned preloaded = first_length > SIGNATURE_SIZE ? first_length - SIGNATURE_SIZE : 0;
  if (preloaded > JOB_BUFFER_SIZE) preloaded = JOB_BUFFER_SIZE;
  if (preloaded != 0) {
    std::memcpy(job.in_buffer, first + SIGNATURE_SIZE, preloaded);
    job.in_remaining = static_cast<std::uint16_t>(preloaded);
    job.in_position = 0;
  }
  job.input_at_end = first_is_all && SIGNATURE_SIZE + preloaded >= first_length;
  dos::_lseek(job.input, static_cast<long>(SIGNATURE_SIZE + preloaded), 0);
  unsigned result = dcl::explode(read_callback, write_callback, job.work_area, nullptr);
  if (!job.aborted && result != dcl::CMP_NO_ERROR) {
    // Damaged, or ended before its end marker: what came out is not the file.
    job.aborted = 1;
    job::tell_with_path(statusWindow, STR_FILE_ERROR_READING, job.source_path, nullptr, MB_OK);
  }
  if (!job.aborted) flush_output();
  // A stamp given to the open file is the one it keeps when it is closed.
  if (!job.aborted && job.output != -1) {
    dos::_dos_setftime(job.output, job.times.modification >> 16, job.times.modification & 0xFFFF);
  }
  job::close_files();
  if (!job.aborted) {
    if (commit_pending_target(job.output_path.c_str(), job.dest_path)) {
      job.output_path.clear();
      set_attributes_of_new_file(job.dest_path, attributes);
    } else {
      job.aborted = 1;
      job::tell_with_path(statusWindow, STR_FILE_ERROR_WRITING, job.dest_path, nullptr, MB_OK);
    }
  }
  discard_pending_target(job.output_path.c_str());
  job.output_path.clear();
  free_job_buffers();
  return 0;
}

}  // namespace

int decompress_file(const char* source_path, const char* dest_path, unsigned attributes, short split_index,
                    short split) {
  begin_decompression(source_path, dest_path, split_index, split, nullptr, nullptr, nullptr, nullptr);
  if (job::open_files(source_path, dest_path, attributes, OUTPUT_FAILURE) != 1) return -1;
  if (run_decompression(attributes) == -1) return -1;
  return read_disk_number(job::drive_letter(source_path));
}

int decompress_whole_file(int input, const char* first, unsigned first_length, bool first_is_all,
                          const char* source_path, const char* dest_path, unsigned attributes, std::uint32_t stamp) {
  CompressionJob& job = compressionJob;
  begin_decompression(source_path, dest_path, 0, 0, nullptr, nullptr, nullptr, nullptr);
  job.input = input;
  job.output = open_output_file(statusWindow, dest_path, source_path, attributes);
  if (job.output == -1) {
    job::close_files();
    job::tell(GetFocus(), OUTPUT_FAILURE, nullptr, MB_OK);
    return -1;
  }
  return run_decompression(attributes, first, first_length, first_is_all, &stamp);
}

int open_next_fragment(const char* source_path, const char* dest_path, short index, short first_disk,
                       std::uint32_t first_time) {
  CompressionJob& job = compressionJob;
  short next = splitTable.slot[index & 1].nextDisk;
  if (next == 0) return FRAGMENT_STOP;
  char drive = job::drive_letter(source_path);
  if (job.input != -1) dos::_close(job.input);
  job.input = -1;

  while (prompt_for_disk(statusWindow, next, drive) != 0) {
    char text[STRING_SLOT_SIZE * 2 + PATH_SIZE];
    std::snprintf(text, sizeof text, "%s %s %s", load_string(STR_CANCEL_RESTORE, 0), dest_path,
                  load_string(STR_PARTIAL_DELETED, 1));
    MessageBeep(0);
    if (MessageBox(GetFocus(), text, nullptr, MB_YESNO) == IDYES) {
      read_split_table(drive);
      return give_up();
    }
    cancelFlag = 0;
  }

  int error = 0;
  switch (take_next_fragment(source_path, first_disk, first_time, &error)) {
    case NEXT_FRAGMENT_OPEN:
      return FRAGMENT_CONTINUE;
    case NEXT_FRAGMENT_UNREADABLE:
      tell_fragment_missing(source_path, error);
      return give_up();
    case NEXT_FRAGMENT_STALE:
      // A newer backup wrote this fragment: its entry here is stale.
      splitTable.slot[0] = splitTable.slot[1];
      splitTable.slot[1] = SplitEntry{};
      rewrite_marker(drive);
      return give_up();
    default:
      return give_up();
  }
}

int take_next_fragment(const char* source_path, short first_disk, std::uint32_t first_time, int* error) {
  CompressionJob& job = compressionJob;
  char drive = job::drive_letter(source_path);
  read_split_table(drive);
  job.split_index = 0;  // a continuation is always the first entry of its diskette
  const SplitEntry& entry = splitTable.slot[0];
  if (std::strlen(source_path) < 2 || std::strcmp(entry.name, source_path + 2) != 0 || entry.firstDisk != first_disk)
    return NEXT_FRAGMENT_NOT_LISTED;

  UINT previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  job.input = dos::_open(source_path, dos::_O_RDONLY | dos::_O_BINARY);
  if (job.input == -1) {
    *error = dos::_doserrno;
    SetErrorMode(previous_mode);
    return NEXT_FRAGMENT_UNREADABLE;
  }
  std::uint32_t stamp = job::open_file_stamp(job.input);
  SetErrorMode(previous_mode);
  if (stamp <= first_time) {
    job.in_remaining = 0;
    return NEXT_FRAGMENT_OPEN;
  }
  dos::_close(job.input);
  job.input = -1;
  return NEXT_FRAGMENT_STALE;
}

StreamCheck check_compressed_file(const char* source_path, short split_index, short split, OutputSink sink,
                                  void* sink_param, NextFragment next_fragment, void* fragment_param) {
  CompressionJob& job = compressionJob;
  StreamCheck check{};
  begin_decompression(source_path, "", split_index, split, sink, sink_param, next_fragment, fragment_param);
  UINT previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  job.input = dos::_open(source_path, dos::_O_RDONLY | dos::_O_BINARY);
  SetErrorMode(previous_mode);
  if (job.input == -1) {
    check.read_error = dos::_doserrno;
  } else if (job::take_buffers(DECOMPRESS_WORK_SIZE, false) == 1) {
    check.opened = true;
    job.out_position = 0;
    dos::_lseek(job.input, SIGNATURE_SIZE, 0);
    check.result = dcl::explode(read_callback, write_callback, job.work_area, nullptr);
    dcl::ExplodeEnd end = dcl::explode_end(job.work_area);
    check.read_error = job.input_error;
    check.cut_short = check.result == dcl::CMP_BAD_DATA && end.input_short && job.input_error == 0;
    if (check.result == dcl::CMP_NO_ERROR && !job.aborted) {
      flush_output();
      // What the library was handed but did not need, what it was not yet
      // handed of the buffer, and the rest of the fragment.
      std::uint32_t after = end.unread + job.in_remaining;
      if (job.input != -1) {
        long at = dos::_lseek(job.input, 0, SEEK_CUR);
        long size = dos::_lseek(job.input, 0, SEEK_END);
        if (at >= 0 && size > at) after += static_cast<std::uint32_t>(size - at);
      }
      check.after_end = after;
    }
    check.decoded = job.restored_bytes;
    free_job_buffers();
  }
  job::close_files();
  job.sink = nullptr;
  job.next_fragment = nullptr;
  return check;
}

int prompt_for_disk(HWND owner, short disk_number, char drive) {
  char text[STRING_SLOT_SIZE * 2];
  std::snprintf(text, sizeof text, "Please insert disk #%d into drive %c:.", disk_number, drive);
  MessageBeep(0);
  int answer = MessageBox(GetFocus(), text, "Vorlane Lite", MB_OKCANCEL | MB_TASKMODAL);
  for (;;) {
    if (answer == IDCANCEL) {
      cancelFlag = 1;
      return 1;
    }
    if (read_disk_number(drive) == disk_number) return cancelFlag;
    std::snprintf(text, sizeof text, "%s%c%s%d.", load_string(STR_DISK_IN_DRIVE, 0), drive,
                  load_string(STR_NOT_DISK_NUMBER, 1), disk_number);
    MessageBeep(0);
    answer = MessageBox(owner, text, "Vorlane Lite", MB_RETRYCANCEL);
  }
}

int rewrite_marker(char drive) {
  int number = read_disk_number(drive);
  if (number == 0) return 0;
  char path[PATH_SIZE];
  marker_path(path, drive, number);
  int handle = dos::_open(path, dos::_O_RDWR | dos::_O_TRUNC | dos::_O_BINARY);
  if (handle == -1) return 0;
  dos::_write(handle, NEW_MARKER_CONTENT, 1);
  const SplitEntry& entry = splitTable.slot[0];
  if (entry.name[0] != 0) {
    char text[PATH_SIZE + 16];
    int length = std::snprintf(text, sizeof text, "%s,%d,%d,", entry.name, entry.firstDisk, entry.nextDisk);
    dos::_write(handle, text, static_cast<unsigned>(length));
  }
  dos::_close(handle);
  return 1;
}
