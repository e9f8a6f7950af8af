// Compressing the files that come next in a compressed backup on a second
// thread while the walk writes the one at hand.
//
// The walk reads a small file whole before its turn (start) and hands its
// bytes to a worker thread, which implodes them into memory with a work area
// of its own. At the file's turn, after every check has run as usual, the
// walk takes the result (take) when the file is still the one that was read,
// and compress_file writes it through the job's own callbacks (replay), read
// count by read count and chunk by chunk as implode produced it: the output,
// the diskettes it spans, the status counters and the messages are those of a
// compression made there and then. When the file is not ready yet, the walk
// does not sit idle: it implodes the next files the worker has not begun
// into memory itself, in the same way.
//
// The worker makes no DOS or window call. A read-ahead shows no message: any
// failure only means that the file goes the usual way at its turn.
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <memory>

// One file read ahead, and its compressed output once the worker has made it.
struct ReadAhead;

namespace read_ahead {

// A read-ahead older than this at its file's turn (the run waited at a
// prompt, say) is not used: the file is read again there.
inline constexpr std::chrono::milliseconds MAX_AGE{1000};

// Files larger than this are not read ahead; the caller keeps the bytes
// waiting (room_for_more) to a few times this, so that the backup's memory
// stays small.
inline constexpr std::uint32_t MAX_SIZE = 256 * 1024;

// Opens source_path read-only, reads it whole if it holds at most MAX_SIZE
// bytes and queues its compression. Nothing is queued when any of that fails.
// turn: the caller's number for the file's turn, rising from one read-ahead
// to the next.
void start(const char* source_path, std::uint64_t turn);

// True while fewer than `files` files, holding fewer than `bytes` bytes, are
// queued and not yet taken.
bool room_for_more(std::size_t files, std::uint32_t bytes);

// The read-ahead of `turn` when it is of source_path and was read with this
// size and stamp (date << 16 | time), taken out of the queue; null
// otherwise. Read-aheads of earlier turns, whose files were not compressed
// after all, and one of this turn that does not match, are dropped; those of
// later turns stay. Does not wait for the worker.
std::shared_ptr<ReadAhead> take(std::uint64_t turn, const char* source_path, std::uint32_t size,
                                std::uint32_t stamp);

// Gives up a taken read-ahead: the worker stops on it at once if it is still
// on it.
void drop(std::shared_ptr<ReadAhead>& taken);

// Drops every queued read-ahead and waits until the worker is idle, so that
// nothing of it runs on into what the caller does next.
void drop_all();

// drop_all, and ends the worker thread.
void stop();

// For tests: while held, the worker begins no file (replay then compresses
// the files queued itself); wait_for_worker returns once the worker has
// finished every file queued, or at once while it is held.
void hold_worker(bool held);
void wait_for_worker();

// Writes the compressed output of a taken read-ahead through the job's
// callbacks, once the worker has finished it; meanwhile the caller compresses
// the next queued files that the worker has not begun (this one among them). The job's input
// counter counts the file's bytes as they would have been read. A job aborted
// on the way gets what implode would then have written with its input ended.
// False, with nothing done, when the worker could not make the output (the
// caller then compresses the file itself).
bool replay(const ReadAhead& taken);

}  // namespace read_ahead
