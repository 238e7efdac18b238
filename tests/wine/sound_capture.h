#pragma once

// What the launcher plays, captured: Wine's sound device writes to a file
// here (see asound-capture.conf), so a test hears what a user would.

#include <filesystem>
#include <vector>

namespace sound {

std::filesystem::path CaptureFile();
// Every byte played since the file was last removed; empty when none was.
std::vector<unsigned char> Captured();

}  // namespace sound
