// Seeded random sequences of operations against a model of the disk: after
// each step the result matches the model, and at checkpoints the image is
// clean for fsck.fat, reads back the same after a fresh mount, and mtools
// extracts exactly the model's tree.
#include <map>
#include <random>
#include <set>

#include "fat_test_util.h"

using namespace fattest;

namespace {

// The files and attributes maps share the same keys, so a path has to be added to or erased from
// both together; check_against_model looks up attributes with at(), which throws if the entry is
// missing. Directories live in a separate set and carry no attributes.
struct Model {
  std::map<std::string, std::string> files;       // DOS path -> content
  std::map<std::string, std::uint8_t> attributes;  // DOS path -> read-only/hidden/system/archive
  std::set<std::string> dirs{""};                  // "" is the root

  static std::string parent(const std::string& p) {
    auto at = p.rfind('\\');
    return at == std::string::npos ? "" : p.substr(0, at);
  }
  // A path without a backslash has the root as its parent. The root's own "" would pass that test
  // too, so it is excluded by hand.
  std::size_t root_entries() const {
    std::size_t n = 0;
    for (auto& [f, _] : files) n += parent(f).empty();
    for (auto& x : dirs) n += !x.empty() && parent(x).empty();
    return n;
  }
  // The trailing backslash in the prefix keeps D1 from matching D10\X, and rfind at position 0
  // tests only the start of the path. Not for the root: its prefix would be a lone backslash,
  // which no path here begins with.
  bool empty_dir(const std::string& d) const {
    std::string prefix = d + "\\";
    for (auto& [f, _] : files)
      if (f.rfind(prefix, 0) == 0) return false;
    for (auto& x : dirs)
      if (x.rfind(prefix, 0) == 0) return false;
    return true;
  }
};

// The container must not be empty, as its size is the divisor. Ordered containers give the same
// element for the same seed. The reference dies with its element, so callers that erase take a
// copy first.
template <class C>
const typename C::value_type& pick(const C& c, std::mt19937& rng) {
  auto it = c.begin();
  std::advance(it, rng() % c.size());
  return *it;
}

std::string join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "\\" + name; }

// A failed ASSERT here leaves only this function, so the caller has to test for failure
// afterwards.
void check_against_model(Drive& d, const Model& m) {
  for (auto& dir : m.dirs) {
    std::vector<Entry> list;
    ASSERT_EQ(d.list(path(dir), list), 0) << dir;
    std::size_t count = 0;
    for (auto& e : list) {
      if (e.name == "." || e.name == "..") continue;
      ++count;
      std::string p = join(dir, e.name);
      if (e.attributes & 0x10) {
        EXPECT_TRUE(m.dirs.count(p)) << p;
      } else {
        ASSERT_TRUE(m.files.count(p)) << p;
        EXPECT_EQ(e.size, m.files.at(p).size()) << p;
        EXPECT_EQ(e.attributes, m.attributes.at(p)) << p;
      }
    }
    std::size_t expected = 0;
    for (auto& [f, _] : m.files) expected += Model::parent(f) == dir;
    for (auto& x : m.dirs) expected += !x.empty() && Model::parent(x) == dir;
    // Each listed entry was found in the model above; equal counts then show that the model holds
    // nothing the directory lacks.
    EXPECT_EQ(count, expected) << "entries of '" << dir << "'";
  }
  for (auto& [p, content] : m.files) {
    std::string back;
    ASSERT_EQ(read_file(d, p, back), 0) << p;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole file contents.
    EXPECT_TRUE(back == content) << p;
  }
}

// Each step draws an operation, applies it to the drive and, according to the result, to the
// model. The order of the rng draws is part of the test: one more or one fewer changes every later
// step of that seed.
void run_sequence(unsigned seed, dos::fat::Format format, int steps) {
  SCOPED_TRACE("seed " + std::to_string(seed) + " on " + dos::fat::format_name(format));
  TempDir t;
  std::string img = blank(t, "r.img", format);
  auto d = open_image(img);
  Model m;
  std::mt19937 rng(seed);
  const std::size_t root_capacity = format == dos::fat::Format::f720K ? 112 : format == dos::fat::Format::f1440K ? 224 : 240;
  // Consulted after a refused call, when the model is still unchanged, so it tells whether the
  // root was already full before that call. Subdirectories can grow and never count as full.
  auto root_full = [&](const std::string& dir) { return dir.empty() && m.root_entries() >= root_capacity; };
  int serial = 0;
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    std::string dir = pick(m.dirs, rng);
    int op = static_cast<int>(rng() % 100);
    if (op < 30) {  // create and write
      // The serial number is never reused, so create always meets a new name and never an existing
      // file.
      std::string p = join(dir, "F" + std::to_string(serial++) + ".DAT");
      // About one file in eight gets 100000 to 299999 bytes, the others 0 to 8999.
      std::size_t size = rng() % 8 == 0 ? 100000 + rng() % 200000 : rng() % 9000;
      std::string data = pattern(size, seed * 1000 + step);
      std::unique_ptr<DriveFile> f;
      int rc = d->create(path(p), 0, f);
      if (rc == 5 && dir.empty() && root_full(dir)) continue;  // the root is full
      ASSERT_EQ(rc, 0) << p;
      std::uint32_t done = 0;
      ASSERT_EQ(f->write(0, data.data(), static_cast<std::uint32_t>(size), &done), 0);
      ASSERT_EQ(f->close(), 0);
      // A full disk gives a short write with result 0, so the model keeps only the bytes reported
      // in done.
      m.files[p] = data.substr(0, done);
      m.attributes[p] = 0x20;
    } else if (op < 42 && !m.files.empty()) {  // write into an existing file
      // The binding is a copy: changes to content reach the model only when it is stored back at
      // the end of the branch.
      auto [p, content] = pick(m.files, rng);
      std::unique_ptr<DriveFile> f;
      int rc = d->open(path(p), 2, f);
      if (m.attributes[p] & 0x01) {
        EXPECT_EQ(rc, 5);
        continue;
      }
      ASSERT_EQ(rc, 0);
      // The offset may lie up to 2999 bytes past the end, which makes the driver fill a gap.
      std::uint32_t at = static_cast<std::uint32_t>(rng() % (content.size() + 3000));
      std::string data = pattern(rng() % 6000, step);
      std::uint32_t done = 0;
      ASSERT_EQ(f->write(at, data.data(), static_cast<std::uint32_t>(data.size()), &done), 0);
      f->close();
      if (done > 0) {
        // With 100 bytes, a write of 50 at 500 first pads with zeros to 500, then extends to 550
        // and puts the data at 500.
        if (content.size() < at) content.resize(at, '\0');
        if (content.size() < at + done) content.resize(at + done);
        content.replace(at, done, data.substr(0, done));
        m.attributes[p] |= 0x20;  // only a write that wrote something changes the file
      }
      m.files[p] = content;
    } else if (op < 50 && !m.files.empty()) {  // truncate
      auto [p, content] = pick(m.files, rng);
      // Opening a read-only file for writing is refused, which the write branch above already
      // checks.
      if (m.attributes[p] & 0x01) continue;
      std::unique_ptr<DriveFile> f;
      ASSERT_EQ(d->open(path(p), 1, f), 0);
      // The new size runs from 0 to the present size, so this never grows a file. The archive bit
      // is expected even when the size stays the same.
      std::uint32_t size = static_cast<std::uint32_t>(rng() % (content.size() + 1));
      ASSERT_EQ(f->truncate(size), 0);
      f->close();
      m.files[p] = content.substr(0, size);
      m.attributes[p] |= 0x20;
    } else if (op < 62 && !m.files.empty()) {  // delete
      std::string p = pick(m.files, rng).first;
      int rc = d->remove(path(p));
      if (m.attributes[p] & 0x01) {
        EXPECT_EQ(rc, 5);
      } else {
        ASSERT_EQ(rc, 0);
        m.files.erase(p);
        m.attributes.erase(p);
      }
    } else if (op < 70 && !m.files.empty()) {  // rename, maybe into another directory
      std::string p = pick(m.files, rng).first;
      std::string q = join(dir, "R" + std::to_string(serial++));
      int rc = d->rename(path(p), path(q));
      if (rc == 5 && root_full(dir)) continue;
      // Read-only files get no exception here: renaming them must succeed as well.
      ASSERT_EQ(rc, 0) << p << " -> " << q;
      m.files[q] = m.files[p];
      m.attributes[q] = m.attributes[p];
      m.files.erase(p);
      m.attributes.erase(p);
    } else if (op < 78) {  // make a directory
      // The root is counted, so at most 12 subdirectories exist at a time.
      if (m.dirs.size() > 12) continue;
      std::string p = join(dir, "D" + std::to_string(serial++));
      int rc = d->make_directory(path(p));
      dos::detail::Space s;
      ASSERT_EQ(d->space(s), 0);
      if (rc == 5 && (s.free_clusters < 2 || root_full(dir))) continue;  // no room for it (and perhaps its parent's growth)
      ASSERT_EQ(rc, 0) << p;
      m.dirs.insert(p);
    } else if (op < 84 && m.dirs.size() > 1) {  // remove a directory
      // If the step's directory is the root, a second draw is made; that may give the root again,
      // and the step is then skipped.
      std::string p = dir.empty() ? pick(m.dirs, rng) : dir;
      if (p.empty()) continue;
      int rc = d->remove_directory(path(p));
      if (m.empty_dir(p)) {
        ASSERT_EQ(rc, 0) << p;
        m.dirs.erase(p);
      } else {
        EXPECT_EQ(rc, 5) << p;
      }
    } else if (op < 92 && !m.files.empty()) {  // attributes
      std::string p = pick(m.files, rng).first;
      static const std::uint8_t values[] = {0x00, 0x01, 0x02, 0x04, 0x20, 0x21, 0x27};
      // The value replaces all the settable bits. Those with 0x01 set up the refusals that the
      // write and delete branches expect.
      std::uint8_t a = values[rng() % 7];
      ASSERT_EQ(d->set_attributes(path(p), a), 0);
      m.attributes[p] = a;
    } else if (op < 96) {  // fill the disk, then give most of it back
      std::string p = join(dir, "FULL" + std::to_string(serial++));
      std::unique_ptr<DriveFile> f;
      int rc = d->create(path(p), 0, f);
      if (rc == 5 && root_full(dir)) continue;
      ASSERT_EQ(rc, 0);
      std::string chunk = pattern(300000, step);
      std::string content;
      std::uint32_t done = 0;
      // A write shorter than the chunk means the disk is full. With 700000 bytes free the writes
      // give 300000, 300000 and 100000, and the truncation below keeps 100000.
      do {
        ASSERT_EQ(f->write(static_cast<std::uint32_t>(content.size()), chunk.data(), 300000, &done), 0);
        content += chunk.substr(0, done);
      } while (done == 300000);
      dos::detail::Space s;
      ASSERT_EQ(d->space(s), 0);
      EXPECT_EQ(s.free_clusters, 0u);
      f->truncate(static_cast<std::uint32_t>(content.size() / 7));
      f->close();
      m.files[p] = content.substr(0, content.size() / 7);
      m.attributes[p] = 0x20;
    } else {  // mount afresh
      d.reset();
      d = open_image(img);
    }
    // The flag covers the whole test, so after a fatal failure under one seed the later seeds also
    // stop at the first step that gets here.
    if (::testing::Test::HasFatalFailure()) return;
    if (step % 5 == 4) {
      ASSERT_TRUE(fsck_clean(img));
    }
    if (step % 25 == 24 || step == steps - 1) {
      ASSERT_TRUE(fsck_clean(img));
      // Our own check agrees with fsck.fat.
      std::vector<std::string> findings;
      ASSERT_EQ(dos::fat::check_image(img, findings), 0);
      ASSERT_TRUE(findings.empty()) << findings.front();
      // Remounting makes the comparison read what is on the image, not what the old drive object
      // remembered.
      d.reset();
      d = open_image(img);
      check_against_model(*d, m);
      // Non-fatal failures count here too, since later steps would only repeat the same
      // difference.
      if (::testing::Test::HasFailure()) return;
    }
  }
  // mtools extracts exactly the model's tree.
  std::string out = t / "out";
  std::filesystem::create_directory(out);
  Shell r = run("mcopy -s -n -i " + img + " '::*' " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  std::size_t files = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    ++files;
    std::string rel = std::filesystem::relative(e.path(), out).string();
    for (auto& c : rel)
      if (c == '/') c = '\\';
    // The model's keys are all upper case, so the extracted names are folded before the lookup.
    for (auto& c : rel) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(m.files.count(rel)) << rel;
    EXPECT_TRUE(slurp(e.path().string()) == m.files[rel]) << rel;
  }
  // Every extracted file was found in the model, so equal counts mean none was left out.
  // Directories are not compared here.
  EXPECT_EQ(files, m.files.size());
}

}  // namespace

// Fixed seeds repeat the same sequences on every run, and the three formats also differ in root
// capacity.
TEST(FatRandom, SequencesStayCleanAndMatchTheModel) {
  // Clusters of one sector (1.44M) and of two (720K, 2.88M).
  run_sequence(1, dos::fat::Format::f1440K, 300);
  run_sequence(2, dos::fat::Format::f720K, 300);
  run_sequence(3, dos::fat::Format::f2880K, 300);
}
