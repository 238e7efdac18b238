// The application mix: carry chains, AES, CRC32C, SHA-256, decompression,
// gathers and an integer transform in random turns of a few milliseconds,
// every result checked, for the minutes of its first argument ("-5"), in
// the widest set of its second where given ("avx2"), then ends; with
// "stoesse" last, in bursts. It never shows a window.

#include <windows.h>

#include "main.h"
#include "mix.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  load::MixLoad mix;
  return RunKernelProgram(mix);
}
