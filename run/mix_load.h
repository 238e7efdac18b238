#pragma once

// The application mix in a run: what its kernels tell (the way that runs
// now, the ways that ran, how often they switched parts, a wrong result
// and the check that found it), what the window and the log say of it, and
// a wrong result as the user reads it. Its part of a run is made by
// MixPart (load_part.h). Portable: no platform headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "KernelChannel.h"
#include "MixWays.h"
#include "run_failure.h"

namespace run {

// A wrong result as the kernel told it: the way, the check, the part's size
// there (words, bytes or points), and what was found where what was expected.
struct MixFault {
  mixway::Way way = mixway::Way::Lz;
  mixway::Check check = mixway::Check::Known;
  std::uint32_t size = 0;
  std::uint64_t found = 0;
  std::uint64_t expected = 0;
};

// What a kernel of the mix tells beyond what every kernel tells.
struct MixProgress {
  std::optional<mixway::Way> now;
  std::uint32_t ran = 0;  // a bit per way (mixway::Way)
  std::uint64_t switches = 0;
  std::optional<MixFault> fault = {};
};
// As its part of the channel holds it; a way or check out of range is none.
MixProgress ReadMixChannel(const kernel::MixChannel& channel);

// The parts among the ways of `ran`, in the parts' order: "Übertragsketten,
// AES und CRC32C"; empty where none.
std::wstring MixParts(std::uint32_t ran);

// `kernel` (as KernelName names it) found `fault` `elapsedMs` into the run:
// "… hat nach 12:04 ein falsches Ergebnis erhalten, im Teil „AES (VAES, 512
// Bit)“: …"
RunFailure MixFaultFailure(std::wstring_view kernel, std::uint32_t elapsedMs,
                           const MixFault& fault);

}  // namespace run
