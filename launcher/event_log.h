#pragma once

// The System log's hardware error events, read through wevtapi.dll from
// the system folder only: the newest one's record number, and those after a
// given one. A system without the log, or one whose log cannot be read (a
// service stopped, a policy), answers nothing, never "no events".

#include <windows.h>
#include <winevt.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "hardware_errors.h"
#include "run_ports.h"

class EventLog final : public run::ErrorLog {
 public:
  EventLog();
  ~EventLog() override;
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // The newest hardware error event's record number (0: none yet).
  std::optional<std::uint64_t> Newest() override;
  // The hardware error events after record `after`, oldest first.
  std::optional<std::vector<hwerrors::Event>> After(std::uint64_t after) override;

 private:
  // The events a query finds, at most `most` of them; nothing where the
  // log could not be read.
  std::optional<std::vector<hwerrors::Event>> Query(const std::wstring& xpath, bool newestFirst,
                                                    std::size_t most);

  HMODULE module_ = nullptr;
  // Its functions, once all of them are found.
  struct Functions {
    decltype(&::EvtQuery) query;
    decltype(&::EvtNext) next;
    decltype(&::EvtRender) render;
    decltype(&::EvtClose) close;
  };
  std::optional<Functions> functions_;
};
