/*
 * Plays queued steps against a dialog in place of a user, and logs reports and visibility changes
 * as text.
 */
#include "cad/ui/HeadlessFrontEnd.h"

#include "cad/ui/WindowSystem.h"

namespace cad::ui {

HeadlessFrontEnd& HeadlessFrontEnd::Then(Step step) {
  m_steps.push_back(std::move(step));
  return *this;
}

void HeadlessFrontEnd::RunModal(HWND dialog) {
  DialogDriver driver(dialog);
  while (!driver.Ended()) {
    if (m_steps.empty()) {
      m_ranOut = true;
      EndDialog(dialog, IDCANCEL);
      return;
    }
    OfferFocus(dialog);
    // The step leaves the queue before it runs, because a step that opens a nested dialog
    // re-enters RunModal, which takes from the same queue.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(driver);
  }
}

void HeadlessFrontEnd::VisibilityChanged(HWND dialog, bool visible) {
  Window* w = FindWindowObject(dialog);
  m_events.push_back((visible ? L"shown " : L"hidden ") + std::to_wstring(w ? w->templateId : 0));
}

void HeadlessFrontEnd::Report(std::wstring_view message) { m_reports.emplace_back(message); }

}  // namespace cad::ui
