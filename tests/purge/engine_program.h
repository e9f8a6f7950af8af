// A small program that runs vrlite's engines the way the utilities will: a
// main window ("Engine Test") whose buttons start a purge, the purge of a
// diskette, a backup-disk request (with a stand-in for the backup's status
// window, "Backup Status", holding the disk number field 325) and a split
// entry look-up. It carries vrlite's resources, so the engines' own windows
// and messages are the real ones. Used by the engine tests under the script
// front end and, through build/tests/engine_launcher, by the browser tests.
#pragma once

#include "platform/machine/program.h"
#include "vrlite/fs/date_window.h"

namespace enginetest {

// Controls of the main window.
enum : int {
  kPath = 201,        // edit: path pattern of Purge, path of Find
  kSubdirs = 202,     // check box: include subdirectories (Purge)
  kVerify = 203,      // check box: verify each file (Purge)
  kPurge = 204,       // button: purge_tree in a Purge Status window
  kPurgeDisk = 205,   // button: purge_disk of the drive in kDrive
  kDrive = 206,       // edit: drive letter (A at start)
  kNumbered = 207,    // check boxes of Request Disk
  kPurgeFirst = 208,
  kAdvance = 209,
  kResult = 210,      // static: what the last command gave
  kRequest = 211,     // button: request_backup_disk
  kFind = 212,        // button: find_split_entry
  kWait = 213,        // check box: wait for the first diskette (Find)
};

// Results in kResult:
//   Purge:        "purged N attempted A cancel C listed L"
//   Purge Disk:   "disk purged N cancel C listed L attempted A"  (L: linesListed afterwards)
//   Request Disk: "request R disk D shows S"  (S: field 325 of the status window)
//   Find:         "found N cancel C"

// The date window of Purge (no bounds unless a test sets one before the run).
extern DateWindow purge_window;
// linesListed as Purge Disk starts: the count of a backup's list, which it must get back.
extern short lines_before_disk_purge;

const machine::Program& engine_program();

}  // namespace enginetest
