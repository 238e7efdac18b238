#include "run_books.h"

#include <algorithm>
#include <string>

#include "Utils.h"
#include "find_files.h"
#include "history_page.h"
#include "result_json.h"
#include "texts.h"

namespace {

// How often the record of the run in progress is written: a run cut off by
// a power cut is known to within this.
constexpr std::uint32_t kRunRecordEveryMs = 10'000;

}  // namespace

runrecord::Read RunBooks::ReadOf(const InterruptedRun& run) const {
  auto read = runrecord::Parse(run.text);
  if (AfterRestart) AfterRestart(read);
  return read;
}

void RunBooks::TakeInterruptedRuns(bool unattended, bool goOn) {
  std::vector<InterruptedRun> found = FindInterruptedRuns();
  for (auto& run : found) {
    const auto read = ReadOf(run);
    // Its page, as the run's own end would have written it, from what its
    // record kept.
    if (read.start) {
      report::Page page = report::InterruptedPage(read, runrecord::Message(read), report_.page);
      if (auto path = WriteBooks(InReports(report::FileName(*read.start)), page, read.resultFile);
          !path.empty()) {
        reportPath_ = std::move(path);
      }
    }
    const auto going = runrecord::GoOn(read);
    if (going && goOn && !goingOn_) {
      goingOn_ = Continuation{std::move(run), read, *going};
      continue;
    }
    // One that may go on waits for the user's answer before it is logged.
    const bool offered = going && !unattended;
    if (log_ && !offered) log_->Append(runlog::Line(runrecord::LogEntry(read)));
    // Unattended, nobody may be there to close a message box: the log
    // reports them. Without a log they wait for a start with a window.
    if (unattended) {
      if (log_) RemoveRecord(run);
      continue;
    }
    interrupted_.push_back(std::move(run));
  }
}

void RunBooks::Forget(InterruptedRun& run, bool logged) {
  if (log_ && !logged) log_->Append(runlog::Line(runrecord::LogEntry(ReadOf(run))));
  RemoveRecord(run);
}

void RunBooks::ReportInterruptedRuns(HWND owner) {
  for (auto& run : interrupted_) {
    const auto read = ReadOf(run);
    const auto going = runrecord::GoOn(read);
    if (going && !goingOn_) {
      const std::wstring question = runrecord::GoOnQuestion(read, *going);
      if (::MessageBoxW(owner, question.c_str(), texts::kTitle, MB_YESNO | MB_ICONWARNING) ==
          IDYES) {
        goingOn_ = Continuation{std::move(run), read, *going};
        continue;
      }
      Forget(run, false);
      continue;
    }
    ::MessageBoxW(owner, runrecord::Message(read).c_str(), texts::kTitle, MB_OK | MB_ICONWARNING);
    // Logged when found, but for one that could have gone on.
    Forget(run, !going);
  }
  interrupted_.clear();
}

const runrecord::Read* RunBooks::GoingOnWith() const {
  return goingOn_ ? &goingOn_->read : nullptr;
}

const runrecord::GoingOn* RunBooks::GoingOn() const {
  return goingOn_ ? &goingOn_->going : nullptr;
}

void RunBooks::RunStarted(const run::RunShape& shape) {
  // Going on, the run is the one the PC cut off: its start, and what it did.
  const bool goingOn = goingOn_ && !shape.done.empty();
  const runlog::LocalTime start =
      goingOn && goingOn_->read.start ? *goingOn_->read.start : LocalNow();
  logEntry_ = {start, shape.minutes, shape.cpus, shape.mode == run::LoadMode::EveryCpu, {},
               {},    shape.cores,   shape.load};
  logEntry_.around = shape.around;
  logEntry_.note = note_;
  record_ = {};
  record_.start = start;
  record_.mode = shape.mode;
  record_.minutes = shape.minutes;
  record_.cpus = shape.cpus;
  record_.cores = shape.cores;
  record_.load = shape.load;
  record_.loadChanges = shape.loadChanges;
  record_.done = shape.done;
  record_.hardwareErrorMark = shape.hardwareErrorMark;
  record_.around = shape.around;
  record_.note = note_;
  record_.resultFile = resultFile_.value_or(std::wstring());
  seenMs_ = 0;
  report_.Started(logEntry_, report::ShownTime(logEntry_.start));
  report_.page.loadChanges = shape.loadChanges;
  reportPath_ = reportFile_ ? *reportFile_ : InReports(report::FileName(logEntry_.start));
  recordFile_ = RunRecordFile::Create();
  WriteRunRecord();
  if (goingOn_) {
    if (goingOn && log_) log_->Append(runlog::Line(goingOn_->going.cutOffLine));
    // Its new record holds all of it now.
    RemoveRecord(goingOn_->run);
    goingOn_.reset();
  }
}

void RunBooks::CoreEnded(const run::CoreEnd& end) {
  report_.CoreEnded(end, seenMs_);
  // Written through: a run cut off later goes on from here.
  record_.done.push_back(end.outcome);
  WriteRunRecord();
  if (!log_) return;
  runlog::Entry entry = logEntry_;
  entry.start = coreStart_;
  entry.cores.clear();
  entry.core = end.core;
  entry.coreCpus = end.cpus;
  entry.state = end.state;
  entry.message = end.message;
  log_->Append(runlog::Line(entry));
}

void RunBooks::CoreBegan(std::size_t stage, std::uint32_t core,
                         const std::vector<std::uint32_t>& cpus, std::uint32_t sinceMs) {
  coreStart_ = LocalNow();
  report_.CoreBegan(core, cpus, sinceMs);
  record_.stage = stage;
  record_.core = core;
  record_.coreCpus = cpus;
  record_.coreSinceMs = sinceMs;
  record_.seenMs = sinceMs;
  WriteRunRecord();
}

void RunBooks::RunSeen(std::uint32_t elapsedMs) {
  seenMs_ = elapsedMs;
  if (elapsedMs < record_.seenMs + kRunRecordEveryMs) return;
  record_.seenMs = elapsedMs;
  WriteRunRecord();
}

void RunBooks::WriteRunRecord() {
  // A record that cannot be written changes nothing of the run.
  if (recordFile_) recordFile_->Write(runrecord::Text(record_));
}

void RunBooks::DescribePc(std::wstring cpuName, std::size_t logicalCpus, std::size_t cores,
                          std::uint64_t ramBytes, std::wstring windows, report::Machine machine) {
  report_.page.cpuName = std::move(cpuName);
  report_.page.logicalCpus = logicalCpus;
  report_.page.cores = cores;
  report_.page.ramBytes = ramBytes;
  report_.page.windows = std::move(windows);
  report_.page.machine = std::move(machine);
}

void RunBooks::ClocksSeen(std::uint32_t elapsedMs, std::optional<double> ghz,
                          const std::optional<run::CoreClocksNow>& cores) {
  report_.ClocksSeen(elapsedMs, ghz, cores);
}

void RunBooks::LoadTold(std::uint32_t elapsedMs, const run::LoadNews& news) {
  report_.LoadTold(elapsedMs, news);
  // Written through: a run cut off later says how many it had counted.
  if (const auto* counted = std::get_if<run::WrongWordsCounted>(&news)) {
    record_.wrongWords = counted->errors.words;
    WriteRunRecord();
  }
}

std::wstring RunBooks::InReports(const std::wstring& name) {
  const std::wstring folder = DataFolder();
  if (folder.empty()) return {};
  const std::wstring reports = folder + L"Berichte";
  const bool made = ::CreateDirectoryW(reports.c_str(), nullptr) != FALSE ||
                    ::GetLastError() == ERROR_ALREADY_EXISTS;
  return made ? reports + L"\\" + name : std::wstring();
}

std::optional<DWORD> RunBooks::TryReportFile(const std::wstring& path) {
  const HANDLE opened =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD code = ::GetLastError();
  if (opened == INVALID_HANDLE_VALUE) return code;
  ::CloseHandle(opened);
  if (code != ERROR_ALREADY_EXISTS) ::DeleteFileW(path.c_str());
  return std::nullopt;
}

bool RunBooks::WriteText(const std::wstring& path, const std::string& text) {
  if (path.empty()) return false;
  const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  const ui::UniqueKernelHandle file(opened);
  DWORD written = 0;
  return ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) !=
             FALSE &&
         written == text.size();
}

namespace {

// The text of a file in the folder of reports; nothing where it cannot be
// read or is past what a result can be.
std::optional<std::string> ReadText(const std::wstring& path) {
  constexpr LONGLONG kLargest = 16LL << 20;
  const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
  const ui::UniqueKernelHandle file(opened);
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.get(), &size) == FALSE || size.QuadPart > kLargest) return std::nullopt;
  std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!text.empty() && (::ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read,
                                   nullptr) == FALSE ||
                        read != text.size())) {
    return std::nullopt;
  }
  return text;
}

// The part of a file's name before its extension, and the extension.
std::pair<std::wstring, std::wstring> Split(const std::wstring& name) {
  const auto dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return {name, {}};
  return {name.substr(0, dot), utils::AsciiLower(name.substr(dot + 1))};
}

}  // namespace

void RunBooks::WriteHistory(const std::wstring& folder) {
  const std::wstring history = folder + report::kHistoryFile;
  // The results by their names, and the pages that have none.
  std::vector<report::ResultFile> files;
  std::vector<std::wstring> pages;
  ui::ForEachFile(folder + L"*", [&](const std::wstring& name) {
    const auto [stem, extension] = Split(name);
    if (extension == L"json") {
      files.push_back({name, ReadText(folder + name)});
    } else if (report::IsPageName(name) && name != report::kHistoryFile) {
      pages.push_back(stem);
    }
  });
  for (const std::wstring& stem : pages) {
    auto result = std::find_if(files.begin(), files.end(),
                               [&](const auto& file) { return Split(file.name).first == stem; });
    if (result != files.end()) {
      result->page = true;
    } else {
      files.push_back({stem + L".json", std::nullopt, true});
    }
  }
  // Written whole beside it, then put in its place: a browser showing it, or
  // a launcher beside this one reading it, never finds it half written. A
  // history that cannot be written changes nothing of the run.
  const std::wstring fresh = history + L"." + std::to_wstring(::GetCurrentProcessId()) + L".neu";
  if (WriteText(fresh, report::HistoryHtml(files)) &&
      ::MoveFileExW(fresh.c_str(), history.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE) {
    return;
  }
  ::DeleteFileW(fresh.c_str());
}

std::wstring RunBooks::WriteBooks(const std::wstring& path, report::Page& page,
                                  const std::wstring& resultFile) {
  // The folder of reports, with its history, and each run's result.
  const std::wstring folder = InReports({});
  if (!folder.empty()) {
    // Beside the page, by its name, which holds wherever the folder goes.
    const auto folderOf = [](const std::wstring& file) {
      return utils::AsciiLower(file.substr(0, file.find_last_of(L"\\/") + 1));
    };
    page.history = folderOf(path) == folderOf(folder) ? std::wstring(report::kHistoryFile)
                                                      : folder + report::kHistoryFile;
  }
  const bool written = WriteText(path, report::Html(page));
  // A result that cannot be written changes nothing of the run.
  const std::string result = report::ResultJson(page);
  if (!folder.empty() && page.started) {
    WriteText(folder + report::ResultFileName(*page.started), result);
  }
  if (!resultFile.empty()) WriteText(resultFile, result);
  if (!folder.empty()) WriteHistory(folder);
  return written ? path : std::wstring();
}

void RunBooks::HardwareEventSeen(std::uint32_t elapsedMs, const run::SeenEvent& event) {
  report_.HardwareEventSeen(elapsedMs, event);
}

void RunBooks::RunEnded(const run::RunEnd& end, bool eventsWatched,
                        const std::optional<run::CoreEnds>& cores) {
  const runlog::LocalTime now = LocalNow();
  report_.Ended(end, report::ShownTime(now), seenMs_, eventsWatched, cores);
  report_.page.ended = now;
  // A report that cannot be written changes nothing of the run.
  reportPath_ = WriteBooks(reportPath_, report_.page, resultFile_.value_or(std::wstring()));
  // The launcher saw the run end: nothing to report at the next start.
  if (recordFile_) recordFile_->Remove();
  recordFile_.reset();
  if (log_) {
    logEntry_.state = end.state;
    logEntry_.message = end.message;
    // A line that cannot be written changes nothing of the verdict.
    log_->Append(runlog::Line(logEntry_));
  }
}

void ShowProgress(ui::TaskbarButton& taskbar, const run::Progress& progress) {
  switch (progress.state) {
    case run::Progress::State::None:
      taskbar.Show(ui::TaskbarProgress::None);
      return;
    case run::Progress::State::Normal:
      taskbar.Show(ui::TaskbarProgress::Normal, progress.doneMs, progress.totalMs);
      return;
    case run::Progress::State::Error:
      taskbar.Show(ui::TaskbarProgress::Error, progress.doneMs, progress.totalMs);
      return;
  }
}
