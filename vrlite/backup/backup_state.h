// The state of a backup run that the run, its walk, the split copy and the
// compression job share. One instance each, program-wide: the status window,
// the message pump and the writers all look at the same flags. The status
// window itself is statusWindow (vrlite/app/app.h), the diskette number
// currentDisk (vrlite/config/config_records.h) and the stop flag cancelFlag
// (vrlite/fs/pump.h).
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

// Bytes of the copy buffer of a run without compression (0xF000).
inline constexpr unsigned COPY_BUFFER_SIZE = 61440;

// Set when a selected file could not be placed because the destination is
// full: the backup then asks for another diskette, the restore reports it.
extern short out_of_space;

// A file was left for a later diskette because a same or newer version of it
// is already split on this one; noticeDisk is currentDisk at that moment.
extern short laterDiskNotice;
extern short noticeDisk;

// Bytes backed up in the run (for compressed files the source size counts).
extern std::uint32_t totalBytes;

// The copy buffer of a run without compression: the movable block and, while
// the run holds it locked, its bytes (COPY_BUFFER_SIZE of them).
extern HGLOBAL copyBufferBlock;
extern char* copyBuffer;

// Files backed up in the run, as "Total files copied" (339) shows them.
extern std::uint32_t filesCopied;

// The options of a run, read from the backup dialog when Start is pressed.
struct BackupOptions {
  short includeSubdirectories;  // 405
  short verify;                 // 404
  short doExclusions;           // 406
  short incremental;            // 1210 (Full, 1220, is its partner)
  short splitFiles;             // 1240
  short purgeBeforeUse;         // 1250
  short recreateTree;           // 368
  short compress;               // 373
};

// Names the status window's list keeps, oldest at the top.
inline constexpr int BACKUP_LIST_LINES = 12;
