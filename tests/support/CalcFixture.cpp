/*
 * Puts texts of height 1 into the current drawing and reads texts back as plain values, so a test
 * can compare them after the database objects are closed. Strings builds on Texts, which walks one
 * space in its iterator's order, while StringOf goes straight to one object by id. The readers
 * close what they open before returning, because the base fixture counts open objects after a run
 * and at its end.
 */
#include "tests/support/CalcFixture.h"

#include <sstream>

#include "common/TextHelpers.h"
#include "host/DocData.h"

namespace {

// Stream formatting keeps six significant digits and drops trailing zeros: 2.0 becomes "2" and
// 0.25 stays "0.25".
std::string Number(double x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

}  // namespace

void PrintTo(const SeenText& text, std::ostream* os) {
  *os << "\"" << WideToNarrow(text.text) << "\" at (" << text.position.x << "," << text.position.y
      << "," << text.position.z << ") h " << text.height << " rot " << text.rotation << " layer "
      << WideToNarrow(text.layer);
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  // The search resumes behind the whole match, so overlapping matches count once: "aa" occurs once
  // in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

std::string Window(double x1, double y1, double x2, double y2) {
  // Window(0, 0, 10, 5) gives the lines "w", "0,0", "10,5" and an empty one.
  return "w\n" + Number(x1) + "," + Number(y1) + "\n" + Number(x2) + "," + Number(y2) + "\n\n";
}

CalcFixture::CalcFixture() {
  // The settings manager of this process was made before the document manager, so a
  // record of an earlier drawing at the same address could still be there.
  CurrentDocData() = CDocData();
}

AcDbObjectId CalcFixture::AddText(double x, double y, const wchar_t* text, bool paper) {
  return Append(new AcDbText(AcGePoint3d(x, y, 0), text, AcDbObjectId::kNull, 1.0), paper);
}

std::vector<SeenText> CalcFixture::Texts(bool paper) const {
  std::vector<SeenText> texts;
  AcDbBlockTableRecord* space = nullptr;
  EXPECT_EQ(
      acdbOpenObject(space, paper ? Db()->paperSpaceId() : Db()->modelSpaceId(), AcDb::kForRead),
      Acad::eOk);
  if (space == nullptr) return texts;
  AcDbBlockTableRecordIterator* it = nullptr;
  EXPECT_EQ(space->newIterator(it), Acad::eOk);
  for (; it != nullptr && !it->done(); it->step()) {
    AcDbEntity* entity = nullptr;
    // An entity that did not open needs no close, so skipping it leaves nothing behind.
    if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
    if (const AcDbText* text = AcDbText::cast(entity)) {
      texts.push_back(
          {text->textString(), text->position(), text->height(), text->layer(), text->rotation()});
    }
    // Closes entities of other types too, since they were opened just to learn their type.
    entity->close();
  }
  delete it;
  space->close();
  return texts;
}

std::vector<std::wstring> CalcFixture::Strings(bool paper) const {
  std::vector<std::wstring> strings;
  for (const SeenText& text : Texts(paper)) strings.push_back(text.text);
  return strings;
}

std::wstring CalcFixture::StringOf(AcDbObjectId id) const {
  AcDbText* text = nullptr;
  // The last argument opens erased texts as well, which Texts leaves out.
  EXPECT_EQ(acdbOpenObject(text, id, AcDb::kForRead, true), Acad::eOk);
  if (text == nullptr) return L"<unreadable>";
  std::wstring s = text->textString();
  text->close();
  return s;
}
