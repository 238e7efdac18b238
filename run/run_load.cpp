#include "run_load.h"

#include <charconv>
#include <iterator>
#include <utility>

#include "memory_plan.h"

namespace run {

namespace {

template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};

std::string Ascii(std::string_view text) { return std::string(text); }

}  // namespace

bool SameLoad(const Load& a, const Load& b) { return a.index() == b.index(); }

std::optional<vectorset::Set> SetOf(const Load& load) {
  return std::visit(Overloaded{[](const SieveLoad&) { return std::optional<vectorset::Set>(); },
                               [](const auto& other) { return other.set; }},
                    load);
}

namespace {

// `load` in the set `asked` names, or in the widest `cpu` runs.
Load OnCpu(const Load& load, const vectorset::CpuReadings& cpu) {
  const auto widest = [](std::optional<vectorset::Set> set) {
    return set.value_or(vectorset::Set::Sse2);
  };
  return std::visit(
      Overloaded{[](const SieveLoad& sieve) -> Load { return sieve; },
                 [&](const VectorLoad& vector) -> Load {
                   return VectorLoad{
                       widest(vectorset::Widest(cpu, vector.set.value_or(vectorset::Set::Avx512)))};
                 },
                 [&](const FftLoad& fft) -> Load {
                   return FftLoad{fft.set ? fft.set : widest(vectorset::WidestFftSet(cpu))};
                 },
                 [&](const MemoryLoad& memory) -> Load {
                   MemoryLoad here = memory;
                   if (!here.set) here.set = widest(vectorset::WidestMemorySet(cpu));
                   return here;
                 },
                 [&](const MixLoad& mix) -> Load {
                   return MixLoad{mix.set ? mix.set : widest(vectorset::WidestMixSet(cpu))};
                 }},
      load);
}

template <std::size_t... Index>
std::vector<Load> EveryLoad(std::index_sequence<Index...> /*alternatives*/) {
  return {Load(std::in_place_index<Index>)...};
}

}  // namespace

LoadsHere::LoadsHere(const vectorset::CpuReadings& cpu, const Load& asked) {
  for (const Load& load : EveryLoad(std::make_index_sequence<std::variant_size_v<Load>>())) {
    loads_.push_back(OnCpu(SameLoad(load, asked) ? asked : load, cpu));
  }
}

Load LoadsHere::Of(const Load& kind) const {
  Load load = loads_[kind.index()];
  // The memory load alone, or under load heated by the vector load as this
  // PC runs it, as the kind asks.
  if (const auto* memory = std::get_if<MemoryLoad>(&kind)) {
    auto& here = std::get<MemoryLoad>(load);
    here.underLoad = memory->underLoad;
    here.heat = memory->underLoad ? SetOf(loads_[Load(VectorLoad{}).index()]) : std::nullopt;
  }
  return load;
}

std::wstring LoadName(const Load& load) {
  const auto setName = [](const std::optional<vectorset::Set>& set) {
    return set ? std::wstring(vectorset::DisplayName(*set)) : std::wstring();
  };
  return std::visit(
      Overloaded{[](const SieveLoad&) { return std::wstring(); },
                 [&](const VectorLoad& vector) { return setName(vector.set); },
                 [&](const FftLoad& fft) { return L"FFT (" + setName(fft.set) + L")"; },
                 [&](const MemoryLoad& memory) {
                   std::wstring name =
                       memory.underLoad ? L"Arbeitsspeicher unter Last" : L"Arbeitsspeicher";
                   if (memory.bytes) name += L" " + Gigabytes(*memory.bytes);
                   if (memory.set) name += L", " + setName(memory.set);
                   return name;
                 },
                 [&](const MixLoad& mix) {
                   return mix.set ? L"Anwendungsmix (" + setName(mix.set) + L")"
                                  : std::wstring(L"Anwendungsmix");
                 }},
      load);
}

std::wstring ListName(const Load& load) {
  return std::holds_alternative<MixLoad>(load) ? L"Anwendungsmix" : LoadName(load);
}

std::string_view KindName(const Load& load) {
  static constexpr std::string_view kNames[] = {"sieve", "vector", "fft", "memory", "mix"};
  static_assert(std::size(kNames) == std::variant_size_v<Load>);
  return kNames[load.index()];
}

std::string RecordLines(const Load& load) {
  std::string lines;
  if (const auto set = SetOf(load))
    lines += "vector " + Ascii(vectorset::ArgumentName(*set)) + "\n";
  if (std::holds_alternative<FftLoad>(load)) lines += "fft 1\n";
  if (std::holds_alternative<MixLoad>(load)) lines += "mix 1\n";
  if (const auto* memory = std::get_if<MemoryLoad>(&load); memory && memory->bytes) {
    lines += "memory-mb " + std::to_string(*memory->bytes / kMegabyte) + "\n";
    if (memory->firstErrorEnds) lines += "memory-first-error 1\n";
    if (memory->underLoad) {
      lines += "memory-under-load " +
               (memory->heat ? Ascii(vectorset::ArgumentName(*memory->heat)) : std::string("1")) +
               "\n";
    }
  }
  return lines;
}

bool RecordedLoad::Take(std::string_view key, std::string_view value) {
  if (key == "vector") {
    vector = vectorset::FromArgument(value);
  } else if (key == "fft") {
    fft = value == "1";
  } else if (key == "mix") {
    mix = value == "1";
  } else if (key == "memory-first-error") {
    memoryFirstErrorEnds = value == "1";
  } else if (key == "memory-under-load") {
    memoryUnderLoad = true;
    memoryHeat = vectorset::FromArgument(value);
  } else if (key == "memory-mb") {
    std::uint64_t megabytes = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), megabytes);
    if (!value.empty() && error == std::errc() && end == value.data() + value.size()) {
      memoryBytes = megabytes * kMegabyte;
    }
  } else {
    return false;
  }
  return true;
}

Load RecordedLoad::Loaded() const {
  if (memoryBytes) {
    return MemoryLoad{vector, memoryBytes, memoryFirstErrorEnds, memoryUnderLoad, memoryHeat};
  }
  if (fft && vector) return FftLoad{vector};
  if (mix && vector) return MixLoad{vector};
  if (vector) return VectorLoad{vector};
  return SieveLoad{};
}

}  // namespace run
