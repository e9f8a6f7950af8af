// FAT12/FAT16 image drives: blank diskette images and the driver that mounts an
// image file (a whole-disk volume, or the first FAT partition of a partitioned
// hard-disk image) as a drive of the DOS layer.
//
// Every modifying call writes its changes through to the image before it
// returns (data, both FAT copies, the directory entry), so the image is a
// consistent file system between any two calls. A call that fails writes no
// FAT or directory sector (copies of the FAT found unequal are made equal by
// the next change that succeeds), and a write-back that fails half-way puts
// back what it wrote. (A stamp set on an open file
// is kept, as DOS keeps it, until the file's next write or its close.) Changes made to the image by
// another program between calls are noticed by check_ready(), which then
// re-reads the cached metadata.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"

namespace dos::fat {

enum class Format { f360K, f720K, f1200K, f1440K, f2880K };

// Accepts "360K"/"360", "720K"/"720", "1.2M"/"1200", "1.44M"/"1440", "2.88M"/"2880"
// (case-insensitive). False for anything else.
bool parse_format(const std::string& text, Format& out);
const char* format_name(Format f);    // "360K", "720K", "1.2M", "1.44M", "2.88M"
std::uint64_t format_bytes(Format f); // 368640, 737280, 1228800, 1474560, 2949120

// Writes a blank, freshly formatted image (boot sector with the BPB DOS FORMAT
// writes for the size, both FATs, empty root, optional volume label entry of at
// most 11 characters). 0, ERROR_PATH_NOT_FOUND (no such folder) or
// ERROR_ACCESS_DENIED (the file cannot be written).
int create_blank_image(const std::string& host_path, Format f, const char* label = nullptr);

// Opens an image as a drive. read_only: every modifying call fails with
// ERROR_WRITE_PROTECT. 0; ERROR_NOT_DOS_DISK when the image holds no FAT12/16
// volume we can use (damaged, unknown, truncated); ERROR_FILE_NOT_FOUND when
// the file does not exist, ERROR_ACCESS_DENIED when it cannot be opened. An
// image file that may not be written is opened write-protected.
int open_volume(const std::string& host_path, dos::detail::DriveKind kind, bool read_only,
                std::shared_ptr<dos::detail::Drive>& out);

// The same over bytes in memory (tests, the fuzzer). The drive writes into
// *image; its size never changes.
int open_volume_memory(std::shared_ptr<std::vector<std::uint8_t>> image, dos::detail::DriveKind kind,
                       bool read_only, std::shared_ptr<dos::detail::Drive>& out);

// Checks the file system of an image as a careful checker would, reading it
// only: the copies of the FAT agree; every chain stays on the volume, meets
// no free or bad cluster, does not come back on itself, shares no cluster
// with another and is as long as its file's size needs; no cluster is
// allocated to no chain; every subdirectory begins with its "." and ".."
// entries; every name is a valid DOS name, once in its directory. Each
// finding is one sentence naming the path it concerns ("\DATA\F.BIN: ...");
// none means the volume is clean. 0; ERROR_NOT_DOS_DISK when the image holds
// no FAT12/16 volume; ERROR_FILE_NOT_FOUND or ERROR_ACCESS_DENIED when it
// cannot be opened.
int check_image(const std::string& host_path, std::vector<std::string>& findings);
int check_image_memory(std::shared_ptr<std::vector<std::uint8_t>> image, std::vector<std::string>& findings);

// For a program about to end that leaves the rest of its teardown to the
// system, and may end without exit handlers: sets the modification time of
// every image written through its memory mapping since its last stamp (done
// at exit too, and when an image is flushed or let go), and lets every
// image's mapping go (what is left to transfer goes through plain reads and
// writes).
void release_images();

}  // namespace dos::fat
