#include "log_file.h"

#include "file_time.h"
#include "text.h"

std::variant<LogFile, DWORD> LogFile::Open(const std::wstring& path) {
  // Append access only: every write goes to the end of the file as it is
  // then, so nothing in it is ever overwritten, and a line is not split by
  // another process's line.
  // Read access only for the lock that Append takes.
  const HANDLE opened = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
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
  // Not every file system makes two processes' appends atomic (a network
  // share may not, and Wine does not: a line of one launcher was lost to
  // another's). A lock on a byte far beyond any real end of the file lets
  // one append at a time, and keeps nobody from reading the log.
  OVERLAPPED beyondEnd{};
  beyondEnd.Offset = 0xFFFFFFFF;
  beyondEnd.OffsetHigh = 0x7FFFFFFF;
  const bool locked =
      ::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &beyondEnd) != FALSE;
  DWORD written = 0;
  const bool whole = ::WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                 &written, nullptr) != FALSE &&
                     written == bytes.size();
  if (locked) ::UnlockFileEx(file_.get(), 0, 1, 0, &beyondEnd);
  return whole;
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
