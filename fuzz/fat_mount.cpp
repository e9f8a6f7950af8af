// Checks arbitrary bytes as a FAT image in memory, mounts them and works on
// them: lists the tree, reads every file, then creates, writes, renames and
// deletes files and a directory. Nothing may crash, hang or reach outside the
// image.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/fat/fat.h"

namespace {

using dos::detail::Components;
using dos::detail::Drive;
using dos::detail::DriveFile;
using dos::detail::Entry;

void walk(Drive& d, const Components& dir, int depth, int& budget) {
  std::vector<Entry> list;
  if (--budget < 0 || d.list(dir, list) != 0) return;
  for (const Entry& e : list) {
    if (e.name == "." || e.name == ".." || (e.attributes & 0x08)) continue;
    Components p = dir;
    p.push_back(e.name);
    Entry st;
    d.stat(p, st);
    if (e.attributes & 0x10) {
      if (depth < 4) walk(d, p, depth + 1, budget);
      continue;
    }
    std::unique_ptr<DriveFile> f;
    if (d.open(p, 0, f) != 0) continue;
    std::vector<std::uint8_t> buf(4096);
    std::uint32_t done = 0;
    for (std::uint32_t at = 0; at < f->size() && at < 65536; at += 4096)
      if (f->read(at, buf.data(), 4096, &done) != 0 || done == 0) break;
    f->close();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  auto image = std::make_shared<std::vector<std::uint8_t>>(data, data + size);
  // The consistency check reads whatever the image holds and changes none of it.
  std::vector<std::string> findings;
  dos::fat::check_image_memory(image, findings);
  if (image->size() != size || (size != 0 && std::memcmp(image->data(), data, size) != 0)) __builtin_trap();
  std::shared_ptr<Drive> d;
  if (dos::fat::open_volume_memory(image, dos::detail::DriveKind::removable, false, d) != 0) return 0;
  d->check_ready();
  int budget = 64;
  walk(*d, {}, 0, budget);
  dos::detail::Space space;
  d->space(space);

  std::unique_ptr<DriveFile> f;
  std::vector<std::uint8_t> payload(5000, 0x5A);
  std::uint32_t done = 0;
  if (d->create({"FUZZ.TXT"}, 0, f) == 0) {
    f->write(0, payload.data(), static_cast<std::uint32_t>(payload.size()), &done);
    f->write(9000, payload.data(), 100, &done);
    f->truncate(700);
    f->set_stamp(0x2821, 0x6000);
    f->close();
  }
  d->make_directory({"FZDIR"});
  if (d->create({"FZDIR", "IN.TXT"}, 0, f) == 0) {
    f->write(0, payload.data(), 1000, &done);
    f->close();
  }
  d->rename({"FUZZ.TXT"}, {"FZDIR", "MOVED.TXT"});
  d->rename({"FZDIR"}, {"FZDIR2"});
  d->set_attributes({"FZDIR2", "MOVED.TXT"}, 0x21);
  d->set_attributes({"FZDIR2", "MOVED.TXT"}, 0x00);
  d->remove({"FZDIR2", "MOVED.TXT"});
  d->remove({"FZDIR2", "IN.TXT"});
  d->remove_directory({"FZDIR2"});
  // Also work on what the image already held.
  std::vector<Entry> list;
  if (d->list({}, list) == 0)
    for (const Entry& e : list) {
      if (e.attributes & 0x08) continue;
      if (e.attributes & 0x10) {
        d->rename({e.name}, {"RENAMED"});
        d->remove_directory({"RENAMED"});
      } else if (d->open({e.name}, 2, f) == 0) {
        f->write(1, payload.data(), 3000, &done);
        f->close();
        d->remove({e.name});
      }
    }
  if (image->size() != size) __builtin_trap();
  return 0;
}
