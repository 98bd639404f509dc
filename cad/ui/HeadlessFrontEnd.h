// The front end that tests drive: each modal loop takes the queued steps in order, each
// step acting on the shown dialog through a DialogDriver and reading its state. Nothing is
// drawn; what the window system reports and when dialogs are shown or hidden is recorded.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cad/ui/DialogDriver.h"
#include "cad/ui/FrontEnd.h"

namespace cad::ui {

class HeadlessFrontEnd : public FrontEnd {
 public:
  using Step = std::function<void(DialogDriver&)>;

  // Queues a step for the next modal loop that asks for one (nested dialogs take the
  // steps after their parent's current one).
  HeadlessFrontEnd& Then(Step step);

  // Runs steps until the dialog ends; a dialog still running when the steps have run out
  // is ended with IDCANCEL and RanOutOfSteps() becomes true.
  void RunModal(HWND dialog) override;
  void VisibilityChanged(HWND dialog, bool visible) override;
  void Report(std::wstring_view message) override;

  bool RanOutOfSteps() const { return m_ranOut; }
  std::size_t PendingSteps() const { return m_steps.size(); }
  const std::vector<std::wstring>& Reports() const { return m_reports; }
  // "shown ID" and "hidden ID" with the dialog's template id, in order.
  const std::vector<std::wstring>& Events() const { return m_events; }

 private:
  std::deque<Step> m_steps;
  bool m_ranOut = false;
  std::vector<std::wstring> m_reports;
  std::vector<std::wstring> m_events;
};

}  // namespace cad::ui
