// The FFT kernel: squares a large number again and again by checked FFT
// convolution, its data in the caches, for the minutes of its first
// argument ("-5"), in the set of its second where given ("avx2"), then
// ends; with "stoesse" last, in bursts. It never shows a window.

#include <windows.h>

#include "fft.h"
#include "main.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  load::FftLoad fft;
  return RunKernelProgram(fft);
}
