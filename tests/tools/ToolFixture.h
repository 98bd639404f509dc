// The drafting tools as a user runs them: the module loaded into the real host in the test
// process, a keyword typed into the palette (or a tool command typed at the command
// prompt), and the console's lines answering the tool's prompts.
#pragma once

#include <string>
#include <vector>

#include "cad/sdk/Arx.h"
#include "resources/resource.h"
#include "tests/support/DrawingBuilder.h"
#include "tests/support/ModuleFixture.h"

// The palette's settings for a run, as its controls set them.
struct ToolSettings {
  int output = IDC_OUT_MODIFY;  // IDC_OUT_NEW, IDC_OUT_MODIFY or IDC_OUT_AUTO
  int arrange = IDC_ARR_AUTO;   // IDC_ARR_X, IDC_ARR_Y or IDC_ARR_AUTO
  int decimals = 1;             // 0 to 5
};

class ToolFixture : public ModuleFixture, public DrawingBuilder {
 protected:
  void SetUp() override;
  void TearDown() override;

  AcDbDatabase* Db() const override { return m_documents.Current()->database(); }

  // A left-justified text of that height at (x, y).
  AcDbObjectId AddText(double x, double y, const wchar_t* text, double height = 1.0);

  // Sets the palette's controls and closes it.
  void Configure(const ToolSettings& settings);
  // The decimal places the palette shows when it opens.
  int ShownDecimals();

  // Types `keyword` into the palette and presses Enter, `input` answering the drawing's
  // prompts. Returns the transcript (UTF-8); fails the test when an object was left open.
  std::string Keyword(const std::wstring& keyword, const std::string& input);
  // Runs the host command with `input` answering its prompts, the same way.
  std::string Command(const std::wstring& name, const std::string& input);
  // A host command ("qix_...") by Command, anything else by Keyword: a table of cases
  // runs a tool's keyword and its command alike.
  std::string Start(const std::wstring& entry, const std::string& input);

  // What the drawing holds now.
  std::wstring StringOf(AcDbObjectId id) const;
  // A text's point: insertion point when `alignment` is false, else alignment point.
  AcGePoint3d TextPoint(AcDbObjectId id, bool alignment = false) const;
  std::pair<AcGePoint3d, AcGePoint3d> LineEnds(AcDbObjectId id) const;
  AcGePoint3d BlockPosition(AcDbObjectId id) const;
  // A polyline's vertices with their bulges and start widths.
  struct Vertex {
    AcGePoint2d point;
    double bulge;
    double width;
  };
  std::vector<Vertex> Vertices(AcDbObjectId id) const;
  // Model space's texts in drawing order: their strings, and with their insertion points.
  std::vector<std::wstring> Strings() const;
  std::vector<std::pair<std::wstring, AcGePoint3d>> Texts() const;

 private:
  std::string Checked(std::string transcript);
};

// A window around the box, as typed at the selection prompt, ended by Enter.
std::string Window(double x1, double y1, double x2, double y2);
// Picks at the points, one after the other, ended by Enter.
std::string Picks(const std::vector<AcGePoint2d>& points);
