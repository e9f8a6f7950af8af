// DOS names for host names: which host names are valid 8.3 names, and the
// generated "~N" aliases for the others.
//
// The mapping is a function of the folder's list of names alone. Host names are
// taken in byte order; first every valid 8.3 name claims its upper-case form
// (on a case-insensitive clash the first in byte order wins, so an exact
// upper-case name beats its lower-case twin); then each remaining name gets
// BASE~N.EXT with the smallest N not yet taken. BASE and EXT come from the host
// name itself, so a new file only disturbs the aliases of names that share its
// first six letters and its extension.
#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos/dos_name.h"
#include "platform/dos/hostdir/hostdir.h"

namespace dos::hostdir {
namespace {

// Host names are UTF-8: a host folder's names hold only the characters every
// drive takes (platform/dos/dos_name.h says why).
constexpr dos::detail::NameChars kHostNames = dos::detail::NameChars::portable;

bool is_dos_char(unsigned char c) { return dos::detail::name_char(c, kHostNames); }

using dos::detail::upper_char;

std::string upper_of(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_char(c);
  return out;
}

// The characters of an alias part: DOS characters upper-cased, spaces and
// points dropped, each other character (a whole UTF-8 sequence counts as one)
// replaced by '_'.
std::string alias_part(std::string_view s, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && out.size() < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80) {
      while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
      out += '_';
    } else if (is_dos_char(c)) {
      out += upper_char(static_cast<char>(c));
    } else {
      out += '_';
    }
  }
  return out;
}

struct Basis {
  std::string base;  // up to 6 characters, never empty
  std::string ext;   // up to 3 characters
};

Basis basis_of(std::string_view host) {
  std::size_t start = host.find_first_not_of('.');
  std::string_view rest = start == std::string_view::npos ? std::string_view() : host.substr(start);
  std::size_t dot = rest.rfind('.');
  Basis b;
  if (dot == std::string_view::npos) {
    b.base = alias_part(rest, 6);
  } else {
    b.base = alias_part(rest.substr(0, dot), 6);
    b.ext = alias_part(rest.substr(dot + 1), 3);
  }
  if (b.base.empty()) b.base = "_";
  return b;
}

std::string alias_text(const Basis& b, unsigned n) {
  std::string tail = "~" + std::to_string(n);
  std::size_t keep = std::min(b.base.size(), 8 - std::min<std::size_t>(tail.size(), 7));
  std::string out = b.base.substr(0, keep) + tail;
  if (!b.ext.empty()) out += "." + b.ext;
  return out;
}

}  // namespace

bool is_valid_83(std::string_view name) { return dos::detail::split_name(name, kHostNames); }

std::vector<std::pair<std::string, std::string>> dos_names(const std::vector<std::string>& host_names) {
  std::vector<std::size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::pair<std::string, std::string>> out(host_names.size());
  std::unordered_set<std::string> taken;
  std::vector<std::size_t> need_alias;
  for (std::size_t i : order) {
    out[i].first = host_names[i];
    if (is_valid_83(host_names[i])) {
      std::string name = upper_of(host_names[i]);
      if (taken.insert(name).second) {
        out[i].second = std::move(name);
        continue;
      }
    }
    need_alias.push_back(i);
  }

  // Every number below a basis' last one is taken already, so each search
  // continues where the previous one of the same basis stopped.
  std::unordered_map<std::string, unsigned> next_number;
  for (std::size_t i : need_alias) {
    Basis b = basis_of(host_names[i]);
    unsigned& n = next_number.try_emplace(b.base + "." + b.ext, 1).first->second;
    std::string alias = alias_text(b, n);
    while (!taken.insert(alias).second) alias = alias_text(b, ++n);
    ++n;
    out[i].second = std::move(alias);
  }
  return out;
}

}  // namespace dos::hostdir
