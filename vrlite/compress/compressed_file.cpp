// Telling a compressed backup file from a plain copy by its first ten bytes.
#include "vrlite/compress/compressed_file.h"

#include <cstring>

#include "platform/dos/dos.h"

int compressed_file_kind(const char* path) {
  int handle = dos::_open(path, dos::_O_RDONLY | dos::_O_BINARY);
  if (handle == -1) return FILE_UNREADABLE;
  unsigned char head[SIGNATURE_SIZE];
  int got = dos::_read(handle, head, SIGNATURE_SIZE);
  dos::_close(handle);
  if (got < 0) return FILE_UNREADABLE;
  bool signature =
      got == static_cast<int>(SIGNATURE_SIZE) && std::memcmp(head, COMPRESSED_SIGNATURE, SIGNATURE_SIZE) == 0;
  return signature ? FILE_COMPRESSED : FILE_PLAIN;
}

int is_compressed_file(const char* path) { return compressed_file_kind(path) == FILE_COMPRESSED; }
