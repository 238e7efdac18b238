#include "run_ports.h"

#include <algorithm>

namespace run {

RunShape ShapeOf(const RunPlan& plan, std::int32_t minutes, bool loadChanges) {
  RunShape shape{plan.mode, minutes, 0, {}, plan.load, loadChanges};
  shape.around = plan.around;
  for (const Stage& stage : plan.stages) {
    shape.cpus = std::max(shape.cpus, stage.kernels.size());
    if (stage.core) shape.cores.push_back(*stage.core);
  }
  return shape;
}

KernelReadings ReadKernels(Kernels& kernels, const KernelList& started) {
  KernelReadings readings;
  for (const Kernel kernel : started) {
    readings.exitCodes.push_back(kernels.ExitCode(kernel));
    readings.cpuTimes.push_back(kernels.CpuTimeMs(kernel));
  }
  return readings;
}

}  // namespace run
