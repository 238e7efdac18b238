#pragma once

// The light load: a small prime sieve, integer code in the first-level
// cache, which lets a core reach its highest boost clock. Each pass is
// checked against the table of primes worked out apart from it. Portable:
// no platform headers.

#include <memory>
#include <span>

#include "load.h"

namespace load {

// Upper bound of the prime sieve: one pass works on SieveLimit + 1 flags.
inline constexpr int SieveLimit = 200;

// One sieve of Eratosthenes over 0..SieveLimit in a freshly allocated table;
// afterwards exactly flag 1 and the flags of the primes are true.
std::unique_ptr<bool[]> Sieve();

// Whether a table of SieveLimit + 1 flags is what every pass must leave:
// flag 1 and the flags of the 46 primes up to SieveLimit set, nothing else.
bool IsSieveRight(std::span<const bool, SieveLimit + 1> flags);

// One pass of the load: a sieve, then the check of the table it left in
// memory. False when the table is wrong. Neither the sieve nor the check can
// be worked out by the compiler ahead of time: every pass computes and reads.
bool CheckedSievePass();

// The sieve as the kernel's shell runs it: vorlak1.exe and vorlak2.exe take
// their one argument, the duration.
class SieveLoad : public Load {
 public:
  std::variant<std::int32_t, kernel::ExitCode> Accept(
      std::span<const std::string> arguments) override;
  bool Pass() override { return CheckedSievePass(); }
};

}  // namespace load
