#pragma once

// The heavy load's round, written once for every vector set and compiled
// into each set's file with that set's instructions. Included only by those
// files: the anonymous namespace gives each file its own copy, so the
// linker can never hand one set's code to another.

#include "vector_rounds.h"
#include "vector_table.h"

namespace load {
namespace {  // NOLINT(cert-dcl59-cpp): each set's file must keep its own copy

// Runs the chains of `Shape`, chain i adding constant vector i % constants,
// so that element e (chain e / lanes, lane e % lanes) adds
// table::kConstant[e % table::kConstants] (the constants repeat). `step` is one step of a chain:
// x * x + c, fused or not. The chains live in registers for the whole
// round; only its start and end touch memory.
template <typename Vector, RoundShape Shape, typename Load, typename Store, typename Step>
int RunRound(double* end, Load load, Store store, Step step) {
  constexpr int Lanes = Shape.lanes;
  constexpr int Chains = Shape.chains;
  constexpr int Constants = Shape.constants;
  static_assert(Chains > 0 && Constants > 0);
  static_assert(Shape.Elements() <= table::kElements);
  // Chain i adds vector i % Constants, which holds the constants of its
  // lanes: a whole number of periods, so element e adds kConstant[e % kConstants].
  static_assert((Constants * Lanes) % table::kConstantPeriod == 0);
  static_assert(Constants * Lanes <= table::kConstants);
  const double* start = table::kStart;
  const double* constant = table::kConstant;
  // The compiler may not work the chains out ahead of time from the
  // constant table: it must take what memory holds.
  asm volatile("" : "+r"(start), "+r"(constant) : : "memory");
  Vector c[static_cast<unsigned>(Constants)];
  Vector x[static_cast<unsigned>(Chains)];
#pragma GCC unroll 16
  for (int i = 0; i < Constants; ++i) c[i] = load(constant + i * Lanes);
#pragma GCC unroll 16
  for (int i = 0; i < Chains; ++i) x[i] = load(start + i * Lanes);
  for (int s = 0; s < table::kSteps; ++s) {
#pragma GCC unroll 16
    for (int i = 0; i < Chains; ++i) x[i] = step(x[i], c[i % Constants]);
  }
#pragma GCC unroll 16
  for (int i = 0; i < Chains; ++i) store(end + i * Lanes, x[i]);
  return Chains * Lanes;
}

}  // namespace
}  // namespace load
