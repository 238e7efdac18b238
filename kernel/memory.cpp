#include "memory.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "load.h"

namespace load {

namespace {

// A counter-based mix: any word of any pass from its index alone, its bits
// spread so that neighbouring words and passes share no pattern.
std::uint64_t Mixed(std::uint64_t index, std::uint64_t pass) {
  std::uint64_t z = (index + (pass + 1) * 0x9E3779B97F4A7C15ULL) * 0xBF58476D1CE4E5B9ULL;
  z ^= z >> 29;
  z *= 0x94D049BB133111EBULL;
  return z ^ (z >> 32);
}

// Writes past the caches the words of `table` (from its start), each turned
// by `key`: they go to the RAM, not into lines that a later read would find
// in a cache.
void Stream(std::uint64_t* to, const std::uint64_t* table, std::size_t count, std::uint64_t key) {
  std::size_t i = 0;
  for (; i < count && (reinterpret_cast<std::uintptr_t>(to + i) & 15U) != 0; ++i) {
    _mm_stream_si64(reinterpret_cast<long long*>(to + i), static_cast<long long>(table[i] ^ key));
  }
  const __m128i keys = _mm_set1_epi64x(static_cast<long long>(key));
  for (; i + 2 <= count; i += 2) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + i));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_xor_si128(words, keys));
  }
  for (; i < count; ++i) {
    _mm_stream_si64(reinterpret_cast<long long*>(to + i), static_cast<long long>(table[i] ^ key));
  }
}

// Reads `count` words once into `copy` and compares them with those of
// `table` turned by `key`, the whole block without a branch per word; true
// where any differs. The copy keeps what was read, should the RAM give the
// right word when it is read again.
bool Differs(const std::uint64_t* from, std::uint64_t* copy, const std::uint64_t* table,
             std::size_t count, std::uint64_t key) {
  std::uint64_t differs = 0;
  std::size_t i = 0;
  for (; i < count && (reinterpret_cast<std::uintptr_t>(from + i) & 15U) != 0; ++i) {
    copy[i] = from[i];
    differs |= copy[i] ^ table[i] ^ key;
  }
  const __m128i keys = _mm_set1_epi64x(static_cast<long long>(key));
  __m128i wrong = _mm_setzero_si128();
  for (; i + 2 <= count; i += 2) {
    const __m128i read = _mm_load_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i), read);
    const __m128i expected =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + i)), keys);
    wrong = _mm_or_si128(wrong, _mm_xor_si128(read, expected));
  }
  for (; i < count; ++i) {
    copy[i] = from[i];
    differs |= copy[i] ^ table[i] ^ key;
  }
  alignas(16) std::array<std::uint64_t, 2> lanes{};
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes.data()), wrong);
  return (differs | lanes[0] | lanes[1]) != 0;
}

// The word once more, from the RAM: its line flushed from every cache first.
std::uint64_t ReadAgain(const std::uint64_t* word) {
  _mm_clflush(word);
  _mm_mfence();
  return *static_cast<const volatile std::uint64_t*>(word);
}

}  // namespace

MemoryTest::PassWords::PassWords(MemoryPattern pattern, std::uint64_t pass)
    : pattern_(pattern), pass_(pass) {
  // A pattern's second and later rounds turn or move it.
  const std::uint64_t round = pass / kMemoryPatterns;
  for (std::size_t k = 0; k < kBlockWords; ++k) {
    std::uint64_t& word = table_[k];
    switch (pattern) {
      case MemoryPattern::Random:
      case MemoryPattern::InverseRandom:
      case MemoryPattern::Move:
        word = Mixed(k, pass);
        break;
      case MemoryPattern::Address:
        word = k * 8;
        break;
      case MemoryPattern::WalkingOnes:
        word = std::uint64_t{1} << ((k + round) & 63U);
        break;
      case MemoryPattern::WalkingZeros:
        word = ~(std::uint64_t{1} << ((k + round) & 63U));
        break;
      case MemoryPattern::Solid:
        word = (round & 1U) != 0 ? 0 : ~std::uint64_t{0};
        break;
      case MemoryPattern::Checkerboard:
        word = ((k + round) & 1U) != 0 ? 0xAAAAAAAAAAAAAAAAULL : 0x5555555555555555ULL;
        break;
    }
  }
}

std::uint64_t MemoryTest::PassWords::Key(std::uint64_t block) const {
  switch (pattern_) {
    case MemoryPattern::Random:
    case MemoryPattern::Move:
      return Mixed(block | (std::uint64_t{1} << 63), pass_);
    case MemoryPattern::InverseRandom:
      return ~Mixed(block | (std::uint64_t{1} << 63), pass_);
    case MemoryPattern::Address: {
      // The block's offset above the table's, which holds the offsets
      // within a block: together each word's own offset.
      const std::uint64_t turn = ((pass_ / kMemoryPatterns) & 1U) != 0 ? ~std::uint64_t{0} : 0;
      return (block * kBlockWords * 8) ^ turn;
    }
    default:
      return 0;
  }
}

MemoryPattern PatternOfPass(std::uint64_t pass) {
  return static_cast<MemoryPattern>(pass % kMemoryPatterns);
}

std::uint64_t PatternWord(MemoryPattern pattern, std::uint64_t pass, std::uint64_t index) {
  return MemoryTest::PassWords(pattern, pass).Word(index);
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
  if (!words_ || words_->Pass() != pass_) words_.emplace(pattern, pass_);
  const PassWords& words = *words_;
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

  std::array<std::uint64_t, kBlockWords> copy{};
  for (std::size_t done = 0; done < count;) {
    // Blocks of the table's length, as the words' keys divide the slice.
    const std::size_t word = at + done;
    const std::size_t k = word % kBlockWords;
    const std::size_t block = std::min(kBlockWords - k, count - done);
    const std::uint64_t* table = words.Table() + k;
    const std::uint64_t key = words.Key(word / kBlockWords);
    if (round == 0) {
      Stream(slice_.data() + word, table, block, key);
    } else {
      // Reading back: the first half in place (and, copying, into the
      // second), or the copy against the words of the first.
      const std::size_t to = moving && round == 2 ? half + word : word;
      if (Differs(slice_.data() + to, copy.data(), table, block, key)) {
        std::size_t wrong = 0;
        while (wrong + 1 < block && copy[wrong] == (table[wrong] ^ key)) ++wrong;
        const std::size_t index = to + wrong;
        fault_ = MemoryFault{
            index * 8, table[wrong] ^ key, copy[wrong], ReadAgain(&slice_[index]), pattern, pass_};
        return fault_;
      }
      if (moving && round == 1) Stream(slice_.data() + half + word, table, block, key);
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
