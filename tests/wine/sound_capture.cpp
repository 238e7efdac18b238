#include "sound_capture.h"

#include <fstream>
#include <iterator>

#include "harness.h"

namespace sound {

// The Unix path the desktop's sound device writes to, as Wine's Z: drive
// shows it.
std::filesystem::path CaptureFile() {
  return L"Z:" + harness::Environment(L"CALORIX_SOUND_CAPTURE");
}

std::vector<unsigned char> Captured() {
  std::ifstream in(CaptureFile(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace sound
