#include "run_books.h"

#include <string>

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
      const std::wstring path = ReportInFolder(*read.start);
      if (WriteReport(path,
                      report::InterruptedPage(read, runrecord::Message(read), report_.page))) {
        reportPath_ = path;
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
  seenMs_ = 0;
  report_.Started(logEntry_, report::ShownTime(logEntry_.start));
  reportPath_ = reportFile_ ? *reportFile_ : ReportInFolder(logEntry_.start);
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
                          std::uint64_t ramBytes, std::wstring windows) {
  report_.page.cpuName = std::move(cpuName);
  report_.page.logicalCpus = logicalCpus;
  report_.page.cores = cores;
  report_.page.ramBytes = ramBytes;
  report_.page.windows = std::move(windows);
}

void RunBooks::ClocksSeen(std::uint32_t elapsedMs, std::optional<double> ghz,
                          const std::optional<run::CoreClocksNow>& cores) {
  report_.ClocksSeen(elapsedMs, ghz, cores);
}

void RunBooks::LoadTold(std::uint32_t elapsedMs, const run::LoadNews& news) {
  report_.LoadTold(elapsedMs, news);
}

std::wstring RunBooks::ReportInFolder(const runlog::LocalTime& start) {
  const std::wstring folder = DataFolder();
  if (folder.empty()) return {};
  const std::wstring reports = folder + L"Berichte";
  const bool made = ::CreateDirectoryW(reports.c_str(), nullptr) != FALSE ||
                    ::GetLastError() == ERROR_ALREADY_EXISTS;
  return made ? reports + L"\\" + report::FileName(start) : std::wstring();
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

bool RunBooks::WriteReport(const std::wstring& path, const report::Page& page) {
  if (path.empty()) return false;
  const std::string html = report::Html(page);
  const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  const ui::UniqueKernelHandle file(opened);
  DWORD written = 0;
  return ::WriteFile(file.get(), html.data(), static_cast<DWORD>(html.size()), &written, nullptr) !=
             FALSE &&
         written == html.size();
}

void RunBooks::HardwareEventSeen(std::uint32_t elapsedMs, const run::SeenEvent& event) {
  report_.HardwareEventSeen(elapsedMs, event);
}

void RunBooks::RunEnded(const run::RunEnd& end, bool eventsWatched,
                        const std::optional<run::CoreEnds>& cores) {
  report_.Ended(end, report::ShownTime(LocalNow()), seenMs_, eventsWatched, cores);
  // A report that cannot be written changes nothing of the run.
  if (!WriteReport(reportPath_, report_.page)) reportPath_.clear();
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
