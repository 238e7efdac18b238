#pragma once

// How a load kernel ended, as its exit code tells the launcher that started
// it. Portable: no platform headers.

#include <cstdint>

namespace kernel {

enum class ExitCode : std::uint32_t {
  TimeUp = 0,       // it loaded for its whole time, and every pass was right
  Aborted = 1,      // the launcher ended it (Abbruch, or a failed run)
  Refused = 2,      // its command line was not what it takes
  WrongResult = 3,  // a pass computed a wrong result: the processor erred under load
  // The vector kernel was asked for a set that this CPU, or Windows, cannot run.
  SetNotSupported = 4,
  // The kernel could not have the memory it needs: the memory kernel its
  // slice, the FFT kernel the data of its lengths.
  NoMemory = 5,
};

}  // namespace kernel
