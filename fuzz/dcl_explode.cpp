// Fuzz target: explode on arbitrary bytes. It must end with a result, never
// overrun its buffers, and agree with the plain reference decoder: the same
// result, the same output when it succeeds, a prefix of it when it fails,
// and an end of the stream inside the input handed over.
// The first byte chooses how the input is sliced into read calls, and is
// what the work area holds before explode starts: callers hand it over as
// the allocator gives it, with anything in it.
#include <cstdint>
#include <cstdlib>

#include "tests/dcl/dcl_support.h"
#include "tests/dcl/slow_explode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned slice = data[0] < 128 ? 0 : data[0] - 127u;
  const dcltest::Bytes stream(data + 1, data + size);
  const dcltest::Result fast = dcltest::explode_bytes(stream, {slice}, static_cast<char>(data[0]));
  const dcltest::SlowResult slow = dcltest::slow_explode(stream);
  if (fast.code != slow.code) std::abort();
  if (fast.code == dcl::CMP_NO_ERROR && fast.out != slow.out) std::abort();
  if (fast.out.size() > slow.out.size() || !std::equal(fast.out.begin(), fast.out.end(), slow.out.begin()))
    std::abort();
  // The stream's end lies within what was handed over.
  if (fast.code == dcl::CMP_NO_ERROR && fast.end.unread > fast.fed) std::abort();
  return 0;
}
