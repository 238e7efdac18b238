#pragma once

// The application mix's AES: AES-128 in CTR mode over buffers, by AES-NI,
// by VAES on 256- and on 512-bit registers, or by tables in scalar code,
// and each result checked a second way: a sample of blocks encrypted by
// scalar code apart from the unit that did the work (a unit that errs in
// the same way each time would decrypt what it wrongly encrypted), and a
// sample decrypted with AESDEC back to its counter. Portable but for the
// files of each set.

#include <cstddef>
#include <cstdint>

namespace load::mix::aes {

// The round keys of a key, for encryption.
struct Keys {
  alignas(16) std::uint8_t round[11][16];
};
Keys Expand(const std::uint8_t key[16]);

// out[i] = in[i] ^ E(counter block i) for `blocks` blocks, the counter
// block being `nonce` then `first + i`, each a little-endian 64-bit word.
using Ctr = void (*)(const Keys& keys, std::uint64_t nonce, std::uint64_t first,
                     const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
void CtrTables(const Keys& keys, std::uint64_t nonce, std::uint64_t first, const std::uint8_t* in,
               std::uint8_t* out, std::size_t blocks);
void CtrNi(const Keys& keys, std::uint64_t nonce, std::uint64_t first, const std::uint8_t* in,
           std::uint8_t* out, std::size_t blocks);
void CtrVaes256(const Keys& keys, std::uint64_t nonce, std::uint64_t first, const std::uint8_t* in,
                std::uint8_t* out, std::size_t blocks);
void CtrVaes512(const Keys& keys, std::uint64_t nonce, std::uint64_t first, const std::uint8_t* in,
                std::uint8_t* out, std::size_t blocks);

// One block encrypted by tables (the T-tables of scalar code), and by the
// bytes alone (the S-box and doubling in GF(2^8), no tables of rounds).
void EncryptTables(const Keys& keys, const std::uint8_t in[16], std::uint8_t out[16]);
void EncryptBytes(const Keys& keys, const std::uint8_t in[16], std::uint8_t out[16]);
// `count` blocks decrypted by AESDEC, the round keys turned by AESIMC.
void DecryptNi(const Keys& keys, const std::uint8_t* in, std::uint8_t* out, std::size_t count);

}  // namespace load::mix::aes
