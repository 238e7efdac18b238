// The load kernel: keeps one logical CPU busy for the number of minutes given
// as its argument ("-15"), then ends; with "stoesse" after it, in bursts
// (bursts.h). It never shows a window.

#include <windows.h>

#include "main.h"
#include "sieve.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  load::SieveLoad sieve;
  return RunKernelProgram(sieve);
}
