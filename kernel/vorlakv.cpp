// The vector kernel: keeps one logical CPU's vector units busy with checked
// fused multiply-adds for the minutes of its first argument ("-5"), in the
// set of its second ("avx2"), then ends; with "stoesse" last, in bursts. It
// never shows a window.

#include <windows.h>

#include "main.h"
#include "vector.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  load::VectorLoad vector;
  return RunKernelProgram(vector);
}
