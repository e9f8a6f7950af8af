// A set written without any of our code: mkfs.fat and mcopy make the
// diskettes, their markers and plain files, StormLib's implode the
// compressed streams; a plain file and a compressed one each run across two
// diskettes, cut where the diskette was full. vrcheck finds it whole and
// equal to its sources; and the sets a backup without numbering leaves, a
// name no DOS file has, and images that hold no volume, are told for what
// they are.
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>

#include "bench/dcl/stormlib_peer.h"
#include "tests/vrcheck/vrcheck_test_util.h"
#include "vrlite/compress/compressed_file.h"

namespace vrchecktest {
namespace {

using butest::noise;

// A 1994 stamp for every file the writer puts on its diskettes, so that no
// fragment looks later than the first.
constexpr time_t STAMP = 763640430;  // 14 March 1994

void stamp_host_file(const fs::path& file) {
  struct utimbuf times {STAMP, STAMP};
  ASSERT_EQ(utime(file.c_str(), &times), 0);
}

// The writer: mcopy with the host file's time, into an image.
void put_file(const std::string& image, const std::string& dos_path, const std::string& bytes) {
  fs::path temp = image + ".file";
  spit(temp, bytes);
  stamp_host_file(temp);
  std::string path = dos_path;
  std::replace(path.begin(), path.end(), '\\', '/');
  vrtest::Shell r = vrtest::run_shell("mcopy -m -o -i " + image + " " + temp.string() + " '::" + path + "'");
  fs::remove(temp);
  ASSERT_EQ(r.status, 0) << r.out;
}

// The bytes mtools says are free on an image.
std::size_t free_bytes(const std::string& image) {
  vrtest::Shell r = vrtest::run_shell("mdir -i " + image + " ::");
  std::size_t at = r.out.rfind(" bytes free");
  std::size_t line = r.out.rfind('\n', at);
  std::string digits;
  for (char c : r.out.substr(line + 1, at - line - 1))
    if (c >= '0' && c <= '9') digits += c;
  return digits.empty() ? 0 : std::stoul(digits);
}

std::string compressed(const std::string& data) {
  std::vector<unsigned char> in(data.begin(), data.end()), out;
  EXPECT_EQ(peer::storm_implode(in, 1024, out), 0u);
  return std::string(reinterpret_cast<const char*>(COMPRESSED_SIGNATURE), SIGNATURE_SIZE) +
         std::string(out.begin(), out.end());
}

std::string blank_image(const fs::path& folder, const std::string& name) {
  std::string image = (folder / name).string();
  vrtest::Shell r = vrtest::run_shell("mkfs.fat -C " + image + " 720");
  EXPECT_EQ(r.status, 0) << r.out;
  return image;
}

// A numbered diskette of the set: its marker written first (the writer
// knows what it will hold), and the directory DATA.
std::string numbered(const fs::path& folder, const std::string& name, int number, const std::string& marker) {
  std::string image = blank_image(folder, name);
  put_file(image, "\\~BACKUP~.00" + std::to_string(number), marker);
  EXPECT_EQ(vrtest::run_shell("mmd -i " + image + " ::DATA").status, 0);
  return image;
}

TEST(IndependentSet, AnMtoolsAndStormLibSetChecksWholeAndEqualsItsSources) {
  Folder f;
  const fs::path images = f.path / "set";
  fs::create_directories(images);
  const std::string letter = "Dear reader,\r\nthis is a letter of no consequence.\r\n";
  const std::string big = noise(1000000, 11);    // plain, cut across diskettes 1 and 2
  const std::string notes = std::string(50000, 'n') + letter;  // compressed, whole on diskette 1
  const std::string sound = noise(600000, 12);   // compressed, cut across diskettes 2 and 3
  const std::string packed = compressed(sound);

  // Diskette 1: the whole files, then as much of BIG.DAT as fits.
  std::string d1 = numbered(images, "ONE.IMG", 1, ",\\DATA\\BIG.DAT,1,2,");
  put_file(d1, "\\DATA\\LETTER.TXT", letter);
  put_file(d1, "\\DATA\\NOTES.TXT", compressed(notes));
  std::size_t first = free_bytes(d1);
  ASSERT_GT(first, 100000u);
  put_file(d1, "\\DATA\\BIG.DAT", big.substr(0, first));
  ASSERT_EQ(free_bytes(d1), 0u);

  // Diskette 2: the rest of BIG.DAT, then as much of the compressed file as fits.
  std::string d2 = numbered(images, "TWO.IMG", 2, ",\\DATA\\BIG.DAT,1,0,\\DATA\\SOUND.BIN,2,3,");
  put_file(d2, "\\DATA\\BIG.DAT", big.substr(first));
  std::size_t second = free_bytes(d2);
  ASSERT_LT(second, packed.size());
  put_file(d2, "\\DATA\\SOUND.BIN", packed.substr(0, second));
  ASSERT_EQ(free_bytes(d2), 0u);

  std::string d3 = numbered(images, "THREE.IMG", 3, ",\\DATA\\SOUND.BIN,2,0,");
  put_file(d3, "\\DATA\\SOUND.BIN", packed.substr(second));

  // The sources, on the C: of a machine.
  vrtest::TestMachine m(vrtest::file_only());
  ASSERT_TRUE(m.ok()) << m.error();
  const std::pair<const char*, const std::string*> sources[] = {
      {"DATA/LETTER.TXT", &letter}, {"DATA/BIG.DAT", &big}, {"DATA/NOTES.TXT", &notes}, {"DATA/SOUND.BIN", &sound}};
  for (const auto& [name, bytes] : sources) {
    spit(m.root() / "c" / name, *bytes);
    stamp_host_file(m.root() / "c" / name);
  }

  std::vector<std::string> set = {d1, d2, d3};
  std::vector<std::string> before = contents(set);
  Checked r = vrcheck({"--json", "--machine", m.machine_file(), "--images", images.string(), "--against", "C:\\"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(problems(r), Names{});
  EXPECT_EQ(differences(r), Names{});
  EXPECT_NE(r.out.find("{\"path\": \"\\\\DATA\\\\BIG.DAT\", \"form\": \"plain\", \"split\": true, \"size\": 1000000"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("{\"path\": \"\\\\DATA\\\\SOUND.BIN\", \"form\": \"compressed\", \"split\": true, \"size\": 600000"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("{\"path\": \"\\\\DATA\\\\NOTES.TXT\", \"form\": \"compressed\", \"split\": false, \"size\": " +
                       std::to_string(notes.size())),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(contents(set) == before);
}

TEST(IndependentSet, UnnumberedSetsDamagedNamesAndImagesWithoutAVolume) {
  Folder f;
  // A backup without numbering over two diskettes: no markers at all.
  std::string a = blank_image(f.path, "A.IMG");
  std::string b = blank_image(f.path, "B.IMG");
  put_file(a, "\\ONE.TXT", "one");
  put_file(b, "\\TWO.TXT", "two");
  Checked plain = vrcheck({"--json", a, b});
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(problems(plain), Names{});

  // Among numbered ones, a diskette without marker is told.
  put_file(a, "\\~BACKUP~.001", ",");
  Checked mixed = vrcheck({"--json", a, b});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(problems(mixed), Names{"unnumbered-diskette"}) << mixed.out;

  // A directory entry whose name bytes hold no DOS name ("..\\.." with an
  // extension): told, and never made into a path.
  std::string odd = blank_image(f.path, "ODD.IMG");
  put_file(odd, "\\X.TXT", "x");
  std::string bytes = slurp(odd);
  std::size_t at = bytes.find("X       TXT", 7 * 512);  // the root of a 720K diskette
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 11, "..\\..   TXT");
  spit(odd, bytes);
  Checked named = vrcheck({"--json", odd});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(problems(named), (Names{"fat-not-clean", "unreadable"})) << named.out;
  EXPECT_EQ(named.out.find("\"files\": [\n"), std::string::npos) << "no file listed: " << named.out;

  // Bytes that hold no FAT volume.
  std::string noise_image = (f.path / "NOISE.IMG").string();
  spit(noise_image, noise(737280, 5));
  Checked none = vrcheck({"--json", a, noise_image});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(problems(none), Names{"not-fat"}) << none.out;
}

}  // namespace
}  // namespace vrchecktest
