// Atoms: the global atom table (shared by every program run in this process,
// as the DDE partners need) and the program's local table. Names compare
// without regard to case; each AddAtom counts, each DeleteAtom uncounts.
// Integer atoms "#123" and MAKEINTATOM values stand for themselves.
#include <cstring>
#include <map>
#include <string>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

// Keeps counted names under atoms from 0xC000 to 0xFFFF, in one global and one local table that
// share the same code. The public functions only choose the table. add and find first let
// integer_atom settle values below 0xC000, which stand for themselves and are never stored, so
// remove and name_of treat them without a lookup.
struct AtomTable {
  struct Entry {
    std::string name;
    int count = 0;
  };
  std::map<ATOM, Entry> entries;
  ATOM next = 0xC000;
};

AtomTable& global_table() {
  static AtomTable t;
  return t;
}
AtomTable& local_table() {
  static AtomTable t;
  return t;
}

bool integer_atom(LPCSTR name, ATOM* out) {
  // This test must come first, since such a value is a number and not an address that can be read.
  // A null name also ends here, as atom 0.
  if (IS_INTRESOURCE(name)) {
    *out = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    return true;
  }
  if (name && name[0] == '#' && name[1]) {
    unsigned long v = 0;
    for (const char* p = name + 1; *p; ++p) {
      if (*p < '0' || *p > '9') return false;
      v = v * 10 + static_cast<unsigned long>(*p - '0');
      // Checking after each digit keeps v from overflowing. "#49151" is an integer atom, while
      // "#49152" is refused and handled as an ordinary name.
      if (v >= 0xC000) return false;
    }
    *out = static_cast<ATOM>(v);
    return true;
  }
  return false;
}

ATOM find(AtomTable& t, LPCSTR name) {
  ATOM a;
  if (integer_atom(name, &a)) return a;
  if (!name) return 0;
  for (auto& [atom, e] : t.entries)
    if (iequals(e.name, name)) return atom;
  return 0;
}

ATOM add(AtomTable& t, LPCSTR name) {
  ATOM a;
  if (integer_atom(name, &a)) return a;
  if (!name || !*name || std::strlen(name) > 255) return 0;
  // A name already present, in whatever case, keeps its atom and its first spelling; only the
  // count rises.
  if (ATOM existing = find(t, name)) {
    ++t.entries[existing].count;
    return existing;
  }
  while (t.entries.count(t.next)) t.next = static_cast<ATOM>(t.next == 0xFFFF ? 0xC000 : t.next + 1);
  ATOM made = t.next;
  // Moving past the new atom means that, once deleted, its value is not handed out again until
  // next has gone round.
  t.next = static_cast<ATOM>(t.next == 0xFFFF ? 0xC000 : t.next + 1);
  t.entries[made] = AtomTable::Entry{name, 1};
  return made;
}

ATOM remove(AtomTable& t, ATOM atom) {
  if (atom < 0xC000) return 0;
  auto it = t.entries.find(atom);
  // Returning the atom itself reports failure; 0 means success, also for integer atoms.
  if (it == t.entries.end()) return atom;
  // A name added three times needs three deletes before its entry goes.
  if (--it->second.count <= 0) t.entries.erase(it);
  return 0;
}

UINT name_of(AtomTable& t, ATOM atom, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string name;
  if (atom < 0xC000) {
    if (atom == 0) return 0;
    name = "#" + std::to_string(atom);
  } else {
    auto it = t.entries.find(atom);
    if (it == t.entries.end()) {
      // An unknown atom leaves an empty string, whereas atom 0 above leaves the buffer untouched.
      buffer[0] = 0;
      return 0;
    }
    name = it->second.name;
  }
  return static_cast<UINT>(copy_text(name, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

}  // namespace

// Assigning a fresh table drops all names and also takes next back to 0xC000.
void reset_atoms() { local_table() = AtomTable{}; }
void reset_global_atoms() { global_table() = AtomTable{}; }

}  // namespace win::detail

using namespace win::detail;

ATOM GlobalAddAtom(LPCSTR name) { return add(global_table(), name); }
ATOM GlobalDeleteAtom(ATOM atom) { return remove(global_table(), atom); }
ATOM GlobalFindAtom(LPCSTR name) { return find(global_table(), name); }
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) { return name_of(global_table(), atom, buffer, size); }
ATOM AddAtom(LPCSTR name) { return add(local_table(), name); }
ATOM DeleteAtom(ATOM atom) { return remove(local_table(), atom); }
ATOM FindAtom(LPCSTR name) { return find(local_table(), name); }
UINT GetAtomName(ATOM atom, LPSTR buffer, int size) { return name_of(local_table(), atom, buffer, size); }
