#pragma once

// The application mix's decompression: data of three kinds (text, binary
// records, long runs) compressed once at set-up by an LZ compressor of our
// own, and its decoder run again and again: literal runs, matches that
// overlap what they copy, byte copies, branches nobody can predict. Each
// sequence is a token (the literals' length in its high four bits, the
// match's less four in its low four, 15 meaning more bytes follow), the
// literals, and the match's distance back in two bytes; the last sequence
// has literals only. Portable: no platform headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "mix_data.h"

namespace load::mix::lz {

// The data of `kind` (0 text, 1 binary records, 2 runs) from a start, as
// make_mix_table.py makes it: `bytes` long.
std::vector<std::uint8_t> Data(std::uint32_t kind, Rng& rng, std::size_t bytes);

// `data` compressed.
std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data);

// The decoder's room past the end of its output, for its 16-byte copies.
inline constexpr std::size_t kSlack = 32;
// Decodes `compressed` into `out` (its size the data's, kSlack more
// allocated behind it); the bytes written, or nothing where the stream is
// not one of ours (a length or a distance outside the data).
std::optional<std::size_t> Decompress(std::span<const std::uint8_t> compressed,
                                      std::span<std::uint8_t> out);

}  // namespace load::mix::lz
