// Find first / find next: DOS wildcard matching over the 8.3 name, the
// attribute rules of the search mask, and the search state that lives in the
// 21 reserved bytes of find_t.
//
// A search takes a snapshot of the matching entries at find first; the
// reserved bytes hold the snapshot's slot, its generation and the index of the
// next entry. Searches are never closed by the caller, so the table is bounded:
// a snapshot is dropped as soon as its last entry is delivered (find next then
// reports 18, as it would anyway), and when all slots hold live searches the
// one used least recently is recycled.
#include <cstring>
#include <vector>

#include "platform/dos/services.h"

namespace dos::detail {

namespace {

constexpr unsigned kSlots = 256;
constexpr std::uint32_t kMagic = 0x56524653;  // "VRFS"

struct Search {
  std::uint32_t generation = 1;
  std::uint64_t last_use = 0;
  bool used = false;
  std::vector<Entry> entries;
};

struct Searches {
  std::array<Search, kSlots> slots;
  std::uint64_t clock = 0;
};

Searches& searches() {
  static Searches s;
  return s;
}

struct Token {
  std::uint32_t magic;
  std::uint32_t slot;
  std::uint32_t generation;
  std::uint32_t index;
};
static_assert(sizeof(Token) <= sizeof(find_t::reserved));

// The 11-character blank-padded form of a name ("README  TXT"); "." and ".."
// keep their points.
void fcb_form(std::string_view name, char out[11]) {
  std::memset(out, ' ', 11);
  if (name == "." || name == "..") {
    std::memcpy(out, name.data(), name.size());
    return;
  }
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (!base.empty()) std::memcpy(out, base.data(), base.size() < 8 ? base.size() : 8);
  if (!ext.empty()) std::memcpy(out + 8, ext.data(), ext.size() < 3 ? ext.size() : 3);
}

// A pattern in the 11-character form: '*' fills the rest of its part with '?'.
void pattern_form(std::string_view pattern, char out[11]) {
  std::memset(out, ' ', 11);
  std::size_t dot = pattern.find('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
  auto fill = [](std::string_view part, char* dst, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (std::size_t k = i; k < width; ++k) dst[k] = '?';
        return;
      }
      dst[i] = part[i];
    }
  };
  fill(base, out, 8);
  fill(ext, out + 8, 3);
}

bool fcb_match(const char pattern[11], const char name[11]) {
  for (int i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

bool has_wildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

void deliver(const Entry& e, find_t* result) {
  result->attrib = static_cast<char>(e.attributes);
  result->wr_time = e.time;
  result->wr_date = e.date;
  result->size = e.size;
  std::size_t n = e.name.size() < 12 ? e.name.size() : 12;
  std::memcpy(result->name, e.name.data(), n);
  result->name[n] = 0;
}

void put_token(find_t* result, const Token& t) {
  std::memset(result->reserved, 0, sizeof result->reserved);
  std::memcpy(result->reserved, &t, sizeof t);
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "." || pattern == "..") return name == pattern;
  char p[11], n[11];
  pattern_form(pattern, p);
  fcb_form(name, n);
  return fcb_match(p, n);
}

bool attributes_match(unsigned mask, unsigned attributes) {
  if (mask == _A_VOLID) return (attributes & _A_VOLID) != 0;
  if (attributes & _A_VOLID) return false;
  return (attributes & (_A_HIDDEN | _A_SYSTEM | _A_SUBDIR) & ~mask) == 0;
}

void reset_searches() {
  Searches& s = searches();
  for (Search& slot : s.slots) {
    slot.used = false;
    slot.entries.clear();
    ++slot.generation;
  }
}

}  // namespace dos::detail

namespace dos {

using namespace detail;

unsigned _dos_findfirst(const char* path, unsigned attributes, find_t* result) {
  begin_call();
  Path dir;
  std::string pattern;
  int r = resolve_pattern(path ? path : "", dir, pattern);
  if (r) return fail(r);
  bool label_only = attributes == _A_VOLID;
  std::vector<Entry> found;
  r = on_drive(dir.letter, false, [&](Drive& d) {
    std::vector<Entry> all;
    int e = d.list(dir.parts, all);
    if (e) return e;
    found.clear();
    if (label_only && !dir.parts.empty()) return 0;
    char p[11], n[11];
    bool literal = pattern == "." || pattern == "..";
    pattern_form(pattern, p);
    for (Entry& entry : all) {
      if (!attributes_match(attributes, entry.attributes)) continue;
      if (label_only) {
        found.push_back(std::move(entry));
        continue;
      }
      if (literal) {
        if (entry.name != pattern) continue;
      } else {
        fcb_form(entry.name, n);
        if (!fcb_match(p, n)) continue;
      }
      found.push_back(std::move(entry));
    }
    return 0;
  });
  if (r) return fail(r);
  if (found.empty()) return fail(has_wildcards(pattern) || label_only ? ERROR_NO_MORE_FILES : ERROR_FILE_NOT_FOUND);
  deliver(found[0], result);
  Token t{kMagic, 0, 0, 1};
  if (found.size() > 1) {
    Searches& s = searches();
    unsigned pick = 0;
    std::uint64_t oldest = UINT64_MAX;
    for (unsigned i = 0; i < kSlots; ++i) {
      if (!s.slots[i].used) {
        pick = i;
        break;
      }
      if (s.slots[i].last_use < oldest) {
        oldest = s.slots[i].last_use;
        pick = i;
      }
    }
    Search& slot = s.slots[pick];
    ++slot.generation;
    slot.used = true;
    slot.last_use = ++s.clock;
    slot.entries = std::move(found);
    t.slot = pick;
    t.generation = slot.generation;
  }
  put_token(result, t);
  return 0;
}

unsigned _dos_findnext(find_t* result) {
  begin_call();
  Token t;
  std::memcpy(&t, result->reserved, sizeof t);
  if (t.magic != kMagic || t.generation == 0 || t.slot >= kSlots) return fail(ERROR_NO_MORE_FILES);
  Searches& s = searches();
  Search& slot = s.slots[t.slot];
  if (!slot.used || slot.generation != t.generation || t.index >= slot.entries.size())
    return fail(ERROR_NO_MORE_FILES);
  deliver(slot.entries[t.index], result);
  ++t.index;
  if (t.index >= slot.entries.size()) {
    slot.used = false;
    slot.entries.clear();
    ++slot.generation;
    t.generation = 0;
  } else {
    slot.last_use = ++s.clock;
  }
  put_token(result, t);
  return 0;
}

}  // namespace dos
