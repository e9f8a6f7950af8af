// Telling a compressed backup file from a plain copy by its first ten bytes.
#include "vrlite/compress/compressed_file.h"

#include <cstring>

#include "platform/dos/dos.h"

int is_compressed_file(const char* path) {
  int handle = dos::_open(path, dos::_O_RDONLY | dos::_O_BINARY);
  if (handle == -1) return 0;
  unsigned char head[SIGNATURE_SIZE];
  int got = dos::_read(handle, head, SIGNATURE_SIZE);
  dos::_close(handle);
  return got == static_cast<int>(SIGNATURE_SIZE) && std::memcmp(head, COMPRESSED_SIGNATURE, SIGNATURE_SIZE) == 0;
}
