// MS-DOS services and the MS C runtime's file calls, as the programs see them.
//
// Everything here works on DOS paths ("A:\DIR\FILE.TXT", relative paths against
// the current drive and its current directory) over the drives of the machine
// (host folders, FAT images, network shares). The names and values are those of
// DOS and the MS C runtime; they live in namespace dos because several of them
// (remove, rename, fopen ...) would otherwise collide with the host's C library.
//
// Results: the _dos_* calls return 0 or a DOS error number (enum Error). The
// MS C calls (_open, remove, fopen ...) return -1 or NULL on failure and leave
// the DOS error number in _doserrno. Every call, successful or not, leaves a
// FAT image consistent on disk: a medium may be pulled between two calls.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace dos {

// DOS error numbers (INT 21h extended errors) used by this layer.
enum Error : int {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,     // read-only file, directory where a file is expected, not empty
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_ACCESS = 12,   // bad open mode
  ERROR_INVALID_DATA = 13,
  ERROR_INVALID_DRIVE = 15,    // no drive with that letter
  ERROR_CURRENT_DIRECTORY = 16,
  ERROR_NOT_SAME_DEVICE = 17,  // rename across drives
  ERROR_NO_MORE_FILES = 18,
  ERROR_WRITE_PROTECT = 19,
  ERROR_BAD_UNIT = 20,
  ERROR_NOT_READY = 21,        // no medium in the drive
  ERROR_CRC = 23,
  ERROR_SEEK = 25,
  ERROR_NOT_DOS_DISK = 26,     // the medium holds no file system we can read (damaged image)
  ERROR_SECTOR_NOT_FOUND = 27,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_GEN_FAILURE = 31,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_LOCK_VIOLATION = 33,
  ERROR_WRONG_DISK = 34,
  ERROR_HANDLE_DISK_FULL = 39,
  ERROR_BAD_NETPATH = 53,      // network path (server) not found
  ERROR_DEV_NOT_EXIST = 55,    // network device no longer exists (connection lost)
  ERROR_NETWORK_ACCESS_DENIED = 65,
  ERROR_BAD_NET_NAME = 67,     // network name (share) not found
  ERROR_SHARING_PAUSED = 70,
  ERROR_FILE_EXISTS = 80,
  ERROR_CANNOT_MAKE = 82,      // directory full, or a name already taken
  ERROR_OUT_OF_STRUCTURES = 84,
  ERROR_ALREADY_ASSIGNED = 85, // local device name already in use
  ERROR_INVALID_PARAMETER = 87,
  ERROR_INVALID_PASSWORD = 86,
};

// Attribute bits.
inline constexpr unsigned _A_NORMAL = 0x00;
inline constexpr unsigned _A_RDONLY = 0x01;
inline constexpr unsigned _A_HIDDEN = 0x02;
inline constexpr unsigned _A_SYSTEM = 0x04;
inline constexpr unsigned _A_VOLID = 0x08;
inline constexpr unsigned _A_SUBDIR = 0x10;
inline constexpr unsigned _A_ARCH = 0x20;

// The DOS error number of the last failed call (also set by the MS C calls).
extern int _doserrno;

// ---------------------------------------------------------------------------
// Find first / find next (INT 21h 4Eh/4Fh).
//
// Attribute rule, as DOS: entries whose attributes are only read-only and
// archive always match; hidden, system and directory entries only when their bit
// is in the mask; _A_VOLID alone finds the volume label of the root. A search in
// a subdirectory yields "." and ".." as directories. Wildcards: '*' and '?' over
// the 8-character name and the 3-character extension separately ("*.*" matches
// a name without extension, "*" matches only names without one, as in DOS).
struct find_t {
  char reserved[21];  // search state: opaque, keep the structure between calls
  char attrib;
  unsigned short wr_time;
  unsigned short wr_date;
  std::uint32_t size;
  char name[13];  // "NAME.EXT", upper case, zero-terminated
};
unsigned _dos_findfirst(const char* path, unsigned attributes, find_t* result);  // 0, 2, 3, 18, 21 ...
unsigned _dos_findnext(find_t* result);                                         // 0 or 18

// ---------------------------------------------------------------------------
// Handles (shared by _dos_*, _open and the Windows _lopen family; 0-4 are the
// standard devices and never returned).
inline constexpr unsigned _O_RDONLY = 0x0000;
inline constexpr unsigned _O_WRONLY = 0x0001;
inline constexpr unsigned _O_RDWR = 0x0002;
inline constexpr unsigned _O_APPEND = 0x0008;
inline constexpr unsigned _O_CREAT = 0x0100;
inline constexpr unsigned _O_TRUNC = 0x0200;
inline constexpr unsigned _O_EXCL = 0x0400;
inline constexpr unsigned _O_TEXT = 0x4000;
inline constexpr unsigned _O_BINARY = 0x8000;
inline constexpr unsigned _S_IREAD = 0x0100;
inline constexpr unsigned _S_IWRITE = 0x0080;
// DOS open modes (the low bits of the INT 21h 3Dh access byte).
inline constexpr unsigned O_ACCESS_READ = 0;
inline constexpr unsigned O_ACCESS_WRITE = 1;
inline constexpr unsigned O_ACCESS_READWRITE = 2;

unsigned _dos_open(const char* path, unsigned mode, int* handle);           // 0, 2, 3, 4, 5, 21 ...
unsigned _dos_creat(const char* path, unsigned attributes, int* handle);    // create or truncate
unsigned _dos_creatnew(const char* path, unsigned attributes, int* handle); // 80 when it exists
unsigned _dos_read(int handle, void* buffer, unsigned count, unsigned* done);
// A write that transfers fewer bytes than asked means the medium is full. A
// write of 0 bytes truncates the file at the current position.
unsigned _dos_write(int handle, const void* buffer, unsigned count, unsigned* done);
unsigned _dos_close(int handle);
// Last-write stamp of an open file; a stamp set here is kept when the file is closed.
unsigned _dos_getftime(int handle, unsigned* date, unsigned* time);
unsigned _dos_setftime(int handle, unsigned date, unsigned time);
unsigned _dos_getfileattr(const char* path, unsigned* attributes);
unsigned _dos_setfileattr(const char* path, unsigned attributes);  // exact value, unmasked

// _O_TEXT and _O_BINARY are accepted; the handle calls always pass bytes through
// unchanged (DOS text mode is the streams' business: fopen below).
int _open(const char* path, unsigned oflag, unsigned pmode = _S_IREAD | _S_IWRITE);  // handle or -1
int _read(int handle, void* buffer, unsigned count);         // bytes read, 0 at end, -1
int _write(int handle, const void* buffer, unsigned count);  // bytes written (short: full), -1
long _lseek(int handle, long offset, int origin);            // new position or -1
long _tell(int handle);
long _filelength(int handle);
int _eof(int handle);
int _close(int handle);
int _chsize(int handle, long size);

// ---------------------------------------------------------------------------
// Paths, directories, drives.
int remove(const char* path);  // 0 or -1; fails on a read-only file
int _unlink(const char* path);
int rename(const char* from, const char* to);  // 0 or -1; files and directories, same drive
int _mkdir(const char* path);
int _rmdir(const char* path);   // fails when not empty or current
int _chdir(const char* path);   // also changes the current directory of another drive
char* _getcwd(char* buffer, int size);            // "C:\DIR"
char* _getdcwd(int drive, char* buffer, int size);  // drive 1 = A:, 0 = current
void _dos_getdrive(unsigned* drive);                 // 1 = A:
void _dos_setdrive(unsigned drive, unsigned* count); // count: number of drive letters
int _getdrive();
int _chdrive(int drive);  // 0 or -1
// The DOS environment: PATH (set by the machine file); null for a variable
// that is not set. Names compare without regard to case.
const char* getenv(const char* name);
// Resolves a path to its full upper-case form "C:\DIR\FILE.TXT" (. and .. applied,
// aliases kept as given). 0 or an error number.
unsigned full_path(const char* path, char* buffer, unsigned size);

// Size and last-write stamp by path.
struct stat_t {
  std::uint32_t size;
  unsigned attributes;
  unsigned short date;  // DOS date word
  unsigned short time;  // DOS time word
};
int _stat(const char* path, stat_t* result);  // 0 or -1
// Sets the last-write stamp of a file by path (DOS date and time words). 0 or error.
unsigned set_file_stamp(const char* path, unsigned date, unsigned time);

// Disk free space (INT 21h 36h). drive: 0 current, 1 A: ...
struct diskfree_t {
  unsigned total_clusters;
  unsigned avail_clusters;
  unsigned sectors_per_cluster;
  unsigned bytes_per_sector;
};
unsigned _dos_getdiskfree(unsigned drive, diskfree_t* result);  // 0, 15, 21 ...

// The verify flag (INT 21h 2Eh/54h): on, every write is read back and compared
// and files are flushed to stable storage when closed.
void _dos_setverify(int on);
int _dos_getverify();

// Device query used to probe a drive (INT 21h 4409h): 0 and *remote set, or 15.
// A connected network share is in use and remote.
unsigned probe_drive(unsigned drive, bool* remote);

// ---------------------------------------------------------------------------
// The network redirector.
//
// Redirect device (INT 21h 5F03h): connects a network disk (device type 4, user value
// 0) to the local name "F:". network_name_and_password holds the network name
// ("\\SERVER\SHARE"), its zero byte, the password and its zero byte, as DOS takes them.
// 0, or a DOS error number (53 server not found, 67 network name not found, 86 invalid
// password, 5 access denied, 85 local name already in use, ...).
unsigned _dos_redirect_device(unsigned device_type, unsigned user_value, const char* local_name,
                              const char* network_name_and_password);
// Cancel redirection (INT 21h 5F04h) of "F:": 0 or a DOS error number.
unsigned _dos_cancel_redirection(const char* local_name);
// On a machine without a network both give 1. Cancelling closes the files
// still open on the drive; a letter that is no redirection gives 15.

// System date and time (local).
struct dosdate_t {
  unsigned char day;
  unsigned char month;
  unsigned short year;
  unsigned char dayofweek;
};
struct dostime_t {
  unsigned char hour;
  unsigned char minute;
  unsigned char second;
  unsigned char hsecond;
};
void _dos_getdate(dosdate_t* date);
void _dos_gettime(dostime_t* time);

// DOS date and time words.
inline constexpr unsigned pack_date(unsigned year, unsigned month, unsigned day) {
  return ((year - 1980) << 9) | (month << 5) | day;
}
inline constexpr unsigned pack_time(unsigned hour, unsigned minute, unsigned second) {
  return (hour << 11) | (minute << 5) | (second / 2);
}

// ---------------------------------------------------------------------------
// Buffered streams with DOS text mode ("t": CR LF written for '\n', CR LF or LF
// read as '\n', Ctrl-Z ends the input) or binary mode ("b"; text is the default).
struct FILE;
FILE* fopen(const char* path, const char* mode);  // "r", "w", "a", "r+", "w+", "a+" with t/b
int fclose(FILE* stream);
char* fgets(char* buffer, int size, FILE* stream);
int fgetc(FILE* stream);
int fputc(int c, FILE* stream);
int fputs(const char* text, FILE* stream);
int fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(FILE* stream, const char* format, va_list args);
std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* stream);
std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, FILE* stream);
int fseek(FILE* stream, long offset, int origin);
long ftell(FILE* stream);
int feof(FILE* stream);
int ferror(FILE* stream);
int fflush(FILE* stream);
void rewind(FILE* stream);
int _fileno(FILE* stream);
inline constexpr int EOF_ = -1;

// ---------------------------------------------------------------------------
// The runtime's message for a DOS error number ("Drive not ready"), or
// "Unknown error" for a number it has no text for.
const char* error_text(unsigned code);

}  // namespace dos
