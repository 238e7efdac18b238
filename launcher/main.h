#pragma once

// The launcher's main window: the duration slider, the second-CPU check box,
// Start and Abbruch, the logo link and the status bar.

#include "button.h"
#include "form.h"
#include "panel.h"
#include "picture.h"
#include "slider_edit.h"
#include "status_bar.h"
#include "timer.h"

class TMainForm : public ui::Form {
 public:
  TMainForm();

  // Handlers of the window's events.
  void FormCreate();
  void SliderEditChange();
  void chk_dualClick();
  void logoClick();

  // Status bar panels: hints on the left, the run's state on the right.
  static constexpr size_t HintPanel = 0;
  static constexpr size_t StatePanel = 1;

  // The controls, declared (and so created) in tab order.
  ui::TSliderEdit SliderEdit;
  ui::CheckBox chk_dual;
  ui::Button btn_start;
  ui::Button btn_stop;
  ui::Panel pnl_logo;
  ui::Picture logo;
  ui::StatusBar StatusBar;
  ui::Timer Timer;
};
