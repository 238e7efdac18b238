#pragma once

// Who this PC is, as Windows and the firmware say it, for the run's result:
// the processor's vendor, signature and microcode from the registry, the
// SMBIOS table, Windows' version and build, the computer's name. Nothing is
// guessed: what they do not say stays nothing.

#include <string>

#include "report_page.h"

report::Machine DescribeMachine();

// Windows as the report names it, as it says it of itself, not as it tells
// a program it thinks older: "Windows 10.0 (Build 19045)".
std::wstring WindowsName();
