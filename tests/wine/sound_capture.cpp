#include "sound_capture.h"

#include <fstream>
#include <iterator>

#include "text.h"

namespace sound {

std::filesystem::path CaptureFile() { return L"Z:" + ui::Widen(CALORIX_SOUND_CAPTURE); }

std::vector<unsigned char> Captured() {
  std::ifstream in(CaptureFile(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace sound
