// This PC's processor groups and cores, as Windows describes them.

#include "processors_win32.h"

#include <windows.h>
#include <cpuid.h>

#include <vector>

#include "hardware_errors.h"

namespace processors {

namespace {

// The records Windows gives for one kind of relation, walked one by one.
template <typename Visit>
bool ForEachRelation(LOGICAL_PROCESSOR_RELATIONSHIP relation, Visit visit) {
  DWORD length = 0;
  ::GetLogicalProcessorInformationEx(relation, nullptr, &length);
  if (length == 0) return false;
  std::vector<char> buffer(length);
  auto* const first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
  if (::GetLogicalProcessorInformationEx(relation, first, &length) == FALSE) return false;
  for (DWORD offset = 0; offset < length;) {
    const auto& info =
        *reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + offset);
    if (info.Size == 0) break;
    if (info.Relationship == relation) visit(info);
    offset += info.Size;
  }
  return true;
}

}  // namespace

Machine ThisMachine() {
  Machine machine;
  const bool grouped = ForEachRelation(RelationGroup, [&](const auto& info) {
    for (WORD group = 0; group < info.Group.ActiveGroupCount; ++group) {
      machine.groups.push_back(info.Group.GroupInfo[group].ActiveProcessorMask);
    }
  });
  if (!grouped || machine.groups.empty()) {
    // Every Windows this runs on answers the above; one group of what the
    // process may use is the least that is surely right.
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    machine.groups = {system.dwActiveProcessorMask};
  }
  ForEachRelation(RelationProcessorCore, [&](const auto& info) {
    // A core lies in one group.
    machine.cores.push_back({info.Processor.GroupMask[0].Group, info.Processor.GroupMask[0].Mask});
  });
  // Each cache of the last level once, as Windows lists it, and each of
  // levels 1 to 3 with the CPUs it serves; where it lists none (Wine
  // without the kernel's cache files), as CPUID describes them.
  const auto cpuid = [](std::uint32_t leaf, std::uint32_t subleaf) {
    std::array<std::uint32_t, 4> r{};
    __cpuid_count(leaf, subleaf, r[0], r[1], r[2], r[3]);
    return r;
  };
  BYTE level = 0;
  ForEachRelation(RelationCache, [&](const auto& info) {
    if (info.Cache.Type == CacheInstruction) return;
    if (info.Cache.Level > level) {
      level = info.Cache.Level;
      machine.lastLevelCacheBytes = 0;
    }
    if (info.Cache.Level == level) machine.lastLevelCacheBytes += info.Cache.CacheSize;
    if (info.Cache.Level >= 1 && info.Cache.Level <= 3) {
      machine.caches.push_back({info.Cache.Level, info.Cache.CacheSize, info.Cache.GroupMask.Group,
                                info.Cache.GroupMask.Mask});
    }
  });
  if (machine.lastLevelCacheBytes == 0) {
    machine.lastLevelCacheBytes = LastLevelCacheFromCpuid(cpuid, EveryLogicalCpu(machine).size());
  }
  if (machine.caches.empty()) {
    machine.caches = CachesFromCpuid(machine, cpucaches::FromCpuid(cpuid));
  }
  return machine;
}

run::MemoryStatus RamNow() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (::GlobalMemoryStatusEx(&status) == FALSE) return {};
  return {status.ullAvailPhys, status.ullTotalPhys};
}

std::vector<std::uint32_t> ApicIds(const Machine& machine) {
  // This thread visits each CPU in turn: Windows moves it there as its
  // affinity leaves it no other.
  const HANDLE thread = ::GetCurrentThread();
  GROUP_AFFINITY previous{};
  if (::GetThreadGroupAffinity(thread, &previous) == FALSE) return {};
  std::vector<std::uint32_t> ids;
  for (const LogicalCpu& cpu : EveryLogicalCpu(machine)) {
    GROUP_AFFINITY only{};
    only.Group = cpu.group;
    only.Mask = KAFFINITY{1} << cpu.number;
    if (::SetThreadGroupAffinity(thread, &only, nullptr) == FALSE) break;
    if (ids.size() < cpu.index) ids.resize(cpu.index);
    ids.push_back(hwerrors::ApicIdFromCpuid([](std::uint32_t leaf, std::uint32_t subleaf) {
      std::array<std::uint32_t, 4> r{};
      __cpuid_count(leaf, subleaf, r[0], r[1], r[2], r[3]);
      return r;
    }));
  }
  ::SetThreadGroupAffinity(thread, &previous, nullptr);
  return ids;
}

std::vector<std::uint32_t> ThisPc::ApicIds() {
  if (!apicIds_) apicIds_ = processors::ApicIds(machine_);
  return *apicIds_;
}

}  // namespace processors
