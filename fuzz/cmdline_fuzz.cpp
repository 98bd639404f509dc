// Arbitrary bytes as command-line input: each line through the number, point and keyword
// parsers, then the whole text as a script (or as a person's typing) answering a run of
// prompts, object selections and a drag over a small drawing.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "cad/editor/Console.h"
#include "cad/editor/InputParser.h"
#include "cad/editor/Prompts.h"
#include "cad/editor/Selection.h"
#include "cad/sdk/AcDb.h"
#include "cad/sdk/AcEdJig.h"
#include "cad/sdk/Ads.h"
#include "cad/win/Utf8.h"

namespace {

using namespace cad::editor;

class NullBuffer : public std::streambuf {
 protected:
  // With no put area set, each character written ends up here, and handing it back reports
  // success, so the stream stays good while its text is dropped.
  int overflow(int c) override { return c; }
};

class DragJig : public AcEdJig {
 public:
  explicit DragJig(AcDbText* text) : m_text(text) {}
  DragStatus sampler() override {
    setUserInputControls(static_cast<UserInputControls>(0xE0));
    AcGePoint3d point;
    const DragStatus status = acquirePoint(point);
    // Only a normal status turns into kNoChange when the point repeats; a cancel or keyword status
    // must pass through unchanged, or the drag would miss it.
    if (point == m_last) return status != kNormal ? status : kNoChange;
    m_last = point;
    return status;
  }
  Adesk::Boolean update() override {
    m_text->setPosition(m_last);
    return true;
  }
  AcDbEntity* entity() const override { return m_text; }

 private:
  AcDbText* m_text;
  AcGePoint3d m_last;
};

struct World {
  World() : out(&sink) {
    AcDbDatabase* db = new AcDbDatabase(true);
    acdbHostApplicationServices()->setWorkingDatabase(db);
    AcDbBlockTableRecord* space = nullptr;
    acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite);
    for (int i = 0; i < 6; ++i) {
      AcDbEntity* entity =
          i % 2
              ? static_cast<AcDbEntity*>(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 10, 0)))
              : new AcDbText(AcGePoint3d(i * 3, i, 0), L"12", AcDbObjectId::kNull, 1.0);
      // An appended entity belongs to the database and is only closed; a refused one is still
      // owned here and has to be deleted.
      if (space->appendAcDbEntity(entity) == Acad::eOk) {
        entity->close();
      } else {
        delete entity;
      }
    }
    space->close();
    TheConsole().SetOutput(out, out);
    filter = acutBuildList(RTDXF0, L"TEXT,LINE", RTNONE);
  }
  // Must stay above out: members are built in this order, and out takes the address of sink.
  NullBuffer sink;
  std::ostream out;
  resbuf* filter = nullptr;
};

void ParseEachLine(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::wstring wide;
    if (!cad::win::DecodeUtf8(line, wide)) continue;
    double value = 0.0;
    ParseReal(wide, value);
    ParsedPoint point;
    ParsePoint(wide, AcGePoint3d(1, 2, 3), point);
    KeywordList(wide).Match(wide);
    KeywordList(L"Window Crossing ALL Last Previous Remove Add LOck eXit").Match(wide);
    cad::win::EncodeUtf8(wide);
  }
}

// Walks through at most 32 prompts, four rounds of the eight cases, starting at plan % 8; plan 3
// begins with the string, then the integer, then two selections. The bound ends the loop even if
// prompts use up no input, and a cancel ends it at once.
void AnswerPrompts(unsigned char plan) {
  Console& console = TheConsole();
  static World* world = new World;
  for (int step = 0; step < 32 && !console.RunEnded(); ++step) {
    ads_point point;
    ads_real real = 0.0;
    int whole = 0;
    ACHAR buffer[16];
    ads_name ss;
    switch ((plan + step) % 8) {
      case 0:
        if (acedGetPoint(nullptr, L"Point: ", point) == RTCAN) return;
        break;
      case 1:
        // acedInitGet holds for the next input call only, so it has to come directly before its
        // prompt.
        acedInitGet(RSG_NONULL | RSG_NONEG, L"Yes No");
        if (acedGetReal(L"Real: ", &real) == RTCAN) return;
        break;
      case 2:
        acedInitGet(0, L"New Set LOck Unlock");
        if (acedGetKword(L"Option: ", buffer) == RTCAN) return;
        break;
      case 3:
        if (acedGetString(1, L"Text: ", buffer) == RTCAN) return;
        break;
      case 4:
        if (acedGetInt(L"Number: ", &whole) == RTCAN) return;
        break;
      case 5:
      case 6: {
        const int status =
            acedSSGet(nullptr, nullptr, nullptr, plan & 1 ? world->filter : nullptr, ss);
        // Only RTNORM yields a set that has to be freed.
        if (status == RTNORM) acedSSFree(ss);
        if (status == RTCAN) return;
        break;
      }
      case 7: {
        AcDbText text(AcGePoint3d::kOrigin, L"drag", AcDbObjectId::kNull, 1.0);
        DragJig jig(&text);
        jig.setDispPrompt(L"Place: ");
        jig.setKeywordList(L"Base");
        if (jig.drag() == AcEdJig::kCancel) return;
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParseEachLine(text);
  // The first byte is both plan and input. 'A' is 65: bit 7 is clear, so the text runs as a
  // script; 65 % 8 = 1 starts with the real number; and being odd, it passes the filter to the
  // selections.
  const unsigned char plan = size > 0 ? data[0] : 0;
  std::istringstream typed(text);
  if (plan & 0x80) {
    TheConsole().SetSource(MakeStreamSource(typed, "typed", true));
  } else {
    TheConsole().SetSource(MakeStringSource(text, "fuzz.scr"));
  }
  SetLastPoint(AcGePoint3d::kOrigin);
  AnswerPrompts(plan);
  // The console outlives this call but typed does not, so the source reading from it is replaced
  // before returning.
  TheConsole().SetSource(MakeStringSource(""));
  return 0;
}
