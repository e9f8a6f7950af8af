// The compression job: compressing one source file into one compressed file
// of the backup (compress_file), and decompressing one back (decompress_file),
// over the compression library's implode and explode. One job state serves
// both, because only one job runs at a time; its buffers, the two callbacks
// the library reads and writes through, the buffered writer that cuts the
// output across diskettes, and the routine that opens an output file are
// shared by both directions.
//
// Every failure inside a job sets `aborted`: from then on the read callback
// reports the end of the input and the write callback drops what it gets, so
// the library returns at once, and the job removes its output.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"
#include "vrlite/fs/text.h"

struct ReadAhead;  // vrlite/compress/read_ahead.h

inline constexpr unsigned JOB_BUFFER_SIZE = 32767;  // each of the input and the output buffer
inline constexpr unsigned COMPRESS_WORK_SIZE = 35256;
inline constexpr unsigned DECOMPRESS_WORK_SIZE = 12574;

// Values of CompressionJob::mode.
inline constexpr short COMPRESSING = 0;
inline constexpr short DECOMPRESSING = 1;

// Where the decoded bytes of a stream that is only being checked go, instead
// of a file: each buffer of output in turn. Nothing is written anywhere.
using OutputSink = void (*)(const char* bytes, unsigned count, void* param);
// How a checked stream's input goes on at the end of a fragment, instead of
// asking the user for the next diskette: FRAGMENT_CONTINUE with the next
// fragment open as the job's input, or FRAGMENT_STOP.
using NextFragment = int (*)(void* param);

// Stamps as DOS date and time words in one number (date << 16 | time).
struct JobTimes {
  std::uint32_t access;
  std::uint32_t modification;
};

struct CompressionJob {
  short mode;               // COMPRESSING (backup) or DECOMPRESSING (restore)
  char source_path[80];     // the file being read
  char dest_path[80];       // the file being written, as the user knows it
  // The file really being written: dest_path when compressing; when
  // decompressing a temporary file beside it that takes its name at the end.
  PathText output_path;
  int input;                // open source, or -1
  int output;               // open destination, or -1

  HGLOBAL in_block, out_block, work_block;
  char* in_buffer;          // JOB_BUFFER_SIZE bytes
  std::uint16_t in_remaining;  // unread bytes in in_buffer
  short input_at_end;       // a read came back short, so the input (or this fragment of it) has no more
  unsigned in_position;        // next unread byte
  char* out_buffer;         // JOB_BUFFER_SIZE bytes
  unsigned out_position;    // next free byte
  char* work_area;          // the library's: COMPRESS_WORK_SIZE or DECOMPRESS_WORK_SIZE bytes

  short aborted;            // a failure stopped the job; its output goes
  short was_split;          // the output was cut at least once (compressing)
  short start_disk;         // currentDisk when the job started (compressing)
  unsigned char attributes; // DOS attributes for the output
  JobTimes times;           // both the source's last-write stamp
  short purge_before_use;   // handed on to the diskette request
  std::uint32_t compressed_total;  // compressed bytes written in the backup run
  std::uint32_t restored_bytes;    // decompressed bytes written for this file
  std::uint32_t bytes_copied;      // source bytes read for this file (compressing)
  short split_input;        // the input goes on on further diskettes (decompressing)
  short split_index;        // the file's entry in the split table
  short split_start_disk;   // the diskette holding the first fragment

  // Checking a stream (check_compressed_file): the output goes to the sink,
  // the next fragment comes from next_fragment, and a failure is recorded
  // here instead of being told in a message box.
  OutputSink sink;
  void* sink_param;
  NextFragment next_fragment;
  void* fragment_param;
  int input_error;          // the DOS error of a read of the input that failed, else 0
};

extern CompressionJob compressionJob;

// The three blocks of a backup run, taken once before its first file: 1, or
// -1 after telling the user that memory is short (nothing is then held).
int alloc_job_buffers();
// Releases whatever the job holds of its three blocks.
void free_job_buffers();

// Compresses source_path into dest_path (created afresh, whatever was there),
// cutting it across diskettes when a removable destination fills, and gives it
// the source's stamp and `attributes`. 1 on success; -1 on failure, with the
// output gone and the reason shown, except for a full fixed disk, which only
// sets out_of_space. The buffers of alloc_job_buffers must be held.
// `open`, when given, is the source as a caller that has just looked at it has
// it, so that the job need not open it again nor look it up.
struct OpenSource {
  int handle;            // open for reading, at its start; the job takes it over and closes it
  std::uint32_t stamp;   // its last-write stamp, date << 16 | time
  bool output_is_new;    // dest_path is known not to be there: the output is made with the archive bit alone
  // The source's bytes compressed already (read_ahead::take), written out
  // instead of compressing them again; the handle is then only closed.
  const ReadAhead* compressed = nullptr;
};
int compress_file(const char* source_path, const char* dest_path, unsigned attributes, short purge_before_use,
                  const OpenSource* open = nullptr);

// Opens a new output file for the job (truncating an existing destination when
// compressing; a temporary file beside it when decompressing), making missing
// directories with the attributes of source_path's. The handle, or -1 after
// the reason has been dealt with: shown, or for a drive without a free byte
// silently after marking the source for another backup (archive attribute).
int open_output_file(HWND owner, const char* dest_path, const char* source_path, unsigned attributes);

// The library's callbacks. read_callback hands over up to *size bytes of the
// input (0: the input has ended), write_callback takes *size bytes of output.
unsigned read_callback(char* buffer, unsigned* size, void* param);
void write_callback(char* buffer, unsigned* size, void* param);

// Writes the output buffer: 1 when all of it reached the disk, 0 on failure.
// A removable destination that fills is cut there and continued on the next
// diskette; a full fixed or network disk sets out_of_space silently.
int flush_output();

// ---------------------------------------------------------------------------
// Decompression.

// Decompresses the compressed file source_path (the first fragment, on the
// diskette in its drive) into dest_path, following the fragments of a file
// of the split table (split 1; split_index its slot of splitTable, 0 or 1,
// which is find_split_entry's answer less one) from diskette to diskette. The target is written under a temporary name beside dest_path
// and takes that name only when the whole stream came through, so a failure
// never leaves a partial target and never harms an older one. Returns the
// number of the diskette now in the source drive (0 when it has no marker),
// or -1 when the job could not start. After a start, `aborted` tells whether
// the file failed (damaged or cut-short stream, read or write error, full
// target, a fragment missing, stale or cancelled): dest_path is then as it was.
int decompress_file(const char* source_path, const char* dest_path, unsigned attributes, short split_index,
                    short split);

// decompress_file of a compressed file that is not in the split table, from
// `input`, the handle the caller opened on source_path (the job owns it from
// now on, and closes it in every case), whose first `first_length` bytes the
// caller has read into `first` already (signature included), and `first_is_all`
// when that read came back short: the file has no more. `stamp` is the
// file's own (as the directory search found it), which the target takes. 0,
// or -1 when the job could not start; `aborted` as for decompress_file. The
// diskette in the drive is not looked at afterwards: a whole file never asks
// for another one.
int decompress_whole_file(int input, const char* first, unsigned first_length, bool first_is_all,
                          const char* source_path, const char* dest_path, unsigned attributes, std::uint32_t stamp);

// What open_next_fragment did.
inline constexpr int FRAGMENT_STOP = 0;      // no further fragment, or a failure already dealt with
inline constexpr int FRAGMENT_CONTINUE = 1;  // the next fragment is open as the job's input

// Moves the job's input to the next fragment of entry `index` of the split
// table: asks for its diskette, checks that the diskette's first entry is the
// same file begun on first_disk, and opens the fragment there. A fragment
// stamped later than first_time belongs to a newer backup: its stale entry is
// removed from that diskette's marker. Every failure gives the job up
// (aborted, the partial target removed). It works on the job's input, output
// and output_path: a plain fragmented copy that changes diskettes through it
// keeps its handles and its temporary target there.
int open_next_fragment(const char* source_path, const char* dest_path, short index, short first_disk,
                       std::uint32_t first_time);

// Asks for diskette disk_number in drive (OK/Cancel) until the diskette with
// that number is in. 0 when it is; non-zero when the user cancelled (the
// cancel flag is then set).
int prompt_for_disk(HWND owner, short disk_number, char drive);

// Rewrites the marker of the diskette in drive with only the first slot of the
// split table. 1, or 0 when the diskette has no marker.
int rewrite_marker(char drive);

// What take_next_fragment found on the diskette now in the drive.
inline constexpr int NEXT_FRAGMENT_OPEN = 1;        // open as the job's input
inline constexpr int NEXT_FRAGMENT_NOT_LISTED = 2;  // the marker's first entry is not this file begun on first_disk
inline constexpr int NEXT_FRAGMENT_UNREADABLE = 3;  // listed, but cannot be opened (*error: the DOS error)
inline constexpr int NEXT_FRAGMENT_STALE = 4;       // stamped later than the first fragment: a newer backup's

// The fragment of source_path on the diskette now in its drive, as the file's
// next fragment: reads that diskette's split table (the file is then its
// entry 0), checks that its first entry is the file begun on first_disk and
// opens it as the job's input, unless its stamp is later than first_time.
// Changes nothing on the diskette; open_next_fragment acts on what it finds.
int take_next_fragment(const char* source_path, short first_disk, std::uint32_t first_time, int* error);

// ---------------------------------------------------------------------------
// Checking a compressed file without restoring it.

struct StreamCheck {
  bool opened;               // the file could be opened and the buffers taken
  unsigned result;           // explode's: dcl::CMP_NO_ERROR when the stream decoded to its end marker
  bool cut_short;            // not decoded: the input ended before the end marker
  int read_error;            // not decoded: a read of the input failed with this DOS error
  std::uint32_t decoded;     // bytes the stream decoded to (up to where it failed)
  // Decoded: bytes of the fragment being read when the end marker came
  // that follow it (0 in a file as the writer leaves it).
  std::uint32_t after_end;
};

// Decodes the compressed file source_path with our explode as
// decompress_file would, through the same callbacks, handing the output to
// sink instead of a target. split, split_index: as for decompress_file; at the
// end of each fragment next_fragment (with fragment_param) opens the next one.
// Reads only: no file, marker, stamp or attribute is changed, and no message
// is shown.
StreamCheck check_compressed_file(const char* source_path, short split_index, short split, OutputSink sink,
                                  void* sink_param, NextFragment next_fragment, void* fragment_param);
