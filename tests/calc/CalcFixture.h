// The real host in the test process for the calculation and its writers: a document
// manager with a new drawing, the console fed with test input, and a host command that
// runs a piece of test code, so that the host's check for objects left open runs after
// each run as it does after every command.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/docs/DocumentManager.h"
#include "cad/sdk/Arx.h"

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

class CalcFixture : public testing::Test {
 public:
  CalcFixture();
  ~CalcFixture() override;

  // Runs `body` inside a host command with `input` as the console's lines; fails the test
  // when the host reports an object left open or the command does not end normally.
  // Returns the transcript of the run (UTF-8).
  std::string Run(const std::function<void()>& body, const std::string& input = "");

  AcDbDatabase* Db() const { return m_documents.Current()->database(); }

  // A text of height 1 in model space (or paper space), left on the baseline.
  AcDbObjectId AddText(double x, double y, const wchar_t* text, bool paper = false);
  void Erase(AcDbObjectId id);
  // Moves the entity to a new layer, locked.
  void PutOnLockedLayer(AcDbObjectId id);
  // A new layer of that name, unlocked.
  AcDbObjectId AddLayer(const wchar_t* name);

  // The texts of model space (or paper space) in drawing order, erased ones left out.
  std::vector<SeenText> Texts(bool paper = false) const;
  std::vector<std::wstring> Strings(bool paper = false) const;
  std::wstring StringOf(AcDbObjectId id) const;

  cad::docs::DocumentManager m_documents;

 private:
  std::ostringstream m_out;
  std::ostringstream m_err;
  int m_layers = 0;
};

// The UTF-8 bytes of a u8 literal, as the transcript holds them.
inline std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// How often `part` occurs in `text`.
int CountOf(const std::string& text, const std::string& part);

// A window selection around the box, as typed at the selection prompt, ended by Enter.
std::string Window(double x1, double y1, double x2, double y2);
