/*
 * Runs the drawing commands for text, lines, donuts, blocks, erasing, layers and tile mode by
 * prompting on the command line and changing the working database. A Run function first gets the
 * database from Drawing(), then asks for its input, and stops when a prompt returns a status it
 * does not handle, such as a cancel. New entities go through AppendToCurrentSpace and changes to
 * selected ones through ChangeSelected, so opening, closing and ownership are settled there. Some
 * answers are kept between runs: TEXT's rotation and last placement, and DONUT's diameters.
 */
#include "cad/commands/DrawingCommands.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cad/commands/CommandLine.h"
#include "cad/editor/Console.h"
#include "cad/sdk/AcDb.h"
#include "cad/sdk/Ads.h"

namespace cad::commands {
namespace {

constexpr double kPi = 3.14159265358979323846;
// TEXT's distance from one line's baseline to the next, in text heights.
constexpr double kLineSpacing = 5.0 / 3.0;
constexpr std::size_t kMaxAnswer = 4096;

// Every row a keyword and its prompt; the keyword list and the option prompt of TEXT are
// built from it.
const TextJustification kJustifications[] = {
    {L"Left", AcDb::kTextLeft, AcDb::kTextBase, L"Specify start point of text: "},
    {L"Center", AcDb::kTextCenter, AcDb::kTextBase, L"Specify center point of text: "},
    {L"Right", AcDb::kTextRight, AcDb::kTextBase, L"Specify right endpoint of text baseline: "},
    {L"Align", AcDb::kTextAlign, AcDb::kTextBase, L"Specify first endpoint of text baseline: "},
    {L"Middle", AcDb::kTextMid, AcDb::kTextBase, L"Specify middle point of text: "},
    {L"Fit", AcDb::kTextFit, AcDb::kTextBase, L"Specify first endpoint of text baseline: "},
    {L"TL", AcDb::kTextLeft, AcDb::kTextTop, L"Specify top-left point of text: "},
    {L"TC", AcDb::kTextCenter, AcDb::kTextTop, L"Specify top-center point of text: "},
    {L"TR", AcDb::kTextRight, AcDb::kTextTop, L"Specify top-right point of text: "},
    {L"ML", AcDb::kTextLeft, AcDb::kTextVertMid, L"Specify middle-left point of text: "},
    {L"MC", AcDb::kTextCenter, AcDb::kTextVertMid, L"Specify middle point of text: "},
    {L"MR", AcDb::kTextRight, AcDb::kTextVertMid, L"Specify middle-right point of text: "},
    {L"BL", AcDb::kTextLeft, AcDb::kTextBottom, L"Specify bottom-left point of text: "},
    {L"BC", AcDb::kTextCenter, AcDb::kTextBottom, L"Specify bottom-center point of text: "},
    {L"BR", AcDb::kTextRight, AcDb::kTextBottom, L"Specify bottom-right point of text: "},
};

AcGePoint3d ToPoint(const ads_point p) { return AcGePoint3d(p[X], p[Y], p[Z]); }

void FromPoint(const AcGePoint3d& p, ads_point out) {
  out[X] = p.x;
  out[Y] = p.y;
  out[Z] = p.z;
}

// The console's answer to an input that cannot be taken: true to ask again.
bool AskAgain(const std::wstring& message) { return cad::editor::TheConsole().Reject(message); }

AcDbDatabase* Drawing() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (db == nullptr) ReportError(L"No drawing is open.");
  return db;
}

// A whole input line (blanks included). RTNORM with the text, or the prompt's status.
int GetText(const wchar_t* prompt, std::wstring& text) {
  std::vector<ACHAR> buf(kMaxAnswer);
  for (;;) {
    // The first argument 1 lets the answer contain blanks. An answer that is too long is refused
    // whole instead of being used cut short; if the console does not ask again, the caller sees
    // RTCAN, like a cancel.
    const int rc = acedGetString(1, prompt, buf.data(), buf.size());
    if (rc == RTINPUTTRUNCATED) {
      if (!AskAgain(L"The answer is longer than " + std::to_wstring(kMaxAnswer - 1) +
                    L" characters.")) {
        return RTCAN;
      }
      continue;
    }
    if (rc == RTNORM) text = buf.data();
    return rc;
  }
}

// A keyword of the list (acedInitGet form); RTNORM with its whole word.
int GetKeyword(const wchar_t* prompt, const wchar_t* keywords, std::wstring& word,
               int controls = 0) {
  ACHAR buf[128];
  // acedInitGet covers only the next input call, so it has to stand directly before it. With
  // controls 0 an Enter returns RTNONE and leaves word unchanged.
  acedInitGet(controls, keywords);
  const int rc = acedGetKword(prompt, buf);
  if (rc == RTNORM) word = buf;
  return rc;
}

// A real with a default for Enter; RTNORM with the value (the default for Enter), else
// the prompt's status.
int GetRealOr(const std::wstring& prompt, int controls, double fallback, double& value) {
  acedInitGet(controls, nullptr);
  ads_real answer = 0.0;
  const int rc = acedGetReal(prompt.c_str(), &answer);
  // The controls test only what is typed; the fallback is taken as it is, so it must itself suit
  // the caller. On other statuses value is left alone.
  if (rc == RTNONE) {
    value = fallback;
    return RTNORM;
  }
  if (rc == RTNORM) value = answer;
  return rc;
}

// Strips blanks and tabs at both ends and keeps inner ones: "  Wall 1 " gives first 2, last 7 and
// so the six characters "Wall 1".
std::wstring Trimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return L"";
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// Keeps empty pieces: "A, B," gives "A", "B" and "". The result has at least one entry, even for
// an empty list.
std::vector<std::wstring> SplitNames(const std::wstring& list) {
  std::vector<std::wstring> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(L',', start);
    names.push_back(Trimmed(
        list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start)));
    if (comma == std::wstring::npos) return names;
    start = comma + 1;
  }
}

// Appends a new entity to the current space and closes it; on failure deletes it and
// reports the error. The id of the new entity, or null.
AcDbObjectId AppendToCurrentSpace(AcDbDatabase* db, AcDbEntity* entity) {
  // Takes over the entity: the caller must not use the pointer after this call, whatever the
  // result. Until an append succeeds nobody else owns the object, so it is deleted on failure;
  // afterwards the database owns it, so it is closed.
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    delete entity;
    ReportError(L"The current space cannot be opened for writing.");
    return AcDbObjectId();
  }
  AcDbObjectId id;
  const Acad::ErrorStatus es = space->appendAcDbEntity(id, entity);
  space->close();
  if (es != Acad::eOk) {
    delete entity;
    ReportError(L"The entity could not be added to the drawing.");
    return AcDbObjectId();
  }
  entity->close();
  return id;
}

// Selects objects and hands each, open for write, to `change` (which leaves closing it to
// this call). Those on locked layers are left alone and counted in one line at the end.
void ChangeSelected(const std::function<void(AcDbEntity&)>& change) {
  int locked = 0;
  // The ids are gathered before the first change, so a change that erases the entity cannot
  // disturb the walk. Objects that fail to open for another reason are skipped without a count.
  for (const AcDbObjectId id : SelectObjects()) {
    AcDbEntity* entity = nullptr;
    const Acad::ErrorStatus es = acdbOpenAcDbEntity(entity, id, AcDb::kForWrite);
    if (es == Acad::eOnLockedLayer) ++locked;
    if (es != Acad::eOk) continue;
    change(*entity);
    entity->close();
  }
  if (locked == 0) return;
  PrintLine(std::to_wstring(locked) +
            (locked == 1 ? L" was on a locked layer." : L" were on a locked layer."));
}

// The name of the record, for the current style or layer in a header line; "" when id is
// not a record of that class.
template <class Record>
std::wstring RecordName(AcDbObjectId id) {
  Record* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return L"";
  std::wstring name = rec->name();
  rec->close();
  return name;
}

// Null when the table cannot be opened or has no such name; callers test the id, as getAt's status
// is not passed on.
AcDbObjectId FindRecord(AcDbObjectId tableId, const std::wstring& name) {
  AcDbSymbolTable* table = nullptr;
  if (acdbOpenObject(table, tableId, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  table->getAt(name.c_str(), id);
  table->close();
  return id;
}

// The names of the drawing's blocks other than the spaces, for "?".
void ListBlocks(AcDbDatabase* db) {
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
  std::vector<std::wstring> names;
  for (const AcDbObjectId id : table->recordIds()) {
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) continue;
    if (!rec->isLayout()) names.push_back(rec->name());
    rec->close();
  }
  table->close();
  PrintLine(L"Defined blocks: " + std::to_wstring(names.size()));
  for (const std::wstring& name : names) PrintLine(L"  \"" + name + L"\"");
}

// ---- TEXT

struct TextPlacement {
  const TextJustification* justification;
  AcGePoint3d first;
  AcGePoint3d second;  // Align and Fit: the baseline's other end
  // For Align only a start value; a line's height is worked out from its text.
  double height;
  double rotation;
};

bool IsTwoPoint(const TextJustification& j) {
  return j.horizontal == AcDb::kTextAlign || j.horizontal == AcDb::kTextFit;
}

// Makes one text line; the placement's points move down to the next line.
bool PlaceTextLine(AcDbDatabase* db, TextPlacement& place, const std::wstring& content) {
  auto* text = new AcDbText;
  text->setDatabaseDefaults(db);
  text->setTextString(content.c_str());
  text->setHorizontalMode(place.justification->horizontal);
  text->setVerticalMode(place.justification->vertical);
  double height = place.height;
  if (IsTwoPoint(*place.justification)) {
    // The baseline's length fixes the height (Align) or the width factor (Fit) by the
    // same per-character width that the extents use.
    const double length = place.first.distanceTo(place.second);
    // Height and width factor 1 make nominalWidth() the text's width in units of its height. With
    // 8 such units and a baseline of 4, Align gets height 4 / 8 = 0.5; Fit at height 0.25 gets
    // width factor 4 / (8 * 0.25) = 2.
    text->setHeight(1.0);
    text->setWidthFactor(1.0);
    const double cellsWide = text->nominalWidth();
    if (place.justification->horizontal == AcDb::kTextAlign) {
      height = length / cellsWide;
    } else {
      text->setWidthFactor(length / (cellsWide * height));
    }
    text->setPosition(place.first);
    text->setAlignmentPoint(place.second);
  } else {
    text->setPosition(place.first);
    text->setAlignmentPoint(place.first);
  }
  text->setHeight(height);
  text->setRotation(place.rotation);
  // Comes last, as the final position depends on the string, modes, points, height and rotation.
  text->adjustAlignment();
  if (AppendToCurrentSpace(db, text).isNull()) return false;
  // One line down, at right angles to the baseline: height 3 with rotation 0 gives (0, -5), with
  // 90 degrees (5, 0). The height used is this line's, so Align spaces lines by their own size.
  // Nothing moves when the append failed.
  const AcGeVector3d down(std::sin(place.rotation) * height * kLineSpacing,
                          -std::cos(place.rotation) * height * kLineSpacing, 0.0);
  place.first += down;
  place.second += down;
  return true;
}

// Where the last TEXT left off, so that Enter at its first prompt goes on below it.
struct LastText {
  const AcDbDatabase* db = nullptr;
  TextPlacement place{};
};
LastText g_lastText;

// Asks for lines of text until an empty one and places them.
void WriteLines(AcDbDatabase* db, TextPlacement& place) {
  for (;;) {
    std::wstring content;
    if (GetText(L"Enter text: ", content) != RTNORM || content.empty()) return;
    if (!PlaceTextLine(db, place, content)) return;
    // Saved after the move, so it holds where the next line belongs; a failed line leaves the last
    // good placement in force.
    g_lastText = {db, place};
  }
}

}  // namespace

// Settles a placement in steps (justification, points, height, rotation), then lets WriteLines use
// it for as many lines as are typed. Enter at the first prompt skips those steps and takes over
// the stored placement, provided it belongs to this drawing. A cancel before the first line adds
// no text, though a height or angle already answered is kept as the next default.
void RunText() {
  AcDbDatabase* db = Drawing();
  if (db == nullptr) return;
  // In radians and shared by all drawings; the height default is stored in the drawing instead.
  static double s_rotation = 0.0;
  PrintLine(L"Current text style:  \"" + RecordName<AcDbTextStyleTableRecord>(db->textstyle()) +
            L"\"  Text height:  " + FormatLength(db->textsize()));

  TextPlacement place{&kJustifications[0], {}, {}, db->textsize(), s_rotation};
  ads_point pt;
  // No null restriction here, so that Enter comes back as RTNONE and can mean continuing.
  acedInitGet(0, L"Justify");
  int rc = acedGetPoint(nullptr, L"Specify start point of text or [Justify]: ", pt);
  if (rc == RTNONE) {
    if (g_lastText.db != db) {
      PrintLine(L"No text of this drawing to continue below.");
      return;
    }
    place = g_lastText.place;
    WriteLines(db, place);
    return;
  }
  if (rc == RTKWORD) {
    std::wstring keywords;
    std::wstring prompt = L"Enter an option [";
    for (const TextJustification& j : kJustifications) {
      keywords += (keywords.empty() ? L"" : L" ") + std::wstring(j.keyword);
      prompt += (&j == kJustifications ? L"" : L"/") + std::wstring(j.keyword);
    }
    prompt += L"]: ";
    std::wstring word;
    if (GetKeyword(prompt.c_str(), keywords.c_str(), word, RSG_NONULL) != RTNORM) return;
    for (const TextJustification& j : kJustifications) {
      if (word == j.keyword) place.justification = &j;
    }
    rc = acedGetPoint(nullptr, place.justification->pointPrompt, pt);
  }
  if (rc != RTNORM) return;
  place.first = ToPoint(pt);

  const bool twoPoint = IsTwoPoint(*place.justification);
  if (twoPoint) {
    for (;;) {
      ads_point end;
      if (acedGetPoint(pt, L"Specify second endpoint of text baseline: ", end) != RTNORM) return;
      place.second = ToPoint(end);
      const AcGeVector3d run = place.second - place.first;
      // Only x and y count: points that differ just in z give the baseline no direction for atan2
      // below.
      if (std::hypot(run.x, run.y) > 0.0) break;
      if (!AskAgain(L"The two endpoints of the baseline must differ.")) return;
    }
    place.rotation = std::atan2(place.second.y - place.first.y, place.second.x - place.first.x);
  }
  // Align takes its height from the baseline, so none is asked for and the drawing's textsize
  // stays as it is.
  if (place.justification->horizontal != AcDb::kTextAlign) {
    if (GetRealOr(L"Specify height <" + FormatLength(db->textsize()) + L">: ",
                  RSG_NOZERO | RSG_NONEG, db->textsize(), place.height) != RTNORM) {
      return;
    }
    db->setTextsize(place.height);
  }
  if (!twoPoint) {
    double degrees = 0.0;
    if (GetRealOr(L"Specify rotation angle of text <" + FormatDegrees(s_rotation) + L">: ", 0,
                  s_rotation * 180.0 / kPi, degrees) != RTNORM) {
      return;
    }
    // Cuts whole turns and keeps the sign: 450 gives 90 degrees, -450 gives -90, stored in
    // radians. Align and Fit leave the remembered angle alone.
    place.rotation = std::fmod(degrees, 360.0) * kPi / 180.0;
    s_rotation = place.rotation;
  }
  WriteLines(db, place);
}

// ---- LINE

void RunLine() {
  AcDbDatabase* db = Drawing();
  if (db == nullptr) return;
  ads_point pt;
  if (acedGetPoint(nullptr, L"Specify first point: ", pt) != RTNORM) return;
  // points holds one more entry than segments: the start, then the end of each segment. Both grow
  // and shrink together, so points.back() is where the next segment begins.
  std::vector<AcGePoint3d> points{ToPoint(pt)};
  std::vector<AcDbObjectId> segments;
  for (;;) {
    // Close needs two segments; with one it would draw back over the same line.
    const bool canClose = segments.size() >= 2;
    ads_point from;
    FromPoint(points.back(), from);
    acedInitGet(0, canClose ? L"Close Undo" : L"Undo");
    ads_point next;
    const int rc = acedGetPoint(
        from,
        canClose ? L"Specify next point or [Close/Undo]: " : L"Specify next point or [Undo]: ",
        next);
    if (rc == RTNORM || rc == RTKWORD) {
      ACHAR word[32] = L"";
      // The point call reports only that a keyword came; acedGetInput fetches which one. After a
      // picked point word stays empty and no keyword matches.
      if (rc == RTKWORD) acedGetInput(word);
      const std::wstring keyword = word;
      if (keyword == L"Undo") {
        // The start point cannot be undone, so points keeps at least one entry.
        if (segments.empty()) {
          PrintLine(L"All segments already undone.");
          continue;
        }
        AcDbEntity* line = nullptr;
        if (acdbOpenAcDbEntity(line, segments.back(), AcDb::kForWrite) == Acad::eOk) {
          line->erase();
          line->close();
        }
        segments.pop_back();
        points.pop_back();
        continue;
      }
      // With points A, B and C, Close draws from C to A and ends the command. next is not read
      // then, as no point was given.
      const AcGePoint3d to = keyword == L"Close" ? points.front() : ToPoint(next);
      auto* line = new AcDbLine(points.back(), to);
      line->setDatabaseDefaults(db);
      const AcDbObjectId id = AppendToCurrentSpace(db, line);
      if (id.isNull() || keyword == L"Close") return;
      segments.push_back(id);
      points.push_back(to);
      continue;
    }
    return;
  }
}

// ---- DONUT

void RunDonut() {
  AcDbDatabase* db = Drawing();
  if (db == nullptr) return;
  static double s_inside = 0.5;
  static double s_outside = 1.0;
  double inside = 0.0;
  double outside = 0.0;
  // RSG_NONEG alone: an inside diameter of 0 is allowed and makes a filled disc.
  if (GetRealOr(L"Specify inside diameter of donut <" + FormatLength(s_inside) + L">: ", RSG_NONEG,
                s_inside, inside) != RTNORM) {
    return;
  }
  for (;;) {
    if (GetRealOr(L"Specify outside diameter of donut <" +
                      FormatLength(std::max(s_outside, inside)) + L">: ",
                  RSG_NOZERO | RSG_NONEG, std::max(s_outside, inside), outside) != RTNORM) {
      return;
    }
    if (outside > inside) break;
    if (!AskAgain(L"The outside diameter must be greater than the inside diameter (" +
                  FormatLength(inside) + L").")) {
      return;
    }
  }
  // Stored only when both diameters were accepted, so a cancel leaves both defaults as they were.
  s_inside = inside;
  s_outside = outside;
  // The polyline runs along the middle of the ring. Inside 0.5 and outside 1 give radius 1.5 / 4 =
  // 0.375 and width 0.5 / 2 = 0.25, so the ring reaches from 0.25 to 0.5 from the center.
  const double radius = (outside + inside) / 4.0;
  const double width = (outside - inside) / 2.0;
  for (;;) {
    ads_point pt;
    if (acedGetPoint(nullptr, L"Specify center of donut or <exit>: ", pt) != RTNORM) return;
    auto* donut = new AcDbPolyline(2);
    donut->setDatabaseDefaults(db);
    // Two vertices at opposite ends of a diameter with bulge 1, a half circle each; closing the
    // polyline makes the second arc lead back to the first vertex.
    donut->addVertexAt(0, AcGePoint2d(pt[X] - radius, pt[Y]), 1.0, width, width);
    donut->addVertexAt(1, AcGePoint2d(pt[X] + radius, pt[Y]), 1.0, width, width);
    donut->setClosed(true);
    donut->setElevation(pt[Z]);
    if (AppendToCurrentSpace(db, donut).isNull()) return;
  }
}

// ---- -BLOCK and -INSERT

void RunBlock() {
  AcDbDatabase* db = Drawing();
  if (db == nullptr) return;
  std::wstring name;
  for (;;) {
    if (GetText(L"Enter block name or [?]: ", name) != RTNORM) return;
    name = Trimmed(name);
    if (name.empty()) return;
    if (name == L"?") {
      ListBlocks(db);
      continue;
    }
    // A scratch record that is not added to a table; setName serves as the test of the name. Names
    // starting with * are refused here as well.
    AcDbBlockTableRecord probe;
    if (probe.setName(name.c_str()) != Acad::eOk || name[0] == L'*') {
      if (!AskAgain(L"Invalid block name \"" + name + L"\".")) return;
      continue;
    }
    if (!FindRecord(db->blockTableId(), name).isNull()) {
      if (!AskAgain(L"Block \"" + name + L"\" already exists.")) return;
      continue;
    }
    break;
  }
  ads_point base;
  if (acedGetPoint(nullptr, L"Specify insertion base point: ", base) != RTNORM) return;
  std::vector<AcDbObjectId> moving;
  // Only collects ids, but going through ChangeSelected drops objects on locked layers and others
  // that cannot be opened for write. They are closed again before the move.
  ChangeSelected([&moving](AcDbEntity& entity) { moving.push_back(entity.objectId()); });
  if (moving.empty()) {
    PrintLine(L"No objects selected; block \"" + name + L"\" is not made.");
    return;
  }
  // The table is opened only after the last prompt, so a cancel or an empty selection leaves no
  // block and nothing open.
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) {
    ReportError(L"The block table cannot be opened for writing.");
    return;
  }
  auto* block = new AcDbBlockTableRecord;
  block->setName(name.c_str());
  block->setOrigin(ToPoint(base));
  const Acad::ErrorStatus added = table->add(block);
  table->close();
  // The table does not own the record after a failed add, so it is deleted; after a good one it
  // must be closed.
  if (added != Acad::eOk) {
    delete block;
    ReportError(L"Block \"" + name + L"\" could not be added.");
    return;
  }
  const Acad::ErrorStatus moved = block->assumeOwnershipOf(moving);
  block->close();
  if (moved != Acad::eOk) {
    ReportError(L"The objects could not be moved into block \"" + name + L"\".");
    return;
  }
  PrintLine(L"Block \"" + name + L"\" made of " + std::to_wstring(moving.size()) +
            (moving.size() == 1 ? L" object." : L" objects."));
}

void RunInsert() {
  AcDbDatabase* db = Drawing();
  if (db == nullptr) return;
  AcDbObjectId block;
  for (;;) {
    std::wstring name;
    if (GetText(L"Enter block name or [?]: ", name) != RTNORM) return;
    name = Trimmed(name);
    if (name.empty()) return;
    if (name == L"?") {
      ListBlocks(db);
      continue;
    }
    block = FindRecord(db->blockTableId(), name);
    // The two spaces are block records too and would be found by name, but are not to be inserted.
    if (!block.isNull() && block != db->modelSpaceId() && block != db->paperSpaceId()) break;
    if (!AskAgain(L"Block \"" + name + L"\" not found.")) return;
  }
  ads_point pt;
  if (acedGetPoint(nullptr, L"Specify insertion point: ", pt) != RTNORM) return;
  double xScale = 1.0;
  double yScale = 1.0;
  double degrees = 0.0;
  if (GetRealOr(L"Enter X scale factor <1>: ", RSG_NOZERO, 1.0, xScale) != RTNORM) return;
  // Enter takes the X factor just given; the Z factor below follows X too, so 2 and then Enter
  // scales evenly by 2.
  if (GetRealOr(L"Enter Y scale factor <use X scale factor>: ", RSG_NOZERO, xScale, yScale) !=
      RTNORM)
    return;
  if (GetRealOr(L"Specify rotation angle <0>: ", 0, 0.0, degrees) != RTNORM) return;
  auto* ref = new AcDbBlockReference(ToPoint(pt), block);
  ref->setDatabaseDefaults(db);
  ref->setScaleFactors(AcGeScale3d(xScale, yScale, xScale));
  ref->setRotation(std::fmod(degrees, 360.0) * kPi / 180.0);
  AppendToCurrentSpace(db, ref);
}

// ---- ERASE

void RunErase() {
  if (Drawing() == nullptr) return;
  ChangeSelected([](AcDbEntity& entity) { entity.erase(); });
}

namespace {

// ---- -LAYER

// Asks for a list of existing layer names (or "*" for all) until every name is found.
bool GetLayerList(AcDbDatabase* db, const wchar_t* prompt, std::vector<AcDbObjectId>& layers) {
  for (;;) {
    std::wstring list;
    if (GetText(prompt, list) != RTNORM || Trimmed(list).empty()) return false;
    layers.clear();
    std::wstring missing;
    for (const std::wstring& name : SplitNames(list)) {
      // "*" can stand beside other names, as in "*,Wall"; a layer may then appear twice, and
      // setting its lock a second time changes nothing.
      if (name == L"*") {
        AcDbLayerTable* table = nullptr;
        if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
        for (const AcDbObjectId id : table->recordIds()) {
          if (!id.isErased()) layers.push_back(id);
        }
        table->close();
        continue;
      }
      const AcDbObjectId id = FindRecord(db->layerTableId(), name);
      if (id.isNull()) {
        missing = name;
        break;
      }
      layers.push_back(id);
    }
    if (missing.empty()) return true;
    if (!AskAgain(L"Cannot find layer \"" + missing + L"\".")) return false;
  }
}

// The names are tried on scratch records first and the table is opened after the last prompt, so
// it is not held open while the user answers.
void NewLayers(AcDbDatabase* db) {
  std::vector<std::wstring> names;
  for (;;) {
    std::wstring list;
    if (GetText(L"Enter name list for new layer(s): ", list) != RTNORM || Trimmed(list).empty())
      return;
    names = SplitNames(list);
    std::wstring invalid;
    for (const std::wstring& name : names) {
      AcDbLayerTableRecord probe;
      if (probe.setName(name.c_str()) != Acad::eOk) {
        invalid = name;
        break;
      }
    }
    if (invalid.empty()) break;
    if (!AskAgain(L"Invalid layer name \"" + invalid + L"\".")) return;
  }
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForWrite) != Acad::eOk) {
    ReportError(L"The layer table cannot be opened for writing.");
    return;
  }
  for (const std::wstring& name : names) {
    // Also catches a name given twice in one list: the first was added just before.
    if (table->has(name.c_str())) {
      PrintLine(L"Layer \"" + name + L"\" already exists.");
      continue;
    }
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name.c_str());
    if (table->add(rec) == Acad::eOk) {
      rec->close();
    } else {
      delete rec;
    }
  }
  table->close();
}

void SetLayerLocks(AcDbDatabase* db, bool lock) {
  std::vector<AcDbObjectId> layers;
  if (!GetLayerList(db,
                    lock ? L"Enter name list of layer(s) to lock: "
                         : L"Enter name list of layer(s) to unlock: ",
                    layers)) {
    return;
  }
  for (const AcDbObjectId id : layers) {
    AcDbLayerTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForWrite) != Acad::eOk) continue;
    rec->setIsLocked(lock);
    rec->close();
  }
}

}  // namespace

void RunLayer() {
  AcDbDatabase* db = Drawing();
  if (db == nullptr) return;
  for (;;) {
    PrintLine(L"Current layer:  \"" + RecordName<AcDbLayerTableRecord>(db->clayer()) + L"\"");
    std::wstring option;
    if (GetKeyword(L"Enter an option [New/Set/LOck/Unlock]: ", L"New Set LOck Unlock", option) !=
        RTNORM)
      return;
    if (option == L"New") {
      NewLayers(db);
    } else if (option == L"Set") {
      // Empty input or a cancel goes back to the option prompt, while a rejected name without
      // another try ends the whole command.
      for (;;) {
        std::wstring name;
        if (GetText(L"Enter layer name to make current: ", name) != RTNORM || Trimmed(name).empty())
          break;
        const AcDbObjectId id = FindRecord(db->layerTableId(), Trimmed(name));
        if (!id.isNull() && db->setClayer(id) == Acad::eOk) break;
        if (!AskAgain(L"Cannot find layer \"" + Trimmed(name) + L"\".")) return;
      }
    } else {
      SetLayerLocks(db, option == L"LOck");
    }
  }
}

// ---- TILEMODE

void RunTilemode() {
  AcDbDatabase* db = Drawing();
  if (db == nullptr) return;
  for (;;) {
    int value = 0;
    const std::wstring prompt =
        L"Enter new value for TILEMODE <" + std::to_wstring(db->tilemode() ? 1 : 0) + L">: ";
    const int rc = acedGetInt(prompt.c_str(), &value);
    // Enter returns RTNONE and so keeps the current value shown in the prompt.
    if (rc != RTNORM) return;
    if (value == 0 || value == 1) {
      db->setTilemode(value == 1);
      return;
    }
    if (!AskAgain(L"Requires 0 or 1.")) return;
  }
}

// Returns ids instead of the selection set, so callers have nothing to free. Empty when nothing
// was selected or the prompt was cancelled; entries whose name or id cannot be had are left out.
std::vector<AcDbObjectId> SelectObjects(const resbuf* filter) {
  std::vector<AcDbObjectId> ids;
  ads_name ss;
  if (acedSSGet(nullptr, nullptr, nullptr, filter, ss) != RTNORM) return ids;
  long length = 0;
  if (acedSSLength(ss, &length) == RTNORM) {
    ids.reserve(static_cast<std::size_t>(length));
    for (long i = 0; i < length; ++i) {
      ads_name ename;
      AcDbObjectId id;
      if (acedSSName(ss, i, ename) == RTNORM && acdbGetObjectId(id, ename) == Acad::eOk)
        ids.push_back(id);
    }
  }
  acedSSFree(ss);
  return ids;
}

std::span<const TextJustification> TextJustifications() { return kJustifications; }

std::wstring FormatLength(double value) {
  // Room for the largest double written out in full with four decimals.
  wchar_t buf[400];
  // The test turns negative zero into plain zero, so it does not print with a minus sign.
  return std::swprintf(buf, std::size(buf), L"%.4f", value == 0.0 ? 0.0 : value) < 0 ? L"?" : buf;
}

std::wstring FormatDegrees(double radians) {
  wchar_t buf[64];
  const double degrees = radians * 180.0 / kPi;
  // %g shows six significant digits, so 29.999999999999996 prints as 30.
  return std::swprintf(buf, std::size(buf), L"%g", degrees == 0.0 ? 0.0 : degrees) < 0 ? L"?" : buf;
}

const wchar_t* JustificationName(AcDb::TextHorzMode horizontal, AcDb::TextVertMode vertical) {
  // Align, Fit and Middle are found by the horizontal mode alone, whatever the vertical one; the
  // rest need both, so left with top gives TL. A pair that is not in the table gives Left.
  const bool byHorizontal = horizontal == AcDb::kTextAlign || horizontal == AcDb::kTextFit ||
                            horizontal == AcDb::kTextMid;
  for (const TextJustification& j : kJustifications) {
    if (j.horizontal == horizontal && (byHorizontal || j.vertical == vertical)) return j.keyword;
  }
  return L"Left";
}

}  // namespace cad::commands
