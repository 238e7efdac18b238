#include "pe_file.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pe {

namespace {

template <typename T>
std::optional<T> At(const std::vector<unsigned char>& bytes, size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

std::string TextAt(const std::vector<unsigned char>& bytes, size_t offset, size_t limit) {
  std::string text;
  for (size_t i = offset; i < bytes.size() && i < offset + limit && bytes[i] != 0; ++i) {
    text += static_cast<char>(bytes[i]);
  }
  return text;
}

// The file offset of a relative virtual address, through the section table.
std::optional<size_t> OffsetOf(const std::vector<IMAGE_SECTION_HEADER>& sections,
                               std::uint32_t rva) {
  for (const auto& section : sections) {
    const std::uint32_t size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
    if (rva >= section.VirtualAddress && rva < section.VirtualAddress + size) {
      return size_t{rva - section.VirtualAddress + section.PointerToRawData};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProgramFile> Read(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return std::nullopt;
  ProgramFile file;
  file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const auto& bytes = file.bytes;

  const auto dos = At<IMAGE_DOS_HEADER>(bytes, 0);
  if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
  const auto headerAt = static_cast<size_t>(dos->e_lfanew);
  const auto nt = At<IMAGE_NT_HEADERS64>(bytes, headerAt);
  if (!nt || nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    return std::nullopt;
  }
  file.timeDateStamp = nt->FileHeader.TimeDateStamp;
  file.characteristics = nt->FileHeader.Characteristics;
  file.dllCharacteristics = nt->OptionalHeader.DllCharacteristics;
  const auto& directories = nt->OptionalHeader.DataDirectory;
  file.relocationsSize = directories[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size;
  file.certificatesSize = directories[IMAGE_DIRECTORY_ENTRY_SECURITY].Size;

  std::vector<IMAGE_SECTION_HEADER> sections;
  const size_t sectionsAt =
      headerAt + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
  for (size_t i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
    const auto section =
        At<IMAGE_SECTION_HEADER>(bytes, sectionsAt + i * sizeof(IMAGE_SECTION_HEADER));
    if (!section) return std::nullopt;
    sections.push_back(*section);
  }

  // Import descriptors up to the all-zero one.
  if (const auto importsAt =
          OffsetOf(sections, directories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress)) {
    for (size_t at = *importsAt;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      const auto descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(bytes, at);
      if (!descriptor || descriptor->Name == 0) break;
      if (const auto nameAt = OffsetOf(sections, descriptor->Name)) {
        file.imports.push_back(TextAt(bytes, *nameAt, MAX_PATH));
      }
    }
  }

  // The COFF symbol table, followed by its string table for long names.
  const size_t symbolsAt = nt->FileHeader.PointerToSymbolTable;
  const size_t count = nt->FileHeader.NumberOfSymbols;
  const size_t stringsAt = symbolsAt + count * IMAGE_SIZEOF_SYMBOL;
  for (size_t i = 0; symbolsAt != 0 && i < count; ++i) {
    const size_t at = symbolsAt + i * IMAGE_SIZEOF_SYMBOL;
    const auto shortName = At<std::uint32_t>(bytes, at);
    const auto longName = At<std::uint32_t>(bytes, at + 4);
    const auto auxiliary = At<std::uint8_t>(bytes, at + 17);
    if (!shortName || !longName || !auxiliary) break;
    file.symbols.push_back(*shortName == 0 ? TextAt(bytes, stringsAt + *longName, 1024)
                                           : TextAt(bytes, at, 8));
    i += *auxiliary;
  }
  return file;
}

bool Contains(const ProgramFile& file, const std::string& text) {
  const auto sameLetter = [](unsigned char a, char b) {
    return std::tolower(a) == std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(file.bytes.begin(), file.bytes.end(), text.begin(), text.end(), sameLetter) !=
         file.bytes.end();
}

}  // namespace pe
