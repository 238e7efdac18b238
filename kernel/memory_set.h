#pragma once

// The memory load's work on its words, written once for every vector set
// and compiled into each set's file with that set's instructions. Included
// only by those files: the anonymous namespace gives each file its own
// copy, so the linker can never hand one set's code to another.
//
// `V` is the set's vector of 64-bit lanes: its type T, its lanes K, and
// Load (aligned), LoadU, StoreU, Stream (past the caches, aligned), Set1,
// Lanes (lane l holding l * step), Xor, Or, Add, Mul32 (each lane's low 32
// bits multiplied into 64), Shl<n>, Shr<n> and IsZero.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "memory_ops.h"
#include "memory_words.h"

namespace load {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): each set's file keeps its own copy

template <typename V>
typename V::T ScrambleV(typename V::T x) {
  typename V::T h = V::Xor(V::Mul32(x, V::Set1(words::kLowFactor)),
                           V::Mul32(V::template Shr<32>(x), V::Set1(words::kHighFactor)));
  h = V::Xor(h, V::template Shr<32>(h));
  return V::Add(h, V::template Shl<7>(h));
}

// A run's words a vector at a time, from word `j` on, upward (`step` 1) or
// downward (`step` -1), one vector a call.
template <typename V>
class TableWords {
 public:
  TableWords(const words::Run& run, std::size_t j, int step)
      : at_(run.table + j), key_(V::Set1(run.key)), step_(step * static_cast<int>(V::K)) {}
  typename V::T Next() {
    const typename V::T word = V::Xor(V::LoadU(at_), key_);
    at_ += step_;
    return word;
  }

 private:
  const std::uint64_t* at_;
  typename V::T key_;
  std::ptrdiff_t step_;
};

template <typename V>
class RandomWords {
 public:
  RandomWords(const words::Run& run, std::size_t j, int step)
      : counter_(
            V::Add(V::Set1(run.key + (run.index + j) * words::kStride), V::Lanes(words::kStride))),
        step_(V::Set1(static_cast<std::uint64_t>(step) * V::K * words::kStride)),
        invert_(V::Set1(run.invert)) {}
  typename V::T Next() {
    const typename V::T word = V::Xor(ScrambleV<V>(counter_), invert_);
    counter_ = V::Add(counter_, step_);
    return word;
  }

 private:
  typename V::T counter_;
  typename V::T step_;
  typename V::T invert_;
};

template <typename V>
bool Aligned(const std::uint64_t* p) {
  return (reinterpret_cast<std::uintptr_t>(p) % (V::K * sizeof(std::uint64_t))) == 0;
}

// The first word where `p` lies on a vector's bounds, at most `count`.
template <typename V>
std::size_t AlignedFrom(const std::uint64_t* p, std::size_t count) {
  std::size_t j = 0;
  while (j < count && !Aligned<V>(p + j)) ++j;
  return j;
}

void StreamWord(std::uint64_t* to, std::uint64_t word) {
  _mm_stream_si64(reinterpret_cast<long long*>(to), static_cast<long long>(word));
}

// Each loop below is written for one kind of words (Words) and called for
// the run's kind, with its pointers and counts in locals of its own, so
// that the compiler keeps them in registers across the stores.

template <typename V, typename Words>
void WriteWords(std::uint64_t* __restrict to, std::size_t count, const words::Run& run) {
  const std::size_t begin = AlignedFrom<V>(to, count);
  for (std::size_t j = 0; j < begin; ++j) StreamWord(to + j, words::WordOf(run, j));
  Words next(run, begin, 1);
  std::size_t j = begin;
  for (; j + V::K <= count; j += V::K) V::Stream(to + j, next.Next());
  for (; j < count; ++j) StreamWord(to + j, words::WordOf(run, j));
}

template <typename V>
void Write(std::uint64_t* to, std::size_t count, const words::Run& run) {
  if (run.kind == words::Run::Kind::Table) {
    WriteWords<V, TableWords<V>>(to, count, run);
  } else {
    WriteWords<V, RandomWords<V>>(to, count, run);
  }
}

// Reads, keeps what it read in `copy`, compares; where `Copying`, also
// writes what it read at `to`. The whole run without a branch a word.
template <typename V, typename Words, bool Copying>
bool CheckWords(const std::uint64_t* __restrict from, std::uint64_t* __restrict to,
                std::uint64_t* __restrict copy, std::size_t count, const words::Run& run) {
  // Aligned where it is written, or else where it is read.
  const std::size_t begin = AlignedFrom<V>(Copying ? to : from, count);
  std::uint64_t differs = 0;
  for (std::size_t j = 0; j < begin; ++j) {
    copy[j] = from[j];
    differs |= copy[j] ^ words::WordOf(run, j);
    if (Copying) StreamWord(to + j, copy[j]);
  }
  Words next(run, begin, 1);
  typename V::T wrong = V::Set1(0);
  std::size_t j = begin;
  for (; j + V::K <= count; j += V::K) {
    const typename V::T read = V::LoadU(from + j);
    V::StoreU(copy + j, read);
    wrong = V::Or(wrong, V::Xor(read, next.Next()));
    if (Copying) V::Stream(to + j, read);
  }
  for (; j < count; ++j) {
    copy[j] = from[j];
    differs |= copy[j] ^ words::WordOf(run, j);
    if (Copying) StreamWord(to + j, copy[j]);
  }
  return differs != 0 || !V::IsZero(wrong);
}

template <typename V>
bool Check(const std::uint64_t* from, std::uint64_t* copy, std::size_t count,
           const words::Run& run) {
  if (run.kind == words::Run::Kind::Table) {
    return CheckWords<V, TableWords<V>, false>(from, nullptr, copy, count, run);
  }
  return CheckWords<V, RandomWords<V>, false>(from, nullptr, copy, count, run);
}

template <typename V>
bool Copy(const std::uint64_t* from, std::uint64_t* to, std::uint64_t* copy, std::size_t count,
          const words::Run& run) {
  if (run.kind == words::Run::Kind::Table) {
    return CheckWords<V, TableWords<V>, true>(from, to, copy, count, run);
  }
  return CheckWords<V, RandomWords<V>, true>(from, to, copy, count, run);
}

// The first word (or the first of a vector) that differs is left as it
// was read, and with it the words after it (before it, downward).
template <typename V, typename Words>
InvertStop InvertWords(std::uint64_t* __restrict at, std::uint64_t* __restrict copy,
                       std::size_t count, const words::Run& run, bool down) {
  const std::size_t begin = AlignedFrom<V>(at, count);
  const std::size_t end = begin + (count - begin) / V::K * V::K;
  const auto scalar = [at, copy, &run](std::size_t j) {
    copy[j] = at[j];
    const std::uint64_t word = words::WordOf(run, j);
    if (copy[j] != word) return false;
    StreamWord(at + j, ~word);
    return true;
  };
  const typename V::T ones = V::Set1(~std::uint64_t{0});
  const auto vector = [at, copy, ones](std::size_t j, Words& next) {
    const typename V::T read = V::Load(at + j);
    V::StoreU(copy + j, read);
    const typename V::T word = next.Next();
    if (!V::IsZero(V::Xor(read, word))) return false;
    V::Stream(at + j, V::Xor(word, ones));
    return true;
  };
  if (!down) {
    for (std::size_t j = 0; j < begin; ++j) {
      if (!scalar(j)) return {j, j + 1};
    }
    Words next(run, begin, 1);
    for (std::size_t j = begin; j < end; j += V::K) {
      if (!vector(j, next)) return {j, j + V::K};
    }
    for (std::size_t j = end; j < count; ++j) {
      if (!scalar(j)) return {j, j + 1};
    }
    return {count, count};
  }
  for (std::size_t j = count; j > end; --j) {
    if (!scalar(j - 1)) return {j - 1, j};
  }
  if (end > begin) {
    Words next(run, end - V::K, -1);
    for (std::size_t j = end; j > begin; j -= V::K) {
      if (!vector(j - V::K, next)) return {j - V::K, j};
    }
  }
  for (std::size_t j = begin; j > 0; --j) {
    if (!scalar(j - 1)) return {j - 1, j};
  }
  return {count, count};
}

template <typename V>
InvertStop Invert(std::uint64_t* at, std::uint64_t* copy, std::size_t count, const words::Run& run,
                  bool down) {
  if (run.kind == words::Run::Kind::Table) {
    return InvertWords<V, TableWords<V>>(at, copy, count, run, down);
  }
  return InvertWords<V, RandomWords<V>>(at, copy, count, run, down);
}

template <typename V>
std::size_t Shuffled(std::uint64_t* slice, std::uint64_t* copy, std::size_t first,
                     std::size_t count, const words::LineWalk& walk) {
  static_assert(words::kLineWords % V::K == 0);
  constexpr std::size_t kVectors = words::kLineWords / V::K;
  const typename V::T lanes = V::Lanes(words::kStride);
  const typename V::T step = V::Set1(V::K * words::kStride);
  const typename V::T readInvert = V::Set1(walk.readInvert);
  const typename V::T turn = V::Set1(walk.readInvert ^ walk.writeInvert);
  for (std::size_t i = first; i < first + count; ++i) {
    std::uint64_t* line = slice + words::SliceLineAt(walk, i) * words::kLineWords;
    typename V::T counter = V::Add(
        V::Set1(walk.key + static_cast<std::uint64_t>(line - slice) * words::kStride), lanes);
    typename V::T read[kVectors];
    typename V::T expected[kVectors];
    typename V::T wrong = V::Set1(0);
    for (std::size_t v = 0; v < kVectors; ++v) {
      read[v] = V::LoadU(line + v * V::K);
      expected[v] = V::Xor(ScrambleV<V>(counter), readInvert);
      counter = V::Add(counter, step);
      wrong = V::Or(wrong, V::Xor(read[v], expected[v]));
    }
    if (!V::IsZero(wrong)) {
      for (std::size_t v = 0; v < kVectors; ++v) V::StoreU(copy + v * V::K, read[v]);
      return i;
    }
    for (std::size_t v = 0; v < kVectors; ++v)
      V::StoreU(line + v * V::K, V::Xor(expected[v], turn));
  }
  return first + count;
}

template <typename V>
constexpr MemoryOps kOps{&Write<V>, &Check<V>, &Copy<V>, &Invert<V>, &Shuffled<V>};

}  // namespace
}  // namespace load
