// The plain copy of one backup file by the restore walk.
#pragma once

#include <cstdint>

namespace restore_detail {

// What the walk knows of a backup copy from its directory entry.
struct BackupCopy {
  std::uint32_t size;
  std::uint32_t stamp;  // date << 16 | time
  unsigned attributes;
};

// How the walk goes on after a copy.
enum class CopyOutcome {
  next_entry,  // on with the next entry (the file was restored, skipped or failed)
  end_walk,    // the pass ends here (the cancel flag or out_of_space says why)
};

// Opens a backup copy and reads its first block into the copy buffer: the
// open handle with `got` the bytes read, or -1 after the failure has been
// told (as open_backup_copy tells it, or a read error: the file is skipped).
int open_and_read_first_block(const char* source, int& got);

// Whether the first block read (got bytes) begins with the signature of a
// compressed file.
bool block_is_compressed(int got);

// Copies the backup copy source, open as input with its first block of got
// bytes in the copy buffer, to target, and closes it; counts it in `count`
// when it is in place complete.
CopyOutcome copy_plain_file(const char* source, const char* target, const BackupCopy& copy, int input, int got,
                            int& count);

// Plain copies ask the target drive for its room only when what they know of
// it may not be enough; anything else that takes room there makes them ask
// again with this.
void forget_known_room();

// The bytes the last successful restore_fragmented_plain wrote.
extern std::uint32_t file_bytes;

}  // namespace restore_detail
