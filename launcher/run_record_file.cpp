#include "run_record_file.h"

#include <shlobj.h>

#include <memory>

#include "find_files.h"
#include "texts.h"

namespace {

// Records are written in whole sectors, so that a write is one piece on the
// disk and a shorter text never leaves the end of a longer one behind.
constexpr std::size_t kSectorBytes = 512;
constexpr std::size_t kRecordSlack = 64;
// More than any record of ours holds.
constexpr DWORD kMaxRecordBytes = 64 * 1024;

constexpr wchar_t kPattern[] = L"*.lauf";

}  // namespace

std::wstring DataFolder() {
  PWSTR known = nullptr;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &known) != S_OK) {
    ::CoTaskMemFree(known);
    return {};
  }
  const std::unique_ptr<wchar_t, decltype(&::CoTaskMemFree)> owned(known, &::CoTaskMemFree);
  std::wstring folder = std::wstring(owned.get()) + L"\\" + texts::kTitle;
  if (::CreateDirectoryW(folder.c_str(), nullptr) == FALSE &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return {};
  }
  return folder + L"\\";
}

namespace {

// Deletes a file that we hold, through our own handle: between closing it
// and deleting it by name, another launcher could take the record for a run
// that never ended. By name only where the file system cannot.
void DeleteHeld(ui::UniqueKernelHandle& file, const std::wstring& path) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  const bool marked = ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                                   sizeof(disposition)) != FALSE;
  file.reset();  // a file marked so goes with its last handle
  if (!marked) ::DeleteFileW(path.c_str());
}

}  // namespace

std::optional<RunRecordFile> RunRecordFile::Create() {
  const std::wstring folder = DataFolder();
  if (folder.empty()) return std::nullopt;
  // One file a run: the launcher's process id and the time make it unique.
  const std::wstring path = folder + L"lauf-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(::GetTickCount64()) + L".lauf";
  // Others may read it, but none may open it to delete it while we hold it:
  // that is how another launcher tells a run still going.
  const HANDLE created =
      ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (created == INVALID_HANDLE_VALUE) return std::nullopt;
  return RunRecordFile(ui::UniqueKernelHandle(created), path);
}

bool RunRecordFile::Write(const std::string& text) const {
  // Padded with line breaks, which a reader passes over.
  const std::size_t size =
      (text.size() + kRecordSlack + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
  std::string padded = text;
  padded.resize(size, '\n');
  OVERLAPPED atStart{};
  DWORD written = 0;
  return ::WriteFile(file_.get(), padded.data(), static_cast<DWORD>(padded.size()), &written,
                     &atStart) != FALSE &&
         written == padded.size();
}

void RunRecordFile::Remove() { DeleteHeld(file_, path_); }

std::vector<InterruptedRun> FindInterruptedRuns() {
  std::vector<InterruptedRun> runs;
  const std::wstring folder = DataFolder();
  if (folder.empty()) return runs;
  ui::ForEachFile(folder + kPattern, [&](const std::wstring& name) {
    const std::wstring path = folder + name;
    // Shared with nobody: a launcher still holding it (its run goes on)
    // makes this fail, and while we hold it no other launcher reports it.
    const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return;
    ui::UniqueKernelHandle file(opened);
    std::string text(kMaxRecordBytes, '\0');
    DWORD read = 0;
    if (::ReadFile(file.get(), text.data(), kMaxRecordBytes, &read, nullptr) == FALSE) read = 0;
    text.resize(read);
    runs.push_back({std::move(file), path, std::move(text)});
  });
  return runs;
}

void RemoveRecord(InterruptedRun& run) { DeleteHeld(run.file, run.path); }
