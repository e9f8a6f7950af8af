// The short-name mapping of host names: which names are kept, the aliases of
// the others, clashes, and the stability of aliases as a folder changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/hostdir/hostdir.h"

namespace {

using Mapping = std::vector<std::pair<std::string, std::string>>;

// One row is one folder: its host names are mapped together in a single call, so clashes arise
// only within a row. `host` and `dos` run in parallel, and a row with fewer `dos` entries than
// `host` entries would make MappingTable index past the end.
struct NameCase {
  const char* what;
  std::vector<std::string> host;
  std::vector<std::string> dos;  // in the order of `host`
};

// Any change beyond letter case earns a number, even when the result is short: "a+b=c.txt" turns
// into A_B_C and is shown as A_B_C~1.TXT. Among names sharing a basis the numbers follow the byte
// order of the host names, not their place in the row: nAmE.txt sorts before name.txt ('A' is 65,
// 'a' is 97), so it gets ~1 although it is listed second. The literal "\xc3\xbc" "ber.txt" is
// split because a hex escape swallows every hex digit after it, and b and e are such digits.
const NameCase name_cases[] = {
    {"valid name kept", {"README.TXT"}, {"README.TXT"}},
    {"lower case shown upper", {"readme.txt"}, {"README.TXT"}},
    {"mixed case", {"MakeFile"}, {"MAKEFILE"}},
    {"name without extension", {"A"}, {"A"}},
    {"all allowed punctuation", {"!#$%&'()"}, {"!#$%&'()"}},
    {"long base", {"longfilename.txt"}, {"LONGFI~1.TXT"}},
    {"long extension cut to three", {"page.html"}, {"PAGE~1.HTM"}},
    {"several points: the last starts the extension", {"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
    {"points inside the base dropped", {"a.b.c"}, {"AB~1.C"}},
    {"spaces dropped", {"my file.doc"}, {"MYFILE~1.DOC"}},
    {"invalid characters become _", {"a+b=c.txt"}, {"A_B_C~1.TXT"}},
    {"brackets and comma", {"x[1],y.txt"}, {"X_1__Y~1.TXT"}},
    {"non-ASCII sequence becomes one _", {"\xc3\xbc" "ber.txt"}, {"_BER~1.TXT"}},
    {"code page bytes are no host name", {"\x82T\x82.DOC"}, {"_T_~1.DOC"}},
    {"leading point: hidden host file", {".profile"}, {"PROFIL~1"}},
    {"leading point with extension", {".config.ini"}, {"CONFIG~1.INI"}},
    {"trailing point", {"name."}, {"NAME~1"}},
    {"nothing usable left", {"..."}, {"_~1"}},
    {"tilde names are valid", {"LONGFI~1.TXT"}, {"LONGFI~1.TXT"}},
    {"nine characters", {"ABCDEFGHI"}, {"ABCDEF~1"}},
    {"empty extension part", {"ab.c d"}, {"AB~1.CD"}},
    {"case clash: upper case keeps the name", {"readme.txt", "README.TXT"}, {"README~1.TXT", "README.TXT"}},
    {"case clash of three", {"name.txt", "nAmE.txt", "NAME.TXT"}, {"NAME~2.TXT", "NAME~1.TXT", "NAME.TXT"}},
    {"two long names share a basis", {"longfilename2.txt", "longfilename1.txt"}, {"LONGFI~2.TXT", "LONGFI~1.TXT"}},
    {"alias skips a name taken by a valid file", {"longfilename.txt", "LONGFI~1.TXT"}, {"LONGFI~2.TXT", "LONGFI~1.TXT"}},
    {"different extensions are different bases", {"longfilename.txt", "longfilename.doc"}, {"LONGFI~1.TXT", "LONGFI~1.DOC"}},
    {"short base keeps its length", {"ab cd.txt", "abcd.txt"}, {"ABCD~1.TXT", "ABCD.TXT"}},
};

TEST(HostDirNames, MappingTable) {
  for (const NameCase& c : name_cases) {
    Mapping m = dos::hostdir::dos_names(c.host);
    // Fatal on purpose: the loop below indexes `host` and `dos` by the size of the result.
    ASSERT_EQ(m.size(), c.host.size()) << c.what;
    for (std::size_t i = 0; i < m.size(); ++i) {
      // The result keeps the input order and repeats each host name unchanged; the lookups by
      // position in the later tests rely on this.
      EXPECT_EQ(m[i].first, c.host[i]) << c.what;
      EXPECT_EQ(m[i].second, c.dos[i]) << c.what << ": " << c.host[i];
    }
  }
}

// Lower case counts as valid here ("abc.d"), although the mapping shows such a name in upper case.
TEST(HostDirNames, ValidityTable) {
  struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"A", true},          {"ABCDEFGH.IJK", true}, {"abc.d", true},      {"~BACKUP~.001", true},
      {"ABCDEFGHI", false}, {"A.BCDE", false},      {"A.B.C", false},     {".A", false},
      {"A.", false},        {"", false},            {"A B", false},       {"A/B", false},
      {"A\\B", false},      {"A*", false},          {"A?", false},        {"A:B", false},
      {"A\"B", false},      {"A<B", false},         {"A|B", false},       {"\xe9t\xe9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::hostdir::is_valid_83(c.name), c.valid) << c.name;
  // The length is passed explicitly because a plain literal would end at the zero byte and leave
  // "A", which is valid.
  EXPECT_FALSE(dos::hostdir::is_valid_83(std::string("A\0B", 3)));
}

// Ten and more names of one basis: the number grows and the base shrinks so
// that the alias stays within eight characters, and every alias is unique.
TEST(HostDirNames, ManyCollisionsStayUniqueAndShort) {
  std::vector<std::string> host;
  // Starting at 1000 keeps every number four digits long (1000 to 1119), so byte order equals
  // numeric order and name i gets alias number i + 1.
  for (int i = 0; i < 120; ++i) host.push_back("longfilename" + std::to_string(1000 + i) + ".txt");
  Mapping m = dos::hostdir::dos_names(host);
  std::vector<std::string> names;
  for (auto& [h, d] : m) {
    EXPECT_TRUE(dos::hostdir::is_valid_83(d)) << d;
    names.push_back(d);
  }
  EXPECT_EQ(m[0].second, "LONGFI~1.TXT");
  // Index 9 is the tenth name: "~10" takes three of the eight characters and leaves five for
  // LONGF. At index 99, "~100" leaves four.
  EXPECT_EQ(m[9].second, "LONGF~10.TXT");
  EXPECT_EQ(m[99].second, "LONG~100.TXT");
  // Sorting brings equal aliases side by side, which is the only place adjacent_find looks for
  // them.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// The mapping depends on the set of names only, and a new unrelated name
// leaves existing aliases alone.
TEST(HostDirNames, StableAcrossOrderAndUnrelatedAdditions) {
  std::vector<std::string> host = {"longfilename.txt", "another long one.doc", "README.TXT", "readme.txt",
                                   ".bashrc", "x.html", "Program Files", "data.tar.gz"};
  Mapping before = dos::hostdir::dos_names(host);

  std::vector<std::string> shuffled = host;
  // A fixed seed repeats the same shuffles on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    Mapping m = dos::hostdir::dos_names(shuffled);
    for (const auto& entry : m) {
      const std::string& h = entry.first;
      // Positions differ after a shuffle, so entries are matched by host name.
      auto it = std::find_if(before.begin(), before.end(), [&h](const auto& p) { return p.first == h; });
      EXPECT_EQ(it->second, entry.second) << h;
    }
  }

  std::vector<std::string> grown = host;
  // The additions sort both before ("0 leading...") and after ("zzz...") the existing names, so
  // numbering counted across the whole folder instead of per basis would shift the old aliases.
  for (const char* extra : {"zzz very long name.txt", "NEW.TXT", "aaaa long first.doc", "0 leading digit.bin"})
    grown.push_back(extra);
  Mapping after = dos::hostdir::dos_names(grown);
  // The extras were appended, so the first entries of `after` line up with `before` by index.
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].second, before[i].second) << host[i];
}

}  // namespace
