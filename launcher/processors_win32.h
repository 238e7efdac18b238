#pragma once

// This PC's processors, as Windows describes them.

#include "processors.h"

namespace processors {

Machine ThisMachine();

}  // namespace processors
