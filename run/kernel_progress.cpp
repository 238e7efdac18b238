#include "kernel_progress.h"

namespace run {

std::optional<KernelProgress> ProgressFrom(const kernel::Channel& channel) {
  const kernel::ChannelHead& head = channel.head;
  if (kernel::Read(head.attached) == 0) return std::nullopt;
  KernelProgress progress{kernel::Read(head.passes),   kernel::Read(head.flopsPerPass),
                          kernel::Read(head.clockKHz), kernel::Read(head.clockReadings),
                          kernel::Read(head.flops),    kernel::Read(head.loading) == 0};
  switch (static_cast<kernel::ChannelPart>(kernel::Read(head.part))) {
    case kernel::ChannelPart::Memory:
      progress.load = ReadMemoryChannel(channel.memory);
      break;
    case kernel::ChannelPart::Fft:
      progress.load = ReadFftChannel(channel.fft);
      break;
    case kernel::ChannelPart::Mix:
      progress.load = ReadMixChannel(channel.mix);
      break;
    case kernel::ChannelPart::None:
      break;
  }
  return progress;
}

}  // namespace run
