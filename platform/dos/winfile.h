// The Windows KERNEL calls over the DOS layer: _lopen and friends, OpenFile,
// GetDriveType, SetErrorMode and the Windows directory. windows.h includes it.
#pragma once

#include "platform/win/wintypes.h"

// _lopen modes (OF_READ ...) and sharing flags; OpenFile's actions.
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_SHARE_COMPAT = 0x0000;
inline constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_SHARE_DENY_READ = 0x0030;
inline constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
inline constexpr UINT OF_PARSE = 0x0100;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_VERIFY = 0x0400;
inline constexpr UINT OF_SEARCH = 0x0400;  // same bit as OF_VERIFY, as in Windows
inline constexpr UINT OF_CANCEL = 0x0800;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_PROMPT = 0x2000;
inline constexpr UINT OF_EXIST = 0x4000;
inline constexpr UINT OF_REOPEN = 0x8000;

struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;  // DOS error number on failure
  BYTE reserved[4];
  char szPathName[128];  // the full path of the file found
};

// _lopen: mode OF_READ/OF_WRITE/OF_READWRITE (+ sharing); HFILE_ERROR on failure.
HFILE _lopen(LPCSTR path, int mode);
// _lcreat: creates or truncates; attribute 0 normal, 1 read-only, 2 hidden, 3 system.
HFILE _lcreat(LPCSTR path, int attribute);
UINT _lread(HFILE file, void* buffer, UINT count);         // count read, or HFILE_ERROR as UINT
UINT _lwrite(HFILE file, const void* buffer, UINT count);  // short count: medium full
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);                                 // 0 or HFILE_ERROR
// OpenFile: a name without a path is looked for in the current directory, the
// Windows directory, the system directory, the program's directory and the
// directories of PATH, in that order. Fills *info (szPathName, nErrCode).
HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT action);

// GetDriveType takes the 0-based drive number (0 = A:) as in Windows 3.x.
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
UINT GetDriveType(int drive);  // 0 when there is no such drive

// Critical-error mode: with SEM_FAILCRITICALERRORS a drive that is not ready
// fails at once; without it the system asks Retry/Cancel.
inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
UINT SetErrorMode(UINT mode);  // returns the previous mode

UINT GetWindowsDirectory(LPSTR buffer, UINT size);  // length copied
UINT GetSystemDirectory(LPSTR buffer, UINT size);
DWORD GetTickCount();
