// The bytes of vorlane.cfg: parsing them into a ConfigRoot and writing a
// ConfigRoot back as bytes. No file I/O here: the loader and the saver
// (config_load.cpp, config_save.cpp) feed and drain these routines, and the
// byte tests and the fuzz target use them on plain buffers.
//
// Layout notes:
// - All integers are little-endian; texts are 8-bit and zero-terminated.
// - Header: 53 bytes, 27 in the older format (first byte other than 3).
// - Configuration section at configOffset: records, then one zero byte.
// - Exclusion section right after it: "pattern[ comment]\0" entries, then \0.
// - Slot section right after that, only when slotOffset is not 0: 4-byte
//   entries (valueB, valueA, marks word), then 0xFF 0xFF.
// - A file that ends inside a section: what follows counts as absent; an
//   entry cut short is dropped (its node is left fresh, which ends its list).
#pragma once

#include <cstddef>

#include "vrlite/config/config_records.h"

// How the parser makes the nodes after the first of each list: the
// program's allocators (with their messages) or plain host memory.
struct ConfigNodeMaker {
  SlotRecord* (*slot_record)();
  ConfigRecord* (*config_record)();
  ExclusionEntry* (*exclusion_entry)();
};

// Password bytes are rotated within the byte by this many bits: towards
// the low-order end when written, back when read.
inline constexpr int PASSWORD_ROTATION = 3;
BYTE scramble_password_byte(BYTE plain);
BYTE unscramble_password_byte(BYTE stored);

// Header from its stored bytes: 53 of them (version 3) or 27 (older; the
// successor drives then stay zero).
void load_header(const BYTE* bytes, bool version3, ConfigHeader* header);
void store_header(const ConfigHeader& header, BYTE out[cfg_offset::header_size]);
// The values of a header that no file has given yet.
void set_default_header(ConfigHeader* header);

// Parses the three sections of a whole file (data, size), starting at
// root->header->configOffset; the root's header and the first node of each
// list must exist and be fresh. Returns false only when a node could not be
// made (the maker has reported it); a short or malformed file is not an error.
bool parse_sections(const BYTE* data, std::size_t size, bool version3, ConfigRoot* root,
                    const ConfigNodeMaker& maker);

// Stored forms of single entries; each returns the number of bytes put.
inline constexpr std::size_t CFG_RECORD_MAX = 280;
inline constexpr std::size_t CFG_EXCLUSION_MAX = 2 * EXCL_TEXT_SIZE;
std::size_t put_config_record(const ConfigRecord& record, BYTE* out);
std::size_t put_exclusion_entry(const ExclusionEntry& entry, BYTE* out);
std::size_t put_slot_record(const SlotRecord& record, BYTE* out);

// The entries a save writes: records up to the first with an empty path1,
// exclusions up to the first with an empty pattern, slot records up to the
// first with valueA -1.
bool record_is_saved(const ConfigRecord* record);
bool exclusion_is_saved(const ExclusionEntry* entry);
bool slot_is_saved(const SlotRecord* record);

// Readies the header for writing: version 3, configOffset 53, the other two
// offsets from the lists' contents, flags bit 0 only, diskNumber the low byte
// of disk_number.
void prepare_header_for_save(ConfigRoot* root, short disk_number);

// Writes the whole file, header first, through sink (which returns false
// when it could not take all the bytes; writing then stops and false is
// returned). The header must have been prepared.
using ConfigSink = bool (*)(void* context, const BYTE* bytes, std::size_t count);
bool write_configuration(const ConfigRoot* root, ConfigSink sink, void* context);

// Plain host memory for tools and tests: nodes from calloc, no messages.
const ConfigNodeMaker& host_node_maker();
ConfigRoot* new_host_configuration();  // root, zeroed header and a fresh first node of each list
void free_host_configuration(ConfigRoot* root);
