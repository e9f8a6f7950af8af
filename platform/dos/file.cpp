// Open files: the handle table shared by _dos_*, _open and _lopen, open modes
// and sharing, read/write with the verify flag, the medium-full short write and
// injected faults, seek, length, stamps of open files and close.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos/services.h"

namespace dos::detail {

namespace {

// Both handle families index this one table: a handle is kFirstHandle plus a slot's index. The
// public calls turn it into a slot with handle_ptr, and open_handle fills a slot only once the
// drive has delivered a file. Position, access and append mode live in the slot, so two handles on
// one file move independently. Sharing and is-open questions are answered by scanning the used
// slots.
std::array<Handle, kHandleCount> g_handles;

constexpr unsigned kShareExclusive = 0x10;
constexpr unsigned kShareDenyWrite = 0x20;
constexpr unsigned kShareDenyRead = 0x30;

// Access is 0 for read, 1 for write and 2 for both, so each test only has to exclude the one
// opposite value.
bool reads(unsigned access) { return access != 1; }
bool writes(unsigned access) { return access != 0; }

// Sharing, kept simple: one writer at a time, and the deny modes of both sides.
bool sharing_conflict(const std::string& key, unsigned access, unsigned share) {
  for (const Handle& h : g_handles) {
    if (!h.used || h.key != key) continue;
    // Two writers conflict whatever their share modes. A reader beside a writer passes unless one
    // side denies it, and a share value other than the three constants denies nothing.
    if (writes(access) && writes(h.access)) return true;
    if (h.share == kShareExclusive || share == kShareExclusive) return true;
    if (h.share == kShareDenyWrite && writes(access)) return true;
    if (h.share == kShareDenyRead && reads(access)) return true;
    // The deny modes work backwards too: a newcomer may not deny what an existing handle already
    // does.
    if (share == kShareDenyWrite && writes(h.access)) return true;
    if (share == kShareDenyRead && reads(h.access)) return true;
  }
  return false;
}

// Fires the n-th-call fault of one kind.
bool fault_fires(long FaultCounters::*counter, long FaultPlan::*limit) {
  FaultCounters& f = state().faults;
  if (!f.active || !(f.plan.*limit)) return false;
  // The counter keeps rising and must equal the limit, so a limit of 3 fails the third call only;
  // the fourth counts 4 and passes. A limit of zero never fires and is not counted.
  return ++(f.*counter) == f.plan.*limit;
}

}  // namespace

Handle* handle_ptr(int handle) {
  // A handle below kFirstHandle, such as -1, wraps to a huge unsigned index, so the single upper
  // bound check below rejects it as well.
  unsigned i = static_cast<unsigned>(handle - kFirstHandle);
  if (i >= static_cast<unsigned>(kHandleCount) || !g_handles[i].used) return nullptr;
  return &g_handles[i];
}

bool any_open_on(char letter) {
  for (const Handle& h : g_handles)
    if (h.used && h.letter == letter) return true;
  return false;
}

bool is_open(const std::string& key) {
  for (const Handle& h : g_handles)
    if (h.used && h.key == key) return true;
  return false;
}

// Is `key` a path inside the directory `dir_key` (or the directory itself)?
static bool inside(const std::string& key, const std::string& dir_key) {
  // A matching prefix is not enough: the next character must be a backslash, or DIR2 would count
  // as lying inside DIR.
  return key.size() >= dir_key.size() && key.compare(0, dir_key.size(), dir_key) == 0 &&
         (key.size() == dir_key.size() || key[dir_key.size()] == '\\');
}

bool is_open_below(const std::string& dir_key) {
  for (const Handle& h : g_handles)
    if (h.used && inside(h.key, dir_key)) return true;
  return false;
}

// Here create is 0 to open, 1 to create and 2 to create only a new name. On any failure *handle
// stays -1 and the table is unchanged.
int open_handle(const char* path, unsigned access, unsigned share, int create, unsigned attributes,
                int* handle, bool* missing_hint) {
  *handle = -1;
  if (missing_hint) *missing_hint = false;
  if (access > 2) return ERROR_INVALID_ACCESS;
  Path p;
  int r = resolve(path ? path : "", p);
  if (r) return r;
  // A path without components is the root directory, which cannot be opened as a file.
  if (p.parts.empty()) return ERROR_ACCESS_DENIED;
  // Only calls whose path resolved are counted, and they count before the sharing check, so a call
  // refused for sharing still uses up one count.
  if (create ? fault_fires(&FaultCounters::creates, &FaultPlan::fail_create)
             : fault_fires(&FaultCounters::opens, &FaultPlan::fail_open))
    return create ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE;
  std::string key = full_text(p.letter, p.parts);
  // Creating gives read and write access whatever was asked. Set before the sharing check, it
  // makes the call count as a writer there.
  if (create) access = 2;
  if (sharing_conflict(key, access, share)) return ERROR_SHARING_VIOLATION;
  Handle* slot = nullptr;
  // The slot is found before the drive is touched, so a full table cannot leave a newly created
  // file behind without a handle.
  for (Handle& h : g_handles)
    if (!h.used) {
      slot = &h;
      break;
    }
  if (!slot) return ERROR_TOO_MANY_OPEN_FILES;
  std::unique_ptr<DriveFile> file;
  r = on_drive(p.letter, create != 0 || writes(access), [&](Drive& d) {
    auto bits = static_cast<std::uint8_t>(attributes & 0x07);
    if (create == 2) return d.create_new(p.parts, bits, file);
    if (create) return d.create(p.parts, bits, file);
    // When the drive expects the name to be missing, the lookup is skipped and the hint tells the
    // caller that "not found" is only a guess.
    if (missing_hint && d.expects_missing(p.parts)) {
      *missing_hint = true;
      return static_cast<int>(ERROR_FILE_NOT_FOUND);
    }
    return d.open(p.parts, access, file);
  });
  if (r) return r;
  if (!file) return ERROR_GEN_FAILURE;
  slot->used = true;
  slot->letter = p.letter;
  slot->key = std::move(key);
  slot->access = access;
  slot->share = share;
  slot->append = false;
  slot->position = 0;
  slot->drive = drive_for(p.letter);
  slot->file = std::move(file);
  *handle = kFirstHandle + static_cast<int>(slot - g_handles.data());
  return 0;
}

// Callers close the file first; this only frees the slot. The file object is dropped before the
// drive pointer it was opened through.
static void release(Handle& h) {
  h.used = false;
  h.file.reset();
  h.drive.reset();
  h.key.clear();
}

// Results of close are dropped here, and there is no flush for the verify flag as in handle_close.
void close_all_handles() {
  for (Handle& h : g_handles)
    if (h.used) {
      h.file->close();
      release(h);
    }
}

void close_handles_of(char letter) {
  for (Handle& h : g_handles)
    if (h.used && h.letter == letter) {
      h.file->close();
      release(h);
    }
}

// Reads through a handle at its position (no call counting).
int handle_read(Handle& h, void* buffer, unsigned count, unsigned* done) {
  *done = 0;
  // A read refused for its access mode returns before the fault counter, so it is not counted.
  if (!reads(h.access)) return ERROR_ACCESS_DENIED;
  if (fault_fires(&FaultCounters::reads, &FaultPlan::fail_read)) return ERROR_READ_FAULT;
  std::uint32_t got = 0;
  int r = on_drive(h.drive.get(), h.letter, false,
                   [&](Drive&) { return h.file->read(h.position, buffer, count, &got); });
  if (r) return r;
  // The position moves by the bytes delivered, not by those asked for; a failed read leaves it
  // alone.
  h.position += got;
  *done = got;
  return 0;
}

namespace {

// Writes `count` bytes at `offset`, honouring the medium-full fault and the verify flag.
int write_at(Handle& h, std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  FaultCounters& f = state().faults;
  bool full_drive = f.active && f.plan.full_drive == h.letter;
  if (full_drive) {
    // With full_after 1000 and 900 bytes written, a write of 200 is cut to 100. The comparison
    // keeps the subtraction from going below zero once the limit is passed.
    std::uint64_t room = f.plan.full_after > f.written_on_full_drive ? f.plan.full_after - f.written_on_full_drive : 0;
    if (count > room) count = static_cast<std::uint32_t>(room);
  }
  int r = on_drive(h.drive.get(), h.letter, true,
                   [&](Drive&) { return h.file->write(offset, buffer, count, done); });
  if (r) return r;
  // Every byte written counts, including zeros that fill a gap and bytes that overwrite old ones.
  if (full_drive) f.written_on_full_drive += *done;
  if (state().verify && *done) {
    std::vector<unsigned char> back(*done);
    std::uint32_t got = 0;
    // Only the bytes reported written are compared, so a short write on a full medium is not taken
    // for a verify error.
    r = h.file->read(offset, back.data(), *done, &got);
    if (r || got != *done || std::memcmp(back.data(), buffer, *done) != 0) return ERROR_WRITE_FAULT;
  }
  return 0;
}

}  // namespace

int handle_write(Handle& h, const void* buffer, unsigned count, unsigned* done) {
  *done = 0;
  if (!writes(h.access)) return ERROR_ACCESS_DENIED;
  if (fault_fires(&FaultCounters::writes, &FaultPlan::fail_write)) return ERROR_WRITE_FAULT;
  // Append mode moves to the current end before each write, so an earlier seek has no effect on
  // where data lands.
  if (h.append) h.position = h.file->size();
  // A write past the end fills the gap with zeros first (an empty write too: it sets the size).
  std::uint32_t size = h.file->size();
  // From size 100 to position 10000 this writes 4096, 4096 and 1708 zeros. It goes through
  // write_at, so the fill obeys the full-medium limit without counting as further write calls.
  while (size < h.position) {
    static const unsigned char zeros[4096] = {};
    std::uint32_t n = std::min<std::uint32_t>(sizeof zeros, h.position - size), put = 0;
    int r = write_at(h, size, zeros, n, &put);
    if (r) return r;
    // The call succeeds with *done at 0 and the position unmoved, though the zeros that did fit
    // stay in the file.
    if (put < n) return 0;  // medium full before the data
    size += put;
  }
  // The loop above has already raised a shorter file to the position, so truncating here can only
  // cut: size 500 at position 200 becomes 200.
  if (count == 0) {
    return on_drive(h.drive.get(), h.letter, true, [&](Drive&) { return h.file->truncate(h.position); });
  }
  std::uint32_t put = 0;
  int r = write_at(h, h.position, buffer, count, &put);
  // Advances even when the verify comparison failed, because the bytes had been written by then.
  h.position += put;
  *done = put;
  return r;
}

int handle_close(int handle) {
  Handle* h = handle_ptr(handle);
  if (!h) return ERROR_INVALID_HANDLE;
  int r = 0;
  if (state().verify) r = h->file->flush();
  int c = h->file->close();
  release(*h);
  // The slot is freed even if flushing or closing failed, so the handle is gone either way. A
  // flush error takes precedence over a close error.
  return r ? r : c;
}

int handle_seek(Handle& h, long offset, int origin, long* result) {
  // Origins 0, 1 and 2 count from the start, the position and the end; any other gives -1 and is
  // refused. Offset -10 from the end of a 100-byte file gives 90.
  long base = origin == 0 ? 0 : origin == 1 ? static_cast<long>(h.position) : origin == 2 ? static_cast<long>(h.file->size()) : -1;
  if (base < 0) return ERROR_INVALID_FUNCTION;
  long target = base + offset;
  // The position is kept in 32 bits. A target past the end is allowed and changes nothing in the
  // file until the next write.
  if (target < 0 || target > 0xFFFFFFFFL) return ERROR_SEEK;
  h.position = static_cast<std::uint32_t>(target);
  *result = target;
  return 0;
}

}  // namespace dos::detail

namespace dos {

using namespace detail;

unsigned _dos_open(const char* path, unsigned mode, int* handle) {
  begin_call();
  // The mode holds access in its low three bits and sharing in bits 4 to 6: 0x22 is read and
  // write, denying other writers. Access values 3 to 7 are refused by open_handle.
  int r = open_handle(path, mode & 0x07, mode & 0x70, 0, 0, handle);
  return r ? fail(r) : 0;
}

unsigned _dos_creat(const char* path, unsigned attributes, int* handle) {
  begin_call();
  int r = open_handle(path, 2, 0, 1, attributes, handle);
  return r ? fail(r) : 0;
}

unsigned _dos_creatnew(const char* path, unsigned attributes, int* handle) {
  begin_call();
  int r = open_handle(path, 2, 0, 2, attributes, handle);
  return r ? fail(r) : 0;
}

unsigned _dos_read(int handle, void* buffer, unsigned count, unsigned* done) {
  begin_call();
  *done = 0;
  Handle* h = handle_ptr(handle);
  if (!h) return fail(ERROR_INVALID_HANDLE);
  int r = handle_read(*h, buffer, count, done);
  return r ? fail(r) : 0;
}

// A full medium is not an error here: the call returns 0 and the caller must compare *done with
// count.
unsigned _dos_write(int handle, const void* buffer, unsigned count, unsigned* done) {
  begin_call();
  *done = 0;
  Handle* h = handle_ptr(handle);
  if (!h) return fail(ERROR_INVALID_HANDLE);
  int r = handle_write(*h, buffer, count, done);
  return r ? fail(r) : 0;
}

unsigned _dos_close(int handle) {
  begin_call();
  int r = handle_close(handle);
  return r ? fail(r) : 0;
}

unsigned _dos_getftime(int handle, unsigned* date, unsigned* time) {
  begin_call();
  Handle* h = handle_ptr(handle);
  if (!h) return fail(ERROR_INVALID_HANDLE);
  // Local copies keep the caller's date and time untouched when the stamp cannot be read.
  std::uint16_t d = 0, t = 0;
  int r = h->file->get_stamp(&d, &t);
  if (r) return fail(r);
  *date = d;
  *time = t;
  return 0;
}

unsigned _dos_setftime(int handle, unsigned date, unsigned time) {
  begin_call();
  Handle* h = handle_ptr(handle);
  if (!h) return fail(ERROR_INVALID_HANDLE);
  int r = h->file->set_stamp(static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(time));
  return r ? fail(r) : 0;
}

int _open(const char* path, unsigned oflag, unsigned pmode) {
  begin_call();
  unsigned access = oflag & 0x03;
  int handle = -1;
  int r;
  // A handle whose truncation failed is closed again, so the error returned later does not leave a
  // slot in use.
  auto truncate = [&] {
    r = handle_ptr(handle)->file->truncate(0);
    if (r) handle_close(handle);
  };
  if (oflag & _O_CREAT) {
    // Where the drive expects the name to be free, the file is made at once
    // (only where no entry has the name), instead of being looked for first.
    bool hinted = false;
    // With _O_EXCL no hint is requested, since the answer must come from a real lookup.
    r = open_handle(path, access, 0, 0, 0, &handle, (oflag & _O_EXCL) ? nullptr : &hinted);
    // The open succeeded, so the name is taken; the handle served only to find that out.
    if (r == 0 && (oflag & _O_EXCL)) {
      handle_close(handle);
      return fail(ERROR_FILE_EXISTS), -1;
    }
    if (r == ERROR_FILE_NOT_FOUND) {
      unsigned attributes = (pmode & _S_IWRITE) ? 0 : _A_RDONLY;
      r = open_handle(path, access, 0, hinted ? 2 : 1, attributes, &handle);
      // Creation forced access 2; the handle is narrowed to what was asked, so a file created with
      // read access refuses later writes.
      if (r == 0) handle_ptr(handle)->access = access;
      // The hint was out of date: the file is there, and is opened as it would have been.
      if (hinted && r == ERROR_FILE_EXISTS) {
        r = open_handle(path, access, 0, 0, 0, &handle);
        if (r == 0 && (oflag & _O_TRUNC)) truncate();
      }
    } else if (r == 0 && (oflag & _O_TRUNC)) {
      truncate();
    }
  } else {
    r = open_handle(path, access, 0, 0, 0, &handle);
    if (r == 0 && (oflag & _O_TRUNC)) {
      Handle* h = handle_ptr(handle);
      // Truncating needs write access; otherwise the file keeps its contents and the handle is
      // closed.
      r = writes(h->access) ? h->file->truncate(0) : ERROR_ACCESS_DENIED;
      if (r) handle_close(handle);
    }
  }
  if (r) return fail(r), -1;
  // Only the flag is set: the position stays 0, so reads begin at the start until a write moves it
  // to the end.
  if (oflag & _O_APPEND) handle_ptr(handle)->append = true;
  return handle;
}

int _read(int handle, void* buffer, unsigned count) {
  unsigned done = 0;
  return _dos_read(handle, buffer, count, &done) ? -1 : static_cast<int>(done);
}

int _write(int handle, const void* buffer, unsigned count) {
  unsigned done = 0;
  // A short write returns the smaller count; -1 is kept for real errors.
  return _dos_write(handle, buffer, count, &done) ? -1 : static_cast<int>(done);
}

long _lseek(int handle, long offset, int origin) {
  begin_call();
  Handle* h = handle_ptr(handle);
  if (!h) return fail(ERROR_INVALID_HANDLE), -1L;
  long result = -1;
  int r = handle_seek(*h, offset, origin, &result);
  return r ? (fail(r), -1L) : result;
}

long _tell(int handle) { return _lseek(handle, 0, 1); }

long _filelength(int handle) {
  begin_call();
  Handle* h = handle_ptr(handle);
  if (!h) return fail(ERROR_INVALID_HANDLE), -1L;
  return static_cast<long>(h->file->size());
}

int _eof(int handle) {
  begin_call();
  Handle* h = handle_ptr(handle);
  if (!h) return fail(ERROR_INVALID_HANDLE), -1;
  // A seek may have gone beyond the end, so the test is "at or past", not equality.
  return h->position >= h->file->size() ? 1 : 0;
}

int _close(int handle) { return _dos_close(handle) ? -1 : 0; }

int _chsize(int handle, long size) {
  begin_call();
  Handle* h = handle_ptr(handle);
  if (!h) return fail(ERROR_INVALID_HANDLE), -1;
  if (!writes(h->access)) return fail(ERROR_ACCESS_DENIED), -1;
  if (size < 0 || size > 0xFFFFFFFFL) return fail(ERROR_INVALID_PARAMETER), -1;
  std::uint32_t now = h->file->size();
  // An equal size also takes this branch. The position is left as it was and may now lie past the
  // end.
  if (static_cast<std::uint32_t>(size) <= now) {
    int r = on_drive(h->drive.get(), h->letter, true,
                     [&](Drive&) { return h->file->truncate(static_cast<std::uint32_t>(size)); });
    return r ? (fail(r), -1) : 0;
  }
  std::uint32_t keep = h->position;
  bool append = h->append;
  // Append mode would move the position to the old end and lose the target, so it is off during
  // the write. Both values are restored below even after an error.
  h->append = false;
  h->position = static_cast<std::uint32_t>(size);
  unsigned done = 0;
  // Extending writes zeros up to the new size (the empty write truncates, so write one zero at the end).
  h->position = static_cast<std::uint32_t>(size) - 1;
  static const unsigned char zero = 0;
  // Growing 100 bytes to 300 puts the position at 299: handle_write fills 100 to 298 with zeros,
  // then writes the last byte. Size 0 never gets here, so the subtraction cannot wrap.
  int r = handle_write(*h, &zero, 1, &done);
  h->position = keep;
  h->append = append;
  if (r) return fail(r), -1;
  // No error but no byte written means the medium filled up; the file may already have grown part
  // of the way.
  if (done != 1) return fail(ERROR_HANDLE_DISK_FULL), -1;
  return 0;
}

}  // namespace dos
