#include "event_log.h"

#include <memory>
#include <string>

namespace {

// The function `name` of `module` as the type of `Function`; nothing where
// the DLL lacks it.
template <typename Function>
Function Find(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

EventLog::EventLog() {
  // From the system folder only: never a wevtapi.dll beside the program.
  module_ = ::LoadLibraryExW(L"wevtapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module_ == nullptr) return;
  const Functions found{Find<decltype(Functions::query)>(module_, "EvtQuery"),
                        Find<decltype(Functions::next)>(module_, "EvtNext"),
                        Find<decltype(Functions::render)>(module_, "EvtRender"),
                        Find<decltype(Functions::close)>(module_, "EvtClose")};
  if (found.query == nullptr || found.next == nullptr || found.render == nullptr ||
      found.close == nullptr) {
    return;
  }
  functions_ = found;
}

EventLog::~EventLog() {
  if (module_ != nullptr) ::FreeLibrary(module_);
}

std::optional<std::uint64_t> EventLog::Newest() {
  const auto newest =
      Query(L"*[System[Provider[@Name='" + std::wstring(hwerrors::kProvider) + L"']]]", true, 1);
  if (!newest) return std::nullopt;
  return newest->empty() ? 0 : newest->front().recordId;
}

std::optional<std::vector<hwerrors::Event>> EventLog::After(std::uint64_t after) {
  // A flood is read a thousand at a time; the rest at the next look.
  return Query(hwerrors::QueryAfter(after), false, 1000);
}

std::optional<std::vector<hwerrors::Event>> EventLog::Query(const std::wstring& xpath,
                                                            bool newestFirst, std::size_t most) {
  if (!functions_) return std::nullopt;
  const auto [query, next, render, close] = *functions_;
  const auto closer = [close](EVT_HANDLE handle) {
    if (handle != nullptr) close(handle);
  };
  const std::unique_ptr<void, decltype(closer)> results(
      query(nullptr, L"System", xpath.c_str(),
            EvtQueryChannelPath |
                (newestFirst ? EvtQueryReverseDirection : EvtQueryForwardDirection)),
      closer);
  if (!results) return std::nullopt;
  std::vector<hwerrors::Event> events;
  std::vector<wchar_t> xml(4096);
  while (events.size() < most) {
    EVT_HANDLE batch[16]{};
    DWORD returned = 0;
    // A second at most: the window waits meanwhile. What is not read by
    // then is read at the next look, from the same record on.
    if (next(results.get(), 16, batch, 1000, 0, &returned) == FALSE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_ITEMS || (error == ERROR_TIMEOUT && !newestFirst)) break;
      return std::nullopt;
    }
    for (DWORD i = 0; i < returned; ++i) {
      const std::unique_ptr<void, decltype(closer)> event(batch[i], closer);
      DWORD used = 0;
      DWORD properties = 0;
      auto bytes = static_cast<DWORD>(xml.size() * sizeof(wchar_t));
      if (render(nullptr, event.get(), EvtRenderEventXml, bytes, xml.data(), &used, &properties) ==
          FALSE) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) continue;
        xml.resize(used / sizeof(wchar_t) + 1);
        bytes = static_cast<DWORD>(xml.size() * sizeof(wchar_t));
        if (render(nullptr, event.get(), EvtRenderEventXml, bytes, xml.data(), &used,
                   &properties) == FALSE) {
          continue;
        }
      }
      const std::wstring_view text(xml.data(), used / sizeof(wchar_t));
      if (const auto parsed = hwerrors::ParseEventXml(text)) events.push_back(*parsed);
    }
  }
  return events;
}
