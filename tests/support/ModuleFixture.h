// The real host in the test process: documents, the module loader, the command stack and
// the console, with the module "Tallymere v80.arx" of this build loaded through the
// host's own loading code, and a front end of the window system that runs each opening
// of a dialog through the next session the test gave.
#pragma once

#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/docs/DocumentManager.h"
#include "cad/modules/ModuleLoader.h"
#include "cad/ui/DialogDriver.h"
#include "cad/ui/FrontEnd.h"

class SessionFrontEnd : public cad::ui::FrontEnd {
 public:
  using Session = std::function<void(cad::ui::DialogDriver&)>;

  void Add(Session session) { m_sessions.push_back(std::move(session)); }
  int Openings() const { return m_openings; }
  const std::vector<std::wstring>& Reports() const { return m_reports; }

  // A dialog still open when its session is done (or without one) is closed by its
  // caption's close button, as a user would.
  void RunModal(HWND dialog) override;
  void VisibilityChanged(HWND, bool) override {}
  void Report(std::wstring_view message) override { m_reports.emplace_back(message); }

 private:
  std::deque<Session> m_sessions;
  int m_openings = 0;
  std::vector<std::wstring> m_reports;
};

class ModuleFixture : public testing::Test {
 protected:
  ModuleFixture();
  ~ModuleFixture() override;

  // Installs the registry (empty: no application registered) and loads the module;
  // false with a test failure when it does not load.
  bool LoadModule(const std::string& registry = {});
  bool UnloadModule();

  // Runs the command as if typed at the command prompt; false when it is unknown.
  bool Run(const std::wstring& command);
  // Opens the palette with qix_tm and runs the session on it; false (and a test
  // failure) when no palette opened.
  bool WithPalette(SessionFrontEnd::Session session);

  // The transcript since the last call, UTF-8.
  std::string TakeOutput();

  cad::docs::DocumentManager m_documents;
  cad::modules::ModuleLoader m_loader;
  SessionFrontEnd m_frontEnd;

 private:
  std::ostringstream m_out;
  std::ostringstream m_err;
  cad::ui::ScopedFrontEnd m_installed{m_frontEnd};
};

// Loads the module "Tallymere v80.arx" of this build (from TALLYMERE_BIN) with the host's
// loader; false and a test failure when it does not load.
bool LoadBuildModule(cad::modules::ModuleLoader& loader);

// How often `part` occurs in `text`.
inline int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The UTF-8 bytes of a u8 literal, as the transcript holds them.
inline std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }
