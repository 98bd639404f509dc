// Test helpers for the editor: the host's console fed with script lines, its output
// captured, and a small drawing as the working database.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "cad/editor/Console.h"
#include "cad/editor/Prompts.h"
#include "cad/sdk/AcDb.h"
#include "tests/support/AppendEntity.h"

namespace cad::editor::test {

// Feeds the console from a text (one input per line) and keeps what it prints.
class ScriptedConsole {
 public:
  ScriptedConsole() { TheConsole().SetOutput(m_out, m_err); }
  ~ScriptedConsole() { TheConsole().SetOutput(std::cout, std::cerr); }

  void Feed(const std::string& lines, const std::string& name = "test.scr") {
    TheConsole().SetSource(MakeStringSource(lines, name));
    m_out.str("");
    m_err.str("");
  }
  std::string Transcript() const { return m_out.str(); }
  std::string Errors() const { return m_err.str(); }

 private:
  std::ostringstream m_out;
  std::ostringstream m_err;
};

// A new default drawing, the working database while the object lives.
class TestDrawing {
 public:
  TestDrawing() : m_db(std::make_unique<AcDbDatabase>(true)) {
    acdbHostApplicationServices()->setWorkingDatabase(m_db.get());
  }
  ~TestDrawing() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

  AcDbDatabase* Db() const { return m_db.get(); }

  // Appends to model space (paper space when paper is true).
  AcDbObjectId Append(AcDbEntity* entity, bool paper = false) {
    return AppendEntity(paper ? m_db->paperSpaceId() : m_db->modelSpaceId(), entity);
  }
  AcDbObjectId AddText(double x, double y, const wchar_t* text, double height = 1.0,
                       bool paper = false) {
    return Append(new AcDbText(AcGePoint3d(x, y, 0.0), text, AcDbObjectId::kNull, height), paper);
  }
  AcDbObjectId AddLine(double x1, double y1, double x2, double y2) {
    return Append(new AcDbLine(AcGePoint3d(x1, y1, 0.0), AcGePoint3d(x2, y2, 0.0)));
  }
  void Erase(AcDbObjectId id) {
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(entity->erase(), Acad::eOk);
    entity->close();
  }

 private:
  std::unique_ptr<AcDbDatabase> m_db;
};

}  // namespace cad::editor::test
