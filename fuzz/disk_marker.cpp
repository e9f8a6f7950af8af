// Fuzz target for the reader of backup-diskette markers: any bytes parse
// without reading outside them, every slot kept fits (a name of 1 to 79
// characters without a comma, numbers of 1 to 3 digits), and the entries
// kept, written back as a marker, read back the same. The number in a
// marker's name is read from the same bytes taken as a name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vrlite/fs/backup_disk.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the bytes given, so that a read past them is caught.
  std::vector<char> bytes(data, data + size);
  SplitTable table;
  parse_split_entries(bytes.data(), bytes.size(), table);

  std::string written = ",";
  for (const SplitEntry& slot : table.slot) {
    const void* end = std::memchr(slot.name, 0, sizeof slot.name);
    check(end != nullptr);
    std::size_t length = std::strlen(slot.name);
    if (length == 0) {
      check(slot.firstDisk == 0 && slot.nextDisk == 0);
      continue;
    }
    check(length <= SPLIT_NAME_CHARS && std::strchr(slot.name, ',') == nullptr);
    check(slot.firstDisk >= 0 && slot.firstDisk <= LAST_DISK_NUMBER);
    check(slot.nextDisk >= 0 && slot.nextDisk <= LAST_DISK_NUMBER);
    written += std::string(slot.name) + "," + std::to_string(slot.firstDisk) + "," + std::to_string(slot.nextDisk) + ",";
  }
  SplitTable again;
  parse_split_entries(written.data(), written.size(), again);
  check(std::memcmp(&table, &again, sizeof table) == 0);

  std::string name(bytes.begin(), bytes.end());
  int number = disk_number_of_name(name.c_str());
  check(number >= 0 && number < 10 * (LAST_DISK_NUMBER + 1));
  return 0;
}
