#pragma once

// What the main window's controls are made from: their arguments at the
// form's layout, the texts that depend on this PC (the hints that count its
// CPUs and cores), and what those texts need of room at a DPI.

#include <string>

#include "VectorSet.h"
#include "combo_box.h"
#include "form.h"
#include "layout.h"
#include "link.h"
#include "panel.h"
#include "picture.h"
#include "processors.h"
#include "run_load.h"
#include "run_plan.h"
#include "slider_edit.h"
#include "status_bar.h"

namespace controls {

// The maker's web site, opened by a click on the logo, and the logo's hint.
std::wstring WebSiteUrl();
std::wstring LogoHint();

// The ways to load as the list offers them: the three ways with the sieve,
// then the same three with the vector load, with the FFT load and with the
// application mix, then the memory load on every CPU, then core by core
// with the load around with each of the four loads. A way's load names no set: the list
// takes each load as this PC runs it (run::LoadsHere).
struct Way {
  run::LoadMode mode = run::LoadMode::OneOrTwo;
  run::Load load = run::SieveLoad{};
  // Core by core, the other cores loaded in bursts.
  bool around = false;
};
int WayCount();
Way WayAt(int index);
// The list's entry of `way`, whatever its load's set; where the list has
// no such way, its load's first (the memory load's only way is every CPU).
int IndexOf(const Way& way);

// A way's entry in the list: the first of each group says what Start loads
// with the second-CPU box as it is; the vector load's name the set this PC
// gets ("Eine CPU, AVX-512"), the FFT load's "FFT" and its set ("Eine CPU,
// FFT (AVX-512)"), the mix its name alone ("Eine CPU, Anwendungsmix").
std::wstring WayEntry(const Way& way, bool dual, const run::LoadsHere& loads);
// What a way does, for the status bar, with the counts of this PC's CPUs
// and cores: "Alle 16 logischen CPUs auslasten", "Die 8 Kerne nacheinander,
// mit Lastwechseln" (core by core, with `loadChanges`), "Den
// Arbeitsspeicher prüfen: 19,5 GB mit allen 16 CPUs" (the `memoryBytes` a
// run would test now).
std::wstring WayHint(const Way& way, bool dual, const processors::Machine& machine,
                     bool loadChanges, std::uint64_t memoryBytes = 0);

// The logo's bitmap resource as drawn for 100, 150 and 200 %.
const wchar_t* LogoResource(int percent);

// The form as defined at 96 dpi, and each control at `layout`.
ui::FormArgs MainFormArgs();
ui::ComboBoxArgs ModeArgs(const layout::MainWindow& layout, const run::LoadsHere& loads);
ui::SliderEditArgs SliderArgs(const layout::MainWindow& layout);
ui::PanelArgs LogoPanelArgs(const layout::MainWindow& layout);
ui::PictureArgs LogoArgs(const layout::MainWindow& layout);
// Hidden until a run has left a report.
ui::LinkArgs ReportLinkArgs(const layout::MainWindow& layout);
ui::StatusBarArgs StatusBarArgs(const layout::MainWindow& layout);

// What the window's texts need at `dpi`, in the fonts of that DPI, with the
// counts of this PC's processors in them.
layout::TextNeeds MeasureTexts(int dpi, const processors::Machine& machine, bool loadChanges);
// How wide the way-to-load list's dropped part must be at `dpi` for its
// longest entry.
int DroppedModeWidth(int dpi, const run::LoadsHere& loads);

}  // namespace controls
