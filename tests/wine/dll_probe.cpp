// The planting test's control: a program that loads the DLLs named on its
// command line the careless way (by name, with the default search order,
// which looks in the program's own folder first). Beside planted DLLs it
// must load them, or the test's planting would prove nothing.

#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  int missing = 0;
  for (int i = 1; i < argc; ++i) {
    if (::LoadLibraryW(argv[i]) == nullptr) ++missing;
  }
  return missing;
}
