#pragma once

// The ways the application mix's parts run, as the kernel tells the
// launcher which one runs and which one failed, and as the user reads
// them: "AES (VAES, 512 Bit)", the part alone in the hint panel ("AES").
// Portable: no platform headers.

#include <cstdint>
#include <string_view>

namespace mixway {

enum class Way : std::uint8_t {
  CarryAdx,
  CarryPlain,
  AesNi,
  AesVaes256,
  AesVaes512,
  AesTables,
  CrcClmul,
  CrcVpclmul256,
  CrcVpclmul512,
  CrcTables,
  ShaNi,
  ShaScalar,
  Lz,
  GatherAvx2,
  GatherAvx512,
  GatherVbmi,
  GatherScalar,
  NttAvx2,
  NttAvx512,
  NttIfma,
  NttScalar,
};
inline constexpr std::uint32_t kWays = 21;

// Which check found a wrong result.
enum class Check : std::uint8_t {
  Known,      // a fixed start's answer is not the table's
  TwoWays,    // two independent ways disagree
  RoundTrip,  // the way back did not give what went in
};
inline constexpr std::uint32_t kChecks = 3;

// The parts, in the order the kernel makes them and the log lists them.
enum class Part : std::uint8_t { Carry, Aes, Crc, Sha, Lz, Gather, Ntt };
inline constexpr int kParts = 7;

// The part a way belongs to.
constexpr Part PartOf(Way way) {
  switch (way) {
    case Way::CarryAdx:
    case Way::CarryPlain:
      return Part::Carry;
    case Way::AesNi:
    case Way::AesVaes256:
    case Way::AesVaes512:
    case Way::AesTables:
      return Part::Aes;
    case Way::CrcClmul:
    case Way::CrcVpclmul256:
    case Way::CrcVpclmul512:
    case Way::CrcTables:
      return Part::Crc;
    case Way::ShaNi:
    case Way::ShaScalar:
      return Part::Sha;
    case Way::Lz:
      return Part::Lz;
    case Way::GatherAvx2:
    case Way::GatherAvx512:
    case Way::GatherVbmi:
    case Way::GatherScalar:
      return Part::Gather;
    case Way::NttAvx2:
    case Way::NttAvx512:
    case Way::NttIfma:
    case Way::NttScalar:
      return Part::Ntt;
  }
  return Part::Lz;
}

// A way's part as the hint panel names it.
inline std::wstring_view PartName(Way way) {
  switch (PartOf(way)) {
    case Part::Carry:
      return L"Übertragsketten";
    case Part::Aes:
      return L"AES";
    case Part::Crc:
      return L"CRC32C";
    case Part::Sha:
      return L"SHA-256";
    case Part::Lz:
      return L"Dekompression";
    case Part::Gather:
      return L"Gather";
    case Part::Ntt:
      return L"NTT";
  }
  return L"";
}

// The way with its instructions and width, as a failure names it.
inline std::wstring_view Name(Way way) {
  switch (way) {
    case Way::CarryAdx:
      return L"Übertragsketten (MULX, ADCX, ADOX)";
    case Way::CarryPlain:
      return L"Übertragsketten (MUL, ADC)";
    case Way::AesNi:
      return L"AES (AES-NI)";
    case Way::AesVaes256:
      return L"AES (VAES, 256 Bit)";
    case Way::AesVaes512:
      return L"AES (VAES, 512 Bit)";
    case Way::AesTables:
      return L"AES (Tabellen)";
    case Way::CrcClmul:
      return L"CRC32C (CRC32, PCLMULQDQ)";
    case Way::CrcVpclmul256:
      return L"CRC32C (CRC32, VPCLMULQDQ, 256 Bit)";
    case Way::CrcVpclmul512:
      return L"CRC32C (CRC32, VPCLMULQDQ, 512 Bit)";
    case Way::CrcTables:
      return L"CRC32C (Tabellen)";
    case Way::ShaNi:
      return L"SHA-256 (SHA-NI)";
    case Way::ShaScalar:
      return L"SHA-256 (skalar)";
    case Way::Lz:
      return L"Dekompression";
    case Way::GatherAvx2:
      return L"Gather (AVX2)";
    case Way::GatherAvx512:
      return L"Gather (AVX-512)";
    case Way::GatherVbmi:
      return L"Gather (AVX-512 VBMI)";
    case Way::GatherScalar:
      return L"Gather (skalar)";
    case Way::NttAvx2:
      return L"NTT (AVX2)";
    case Way::NttAvx512:
      return L"NTT (AVX-512)";
    case Way::NttIfma:
      return L"NTT (AVX-512 IFMA)";
    case Way::NttScalar:
      return L"NTT (skalar)";
  }
  return L"";
}

}  // namespace mixway
