// The in-memory configuration: the root, its header and its three lists
// (slot records, stored configuration records, the exclusion list), the
// node allocators and the program-wide configRoot and currentDisk.
//
// Every node is allocated on its own and owned by the root; lists are doubly
// linked and always hold at least one node. Which nodes count is decided by
// each list's empty marker: a SlotRecord with valueA -1, a ConfigRecord with
// an empty path1, an ExclusionEntry with an empty pattern.
#pragma once

#include <cstddef>

#include "platform/win/wintypes.h"

// ---------------------------------------------------------------------------
// The header, held in memory with exactly its stored layout (53 bytes; older
// files store only the first 27).
namespace cfg_offset {
inline constexpr std::size_t version = 0;
inline constexpr std::size_t flags = 1;
inline constexpr std::size_t diskNumber = 2;
inline constexpr std::size_t keptA = 3;
inline constexpr std::size_t slotOffset = 5;
inline constexpr std::size_t configOffset = 7;
inline constexpr std::size_t exclusionOffset = 9;
inline constexpr std::size_t keptB = 11;
inline constexpr std::size_t keptC = 21;
inline constexpr std::size_t keptD = 23;
inline constexpr std::size_t keptE = 24;
inline constexpr std::size_t keptF = 25;
inline constexpr std::size_t successorDrives = 27;
inline constexpr std::size_t header_size = 53;
inline constexpr std::size_t old_header_size = 27;
}  // namespace cfg_offset

inline constexpr BYTE CONFIG_VERSION = 3;

#pragma pack(push, 1)
struct ConfigHeader {
  BYTE version;          // 3 current; anything else marks the older format
  BYTE flags;            // bit 0 kept, the others written as 0
  signed char diskNumber;  // stored copy of currentDisk
  WORD keptA;
  WORD slotOffset;       // 0: no slot section
  WORD configOffset;     // header length in the file (27 or 53 read, 53 written)
  WORD exclusionOffset;
  WORD keptB[5];
  WORD keptC;
  BYTE keptD;
  BYTE keptE;
  WORD keptF;
  char successorDrives[26];
};
#pragma pack(pop)
static_assert(sizeof(ConfigHeader) == cfg_offset::header_size);
static_assert(offsetof(ConfigHeader, flags) == cfg_offset::flags);
static_assert(offsetof(ConfigHeader, diskNumber) == cfg_offset::diskNumber);
static_assert(offsetof(ConfigHeader, keptA) == cfg_offset::keptA);
static_assert(offsetof(ConfigHeader, slotOffset) == cfg_offset::slotOffset);
static_assert(offsetof(ConfigHeader, configOffset) == cfg_offset::configOffset);
static_assert(offsetof(ConfigHeader, exclusionOffset) == cfg_offset::exclusionOffset);
static_assert(offsetof(ConfigHeader, keptB) == cfg_offset::keptB);
static_assert(offsetof(ConfigHeader, keptC) == cfg_offset::keptC);
static_assert(offsetof(ConfigHeader, keptD) == cfg_offset::keptD);
static_assert(offsetof(ConfigHeader, keptE) == cfg_offset::keptE);
static_assert(offsetof(ConfigHeader, keptF) == cfg_offset::keptF);
static_assert(offsetof(ConfigHeader, successorDrives) == cfg_offset::successorDrives);

// ---------------------------------------------------------------------------
// Slots: the common part of slot records and of the places inside a record.
inline constexpr int SLOT_MARKS = 7;
struct SlotEntry {
  short valueA;  // stored as one byte; -1 in the first SlotRecord: empty slot list
  short valueB;  // stored as one byte
  char marks[SLOT_MARKS];  // 'Y' or 'N' each
};

struct SlotRecord {
  SlotRecord* next;
  SlotRecord* prev;
  SlotEntry entry;
};

struct ConfigRecord;
struct SlotPlace {
  ConfigRecord* owner;  // the containing record when the place is used; null ends the used places
  SlotEntry entry;
};

// ---------------------------------------------------------------------------
// A stored configuration record: read, kept and written back unchanged.
inline constexpr int CFG_PATH_SIZE = 80;      // 79 characters and the terminator
inline constexpr int CFG_PASSWORD_SIZE = 9;   // 8 characters and the terminator
inline constexpr int CFG_OPTIONS = 8;
inline constexpr int CFG_KEPT_VALUES = 12;
inline constexpr int CFG_PLACES = 16;

struct ConfigRecord {
  ConfigRecord* next;
  ConfigRecord* prev;
  WORD mode;  // 0, 1 or 2
  WORD keptValues[CFG_KEPT_VALUES];
  BYTE lead;  // first stored byte, never 0 in a stored record
  char options[CFG_OPTIONS];  // 'Y' or 'N' each
  BYTE extra;
  char path1[CFG_PATH_SIZE];  // empty: end of the list
  char password1[CFG_PASSWORD_SIZE];  // plain in memory
  char path2[CFG_PATH_SIZE];
  char password2[CFG_PASSWORD_SIZE];
  SlotPlace slots[CFG_PLACES];
};

// ---------------------------------------------------------------------------
// The exclusion list ("What Not").
inline constexpr int EXCL_TEXT_SIZE = 80;
struct ExclusionEntry {
  ExclusionEntry* next;
  ExclusionEntry* prev;
  char pattern[EXCL_TEXT_SIZE];  // empty: end of the list
  char comment[EXCL_TEXT_SIZE];
};

struct ConfigRoot {
  ConfigHeader* header;
  SlotRecord* slotList;
  ConfigRecord* configList;
  ExclusionEntry* exclusionList;
};

// The one configuration of the run; null until loading has succeeded.
extern ConfigRoot* configRoot;
// Number of the backup diskette in use, 0 when none is labelled yet; kept
// between runs as the low byte of the header's diskNumber (0-255 come back).
extern short currentDisk;

// ---------------------------------------------------------------------------
// Fresh nodes. A fresh slot record has valueA -1; a fresh configuration
// record has mode 0, zero values, empty texts, options 7 'Y' and 8 'N' and no
// used place.
void init_slot_record(SlotRecord* record);
void init_config_record(ConfigRecord* record);
void init_exclusion_entry(ExclusionEntry* entry);

// Allocators over the global heap. On failure each beeps, shows message 16
// (caption "Vorlane Lite", stop icon; the header's box is owned by `owner`,
// the others by the focus window and task-modal) and returns null.
ConfigHeader* new_config_header(HWND owner);
SlotRecord* new_slot_record();
ConfigRecord* new_config_record();
ExclusionEntry* new_exclusion_entry();
ConfigRoot* new_config_root();
void free_config_node(void* node);  // any node made by the allocators above

// Unlinks entry, frees it and returns the entry that becomes current: its
// predecessor, or its successor when it had none (which then becomes the
// root's exclusionList). Never called for the last remaining node.
ExclusionEntry* remove_exclusion_entry(ExclusionEntry* entry);
