#pragma once

// This PC's processors and its RAM, as Windows describes them.

#include <cstdint>
#include <optional>
#include <vector>

#include "memory_plan.h"
#include "processors.h"
#include "run_ports.h"

namespace processors {

Machine ThisMachine();

// The RAM free and in all, now.
run::MemoryStatus RamNow();

// Each logical CPU's APIC ID, by its index, read on the CPU itself.
std::vector<std::uint32_t> ApicIds(const Machine& machine);

// This PC as a run sees it: its processors, read once; its RAM, read when
// asked; each CPU's APIC ID, read at the first run that asks.
class ThisPc final : public run::Pc {
 public:
  ThisPc() : machine_(ThisMachine()) {}
  [[nodiscard]] const Machine& Description() const { return machine_; }

  Machine Processors() override { return machine_; }
  run::MemoryStatus RamNow() override { return processors::RamNow(); }
  std::vector<std::uint32_t> ApicIds() override;

 private:
  const Machine machine_;
  std::optional<std::vector<std::uint32_t>> apicIds_;
};

}  // namespace processors
