/*
 * Loads the built module into the host and drives its dialogs from test code. WithPalette queues a
 * session and runs the command; when the host opens the dialog, RunModal takes the session from
 * the queue and runs it. Output gathers in the fixture's streams until TakeOutput empties them.
 */
#include "tests/support/ModuleFixture.h"

#include <cstdlib>
#include <optional>

#include "cad/commands/CommandLine.h"
#include "cad/editor/Console.h"
#include "cad/modules/AppRegistry.h"
#include "cad/program/HostCommandTable.h"

void SessionFrontEnd::RunModal(HWND dialog) {
  ++m_openings;
  cad::ui::DialogDriver driver(dialog);
  if (!m_sessions.empty()) {
    // Taken off the queue before it runs, so a dialog opened from within the session gets the next
    // one.
    Session session = std::move(m_sessions.front());
    m_sessions.pop_front();
    session(driver);
  }
  if (!driver.Ended()) {
    const cad::ui::ActionStatus closed = driver.Close();
    EXPECT_TRUE(closed.done) << "closing the dialog was refused";
  }
}

ModuleFixture::ModuleFixture() {
  cad::program::RegisterHostCommands();
  cad::editor::Console& console = cad::editor::TheConsole();
  console.SetSource(cad::editor::MakeStringSource(""));
  console.SetOutput(m_out, m_err);
  m_documents.NewDrawing();
}

ModuleFixture::~ModuleFixture() {
  // Modules go first, while the documents and the front end still exist; then an empty registry
  // keeps this test's entries out of the next.
  m_loader.UnloadAll();
  cad::modules::SetCurrentRegistry(cad::modules::AppRegistry());
}

bool ModuleFixture::LoadModule(const std::string& registry) {
  std::string error;
  std::optional<cad::modules::AppRegistry> parsed =
      cad::modules::AppRegistry::Parse(registry, "registry", error);
  if (!parsed) {
    ADD_FAILURE() << "registry refused: " << error;
    return false;
  }
  // Installed before loading, so the module already finds these entries when it starts.
  cad::modules::SetCurrentRegistry(std::move(*parsed));
  return LoadBuildModule(m_loader);
}

bool LoadBuildModule(cad::modules::ModuleLoader& loader) {
  const char* bin = std::getenv("TALLYMERE_BIN");
  if (bin == nullptr) {
    ADD_FAILURE() << "TALLYMERE_BIN is not set";
    return false;
  }
  std::string message;
  if (!loader.Load(std::string(bin) + "/Tallymere v80.arx", message)) {
    ADD_FAILURE() << "the module did not load: " << message;
    return false;
  }
  return true;
}

bool ModuleFixture::UnloadModule() {
  std::string message;
  std::string notice;
  const bool unloaded = m_loader.Unload("Tallymere v80", message, notice);
  EXPECT_TRUE(unloaded) << message;
  // Unloading can succeed and still give a notice, so both are checked.
  EXPECT_EQ(notice, "") << "the module left something behind";
  return unloaded;
}

bool ModuleFixture::Run(const std::wstring& command) {
  return cad::commands::RunCommand(command, false) == cad::commands::RunStatus::kDone;
}

bool ModuleFixture::WithPalette(SessionFrontEnd::Session session) {
  const int before = m_frontEnd.Openings();
  m_frontEnd.Add(std::move(session));
  EXPECT_TRUE(Run(L"qix_tm")) << "qix_tm is unknown";
  // Exactly one opening counts: with 2 before, the total must be 3. A session that opens a further
  // dialog makes it 4 and fails here.
  const bool opened = m_frontEnd.Openings() == before + 1;
  EXPECT_TRUE(opened) << "qix_tm opened no dialog";
  return opened;
}

std::string ModuleFixture::TakeOutput() {
  std::string text = m_out.str();
  m_out.str("");
  return text;
}
