// The report of a check: a line a diskette, a line a file, the problems and
// the differences from the source, and a summary; or the same as JSON for
// scripts (docs/vrcheck.md lists its keys).
#include <cstdio>
#include <string>

#include "tools/vrcheck/vrcheck.h"

namespace vrcheck {

namespace {

// Turns a checked Set into a report on standard output, as text for people or JSON for scripts,
// and holds small helpers the check shares: problem names, the recording of a finding, stamps and
// grouped numbers. Findings sit in one list; is_difference splits it in two, and both printers
// rely on that split for their sections and totals. The printers only read the Set, so they must
// run after check_set has filled it. Text shows diskettes by their marker numbers, whereas JSON
// refers to them by their index in the list.
struct Name {
  Problem problem;
  const char* name;
};
// The names scripts rely on: keep them as they are.
constexpr Name kNames[] = {
    {Problem::missing_diskette, "missing-diskette"},
    {Problem::repeated_diskette, "repeated-diskette"},
    {Problem::unnumbered_diskette, "unnumbered-diskette"},
    {Problem::not_fat, "not-fat"},
    {Problem::fat_not_clean, "fat-not-clean"},
    {Problem::marker_damaged, "marker-damaged"},
    {Problem::chain_open, "chain-open"},
    {Problem::fragment_missing, "fragment-missing"},
    {Problem::fragment_short, "fragment-short"},
    {Problem::fragment_stale, "fragment-stale"},
    {Problem::stream_not_ended, "stream-not-ended"},
    {Problem::data_after_end, "data-after-end"},
    {Problem::unreadable, "unreadable"},
    {Problem::differs, "differs"},
    {Problem::newer_at_source, "newer-at-source"},
    {Problem::missing_at_source, "missing-at-source"},
    {Problem::missing_in_set, "missing-in-set"},
};

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // DOS names hold code page bytes: shown as the Latin-1 character
          // of the same value, so the text stays valid JSON.
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The bits are those of a DOS directory entry: 21h gives RA and 0 gives an empty string. The
// volume label and directory bits have no letter here.
std::string attributes_text(unsigned a) {
  std::string s;
  if (a & 0x01) s += 'R';
  if (a & 0x02) s += 'H';
  if (a & 0x04) s += 'S';
  if (a & 0x20) s += 'A';
  return s;
}

// "1", "1-3", "1, 3", or an unnumbered diskette's name.
std::string diskettes_text(const Set& set, const std::vector<int>& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Diskette& d = set.diskettes[static_cast<std::size_t>(list[i])];
    std::string one = d.has_marker ? std::to_string(d.number) : d.shown;
    // j runs to the last diskette of a stretch whose numbers rise by exactly one. Numbers 1, 2, 3,
    // 5 stop it at index 2, since 5 is not 4, which gives 1-3; the loop then goes on at index 3
    // and the result is 1-3, 5. A diskette without a marker ends a stretch and stands alone under
    // its shown name.
    std::size_t j = i;
    if (d.has_marker) {
      while (j + 1 < list.size()) {
        const Diskette& n = set.diskettes[static_cast<std::size_t>(list[j + 1])];
        const Diskette& p = set.diskettes[static_cast<std::size_t>(list[j])];
        if (!n.has_marker || n.number != p.number + 1) break;
        ++j;
      }
    }
    if (j > i) one += "-" + std::to_string(set.diskettes[static_cast<std::size_t>(list[j])].number);
    out += (out.empty() ? "" : ", ") + one;
    i = j;
  }
  return out;
}

// "\\DATA\\X.TXT on diskette 2 (DISK2.IMG)", "diskette 2 (DISK2.IMG)", "DISK5.IMG".
std::string where(const Set& set, const Finding& f) {
  // Stays empty for a finding without a diskette. With no path either, the whole result is empty
  // and print_text leaves out the separator.
  std::string which;
  if (f.diskette >= 0) {
    const Diskette& d = set.diskettes[static_cast<std::size_t>(f.diskette)];
    which = d.has_marker ? "diskette " + std::to_string(d.number) + (d.image.empty() ? "" : " (" + d.shown + ")")
                         : d.shown;
  }
  if (f.path.empty()) return which;
  return which.empty() ? f.path : f.path + " on " + which;
}

std::size_t count(const Set& set, bool differences) {
  std::size_t n = 0;
  for (const Finding& f : set.findings) n += is_difference(f.problem) == differences ? 1 : 0;
  return n;
}

}  // namespace

const char* problem_name(Problem p) {
  for (const Name& n : kNames)
    if (n.problem == p) return n.name;
  // Reached only by a value without a row in kNames; a new Problem needs one, or scripts get a
  // question mark.
  return "?";
}

bool is_difference(Problem p) {
  // A value not named here counts as a problem, which makes the reports say the set is not whole,
  // so a new kind of difference has to be added.
  return p == Problem::differs || p == Problem::newer_at_source || p == Problem::missing_at_source ||
         p == Problem::missing_in_set;
}

void add_finding(Set& set, Problem p, const std::string& path, int diskette, const std::string& detail) {
  // The reports list findings in the order they are added here, within problems and differences.
  set.findings.push_back({p, path, diskette, detail});
}

std::string dos_stamp(unsigned date, unsigned time) {
  char text[32];
  // A DOS date keeps the years since 1980 in its top 7 bits, then 4 bits of month and 5 of day;
  // the time has 5 bits of hour, 6 of minute and 5 of seconds halved. Date 1C6Eh and time 528Fh
  // give 1994-03-14 10:20:30. Nothing is checked, so a zero date shows as 1980-00-00.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

std::string with_commas(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1457664 has seven,
    // so before index 1 and index 4. The test of i keeps a number such as 100000 from starting
    // with a comma.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void print_text(const Set& set) {
  std::size_t used = 0;
  // Diskettes that were not used still get a line below but are left out of the summary's total.
  for (const Diskette& d : set.diskettes) used += d.used ? 1 : 0;
  std::printf("Backup set: %s\n", set.described.c_str());
  for (const Diskette& d : set.diskettes) {
    std::string number = d.has_marker ? "diskette " + std::to_string(d.number) : "no number";
    std::string state = !d.used ? "not read" : d.files == 1 ? "1 file" : std::to_string(d.files) + " files";
    std::printf("  %-13s %-16s %s\n", number.c_str(), d.shown.c_str(), state.c_str());
  }
  for (int n : set.missing_numbers) std::printf("  diskette %-4d  (missing)\n", n);
  std::size_t compressed = 0, split = 0;
  std::uint64_t bytes = 0;
  if (!set.files.empty()) {
    std::printf("\n%13s  %-19s  %-18s %-10s %s\n", "size", "stamp", "kind", "diskettes", "file");
    for (const SetFile& f : set.files) {
      compressed += f.compressed ? 1 : 0;
      split += f.split ? 1 : 0;
      // Only files without a problem add to the byte total, while the compressed and split counts
      // take in all files.
      if (f.ok) bytes += f.size;
      std::string kind = f.compressed ? "compressed" : "plain";
      if (f.split) kind += ", split";
      // The size of a compressed file counts decoded bytes, so it is known only once the stream
      // has been decoded to its end marker.
      std::string size = f.compressed && !f.decoded ? "?" : with_commas(f.size);
      std::string line = f.path;
      if (!f.ok) line += "  [problem]";
      if (f.compared) line += f.equal ? "  = equal" : std::string("  ! ") + problem_name(f.against);
      std::printf("%13s  %-19s  %-18s %-10s %s\n", size.c_str(), dos_stamp(f.date, f.time).c_str(), kind.c_str(),
                  diskettes_text(set, f.diskettes).c_str(), line.c_str());
    }
  }
  std::size_t problems = count(set, false), differences = count(set, true);
  if (problems != 0) {
    std::printf("\nProblems:\n");
    for (const Finding& f : set.findings)
      if (!is_difference(f.problem))
        std::printf("  %s: %s%s%s\n", problem_name(f.problem), where(set, f).c_str(),
                    where(set, f).empty() ? "" : ": ", f.detail.c_str());
  }
  if (differences != 0) {
    std::printf("\nDifferences from %s:\n", set.against_root.c_str());
    for (const Finding& f : set.findings)
      if (is_difference(f.problem))
        std::printf("  %s: %s: %s\n", problem_name(f.problem), f.path.c_str(), f.detail.c_str());
  }
  std::printf("\n%zu %s, %zu %s (%zu compressed, %zu split), %s bytes: ", used, used == 1 ? "diskette" : "diskettes",
              set.files.size(), set.files.size() == 1 ? "file" : "files", compressed, split, with_commas(bytes).c_str());
  // Wholeness depends on problems alone, so the summary can say that the set is whole and then
  // count differences; main still returns 1 for it.
  if (problems == 0) {
    std::printf("the set is whole");
  } else {
    std::printf("%zu %s", problems, problems == 1 ? "problem" : "problems");
  }
  if (!set.against_root.empty()) {
    if (differences == 0) {
      std::printf("; every file equals %s", set.against_root.c_str());
    } else {
      std::printf("; %zu %s from %s", differences, differences == 1 ? "difference" : "differences",
                  set.against_root.c_str());
    }
  }
  std::printf(".\n");
}

void print_json(const Set& set) {
  auto finding = [](const Finding& f) {
    std::string out = "{\"problem\": " + json_string(problem_name(f.problem));
    out += ", \"path\": " + (f.path.empty() ? std::string("null") : json_string(f.path));
    // This is the position in the diskettes array, counted from 0 and equal to its index key, so
    // the diskette with marker number 1 can be 0 here.
    out += ", \"diskette\": " + (f.diskette < 0 ? std::string("null") : std::to_string(f.diskette));
    out += ", \"detail\": " + json_string(f.detail) + "}";
    return out;
  };
  std::string out = "{\n";
  out += "  \"checked\": " + json_string(set.described) + ",\n";
  out += "  \"root\": " + json_string(set.root) + ",\n";
  out += "  \"against\": " + (set.against_root.empty() ? std::string("null") : json_string(set.against_root)) + ",\n";
  out += std::string("  \"whole\": ") + (count(set, false) == 0 ? "true" : "false") + ",\n";
  // Without --against this is null and not false, so a script can tell a comparison that failed
  // from one not asked for.
  out += "  \"matches\": " +
         (set.against_root.empty() ? std::string("null") : count(set, true) == 0 ? "true" : "false") + ",\n";
  out += "  \"diskettes\": [";
  for (std::size_t i = 0; i < set.diskettes.size(); ++i) {
    const Diskette& d = set.diskettes[i];
    // The comma goes in front of each entry but the first, so none trails after the last, which
    // JSON forbids.
    out += i ? ",\n    " : "\n    ";
    out += "{\"index\": " + std::to_string(i);
    out += ", \"name\": " + json_string(d.shown);
    out += ", \"image\": " + (d.image.empty() ? std::string("null") : json_string(d.image));
    out += ", \"number\": " + (d.has_marker ? std::to_string(d.number) : std::string("null"));
    out += ", \"marker\": " + (d.has_marker ? json_string(d.marker) : std::string("null"));
    out += ", \"files\": " + std::to_string(d.files);
    out += std::string(", \"read\": ") + (d.used ? "true" : "false") + "}";
  }
  out += set.diskettes.empty() ? "],\n" : "\n  ],\n";
  out += "  \"missing_diskettes\": [";
  for (std::size_t i = 0; i < set.missing_numbers.size(); ++i)
    out += (i ? ", " : "") + std::to_string(set.missing_numbers[i]);
  out += "],\n  \"files\": [";
  for (std::size_t i = 0; i < set.files.size(); ++i) {
    const SetFile& f = set.files[i];
    out += i ? ",\n    " : "\n    ";
    out += "{\"path\": " + json_string(f.path);
    out += std::string(", \"form\": ") + (f.compressed ? "\"compressed\"" : "\"plain\"");
    out += std::string(", \"split\": ") + (f.split ? "true" : "false");
    out += ", \"size\": " + (f.compressed && !f.decoded ? std::string("null") : std::to_string(f.size));
    out += ", \"stored\": " + std::to_string(f.stored);
    out += ", \"stamp\": " + json_string(dos_stamp(f.date, f.time));
    out += ", \"attributes\": " + json_string(attributes_text(f.attributes));
    out += ", \"diskettes\": [";
    for (std::size_t k = 0; k < f.diskettes.size(); ++k) out += (k ? ", " : "") + std::to_string(f.diskettes[k]);
    out += std::string("], \"ok\": ") + (f.ok ? "true" : "false");
    // These three keys are there only with --against. For a file that was not compared, against
    // and restore are both null.
    if (!set.against_root.empty()) {
      out += ", \"source\": " + json_string(f.target);
      out += ", \"against\": " +
             (!f.compared ? std::string("null") : f.equal ? std::string("\"equal\"") : json_string(problem_name(f.against)));
      out += std::string(", \"restore\": ") + (!f.compared ? "null" : f.restore ? "true" : "false");
    }
    out += "}";
  }
  out += set.files.empty() ? "],\n" : "\n  ],\n";
  // Problems come first and are followed by a comma; differences are the last key of the object
  // and must not be.
  for (bool differences : {false, true}) {
    out += differences ? "  \"differences\": [" : "  \"problems\": [";
    bool any = false;
    for (const Finding& f : set.findings) {
      if (is_difference(f.problem) != differences) continue;
      out += any ? ",\n    " : "\n    ";
      out += finding(f);
      any = true;
    }
    out += any ? "\n  ]" : "]";
    out += differences ? "\n" : ",\n";
  }
  out += "}\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace vrcheck
