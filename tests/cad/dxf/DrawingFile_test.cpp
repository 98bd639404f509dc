/*
 * Reads DXF drawings into an AcDbDatabase, changes them and compares the bytes written, under the
 * rule that what was not changed comes back as it was read. Most tests start from the small
 * drawing kPlan or from corpus files, open, edit and close objects, then take the bytes from
 * Written or SaveDrawing and often read them again. Undo, redo and entities made late or on
 * several threads are held to the same bytes. Where ezdxf or LibreCAD is installed, it checks
 * saved files as well.
 */
#include "cad/dxf/DrawingFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "cad/db/Stub.h"
#include "cad/db/Threads.h"
#include "cad/db/UndoLog.h"
#include "cad/dxf/Entities.h"
#include "cad/dxf/Image.h"
#include "cad/sdk/AcDbBlockReference.h"
#include "cad/sdk/AcDbLine.h"
#include "cad/sdk/AcDbOpaqueEntity.h"
#include "cad/sdk/AcDbPolyline.h"
#include "cad/sdk/AcDbText.h"
#include "cad/win/CodePage.h"
#include "tests/support/Ci.h"
#include "tests/support/Corpus.h"
#include "tests/support/Files.h"

namespace cad::dxf {
namespace {

using tallymere_test::ReadFile;

namespace fs = std::filesystem;

// A failed write is noted as a test failure and gives an empty string, so the caller's comparison
// fails too instead of reading a missing value.
std::string Written(AcDbDatabase& db) {
  std::string error;
  std::optional<std::string> bytes = DrawingBytes(db, &error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or("");
}

// The corpus's ASCII drawings (the reader refuses binary ones).
std::vector<fs::path> AsciiFiles(const tallymere_test::Corpus& corpus) {
  std::vector<fs::path> files;
  for (const fs::path& file : tallymere_test::DxfFiles(corpus)) {
    // A binary DXF begins with this text; rfind with position 0 looks at the start alone.
    if (ReadFile(file).rfind("AutoCAD Binary DXF", 0) != 0) files.push_back(file);
  }
  return files;
}

// Every entity of model and paper space, in drawing order.
std::vector<AcDbObjectId> EntityIds(AcDbDatabase& db) {
  std::vector<AcDbObjectId> ids;
  for (AcDbObjectId space : {db.modelSpaceId(), db.paperSpaceId()}) {
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, space, AcDb::kForRead) != Acad::eOk) continue;
    // The record's list can still hold entities that were erased, so they are filtered out here.
    for (AcDbObjectId id : record->entityIds()) {
      if (!id.isErased()) ids.push_back(id);
    }
    record->close();
  }
  return ids;
}

// The class is compared exactly, so objects of a derived class are not listed. It is asked of the
// id, and no entity is opened for it here.
template <class T>
std::vector<AcDbObjectId> IdsOf(AcDbDatabase& db) {
  std::vector<AcDbObjectId> ids;
  for (AcDbObjectId id : EntityIds(db)) {
    if (id.objectClass() == T::desc()) ids.push_back(id);
  }
  return ids;
}

// An R2000 drawing in GBK with what the database models and some of what it does not.
const std::string kPlan =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n"
    "  9\n$CLAYER\n  8\nWALLS\n  9\n$TEXTSTYLE\n  7\nNOTES\n  9\n$TEXTSIZE\n 40\n3.5\n  "
    "9\n$TILEMODE\n 70\n0\n"
    "  9\n$HANDSEED\n  5\n90\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nTABLES\n"
    "  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n2\n"
    "  0\nLAYER\n  5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n "
    "70\n0\n 62\n7\n  6\nContinuous\n"
    "  0\nLAYER\n  5\n11\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  "
    "2\nWALLS\n 70\n4\n 62\n1\n  6\nContinuous\n"
    "  0\nENDTAB\n"
    "  0\nTABLE\n  2\nSTYLE\n  5\n3\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
    "  0\nSTYLE\n  5\n12\n330\n3\n100\nAcDbSymbolTableRecord\n100\nAcDbTextStyleTableRecord\n  "
    "2\nNOTES\n 70\n0\n 40\n0.0\n 41\n1.0\n"
    " 50\n0.0\n 71\n0\n 42\n2.5\n  3\ntxt\n  4\ngbcbig.shx\n"
    "  0\nENDTAB\n"
    "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n330\n0\n100\nAcDbSymbolTable\n 70\n3\n"
    "  0\nBLOCK_RECORD\n  5\n1F\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  "
    "2\n*Model_Space\n"
    "  0\nBLOCK_RECORD\n  5\n1E\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  "
    "2\n*Paper_Space\n"
    "  0\nBLOCK_RECORD\n  5\n20\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  "
    "2\nMARK\n"
    "  0\nENDTAB\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nBLOCKS\n"
    "  0\nBLOCK\n  5\n21\n330\n20\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\nMARK\n "
    "70\n2\n 10\n1.0\n 20\n1.0\n 30\n0.0\n  3\nMARK\n  1\n\n"
    "  0\nATTDEF\n  5\n22\n330\n20\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n "
    "30\n0.0\n 40\n1.0\n  1\n\n"
    "100\nAcDbAttributeDefinition\n  3\nNo\n  2\nNO\n 70\n0\n"
    "  0\nENDBLK\n  5\n23\n330\n20\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n"
    "  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nTEXT\n  5\n30\n330\n1F\n100\nAcDbEntity\n  8\nWALLS\n 62\n3\n100\nAcDbText\n 10\n1.0\n "
    "20\n2.0\n 30\n0.0\n"
    " 40\n2.5\n  1\n\xB8\xD6\xBD\xEE\\U+00D8 12^ 3\n 50\n30.0\n 41\n0.8\n  7\nNOTES\n 72\n1\n "
    "11\n5.0\n 21\n2.0\n 31\n0.0\n"
    "100\nAcDbText\n 73\n0\n1001\nTALLY\n1000\nkept\n"
    "  0\nLINE\n  5\n31\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n "
    "30\n0.0\n 11\n5.0\n 21\n5.0\n 31\n0.0\n"
    "  0\nLWPOLYLINE\n  5\n32\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n "
    "70\n1\n 43\n0.5\n"
    " 10\n0.0\n 20\n0.0\n 42\n1.0\n 10\n1.0\n 20\n0.0\n 42\n1.0\n1001\nTALLY\n1070\n7\n"
    "  0\nINSERT\n  5\n33\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 66\n1\n  "
    "2\nMARK\n"
    " 10\n10.0\n 20\n20.0\n 30\n0.0\n 41\n2.0\n 42\n2.0\n 43\n1.0\n 50\n90.0\n"
    "  0\nATTRIB\n  5\n34\n330\n33\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n10.0\n 20\n20.0\n "
    "30\n0.0\n 40\n1.0\n  1\n7\n"
    "100\nAcDbAttribute\n  2\nNO\n 70\n0\n"
    "  0\nSEQEND\n  5\n35\n330\n33\n100\nAcDbEntity\n  8\n0\n"
    "  0\nMTEXT\n  5\n36\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n9.0\n "
    "30\n0.0\n 40\n2.5\n  1\nnote\n"
    "  0\nTEXT\n  5\n37\n330\n1E\n100\nAcDbEntity\n 67\n1\n  8\n0\n100\nAcDbText\n 10\n0.0\n "
    "20\n0.0\n 30\n0.0\n"
    " 40\n2.5\n  1\npaper\n100\nAcDbText\n"
    "  0\nENDSEC\n"
    "  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  "
    "0\nENDSEC\n"
    "  0\nEOF\n";

// Every call gives a fresh database. The handles used below: 0x10 and 0x11 are the layers 0 and
// WALLS (locked), 0x12 the style NOTES, 0x20 the block MARK. In model space 0x30 is a centred text
// on WALLS, 0x31 a line, 0x32 a polyline, 0x33 a reference to MARK with an attribute, 0x36 an
// MTEXT; 0x37 is a text in paper space.
std::unique_ptr<AcDbDatabase> Plan() {
  std::string error;
  std::unique_ptr<AcDbDatabase> db = ReadDrawingFromBytes(kPlan, "plan.dxf", &error);
  EXPECT_TRUE(db) << error;
  return db;
}

// The false asks for an existing object and not a new one. An unknown handle is a test failure and
// gives a null id.
AcDbObjectId ByHandle(AcDbDatabase& db, Adesk::UInt64 handle) {
  AcDbObjectId id;
  EXPECT_EQ(db.getAcDbObjectId(id, false, AcDbHandle(handle)), Acad::eOk) << handle;
  return id;
}

// Opens the object, lends it to use and closes it, so use must neither close it nor keep the
// pointer. When the object does not open, use is not called. The ASSERT leaves this function
// alone, and the calling test goes on.
template <class T, class Use>
void With(AcDbDatabase& db, Adesk::UInt64 handle, AcDb::OpenMode mode, Use use) {
  T* object = nullptr;
  ASSERT_EQ(acdbOpenObject(object, ByHandle(db, handle), mode), Acad::eOk) << handle;
  use(object);
  object->close();
}

std::wstring LayerName(AcDbObjectId id) {
  AcDbLayerTableRecord* layer = nullptr;
  if (acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk) return L"";
  std::wstring name = layer->name();
  layer->close();
  return name;
}

// Text 0x30 lies on WALLS, whose flags of 4 in group 70 mean locked. As the open fails, there is
// nothing to close.
TEST(DrawingFile, LockedLayerKeepsItsTextsFromWriters) {
  std::unique_ptr<AcDbDatabase> db = Plan();
  ASSERT_TRUE(db);
  AcDbText* text = nullptr;
  EXPECT_EQ(acdbOpenObject(text, ByHandle(*db, 0x30), AcDb::kForWrite), Acad::eOnLockedLayer);
}

TEST(DrawingFile, ReadsWhatTheDatabaseModels) {
  std::unique_ptr<AcDbDatabase> db = Plan();
  ASSERT_TRUE(db);
  EXPECT_EQ(LayerName(db->clayer()), L"WALLS");
  EXPECT_FALSE(db->tilemode());
  EXPECT_EQ(db->textsize(), 3.5);
  EXPECT_EQ(db->textstyle(), ByHandle(*db, 0x12));
  // Group 5 is hexadecimal. The seed may have moved past the file's 90 but not below it, or a new
  // object could get a handle already in use.
  EXPECT_GE(db->handseed().value(), 0x90u);
  With<AcDbLayerTableRecord>(*db, 0x11, AcDb::kForRead, [](AcDbLayerTableRecord* layer) {
    EXPECT_TRUE(layer->isLocked());
    EXPECT_EQ(layer->colorIndex(), 1);
  });
  With<AcDbText>(*db, 0x30, AcDb::kForRead, [&](AcDbText* text) {
    // Three spellings are decoded in one string: two GBK characters of two bytes each, the escape
    // \U+00D8, and a caret followed by a blank, which stands for the caret alone.
    EXPECT_TRUE(text->textStringValue() == L"\u94A2\u7B4B\u00D8 12^3");
    EXPECT_EQ(LayerName(text->layerId()), L"WALLS");
    EXPECT_EQ(text->colorIndex(), 3);
    EXPECT_EQ(text->height(), 2.5);
    // The file holds degrees and the database radians, so 30 becomes pi / 6.
    EXPECT_DOUBLE_EQ(text->rotation(), 30.0 * 3.14159265358979323846 / 180.0);
    EXPECT_EQ(text->widthFactor(), 0.8);
    EXPECT_EQ(text->textStyle(), ByHandle(*db, 0x12));
    EXPECT_EQ(text->horizontalMode(), AcDb::kTextCenter);
    EXPECT_EQ(text->alignmentPoint().x, 5.0);
    EXPECT_EQ(text->position().x, 1.0) << "the position stays as read";
    EXPECT_EQ(text->ownerId(), db->modelSpaceId());
  });
  With<AcDbLine>(*db, 0x31, AcDb::kForRead,
                 [](AcDbLine* line) { EXPECT_EQ(line->endPoint().y, 5.0); });
  With<AcDbPolyline>(*db, 0x32, AcDb::kForRead, [](AcDbPolyline* polyline) {
    EXPECT_EQ(polyline->numVerts(), 2u);
    EXPECT_TRUE(polyline->isClosed());
    double bulge = 0, width = 0;
    // Group 42 follows the vertex it belongs to, so index 1 reads the second of the two.
    polyline->getBulgeAt(1, bulge);
    EXPECT_EQ(bulge, 1.0);
    EXPECT_EQ(polyline->getConstantWidth(width), Acad::eOk);
    EXPECT_EQ(width, 0.5);
  });
  With<AcDbBlockReference>(*db, 0x33, AcDb::kForRead, [&](AcDbBlockReference* reference) {
    EXPECT_EQ(reference->blockTableRecord(), ByHandle(*db, 0x20));
    EXPECT_EQ(reference->scaleFactors().sx, 2.0);
    EXPECT_EQ(reference->position().y, 20.0);
  });
  // MTEXT has no class of its own here. It is held as an opaque entity that knows its type name,
  // and it can still be opened by handle.
  With<AcDbOpaqueEntity>(*db, 0x36, AcDb::kForRead, [](AcDbOpaqueEntity* mtext) {
    EXPECT_EQ(std::wstring(mtext->typeName()), L"MTEXT");
  });
  // The file marks this text with group 67 of 1 and the owner 1E, both of which mean paper space.
  With<AcDbText>(*db, 0x37, AcDb::kForRead,
                 [&](AcDbText* text) { EXPECT_EQ(text->ownerId(), db->paperSpaceId()); });
  With<AcDbBlockTableRecord>(*db, 0x20, AcDb::kForRead, [](AcDbBlockTableRecord* block) {
    // The one entity is the attribute definition. BLOCK and ENDBLK are not counted, and the
    // attribute 0x34 belongs to the reference.
    EXPECT_EQ(block->entityIds().size(), 1u);
    EXPECT_EQ(block->origin().x, 1.0);
  });
}

// Reals are read as the exact double that their spelling rounds to, whatever route the
// reader takes for them; from_chars is the reference.
TEST(DrawingFile, RealsReadAsTheDoubleTheirSpellingRoundsTo) {
  // The list has values that need correct rounding, such as 9007199254740993, which is 2^53 + 1,
  // has no double of its own and rounds to the even neighbour ending in 992. It also has the
  // smallest and largest doubles, long digit strings, blanks and signs around a number, and texts
  // that are no number.
  const char* spellings[] = {
      "0.1",
      "0.3",
      "-0.7",
      "2.675",
      "1.005",
      "9.95",
      "0.000123",
      "-0.0",
      "0.30000000000000004",
      "-12.5",
      "123.456",
      "5",
      "5.",
      ".5",
      "-.5",
      "9007199254740992",
      "9007199254740993",
      "900719925474099.3",
      "1234567890.123456789",
      "12345678901234567890123",
      "0.000000000000000001",
      "0.0000000000000000000000001",
      "00000000000000000000001.5",
      "1e3",
      "-2.5E-3",
      "4.9e-324",
      "1.7976931348623157e308",
      "+3.25",
      " 7.75",
      "7.75 ",
      "1.5\t",
      "--1",
      "1..5",
      "1.5.",
      "1,5",
      "0x10",
      "",
  };
  for (const char* spelling : spellings) {
    std::string value = spelling;
    if (std::size_t tab = value.find("\\t"); tab != std::string::npos) value.replace(tab, 2, "\t");
    SCOPED_TRACE("\"" + value + "\"");
    // from_chars takes neither blanks around the number nor a leading plus, while the drawing
    // reader does, so they are removed for the reference alone.
    std::string expectedText = value;
    while (!expectedText.empty() && (expectedText.front() == ' ' || expectedText.front() == '\t'))
      expectedText.erase(0, 1);
    while (!expectedText.empty() && (expectedText.back() == ' ' || expectedText.back() == '\t'))
      expectedText.pop_back();
    if (!expectedText.empty() && expectedText.front() == '+') expectedText.erase(0, 1);
    double expected = 0;
    auto [end, ec] =
        std::from_chars(expectedText.data(), expectedText.data() + expectedText.size(), expected);
    // The whole text has to be used up. For "1..5" from_chars stops before the second dot, and for
    // "0x10" after the zero, so both count as unreadable.
    const bool readable = ec == std::errc() && end == expectedText.data() + expectedText.size() &&
                          std::isfinite(expected);

    std::string bytes = kPlan;
    const std::string from = " 11\n5.0\n 21\n5.0";
    std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, from.size(), " 11\n" + value + "\n 21\n5.0");
    std::string error;
    std::unique_ptr<AcDbDatabase> db = ReadDrawingFromBytes(bytes, "plan.dxf", &error);
    // One unreadable number refuses the whole drawing.
    ASSERT_EQ(db != nullptr, readable) << error;
    if (!db) continue;
    With<AcDbLine>(*db, 0x31, AcDb::kForRead, [&](AcDbLine* line) {
      // Comparing the bits leaves no tolerance and tells -0.0 from 0.0, which == would not.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(line->endPoint().x),
                std::bit_cast<std::uint64_t>(expected))
          << line->endPoint().x << " against " << expected;
    });
  }
}

// Texts that take turns between styles, one of them missing from the table, each keep
// their own.
TEST(DrawingFile, TextsKeepTheirOwnStylesInAnyOrder) {
  // A copy of the plan's paper space text 0x37, used as the pattern for the texts added below.
  const std::string text =
      "  0\nTEXT\n  5\n37\n330\n1E\n100\nAcDbEntity\n 67\n1\n  8\n0\n100\nAcDbText\n 10\n0.0\n "
      "20\n0.0\n"
      " 30\n0.0\n 40\n2.5\n  1\npaper\n100\nAcDbText\n";
  // SKETCH is not in the STYLE table, and "Notes" differs from the table's name in case. The
  // styles alternate and also repeat, so carrying one over from the text before would show.
  const char* styles[] = {"NOTES", "SKETCH", "NOTES", "NOTES", "SKETCH", "Notes"};
  std::string extra;
  for (std::size_t k = 0; k < std::size(styles); ++k) {
    char handle[8];
    // The new texts get the handles 40 to 45 in hexadecimal, which the plan does not use.
    std::snprintf(handle, sizeof handle, "%zX", 0x40 + k);
    std::string one = text;
    const std::string oldHandle = "  5\n37\n";
    one.replace(one.find(oldHandle), oldHandle.size(), std::string("  5\n") + handle + "\n");
    // The style goes at the end of the first AcDbText part. The search for the marker starts at
    // the content's group 1, as otherwise it would find the marker that opens that part.
    one.insert(one.find("100\nAcDbText\n", one.find("  1\n")),
               std::string("  7\n") + styles[k] + "\n");
    extra += one;
  }
  std::string bytes = kPlan;
  // This ENDSEC is picked by the OBJECTS section behind it, so the texts go at the end of
  // ENTITIES.
  bytes.insert(bytes.find("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS"), extra);
  std::string error;
  std::unique_ptr<AcDbDatabase> db = ReadDrawingFromBytes(bytes, "plan.dxf", &error);
  ASSERT_TRUE(db) << error;
  for (std::size_t k = 0; k < std::size(styles); ++k) {
    SCOPED_TRACE(styles[k]);
    With<AcDbText>(*db, 0x40 + k, AcDb::kForRead, [&](AcDbText* text) {
      AcDbTextStyleTableRecord* style = nullptr;
      // A style missing from the table must still lead to a record that opens and has its name.
      ASSERT_EQ(acdbOpenObject(style, text->textStyle(), AcDb::kForRead), Acad::eOk);
      std::wstring name = style->name();
      style->close();
      std::string wanted = styles[k];
      std::wstring upper = name;
      for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
      // Style names match without regard to case: the text that says "Notes" gets the record
      // NOTES. Copying byte by byte to wide characters works because the names are ASCII.
      std::wstring wantedUpper(wanted.begin(), wanted.end());
      for (wchar_t& c : wantedUpper) c = static_cast<wchar_t>(std::towupper(c));
      EXPECT_EQ(upper, wantedUpper);
    });
  }
}

// The lines of b that differ from a, when both have the same number of lines.
std::vector<std::string> ChangedLines(const std::string& a, const std::string& b) {
  std::vector<std::string> changed;
  std::istringstream x(a), y(b);
  std::string l, m;
  // The loop ends with the shorter text, so added or lost lines at the end go unseen; callers
  // compare the number of lines as well.
  while (std::getline(x, l) && std::getline(y, m)) {
    if (l != m) changed.push_back(m);
  }
  return changed;
}

// Each row makes one change to a fresh plan and lists the lines that may differ in the output. A
// row that also respelled an untouched value, or moved a group, would list more.
TEST(DrawingFile, ChangeRewritesOnlyItsOwnGroups) {
  const double kPi = 3.14159265358979323846;
  const struct {
    const char* name;
    std::function<void(AcDbDatabase&)> change;
    std::vector<std::string> lines;  // the written file's lines that differ, same count
  } cases[] = {
      {"text string, in the file's code page with an escape",
       [](AcDbDatabase& db) {
         // The first character is written as its two GBK bytes. U+00D8 has no place in that code
         // page and becomes an escape, and the caret gets its blank.
         With<AcDbText>(db, 0x37, AcDb::kForWrite,
                        [](AcDbText* t) { t->setTextString(L"\u94A2\u00D8^x"); });
       },
       {"\xB8\xD6\\U+00D8^ x"}},
      {"text moved",
       [](AcDbDatabase& db) {
         // The z coordinate stays 0, so its line keeps the file's spelling and is not listed.
         With<AcDbText>(db, 0x37, AcDb::kForWrite,
                        [](AcDbText* t) { t->setPosition(AcGePoint3d(4.5, -1.0, 0.0)); });
       },
       {"4.5", "-1.0"}},
      {"text rotated",
       [&](AcDbDatabase& db) {
         // The text has no group 50, so this change adds lines and a line by line comparison would
         // not fit. The loop below handles the row by its name.
         With<AcDbText>(db, 0x37, AcDb::kForWrite, [&](AcDbText* t) { t->setRotation(kPi / 2); });
       },
       {}},
      {"layer locked state",
       [](AcDbDatabase& db) {
         With<AcDbLayerTableRecord>(db, 0x11, AcDb::kForWrite,
                                    [](AcDbLayerTableRecord* l) { l->setIsLocked(false); });
       },
       {"0"}},
      {"line end",
       [](AcDbDatabase& db) {
         // The new end keeps x = 5 and z = 0, which leaves group 21 as the one line that differs.
         With<AcDbLine>(db, 0x31, AcDb::kForWrite,
                        [](AcDbLine* l) { l->setEndPoint(AcGePoint3d(5.0, 7.25, 0.0)); });
       },
       {"7.25"}},
      {"current layer and tile mode",
       [](AcDbDatabase& db) {
         // 0x10 is the layer named 0, so $CLAYER goes from WALLS to 0 and $TILEMODE from 0 to 1.
         db.setClayer(ByHandle(db, 0x10));
         db.setTilemode(true);
       },
       {"0", "1"}},
      {"reference scaled",
       [](AcDbDatabase& db) {
         With<AcDbBlockReference>(db, 0x33, AcDb::kForWrite, [](AcDbBlockReference* r) {
           r->setScaleFactors(AcGeScale3d(3.0, 2.0, 1.0));
         });
       },
       {"3.0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AcDbDatabase> db = Plan();
    ASSERT_TRUE(db);
    c.change(*db);
    std::string written = Written(*db);
    if (std::string(c.name) == "text rotated") {
      // A group the text did not have is added in its subclass, nothing else changes.
      std::string expected = kPlan;
      // The rotation goes after the content, still ahead of the second AcDbText marker.
      std::size_t at = expected.find("  1\npaper\n") + std::string("  1\npaper\n").size();
      expected.insert(at, " 50\n90.0\n");
      EXPECT_EQ(written, expected);
      continue;
    }
    EXPECT_EQ(ChangedLines(kPlan, written), c.lines);
    // ChangedLines is meaningful just when the line counts agree.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'),
              std::count(kPlan.begin(), kPlan.end(), '\n'));
  }
}

TEST(DrawingFile, ErasedAndRewrittenEntitiesKeepTheRestWhole) {
  std::unique_ptr<AcDbDatabase> db = Plan();
  ASSERT_TRUE(db);
  With<AcDbBlockReference>(*db, 0x33, AcDb::kForWrite, [](AcDbBlockReference* r) { r->erase(); });
  // A new bulge makes the writer spell the vertices again. The other vertex, the constant width
  // and the extended data have to come through that.
  With<AcDbPolyline>(*db, 0x32, AcDb::kForWrite, [](AcDbPolyline* p) { p->setBulgeAt(0, 0.5); });
  std::string written = Written(*db);
  EXPECT_EQ(written.find("\nATTRIB\n"), std::string::npos)
      << "the reference's attributes go with it";
  EXPECT_EQ(written.find("\nSEQEND\n"), std::string::npos);
  // The attribute definition belongs to the block MARK and not to the erased reference, so it
  // stays.
  EXPECT_NE(written.find("\nATTDEF\n"), std::string::npos);
  std::string error;
  std::optional<Image> image = Image::Parse(written, "out.dxf", &error);
  ASSERT_TRUE(image) << error;
  std::unique_ptr<AcDbDatabase> again = ReadDrawingFromBytes(written, "out.dxf", &error);
  ASSERT_TRUE(again) << error;
  With<AcDbPolyline>(*again, 0x32, AcDb::kForRead, [](AcDbPolyline* p) {
    double bulge = 0, width = 0;
    p->getBulgeAt(0, bulge);
    EXPECT_EQ(bulge, 0.5);
    p->getBulgeAt(1, bulge);
    EXPECT_EQ(bulge, 1.0);
    EXPECT_EQ(p->getConstantWidth(width), Acad::eOk);
    EXPECT_EQ(width, 0.5);
  });
  // The search starts at the polyline so that the extended data of the text before it cannot
  // satisfy the check.
  const std::size_t polyline = written.find("\nLWPOLYLINE\n");
  EXPECT_NE(written.find("1001\nTALLY\n1070\n7\n", polyline), std::string::npos)
      << "extended data stays";
  EXPECT_NE(written.find("1001\nTALLY\n1000\nkept\n"), std::string::npos);
}

TEST(DrawingFile, NewEntitiesGetHandlesOwnersAndTheSeedMoves) {
  std::unique_ptr<AcDbDatabase> db = Plan();
  ASSERT_TRUE(db);
  AcDbBlockTableRecord* paper = nullptr;
  ASSERT_EQ(acdbOpenObject(paper, db->paperSpaceId(), AcDb::kForWrite), Acad::eOk);
  auto* text = new AcDbText(AcGePoint3d(1, 1, 0), L"\u65B0 ^", AcDbObjectId::kNull, 2.0);
  AcDbObjectId id;
  // Appending hands the text to the database and fills in its id, but leaves it open, so the test
  // closes it and does not delete it.
  ASSERT_EQ(paper->appendAcDbEntity(id, text), Acad::eOk);
  text->close();
  paper->close();
  std::string written = Written(*db);
  std::string error;
  std::unique_ptr<AcDbDatabase> again = ReadDrawingFromBytes(written, "out.dxf", &error);
  ASSERT_TRUE(again) << error;
  // The handle given when the text was appended is the one written, so the same number finds it
  // after reading.
  With<AcDbText>(*again, id.handle().value(), AcDb::kForRead, [&](AcDbText* t) {
    EXPECT_TRUE(t->textStringValue() == L"\u65B0 ^");
    EXPECT_EQ(t->ownerId(), again->paperSpaceId());
  });
  // The seed has to be past the newest handle, or the next object made in the reread drawing would
  // collide with it.
  EXPECT_GT(again->handseed().value(), id.handle().value());
  std::optional<Image> image = Image::Parse(written, "out.dxf", &error);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Value(*image->FindHeaderValue("$HANDSEED")),
            FormatHandle(db->handseed().value()));
}

// A text as long as a palette result can make (and longer than any value line limit) is
// saved and opens again whole.
TEST(DrawingFile, HundredThousandCharacterTextSavesAndOpensAgain) {
  std::wstring content;
  // Characters outside ASCII are mixed in at every seventh step, so byte length and character
  // count differ. The last step may overshoot, and the resize cuts the string to exactly 100000.
  for (int i = 0; content.size() < 100000; ++i) content += (i % 7 == 0) ? L"\u6570" : L"a&";
  content.resize(100000);
  // This drawing was not read from a file, so the writer has no original bytes to copy.
  auto db = std::make_unique<AcDbDatabase>();
  AcDbBlockTableRecord* model = nullptr;
  ASSERT_EQ(acdbOpenObject(model, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  auto* text = new AcDbText(AcGePoint3d(0, 0, 0), content.c_str(), AcDbObjectId::kNull, 2.5);
  ASSERT_EQ(model->appendAcDbEntity(id, text), Acad::eOk);
  text->close();
  model->close();
  const fs::path path =
      fs::temp_directory_path() / ("tallymere-long-" + std::to_string(getpid()) + ".dxf");
  std::string error;
  ASSERT_TRUE(SaveDrawing(*db, path.string(), &error)) << error;
  std::unique_ptr<AcDbDatabase> again = ReadDrawing(path.string(), &error);
  // The files are removed before the result is checked, so a failed read leaves nothing behind.
  // Removing a .bak that does not exist is no error.
  fs::remove(path);
  fs::remove(path.string() + ".bak");
  ASSERT_TRUE(again) << error;
  With<AcDbText>(*again, id.handle().value(), AcDb::kForRead,
                 [&](AcDbText* t) { EXPECT_TRUE(t->textStringValue() == content); });
}

TEST(DrawingFile, FileWithoutHandlesGetsNoneForNewEntities) {
  // The drawing has no header, no tables and no handles, just one line.
  const std::string r12 =
      "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n "
      "21\n1.0\n 31\n0.0\n"
      "  0\nENDSEC\n  0\nEOF\n";
  std::string error;
  std::unique_ptr<AcDbDatabase> db = ReadDrawingFromBytes(r12, "r12.dxf", &error);
  ASSERT_TRUE(db) << error;
  AcDbBlockTableRecord* model = nullptr;
  ASSERT_EQ(acdbOpenObject(model, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  auto* text = new AcDbText(AcGePoint3d(0, 0, 0), L"12", AcDbObjectId::kNull, 2.5);
  ASSERT_EQ(model->appendAcDbEntity(text), Acad::eOk);
  text->close();
  model->close();
  std::string written = Written(*db);
  std::optional<Image> image = Image::Parse(written, "out.dxf", &error);
  ASSERT_TRUE(image) << error;
  // The two objects are the file's line and the appended text, in that order.
  ASSERT_EQ(image->Objects().size(), 2u);
  EXPECT_EQ(image->Type(image->Objects()[1]), "TEXT");
  EXPECT_FALSE(image->Objects()[1].hasHandle);
  EXPECT_EQ(written.find("\n100\n"), std::string::npos)
      << "no subclass markers in a file without a version";
}

TEST(DrawingFile, ValuesThatAreNotNumbersRefuseTheFile) {
  // The rows change a text and a line of the layouts (whose objects the load does not
  // make), a text's repeated group, and a polyline.
  const struct {
    const char* from;
    const char* to;
    const char* value;  // the value refused, whose line the message names
    const char* message;
  } cases[] = {
      {" 40\n2.5\n  1\npaper", " 40\nabc\n  1\npaper", "abc", "plan.dxf, line "},
      {" 90\n2\n", " 90\ntwo\n", "two", "value of group 90 is not an integer"},
      {" 11\n5.0\n 21\n5.0", " 11\n5.0x\n 21\n5.0", "5.0x", "value of group 11 is not a number"},
      {" 72\n1\n", " 72\n1.5\n", "1.5", "value of group 72 is not an integer"},
      {" 73\n0\n1001", " 73\n0\n 50\nx\n1001", "x", "value of group 50 is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    // Each row starts from the intact plan, so the value it puts in is the one that can be
    // refused.
    std::string bytes = kPlan;
    std::size_t at = bytes.find(c.from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, std::strlen(c.from), c.to);
    std::string error;
    EXPECT_FALSE(ReadDrawingFromBytes(bytes, "plan.dxf", &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    const std::size_t bad = bytes.find(std::string("\n") + c.value + "\n", at);
    ASSERT_NE(bad, std::string::npos);
    const auto line =
        std::count(bytes.begin(), bytes.begin() + static_cast<long>(bad) + 1, '\n') + 1;
    // The message has to begin with the file's name and the value's own line, not the line of its
    // group code.
    EXPECT_EQ(error.find("plan.dxf, line " + std::to_string(line) + ": "), 0u) << error;
  }
}

class DrawingFileCorpus : public ::testing::TestWithParam<tallymere_test::Corpus> {};

INSTANTIATE_TEST_SUITE_P(Corpora, DrawingFileCorpus,
                         ::testing::ValuesIn(tallymere_test::BothCorpora()),
                         tallymere_test::CorpusName);

TEST_P(DrawingFileCorpus, UnchangedDrawingWritesBackByteForByte) {
  TALLYMERE_NEED_CORPUS(GetParam());
  const std::vector<fs::path> files = AsciiFiles(GetParam());
  ASSERT_FALSE(files.empty()) << "the corpus has only binary drawings";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::string error;
    std::unique_ptr<AcDbDatabase> db = ReadDrawing(file.string(), &error);
    ASSERT_TRUE(db) << error;
    // The load has to close whatever it opened.
    EXPECT_EQ(db->openObjectCount(), 0u);
    EXPECT_FALSE(EntityIds(*db).empty());
    // The comparison is wrapped in EXPECT_TRUE so that a failure does not print two whole
    // drawings.
    EXPECT_TRUE(Written(*db) == ReadFile(file)) << "written bytes differ from the file";

    // A setter that sets what is there marks every entity changed; still nothing differs.
    for (AcDbObjectId id : EntityIds(*db)) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk) continue;  // locked layer
      EXPECT_EQ(entity->setLayer(entity->layerId()), Acad::eOk);
      // The flag is set although the value is the same, so the writer cannot take it as proof of a
      // difference; it has to compare the values.
      EXPECT_TRUE(entity->isModified());
      entity->close();
    }
    EXPECT_TRUE(Written(*db) == ReadFile(file))
        << "entities set to what they were are written otherwise";
  }
}

// Runs a command and returns what it printed; exit status in *status.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  // The pipe is closed on any way out. What the command writes to stderr is not caught unless the
  // command itself redirects it.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
  // The pipe is released first, so pclose runs once, here, where its result is needed. All output
  // has been read by then, so the command cannot be stuck on a full pipe. A command ended by a
  // signal gives status -1.
  int rc = pclose(pipe.release());
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// Importing the module is the test: the status is 0 when both the interpreter and ezdxf are there.
bool EzdxfAvailable() {
  int status = 0;
  RunCommand("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null", &status);
  return status == 0;
}

// What ezdxf reports of a file: its audit error codes and the texts by handle.
struct EzdxfReport {
  // Stays false unless the script printed an OK line and also ended with status 0.
  bool read = false;
  // A multiset, since the same audit error can occur several times and the callers compare the
  // counts.
  std::multiset<std::string> errors;
  std::map<std::string, std::string> texts;
  std::map<std::string, std::pair<double, double>> places;               // texts, lines, references
  std::map<std::string, std::map<std::string, std::string>> attributes;  // by handle, name
  std::string output;
};

// Runs the checking script and sorts its output by the first word of each line: ERROR with a code,
// TEXT with handle and content, PLACE with handle and two coordinates, ATTR with handle, name and
// value. Other lines stay in output alone, which the tests print on failure.
EzdxfReport Ezdxf(const fs::path& file, bool recover) {
  EzdxfReport report;
  int status = 0;
  report.output =
      RunCommand("/usr/bin/python3 '" + std::string(TALLYMERE_DXF_TEST_DIR) + "/ezdxf_check.py' '" +
                     file.string() + "'" + (recover ? " recover" : "") + " 2>&1",
                 &status);
  std::istringstream lines(report.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("ERROR ", 0) == 0) report.errors.insert(line.substr(6));
    if (line.rfind("TEXT ", 0) == 0) {
      // The handle ends at the first blank after the word. The rest is the content, blanks and
      // all; a line without that blank is an empty text.
      std::size_t space = line.find(' ', 5);
      report.texts[line.substr(5, space - 5)] =
          space == std::string::npos ? "" : line.substr(space + 1);
    }
    if (line.rfind("PLACE ", 0) == 0) {
      std::istringstream fields(line.substr(6));
      std::string handle;
      double x = 0, y = 0;
      fields >> handle >> x >> y;
      report.places[handle] = {x, y};
    }
    if (line.rfind("ATTR ", 0) == 0) {
      const std::size_t space = line.find(' ', 5);
      // The value begins after the second blank and may hold more of them, as a point does with
      // its three coordinates.
      const std::size_t next = line.find(' ', space + 1);
      if (space != std::string::npos && next != std::string::npos)
        report.attributes[line.substr(5, space - 5)][line.substr(space + 1, next - space - 1)] =
            line.substr(next + 1);
    }
    if (line.rfind("OK ", 0) == 0) report.read = status == 0;
  }
  return report;
}

// Encodes each wide character by itself, which fits platforms where wchar_t holds a whole code
// point. U+94A2 takes the three-byte branch: 0xE0 | 9, 0x80 | 0x12 and 0x80 | 0x22 give E9 92 A2.
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// ezdxf 0.18 hands a TEXT back as stored: "^ " for a caret and \U+XXXX escapes left
// undecoded. This spells them out as a CAD program shows them, in UTF-8.
std::string Shown(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The blank belongs to the caret and is skipped with it, so "12^ 3" becomes "12^3".
    if (text.compare(i, 2, "^ ") == 0) {
      out += '^';
      ++i;
    } else if (text.compare(i, 3, "\\U+") == 0 && i + 7 <= text.size() &&
               text.find_first_not_of("0123456789ABCDEFabcdef", i + 3) >= i + 7) {
      // The condition above made sure that four hexadecimal digits follow, so stoul cannot fail.
      // An escape with fewer digits is copied as it stands.
      out += Utf8(
          std::wstring(1, static_cast<wchar_t>(std::stoul(text.substr(i + 3, 4), nullptr, 16))));
      // The escape is seven characters long, and the loop's own step skips the last.
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Uppercase hexadecimal without leading zeros, the form in which the tests look handles up in
// ezdxf's report.
std::string HandleOf(AcDbObjectId id) {
  char text[20];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(id.handle().value()));
  return text;
}

// The changes a tool makes: every text rewritten (with a caret, a control code and a
// character many code pages lack), every third one moved, three new texts, one entity
// erased. Returns the texts' contents by handle as the drawing now has them.
std::map<std::string, std::wstring> Change(AcDbDatabase& db) {
  std::map<std::string, std::wstring> texts;
  // The list is taken before the new texts are appended, so those are not rewritten.
  std::vector<AcDbObjectId> ids = IdsOf<AcDbText>(db);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    AcDbText* text = nullptr;
    // A text that cannot be opened for writing, as on a locked layer, stays as it is and is
    // missing from the returned map.
    if (acdbOpenObject(text, ids[i], AcDb::kForWrite) != Acad::eOk) continue;
    std::wstring content = text->textStringValue() + L" \u6539^12%%C" + std::to_wstring(i);
    EXPECT_EQ(text->setTextString(content.c_str()), Acad::eOk);
    if (i % 3 == 0) {
      AcGePoint3d p = text->position();
      text->setPosition(AcGePoint3d(p.x + 10, p.y + 5, p.z));
    }
    text->close();
    texts[HandleOf(ids[i])] = content;
  }
  AcDbBlockTableRecord* model = nullptr;
  EXPECT_EQ(acdbOpenObject(model, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  for (int i = 0; i < 3; ++i) {
    // The three contents are the character followed by 0.000000, 12.500000 and 25.000000, as
    // to_wstring writes six decimals.
    std::wstring content = L"\u65B0" + std::to_wstring(i * 12.5);
    auto* text =
        new AcDbText(AcGePoint3d(i * 100.0, -50.0, 0.0), content.c_str(), AcDbObjectId::kNull, 2.5);
    AcDbObjectId id;
    EXPECT_EQ(model->appendAcDbEntity(id, text), Acad::eOk);
    text->close();
    texts[HandleOf(id)] = content;
  }
  model->close();
  std::vector<AcDbObjectId> all = EntityIds(db);
  std::vector<AcDbObjectId> lines = IdsOf<AcDbLine>(db);
  // A line is preferred, so that the texts stay. In a drawing without lines the victim can be a
  // text, and its content then has to leave the map as well.
  AcDbObjectId victim = !lines.empty() ? lines.front() : all.front();
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, victim, AcDb::kForWrite) == Acad::eOk) {
    EXPECT_EQ(entity->erase(), Acad::eOk);
    entity->close();
    texts.erase(HandleOf(victim));
  }
  return texts;
}

// Gives each test an empty folder for saved files, named by the process id and removed afterwards.
// The tests declared with TEST_F use the folder alone and do not ask for the corpus parameter.
class DrawingFileChange : public ::testing::TestWithParam<tallymere_test::Corpus> {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("tallymere-dxf-change-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

INSTANTIATE_TEST_SUITE_P(Corpora, DrawingFileChange,
                         ::testing::ValuesIn(tallymere_test::BothCorpora()),
                         tallymere_test::CorpusName);

TEST_P(DrawingFileChange, ChangedDrawingsReadBackHereAndInEzdxf) {
  TALLYMERE_NEED_CORPUS(GetParam());
  const std::vector<fs::path> files = AsciiFiles(GetParam());
  const bool ezdxf = EzdxfAvailable();
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    // A drawing that names no code page is read in the host's; the corpus's are Western,
    // as ezdxf also assumes, so the host is set to that code page for them.
    const bool namesCodePage = ReadFile(file).find("$DWGCODEPAGE") != std::string::npos;
    // The code page is a setting of the whole process, so it is chosen anew for each file and put
    // back to 936 at the end.
    ASSERT_TRUE(cad::win::SetAnsiCodePage(namesCodePage ? 936 : 1252));
    std::string error;
    std::unique_ptr<AcDbDatabase> db = ReadDrawing(file.string(), &error);
    ASSERT_TRUE(db) << error;
    // Counted before the change, as the expected size below is worked out from it.
    const std::size_t before = EntityIds(*db).size();
    std::map<std::string, std::wstring> texts = Change(*db);
    fs::path saved = m_dir / file.filename();
    ASSERT_TRUE(SaveDrawing(*db, saved.string(), &error)) << error;

    // The contents are compared as a multiset: equal texts count separately, and neither order nor
    // handles matter.
    std::multiset<std::string> expected;
    for (const auto& [handle, content] : texts) expected.insert(Utf8(content));

    std::unique_ptr<AcDbDatabase> again = ReadDrawing(saved.string(), &error);
    ASSERT_TRUE(again) << error;
    // Change appends three texts and erases one entity.
    EXPECT_EQ(EntityIds(*again).size(), before + 3 - 1);
    std::multiset<std::string> reread;
    for (AcDbObjectId id : IdsOf<AcDbText>(*again)) {
      AcDbText* text = nullptr;
      ASSERT_EQ(acdbOpenObject(text, id, AcDb::kForRead), Acad::eOk);
      reread.insert(Utf8(text->textStringValue()));
      text->close();
    }
    EXPECT_TRUE(reread == expected) << "texts read back differ from the texts written";
    // Saving must not turn the drawing into another DXF version.
    EXPECT_EQ(DrawingVersion(*again), DrawingVersion(*db));

    if (!ezdxf) continue;
    // This file is given to ezdxf's recover mode, for the original and the changed drawing alike,
    // so that their reports can be compared.
    const bool recover = file.filename() == "ezdxf_recover01_entities_only.dxf";
    EzdxfReport original = Ezdxf(file, recover);
    EzdxfReport changed = Ezdxf(saved, recover);
    ASSERT_TRUE(changed.read) << changed.output.substr(0, 2000);
    // The original may have audit errors of its own. A code is a failure when it occurs more often
    // after the change than before.
    for (const std::string& code : changed.errors) {
      EXPECT_LE(changed.errors.count(code), original.errors.count(code))
          << "new audit error " << code;
    }
    std::multiset<std::string> shown;
    // ezdxf leaves the escapes in, so they are decoded before the comparison with the contents
    // set.
    for (const auto& [handle, content] : changed.texts) shown.insert(Shown(content));
    // ezdxf's layouts also hold the texts of further paper-space layouts, which the
    // changes leave alone.
    EXPECT_TRUE(std::includes(shown.begin(), shown.end(), expected.begin(), expected.end()))
        << "ezdxf reads the texts otherwise";
  }
  cad::win::SetAnsiCodePage(936);
  if (!ezdxf)
    TALLYMERE_SKIP_UNLESS_CI(
        "python3-ezdxf is not installed: only our own reader checked the changes");
}

// One change of the plan drawing as a command makes it: in an undo step of its own.
template <typename Change>
void Step(const Change& change) {
  // What changes up to the end of the step is undone and redone as one.
  cad::db::BeginUndoStep();
  change();
  cad::db::EndUndoStep(L"CHANGE");
}

// Moves entity handle of the plan drawing into its block MARK, as -BLOCK does.
void IntoBlock(AcDbDatabase& db, Adesk::UInt64 handle) {
  AcDbBlockTableRecord* mark = nullptr;
  ASSERT_EQ(acdbOpenObject(mark, ByHandle(db, 0x20), AcDb::kForWrite), Acad::eOk);
  // The entity keeps its handle and gets MARK as its owner. The reference 0x33 must not be passed
  // here, or the block would hold itself.
  EXPECT_EQ(mark->assumeOwnershipOf({ByHandle(db, handle)}), Acad::eOk);
  mark->close();
}

// Gives the new text's id, or a null id when the space does not open. The text is closed here, so
// the caller may open it again.
AcDbObjectId AppendText(AcDbObjectId space, const wchar_t* content, double x) {
  AcDbBlockTableRecord* record = nullptr;
  AcDbObjectId id;
  EXPECT_EQ(acdbOpenObject(record, space, AcDb::kForWrite), Acad::eOk);
  if (record == nullptr) return id;
  auto* text = new AcDbText(AcGePoint3d(x, -3.0, 0.0), content, AcDbObjectId::kNull, 2.0);
  EXPECT_EQ(record->appendAcDbEntity(id, text), Acad::eOk);
  text->close();
  record->close();
  return id;
}

// A save after a change and its undo writes the file as read, and after the redo what it
// wrote after the change, whatever the change touched.
// Renames every record of one of the database's tables (the name plus "~"), as a user may
// before any entity that names them is made.
template <class Table>
void RenameRecords(AcDbDatabase& db) {
  Table* table = nullptr;
  ASSERT_EQ(db.getSymbolTable(table, AcDb::kForRead), Acad::eOk);
  // The ids are copied and the table is closed before any record is opened for writing.
  const std::vector<AcDbObjectId> ids = table->recordIds();
  table->close();
  for (AcDbObjectId id : ids) {
    AcDbSymbolTableRecord* record = nullptr;
    ASSERT_EQ(acdbOpenObject(record, id, AcDb::kForWrite), Acad::eOk);
    // After this WALLS is called "WALLS~". An entity made later that looked its layer up by the
    // file's name would miss it, so the names must have been resolved at load.
    record->setName((record->name() + L"~").c_str());
    record->close();
  }
}

// What a reader sees of an entity: its class, handle, owner, layer and text style (by
// handle), file record, modified flag, and every property as the writer spells it.
std::string Seen(AcDbDatabase& db, AcDbObjectId id) {
  // Opening is what makes an entity that the load left unmade. One that does not open gives a text
  // too, so a difference between two drawings still shows.
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) return "not opened";
  std::ostringstream seen;
  seen << Utf8(entity->isA()->name()) << " " << entity->handle().value() << " in "
       << entity->ownerId().handle().value() << " layer " << entity->layerId().handle().value()
       << " record " << entity->fileRecord() << (entity->isModified() ? " modified" : "");
  if (const AcDbText* text = AcDbText::cast(entity))
    seen << " style " << text->textStyle().handle().value();
  std::vector<GroupOut> groups;
  // Changes::All spells the properties whether or not they were changed, so the comparison covers
  // values that an ordinary save would skip.
  SpellEntity(entity, KindOf(entity), Changes::All(),
              Speller(dynamic_cast<const FileAttachment*>(db.fileAttachment())), groups);
  for (const GroupOut& g : groups) seen << " | " << g.segment << ":" << g.code << "=" << g.value;
  entity->close();
  return seen.str();
}

// Entities left unmade by the load are made, when first opened, as the load would have
// made them: the same values, owner, layer, style, handle and file record, unmodified,
// with no change noted, and the same names even when their records were renamed first.
// The drawings are then written alike (the load has freed the image's object list).
TEST_P(DrawingFileCorpus, EntitiesMadeWhenNeededAreThoseMadeAtLoad) {
  TALLYMERE_NEED_CORPUS(GetParam());
  // Counted over all files, to be sure at the end that the test met the case it is about.
  std::size_t unmade = 0;
  for (const fs::path& file : AsciiFiles(GetParam())) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = ReadFile(file);
    std::string error;
    std::unique_ptr<AcDbDatabase> lazy = ReadDrawingFromBytes(bytes, "lazy.dxf", &error);
    ASSERT_TRUE(lazy) << error;
    // What follows reads the file through the records alone.
    EXPECT_TRUE(
        dynamic_cast<const FileAttachment&>(*lazy->fileAttachment()).m_image.Objects().empty());
    // The same bytes are read a second time with the entities made during the load, as the
    // reference.
    std::unique_ptr<AcDbDatabase> eager =
        ReadDrawingFromBytes(bytes, "eager.dxf", &error, Making::kAtLoad);
    ASSERT_TRUE(eager) << error;
    const std::vector<AcDbObjectId> ids = EntityIds(*lazy);
    const std::vector<AcDbObjectId> eagerIds = EntityIds(*eager);
    ASSERT_EQ(ids.size(), eagerIds.size());
    // Confirms that the reference really has nothing left to make.
    for (AcDbObjectId id : eagerIds) EXPECT_FALSE(id.stub()->unmade());
    for (AcDbDatabase* db : {lazy.get(), eager.get()}) {
      RenameRecords<AcDbLayerTable>(*db);
      RenameRecords<AcDbTextStyleTable>(*db);
    }
    // Taken after the renames, which are changes themselves. From here on entities are only looked
    // at, so both numbers have to stay.
    const Adesk::UInt64 changes = lazy->changeCount();
    const std::size_t noted = lazy->hostChangedObjects().size();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // This has to be asked before Seen opens the entity, which makes it.
      unmade += ids[i].stub()->unmade() ? 1 : 0;
      EXPECT_EQ(ids[i].objectClass(), eagerIds[i].objectClass());
      EXPECT_EQ(Seen(*lazy, ids[i]), Seen(*eager, eagerIds[i]));
      EXPECT_FALSE(ids[i].stub()->unmade());
    }
    EXPECT_EQ(lazy->changeCount(), changes) << "making entities counted as a change";
    EXPECT_EQ(lazy->hostChangedObjects().size(), noted) << "made entities noted as changed";
    EXPECT_EQ(lazy->openObjectCount(), 0u);
    // Both drawings had the same records renamed, so their output must agree although it differs
    // from the file.
    EXPECT_TRUE(Written(*lazy) == Written(*eager)) << "the drawings are written otherwise";
  }
  EXPECT_GT(unmade, 0u) << "no entity of the corpus was left unmade";
}

// Entities made ahead, together on several threads (as a big selection is), are those
// made one by one when opened, and making them changes nothing either.
TEST(DrawingFile, EntitiesMadeAheadAreThoseMadeAtLoad) {
  // The file has no tables and no handles. The layers L0 to L4 and the styles S0 and S2, which
  // even rows alone name, have to come from the entities. 20000 rounds of a text and a line give
  // 40000 entities.
  std::string bytes = "  0\nSECTION\n  2\nENTITIES\n";
  for (int i = 0; i < 20000; ++i) {
    const std::string at =
        " 10\n" + std::to_string(i % 97) + ".5\n 20\n" + std::to_string(i) + "\n";
    bytes += "  0\nTEXT\n  8\nL" + std::to_string(i % 3) + "\n" + at + " 40\n2.5\n  1\nt" +
             std::to_string(i) + "\n" + (i % 2 == 0 ? "  7\nS" + std::to_string(i % 4) + "\n" : "");
    bytes += "  0\nLINE\n  8\nL" + std::to_string(i % 5) + "\n" + at + " 11\n0\n 21\n" +
             std::to_string(-i) + "\n";
  }
  bytes += "  0\nENDSEC\n  0\nEOF\n";
  std::string error;
  std::unique_ptr<AcDbDatabase> ahead = ReadDrawingFromBytes(bytes, "ahead.dxf", &error);
  ASSERT_TRUE(ahead) << error;
  std::unique_ptr<AcDbDatabase> eager =
      ReadDrawingFromBytes(bytes, "eager.dxf", &error, Making::kAtLoad);
  ASSERT_TRUE(eager) << error;
  // The renames come before anything is made, so entities made ahead cannot find their layer or
  // style by the name in the file.
  for (AcDbDatabase* db : {ahead.get(), eager.get()}) {
    RenameRecords<AcDbLayerTable>(*db);
    RenameRecords<AcDbTextStyleTable>(*db);
  }
  const std::vector<AcDbObjectId> ids = EntityIds(*ahead);
  const std::vector<AcDbObjectId> eagerIds = EntityIds(*eager);
  ASSERT_EQ(ids.size(), 40000u);
  ASSERT_EQ(eagerIds.size(), ids.size());
  std::size_t unmade = 0;
  // The unmade flag is read from the stub, which does not open the entity.
  for (AcDbObjectId id : ids) unmade += id.stub()->unmade() ? 1 : 0;
  EXPECT_EQ(unmade, ids.size()) << "the load made entities it could leave unmade";
  const Adesk::UInt64 changes = ahead->changeCount();
  const std::size_t noted = ahead->hostChangedObjects().size();
  // Listed twice, each is made once.
  std::vector<AcDbObjectId> twice = ids;
  // The repeated ids lie far from their first places in the list, so two threads may meet the same
  // entity.
  twice.insert(twice.end(), ids.begin(), ids.begin() + 100);
  ahead->hostMakeAhead(twice);
  // With one processor they are made one by one when opened, as without it.
  const bool together = cad::db::ThreadsFor(ids.size()) > 1;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (together) {
      // Asked before Seen, which would make the entity by opening it and hide that it was not made
      // ahead.
      ASSERT_FALSE(ids[i].stub()->unmade()) << "entity " << i << " was not made ahead";
    }
    EXPECT_EQ(Seen(*ahead, ids[i]), Seen(*eager, eagerIds[i]));
  }
  EXPECT_EQ(ahead->changeCount(), changes) << "making entities counted as a change";
  EXPECT_EQ(ahead->hostChangedObjects().size(), noted) << "made entities noted as changed";
  EXPECT_EQ(ahead->openObjectCount(), 0u);
  EXPECT_TRUE(Written(*ahead) == Written(*eager)) << "the drawings are written otherwise";
}

// Each row is one undo step on a fresh plan. The bytes are taken after the change, after the undo
// and after the redo, and have to be the changed file, the original and the changed file again.
TEST(DrawingFile, UndoneChangesWriteTheFileBack) {
  const struct {
    const char* name;
    std::function<void(AcDbDatabase&)> change;
  } cases[] = {
      {"text string",
       [](AcDbDatabase& db) {
         With<AcDbText>(db, 0x37, AcDb::kForWrite, [](AcDbText* t) { t->setTextString(L"12.5"); });
       }},
      {"text moved",
       [](AcDbDatabase& db) {
         With<AcDbText>(db, 0x37, AcDb::kForWrite,
                        [](AcDbText* t) { t->setPosition(AcGePoint3d(7.0, 8.0, 0.0)); });
       }},
      {"line moved",
       [](AcDbDatabase& db) {
         With<AcDbLine>(db, 0x31, AcDb::kForWrite,
                        [](AcDbLine* l) { l->setStartPoint(AcGePoint3d(-1.0, -2.0, 0.0)); });
       }},
      {"reference with attributes erased",
       [](AcDbDatabase& db) {
         With<AcDbBlockReference>(db, 0x33, AcDb::kForWrite,
                                  [](AcDbBlockReference* r) { r->erase(); });
       }},
      {"entity not modelled erased",
       [](AcDbDatabase& db) {
         // The MTEXT has no class of its own, so it is opened as a plain AcDbEntity.
         With<AcDbEntity>(db, 0x36, AcDb::kForWrite, [](AcDbEntity* e) { e->erase(); });
       }},
      {"texts appended to both layouts",
       [](AcDbDatabase& db) {
         AppendText(db.modelSpaceId(), L"model", 1.0);
         AppendText(db.paperSpaceId(), L"paper", 2.0);
       }},
      {"line moved into a block", [](AcDbDatabase& db) { IntoBlock(db, 0x31); }},
      {"text erased",
       [](AcDbDatabase& db) {
         With<AcDbText>(db, 0x37, AcDb::kForWrite, [](AcDbText* t) { t->erase(); });
       }},
      {"line erased",
       [](AcDbDatabase& db) {
         With<AcDbLine>(db, 0x31, AcDb::kForWrite, [](AcDbLine* l) { l->erase(); });
       }},
      {"layer unlocked",
       [](AcDbDatabase& db) {
         With<AcDbLayerTableRecord>(db, 0x11, AcDb::kForWrite,
                                    [](AcDbLayerTableRecord* l) { l->setIsLocked(false); });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AcDbDatabase> db = Plan();
    ASSERT_TRUE(db);
    // The texts and the line are changed before anything opened them.
    for (Adesk::UInt64 handle : {0x30, 0x31, 0x37})
      EXPECT_TRUE(ByHandle(*db, handle).stub()->unmade());
    // The whole row runs in one step, even where it appends two texts, so one undo takes all of it
    // back.
    Step([&] { c.change(*db); });
    const std::string changed = Written(*db);
    // Without a visible change the undo below would pass for nothing.
    EXPECT_NE(changed, kPlan);
    // Undo returns what it undid: one step was asked for and one has to come back.
    ASSERT_EQ(db->hostUndoLog().Undo(1).size(), 1u);
    EXPECT_TRUE(Written(*db) == kPlan) << "the undone change is still written";
    ASSERT_EQ(db->hostUndoLog().Redo().size(), 1u);
    EXPECT_TRUE(Written(*db) == changed) << "the redone change is written otherwise";
  }
}

// Seventeen significant digits give back the same double when read, so equal texts mean equal
// values.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The database keeps angles in radians, while the file and ezdxf use degrees.
std::string Degrees(double radians) { return Number(radians * 180.0 / M_PI); }

std::string RecordNameOf(AcDbObjectId id) {
  AcDbSymbolTableRecord* record = nullptr;
  if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) return "";
  std::string name = Utf8(record->name());
  record->close();
  return name;
}

// The groups (code and value) of the object of handle in a written drawing, and the
// bytes before and after it.
struct ObjectBytes {
  // Held without order, because a comparison should find groups that were added, lost or
  // respelled. The bytes on either side are kept exactly.
  std::multiset<std::pair<int, std::string>> groups;
  std::string before;
  std::string after;
};

// Cuts a written drawing in three at the object with this handle. An object that is not found is a
// failure, and its empty groups are returned.
ObjectBytes ObjectIn(const std::string& written, std::uint64_t handle) {
  ObjectBytes found;
  std::string error;
  std::optional<Image> image = Image::Parse(written, "out.dxf", &error);
  EXPECT_TRUE(image) << error;
  if (!image) return found;
  for (const Object& object : image->Objects()) {
    if (!object.hasHandle || object.handle != handle) continue;
    // The range runs from first up to but not including end, where the next object or the
    // section's end begins.
    for (std::size_t i = object.first; i < object.end; ++i)
      found.groups.emplace(image->Code(i), std::string(image->Value(i)));
    found.before = written.substr(0, image->GroupBegin(object.first));
    // A group follows even the last object of a section, so there is a begin to ask for.
    found.after = written.substr(image->GroupBegin(object.end));
  }
  EXPECT_FALSE(found.groups.empty()) << "no object " << handle;
  return found;
}

// Whether two spellings of an ezdxf attribute agree: token by token, numbers as numbers.
bool SameTokens(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string x, y;
  while (true) {
    const bool more = static_cast<bool>(left >> x);
    // One side ran out before the other, so the numbers of tokens differ.
    if (more != static_cast<bool>(right >> y)) return false;
    if (!more) return true;
    char* endX = nullptr;
    char* endY = nullptr;
    const double u = std::strtod(x.c_str(), &endX);
    const double v = std::strtod(y.c_str(), &endY);
    // strtod stopping at the end of both tokens means that both are numbers. One number and one
    // word are compared as words and differ.
    const bool numbers = *endX == 0 && *endY == 0 && !x.empty() && !y.empty();
    // The tolerance is relative for large numbers and absolute below 1: "90" and
    // "90.000000000000014" agree, while "90" and "90.001" do not.
    if (numbers ? std::fabs(u - v) > 1e-9 * std::max(1.0, std::fabs(u)) : x != y) return false;
  }
}

std::string Coordinates(const AcGePoint3d& p) {
  return Number(p.x) + " " + Number(p.y) + " " + Number(p.z);
}
std::string Coordinates(const AcGeVector3d& v) {
  return Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
}

// A save after a change of one property of one entity (in a step of its own): the saved
// drawing holds the new value, here and in ezdxf; only that entity's groups of the
// property's codes differ from the save before; the undo writes the save before again
// and the redo the changed one. One row per kind of property of each modelled type, on
// entities whose file has the property's groups and on ones whose file lacks them.
TEST_F(DrawingFileChange, EachPropertyChangedSavesOnlyItsGroups) {
  using Change = std::function<void(AcDbEntity*)>;
  // The value of the property as ezdxf spells it (numbers compared as numbers).
  using Value = std::function<std::string(AcDbEntity*)>;
  // These three casts return null for an entity of another class, so a row must name a handle of
  // the type it edits.
  auto text = [](AcDbEntity* e) { return AcDbText::cast(e); };
  auto line = [](AcDbEntity* e) { return AcDbLine::cast(e); };
  auto reference = [](AcDbEntity* e) { return AcDbBlockReference::cast(e); };
  // The vector has length 1, as 0.36 + 0.64 = 1, so bringing it to unit length leaves it as it is.
  const AcGeVector3d tilted = AcGeVector3d(0.0, 0.6, 0.8);
  const struct {
    const char* name;
    Adesk::UInt64 handle;
    Change change;
    const char* attribute;  // as ezdxf names it
    Value value;
    // A code listed here may change but need not. Text 0x30 is centred, so its insertion point
    // depends on its width, angle and alignment; its rows therefore allow 10, 20 and 30 besides
    // the group they set.
    std::set<int> codes;  // the groups that may change
  } cases[] = {
      {"line layer",
       0x31,
       [](AcDbEntity* e) { e->setLayer(L"WALLS"); },
       "layer",
       [](AcDbEntity* e) { return RecordNameOf(e->layerId()); },
       {8}},
      {"line color",
       0x31,
       [](AcDbEntity* e) { e->setColorIndex(5); },
       "color",
       [](AcDbEntity* e) { return std::to_string(e->colorIndex()); },
       {62}},
      {"text color replaced",
       0x30,
       [](AcDbEntity* e) { e->setColorIndex(200); },
       "color",
       [](AcDbEntity* e) { return std::to_string(e->colorIndex()); },
       {62}},
      {"line linetype",
       0x31,
       [](AcDbEntity* e) { e->setLinetype(L"ByBlock"); },
       "linetype",
       [](AcDbEntity* e) { return Utf8(e->linetype()); },
       {6}},
      {"line linetype scale",
       0x31,
       [](AcDbEntity* e) { e->setLinetypeScale(2.5); },
       "ltscale",
       [](AcDbEntity* e) { return Number(e->linetypeScale()); },
       {48}},
      {"reference lineweight",
       0x33,
       [](AcDbEntity* e) { e->setLineWeight(static_cast<AcDb::LineWeight>(50)); },
       "lineweight",
       [](AcDbEntity* e) { return std::to_string(e->lineWeight()); },
       {370}},
      {"polyline visibility",
       0x32,
       [](AcDbEntity* e) { e->setVisibility(AcDb::kInvisible); },
       "invisible",
       [](AcDbEntity* e) { return std::to_string(e->visibility()); },
       {60}},
      {"text string",
       0x37,
       [&](AcDbEntity* e) { text(e)->setTextString(L"paper 2"); },
       "text",
       [&](AcDbEntity* e) { return Utf8(text(e)->textStringValue()); },
       {1}},
      {"text string replaced",
       0x30,
       [&](AcDbEntity* e) { text(e)->setTextString(L"\u94A2 13"); },
       "text",
       [&](AcDbEntity* e) { return Utf8(text(e)->textStringValue()); },
       {1, 10, 20, 30}},
      {"text position",
       0x37,
       [&](AcDbEntity* e) { text(e)->setPosition(AcGePoint3d(4.0, -1.5, 0.0)); },
       "insert",
       [&](AcDbEntity* e) { return Coordinates(text(e)->position()); },
       {10, 20, 30}},
      {"text height",
       0x37,
       [&](AcDbEntity* e) { text(e)->setHeight(7.25); },
       "height",
       [&](AcDbEntity* e) { return Number(text(e)->height()); },
       {40}},
      {"text rotation",
       0x37,
       [&](AcDbEntity* e) { text(e)->setRotation(M_PI / 4); },
       "rotation",
       [&](AcDbEntity* e) { return Degrees(text(e)->rotation()); },
       {50}},
      {"text rotation replaced",
       0x30,
       [&](AcDbEntity* e) { text(e)->setRotation(M_PI / 2); },
       "rotation",
       [&](AcDbEntity* e) { return Degrees(text(e)->rotation()); },
       {50, 10, 20, 30}},
      {"text width factor",
       0x37,
       [&](AcDbEntity* e) { text(e)->setWidthFactor(0.7); },
       "width",
       [&](AcDbEntity* e) { return Number(text(e)->widthFactor()); },
       {41}},
      {"text oblique",
       0x37,
       [&](AcDbEntity* e) { text(e)->setOblique(M_PI / 12); },
       "oblique",
       [&](AcDbEntity* e) { return Degrees(text(e)->oblique()); },
       {51}},
      {"text thickness",
       0x37,
       [&](AcDbEntity* e) { text(e)->setThickness(1.5); },
       "thickness",
       [&](AcDbEntity* e) { return Number(text(e)->thickness()); },
       {39}},
      {"text style",
       0x37,
       [&](AcDbEntity* e) { text(e)->setTextStyle(ByHandle(*e->database(), 0x12)); },
       "style",
       [&](AcDbEntity* e) { return RecordNameOf(text(e)->textStyle()); },
       {7}},
      {"text mirrored",
       0x37,
       [&](AcDbEntity* e) { text(e)->mirrorInX(true); },
       "text_generation_flag",
       [&](AcDbEntity* e) {
         // The flag in group 71 has one bit for each direction, 2 for X and 4 for Y.
         return std::to_string((text(e)->isMirroredInX() ? 2 : 0) |
                               (text(e)->isMirroredInY() ? 4 : 0));
       },
       {71}},
      {"text justified",
       0x37,
       [&](AcDbEntity* e) {
         // Text that is not left-aligned is placed by its alignment point, so this row sets the
         // mode and the point together. The insertion point may move with them.
         text(e)->setHorizontalMode(AcDb::kTextRight);
         text(e)->setAlignmentPoint(AcGePoint3d(9.0, 1.0, 0.0));
       },
       "align_point",
       [&](AcDbEntity* e) { return Coordinates(text(e)->alignmentPoint()); },
       {72, 11, 21, 31, 10, 20, 30}},
      {"text justification replaced",
       0x30,
       [&](AcDbEntity* e) { text(e)->setHorizontalMode(AcDb::kTextRight); },
       "halign",
       [&](AcDbEntity* e) { return std::to_string(text(e)->horizontalMode()); },
       {72, 10, 20, 30}},
      {"text alignment point replaced",
       0x30,
       [&](AcDbEntity* e) { text(e)->setAlignmentPoint(AcGePoint3d(6.0, 3.0, 0.0)); },
       "align_point",
       [&](AcDbEntity* e) { return Coordinates(text(e)->alignmentPoint()); },
       {11, 21, 31, 10, 20, 30}},
      {"text vertical mode",
       0x37,
       [&](AcDbEntity* e) { text(e)->setVerticalMode(AcDb::kTextTop); },
       "valign",
       [&](AcDbEntity* e) { return std::to_string(text(e)->verticalMode()); },
       {73, 11, 21, 31, 10, 20, 30}},
      {"text normal",
       0x37,
       [&](AcDbEntity* e) { text(e)->setNormal(tilted); },
       "extrusion",
       [&](AcDbEntity* e) { return Coordinates(text(e)->normal()); },
       {210, 220, 230}},
      {"line start",
       0x31,
       [&](AcDbEntity* e) { line(e)->setStartPoint(AcGePoint3d(-3.0, 4.0, 1.0)); },
       "start",
       [&](AcDbEntity* e) { return Coordinates(line(e)->startPoint()); },
       {10, 20, 30}},
      {"line end",
       0x31,
       [&](AcDbEntity* e) { line(e)->setEndPoint(AcGePoint3d(8.0, 5.0, 0.0)); },
       "end",
       [&](AcDbEntity* e) { return Coordinates(line(e)->endPoint()); },
       {11, 21, 31}},
      {"line thickness",
       0x31,
       [&](AcDbEntity* e) { line(e)->setThickness(2.0); },
       "thickness",
       [&](AcDbEntity* e) { return Number(line(e)->thickness()); },
       {39}},
      {"line normal",
       0x31,
       [&](AcDbEntity* e) { line(e)->setNormal(tilted); },
       "extrusion",
       [&](AcDbEntity* e) { return Coordinates(line(e)->normal()); },
       {210, 220, 230}},
      {"polyline vertex",
       0x32,
       [](AcDbEntity* e) { AcDbPolyline::cast(e)->setPointAt(1, AcGePoint2d(3.0, 2.0)); },
       "points",
       [](AcDbEntity* e) {
         std::string points;
         const AcDbPolyline* p = AcDbPolyline::cast(e);
         // Each coordinate is followed by a blank, also the last. SameTokens splits at blanks, so
         // the one at the end does no harm.
         for (unsigned i = 0; i < p->numVerts(); ++i) {
           AcGePoint2d point;
           p->getPointAt(i, point);
           points += Number(point.x) + " " + Number(point.y) + " ";
         }
         return points;
       },
       {90, 70, 43, 10, 20, 42}},
      {"reference position",
       0x33,
       [&](AcDbEntity* e) { reference(e)->setPosition(AcGePoint3d(1.0, 2.0, 3.0)); },
       "insert",
       [&](AcDbEntity* e) { return Coordinates(reference(e)->position()); },
       {10, 20, 30}},
      {"reference scale",
       0x33,
       [&](AcDbEntity* e) { reference(e)->setScaleFactors(AcGeScale3d(3.0, 2.0, 1.0)); },
       "xscale",
       [&](AcDbEntity* e) { return Number(reference(e)->scaleFactors().sx); },
       {41, 42, 43}},
      {"reference rotation",
       0x33,
       [&](AcDbEntity* e) { reference(e)->setRotation(M_PI); },
       "rotation",
       [&](AcDbEntity* e) { return Degrees(reference(e)->rotation()); },
       {50}},
      {"reference normal",
       0x33,
       [&](AcDbEntity* e) { reference(e)->setNormal(tilted); },
       "extrusion",
       [&](AcDbEntity* e) { return Coordinates(reference(e)->normal()); },
       {210, 220, 230}},
  };
  const bool ezdxf = EzdxfAvailable();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AcDbDatabase> db = Plan();
    ASSERT_TRUE(db);
    // The text of the locked layer is reached once the layer is unlocked.
    Step([&] {
      // Unlocking is a step of its own for each row, also where the entity is on another layer, so
      // that the undo log looks the same throughout.
      With<AcDbLayerTableRecord>(*db, 0x11, AcDb::kForWrite,
                                 [](AcDbLayerTableRecord* l) { l->setIsLocked(false); });
    });
    // The baseline is taken after the unlocking and not from kPlan. The undo below takes back one
    // step, the property, and must come back to this text.
    const std::string unchanged = Written(*db);
    std::string now;
    Step([&] {
      With<AcDbEntity>(*db, c.handle, AcDb::kForWrite, [&](AcDbEntity* e) {
        // The value is read before and after in the same opening. A row whose new value equals the
        // old would test nothing.
        const std::string before = c.value(e);
        c.change(e);
        now = c.value(e);
        EXPECT_NE(now, before) << "the change changes nothing";
      });
    });
    const std::string changed = Written(*db);

    const ObjectBytes was = ObjectIn(unchanged, c.handle);
    const ObjectBytes is = ObjectIn(changed, c.handle);
    // Handle seed, tables and all other entities lie in these two parts, so a side effect on any
    // of them shows here.
    EXPECT_TRUE(is.before == was.before && is.after == was.after)
        << "bytes outside the entity changed";
    std::vector<std::pair<int, std::string>> differ;
    // Both multisets are sorted by code and value, as the algorithm needs. What is left is the
    // groups found on one side alone; a replaced value appears twice, once old and once new.
    std::set_symmetric_difference(was.groups.begin(), was.groups.end(), is.groups.begin(),
                                  is.groups.end(), std::back_inserter(differ));
    // The change must have reached the file at all.
    EXPECT_FALSE(differ.empty());
    for (const auto& [code, value] : differ) {
      EXPECT_EQ(c.codes.count(code), 1u) << "group " << code << " (" << value << ") changed";
    }

    std::string error;
    std::unique_ptr<AcDbDatabase> again = ReadDrawingFromBytes(changed, "saved.dxf", &error);
    ASSERT_TRUE(again) << error;
    // Compared with the value the entity reported after the change, so rounding on the way through
    // the file would show.
    With<AcDbEntity>(*again, c.handle, AcDb::kForRead,
                     [&](AcDbEntity* e) { EXPECT_EQ(c.value(e), now) << "read back otherwise"; });

    if (ezdxf) {
      const fs::path saved = m_dir / "property.dxf";
      // The stream is a temporary and closes at the end of the statement, so the file is complete
      // before ezdxf opens it. The next row overwrites it.
      std::ofstream(saved, std::ios::binary) << changed;
      EzdxfReport report = Ezdxf(saved, false);
      ASSERT_TRUE(report.read) << report.output.substr(0, 2000);
      EXPECT_TRUE(report.errors.empty()) << report.output.substr(0, 2000);
      const std::string handle = HandleOf(ByHandle(*db, c.handle));
      // An attribute ezdxf did not report gives an empty string, which does not match any value.
      const std::string spelled = report.attributes[handle][c.attribute];
      With<AcDbEntity>(*db, c.handle, AcDb::kForRead, [&](AcDbEntity* e) {
        EXPECT_TRUE(SameTokens(spelled, c.value(e))) << "ezdxf reads " << c.attribute << " as '"
                                                     << spelled << "', not '" << c.value(e) << "'";
      });
    }

    // The step taken back is the property; the unlocking stays done.
    ASSERT_EQ(db->hostUndoLog().Undo(1).size(), 1u);
    EXPECT_TRUE(Written(*db) == unchanged) << "the undone change is still written";
    ASSERT_EQ(db->hostUndoLog().Redo().size(), 1u);
    EXPECT_TRUE(Written(*db) == changed) << "the redone change is written otherwise";
  }
  if (!ezdxf) GTEST_SKIP() << "python3-ezdxf is not installed: only our own reader checked";
}

void SetString(AcDbObjectId id, const wchar_t* string) {
  AcDbText* text = nullptr;
  ASSERT_EQ(acdbOpenObject(text, id, AcDb::kForWrite), Acad::eOk);
  text->setTextString(string);
  text->close();
}

// A save after the strings of texts alone changed, as a calculation leaves them: each
// text's own group 1 is respelled in place, or added where the file lacks one, and
// nothing else changes, in whatever order the texts were changed.
TEST(DrawingFileStrings, ChangedStringsRespellOnlyTheirGroups) {
  const std::string head = "  0\nSECTION\n  2\nENTITIES\n";
  const std::string tail = "  0\nENDSEC\n  0\nEOF\n";
  // One such text stands before and one after the text that changes. Both have a group 1 of their
  // own, which has to stay.
  const std::string other = "  0\nTEXT\n  8\n0\n 10\n0.0\n 20\n9.0\n 40\n1.0\n  1\n12\n";
  // Groups between 102 {APP and 102 } belong to an application, so a group 1 in there is not the
  // text's content. In the last row the value of group 1000 is "  1" and looks like a group code,
  // which a search by text alone would take for one.
  const struct {
    const char* name;
    std::string text;  // the groups of the text after its "0" group, as read and as saved
    // Setting more than one string checks that the last one counts, even when it is what the file
    // already says.
    std::vector<const wchar_t*> strings;  // set in turn
    std::string saved;
    bool crlf;
  } cases[] = {
      {"replaced",
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\n7\n 50\n0.0\n",
       {L"8.5"},
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\n8.5\n 50\n0.0\n",
       false},
      {"replaced in a CRLF file",
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\n7\n",
       {L"-3"},
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\n-3\n",
       true},
      {"changed back to the file's spelling",
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\n007\n",
       {L"x", L"007"},
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\n007\n",
       false},
      {"spelled with the file's escapes",
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\nold\n",
       {L"a^b"},
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\na^ b\n",
       false},
      {"added where the file has none",
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n 50\n0.0\n",
       {L"new"},
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n 50\n0.0\n  1\nnew\n",
       false},
      {"an application's group 1 left as it is",
       "102\n{APP\n  1\nmine\n102\n}\n  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\nold\n",
       {L"42"},
       "102\n{APP\n  1\nmine\n102\n}\n  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\n42\n",
       false},
      {"only an application's group 1: one added",
       "102\n{APP\n  1\nmine\n102\n}\n  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n",
       {L"42"},
       "102\n{APP\n  1\nmine\n102\n}\n  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\n42\n",
       false},
      {"before extended data",
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\nold\n1001\nAPP\n1000\n  1\n",
       {L"new"},
       "  8\n0\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\nnew\n1001\nAPP\n1000\n  1\n",
       false},
  };
  // The rows are written with plain line feeds; this turns both input and expected output into
  // CRLF.
  auto lines = [](std::string bytes, bool crlf) {
    if (!crlf) return bytes;
    std::string out;
    for (char c : bytes) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::unique_ptr<AcDbDatabase> db = ReadDrawingFromBytes(
        lines(head + other + "  0\nTEXT\n" + c.text + other + tail, c.crlf), "texts.dxf", &error);
    ASSERT_TRUE(db) << error;
    const std::vector<AcDbObjectId> texts = EntityIds(*db);
    ASSERT_EQ(texts.size(), 3u);
    // Index 1 is the text between its two neighbours, as entities come in file order.
    for (const wchar_t* string : c.strings) SetString(texts[1], string);
    EXPECT_EQ(Written(*db), lines(head + other + "  0\nTEXT\n" + c.saved + other + tail, c.crlf));
  }

  // Many texts, changed in file order and out of it, give the same bytes: a few, and
  // enough to be picked and respelled on several threads. Every fifth text's height
  // changes too, which the writer edits apart from the strings.
  for (const int count : {40, 40000}) {
    std::string file = head;
    std::string saved = head;
    for (int i = 0; i < count; ++i) {
      const std::string start = "  0\nTEXT\n 10\n0.0\n 20\n" + std::to_string(i) + ".0\n 40\n";
      // Every third text has no group 1 in the file, so the writer has to add one there and
      // replace it elsewhere.
      const std::string group = i % 3 == 0 ? "" : "  1\n" + std::to_string(i) + "\n";
      file += start + "1.0\n" + group;
      // The expected file is built beside the input. Text 15 is read with height 1.0 and no
      // content and must be saved with height 2.0 and the content n15.
      saved += start + (i % 5 == 0 ? "2.0\n" : "1.0\n") + "  1\nn" + std::to_string(i) + "\n";
    }
    file += tail;
    saved += tail;
    for (unsigned seed : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::to_string(count) + " texts, order " + std::to_string(seed));
      std::string error;
      std::unique_ptr<AcDbDatabase> db = ReadDrawingFromBytes(file, "texts.dxf", &error);
      ASSERT_TRUE(db) << error;
      const std::vector<AcDbObjectId> texts = EntityIds(*db);
      ASSERT_EQ(texts.size(), static_cast<std::size_t>(count));
      std::vector<std::size_t> order(texts.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      // Seed 0 keeps the file's order, and the others shuffle it the same way on each run. The
      // expected bytes do not depend on it.
      if (seed > 0) std::shuffle(order.begin(), order.end(), std::mt19937(seed));
      for (std::size_t i : order) {
        AcDbText* text = nullptr;
        ASSERT_EQ(acdbOpenObject(text, texts[i], AcDb::kForWrite), Acad::eOk);
        text->setTextString((L"n" + std::to_wstring(i)).c_str());
        // This gives some texts a second changed group, so edits of both kinds have to be merged
        // in file order.
        if (i % 5 == 0) text->setHeight(2.0);
        text->close();
      }
      EXPECT_EQ(Written(*db), saved);
      // A sink that fails part of the way through fails the write, and stops its helpers.
      std::size_t taken = 0;
      // The sink takes 49 pieces and refuses the fiftieth.
      EXPECT_FALSE(WriteDrawing(
          *db, [&taken](std::string_view) { return ++taken < 50; }, &error));
      // A count above 50 would mean that the writer went on after the refusal.
      EXPECT_EQ(taken, 50u);
    }
  }
}

// What a drawing holds, by handle: each entity's block, class, layer, colour and the
// properties the random edits below touch.
std::map<std::string, std::string> Contents(AcDbDatabase& db) {
  // Starts from the block table, which also holds model and paper space, so an entity moved into a
  // block is found under its new owner.
  std::map<std::string, std::string> contents;
  AcDbBlockTable* table = nullptr;
  if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return contents;
  const std::vector<AcDbObjectId> blocks = table->recordIds();
  table->close();
  for (AcDbObjectId blockId : blocks) {
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) continue;
    const std::string blockName = Utf8(block->name());
    for (AcDbObjectId id : block->entityIds()) {
      AcDbEntity* entity = nullptr;
      // Entities that do not open, such as erased ones, are left out, which makes both drawings
      // list just what is there.
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      std::string what = blockName + " " + Utf8(entity->isA()->name()) + " " +
                         RecordNameOf(entity->layerId()) + " " +
                         std::to_string(entity->colorIndex());
      // Other classes, such as the MTEXT, are compared by block, class, layer and colour alone.
      if (auto* text = AcDbText::cast(entity)) {
        what += " " + Utf8(text->textStringValue()) + " " + Number(text->position().x) + " " +
                Number(text->position().y) + " " + Number(text->height()) + " " +
                Number(text->rotation());
      } else if (auto* line = AcDbLine::cast(entity)) {
        what += " " + Coordinates(line->startPoint()) + " " + Coordinates(line->endPoint());
      } else if (auto* reference = AcDbBlockReference::cast(entity)) {
        what += " " + Number(reference->position().x) + " " + Number(reference->position().y) +
                " " + Number(reference->rotation());
      }
      contents[HandleOf(id)] = what;
      entity->close();
    }
    block->close();
  }
  return contents;
}

// Random edits of the plan drawing (texts rewritten, entities moved, turned, recoloured,
// erased, appended, moved into a block; steps undone and redone), each followed by a save: what the
// saved bytes read back as is what the drawing holds, here and in ezdxf; undoing every step writes
// the file as read.
TEST_F(DrawingFileChange, RandomEditsSaveWhatTheDrawingHolds) {
  const bool ezdxf = EzdxfAvailable();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The seed fixes the whole run, so the seed and edit number in a failure are enough to repeat
    // it.
    std::mt19937 random(seed);
    std::unique_ptr<AcDbDatabase> db = Plan();
    ASSERT_TRUE(db);
    std::size_t steps = 0;
    for (int edit = 0; edit < 40; ++edit) {
      std::vector<AcDbObjectId> ids = EntityIds(*db);
      // When all entities of the two spaces are gone the id is null, and the edit becomes an
      // append, the one kind that needs no entity.
      const AcDbObjectId id = ids.empty() ? AcDbObjectId() : ids[random() % ids.size()];
      // Multiples of 1/8 are exact doubles with at most three decimals, such as 124.875, so these
      // coordinates do not hide a rounding error.
      const double x = static_cast<double>(random() % 1000) / 8;
      const int kind = ids.empty() ? 4 : static_cast<int>(random() % 9);
      SCOPED_TRACE("edit " + std::to_string(edit) + " kind " + std::to_string(kind) + " on " +
                   HandleOf(id));
      // Takes back one to three steps but no more than there are. With nothing to undo, this kind
      // falls through to a step that opens the entity and changes nothing.
      if (kind == 6 && steps > 0) {
        db->hostUndoLog().Undo(1 + random() % std::min<std::size_t>(steps, 3));
      } else if (kind == 7) {
        db->hostUndoLog().Redo();
      } else {
        // Some steps change nothing: an entity on the locked layer does not open, and a kind may
        // not fit the class it meets. The save has to hold after those too.
        Step([&] {
          AcDbEntity* entity = nullptr;
          if (kind == 4) {
            AppendText(random() % 2 ? db->modelSpaceId() : db->paperSpaceId(), L"\u65B0", x);
          } else if (kind == 5 &&
                     id.objectClass() != AcDbBlockReference::desc()) {  // not MARK's own reference
            IntoBlock(*db, id.handle().value());
          } else if (acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) == Acad::eOk) {
            auto* text = AcDbText::cast(entity);
            auto* line = AcDbLine::cast(entity);
            if (kind == 0 && text != nullptr)
              text->setTextString((L"\u6539" + std::to_wstring(edit)).c_str());
            if (kind == 1 && text != nullptr) text->setPosition(AcGePoint3d(x, x / 2, 0.0));
            if (kind == 1 && line != nullptr) line->setStartPoint(AcGePoint3d(x, -x, 0.0));
            // The colour index lies between 1 and 200.
            if (kind == 2) entity->setColorIndex(static_cast<Adesk::UInt16>(1 + random() % 200));
            auto* reference = AcDbBlockReference::cast(entity);
            if (kind == 8 && text != nullptr) text->setHeight(1 + x / 10);
            if (kind == 8 && line != nullptr) line->setEndPoint(AcGePoint3d(-x, x, 1.0));
            if (kind == 8 && reference != nullptr) reference->setRotation(x / 100);
            // The property of this kind for entities that are neither text, line nor reference, so
            // that the MTEXT is edited too.
            if (kind == 8 && text == nullptr && line == nullptr && reference == nullptr)
              entity->setLayer(L"0");
            // Erasing is the last thing done to the entity, which still has to be closed.
            if (kind == 3) entity->erase();
            entity->close();
          }
        });
      }
      // Asked of the log and not counted here, because undo and redo move it as well.
      steps = db->hostUndoLog().UndoCount();
      const std::string written = Written(*db);
      std::string error;
      std::unique_ptr<AcDbDatabase> again = ReadDrawingFromBytes(written, "saved.dxf", &error);
      ASSERT_TRUE(again) << error;
      // This runs after every edit, so the failing one is named in the trace and errors do not
      // pile up until the end.
      ASSERT_TRUE(Contents(*again) == Contents(*db)) << "the saved drawing reads back otherwise";
    }

    if (ezdxf) {
      const fs::path saved = m_dir / ("random-" + std::to_string(seed) + ".dxf");
      // ezdxf is asked once for each seed, about the state after all forty edits.
      std::ofstream(saved, std::ios::binary) << Written(*db);
      EzdxfReport report = Ezdxf(saved, false);
      ASSERT_TRUE(report.read) << report.output.substr(0, 2000);
      EXPECT_TRUE(report.errors.empty()) << report.output.substr(0, 2000);
      for (AcDbObjectId id : EntityIds(*db)) {
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForRead), Acad::eOk);
        const std::string handle = HandleOf(id);
        AcGePoint3d place;
        bool placed = true;
        if (auto* text = AcDbText::cast(entity)) {
          EXPECT_EQ(Shown(report.texts[handle]), Utf8(text->textStringValue())) << handle;
          place = text->isDefaultAlignment() ? text->position() : text->alignmentPoint();
          // A justified text is not compared by place, since its insertion point is not what
          // positions it; its content has been checked above.
          placed = text->isDefaultAlignment();
        } else if (auto* line = AcDbLine::cast(entity)) {
          place = line->startPoint();
        } else if (auto* reference = AcDbBlockReference::cast(entity)) {
          place = reference->position();
        } else {
          placed = false;
        }
        entity->close();
        if (!placed) continue;
        ASSERT_EQ(report.places.count(handle), 1u) << handle;
        // The comparison is exact: a coordinate must come through the written text as the same
        // double.
        EXPECT_EQ(report.places[handle], std::make_pair(place.x, place.y)) << handle;
      }
    }

    // Goes back over all steps left in the log, which has to give the file as read, byte for byte.
    db->hostUndoLog().Undo(db->hostUndoLog().UndoCount());
    EXPECT_TRUE(Written(*db) == kPlan) << "undoing every step writes the file otherwise";
  }
  if (!ezdxf)
    TALLYMERE_SKIP_UNLESS_CI(
        "python3-ezdxf is not installed: only our own reader checked the saves");
}

// LibreCAD converts a changed drawing to PDF without a window (it hangs on an error
// dialog when it cannot load a file, hence the timeout): every drawing of the own corpus,
// and those of the shared one it loads.
TEST_P(DrawingFileChange, ChangedDrawingsConvertInLibreCad) {
  TALLYMERE_NEED_CORPUS(GetParam());
  int status = 0;
  RunCommand("command -v librecad >/dev/null 2>&1", &status);
  if (status != 0) TALLYMERE_SKIP_UNLESS_CI("librecad is not installed");
  const char* const shared[] = {
      "libredwg_example_r12.dxf",
      "libredwg_example_r14.dxf",
      "libredwg_example_r2000.dxf",
      "libredwg_example_r2007.dxf",
      "libredwg_example_r2018.dxf",
      "netdxf_sample_r2018.dxf",
      "ezdxf_leica_disto_s910_r12.dxf",
      "libredwg_gh109_chinese_r2013.dxf",
      "generated_schedule_gbk_r2000.dxf",
      "generated_schedule_utf8_r2018.dxf",
      "kabeja_draft1_r12.dxf",
  };
  std::vector<fs::path> files;
  // Of the shared corpus the files named above are used, and a missing one fails the test below.
  // The other corpus is taken whole.
  if (GetParam().name == tallymere_test::SharedCorpus().name) {
    for (const char* name : shared) files.push_back(GetParam().dir / name);
  } else {
    files = AsciiFiles(GetParam());
  }
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    // A corpus without one of the listed files must fail here and not pass with fewer drawings.
    ASSERT_TRUE(fs::exists(file)) << "the corpus lacks " << file;
    const bool namesCodePage = ReadFile(file).find("$DWGCODEPAGE") != std::string::npos;
    // The change adds Chinese characters, and the code page decides how a file that names none is
    // read and written.
    ASSERT_TRUE(cad::win::SetAnsiCodePage(namesCodePage ? 936 : 1252));
    std::string error;
    std::unique_ptr<AcDbDatabase> db = ReadDrawing(file.string(), &error);
    ASSERT_TRUE(db) << error;
    Change(*db);
    fs::path saved = m_dir / name;
    ASSERT_TRUE(SaveDrawing(*db, saved.string(), &error)) << error;
    fs::path out = m_dir / "pdf";
    fs::create_directories(out);
    // The offscreen platform lets the program run without a display. When the time runs out,
    // timeout ends it with a status other than 0, which the check below reports.
    std::string log = RunCommand("QT_QPA_PLATFORM=offscreen timeout 60 librecad dxf2pdf -a -t '" +
                                     out.string() + "' '" + saved.string() + "' 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << log;
    fs::path pdf = out / saved.filename().replace_extension(".pdf");
    // The exit status alone is not trusted; there has to be a PDF, and it must not be empty.
    EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << log;
  }
  // Puts the process back to the code page that the tests on the plan drawing rely on.
  cad::win::SetAnsiCodePage(936);
}

}  // namespace
}  // namespace cad::dxf
