// A front end of the window system: what shows dialogs to a user (or a test) and turns
// the user's input into actions on them. The modal loop of every dialog runs in the
// current front end.
#pragma once

#include <string_view>

#include "cad/sdk/WinApi.h"

namespace cad::ui {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Runs the modal loop of the dialog, which is shown, until it has ended (EndDialog).
  // When the input runs out, the front end ends the dialog with IDCANCEL.
  virtual void RunModal(HWND dialog) = 0;

  // The dialog was shown or hidden (editor commands, the end of the dialog).
  virtual void VisibilityChanged(HWND dialog, bool visible) = 0;

  // A message of the window system for the user (a missing resource, a failed binding).
  virtual void Report(std::wstring_view message) = 0;
};

// The front end that runs the modal loops: the one installed, else the terminal front end
// over the host's console.
FrontEnd& CurrentFrontEnd();

// Installs a front end (NULL: back to the default); answers the one installed before. The
// front end must outlive its installation.
FrontEnd* SetFrontEnd(FrontEnd* frontEnd);

// Installs a front end for the life of this object.
class ScopedFrontEnd {
 public:
  explicit ScopedFrontEnd(FrontEnd& frontEnd) : m_previous(SetFrontEnd(&frontEnd)) {}
  ~ScopedFrontEnd() { SetFrontEnd(m_previous); }
  ScopedFrontEnd(const ScopedFrontEnd&) = delete;
  ScopedFrontEnd& operator=(const ScopedFrontEnd&) = delete;

 private:
  FrontEnd* m_previous;
};

}  // namespace cad::ui
