#include "memory.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "load.h"

namespace load {

namespace {

// Words worked out and compared at a time: small enough for the first-level
// cache, large enough that the loops over them run vectorised.
constexpr std::size_t kBlockWords = 512;

// A counter-based mix: any word of any pass from its index alone, its bits
// spread so that neighbouring words and passes share no pattern.
std::uint64_t Mixed(std::uint64_t index, std::uint64_t pass) {
  std::uint64_t z = (index + (pass + 1) * 0x9E3779B97F4A7C15ULL) * 0xBF58476D1CE4E5B9ULL;
  z ^= z >> 29;
  z *= 0x94D049BB133111EBULL;
  return z ^ (z >> 32);
}

// The expected words of `pattern` for words first .. first + words.size().
void Expected(MemoryPattern pattern, std::uint64_t pass, std::uint64_t first,
              std::span<std::uint64_t> words) {
  // A pattern's second and later rounds turn or move it.
  const std::uint64_t round = pass / kMemoryPatterns;
  switch (pattern) {
    case MemoryPattern::Random:
    case MemoryPattern::Move:
      for (std::size_t i = 0; i < words.size(); ++i) words[i] = Mixed(first + i, pass);
      return;
    case MemoryPattern::InverseRandom:
      for (std::size_t i = 0; i < words.size(); ++i) words[i] = ~Mixed(first + i, pass);
      return;
    case MemoryPattern::Address: {
      const std::uint64_t turn = (round & 1U) != 0 ? ~std::uint64_t{0} : 0;
      for (std::size_t i = 0; i < words.size(); ++i) words[i] = ((first + i) * 8) ^ turn;
      return;
    }
    case MemoryPattern::WalkingOnes:
      for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = std::uint64_t{1} << ((first + i + round) & 63U);
      }
      return;
    case MemoryPattern::WalkingZeros:
      for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = ~(std::uint64_t{1} << ((first + i + round) & 63U));
      }
      return;
    case MemoryPattern::Solid:
      std::fill(words.begin(), words.end(), (round & 1U) != 0 ? 0 : ~std::uint64_t{0});
      return;
    case MemoryPattern::Checkerboard:
      for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = ((first + i + round) & 1U) != 0 ? 0xAAAAAAAAAAAAAAAAULL : 0x5555555555555555ULL;
      }
      return;
  }
}

// Writes past the caches: the words go to the RAM, not into lines that a
// later read would find in a cache.
void Stream(std::uint64_t* to, std::span<const std::uint64_t> words) {
  std::size_t i = 0;
  for (; i < words.size() && (reinterpret_cast<std::uintptr_t>(to + i) & 15U) != 0; ++i) {
    _mm_stream_si64(reinterpret_cast<long long*>(to + i), static_cast<long long>(words[i]));
  }
  for (; i + 2 <= words.size(); i += 2) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(words.data() + i)));
  }
  for (; i < words.size(); ++i) {
    _mm_stream_si64(reinterpret_cast<long long*>(to + i), static_cast<long long>(words[i]));
  }
}

// The first word of `read` that differs from `expected`. The whole block is
// compared without a branch per word; only a block that differs is looked
// at word by word. `read` is the copy the compare made, so the word that
// differed is still there when the RAM gives the right one again.
std::optional<std::size_t> FirstDifference(std::span<const std::uint64_t> read,
                                           std::span<const std::uint64_t> expected) {
  std::uint64_t differs = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) differs |= read[i] ^ expected[i];
  if (differs == 0) return std::nullopt;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (read[i] != expected[i]) return i;
  }
  return std::nullopt;
}

// The word once more, from the RAM: its line flushed from every cache first.
std::uint64_t ReadAgain(const std::uint64_t* word) {
  _mm_clflush(word);
  _mm_mfence();
  return *static_cast<const volatile std::uint64_t*>(word);
}

}  // namespace

MemoryPattern PatternOfPass(std::uint64_t pass) {
  return static_cast<MemoryPattern>(pass % kMemoryPatterns);
}

std::string_view PatternName(MemoryPattern pattern) {
  const std::u8string_view name = memorypattern::Name(pattern);
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

std::uint64_t PatternWord(MemoryPattern pattern, std::uint64_t pass, std::uint64_t index) {
  std::array<std::uint64_t, 1> word{};
  Expected(pattern, pass, index, word);
  return word[0];
}

std::variant<MemoryRun, kernel::ExitCode> MemoryArguments(std::span<const std::string> arguments) {
  if (arguments.size() != 2) return kernel::ExitCode::Refused;
  const auto minutes = DurationFromArguments(arguments.first(1));
  if (!minutes) return kernel::ExitCode::Refused;
  const std::string& size = arguments[1];
  std::uint32_t megabytes = 0;
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), megabytes);
  if (size.empty() || error != std::errc{} || end != size.data() + size.size() || megabytes == 0 ||
      megabytes > kMostMegabytes) {
    return kernel::ExitCode::Refused;
  }
  return MemoryRun{*minutes, megabytes};
}

MemoryTest::MemoryTest(std::span<std::uint64_t> slice, std::size_t stepWords)
    : slice_(slice), stepWords_(std::max<std::size_t>(stepWords, kBlockWords)) {}

std::optional<MemoryFault> MemoryTest::Step() {
  if (fault_ || slice_.size() < 2) return fault_;
  const MemoryPattern pattern = PatternOfPass(pass_);
  // A pass goes over the slice twice: writing, then reading back; the
  // copying pass writes its first half, copies it into the second while it
  // reads it back, then reads back the copy.
  const std::size_t half = slice_.size() / 2;
  const bool moving = pattern == MemoryPattern::Move;
  const std::size_t rounds = moving ? 3 : 2;
  const std::size_t length = moving ? half : slice_.size();
  const std::size_t round = round_;
  const std::size_t at = at_;
  const std::size_t count = std::min(stepWords_, length - at);

  std::array<std::uint64_t, kBlockWords> expected{};
  std::array<std::uint64_t, kBlockWords> copy{};
  for (std::size_t done = 0; done < count;) {
    const std::size_t block = std::min(kBlockWords, count - done);
    const std::size_t word = at + done;
    const std::span<std::uint64_t> words(expected.data(), block);
    Expected(pattern, pass_, word, words);
    if (round == 0) {
      Stream(slice_.data() + word, words);
    } else {
      // Reading back: the first half in place (and, copying, into the
      // second), or the copy against the words of the first.
      const std::size_t to = moving && round == 2 ? half + word : word;
      const std::span<std::uint64_t> read(copy.data(), block);
      std::copy_n(slice_.data() + to, block, read.begin());
      if (const auto wrong = FirstDifference(read, words)) {
        const std::size_t index = to + *wrong;
        fault_ = MemoryFault{index * 8, words[*wrong], read[*wrong], ReadAgain(&slice_[index]),
                             pattern,   pass_};
        return fault_;
      }
      if (moving && round == 1) Stream(slice_.data() + half + word, words);
      bytesChecked_ += block * 8;
    }
    done += block;
  }
  _mm_sfence();  // the streamed words reach the RAM before anything reads them

  at_ += count;
  if (at_ == length) {
    at_ = 0;
    if (++round_ == rounds) {
      round_ = 0;
      ++pass_;
    }
  }
  return std::nullopt;
}

std::variant<std::int32_t, kernel::ExitCode> MemoryLoad::Accept(
    std::span<const std::string> arguments) {
  const auto run = MemoryArguments(arguments);
  if (const auto* refused = std::get_if<kernel::ExitCode>(&run)) return *refused;
  megabytes_ = std::get<MemoryRun>(run).megabytes;
  return std::get<MemoryRun>(run).minutes;
}

std::optional<kernel::ExitCode> MemoryLoad::Prepare() {
  const auto slice = Commit(std::uint64_t{megabytes_} << 20);
  if (!slice || slice->words.size() * 8 < std::uint64_t{megabytes_} << 20) {
    return kernel::ExitCode::NoMemory;
  }
  locked_ = slice->locked;
  test_.emplace(slice->words.first((std::uint64_t{megabytes_} << 20) / 8), kMemoryStepWords);
  return std::nullopt;
}

bool MemoryLoad::Pass() {
  if (!test_) return false;
  fault_ = test_->Step();
  return !fault_;
}

void MemoryLoad::Tell(kernel::Channel& channel) const {
  kernel::Write(channel.bytesChecked, BytesChecked());
  kernel::Write(channel.memoryLocked, std::uint32_t{locked_ ? 1U : 0U});
  if (!fault_) return;
  kernel::Write(channel.faultOffset, fault_->offset);
  kernel::Write(channel.faultExpected, fault_->expected);
  kernel::Write(channel.faultRead, fault_->read);
  kernel::Write(channel.faultReread, fault_->reread);
  kernel::Write(channel.faultPass, fault_->pass);
  kernel::Write(channel.faultPattern, static_cast<std::uint32_t>(fault_->pattern) + 1U);
}

}  // namespace load
