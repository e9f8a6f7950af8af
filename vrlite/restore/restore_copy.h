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

// Copies the backup copy source to target, counting it in `count` when it is
// in place complete.
CopyOutcome copy_plain_file(const char* source, const char* target, const BackupCopy& copy, int& count);

// The bytes the last successful restore_fragmented_plain wrote.
extern std::uint32_t file_bytes;

}  // namespace restore_detail
