// The limit for the kernel's loop: sieve passes per second in a tight loop
// with no event checks at all. Usage: sieve_rate [seconds]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sieve.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  unsigned long long passes = 0;
  unsigned long long primes = 0;  // reading the tables keeps the passes alive
  do {
    for (int i = 0; i < 1024; ++i, ++passes) primes += load::Sieve()[199] ? 1U : 0U;
  } while (Clock::now() < end);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%.0f passes/s (%llu passes in %.2f s, check %llu)\n",
              static_cast<double>(passes) / elapsed, passes, elapsed, primes);
  return 0;
}
