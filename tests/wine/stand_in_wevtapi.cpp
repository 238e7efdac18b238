// Stands in for Windows' event log API in the tests' Wine prefix, whose own
// wevtapi.dll reads no log: serves the events a test writes to the file
// that CALORIX_TEST_EVENTS names, one event's XML a line, as the System
// log's events, to the queries the launcher makes (the provider's events
// after a record number, oldest or newest first). Never part of a release.

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kReverse = 0x200;  // EvtQueryReverseDirection

struct Handle {
  virtual ~Handle() = default;
};
struct Results : Handle {
  std::vector<std::wstring> events;
  std::size_t next = 0;
};
struct Rendered : Handle {
  std::wstring xml;
};

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  std::wstring wide(utf8.size(), L'\0');
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(std::max(length, 0)));
  return wide;
}

// The number after `key` in `text`; 0 where there is none.
unsigned long long NumberAfter(const std::wstring& text, const std::wstring& key) {
  const std::size_t at = text.find(key);
  if (at == std::wstring::npos) return 0;
  return std::wcstoull(text.c_str() + at + key.size(), nullptr, 10);
}

}  // namespace

extern "C" {

__declspec(dllexport) HANDLE WINAPI
    EvtQuery(HANDLE /*session*/, LPCWSTR path, LPCWSTR query, DWORD flags) {
  wchar_t file[MAX_PATH]{};
  if (path == nullptr || std::wstring(path) != L"System" ||
      ::GetEnvironmentVariableW(L"CALORIX_TEST_EVENTS", file, MAX_PATH) == 0) {
    ::SetLastError(ERROR_EVT_CHANNEL_NOT_FOUND);
    return nullptr;
  }
  const unsigned long long after = NumberAfter(query != nullptr ? query : L"", L"EventRecordID > ");
  auto results = std::make_unique<Results>();
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::wstring xml = Wide(line);
    if (xml.find(L"Microsoft-Windows-WHEA-Logger") == std::wstring::npos) continue;
    if (NumberAfter(xml, L"<EventRecordID>") > after) results->events.push_back(xml);
  }
  std::sort(results->events.begin(), results->events.end(),
            [](const std::wstring& a, const std::wstring& b) {
              return NumberAfter(a, L"<EventRecordID>") < NumberAfter(b, L"<EventRecordID>");
            });
  if ((flags & kReverse) != 0) std::reverse(results->events.begin(), results->events.end());
  return results.release();
}

__declspec(dllexport) BOOL WINAPI EvtNext(HANDLE resultSet, DWORD size, HANDLE* events,
                                          DWORD /*timeout*/, DWORD /*flags*/, DWORD* returned) {
  auto* results = dynamic_cast<Results*>(static_cast<Handle*>(resultSet));
  *returned = 0;
  if (results == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  while (*returned < size && results->next < results->events.size()) {
    auto rendered = std::make_unique<Rendered>();
    rendered->xml = results->events[results->next++];
    events[(*returned)++] = rendered.release();
  }
  if (*returned == 0) {
    ::SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI
    EvtRender(HANDLE /*context*/, HANDLE fragment, DWORD /*flags*/, DWORD bufferSize, PVOID buffer,
              DWORD* used, DWORD* propertyCount) {
  auto* event = dynamic_cast<Rendered*>(static_cast<Handle*>(fragment));
  if (event == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const auto bytes = static_cast<DWORD>((event->xml.size() + 1) * sizeof(wchar_t));
  *used = bytes;
  *propertyCount = 0;
  if (bufferSize < bytes || buffer == nullptr) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy_n(event->xml.c_str(), event->xml.size() + 1, static_cast<wchar_t*>(buffer));
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI EvtClose(HANDLE object) {
  delete static_cast<Handle*>(object);
  return TRUE;
}

}  // extern "C"
