#pragma once

// What the memory load does to the words of its slice, in each vector set:
// a file per set (memory_sse2.cpp, memory_avx2.cpp, memory_avx512.cpp),
// each compiled for that set alone around one template (memory_set.h), and
// a table of them chosen once the set is known (memory.h). The sets' files
// include nothing but this, the words and the intrinsics: an inline function
// of the library, compiled there with a wider set, could be the copy the
// linker keeps for every caller.

#include <cstddef>
#include <cstdint>

#include "memory_words.h"

namespace load {

// Where an inversion stopped: the words [first, end) of the unit (a word,
// or a vector) that differed, all of them read into the copy and left as
// they were, and with them the words after it (before it, downward);
// first == end == count where none differs.
struct InvertStop {
  std::size_t first = 0;
  std::size_t end = 0;
};

struct MemoryOps {
  // Writes `count` words of `run` at `to`, past the caches.
  void (*write)(std::uint64_t* to, std::size_t count, const words::Run& run);
  // Reads `count` words at `from` once, each into `copy`, and compares them
  // with `run`'s: true where any differs.
  bool (*check)(const std::uint64_t* from, std::uint64_t* copy, std::size_t count,
                const words::Run& run);
  // Reads `count` words at `from` once, each into `copy`, compares them with
  // `run`'s and writes what it read at `to`, past the caches: true where any
  // differs.
  bool (*copy)(const std::uint64_t* from, std::uint64_t* to, std::uint64_t* copy, std::size_t count,
               const words::Run& run);
  // Word after word, upward or `down`ward: reads it (into `copy`), compares
  // it with `run`'s and writes its inverse in its place, past the caches,
  // up to the first unit that differs.
  InvertStop (*invert)(std::uint64_t* at, std::uint64_t* copy, std::size_t count,
                       const words::Run& run, bool down);
  // Lines `first` to `first + count - 1` of `walk`'s order: each read (its
  // words into `copy`), compared with the random words of `walk.key` turned
  // by `walk.readInvert`, and written again turned by `walk.writeInvert`.
  // The number of the first line that differs (it and the rest are left as
  // they are), or `first + count` where none does.
  std::size_t (*shuffled)(std::uint64_t* slice, std::uint64_t* copy, std::size_t first,
                          std::size_t count, const words::LineWalk& walk);
};

const MemoryOps& MemoryOpsSse2();
const MemoryOps& MemoryOpsAvx2();
const MemoryOps& MemoryOpsAvx512();

}  // namespace load
