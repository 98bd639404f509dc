/*
 * Runs test code as a registered host command. Run stores the body in a file-wide variable, starts
 * the command, whose function calls it, and then checks the status, both output streams and the
 * count of open objects.
 */
#include "tests/support/DrawingFixture.h"

#include <iostream>

#include "cad/commands/CommandLine.h"
#include "cad/editor/Console.h"
#include "cad/program/HostCommandTable.h"

namespace {

// A command is registered as a plain function, which cannot carry captures, so the body reaches it
// through this variable.
std::function<void()> g_body;

void RunBody() {
  if (g_body) g_body();
}

constexpr const wchar_t* kGroup = L"DRAWING_TEST";
constexpr const wchar_t* kCommand = L"DRAWINGTEST";

}  // namespace

DrawingFixture::DrawingFixture() {
  cad::program::RegisterHostCommands();
  cad::editor::TheConsole().SetOutput(m_out, m_err);
  m_documents.NewDrawing();
  EXPECT_EQ(acedRegCmds->addCommand(kGroup, kCommand, kCommand, ACRX_CMD_MODAL, RunBody),
            Acad::eOk);
}

DrawingFixture::~DrawingFixture() {
  acedRegCmds->removeGroup(kGroup);
  EXPECT_EQ(Db()->openObjectCount(), 0u) << "an object was left open";
  cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource(""));
  // The console must let go of m_out and m_err before they are destroyed with the fixture.
  cad::editor::TheConsole().SetOutput(std::cout, std::cerr);
}

std::string DrawingFixture::Run(const std::function<void()>& body, const std::string& input) {
  cad::editor::Console& console = cad::editor::TheConsole();
  console.SetSource(cad::editor::MakeStringSource(input, "test"));
  m_out.str("");
  m_err.str("");
  g_body = body;
  const cad::commands::RunStatus status = cad::commands::RunCommand(kCommand, false);
  // Dropped right after the command, so captured references do not outlive the call.
  g_body = nullptr;
  EXPECT_EQ(status, cad::commands::RunStatus::kDone);
  const std::string transcript = m_out.str();
  EXPECT_EQ(transcript.find(" open for "), std::string::npos) << transcript;
  EXPECT_EQ(m_err.str().find(" open for "), std::string::npos) << m_err.str();
  EXPECT_EQ(Db()->openObjectCount(), 0u) << "an object was left open";
  return transcript;
}
