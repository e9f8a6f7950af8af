// Global and local memory blocks over the program's heap.
#include <cstring>

#include "tests/win/support.h"

namespace wintest {
namespace {

using WinMemory = WinTest;  // the fixture's heap holds 64 KB

// The sizes are chosen to fill the heap exactly: 61440 + 4096 = 65536. One byte more than the
// rest, 4097, must already fail.
TEST_F(WinMemory, AllocationsFailBeyondTheHeap) {
  EXPECT_EQ(GlobalCompact(0), 65536u);
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 61440);
  ASSERT_TRUE(a);
  EXPECT_EQ(GlobalCompact(0), 4096u) << "the largest block that could still be had";
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 4097), nullptr);
  // This block takes the last 4096 bytes, so the one-byte request below finds nothing left.
  HLOCAL l = LocalAlloc(LMEM_FIXED, 4096);
  EXPECT_TRUE(l) << "local blocks come out of the same heap";
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 1), nullptr);
  EXPECT_EQ(LocalFree(l), nullptr);
  EXPECT_EQ(GlobalFree(a), nullptr);
  EXPECT_EQ(GlobalCompact(0), 65536u);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 70000), nullptr) << "local blocks stay below 64K";
}

TEST_F(WinMemory, MovableBlocksLockAndReallocate) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_TRUE(h);
  EXPECT_EQ(GlobalSize(h), 100u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_TRUE(p);
  EXPECT_EQ(p[99], 0) << "GMEM_ZEROINIT";
  // Filling with 7 tells the old bytes from new ones: after growing to 200, byte 99 must still
  // hold 7 and byte 150 must be zero.
  std::memset(p, 7, 100);
  // The low byte of the flags is the lock count, here one from the single GlobalLock.
  EXPECT_EQ(GlobalFlags(h) & 0xFF, 1u);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_FALSE(GlobalUnlock(h));
  h = GlobalReAlloc(h, 200, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_TRUE(h);
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(p[99], 7);
  EXPECT_EQ(p[150], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 70000, GMEM_MOVEABLE), nullptr) << "over the heap";
  EXPECT_EQ(GlobalSize(h), 200u) << "the block is kept when growing fails";
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr) << "a freed handle";
  // GlobalFree returns null on success and the handle itself on failure, so a second free gives h
  // back.
  EXPECT_EQ(GlobalFree(h), h);

  HGLOBAL fixed = GlobalAlloc(GPTR, 8);
  EXPECT_EQ(GlobalLock(fixed), fixed) << "a fixed block's handle is its address";
  GlobalFree(fixed);
}

}  // namespace
}  // namespace wintest
