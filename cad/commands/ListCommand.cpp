/*
 * Prints a description of each selected entity on the command line. RunList takes the selection,
 * opens one entity at a time for reading and passes it to DescribeEntity, which writes two lines
 * common to all types and then lets one of the type helpers append its own. Apart from RunList,
 * the functions here only build strings, so an entity can be described without printing it.
 */
#include "cad/commands/ListCommand.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "cad/commands/CommandLine.h"
#include "cad/commands/DrawingCommands.h"
#include "cad/sdk/AcDb.h"
#include "cad/sdk/Ads.h"

namespace cad::commands {
namespace {

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring Point(const AcGePoint3d& p) {
  return L"X=" + FormatLength(p.x) + L"  Y=" + FormatLength(p.y) + L"  Z=" + FormatLength(p.z);
}

// Gives an empty string when the record cannot be opened, so the caller prints "" instead of
// failing. The name is copied before close, as the record must not be touched after it.
std::wstring RecordName(AcDbObjectId id) {
  AcDbSymbolTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return L"";
  std::wstring name = rec->name();
  rec->close();
  return name;
}

// The owner decides the space: an owner that is neither model nor paper space is taken as a block
// and shown by its record name. An entity without a database also ends there.
std::wstring SpaceName(const AcDbEntity& entity) {
  const AcDbDatabase* db = entity.database();
  if (db != nullptr && entity.ownerId() == db->modelSpaceId()) return L"Model space";
  if (db != nullptr && entity.ownerId() == db->paperSpaceId()) return L"Paper space";
  return L"Block " + Quoted(RecordName(entity.ownerId()));
}

std::wstring ColorName(Adesk::UInt16 color) {
  if (color == kColorByLayer) return L"BYLAYER";
  if (color == kColorByBlock) return L"BYBLOCK";
  return std::to_wstring(color);
}

std::wstring LineWeightName(AcDb::LineWeight weight) {
  switch (weight) {
    case AcDb::kLnWtByLayer:
      return L"BYLAYER";
    case AcDb::kLnWtByBlock:
      return L"BYBLOCK";
    case AcDb::kLnWtByLwDefault:
      return L"DEFAULT";
    // The remaining values are hundredths of a millimetre: 35 gives "0.35 mm". A negative result
    // from swprintf means buf cannot be relied on, hence the "?".
    default: {
      wchar_t buf[32];
      return std::swprintf(buf, std::size(buf), L"%.2f mm", static_cast<int>(weight) / 100.0) < 0
                 ? L"?"
                 : buf;
    }
  }
}

// An opaque entity is asked first because it carries the type name of what it stands for. For the
// others the class name steps in when the class has no DXF name.
std::wstring TypeName(const AcDbEntity& entity) {
  if (const auto* opaque = AcDbOpaqueEntity::cast(&entity)) return opaque->typeName();
  const std::wstring dxf = entity.isA()->dxfName();
  return dxf.empty() ? std::wstring(entity.isA()->name()) : dxf;
}

void DescribeText(const AcDbText& text, std::wstring& out) {
  out += L"  Text: " + Quoted(text.textStringValue()) + L"\n";
  out += L"  Style: " + Quoted(RecordName(text.textStyle())) + L"  Justification: " +
         JustificationName(text.horizontalMode(), text.verticalMode()) + L"\n";
  out += L"  Position: " + Point(text.position()) + L"\n";
  if (!text.isDefaultAlignment())
    out += L"  Alignment point: " + Point(text.alignmentPoint()) + L"\n";
  out += L"  Height: " + FormatLength(text.height()) + L"  Rotation: " +
         FormatDegrees(text.rotation()) + L"  Width factor: " + FormatLength(text.widthFactor()) +
         L"  Obliquing: " + FormatDegrees(text.oblique()) + L"  Thickness: " +
         FormatLength(text.thickness()) + L"\n";
}

void DescribeLine(const AcDbLine& line, std::wstring& out) {
  out += L"  From point: " + Point(line.startPoint()) + L"\n";
  out += L"  To point: " + Point(line.endPoint()) + L"\n";
  out += L"  Length: " + FormatLength(line.startPoint().distanceTo(line.endPoint())) + L"\n";
}

void DescribePolyline(const AcDbPolyline& pl, std::wstring& out) {
  // Filled by getConstantWidth in the condition below and read only in the branch where that call
  // succeeded.
  double width = 0.0;
  out += std::wstring(pl.isClosed() ? L"  Closed" : L"  Open") + L"  Vertices: " +
         std::to_wstring(pl.numVerts()) + L"  Elevation: " + FormatLength(pl.elevation()) +
         (pl.getConstantWidth(width) == Acad::eOk ? L"  Constant width: " + FormatLength(width)
                                                  : L"  Widths: varying") +
         L"\n";
  for (unsigned int i = 0; i < pl.numVerts(); ++i) {
    AcGePoint2d p;
    double bulge = 0.0;
    double start = 0.0;
    double end = 0.0;
    pl.getPointAt(i, p);
    pl.getBulgeAt(i, bulge);
    pl.getWidthsAt(i, start, end);
    out += L"  Vertex " + std::to_wstring(i) + L": X=" + FormatLength(p.x) + L"  Y=" +
           FormatLength(p.y) + L"  Bulge: " + FormatLength(bulge) + L"  Start width: " +
           FormatLength(start) + L"  End width: " + FormatLength(end) + L"\n";
  }
  // A straight segment yields no arc and is skipped, but the number stays the segment's index: a
  // line followed by an arc lists only "Arc 1".
  for (unsigned int i = 0; i < pl.numSegments(); ++i) {
    AcGeCircArc3d arc;
    if (pl.getArcSegAt(i, arc) != Acad::eOk) continue;
    out += L"  Arc " + std::to_wstring(i) + L": Center: " + Point(arc.center()) + L"  Radius: " +
           FormatLength(arc.radius()) + L"\n";
  }
}

void DescribeReference(const AcDbBlockReference& ref, std::wstring& out) {
  out += L"  Block: " + Quoted(RecordName(ref.blockTableRecord())) + L"  Position: " +
         Point(ref.position()) + L"\n";
  const AcGeScale3d s = ref.scaleFactors();
  out += L"  X scale: " + FormatLength(s.sx) + L"  Y scale: " + FormatLength(s.sy) +
         L"  Z scale: " + FormatLength(s.sz) + L"  Rotation: " + FormatDegrees(ref.rotation()) +
         L"\n";
}

}  // namespace

void RunList() {
  ads_name ss;
  // A cancelled or empty selection ends the command here, before there is a set to free.
  if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return;
  long length = 0;
  acedSSLength(ss, &length);
  for (long i = 0; i < length; ++i) {
    ads_name ename;
    AcDbObjectId id;
    // An entity that cannot be resolved or opened is passed over, and the rest are still listed.
    if (acedSSName(ss, i, ename) != RTNORM || acdbGetObjectId(id, ename) != Acad::eOk) continue;
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    std::wstring lines = DescribeEntity(*entity);
    entity->close();
    // Removes the last line feed; those between the lines stay. The string cannot be empty here,
    // since DescribeEntity writes the common lines for every type.
    lines.pop_back();
    PrintLine(lines);
  }
  acedSSFree(ss);
}

std::wstring DescribeEntity(const AcDbEntity& entity) {
  // Room for the 16 hexadecimal digits of a 64-bit handle and the terminator.
  ACHAR handle[17] = L"";
  entity.handle().getIntoAsciiBuffer(handle, 17);
  std::wstring out = TypeName(entity) + L"  Handle: " + handle + L"  Layer: " +
                     Quoted(entity.layer()) + L"  Space: " + SpaceName(entity) + L"\n";
  out += L"  Color: " + ColorName(entity.colorIndex()) + L"  Linetype: " +
         Quoted(entity.linetype()) + L"  Linetype scale: " + FormatLength(entity.linetypeScale()) +
         L"  Lineweight: " + LineWeightName(entity.lineWeight()) + L"\n";
  // At most one branch runs. A type that matches none keeps just the common lines, so a new type
  // needs its own branch here.
  if (const auto* text = AcDbText::cast(&entity)) {
    DescribeText(*text, out);
  } else if (const auto* line = AcDbLine::cast(&entity)) {
    DescribeLine(*line, out);
  } else if (const auto* pl = AcDbPolyline::cast(&entity)) {
    DescribePolyline(*pl, out);
  } else if (const auto* ref = AcDbBlockReference::cast(&entity)) {
    DescribeReference(*ref, out);
  }
  return out;
}

}  // namespace cad::commands
