// The real host in the test process for the drawing routines and the calculation built on
// them: a document manager with a new drawing (the working database), the console fed with
// test input lines, and a host command that runs a piece of test code, so that the host's
// check for objects left open runs after every operation as it does after every command.
#pragma once

#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cad/docs/DocumentManager.h"
#include "cad/sdk/Arx.h"

class DrawingFixture : public testing::Test {
 public:
  DrawingFixture();
  ~DrawingFixture() override;

  // Runs `body` inside a host command with `input` as the console's lines; fails the test
  // when the host reports an object left open, one is still open afterwards or the command
  // does not end normally. Returns the transcript of the run (UTF-8).
  std::string Run(const std::function<void()>& body, const std::string& input = "");

  AcDbDatabase* Db() const { return m_documents.Current()->database(); }

  // Appends to model space (or paper space) and closes the entity.
  AcDbObjectId Append(AcDbEntity* entity, bool paper = false);
  AcDbObjectId AddText(const AcGePoint3d& position, const wchar_t* text);
  // A text of that justification, placed by `alignment` (and by `position` for the
  // aligned and fit modes and for left on the baseline).
  AcDbObjectId AddJustifiedText(AcDb::TextHorzMode horizontal, AcDb::TextVertMode vertical,
                                const AcGePoint3d& position, const AcGePoint3d& alignment);
  AcDbObjectId AddLine(const AcGePoint3d& start, const AcGePoint3d& end);
  // A closed polyline through the points, each vertex with that bulge and widths.
  AcDbObjectId AddPolyline(const std::vector<AcGePoint2d>& points, const std::vector<double>& bulges,
                           bool closed, double startWidth = 0.0, double endWidth = 0.0);
  // A donut as the host's DONUT draws it: two half circles from the top, width w.
  AcDbObjectId AddDot(const AcGePoint2d& centre, double radius, double width);
  AcDbObjectId AddBlockReference(const AcGePoint3d& position);
  AcDbObjectId AddOpaque(const wchar_t* typeName, const AcDbExtents& extents);
  void Erase(AcDbObjectId id);
  // Moves the entity to a new layer, locked.
  void PutOnLockedLayer(AcDbObjectId id);
  // A new layer of that name, unlocked.
  AcDbObjectId AddLayer(const wchar_t* name);

  cad::docs::DocumentManager m_documents;

 private:
  std::ostringstream m_out;
  std::ostringstream m_err;
  int m_names = 0;
};
