// The drawing routines' host in the test process, with what the calculation and its
// writers' tests add: texts placed by coordinates in either space, and the texts read back.
#pragma once

#include <string>
#include <vector>

#include "cad/sdk/Arx.h"
#include "tests/support/DrawingFixture.h"

// A text of the drawing as the tests compare it.
struct SeenText {
  std::wstring text;
  AcGePoint3d position;
  double height = 0.0;
  std::wstring layer;
  double rotation = 0.0;

  bool operator==(const SeenText&) const = default;
};
void PrintTo(const SeenText& text, std::ostream* os);

class CalcFixture : public DrawingFixture {
 public:
  CalcFixture();

  // A text of height 1 in model space (or paper space), left on the baseline.
  AcDbObjectId AddText(double x, double y, const wchar_t* text, bool paper = false);

  // The texts of model space (or paper space) in drawing order, erased ones left out.
  std::vector<SeenText> Texts(bool paper = false) const;
  std::vector<std::wstring> Strings(bool paper = false) const;
  std::wstring StringOf(AcDbObjectId id) const;
};

// The UTF-8 bytes of a u8 literal, as the transcript holds them.
inline std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// How often `part` occurs in `text`.
int CountOf(const std::string& text, const std::string& part);

// A window selection around the box, as typed at the selection prompt, ended by Enter.
std::string Window(double x1, double y1, double x2, double y2);
