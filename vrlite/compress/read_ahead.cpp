// The worker thread that compresses read-ahead files, and the replay of its
// output through the compression job.
#include "vrlite/compress/read_ahead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/dcl/dcl.h"
#include "platform/dos/dos.h"
#include "platform/win/windows.h"
#include "vrlite/compress/compressed_file.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/compress/job_internal.h"

namespace {

// What implode did, in order: a read of `count` bytes, or a write of `count`
// bytes of output.
constexpr std::uint32_t WRITE_EVENT = 0x80000000u;

// The file's bytes handed to implode as read_callback hands them: out of
// buffers of JOB_BUFFER_SIZE filled one at a time, a buffer that comes back
// short being the last, so that implode is asked and answered exactly as it
// is when the job reads the file itself.
struct Feed {
  const char* data;
  std::uint32_t size;
  std::uint32_t position = 0;  // bytes handed over
  std::uint32_t loaded = 0;    // bytes the buffers filled so far hold
  unsigned remaining = 0;      // of the last buffer filled
  bool at_end = false;

  unsigned next(unsigned wanted) {
    if (remaining == 0 && !at_end) {
      std::uint32_t left = size - loaded;
      remaining = left < JOB_BUFFER_SIZE ? left : JOB_BUFFER_SIZE;
      loaded += remaining;
      at_end = remaining < JOB_BUFFER_SIZE;
    }
    unsigned count = wanted < remaining ? wanted : remaining;
    remaining -= count;
    position += count;
    return count;
  }
};

}  // namespace

struct ReadAhead {
  std::uint64_t turn = 0;  // the caller's number for the file's turn
  std::string path;
  std::uint32_t size = 0;
  std::uint32_t stamp = 0;
  std::chrono::steady_clock::time_point read_at;  // when its bytes were read
  // The file's bytes, in a buffer one byte longer than the file (room for
  // the read that tells growth); not cleared first, as the read fills it.
  std::unique_ptr<char[]> input;
  // Filled by the worker; read only once done is set.
  std::vector<char> output;
  std::vector<std::uint32_t> events;
  std::atomic<bool> dropped{false};
  bool done = false;  // under the worker's mutex
  bool made = false;  // and the output is whole (memory did not run out)
};

namespace {

using Item = std::shared_ptr<ReadAhead>;

struct Worker {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> queue;      // not yet begun by the worker
  std::deque<Item> in_flight;  // queued and not yet taken, in order
  std::uint32_t waiting_bytes = 0;  // of the files in in_flight
  bool busy = false;           // the worker is on an item
  bool held = false;           // see hold_worker
  bool stopping = false;
  std::thread thread;
  std::vector<char> work_area;  // the worker's own, for implode

  // A program that ends without stop() still ends the thread.
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (Item& item : queue) item->dropped = true;
      queue.clear();
      stopping = true;
      changed.notify_all();
    }
    if (thread.joinable()) thread.join();
  }
};

Worker& worker() {
  static Worker w;
  return w;
}

struct Compression {
  ReadAhead* item;
  Feed feed;
};

unsigned worker_read(char* buffer, unsigned* size, void* param) {
  auto& c = *static_cast<Compression*>(param);
  if (c.item->dropped.load(std::memory_order_relaxed)) return 0;
  const char* from = c.feed.data + c.feed.position;
  unsigned count = c.feed.next(*size);
  std::memcpy(buffer, from, count);
  if (count != 0) c.item->events.push_back(count);
  return count;
}

void worker_write(char* buffer, unsigned* size, void* param) {
  auto& c = *static_cast<Compression*>(param);
  c.item->output.insert(c.item->output.end(), buffer, buffer + *size);
  c.item->events.push_back(*size | WRITE_EVENT);
}

// Implodes a read-ahead file into memory, recording what implode did, with
// the given work area: true when the output is whole (not dropped on the way,
// memory did not run out).
bool compress_item(ReadAhead& item, char* work_area) {
  if (item.dropped.load()) return false;
  try {
    Compression c{&item, Feed{item.input.get(), item.size}};
    item.output.reserve(item.size / 2 + 64);
    unsigned type = COMPRESSION_TYPE;
    unsigned dictionary = DICTIONARY_SIZE;
    dcl::implode(worker_read, worker_write, work_area, &c, &type, &dictionary);
    return true;
  } catch (const std::bad_alloc&) {
    // The file is compressed at its turn instead.
    return false;
  }
}

void work() {
  Worker& w = worker();
  std::unique_lock<std::mutex> lock(w.mutex);
  for (;;) {
    w.changed.wait(lock, [&w] { return w.stopping || (!w.queue.empty() && !w.held); });
    if (w.stopping) return;
    Item item = w.queue.front();
    w.queue.pop_front();
    w.busy = true;
    lock.unlock();
    bool made = compress_item(*item, w.work_area.data());
    lock.lock();
    item->made = made;
    item->done = true;
    w.busy = false;
    w.changed.notify_all();
  }
}

// Queues an item for the worker, starting it first if need be; nothing is
// queued when it cannot be started.
void queue_item(Item item) {
  Worker& w = worker();
  std::unique_lock<std::mutex> lock(w.mutex);
  if (!w.thread.joinable()) {
    try {
      w.work_area.resize(COMPRESS_WORK_SIZE);
      w.stopping = false;
      w.thread = std::thread(work);
    } catch (const std::exception&) {
      return;
    }
  }
  w.waiting_bytes += item->size;
  w.queue.push_back(item);
  w.in_flight.push_back(std::move(item));
  // Told once the lock is let go, so that the worker does not wake only to
  // wait for it.
  lock.unlock();
  w.changed.notify_all();
}

// Reads an open file whole into item->input: false when it is larger than
// MAX_SIZE, a read fails, or it does not hold the length it was found with.
bool read_whole(int handle, ReadAhead& item) {
  long length = dos::_filelength(handle);
  if (length < 0 || static_cast<unsigned long>(length) > read_ahead::MAX_SIZE) return false;
  item.size = static_cast<std::uint32_t>(length);
  if (item.size == 0) return false;  // nothing to gain
  unsigned date = 0, time = 0;
  if (dos::_dos_getftime(handle, &date, &time) != 0) return false;
  item.stamp = static_cast<std::uint32_t>(date) << 16 | time;
  // One byte more than the length tells a file that grew meanwhile.
  const std::uint32_t room = item.size + 1;
  item.input.reset(new char[room]);
  std::uint32_t got = 0;
  for (;;) {
    unsigned wanted = static_cast<unsigned>(room - got);
    int count = dos::_read(handle, item.input.get() + got, wanted);
    if (count < 0) return false;
    got += static_cast<std::uint32_t>(count);
    // A read shorter than asked for has met the end of the file.
    if (static_cast<unsigned>(count) < wanted || got == room) break;
  }
  return got == item.size;
}

// Once the job has been aborted during a replay, implode would have gone on
// with an input that reads as ended, and whatever it then wrote would have
// reached write_callback. To give the job exactly that, implode runs again
// here over the same input, its callbacks answered as before up to the event
// that aborted the job and by the job's own callbacks after it.
struct Rerun {
  Feed feed;
  std::size_t event = 0;      // callbacks counted as the worker recorded them
  std::size_t aborted_at;     // the event during which the job was aborted
};

unsigned rerun_read(char* buffer, unsigned* size, void* param) {
  auto& r = *static_cast<Rerun*>(param);
  if (r.event > r.aborted_at) return read_callback(buffer, size, nullptr);
  const char* from = r.feed.data + r.feed.position;
  unsigned count = r.feed.next(*size);
  std::memcpy(buffer, from, count);
  if (count != 0) ++r.event;
  return count;
}

void rerun_write(char* buffer, unsigned* size, void* param) {
  auto& r = *static_cast<Rerun*>(param);
  if (r.event > r.aborted_at) {
    write_callback(buffer, size, nullptr);
    return;
  }
  ++r.event;
}

void finish_aborted(const ReadAhead& taken, std::size_t aborted_at) {
  Rerun r{Feed{taken.input.get(), taken.size}, 0, aborted_at};
  unsigned type = COMPRESSION_TYPE;
  unsigned dictionary = DICTIONARY_SIZE;
  dcl::implode(rerun_read, rerun_write, compressionJob.work_area, &r, &type, &dictionary);
}

}  // namespace

namespace read_ahead {

void start(const char* source_path, std::uint64_t turn) {
  Item item;
  try {
    item = std::make_shared<ReadAhead>();
    item->turn = turn;
    item->path = source_path;
  } catch (const std::bad_alloc&) {
    return;
  }
  // A drive that fails fails quietly here: the file's turn meets it.
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  int handle = dos::_open(source_path, dos::_O_RDONLY | dos::_O_BINARY);
  bool read = false;
  try {
    read = handle != -1 && read_whole(handle, *item);
  } catch (const std::bad_alloc&) {
  }
  if (handle != -1) dos::_close(handle);
  SetErrorMode(previous);
  item->read_at = std::chrono::steady_clock::now();
  if (read) queue_item(std::move(item));
}

bool room_for_more(std::size_t files, std::uint32_t bytes) {
  Worker& w = worker();
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.in_flight.size() < files && w.waiting_bytes < bytes;
}

std::shared_ptr<ReadAhead> take(std::uint64_t turn, const char* source_path, std::uint32_t size,
                                std::uint32_t stamp) {
  Worker& w = worker();
  std::lock_guard<std::mutex> lock(w.mutex);
  while (!w.in_flight.empty() && w.in_flight.front()->turn <= turn) {
    Item item = std::move(w.in_flight.front());
    w.in_flight.pop_front();
    w.waiting_bytes -= item->size;
    // A file's stamp counts in steps of two seconds: rewritten within one
    // such step to the same length, a file read long ago would look as it
    // was. Read a moment ago, it is as safe as a file read at its turn.
    const bool recent = std::chrono::steady_clock::now() - item->read_at <= read_ahead::MAX_AGE;
    if (item->turn == turn && item->path == source_path && item->size == size && item->stamp == stamp && recent)
      return item;
    item->dropped = true;
  }
  return nullptr;
}

void drop(std::shared_ptr<ReadAhead>& taken) {
  if (taken != nullptr) taken->dropped = true;
  taken.reset();
}

void drop_all() {
  Worker& w = worker();
  std::unique_lock<std::mutex> lock(w.mutex);
  for (Item& item : w.in_flight) item->dropped = true;
  w.in_flight.clear();
  w.waiting_bytes = 0;
  // An item taken already and not yet begun is ended unmade, so that its
  // replay, if it comes, compresses the file itself instead of waiting.
  for (Item& item : w.queue) item->done = true;
  w.queue.clear();
  w.changed.notify_all();
  w.changed.wait(lock, [&w] { return !w.busy; });
}

void hold_worker(bool held) {
  Worker& w = worker();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.held = held;
  }
  w.changed.notify_all();
}

void wait_for_worker() {
  Worker& w = worker();
  std::unique_lock<std::mutex> lock(w.mutex);
  w.changed.wait(lock, [&w] { return w.held || (w.queue.empty() && !w.busy); });
}

void stop() {
  drop_all();
  Worker& w = worker();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.thread.joinable()) return;
    w.stopping = true;
    w.changed.notify_all();
  }
  w.thread.join();
}

bool replay(const ReadAhead& taken) {
  Worker& w = worker();
  {
    std::unique_lock<std::mutex> lock(w.mutex);
    // Instead of waiting while the worker is still on this file, the caller
    // compresses the next file not yet begun itself (this one, when the
    // worker has not come to it), with the job's work area, which is free
    // until the job's own implode: both threads compress while the worker
    // is behind.
    while (!taken.done) {
      if (w.queue.empty()) {
        w.changed.wait(lock);
        continue;
      }
      Item next = std::move(w.queue.front());
      w.queue.pop_front();
      lock.unlock();
      const bool made = compress_item(*next, compressionJob.work_area);
      lock.lock();
      next->made = made;
      next->done = true;
    }
    if (!taken.made) return false;
  }
  CompressionJob& job = compressionJob;
  std::size_t at = 0;
  for (std::size_t i = 0; i < taken.events.size(); ++i) {
    std::uint32_t event = taken.events[i];
    unsigned count = event & ~WRITE_EVENT;
    if ((event & WRITE_EVENT) != 0) {
      write_callback(const_cast<char*>(taken.output.data() + at), &count, nullptr);
      at += count;
    } else {
      job::count_input(count);
    }
    if (job.aborted) {
      finish_aborted(taken, i);
      return true;
    }
  }
  return true;
}

}  // namespace read_ahead
