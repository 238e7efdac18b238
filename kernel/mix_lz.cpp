/*
 * Generates repeatable test data, compresses it, and checks a fast decoder against it. LzPart's
 * constructor does the generating and compressing once and keeps each input beside its compressed
 * stream; after that, Known and Round only decode and compare. Compress and Decompress share one
 * sequence format, so a change to either needs the other changed too. Decompress copies in blocks
 * of 16 bytes and so touches bytes past both the stream and the output, which is why the buffers
 * carry slack behind them.
 */
#include "mix_lz.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "mix_part.h"

namespace load::mix::lz {

namespace {

// Exactly 64 words, so six random bits choose one without a range check. Their order and spelling
// shape the text, and with it the digests that Known compares.
constexpr std::array<std::string_view, 64> kWords = {
    "der",    "die",    "und",    "in",     "den",    "von",     "zu",       "das",
    "mit",    "sich",   "des",    "auf",    "nicht",  "eine",    "als",      "auch",
    "es",     "an",     "werden", "aus",    "er",     "hat",     "dass",     "sie",
    "nach",   "wird",   "bei",    "einer",  "um",     "am",      "sind",     "noch",
    "wie",    "einem",  "core",   "clock",  "load",   "voltage", "thread",   "cache",
    "memory", "stable", "offset", "curve",  "boost",  "fan",     "heat",     "power",
    "test",   "pass",   "fail",   "error",  "kernel", "window",  "minute",   "second",
    "state",  "Takt",   "Kern",   "Fehler", "Lauf",   "Last",    "Speicher", "Bericht"};

void Append(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

template <typename T>
void AppendLittle(std::vector<std::uint8_t>& out, T value) {
  // Shifts rather than a memory copy, so the low byte comes first on any host: 300 as 16 bits
  // gives 0x2C, 0x01.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t Load32(const std::uint8_t* at) {
  std::uint32_t word = 0;
  // The position may have any alignment, and memcpy is the defined way to read a word there.
  std::memcpy(&word, at, 4);
  return word;
}

// A length's extra bytes past the token's 15: 255 each, then the rest.
void AppendLength(std::vector<std::uint8_t>& out, std::size_t extra) {
  // A byte below 255 ends the length, so an extra of exactly 255 is written as 255, 0; MoreLength
  // relies on that last byte.
  for (; extra >= 255; extra -= 255) out.push_back(255);
  out.push_back(static_cast<std::uint8_t>(extra));
}

void Sequence(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> literals,
              std::size_t match, std::size_t distance) {
  // A match of 0 marks the last sequence; any other must be at least 4, or the subtraction wraps.
  // For example, 20 literals and a match of 20 at distance 300 give token 0xFF, the byte 5, the
  // literals, 0x2C 0x01 and the byte 1.
  const std::size_t matchCode = match == 0 ? 0 : match - 4;
  out.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(literals.size(), 15) << 4 |
                                          std::min<std::size_t>(matchCode, 15)));
  if (literals.size() >= 15) AppendLength(out, literals.size() - 15);
  out.insert(out.end(), literals.begin(), literals.end());
  if (match == 0) return;
  AppendLittle(out, static_cast<std::uint16_t>(distance));
  if (matchCode >= 15) AppendLength(out, matchCode - 15);
}

// A length past the token's 15, or nothing where the stream ends first.
std::optional<std::size_t> MoreLength(const std::uint8_t*& in, const std::uint8_t* end,
                                      std::size_t length) {
  std::uint8_t byte = 0;
  do {
    // Checked before every byte, since a damaged stream may end in the middle of a run of 255s.
    // `in` is a reference, so the caller goes on behind the length.
    if (in >= end) return std::nullopt;
    byte = *in++;
    length += byte;
  } while (byte == 255);
  return length;
}

}  // namespace

std::vector<std::uint8_t> Data(std::uint32_t kind, Rng& rng, std::size_t bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes + 64);
  std::uint32_t record = 0;
  // The last item may run past `bytes`; the resize at the end cuts it there.
  while (out.size() < bytes) {
    const std::uint64_t r = rng.Next();
    switch (kind) {
      case 0: {
        Append(out, kWords[r & 63]);
        const std::uint64_t separator = r >> 10 & 31;
        Append(out, separator == 0 ? ".\n" : separator == 1 ? ", " : " ");
        break;
      }
      case 1:
        // A record is 16 bytes, with fields of 4, 2, 2, 4 and 4.
        AppendLittle(out, record);
        AppendLittle(out, static_cast<std::uint16_t>(r & 7));
        AppendLittle(out, static_cast<std::uint16_t>((r >> 3 & 3) << 4));
        AppendLittle(out, static_cast<std::uint32_t>((r >> 8) % 1000));
        // Rises by 5 to 9 from one record to the next: 7, give or take the change in the remainder
        // of 0 to 2.
        AppendLittle(out, static_cast<std::uint32_t>(0x5F000000U + record * 7 + (r >> 20) % 3));
        ++record;
        break;
      default:
        // One draw in eight gives bytes that hardly compress; the others give a run of 1 to 200
        // equal bytes.
        if ((r & 7) == 0) {
          AppendLittle(out, rng.Next());
          AppendLittle(out, rng.Next());
        } else {
          constexpr std::uint8_t kValues[3] = {0x00, 0xFF, 0x20};
          const std::uint64_t pick = r >> 3 & 3;
          const auto value = pick < 3 ? kValues[pick] : static_cast<std::uint8_t>(r >> 8);
          out.insert(out.end(), (r >> 16) % 200 + 1, value);
        }
        break;
    }
  }
  out.resize(bytes);
  return out;
}

std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data) {
  constexpr int kHashBits = 12;
  // The last match ends this far before the data's end: the end is literals.
  constexpr std::size_t kEndLiterals = 12;
  // Storing the position plus one leaves 0 to mean that no position with this hash has been seen.
  std::vector<std::uint32_t> table(std::size_t{1} << kHashBits, 0);  // position + 1
  std::vector<std::uint8_t> out;
  const std::size_t n = data.size();
  std::size_t anchor = 0;
  std::size_t i = 0;
  while (n > kEndLiterals && i + kEndLiterals < n) {
    const std::uint32_t sequence = Load32(data.data() + i);
    const std::uint32_t hash = (sequence * 2654435761U) >> (32 - kHashBits);
    const std::uint32_t candidate = table[hash];
    table[hash] = static_cast<std::uint32_t>(i + 1);
    // The distance must fit two bytes, and the words themselves are compared because different
    // words can share a hash. The test for 0 comes first, as candidate - 1 would wrap.
    if (candidate == 0 || i - (candidate - 1) > 65535 ||
        Load32(data.data() + candidate - 1) != sequence) {
      ++i;
      continue;
    }
    // The source may run on past i, which gives an overlapping match: a run of equal bytes becomes
    // a match at distance 1. For 100 bytes of data a match starts at 87 at the latest and ends at
    // 94 at the latest, so at least six literals remain.
    const std::size_t from = candidate - 1;
    std::size_t length = 4;
    while (i + length + kEndLiterals / 2 < n && data[from + length] == data[i + length]) ++length;
    Sequence(out, data.subspan(anchor, i - anchor), length, i - from);
    i += length;
    anchor = i;
  }
  // Written even without literals, so empty data still gives one token, 0, which decodes to
  // nothing.
  Sequence(out, data.subspan(anchor), 0, 0);
  return out;
}

std::optional<std::size_t> Decompress(std::span<const std::uint8_t> compressed,
                                      std::span<std::uint8_t> out) {
  const std::uint8_t* in = compressed.data();
  const std::uint8_t* const inEnd = in + compressed.size();
  std::uint8_t* op = out.data();
  std::uint8_t* const outEnd = op + out.size();
  while (in < inEnd) {
    const unsigned token = *in++;
    std::size_t literals = token >> 4;
    if (literals == 15) {
      const auto more = MoreLength(in, inEnd, literals);
      if (!more) return std::nullopt;
      literals = *more;
    }
    // Lengths are compared with the room left, so no pointer is moved out of range first. The
    // limits count only the bytes wanted; the copy rounds up, 17 literals moving 32 bytes, and
    // needs the slack behind both buffers.
    if (literals > static_cast<std::size_t>(inEnd - in) ||
        literals > static_cast<std::size_t>(outEnd - op)) {
      return std::nullopt;
    }
    // Sixteen bytes at a time, into the slack past the literals.
    for (std::size_t c = 0; c < literals; c += 16) std::memcpy(op + c, in + c, 16);
    op += literals;
    in += literals;
    // Only the last sequence ends right after its literals; anything else must go on with a
    // distance.
    if (in == inEnd) break;
    if (inEnd - in < 2) return std::nullopt;
    const std::size_t distance = std::size_t{in[0]} | std::size_t{in[1]} << 8;
    in += 2;
    std::size_t match = token & 15;
    if (match == 15) {
      const auto more = MoreLength(in, inEnd, match);
      if (!more) return std::nullopt;
      match = *more;
    }
    match += 4;
    // A distance of 0 would also make the step below 0 and its loop endless; one beyond the bytes
    // written so far would read in front of the output.
    if (distance == 0 || distance > static_cast<std::size_t>(op - out.data()) ||
        match > static_cast<std::size_t>(outEnd - op)) {
      return std::nullopt;
    }
    const std::uint8_t* from = op - distance;
    // From 16 on, each block read ends at or before the place it is written to, so it holds
    // finished bytes.
    if (distance >= 16) {
      for (std::size_t c = 0; c < match; c += 16) std::memcpy(op + c, from + c, 16);
    } else {
      // The match overlaps what it copies: its period-`distance` pattern
      // widened to 16 bytes, then stored every whole number of periods.
      std::uint8_t pattern[16];
      if (distance == 1) {
        std::memset(pattern, *from, 16);  // a run of one byte, the commonest
      } else {
        // Only the first `distance` bytes are valid yet; the loop replaces the rest. With distance
        // 3, abc becomes abcabcabcabcabca, and a step of 15 starts the next store at an a again.
        std::memcpy(pattern, from, 16);
        for (std::size_t c = distance; c < 16; ++c) pattern[c] = pattern[c - distance];
      }
      // 16 less 16 modulo the distance, for distances 1 to 15.
      constexpr std::uint8_t kStep[16] = {0,  16, 16, 15, 16, 15, 12, 14,
                                          16, 9,  10, 11, 12, 13, 14, 15};
      const std::size_t step = kStep[distance];
      for (std::size_t c = 0; c < match; c += step) std::memcpy(op + c, pattern, 16);
    }
    op += match;
  }
  return static_cast<std::size_t>(op - out.data());
}

namespace {

constexpr std::size_t kBytes = 16384;

// Keeps one buffer for each kind and start, ordered by kind and then start, the order in which
// Known computes its index. All decoding goes into the one out_.
class LzPart final : public MixPart {
 public:
  LzPart() {
    for (std::uint32_t kind = 0; kind < std::size(mix_table::kLz); ++kind) {
      for (std::uint32_t start = 0; start < mix_table::kStarts; ++start) {
        // Before `::` only types and namespaces are looked up, so this Data is not the function
        // Data called below.
        Rng rng = StartRng(Data::Lz, kind, start);
        Buffer& buffer = buffers_.emplace_back();
        buffer.data = Data(kind, rng, kBytes);
        buffer.compressed = Compress(buffer.data);
        // Room for the decoder's 16-byte reads past the end.
        buffer.size = buffer.compressed.size();
        buffer.compressed.resize(buffer.size + kSlack);
      }
    }
    out_.resize(kBytes + kSlack);
  }

  [[nodiscard]] const std::vector<mixway::Way>& Ways() const override { return ways_; }
  [[nodiscard]] int Sizes() const override { return static_cast<int>(std::size(mix_table::kLz)); }

  std::optional<Fault> Known(int /*way*/, int size, int start, const Tamper* tamper) override {
    const std::size_t index =
        static_cast<std::size_t>(size) * mix_table::kStarts + static_cast<std::size_t>(start);
    // The round trip comes first; the digest then also catches data that was generated wrongly,
    // which would decode to itself without a fault.
    if (auto fault = Decoded(buffers_[index], tamper)) return fault;
    const std::uint64_t found = DigestOfBytes(std::span(out_.data(), kBytes));
    const std::uint64_t expected = mix_table::kLz[size].answers[start];
    if (found != expected)
      return Fault{Check::Known, static_cast<std::uint32_t>(kBytes), found, expected};
    return std::nullopt;
  }

  std::optional<Fault> Round(int /*way*/, Rng& rng, const Tamper* tamper) override {
    return Decoded(buffers_[rng.Below(buffers_.size())], tamper);
  }

 private:
  struct Buffer {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> compressed;
    std::size_t size = 0;
  };

  // Decodes `buffer` and compares what came out with what went in.
  std::optional<Fault> Decoded(Buffer& buffer, const Tamper* tamper) {
    // Receives the stream without its padding, so a change always falls on bytes that belong to
    // the stream.
    if (tamper != nullptr) (*tamper)(std::span(buffer.compressed.data(), buffer.size));
    const auto written = Decompress(std::span(buffer.compressed.data(), buffer.size),
                                    std::span(out_.data(), kBytes));
    // An empty optional is unequal to any number, so this covers a refused stream, reported as 0
    // bytes, as well as a wrong length.
    if (written != kBytes) {
      return Fault{Check::RoundTrip, static_cast<std::uint32_t>(kBytes), written.value_or(0),
                   kBytes};
    }
    // kBytes is a multiple of 8, so the words cover the output exactly; the first pair that
    // differs is reported.
    for (std::size_t at = 0; at < kBytes; at += 8) {
      std::uint64_t found = 0;
      std::uint64_t expected = 0;
      std::memcpy(&found, out_.data() + at, 8);
      std::memcpy(&expected, buffer.data.data() + at, 8);
      if (found != expected)
        return Fault{Check::RoundTrip, static_cast<std::uint32_t>(kBytes), found, expected};
    }
    return std::nullopt;
  }

  std::vector<mixway::Way> ways_ = {mixway::Way::Lz};
  std::vector<Buffer> buffers_;
  std::vector<std::uint8_t> out_;
};

}  // namespace

}  // namespace load::mix::lz

namespace load::mix {

std::unique_ptr<MixPart> MakeLzPart(const Units& /*units*/) {
  return std::make_unique<lz::LzPart>();
}

}  // namespace load::mix
