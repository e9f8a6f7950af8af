// Global and local memory blocks over the program's heap.
//
// The heap has the size the machine gives (begin_program): the bytes of all
// live blocks, global and local, never exceed it, so a test can make any
// allocation fail. A fixed block's handle is its address, as in Windows; a
// movable block has a handle of its own and an address only while locked.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

struct Block {
  std::unique_ptr<BYTE[]> data;
  // The size asked for. It is what counts against the heap limit, and a block of size 0 still owns
  // one byte of storage.
  DWORD size = 0;
  UINT flags = 0;
  int locks = 0;
  bool local = false;
};

struct Heap {
  std::uint64_t limit = 4u << 20;
  std::uint64_t used = 0;
  // Keyed by handle, which is the data address for a fixed block and a number from next_handle for
  // a movable one. The map owns the storage, so erasing an entry frees it.
  std::map<std::uintptr_t, Block> blocks;
  std::uintptr_t next_handle = 0x40002;  // movable handles: even, never an address we hand out
};

Heap& heap() {
  static Heap h;
  return h;
}

Block* find_block(HANDLE handle) {
  auto& h = heap();
  auto it = h.blocks.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == h.blocks.end() ? nullptr : &it->second;
}

HANDLE allocate(UINT flags, DWORD bytes, bool local) {
  auto& h = heap();
  // The sum is made in 64 bits and cannot wrap. With 4194000 of 4194304 bytes used, a request for
  // 304 fits exactly and one for 305 fails.
  if (h.used + bytes > h.limit) return nullptr;
  Block b;
  // At least one byte is allocated, so that a block of size 0 also has an address of its own to
  // serve as its handle.
  b.data.reset(new (std::nothrow) BYTE[std::max<DWORD>(bytes, 1)]);
  if (!b.data) return nullptr;
  if (flags & GMEM_ZEROINIT) std::memset(b.data.get(), 0, std::max<DWORD>(bytes, 1));
  b.size = bytes;
  b.flags = flags;
  b.local = local;
  std::uintptr_t handle;
  if (flags & GMEM_MOVEABLE) {
    handle = h.next_handle;
    h.next_handle += 2;
  } else {
    // Read before b is moved into the map. Moving the pointer does not move the bytes, so the
    // address remains right.
    handle = reinterpret_cast<std::uintptr_t>(b.data.get());
  }
  h.used += bytes;
  h.blocks.emplace(handle, std::move(b));
  return reinterpret_cast<HANDLE>(handle);
}

// Every check that can fail comes before the first change, so after a null result the old block
// and its contents are intact. With GMEM_MODIFY the size is ignored and just the discardable flag
// changes.
HANDLE reallocate(HANDLE handle, DWORD bytes, UINT flags) {
  auto& h = heap();
  Block* b = find_block(handle);
  if (!b) return nullptr;
  if (flags & GMEM_MODIFY) {
    b->flags = (b->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
    return handle;
  }
  // The old size is given back in the sum: with 100 bytes used, growing a block from 40 to 60
  // needs 120. The old and new arrays do exist side by side for a moment, outside this count.
  if (h.used - b->size + bytes > h.limit) return nullptr;
  std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[std::max<DWORD>(bytes, 1)]);
  if (!data) return nullptr;
  std::memcpy(data.get(), b->data.get(), std::min(b->size, bytes));
  // Clears just the added tail, if either the original allocation or this call asked for zeroed
  // memory.
  if (bytes > b->size && ((flags | b->flags) & GMEM_ZEROINIT)) std::memset(data.get() + b->size, 0, bytes - b->size);
  h.used = h.used - b->size + bytes;
  b->size = bytes;
  // This frees the old array, so pointers obtained from the block earlier end here, for movable
  // blocks as well.
  b->data = std::move(data);
  if (b->flags & GMEM_MOVEABLE) return handle;
  // A fixed block moves: its handle is its new address.
  Block moved = std::move(*b);
  h.blocks.erase(reinterpret_cast<std::uintptr_t>(handle));
  auto address = reinterpret_cast<std::uintptr_t>(moved.data.get());
  h.blocks.emplace(address, std::move(moved));
  return reinterpret_cast<HANDLE>(address);
}

// Follows the Windows convention: null means freed, and an unknown handle comes back unchanged.
HANDLE release(HANDLE handle) {
  auto& h = heap();
  auto it = h.blocks.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == h.blocks.end()) return handle;
  h.used -= it->second.size;
  h.blocks.erase(it);
  return nullptr;
}

LPVOID lock(HANDLE handle) {
  Block* b = find_block(handle);
  if (!b) return nullptr;
  if (b->flags & GMEM_MOVEABLE) ++b->locks;
  return b->data.get();
}

// TRUE means still locked: after two locks the first unlock returns TRUE and the second FALSE.
// Fixed blocks are not counted, so they give FALSE.
BOOL unlock(HANDLE handle) {
  Block* b = find_block(handle);
  if (!b) return FALSE;
  if (b->locks > 0) --b->locks;
  return b->locks > 0 ? TRUE : FALSE;
}

}  // namespace

// Frees every block. next_handle runs on, so a movable handle from before the reset does not match
// a later block.
void reset_memory(std::uint32_t heap_bytes) {
  auto& h = heap();
  h.blocks.clear();
  h.used = 0;
  h.limit = heap_bytes;
}

}  // namespace win::detail

using namespace win::detail;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) { return allocate(flags, bytes, false); }
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags) { return reallocate(block, bytes, flags); }
HGLOBAL GlobalFree(HGLOBAL block) { return release(block); }
LPVOID GlobalLock(HGLOBAL block) { return lock(block); }
BOOL GlobalUnlock(HGLOBAL block) { return unlock(block); }

DWORD GlobalSize(HGLOBAL block) {
  Block* b = find_block(block);
  return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL block) {
  Block* b = find_block(block);
  if (!b) return 0;
  return static_cast<UINT>(b->locks & 0xFF) | (b->flags & GMEM_DISCARDABLE);
}

// Finds a block by the start of its data; a pointer into the middle gives null.
HGLOBAL GlobalHandle(const void* pointer) {
  for (auto& [handle, b] : heap().blocks)
    if (b.data.get() == pointer) return reinterpret_cast<HGLOBAL>(handle);
  return nullptr;
}

DWORD GlobalCompact(DWORD) {
  auto& h = heap();
  std::uint64_t free = h.limit > h.used ? h.limit - h.used : 0;
  return static_cast<DWORD>(std::min<std::uint64_t>(free, 0xFFFFFFFFu));
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  // One local block can have at most 65535 bytes, but it draws on the same limit as the global
  // blocks.
  if (bytes > 0xFFFF) return nullptr;
  return allocate(flags, bytes, true);
}

HLOCAL LocalReAlloc(HLOCAL block, UINT bytes, UINT flags) {
  if (bytes > 0xFFFF) return nullptr;
  return reallocate(block, bytes, flags);
}

HLOCAL LocalFree(HLOCAL block) { return release(block); }
LPVOID LocalLock(HLOCAL block) { return lock(block); }
BOOL LocalUnlock(HLOCAL block) { return unlock(block); }

UINT LocalSize(HLOCAL block) {
  Block* b = find_block(block);
  return b ? static_cast<UINT>(b->size) : 0;
}

UINT LocalCompact(UINT) { return static_cast<UINT>(std::min<DWORD>(GlobalCompact(0), 0xFFFF)); }

DWORD GetFreeSpace(UINT) { return GlobalCompact(0); }
