// The launcher: a small always-on-top window to start a CPU load run of 1 to
// 60 minutes on one, two or every logical CPU, or on each core in turn,
// count it down and stop it.
// Its command line can preset the window, run it unattended and log the
// runs; its exit code is the verdict of the last run.

#include <windows.h>

#include <optional>
#include <variant>

#include "application.h"
#include "load_run.h"
#include "log_file.h"
#include "main.h"
#include "options.h"
#include "processors_win32.h"
#include "run_books.h"
#include "text.h"
#include "texts.h"

namespace {

// `path` as the system resolves it from the current folder now; as given
// where it cannot.
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

int Refuse(const options::Refusal& refusal) {
  ::MessageBoxW(nullptr, refusal.message.c_str(), texts::kTitle, MB_OK | MB_ICONERROR);
  return static_cast<int>(run::Verdict::Refused);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  auto& app = ui::Application::Instance();
  app.Initialize();
  app.SetTitle(texts::kTitle);

  // The whole command line is checked before anything else happens.
  auto parsed = options::Parse(app.Arguments());
  if (const auto* refusal = std::get_if<options::Refusal>(&parsed)) return Refuse(*refusal);
  auto& options = std::get<options::Options>(parsed);
  if (options.help) {
    ::MessageBoxW(nullptr, options::HelpText().c_str(), texts::kTitle, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  const auto machine = processors::ThisMachine();
  const options::ThisPc pc{processors::PhysicalCores(machine).size(),
                           static_cast<std::uint32_t>(processors::EveryLogicalCpu(machine).size()),
                           machine.lastLevelCacheBytes, vectorset::ReadCpu(), processors::RamNow};
  if (const auto refusal = options::Check(options, pc)) return Refuse(*refusal);
  std::optional<LogFile> log;
  if (options.logFile) {
    auto opened = LogFile::Open(*options.logFile);
    if (const auto* code = std::get_if<DWORD>(&opened)) {
      return Refuse(options::LogFileRefused(*options.logFile, ui::SystemMessage(*code)));
    }
    log.emplace(std::move(std::get<LogFile>(opened)));
  }
  if (options.reportFile) {
    if (const auto code = RunBooks::TryReportFile(*options.reportFile)) {
      return Refuse(options::ReportFileRefused(*options.reportFile, ui::SystemMessage(*code)));
    }
  }
  if (options.resultFile) {
    if (const auto code = RunBooks::TryReportFile(*options.resultFile)) {
      return Refuse(options::ResultFileRefused(*options.resultFile, ui::SystemMessage(*code)));
    }
    // Kept as a full path: a run cut off writes it at the next start, from
    // whatever folder that start is made in.
    *options.resultFile = FullPath(*options.resultFile);
  }

  app.CreateForm<TMainForm>(std::move(options), std::move(log));
  return app.Run();
}
