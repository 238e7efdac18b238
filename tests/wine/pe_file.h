#pragma once

// What the headers of a program file say about it, read from the file
// itself: the DLLs it imports, its security flags, its time stamp and the
// names in its symbol table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe {

struct ProgramFile {
  std::vector<unsigned char> bytes;
  std::uint32_t timeDateStamp = 0;
  std::uint16_t characteristics = 0;     // of the file header
  std::uint16_t dllCharacteristics = 0;  // of the optional header
  std::uint32_t relocationsSize = 0;     // of the base relocation table
  std::uint32_t certificatesSize = 0;    // of the certificate table: its signatures
  std::vector<std::string> imports;      // the import table's DLL names
  std::vector<std::string> symbols;      // COFF symbol names; none once stripped
};

std::optional<ProgramFile> Read(const std::wstring& path);

// Whether the file's bytes hold `text` anywhere, ignoring ASCII case.
bool Contains(const ProgramFile& file, const std::string& text);

}  // namespace pe
