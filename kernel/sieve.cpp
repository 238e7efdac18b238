#include "sieve.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace load {

namespace {

// From here on the compiler must take the table as it is in memory: it
// cannot know what the table holds (so it cannot work a sieve or a check out
// ahead of time) and it must have stored every flag the code set before.
void Opaque(const bool* table) {
#if defined(__GNUC__)
  asm volatile("" : : "r"(table) : "memory");
#else
#error "the load needs a compiler barrier for this compiler"
#endif
}

// The table every pass must leave, by trial division: worked out apart from
// the sieve, so that a fault of the sieve cannot agree with it.
constexpr std::array<bool, SieveLimit + 1> kPrimeTable = [] {
  std::array<bool, SieveLimit + 1> table{};
  table[1] = true;
  for (int n = 2; n <= SieveLimit; ++n) {
    bool prime = true;
    for (int d = 2; d * d <= n; ++d) prime = prime && n % d != 0;
    table.at(static_cast<std::size_t>(n)) = prime;
  }
  return table;
}();
static_assert(std::count(kPrimeTable.begin(), kPrimeTable.end(), true) == 47,
              "flag 1 and the 46 primes up to 200");

}  // namespace

std::unique_ptr<bool[]> Sieve() {
  constexpr std::size_t kLimit = SieveLimit;
  auto flags = std::make_unique<bool[]>(kLimit + 1);  // all false
  std::fill(flags.get() + 1, flags.get() + kLimit + 1, true);
  Opaque(flags.get());
  const auto k = static_cast<std::size_t>(std::lround(std::sqrt(double{kLimit})));
  for (std::size_t i = 2; i <= k; ++i) {
    if (!flags[i]) continue;
    for (std::size_t j = 2; j <= kLimit / i; ++j) flags[i * j] = false;
  }
  return flags;
}

bool IsSieveRight(std::span<const bool, SieveLimit + 1> flags) {
  // Byte by byte, as the memory holds them: a flag whose byte a fault made
  // neither 0 nor 1 is caught too. One pass over both tables, with no early
  // way out, which the compiler turns into a few wide compares.
  const auto* bytes = reinterpret_cast<const unsigned char*>(flags.data());
  unsigned char difference = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    difference |=
        static_cast<unsigned char>(bytes[i] ^ static_cast<unsigned char>(kPrimeTable.at(i)));
  }
  return difference == 0;
}

bool CheckedSievePass() {
  const auto table = Sieve();
  Opaque(table.get());
  return IsSieveRight(std::span<const bool, SieveLimit + 1>(table.get(), SieveLimit + 1));
}

std::variant<std::int32_t, kernel::ExitCode> SieveLoad::Accept(
    std::span<const std::string> arguments) {
  const auto minutes = DurationFromArguments(arguments);
  if (!minutes) return kernel::ExitCode::Refused;
  return *minutes;
}

}  // namespace load
