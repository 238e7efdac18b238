#pragma once

// One round of the heavy load in each vector set, each in a file of its own
// that is compiled for that set alone, so that no wider instruction leaks
// into code that runs on every x86-64 CPU. A round runs the set's chains
// (vector_table.h) from their start values for kSteps steps, in registers,
// and stores where each element ends in `end`, element e at end[e]: chain
// e / lanes, lane e % lanes. It returns how many elements it ran.
//
// These files include nothing but the intrinsics and the table: a template
// or inline function of the library, compiled here with a wider set, could
// be the copy the linker keeps for every caller.

namespace load {

// A set's chains: enough of them that each unit always has one whose last
// step is done (the latency of a step times the units that take one), and
// the constant vectors they add. Every set's registers hold them all.
struct RoundShape {
  int lanes;      // doubles a register
  int chains;     // registers that each carry a chain
  int constants;  // registers of constants: lanes * constants a whole number of periods
  [[nodiscard]] constexpr int Elements() const { return lanes * chains; }
};
// A multiply and an add a step wait for each other, so those sets take
// more chains; every set keeps them all, and its constants, in its 16 (32)
// registers.
inline constexpr RoundShape kSse2Round{2, 14, 2};
inline constexpr RoundShape kAvxRound{4, 14, 1};
inline constexpr RoundShape kAvx2Round{4, 14, 1};    // a fused multiply-add a step
inline constexpr RoundShape kAvx512Round{8, 16, 1};  // a fused multiply-add a step

int RoundSse2(double* end);
int RoundAvx(double* end);
int RoundAvx2(double* end);
int RoundAvx512(double* end);

}  // namespace load
