#include "log_file.h"

#include "file_time.h"
#include "text.h"

std::variant<LogFile, DWORD> LogFile::Open(const std::wstring& path) {
  // Append access only: every write goes to the end of the file as it is
  // then, so nothing in it is ever overwritten, and a line is not split by
  // another process's line.
  const HANDLE opened = ::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD code = ::GetLastError();
  if (opened == INVALID_HANDLE_VALUE) return code;
  const bool created = code != ERROR_ALREADY_EXISTS;
  LogFile log{ui::UniqueKernelHandle(opened)};
  // Only the launcher that made the file heads it: the byte order mark
  // tells a spreadsheet that it is UTF-8.
  if (created && !log.Append(L"\uFEFF" + runlog::Header())) return ::GetLastError();
  return log;
}

bool LogFile::Append(const std::wstring& line) const {
  const std::string bytes = ui::Narrow(line);
  DWORD written = 0;
  return ::WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) != FALSE &&
         written == bytes.size();
}

runlog::LocalTime LocalNow() {
  SYSTEMTIME utc{};
  ::GetSystemTime(&utc);
  SYSTEMTIME local = utc;
  ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  // The offset, from the same instant in both: 100-ns steps to minutes.
  FILETIME utcFile{};
  FILETIME localFile{};
  ::SystemTimeToFileTime(&utc, &utcFile);
  ::SystemTimeToFileTime(&local, &localFile);
  const long long offset = (static_cast<long long>(ui::HundredNanoseconds(localFile)) -
                            static_cast<long long>(ui::HundredNanoseconds(utcFile))) /
                           (60LL * 10'000'000LL);
  return {local.wYear,
          local.wMonth,
          local.wDay,
          local.wHour,
          local.wMinute,
          local.wSecond,
          static_cast<int>(offset)};
}
