// A big layout's texts and lines are checked on helper threads while the drawing is read;
// the drawing read is the one read without it, and refused alike.
#include "cad/dxf/EntityChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cad/db/SpatialIndex.h"
#include "cad/db/Stub.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/sdk/AcDbLine.h"
#include "cad/sdk/AcDbSymbolTable.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {
namespace {

constexpr int kEntities = 40000;
// Entity 20000 and every 100th after it are on a layer and in a style the tables lack,
// which the reader makes when it reads the first of them.
constexpr int kLate = 20000;

std::string Utf8(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// The groups of entity i: GBK texts on WALLS in NOTES, lines, now and then a text in
// paper space, one without a layer and one without a style, and the late ones.
std::string EntityText(int i) {
  const std::string handle = "  5\n" + Hex(0x100 + i) + "\n";
  const std::string at =
      " 10\n" + std::to_string(i % 97) + ".5\n 20\n" + std::to_string(i / 97) + ".0\n 30\n0.0\n";
  if (i % 7 == 3) {
    return "  0\nLINE\n" + handle + "100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n" + at + " 11\n" +
           std::to_string(i % 13) + ".0\n 21\n1.0\n 31\n0.0\n";
  }
  const bool late = i >= kLate && i % 100 == 0;
  std::string layer = late ? "  8\nLATE\n" : i % 5000 == 1 ? "" : "  8\nWALLS\n";
  std::string style = late ? "  7\nLATESTYLE\n" : i % 3000 == 2 ? "" : "  7\nNOTES\n";
  std::string space = i % 1000 == 5 ? " 67\n1\n" : "";
  return "  0\nTEXT\n" + handle + "100\nAcDbEntity\n" + space + layer + "100\nAcDbText\n" + at +
         " 40\n2.5\n  1\n\xB8\xD6\xBD\xEE" + std::to_string(i) + "\n" + style +
         (i % 11 == 0 ? " 72\n1\n 11\n3.0\n 21\n4.0\n 31\n0.0\n" : "") + "100\nAcDbText\n";
}

// An R2000 drawing in GBK of kEntities entities; entity `changed` spelled as `instead`.
std::string Drawing(int changed = -1, const std::string& instead = "") {
  std::string bytes =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n"
      "  9\n$HANDSEED\n  5\n90\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nTABLES\n"
      "  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n2\n"
      "  0\nLAYER\n  5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
      "  2\n0\n 70\n0\n 62\n7\n  6\nContinuous\n"
      "  0\nLAYER\n  5\n11\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
      "  2\nWALLS\n 70\n0\n 62\n1\n  6\nContinuous\n"
      "  0\nENDTAB\n"
      "  0\nTABLE\n  2\nSTYLE\n  5\n3\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
      "  0\nSTYLE\n  5\n12\n330\n3\n100\nAcDbSymbolTableRecord\n100\nAcDbTextStyleTableRecord\n"
      "  2\nNOTES\n 70\n0\n 40\n0.0\n 41\n0.8\n 50\n0.0\n 71\n0\n 42\n2.5\n  3\ntxt\n"
      "  0\nENDTAB\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n";
  for (int i = 0; i < kEntities; ++i) bytes += i == changed ? instead : EntityText(i);
  return bytes + "  0\nENDSEC\n  0\nEOF\n";
}

std::vector<AcDbObjectId> Entities(AcDbObjectId space) {
  AcDbBlockTableRecord* record = nullptr;
  EXPECT_EQ(acdbOpenObject(record, space, AcDb::kForRead), Acad::eOk);
  std::vector<AcDbObjectId> ids = record->hostEntityList();
  record->close();
  return ids;
}

// What an entity is, as opened.
std::string Seen(AcDbObjectId id) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) return "not opened";
  std::ostringstream seen;
  seen << entity->handle().value() << " layer " << entity->layerId().handle().value() << " record "
       << entity->fileRecord() << (entity->isModified() ? " modified" : "");
  if (const AcDbText* text = AcDbText::cast(entity)) {
    seen << " style " << text->textStyle().handle().value() << " at " << text->position().x << ","
         << text->position().y;
  }
  entity->close();
  return seen.str();
}

// The names and handles of a table's records.
template <class Table>
std::string Records(AcDbDatabase& db) {
  Table* table = nullptr;
  EXPECT_EQ(db.getSymbolTable(table, AcDb::kForRead), Acad::eOk);
  std::ostringstream seen;
  for (AcDbSymbolTableIterator it(table, true, true); !it.done(); it.step()) {
    AcDbSymbolTableRecord* record = nullptr;
    if (it.getRecord(record, AcDb::kForRead) != Acad::eOk) continue;
    seen << Utf8(record->name()) << " " << record->handle().value() << " ";
    record->close();
  }
  table->close();
  return seen.str();
}

TEST(EntityChecks, DrawingReadWithChecksAheadIsTheDrawingReadWhole) {
  const std::string bytes = Drawing();
  std::string error;
  std::unique_ptr<AcDbDatabase> lazy = ReadDrawingFromBytes(bytes, "big.dxf", &error);
  ASSERT_TRUE(lazy) << error;
  std::unique_ptr<AcDbDatabase> eager =
      ReadDrawingFromBytes(bytes, "big.dxf", &error, Making::kAtLoad);
  ASSERT_TRUE(eager) << error;
  EXPECT_EQ(Records<AcDbLayerTable>(*lazy), Records<AcDbLayerTable>(*eager));
  EXPECT_EQ(Records<AcDbTextStyleTable>(*lazy), Records<AcDbTextStyleTable>(*eager));
  auto* file = lazy->fileAttachment();
  std::size_t unmade = 0;
  std::size_t wrong = 0;
  for (const auto& [lazySpace, eagerSpace] :
       {std::pair(lazy->modelSpaceId(), eager->modelSpaceId()),
        std::pair(lazy->paperSpaceId(), eager->paperSpaceId())}) {
    const std::vector<AcDbObjectId> ids = Entities(lazySpace);
    const std::vector<AcDbObjectId> eagerIds = Entities(eagerSpace);
    ASSERT_EQ(ids.size(), eagerIds.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (ids[k].stub()->unmade()) {
        ++unmade;
        // The box the selection finds it by is the box of the entity read whole.
        float box[4];
        float expected[4];
        file->hostRoughBoxOf(ids[k].stub()->unmadeRecord(), box);
        const auto* entity = static_cast<const AcDbEntity*>(eagerIds[k].stub()->madeObject());
        cad::db::RoundOutwards(cad::db::SelectionBox(*entity), expected);
        if (!std::equal(box, box + 4, expected) && ++wrong <= 3)
          ADD_FAILURE() << "box of entity " << k;
      }
      const std::string seen = Seen(ids[k]);
      if (seen != Seen(eagerIds[k]) && ++wrong <= 3)
        ADD_FAILURE() << "entity " << k << ": " << seen << " / " << Seen(eagerIds[k]);
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(unmade, static_cast<std::size_t>(kEntities) / 2);
}

TEST(EntityChecks, DrawingRefusedWithChecksAheadIsRefusedAsWhenReadWhole) {
  const std::string text =
      "  0\nTEXT\n  5\n%s\n100\nAcDbEntity\n  8\nWALLS\n100\nAcDbText\n"
      " 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n%s\n  1\nx\n100\nAcDbText\n";
  auto spelled = [&](const std::string& handle, const std::string& height) {
    char out[256];
    std::snprintf(out, sizeof out, text.c_str(), handle.c_str(), height.c_str());
    return std::string(out);
  };
  const struct {
    const char* name;
    int at;
    std::string instead;
  } cases[] = {
      {"a bad height in a chunk of the thread's", 3500, spelled(Hex(0x100 + 3500), "2,5")},
      {"a bad height in a chunk of the reader's", 6500, spelled(Hex(0x100 + 6500), "x")},
      {"a bad height among the late names", 30000, spelled(Hex(0x100 + 30000), "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Drawing(c.at, c.instead);
    std::string error;
    std::string eagerError;
    EXPECT_FALSE(ReadDrawingFromBytes(bytes, "big.dxf", &error));
    EXPECT_FALSE(ReadDrawingFromBytes(bytes, "big.dxf", &eagerError, Making::kAtLoad));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error, eagerError);
  }
}

// The threads themselves: they settle the texts and lines whose names the reader knows,
// only those, and only what they check, however many they are.
TEST(EntityChecks, SettleOnlyTextsAndLinesOfKnownNames) {
  std::string error;
  std::optional<Image> image = Image::Parse(Drawing(), "big.dxf", &error);
  ASSERT_TRUE(image) << error;
  const TextCodec codec = TextCodec::ForFile("AC1015", "ANSI_936");
  AcDbDatabase db(false, true);
  Names names(db);
  names.Layer("WALLS", codec);
  names.Layer("0", codec);
  names.Style("NOTES", codec);
  std::size_t first = 0;
  while (image->Type(image->Objects()[first]) != "TEXT") ++first;
  // Taking every check, or only those of every fifth run of 1,000 objects, as a reader
  // that passes over the followers of long polylines.
  for (const auto& [threads, skipping] :
       {std::pair(1U, false), std::pair(2U, false), std::pair(3U, false), std::pair(7U, false),
        std::pair(2U, true), std::pair(7U, true)}) {
    SCOPED_TRACE(std::to_string(threads) + " threads" + (skipping ? ", skipping" : ""));
    EntityChecks checks(*image, codec, names, threads);
    std::size_t checked = 0;
    std::size_t settled = 0;
    for (std::size_t k = first; k < first + kEntities; ++k) {
      if (!checks.ChecksObject(k) || (skipping && (k - first) / 1000 % 5 != 0)) continue;
      ++checked;
      const int i = static_cast<int>(k - first);
      const EntityChecks::Checked* check = checks.Take(k);
      const bool text = i % 7 != 3;
      const bool late = text && i >= kLate && i % 100 == 0;
      const bool unnamed = text && (i % 5000 == 1 || i % 3000 == 2);
      EXPECT_EQ(check != nullptr, !late && !unnamed) << "entity " << i;
      if (check == nullptr) continue;
      ++settled;
      EXPECT_EQ(check->cls, text ? AcDbText::desc() : AcDbLine::desc()) << "entity " << i;
      EXPECT_EQ(check->paperSpace, text && i % 1000 == 5) << "entity " << i;
    }
    EXPECT_GT(settled, checked * 9 / 10);
    if (skipping) continue;
    // The fewer the threads, the more the reader reads itself.
    EXPECT_GT(checked, static_cast<std::size_t>(kEntities) * 2 / 5);
    EXPECT_EQ(checked == static_cast<std::size_t>(kEntities), threads >= 4);
  }
}

}  // namespace
}  // namespace cad::dxf
