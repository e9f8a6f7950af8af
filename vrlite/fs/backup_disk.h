// The identity of backup diskettes: the marker file "~BACKUP~.nnn" in the
// root of every diskette of a numbered backup, whose extension is the
// diskette's number and whose content lists the files split across it and
// its neighbours; the number of the diskette in use; and the request for a
// diskette with its checks (blank, wrong diskette, purge and label).
//
// Marker content: text without line breaks or terminator. It starts with one
// comma (a new marker is exactly ","), then each split file as
// "NAME,FIRST,NEXT,": NAME is the file's path without drive letter and colon
// (at most 79 characters, no comma), FIRST the diskette of its first
// fragment, NEXT the diskette of its next fragment (0: this is the last).
// Only the first 160 bytes and the first two entries are ever read.
#pragma once

#include <cstddef>

#include "platform/win/windows.h"

inline constexpr char MARKER_NAME[] = "~BACKUP~";
inline constexpr char NEW_MARKER_CONTENT[] = ",";
inline constexpr std::size_t MARKER_READ_BYTES = 160;
inline constexpr int SPLIT_SLOTS = 2;
inline constexpr int SPLIT_NAME_CHARS = 79;
// Diskette numbers run from 1 to this (a three-character extension).
inline constexpr int LAST_DISK_NUMBER = 999;

struct SplitEntry {
  char name[SPLIT_NAME_CHARS + 1];  // empty: the slot holds no entry
  short firstDisk;
  short nextDisk;
};
struct SplitTable {
  SplitEntry slot[SPLIT_SLOTS];
};
// The split-file entries of the diskette of the last read_split_table.
extern SplitTable splitTable;

// The answer of the wrong-diskette dialog: the id of the button pressed.
inline constexpr int REPLACE_RETRY = 359;
inline constexpr int REPLACE_PURGE = 360;
inline constexpr int REPLACE_CANCEL = 15;
extern int replaceAnswer;

// "A:\~BACKUP~.007": the marker of diskette `number` in drive `drive` (a
// letter), into out (80 bytes).
void marker_path(char* out, char drive, int number);

// The entries of marker content `bytes` (count bytes as read; the text ends
// at the last byte or at a zero byte) into table, which is emptied first.
// Parsing stops at the first entry that lacks a comma, has an empty name or
// one longer than 79 characters, or a number that is not 1 to 3 decimal
// digits; the entries before it are kept.
void parse_split_entries(const char* bytes, std::size_t count, SplitTable& table);

// The number in a marker's name: the decimal digits after its first point
// ("~BACKUP~.007" gives 7), 0 when there are none.
int disk_number_of_name(const char* name);

// The name of the first marker found in the root of drive `drive`
// ("~BACKUP~.007") into name (13 bytes): 1, or 0 when there is none (or no
// diskette).
int find_marker_name(char drive, char* name);

// The number of the diskette in drive `drive` from the first marker found in
// its root, 0 when there is none (or no diskette).
int read_disk_number(char drive);

// Empties splitTable, then fills it from the first marker found on the
// drive: 1 when a marker with content was read, 0 otherwise. When a marker
// was found but could not be opened or read, splitTableUnreadable is set
// (it is cleared by every other outcome): the table then says nothing about
// which files of the diskette are fragments.
int read_split_table(char drive);
extern short splitTableUnreadable;

// 1 or 2 (the slot number + 1) when path, from its third character on (no
// drive letter and colon), is the name of a slot of splitTable; 0 when it is
// in neither, or when the user cancelled. With wait_for_first, the diskette
// that holds the file's first fragment is asked for (OK/Cancel) until it is
// in the drive, and its entries are read before the answer.
int find_split_entry(const char* path, int wait_for_first);

// Appends the entry of path (without its drive letter and colon) to the
// marker of diskette currentDisk in the drive that path names, making that
// marker first when it is missing. 1 when written, -1 when not (no room, no
// diskette, or a name no marker can hold).
int append_split_entry(const char* path, int first_disk, int next_disk);

// Makes the marker of diskette `number` in drive `drive` anew, holding ",".
// 1, or -1 when it cannot be made.
int create_marker(char drive, int number);

// Asks for a diskette in drive `drive` for a backup, in a box owned by
// statusWindow. numbered: the diskette must be diskette currentDisk (advance:
// currentDisk + 1, which currentDisk then becomes); a blank or unlabelled one
// is labelled, a wrong one brings up REPLACEDISK. purge: a diskette that
// holds anything is emptied first. Returns cancelFlag (0: the diskette is in
// and splitTable describes it).
int request_backup_disk(char drive, int numbered, int purge, int advance);

// Shows REPLACEDISK, owned by owner, for drive `drive` and currentDisk;
// returns the answer (REPLACE_RETRY, REPLACE_PURGE or REPLACE_CANCEL).
int show_replace_disk(HWND owner, char drive);

// The dialog procedure of REPLACEDISK.
BOOL CALLBACK REPLACEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
