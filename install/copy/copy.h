// Copying the files the setup script lists from the distribution diskettes to
// the destination directory: the copy requests, the copy of one file with its
// compressed driver names, the path routines, the status callback with its
// error box and insert-disk dialog.
#pragma once

#include "platform/win/windows.h"

// The status callback: kind, value, text -> answer (see WSCOPYSTATUS).
using COPYSTATUS = int (*)(int kind, int value, LPSTR text);
inline constexpr int CS_ERROR = 1;     // value: DOS error, text: path -> 0 stop, 1 skip, 2 retry
inline constexpr int CS_FILE = 2;      // value 0: about to copy, 100: copied; text: entry -> 0 stop
inline constexpr int CS_DISK = 3;      // value: diskette character, text: path (in/out) -> 0 stop, 1 error, 2 retry
inline constexpr int CS_QUERY = 4;     // value: index, text: entry -> 0 skip, 1 copy
inline constexpr int CS_BEGIN = 5;
inline constexpr int CS_END = 6;       // value: the result

// FILECOPY modes.
inline constexpr int FC_AUTO = 0;      // a source beginning with '#' names a section, else one file
inline constexpr int FC_LINE = 1;      // the source is the first line of a section
inline constexpr int FC_SECTION = 2;   // the source is a section name
inline constexpr int FC_LIST = 4;      // the source is a null-terminated array of LPCSTR
inline constexpr int FC_LITERAL = 8;   // one file, taken as it stands
inline constexpr int FC_RAWDEST = 0x10;  // the destination is used as it stands

// DOS-style results.
inline constexpr int COPY_STOPPED = 18;
inline constexpr int COPY_NO_BUFFER = 8;
inline constexpr int COPY_WRITE_ERROR = 29;

// The shared copy buffer, counted: the first request takes 61440 bytes, or
// half of that as often as needed; the last release frees it.
LPSTR ALLOCCOPYBUF(UINT* size);
void FREECOPYBUF();

// Copies the files the section lists (field 1 of each line to field 2); 1 on
// success, 0 on a failure or a missing section.
BOOL WSCOPY(LPCSTR section);
// 0, or a DOS-style error code (18: stopped by the user).
int FILECOPY(LPCSTR source, LPCSTR destination, COPYSTATUS callback, int mode);
// Copies the files that source (with wildcards) names into the directory,
// keeping their stamps; X.SYS is taken from X.SY$ when that exists. 0, 2 (not
// found), 8 (no buffer), 29 (write error), or the DOS error of an open,
// create or read that failed.
int DosCopy(LPCSTR source, LPCSTR destination);
int WSCOPYSTATUS(int kind, int value, LPSTR text);

// Path routines. Each that writes is bounded by size and returns FALSE (the
// path unchanged) when the result would not fit.
BOOL GetDiskPath(char disk, LPSTR out, int size);
void EXPANDFILENAME(LPCSTR spec, LPSTR out, int size);
BOOL CATPATH(LPSTR path, LPCSTR addition, int size);
LPSTR FILENAME(LPCSTR path);
void STRIPPATHNAME(LPSTR path);
void GetCompressedName(LPCSTR name, LPSTR out, int size);

// The file-copy error box (template 19): 2 retry, 1 ignore, 0 exit.
int WSCOPYERROR(int code, LPCSTR path);
// The insert-disk dialog (template 16) for the diskette character; path holds
// what it shows and receives what the user confirmed. 2 retry, 1 error.
int WSINSERTDISK(char disk, LPSTR path, int size);
BOOL CALLBACK wsDiskDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK wsErrorDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
