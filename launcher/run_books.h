#pragma once

// The books the launcher keeps of its runs: the log that /protokoll asks
// for, the record of the run in progress (so that a run cut off is reported
// at the next start), the records of runs that never ended, and the run's
// progress on the taskbar button.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "load_run.h"
#include "log_file.h"
#include "report_book.h"
#include "run_log.h"
#include "run_ports.h"
#include "run_record.h"
#include "run_record_file.h"
#include "taskbar_button.h"

class RunBooks final : public run::Books {
 public:
  // Each run's report goes to `reportFile` where given (/bericht), else to
  // a file of its own in the folder of reports; its result into that folder
  // always, beside the page, and to `resultFile` too where given
  // (/ergebnis, a full path); `note` (/notiz) goes into each run's line,
  // record, report and result.
  explicit RunBooks(std::optional<LogFile> log,
                    std::optional<std::wstring> reportFile = std::nullopt, std::wstring note = {},
                    std::optional<std::wstring> resultFile = std::nullopt)
      : log_(std::move(log)),
        reportFile_(std::move(reportFile)),
        note_(std::move(note)),
        resultFile_(std::move(resultFile)) {}

  // The PC as the reports and the results describe it.
  void DescribePc(std::wstring cpuName, std::size_t logicalCpus, std::size_t cores,
                  std::uint64_t ramBytes, std::wstring windows, report::Machine machine = {});
  // The last report written: of the last run, or of the last run found
  // never to have ended; empty before, or where it could not be written.
  [[nodiscard]] const std::wstring& ReportPath() const { return reportPath_; }
  // Whether a report or a result can be written to `path` (/bericht,
  // /ergebnis), tried at start as the log is: the system's error where not.
  // A file made for the try goes again; one already there stays as it is
  // until a run's end.
  static std::optional<DWORD> TryReportFile(const std::wstring& path);

  // Completes a run's record from the System log after it: what Windows
  // wrote at the restart after a machine check. Set before the runs are taken.
  std::function<void(runrecord::Read&)> AfterRestart;

  // Finds the runs that never ended and logs them. Unattended, nobody may be
  // there to close a message box: with a log they are forgotten at once,
  // without one they wait for a start with a window. A run core by core that
  // can go on is logged only once it is known whether it does: with
  // `goOn` (/weiter) the first of them goes on, without asking.
  void TakeInterruptedRuns(bool unattended, bool goOn);
  [[nodiscard]] bool HasInterruptedRuns() const { return !interrupted_.empty(); }
  // Each run that never ended in a message box of its own, owned by
  // `owner`; then forgotten. A run core by core that can go on is offered
  // ("Weiter mit Kern 10?"): the first one the user takes goes on.
  void ReportInterruptedRuns(HWND owner);
  // The run that goes on, once /weiter or the user took it; nothing else.
  [[nodiscard]] const runrecord::Read* GoingOnWith() const;
  [[nodiscard]] const runrecord::GoingOn* GoingOn() const;

  // A run began: its record is written. A run that goes on takes the place
  // of the one the PC cut off: its start, its record (the old one goes), and
  // the line of the core cut off in the log.
  void RunStarted(const run::RunShape& shape) override;
  // Core by core: stage `stage`, the test of a core, began.
  void CoreBegan(std::size_t stage, std::uint32_t core, const std::vector<std::uint32_t>& cpus,
                 std::uint32_t sinceMs) override;
  // Core by core: a core's turn ended; with a log, its line.
  void CoreEnded(const run::CoreEnd& end) override;
  // The run goes on `elapsedMs` into it: its record follows now and then.
  void RunSeen(std::uint32_t elapsedMs) override;
  // The run's clocks and what its load told: for the report.
  void ClocksSeen(std::uint32_t elapsedMs, std::optional<double> ghz,
                  const std::optional<run::CoreClocksNow>& cores) override;
  void LoadTold(std::uint32_t elapsedMs, const run::LoadNews& news) override;
  // A hardware error event: for the report.
  void HardwareEventSeen(std::uint32_t elapsedMs, const run::SeenEvent& event) override;
  // The run ended and the launcher saw it: its report is written, its
  // record goes and its line is logged.
  void RunEnded(const run::RunEnd& end, bool eventsWatched,
                const std::optional<run::CoreEnds>& cores) override;

 private:
  // Writes the record of the run in progress, if the launcher keeps one.
  void WriteRunRecord();
  // Writes `text` into the file at `path`; false where it could not be
  // written.
  static bool WriteText(const std::wstring& path, const std::string& text);
  // The file `name` in the folder of reports (with no name, the folder and
  // its backslash); empty where the folder cannot be made.
  static std::wstring InReports(const std::wstring& name);
  // A run's page at `path`, with the link to the history; its result into
  // the folder of reports and to `resultFile` where given; the history
  // anew. The page's path, or empty where it could not be written.
  static std::wstring WriteBooks(const std::wstring& path, report::Page& page,
                                 const std::wstring& resultFile);
  // The history of the runs in the folder of reports (`folder`, with its
  // backslash), from their results.
  static void WriteHistory(const std::wstring& folder);
  // A record of a run that never ended, as read, completed by AfterRestart.
  [[nodiscard]] runrecord::Read ReadOf(const InterruptedRun& run) const;

  const std::optional<LogFile> log_;
  // The report of the run going on, where it goes, and how far into the run
  // it was last seen.
  report::Book report_;
  const std::optional<std::wstring> reportFile_;
  const std::wstring note_;
  const std::optional<std::wstring> resultFile_;
  std::wstring reportPath_;
  std::uint32_t seenMs_ = 0;
  // The log's line of the run going on, without its end yet.
  runlog::Entry logEntry_;
  // When the core under test began its turn, core by core.
  runlog::LocalTime coreStart_;
  // The record of the run going on, and its file; none where it cannot be kept.
  runrecord::Record record_;
  std::optional<RunRecordFile> recordFile_;
  // Runs that did not end, found at start, yet to be shown.
  std::vector<InterruptedRun> interrupted_;
  // The run core by core that goes on, held until its new record is written.
  struct Continuation {
    InterruptedRun run;
    runrecord::Read read;
    runrecord::GoingOn going;
  };
  std::optional<Continuation> goingOn_;
  // Logs a run that never ended as such, and forgets it.
  void Forget(InterruptedRun& run, bool logged);
};

// Shows a run's progress on the taskbar button.
void ShowProgress(ui::TaskbarButton& taskbar, const run::Progress& progress);
