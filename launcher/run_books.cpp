#include "run_books.h"

#include <string>

#include "texts.h"

namespace {

// How often the record of the run in progress is written: a run cut off by
// a power cut is known to within this.
constexpr std::uint32_t kRunRecordEveryMs = 10'000;

}  // namespace

void RunBooks::TakeInterruptedRuns(bool unattended) {
  interrupted_ = FindInterruptedRuns();
  for (auto& run : interrupted_) {
    if (log_) log_->Append(runlog::Line(runrecord::LogEntry(runrecord::Parse(run.text))));
  }
  if (unattended) {
    if (log_) {
      for (auto& run : interrupted_) RemoveRecord(run);
    }
    interrupted_.clear();
  }
}

void RunBooks::ReportInterruptedRuns(HWND owner) {
  for (auto& run : interrupted_) {
    const std::wstring message = runrecord::Message(runrecord::Parse(run.text));
    ::MessageBoxW(owner, message.c_str(), texts::kTitle, MB_OK | MB_ICONWARNING);
    RemoveRecord(run);
  }
  interrupted_.clear();
}

void RunBooks::RunStarted(const run::RunShape& shape) {
  logEntry_ = {LocalNow(), shape.minutes, shape.cpus,  shape.mode == run::LoadMode::EveryCpu, {},
               {},         shape.cores,   shape.vector};
  record_ = {logEntry_.start, shape.mode, shape.minutes, shape.cpus, shape.cores, {}, {}, 0, 0,
             shape.vector};
  recordFile_ = RunRecordFile::Create();
  WriteRunRecord();
}

void RunBooks::CoreEnded(const run::CoreEnd& end) {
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

void RunBooks::CoreBegan(std::uint32_t core, const std::vector<std::uint32_t>& cpus,
                         std::uint32_t sinceMs) {
  coreStart_ = LocalNow();
  record_.core = core;
  record_.coreCpus = cpus;
  record_.coreSinceMs = sinceMs;
  record_.seenMs = sinceMs;
  WriteRunRecord();
}

void RunBooks::RunSeen(std::uint32_t elapsedMs) {
  if (elapsedMs < record_.seenMs + kRunRecordEveryMs) return;
  record_.seenMs = elapsedMs;
  WriteRunRecord();
}

void RunBooks::WriteRunRecord() {
  // A record that cannot be written changes nothing of the run.
  if (recordFile_) recordFile_->Write(runrecord::Text(record_));
}

void RunBooks::RunEnded(const run::RunEnd& end) {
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
