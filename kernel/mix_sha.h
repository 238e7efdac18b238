#pragma once

// The application mix's SHA-256: by the SHA instructions where the CPU has
// them, a sample hashed again by scalar code that must agree; else by
// scalar code, the sample hashed again by scalar code of another shape
// (the message schedule worked out ahead, or as the rounds go). Portable
// but for mix_sha_ni.cpp.

#include <cstddef>
#include <cstdint>

namespace load::mix::sha {

// The eight words of the state after `blocks` blocks of 64 bytes more.
using Blocks = void (*)(std::uint32_t state[8], const std::uint8_t* data, std::size_t blocks);
void BlocksScheduled(std::uint32_t state[8], const std::uint8_t* data, std::size_t blocks);
void BlocksRolling(std::uint32_t state[8], const std::uint8_t* data, std::size_t blocks);
void BlocksNi(std::uint32_t state[8], const std::uint8_t* data, std::size_t blocks);

// The round constants.
extern const std::uint32_t kRound[64];

// SHA-256 of a message, the 32 bytes of its hash.
void Hash(Blocks blocks, const std::uint8_t* data, std::size_t n, std::uint8_t hash[32]);

}  // namespace load::mix::sha
