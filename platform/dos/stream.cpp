// Buffered streams over DOS handles. Text mode (the default) writes CR LF for
// '\n', reads CR LF or LF as '\n' and ends the input at Ctrl-Z; binary mode
// passes bytes through. Only the buffer refills and flushes are DOS calls.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/services.h"

namespace dos {

// Carries characters between callers and a DOS handle through one read and one write buffer. get()
// takes bytes from rbuf, which fill() reloads; put() gathers them in wbuf, which flush_writes()
// sends on. Only one buffer holds data at a time: put() gives back read-ahead first, and fill()
// flushes pending writes first. The handle's position is therefore ahead of the stream's by the
// unread bytes, or behind it by the unwritten ones, which fseek() and ftell() allow for.
struct FILE {
  int handle = -1;
  bool text = true;
  bool can_read = false;
  bool can_write = false;
  bool eof = false;
  bool error = false;
  unsigned rpos = 0, rlen = 0;
  unsigned char rbuf[4096];
  std::string wbuf;
};

using namespace detail;

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

// The stream's handle; null (and the stream in error) when it was closed underneath.
Handle* handle_of(FILE* f) {
  Handle* h = handle_ptr(f->handle);
  if (!h) f->error = true;
  return h;
}

bool flush_writes(FILE* f) {
  if (f->wbuf.empty()) return true;
  begin_call();
  Handle* h = handle_of(f);
  unsigned done = 0;
  int r = h ? handle_write(*h, f->wbuf.data(), static_cast<unsigned>(f->wbuf.size()), &done) : ERROR_INVALID_HANDLE;
  // A write that reports no error but takes fewer bytes than asked counts as a full disk. The
  // buffer is emptied even then, so the rest is not tried again and only the error flag remembers
  // the loss.
  bool ok = r == 0 && done == f->wbuf.size();
  if (!ok) {
    fail(r ? r : ERROR_HANDLE_DISK_FULL);
    f->error = true;
  }
  f->wbuf.clear();
  return ok;
}

// Gives back read-ahead so that the handle's position is the stream's.
void drop_read_ahead(FILE* f) {
  Handle* h = handle_of(f);
  // After a refill from 0 to 4096 with 100 bytes used, 3996 are given back and the position
  // becomes 100.
  if (h && f->rpos < f->rlen) h->position -= f->rlen - f->rpos;
  f->rpos = f->rlen = 0;
}

bool fill(FILE* f) {
  if (!f->wbuf.empty() && !flush_writes(f)) return false;
  begin_call();
  Handle* h = handle_of(f);
  unsigned done = 0;
  int r = h ? handle_read(*h, f->rbuf, sizeof f->rbuf, &done) : ERROR_INVALID_HANDLE;
  f->rpos = 0;
  f->rlen = done;
  if (r) {
    fail(r);
    f->error = true;
    return false;
  }
  // False means the end of the file here, but a failure above; the error flag tells them apart.
  return done > 0;
}

int raw_peek(FILE* f) {
  if (f->rpos == f->rlen && !fill(f)) return EOF_;
  return f->rbuf[f->rpos];
}

int get(FILE* f) {
  if (!f->can_read || f->eof) {
    if (!f->can_read) f->error = true;
    return EOF_;
  }
  int c = raw_peek(f);
  if (c == EOF_) {
    f->eof = true;
    return EOF_;
  }
  if (f->text && c == kCtrlZ) {  // stays unread: the input ends here
    f->eof = true;
    return EOF_;
  }
  ++f->rpos;
  // The CR is already consumed, so this peek may refill the buffer: a CR in the last byte of one
  // block still pairs with an LF opening the next. A CR without LF is returned as it is.
  if (f->text && c == '\r' && raw_peek(f) == '\n') {
    ++f->rpos;
    return '\n';
  }
  return c;
}

bool put(FILE* f, const char* data, std::size_t n) {
  if (!f->can_write) {
    f->error = true;
    return false;
  }
  if (f->rlen) drop_read_ahead(f);
  for (std::size_t i = 0; i < n; ++i) {
    if (f->text && data[i] == '\n') f->wbuf.push_back('\r');
    f->wbuf.push_back(data[i]);
  }
  if (f->wbuf.size() >= 4096) return flush_writes(f);
  // Nothing was sent, so the answer reflects any earlier error, which stays until rewind() clears
  // it.
  return !f->error;
}

}  // namespace

FILE* fopen(const char* path, const char* mode) {
  begin_call();
  if (!path || !mode) return fail(ERROR_INVALID_PARAMETER), nullptr;
  char kind = mode[0];
  bool plus = std::strchr(mode, '+') != nullptr;
  bool binary = std::strchr(mode, 'b') != nullptr;
  unsigned access = plus ? 2 : (kind == 'r' ? 0 : 1);
  int handle = -1;
  int r;
  switch (kind) {
    case 'r':
      r = open_handle(path, access, 0, 0, 0, &handle);
      break;
    case 'w':
      r = open_handle(path, access, 0, 1, 0, &handle);
      break;
    case 'a':
      r = open_handle(path, access, 0, 0, 0, &handle);
      // An existing file is opened as it is; only a missing one takes the call that 'w' makes.
      if (r == ERROR_FILE_NOT_FOUND) r = open_handle(path, access, 0, 1, 0, &handle);
      break;
    default:
      r = ERROR_INVALID_PARAMETER;
  }
  if (r) return fail(r), nullptr;
  Handle& h = *handle_ptr(handle);
  h.access = access;
  h.append = kind == 'a';
  FILE* f = new FILE;
  f->handle = handle;
  f->text = !binary;
  f->can_read = access != 1;
  f->can_write = access != 0;
  return f;
}

int fclose(FILE* stream) {
  if (!stream) return EOF_;
  bool ok = flush_writes(stream);
  begin_call();
  int r = handle_close(stream->handle);
  if (r) fail(r);
  // The stream is freed even when the flush or the close failed, so the caller must not use it
  // again whatever is returned.
  delete stream;
  return ok && !r ? 0 : EOF_;
}

int fgetc(FILE* stream) { return get(stream); }

char* fgets(char* buffer, int size, FILE* stream) {
  if (size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    int c = get(stream);
    if (c == EOF_) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // Nothing was read, or size was 1 and left room only for the terminator: the buffer is
  // untouched.
  if (n == 0) return nullptr;
  buffer[n] = 0;
  return buffer;
}

int fputc(int c, FILE* stream) {
  char ch = static_cast<char>(c);
  // Going through unsigned char makes byte 0xFF come back as 255 and not as a negative number.
  return put(stream, &ch, 1) ? static_cast<unsigned char>(ch) : EOF_;
}

int fputs(const char* text, FILE* stream) { return put(stream, text, std::strlen(text)) ? 0 : EOF_; }

int vfprintf(FILE* stream, const char* format, va_list args) {
  char small[512];
  va_list copy;
  // The first formatting uses up the copy, leaving args intact for a second pass when the text
  // needs more than 511 characters and its terminator.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return -1;
  if (static_cast<std::size_t>(n) < sizeof small) return put(stream, small, n) ? n : -1;
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, args);
  return put(stream, big.data(), n) ? n : -1;
}

int fprintf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vfprintf(stream, format, args);
  va_end(args);
  return n;
}

std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* stream) {
  if (size == 0 || count == 0) return 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  std::size_t want = size * count, got = 0;
  while (got < want) {
    int c = get(stream);
    if (c == EOF_) break;
    out[got++] = static_cast<unsigned char>(c);
  }
  // Counts whole items only: 10 bytes of size 4 give 2, though the last 2 bytes are consumed and
  // stored too.
  return got / size;
}

std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, FILE* stream) {
  if (size == 0 || count == 0) return 0;
  return put(stream, static_cast<const char*>(buffer), size * count) ? count : 0;
}

int fseek(FILE* stream, long offset, int origin) {
  if (!flush_writes(stream)) return -1;
  // Must come before the seek, or an offset from the current position would start at the end of
  // the read-ahead.
  drop_read_ahead(stream);
  begin_call();
  Handle* h = handle_of(stream);
  long result = 0;
  int r = h ? handle_seek(*h, offset, origin, &result) : ERROR_INVALID_HANDLE;
  if (r) return fail(r), -1;
  stream->eof = false;
  return 0;
}

long ftell(FILE* stream) {
  const Handle* h = handle_of(stream);
  if (!h) return fail(ERROR_INVALID_HANDLE), -1L;
  // With the handle at 200 and 30 bytes waiting to be written, the answer is 230; the CRs added in
  // text mode are among them.
  return static_cast<long>(h->position) - static_cast<long>(stream->rlen - stream->rpos) +
         static_cast<long>(stream->wbuf.size());
}

int feof(FILE* stream) { return stream->eof ? 1 : 0; }
int ferror(FILE* stream) { return stream->error ? 1 : 0; }
int fflush(FILE* stream) { return flush_writes(stream) ? 0 : EOF_; }

void rewind(FILE* stream) {
  fseek(stream, 0, 0);
  stream->error = false;
}

int _fileno(FILE* stream) { return stream->handle; }

}  // namespace dos
