// The reference encoder: the cheapest stream this format allows for a given
// input, found by an exhaustive search (every match at every position, every
// length at its nearest distance) and a shortest path over the whole input in
// exact bits. Far too slow and too big for the library; it only tells the
// benchmark how close the library's encoder comes to the format's limit.
#pragma once

#include <vector>

namespace reference {

// Binary mode, dictionary of 1024, 2048 or 4096 bytes; returns the whole stream.
std::vector<unsigned char> optimal_implode(const std::vector<unsigned char>& data, unsigned dsize);

}  // namespace reference
