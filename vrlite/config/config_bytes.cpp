// Parsing and writing the bytes of vorlane.cfg (layout in config_bytes.h).
#include "vrlite/config/config_bytes.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns the configuration file's bytes into linked lists and back. Reading runs a bounds-checked
// cursor from the header's configOffset through the record, exclusion and slot sections, filling
// the existing first node of each list and asking the maker for another when more data follows.
// Writing goes the other way: the header's offsets are computed first by measuring the entries,
// then the same put routines feed the sink. The take and put routines mirror each other, so a
// change to one side's layout needs the same change on the other.
WORD load_word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void store_word(BYTE* p, WORD value) {
  p[0] = LOBYTE(value);
  p[1] = HIBYTE(value);
}

// A read position in the file's bytes that never moves past the end.
struct Cursor {
  const BYTE* data;
  std::size_t size;
  std::size_t pos;
  // Compares with the bytes left instead of adding count to pos, so a large count cannot wrap. The
  // other members check nothing: callers must test has() for the bytes they are about to peek at
  // or take.
  bool has(std::size_t count) const { return count <= size - pos; }
  BYTE peek() const { return data[pos]; }
  BYTE take() { return data[pos++]; }
  WORD take_word() {
    WORD w = load_word(data + pos);
    pos += 2;
    return w;
  }
};

// Copies a zero-terminated stored text into field (capacity bytes with the
// terminator), keeping what fits; false when the text runs into the end of
// the data. The cursor ends after the zero byte.
bool take_text(Cursor& in, char* field, std::size_t capacity) {
  std::size_t kept = 0;
  for (;;) {
    if (!in.has(1)) {
      field[kept] = 0;
      return false;
    }
    BYTE c = in.take();
    if (c == 0) break;
    // Bytes beyond the capacity are dropped but still consumed, so the cursor ends up behind the
    // zero byte and the next field starts in the right place. With capacity 4, "abcdef" is kept as
    // "abc".
    if (kept + 1 < capacity) field[kept++] = static_cast<char>(c);
  }
  field[kept] = 0;
  return true;
}

// "path|scrambled password" into its two fields.
bool take_path_and_password(Cursor& in, char* path, char* password) {
  // Room for both parts, the bar between them and the zero byte.
  char stored[CFG_PATH_SIZE + CFG_PASSWORD_SIZE + 1];
  if (!take_text(in, stored, sizeof stored)) return false;
  // The first bar splits the text; without one the whole text is the path and the password stays
  // empty.
  char* bar = std::strchr(stored, '|');
  const char* secret = "";
  if (bar != nullptr) {
    *bar = 0;
    secret = bar + 1;
  }
  // strncpy leaves no terminator when the text fills the field, hence the explicit zero in the
  // last byte.
  std::strncpy(path, stored, CFG_PATH_SIZE - 1);
  path[CFG_PATH_SIZE - 1] = 0;
  std::size_t n = 0;
  // Testing the scrambled byte for zero is enough to find the end, because rotating a nonzero byte
  // never gives zero.
  for (; secret[n] != 0 && n < CFG_PASSWORD_SIZE - 1; ++n) {
    password[n] = static_cast<char>(unscramble_password_byte(static_cast<BYTE>(secret[n])));
  }
  password[n] = 0;
  return true;
}

// A set bit means 'N', so a zero word gives all 'Y'. For w = 5, marks 0 and 2 become 'N' and the
// rest 'Y'.
void marks_from_word(WORD w, char* marks) {
  for (int k = 0; k < SLOT_MARKS; ++k) marks[k] = (w >> k) & 1 ? 'N' : 'Y';
}

// The inverse of marks_from_word. A mark other than 'N' leaves its bit clear and so reads back as
// 'Y'.
WORD word_from_marks(const char* marks) {
  WORD w = 0;
  for (int k = 0; k < SLOT_MARKS; ++k) {
    if (marks[k] == 'N') w = static_cast<WORD>(w | (1u << k));
  }
  return w;
}

// Here a set bit means 'Y', the opposite of the marks words.
char yes_if(WORD flags, int bit) { return (flags >> bit) & 1 ? 'Y' : 'N'; }

// One record from its lead byte to its place end; false when the data ends
// before the record does.
bool take_record(Cursor& in, bool version3, ConfigRecord* record) {
  record->lead = in.take();
  if (version3) {
    if (!in.has(1)) return false;
    record->extra = in.take();
  }
  if (!in.has(2)) return false;
  WORD flags = in.take_word();
  // Option 0 is the exception among the options: its bit 15 is set for 'N'.
  record->options[0] = (flags >> 15) & 1 ? 'N' : 'Y';
  record->options[1] = yes_if(flags, 8);
  record->options[2] = yes_if(flags, 7);
  record->options[3] = yes_if(flags, 6);
  record->options[4] = yes_if(flags, 5);
  record->options[5] = yes_if(flags, 4);
  if (version3) {
    // Options 6 and 7 use bits 2 and 3, so the run of falling bit numbers is broken here;
    // put_config_record follows the same assignment.
    record->options[6] = yes_if(flags, 2);
    record->options[7] = yes_if(flags, 3);
    // Bit 0 is tested first, so a word with both low bits set gives mode 1.
    record->mode = (flags & 1) ? 1 : (flags & 2) ? 2 : 0;
    // One test covers all the values, so the loop can take words unchecked.
    if (!in.has(2 * CFG_KEPT_VALUES)) return false;
    for (WORD& value : record->keptValues) value = in.take_word();
  } else {
    // The older layout does not supply these fields, so they get fixed values; keptValues is not
    // touched.
    record->options[6] = 'Y';
    record->options[7] = 'N';
    record->mode = 0;
  }
  if (!take_path_and_password(in, record->path1, record->password1)) return false;
  if (!take_path_and_password(in, record->path2, record->password2)) return false;
  if (!in.has(1)) return false;
  in.take();  // the 'T'

  // Places: pairs of bytes, each followed by its marks word, until the end
  // mark 0xFF 0xFF, or 16 places. The no-place form is 0x00 0x00 0xFF 0xFF.
  int i = 0;
  // The pair is read ahead of its marks word, so that the end mark can be recognised before a
  // place is filled. For 01 02 05 00 FF FF, place 0 gets valueB 1, valueA 2 and 'N' in marks 0 and
  // 2; the next pair, FF FF, ends the loop.
  if (!in.has(2)) return false;
  BYTE b1 = in.take();
  BYTE b2 = in.take();
  for (;;) {
    if (b1 == 0xFF || i == CFG_PLACES) break;
    if (!in.has(2)) return false;
    WORD w = load_word(in.data + in.pos);
    // Looks at the word without consuming it. In the no-place form this word is the end mark, and
    // it is skipped after the loop.
    if (w == 0xFFFF) break;
    in.pos += 2;
    SlotPlace& place = record->slots[i];
    place.entry.valueB = static_cast<signed char>(b1);
    place.entry.valueA = static_cast<signed char>(b2);
    marks_from_word(w, place.entry.marks);
    // An owner pointing back to the record itself marks the place as used; used_places counts by
    // this when the record is saved.
    place.owner = record;
    ++i;
    if (!in.has(2)) return false;
    b1 = in.take();
    b2 = in.take();
  }
  // For 00 00 FF FF the loop stopped with FF FF still unread. It must be passed here, or the next
  // record would start two bytes early.
  if (b1 == 0) {
    if (!in.has(2)) return false;
    in.pos += 2;
  }
  // Closes the run of used places; a full array needs no such mark.
  if (i < CFG_PLACES) record->slots[i].owner = nullptr;
  return true;
}

// The configuration section; *ended is set when its end byte was found.
bool take_config_section(Cursor& in, bool version3, ConfigRoot* root, const ConfigNodeMaker& maker,
                         bool* ended) {
  *ended = false;
  ConfigRecord* record = root->configList;
  if (!in.has(1)) return true;
  // A zero byte where a lead byte is due is the section's end, so an empty section is this byte
  // alone.
  if (in.peek() == 0) {
    in.take();
    *ended = true;
    return true;
  }
  for (;;) {
    if (!take_record(in, version3, record)) {
      // The half-filled node is reset but keeps its link to the node before it. Returning true
      // with *ended false tells parse_sections to stop without treating the short file as an
      // error.
      ConfigRecord* prev = record->prev;
      init_config_record(record);  // an empty path1 ends the list here
      record->prev = prev;
      return true;
    }
    if (!in.has(1)) return true;
    if (in.peek() == 0) {
      in.take();
      *ended = true;
      return true;
    }
    // A node is made after another byte has been seen that is not the end byte, so a complete
    // section leaves no spare node behind.
    ConfigRecord* next = maker.config_record();
    if (next == nullptr) return false;
    record->next = next;
    next->prev = record;
    record = next;
  }
}

// Works like take_config_section, but splits each text at its first space: "*.EXE Programs" gives
// the pattern "*.EXE" and the comment "Programs". A stored pattern therefore cannot contain a
// space.
bool take_exclusion_section(Cursor& in, ConfigRoot* root, const ConfigNodeMaker& maker, bool* ended) {
  *ended = false;
  ExclusionEntry* entry = root->exclusionList;
  if (!in.has(1)) return true;
  if (in.peek() == 0) {
    in.take();
    *ended = true;
    return true;
  }
  for (;;) {
    std::size_t kept = 0;
    while (in.has(1) && in.peek() != ' ' && in.peek() != 0) {
      BYTE c = in.take();
      // A pattern that is too long is cut, yet read to its end, so its tail does not land in the
      // comment.
      if (kept + 1 < EXCL_TEXT_SIZE) entry->pattern[kept++] = static_cast<char>(c);
    }
    entry->pattern[kept] = 0;
    while (in.has(1) && in.peek() == ' ') in.take();
    // With no comment stored, the cursor is already at the zero byte, and this takes it and leaves
    // the comment empty.
    if (!take_text(in, entry->comment, EXCL_TEXT_SIZE)) {
      ExclusionEntry* prev = entry->prev;
      init_exclusion_entry(entry);  // an empty pattern ends the list here
      entry->prev = prev;
      return true;
    }
    if (!in.has(1)) return true;
    if (in.peek() == 0) {
      in.take();
      *ended = true;
      return true;
    }
    ExclusionEntry* next = maker.exclusion_entry();
    if (next == nullptr) return false;
    entry->next = next;
    next->prev = entry;
    entry = next;
  }
}

// No end flag is needed, as this is the last section read. A first byte of 0xFF is taken as the
// end mark, so it cannot begin an entry; other values from 0x80 up come back negative.
bool take_slot_section(Cursor& in, ConfigRoot* root, const ConfigNodeMaker& maker) {
  SlotRecord* record = root->slotList;
  while (in.has(1) && in.peek() != 0xFF) {
    if (!in.has(4)) return true;  // cut short: the fresh node ends the list
    record->entry.valueB = static_cast<signed char>(in.take());
    record->entry.valueA = static_cast<signed char>(in.take());
    marks_from_word(in.take_word(), record->entry.marks);
    // Checked before a node is made, so the list ends at the last stored entry.
    if (!in.has(1) || in.peek() == 0xFF) return true;
    SlotRecord* next = maker.slot_record();
    if (next == nullptr) return false;
    record->next = next;
    next->prev = record;
    record = next;
  }
  return true;
}

// Copies without the zero byte; the caller adds the separator or terminator that belongs there.
std::size_t put_text(BYTE* out, const char* text) {
  std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return n;
}

// The bar is written only with a password. Path "C:\X" and password "A" become "C:\X|(" and a zero
// byte, since 'A' (0x41) is scrambled to 0x28.
std::size_t put_path_and_password(BYTE* out, const char* path, const char* password) {
  std::size_t n = put_text(out, path);
  if (password[0] != 0) {
    out[n++] = '|';
    for (const char* p = password; *p != 0; ++p) out[n++] = scramble_password_byte(static_cast<BYTE>(*p));
  }
  out[n++] = 0;
  return n;
}

// Stops at the first place not owned by this very record, so places whose owner is another record,
// or null, are not written.
int used_places(const ConfigRecord& record) {
  int i = 0;
  while (i < CFG_PLACES && record.slots[i].owner == &record) ++i;
  return i;
}

// Zeroed like the program's GHND blocks, so both makers hand the init routines the same starting
// contents.
void* host_calloc(std::size_t size) { return std::calloc(1, size); }

SlotRecord* host_slot_record() {
  auto* p = static_cast<SlotRecord*>(host_calloc(sizeof(SlotRecord)));
  if (p != nullptr) init_slot_record(p);
  return p;
}
ConfigRecord* host_config_record() {
  auto* p = static_cast<ConfigRecord*>(host_calloc(sizeof(ConfigRecord)));
  if (p != nullptr) init_config_record(p);
  return p;
}
ExclusionEntry* host_exclusion_entry() {
  auto* p = static_cast<ExclusionEntry*>(host_calloc(sizeof(ExclusionEntry)));
  if (p != nullptr) init_exclusion_entry(p);
  return p;
}

}  // namespace

// The cast drops the bits shifted above the byte. For 0x41: 0x41 >> 3 is 0x08, the low byte of
// 0x41 << 5 is 0x20, together 0x28.
BYTE scramble_password_byte(BYTE plain) {
  return static_cast<BYTE>((plain >> PASSWORD_ROTATION) | (plain << (8 - PASSWORD_ROTATION)));
}

// Undoes scramble_password_byte: 0x28 gives 0x40 from the left shift and 0x01 from the right,
// which is 0x41 again.
BYTE unscramble_password_byte(BYTE stored) {
  return static_cast<BYTE>((stored << PASSWORD_ROTATION) | (stored >> (8 - PASSWORD_ROTATION)));
}

// Reads at fixed offsets without a length check, so the caller must have the full header for the
// chosen format in bytes.
void load_header(const BYTE* bytes, bool version3, ConfigHeader* h) {
  using namespace cfg_offset;
  h->version = bytes[version];
  h->flags = bytes[flags];
  h->diskNumber = static_cast<signed char>(bytes[diskNumber]);
  h->keptA = load_word(bytes + keptA);
  h->slotOffset = load_word(bytes + slotOffset);
  h->configOffset = load_word(bytes + configOffset);
  h->exclusionOffset = load_word(bytes + exclusionOffset);
  for (int i = 0; i < 5; ++i) h->keptB[i] = load_word(bytes + keptB + 2 * i);
  h->keptC = load_word(bytes + keptC);
  h->keptD = bytes[keptD];
  h->keptE = bytes[keptE];
  h->keptF = load_word(bytes + keptF);
  if (version3) {
    std::memcpy(h->successorDrives, bytes + successorDrives, sizeof h->successorDrives);
  } else {
    std::memset(h->successorDrives, 0, sizeof h->successorDrives);
  }
}

// Writes the version 3 layout whatever h.version holds; prepare_header_for_save sets the version
// to match.
void store_header(const ConfigHeader& h, BYTE out[cfg_offset::header_size]) {
  using namespace cfg_offset;
  out[version] = h.version;
  out[flags] = h.flags;
  out[diskNumber] = static_cast<BYTE>(h.diskNumber);
  store_word(out + keptA, h.keptA);
  store_word(out + slotOffset, h.slotOffset);
  store_word(out + configOffset, h.configOffset);
  store_word(out + exclusionOffset, h.exclusionOffset);
  for (int i = 0; i < 5; ++i) store_word(out + keptB + 2 * i, h.keptB[i]);
  store_word(out + keptC, h.keptC);
  out[keptD] = h.keptD;
  out[keptE] = h.keptE;
  store_word(out + keptF, h.keptF);
  std::memcpy(out + successorDrives, h.successorDrives, sizeof h.successorDrives);
}

void set_default_header(ConfigHeader* h) {
  static const WORD kept_b[5] = {3106, 3103, 3097, 3094, 3090};
  // Clearing first leaves slotOffset at 0, which means no slot section, and flags and diskNumber
  // at 0 too.
  std::memset(h, 0, sizeof *h);
  h->version = CONFIG_VERSION;
  h->keptA = 300;
  // These offsets stand until a save; prepare_header_for_save then replaces both.
  h->configOffset = 27;
  h->exclusionOffset = 27;
  for (int i = 0; i < 5; ++i) h->keptB[i] = kept_b[i];
  h->keptC = 4000;
  h->keptD = 8;
  h->keptE = 4;
  h->keptF = 1000;
}

// The sections are read back to back from configOffset: exclusionOffset is not consulted, and
// slotOffset counts only as zero or not zero. Each section must have reached its end byte before
// the next is tried, since otherwise the cursor is at the end of the data or behind an entry cut
// short.
bool parse_sections(const BYTE* data, std::size_t size, bool version3, ConfigRoot* root,
                    const ConfigNodeMaker& maker) {
  Cursor in{data, size, 0};
  std::size_t start = root->header->configOffset;
  // An offset past the data leaves the fresh lists as they are. The test also establishes the
  // cursor's rule that pos never exceeds size.
  if (start > size) return true;
  in.pos = start;
  bool ended = false;
  if (!take_config_section(in, version3, root, maker, &ended)) return false;
  if (!ended) return true;
  if (!take_exclusion_section(in, root, maker, &ended)) return false;
  if (!ended || root->header->slotOffset == 0) return true;
  return take_slot_section(in, root, maker);
}

// Mirrors take_record for version 3, field by field. The caller must provide room for the largest
// record, CFG_RECORD_MAX bytes.
std::size_t put_config_record(const ConfigRecord& r, BYTE* out) {
  std::size_t n = 0;
  out[n++] = r.lead;
  out[n++] = r.extra;
  // Mode fills the two lowest bits. Mode 2 with options[0] 'N', options[7] 'Y' and the others at
  // the values that set no bit gives 0x8002 + 0x0008 = 0x800A.
  WORD flags = static_cast<WORD>(r.mode & 3);
  if (r.options[0] == 'N') flags |= 1u << 15;
  if (r.options[1] == 'Y') flags |= 1u << 8;
  if (r.options[2] == 'Y') flags |= 1u << 7;
  if (r.options[3] == 'Y') flags |= 1u << 6;
  if (r.options[4] == 'Y') flags |= 1u << 5;
  if (r.options[5] == 'Y') flags |= 1u << 4;
  if (r.options[7] == 'Y') flags |= 1u << 3;
  if (r.options[6] == 'Y') flags |= 1u << 2;
  store_word(out + n, flags);
  n += 2;
  for (WORD value : r.keptValues) {
    store_word(out + n, value);
    n += 2;
  }
  n += put_path_and_password(out + n, r.path1, r.password1);
  n += put_path_and_password(out + n, r.path2, r.password2);
  out[n++] = 'T';
  // Counted before the loop because zero places need their own form: 00 00 ahead of the end mark.
  int used = used_places(r);
  for (int i = 0; i < used; ++i) {
    const SlotEntry& e = r.slots[i].entry;
    out[n++] = static_cast<BYTE>(e.valueB & 0xFF);
    out[n++] = static_cast<BYTE>(e.valueA & 0xFF);
    store_word(out + n, word_from_marks(e.marks));
    n += 2;
  }
  if (used == 0) {
    out[n++] = 0;
    out[n++] = 0;
  }
  out[n++] = 0xFF;
  out[n++] = 0xFF;
  return n;
}

std::size_t put_exclusion_entry(const ExclusionEntry& e, BYTE* out) {
  std::size_t n = put_text(out, e.pattern);
  // The space is written only before a comment; the zero byte ends the entry in both cases.
  if (e.comment[0] != 0) {
    out[n++] = ' ';
    n += put_text(out + n, e.comment);
  }
  out[n++] = 0;
  return n;
}

std::size_t put_slot_record(const SlotRecord& r, BYTE* out) {
  out[0] = static_cast<BYTE>(r.entry.valueB & 0xFF);
  out[1] = static_cast<BYTE>(r.entry.valueA & 0xFF);
  store_word(out + 2, word_from_marks(r.entry.marks));
  return 4;
}

bool record_is_saved(const ConfigRecord* record) { return record != nullptr && record->path1[0] != 0; }
bool exclusion_is_saved(const ExclusionEntry* entry) { return entry != nullptr && entry->pattern[0] != 0; }
bool slot_is_saved(const SlotRecord* record) { return record != nullptr && record->entry.valueA != -1; }

// Finds the offsets by running the put routines into a scratch buffer and adding up their lengths,
// so they follow the real stored forms. Call it after the last change to the lists and before
// write_configuration, which writes the header as it stands.
void prepare_header_for_save(ConfigRoot* root, short disk_number) {
  ConfigHeader* h = root->header;
  BYTE scratch[CFG_RECORD_MAX];
  std::size_t s = cfg_offset::header_size;
  for (const ConfigRecord* r = root->configList; record_is_saved(r); r = r->next) {
    s += put_config_record(*r, scratch);
  }
  h->version = CONFIG_VERSION;
  h->configOffset = static_cast<WORD>(cfg_offset::header_size);
  // The extra 1 is the section's end byte. With no records, that byte is at 53 and the exclusions
  // start at 54.
  h->exclusionOffset = static_cast<WORD>(s + 1);
  if (!slot_is_saved(root->slotList)) {
    h->slotOffset = 0;
  } else {
    // Counting goes on from the exclusion section. If it starts at 54 and holds just "*.EXE" (6
    // bytes with its zero), the end byte is at 60 and slotOffset becomes 61.
    s = h->exclusionOffset;
    for (const ExclusionEntry* e = root->exclusionList; exclusion_is_saved(e); e = e->next) {
      s += put_exclusion_entry(*e, scratch);
    }
    h->slotOffset = static_cast<WORD>(s + 1);
  }
  h->flags &= 1;
  h->diskNumber = static_cast<signed char>(disk_number & 0xFF);
}

// Sends the pieces in the order the parser reads them, using the same tests for the end of a list
// as prepare_header_for_save, so that positions and offsets agree. A failed sink call stops the
// writing at once; what was already passed on is not taken back.
bool write_configuration(const ConfigRoot* root, ConfigSink sink, void* context) {
  static const BYTE end_byte = 0;
  static const BYTE slot_end[2] = {0xFF, 0xFF};
  BYTE buffer[CFG_RECORD_MAX];
  store_header(*root->header, buffer);
  if (!sink(context, buffer, cfg_offset::header_size)) return false;
  for (const ConfigRecord* r = root->configList; record_is_saved(r); r = r->next) {
    if (!sink(context, buffer, put_config_record(*r, buffer))) return false;
  }
  if (!sink(context, &end_byte, 1)) return false;
  for (const ExclusionEntry* e = root->exclusionList; exclusion_is_saved(e); e = e->next) {
    if (!sink(context, buffer, put_exclusion_entry(*e, buffer))) return false;
  }
  if (!sink(context, &end_byte, 1)) return false;
  // The stored offset decides, not the list, because the parser looks for a slot section on the
  // same condition.
  if (root->header->slotOffset != 0) {
    for (const SlotRecord* r = root->slotList; slot_is_saved(r); r = r->next) {
      if (!sink(context, buffer, put_slot_record(*r, buffer))) return false;
    }
    if (!sink(context, slot_end, 2)) return false;
  }
  return true;
}

const ConfigNodeMaker& host_node_maker() {
  static const ConfigNodeMaker maker{host_slot_record, host_config_record, host_exclusion_entry};
  return maker;
}

ConfigRoot* new_host_configuration() {
  auto* root = static_cast<ConfigRoot*>(host_calloc(sizeof(ConfigRoot)));
  if (root == nullptr) return nullptr;
  root->header = static_cast<ConfigHeader*>(host_calloc(sizeof(ConfigHeader)));
  root->slotList = host_slot_record();
  root->configList = host_config_record();
  root->exclusionList = host_exclusion_entry();
  // The allocations are tested together; the zeroed root and the null checks in
  // free_host_configuration let it release a partly built configuration.
  if (root->header == nullptr || root->slotList == nullptr || root->configList == nullptr ||
      root->exclusionList == nullptr) {
    free_host_configuration(root);
    return nullptr;
  }
  return root;
}

// Meant for nodes from the host maker, as it uses std::free. Each next pointer is read before its
// node is released.
void free_host_configuration(ConfigRoot* root) {
  if (root == nullptr) return;
  for (SlotRecord* r = root->slotList; r != nullptr;) {
    SlotRecord* next = r->next;
    std::free(r);
    r = next;
  }
  for (ConfigRecord* r = root->configList; r != nullptr;) {
    ConfigRecord* next = r->next;
    std::free(r);
    r = next;
  }
  for (ExclusionEntry* e = root->exclusionList; e != nullptr;) {
    ExclusionEntry* next = e->next;
    std::free(e);
    e = next;
  }
  std::free(root->header);
  std::free(root);
}
