#pragma once

// Where the launcher keeps the record of its run in progress: a file of its
// own in the user's local application data, in a folder named after the
// program. The launcher that runs the run holds the file open, so that
// another launcher can tell a run still going from one that never ended.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "handle.h"

// "%LOCALAPPDATA%\Quintarel-Calorix III\", made if missing; empty when it
// cannot be.
std::wstring DataFolder();

class RunRecordFile {
 public:
  // A new record, held until it is removed or the launcher ends; nothing
  // when the folder cannot be made or the file cannot be created.
  static std::optional<RunRecordFile> Create();

  // Replaces what the record says, through to the disk. False when it
  // could not be written; the run goes on regardless.
  bool Write(const std::string& text) const;
  // The run ended and the launcher saw it: the record goes.
  void Remove();

 private:
  RunRecordFile(ui::UniqueKernelHandle file, std::wstring path)
      : file_(std::move(file)), path_(std::move(path)) {}

  ui::UniqueKernelHandle file_;
  std::wstring path_;
};

// A record that no running launcher holds: a run that did not end. It is
// held here until it is removed, so that no other launcher reports it too.
struct InterruptedRun {
  ui::UniqueKernelHandle file;
  std::wstring path;
  std::string text;  // as far as it could be read
};

// Every record of a run that did not end.
std::vector<InterruptedRun> FindInterruptedRuns();

// Removes the record of a run that did not end, once it has been reported.
void RemoveRecord(InterruptedRun& run);
