// The application mix's parts against well-kept libraries doing the same
// work on the same CPU, in turns of a tenth of a second so that both see the
// same machine: AES-128-CTR against OpenSSL's EVP, SHA-256 against
// OpenSSL's, the multiply-add rows of the carry chains against GMP's
// mpn_addmul_1 and the whole product against mpn_mul, CRC32C against
// ISA-L's crc32_iscsi, the decoder against LZ4_decompress_safe on data of
// the same kinds compressed by LZ4, the transform against a plain scalar
// one, the gathers against the same work in scalar code. Each way this CPU
// runs, in the unit of its work a second, and the share: the part's rate
// over its yardstick's. Built natively: the libraries are the yardstick
// here and never go near a release.
//
// Usage: mix_rate [SECONDS a line] [--cpu N]

#include <gmp.h>
#include <isa-l/crc.h>
#include <lz4.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VectorSet.h"
#include "mix_aes.h"
#include "mix_carry.h"
#include "mix_crc.h"
#include "mix_data.h"
#include "mix_gather.h"
#include "mix_lz.h"
#include "mix_ntt.h"
#include "mix_sha.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace load::mix;

double gSeconds = 1.0;

// Runs `ours` and `theirs` in turns of a tenth of a second for gSeconds
// each, and gives their rates in work done a second (`work` a call).
struct Rates {
  double ours = 0;
  double theirs = 0;
};
Rates InTurns(const std::function<void()>& ours, const std::function<void()>& theirs, double work) {
  double spent[2] = {0, 0};
  double calls[2] = {0, 0};
  const std::function<void()>* both[2] = {&ours, &theirs};
  ours();
  theirs();
  while (spent[0] < gSeconds || spent[1] < gSeconds) {
    for (int side = 0; side < 2; ++side) {
      const auto began = Clock::now();
      double elapsed = 0;
      do {
        (*both[side])();
        calls[side] += 1;
        elapsed = std::chrono::duration<double>(Clock::now() - began).count();
      } while (elapsed < 0.1);
      spent[side] += elapsed;
    }
  }
  return {calls[0] * work / spent[0], calls[1] * work / spent[1]};
}

void Line(const char* part, const char* way, const std::string& size, const char* unit, Rates rates,
          const char* yardstick) {
  std::printf("%-14s %-26s %-12s %10.1f %-8s %-22s %10.1f  share %.2f\n", part, way, size.c_str(),
              rates.ours, unit, yardstick, rates.theirs, rates.ours / rates.theirs);
  std::fflush(stdout);
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint64_t seed) {
  Rng rng(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(rng.Next());
  return bytes;
}

void Aes(const vectorset::CpuReadings& cpu) {
  constexpr std::size_t kBytes = 4096;
  const auto in = RandomBytes(kBytes, 1);
  std::vector<std::uint8_t> out(kBytes), theirs(kBytes + 16);
  std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const aes::Keys keys = aes::Expand(key);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::uint8_t iv[16] = {};
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, key, iv);
  const auto openssl = [&] {
    int n = 0;
    EVP_EncryptUpdate(ctx, theirs.data(), &n, in.data(), static_cast<int>(kBytes));
  };
  struct Way {
    const char* name;
    aes::Ctr ctr;
    bool runs;
  };
  const bool avx2 = vectorset::CanRun(cpu, vectorset::Set::Avx2);
  const bool avx512 = vectorset::CanRun(cpu, vectorset::Set::Avx512);
  for (const Way& way : {Way{"AES-NI", aes::CtrNi, cpu.aes},
                         Way{"VAES 256", aes::CtrVaes256, cpu.aes && cpu.vaes && avx2},
                         Way{"VAES 512", aes::CtrVaes512, cpu.aes && cpu.vaes && avx512},
                         Way{"tables", aes::CtrTables, true}}) {
    if (!way.runs) continue;
    std::uint64_t first = 0;
    const auto rates = InTurns(
        [&] {
          way.ctr(keys, 7, first, in.data(), out.data(), kBytes / 16);
          first += kBytes / 16;
        },
        openssl, kBytes / 1e6);
    Line("AES-128-CTR", way.name, std::to_string(kBytes) + " B", "MB/s", rates, "OpenSSL EVP");
  }
  EVP_CIPHER_CTX_free(ctx);
}

void Sha(const vectorset::CpuReadings& cpu) {
  for (const std::size_t bytes : {std::size_t{1024}, std::size_t{4096}}) {
    const auto message = RandomBytes(bytes, 2);
    std::uint8_t hash[32];
    const auto openssl = [&] { SHA256(message.data(), bytes, hash); };
    struct Way {
      const char* name;
      sha::Blocks blocks;
      bool runs;
    };
    for (const Way& way :
         {Way{"SHA-NI", sha::BlocksNi, cpu.sha}, Way{"scalar", sha::BlocksScheduled, true}}) {
      if (!way.runs) continue;
      const auto rates = InTurns([&] { sha::Hash(way.blocks, message.data(), bytes, hash); },
                                 openssl, static_cast<double>(bytes) / 1e6);
      Line("SHA-256", way.name, std::to_string(bytes) + " B", "MB/s", rates, "OpenSSL SHA256");
    }
  }
}

void Carry(const vectorset::CpuReadings& cpu) {
  const bool adx = cpu.bmi2 && cpu.adx;
  const carry::AddMul addMul = adx ? carry::AddMulAdx : carry::AddMulPlain;
  const char* name = adx ? "MULX, ADCX, ADOX" : "MUL, ADC";
  for (const std::size_t n : {std::size_t{256}, std::size_t{1024}, std::size_t{2048}}) {
    Rng rng(3);
    std::vector<std::uint64_t> a(n), b(n), r(2 * n), scratch(3 * n + 1);
    rng.Fill(a);
    rng.Fill(b);
    std::vector<mp_limb_t> ga(a.begin(), a.end()), gb(b.begin(), b.end()), gr(2 * n);
    // A row: n multiply-adds with its carry chain.
    std::vector<std::uint64_t> row(n);
    std::vector<mp_limb_t> grow(n);
    const auto rows =
        InTurns([&] { addMul(row.data(), b.data(), n, a[0]); },
                [&] { mpn_addmul_1(grow.data(), gb.data(), static_cast<mp_size_t>(n), ga[0]); },
                static_cast<double>(n) / 1e6);
    Line("carry chains", name, std::to_string(n) + " words", "Mword/s", rows, "GMP mpn_addmul_1");
    // The whole product: GMP chooses Toom-Cook at these sizes, the mix one
    // Karatsuba level above schoolbook rows.
    const auto products = InTurns([&] { carry::Multiply(addMul, a, b, r, scratch); },
                                  [&] {
                                    mpn_mul(gr.data(), ga.data(), static_cast<mp_size_t>(n),
                                            gb.data(), static_cast<mp_size_t>(n));
                                  },
                                  1.0);
    Line("carry chains", "product", std::to_string(n) + " words", "/s", products, "GMP mpn_mul");
  }
}

void Crc(const vectorset::CpuReadings& cpu) {
  const bool avx2 = vectorset::CanRun(cpu, vectorset::Set::Avx2);
  const bool avx512 = vectorset::CanRun(cpu, vectorset::Set::Avx512);
  for (const std::size_t bytes : {std::size_t{4096}, std::size_t{65536}}) {
    const auto data = RandomBytes(bytes, 4);
    volatile std::uint32_t sink = 0;
    const auto isal = [&] {
      sink = crc32_iscsi(const_cast<unsigned char*>(data.data()), static_cast<int>(bytes),
                         0xFFFFFFFFu);
    };
    struct Way {
      const char* name;
      crc::Crc crc;
      bool runs;
    };
    for (const Way& way :
         {Way{"CRC32, 3 streams", crc::CrcCrc32, cpu.sse42},
          Way{"PCLMULQDQ fold", crc::CrcFold128, cpu.sse42 && cpu.pclmul},
          Way{"VPCLMULQDQ 256 fold", crc::CrcFold256, cpu.pclmul && cpu.vpclmul && avx2},
          Way{"VPCLMULQDQ 512 fold", crc::CrcFold512, cpu.pclmul && cpu.vpclmul && avx512},
          Way{"8 tables", crc::CrcSliced, true}}) {
      if (!way.runs) continue;
      const auto rates = InTurns([&] { sink = way.crc(data.data(), bytes); }, isal,
                                 static_cast<double>(bytes) / 1e6);
      Line("CRC32C", way.name, std::to_string(bytes) + " B", "MB/s", rates, "ISA-L crc32_iscsi");
    }
  }
}

void Lz() {
  const char* kinds[] = {"text", "records", "runs"};
  constexpr std::size_t kBytes = 16384;
  for (std::uint32_t kind = 0; kind < 3; ++kind) {
    Rng rng(5 + kind);
    const auto data = lz::Data(kind, rng, kBytes);
    auto ours = lz::Compress(data);
    const std::size_t oursSize = ours.size();
    ours.resize(oursSize + lz::kSlack);
    std::vector<char> theirs(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(kBytes))));
    const int theirsSize =
        LZ4_compress_default(reinterpret_cast<const char*>(data.data()), theirs.data(),
                             static_cast<int>(kBytes), static_cast<int>(theirs.size()));
    std::vector<std::uint8_t> out(kBytes + lz::kSlack);
    const auto rates = InTurns(
        [&] { lz::Decompress(std::span(ours.data(), oursSize), std::span(out.data(), kBytes)); },
        [&] {
          LZ4_decompress_safe(theirs.data(), reinterpret_cast<char*>(out.data()), theirsSize,
                              static_cast<int>(kBytes));
        },
        kBytes / 1e6);
    const std::string size =
        std::string(kinds[kind]) + " " + std::to_string(oursSize * 100 / kBytes) + "%/" +
        std::to_string(static_cast<std::size_t>(theirsSize) * 100 / kBytes) + "%";
    Line("decompression", "decoder", size, "MB/s", rates, "LZ4_decompress_safe");
  }
}

void Ntt(const vectorset::CpuReadings& cpu) {
  const bool avx2 = vectorset::CanRun(cpu, vectorset::Set::Avx2);
  const bool avx512 = vectorset::CanRun(cpu, vectorset::Set::Avx512);
  const auto& field = ntt::TheField32();
  const auto& wide = ntt::TheField52();
  for (const std::size_t n : {std::size_t{1024}, std::size_t{4096}}) {
    Rng rng(6);
    std::vector<std::uint32_t> a(n), plain(n);
    std::vector<std::uint64_t> w(n);
    for (auto& v : a) v = static_cast<std::uint32_t>(rng.Below(field.p));
    for (auto& v : w) v = rng.Below(wide.p);
    plain = a;
    const auto yardstick = [&] { ntt::ForwardPlain(plain.data(), n, field.p, 3); };
    struct Way {
      const char* name;
      ntt::Transform32 forward;
      bool runs;
    };
    for (const Way& way :
         {Way{"AVX2", ntt::ForwardAvx2, avx2}, Way{"AVX-512", ntt::ForwardAvx512, avx512},
          Way{"scalar", ntt::ForwardScalar, true}}) {
      if (!way.runs) continue;
      const auto rates = InTurns([&] { way.forward(a.data(), n, field); }, yardstick, 1.0);
      Line("NTT forward", way.name, std::to_string(n) + " points", "/s", rates, "plain scalar NTT");
    }
    if (avx512 && cpu.avx512ifma) {
      const auto rates = InTurns([&] { ntt::ForwardIfma(w.data(), n, wide); }, yardstick, 1.0);
      Line("NTT forward", "IFMA, 50-bit prime", std::to_string(n) + " points", "/s", rates,
           "plain scalar NTT");
    }
  }
}

void Gather(const vectorset::CpuReadings& cpu) {
  const bool avx2 = vectorset::CanRun(cpu, vectorset::Set::Avx2);
  const bool avx512 = vectorset::CanRun(cpu, vectorset::Set::Avx512) && cpu.avx512bw;
  Rng rng(7);
  std::vector<std::uint32_t> table(gather::kTable), indices(gather::kIndices);
  for (auto& v : table) v = static_cast<std::uint32_t>(rng.Next());
  for (auto& v : indices) v = static_cast<std::uint32_t>(rng.Below(gather::kTable));
  gather::Permutation permutation{{3, 1, 7, 0, 2, 6, 5, 4},
                                  {5, 9, 0, 15, 3, 12, 1, 7, 8, 2, 14, 11, 4, 13, 6, 10}};
  const std::size_t groups = gather::kIndices / 8;
  volatile std::uint32_t sink = 0;
  const auto scalar = [&] {
    sink = gather::RunScalar(table.data(), indices.data(), groups, permutation).sums[0];
  };
  struct Way {
    const char* name;
    gather::Run run;
    bool runs;
  };
  for (const Way& way :
       {Way{"AVX2", gather::RunAvx2, avx2}, Way{"AVX-512", gather::RunAvx512, avx512},
        Way{"AVX-512 VBMI", gather::RunVbmi, avx512 && cpu.avx512vbmi},
        Way{"composed scalar", gather::RunComposed, true}}) {
    if (!way.runs) continue;
    const auto rates =
        InTurns([&] { sink = way.run(table.data(), indices.data(), groups, permutation).sums[0]; },
                scalar, static_cast<double>(gather::kIndices) / 1e6);
    Line("gather", way.name, std::to_string(gather::kIndices) + " indices", "Mword/s", rates,
         "scalar loop");
  }
}

int PinnedCpu(int asked) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return -1;
  int cpu = asked;
  if (cpu < 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &allowed)) {
        cpu = c;
        break;
      }
    }
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof(one), &one) == 0 ? cpu : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int asked = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cpu") == 0 && i + 1 < argc) {
      asked = std::atoi(argv[++i]);
    } else {
      gSeconds = std::atof(argv[i]);
    }
  }
  const int cpu = PinnedCpu(asked);
  std::printf("application mix against its yardsticks on CPU %d, %.1f s each a line\n", cpu,
              gSeconds);
  std::printf("%-14s %-26s %-12s %10s %-8s %-22s %10s\n", "part", "way", "size", "ours", "unit",
              "yardstick", "theirs");
  const auto readings = vectorset::ReadCpu();
  Carry(readings);
  Aes(readings);
  Crc(readings);
  Sha(readings);
  Lz();
  Gather(readings);
  Ntt(readings);
  return 0;
}
