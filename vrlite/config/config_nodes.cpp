// Fresh configuration nodes, and the program-wide configRoot and currentDisk.
#include <cstring>

#include "vrlite/config/config_records.h"

// Zeroes nodes supplied by the caller, which leaves their links null and their texts empty, then
// sets the few fields whose fresh value is not zero.
ConfigRoot* configRoot = nullptr;
short currentDisk = 0;

void init_slot_record(SlotRecord* record) {
  std::memset(record, 0, sizeof *record);
  record->entry.valueA = -1;
}

void init_config_record(ConfigRecord* record) {
  std::memset(record, 0, sizeof *record);
  record->options[6] = 'Y';
  record->options[7] = 'N';
}

void init_exclusion_entry(ExclusionEntry* entry) { std::memset(entry, 0, sizeof *entry); }
