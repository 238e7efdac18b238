#pragma once

// What the main window's controls are made from: their arguments at the
// form's layout, the texts that depend on this PC (the hints that count its
// CPUs and cores), and what those texts need of room at a DPI.

#include <string>

#include "combo_box.h"
#include "form.h"
#include "layout.h"
#include "panel.h"
#include "picture.h"
#include "processors.h"
#include "slider_edit.h"
#include "status_bar.h"

namespace controls {

// The maker's web site, opened by a click on the logo, and the logo's hint.
std::wstring WebSiteUrl();
std::wstring LogoHint();

// "Alle N logischen CPUs auslasten", N counted over every processor group.
std::wstring AllCpusHint(const processors::Machine& machine);
// "Die N Kerne nacheinander, ...", N the physical cores.
std::wstring CoreByCoreHint(const processors::Machine& machine);
// The list's first entry: what Start loads with the second-CPU box as it is.
const wchar_t* OneOrTwoEntry(bool dual);

// The logo's bitmap resource as drawn for 100, 150 and 200 %.
const wchar_t* LogoResource(int percent);

// The form as defined at 96 dpi, and each control at `layout`.
ui::FormArgs MainFormArgs();
ui::ComboBoxArgs ModeArgs(const layout::MainWindow& layout);
ui::SliderEditArgs SliderArgs(const layout::MainWindow& layout);
ui::PanelArgs LogoPanelArgs(const layout::MainWindow& layout);
ui::PictureArgs LogoArgs(const layout::MainWindow& layout);
ui::StatusBarArgs StatusBarArgs(const layout::MainWindow& layout);

// What the window's texts need at `dpi`, in the fonts of that DPI, with the
// counts of this PC's processors in them.
layout::TextNeeds MeasureTexts(int dpi, const processors::Machine& machine);

}  // namespace controls
