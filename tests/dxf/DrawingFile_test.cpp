#include "cad/dxf/DrawingFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cad/sdk/AcDbLine.h"
#include "cad/sdk/AcDbOpaqueEntity.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Written(AcDbDatabase& db) {
  std::string out;
  std::string error;
  EXPECT_TRUE(WriteDrawing(db, [&out](std::string_view piece) { out += piece; return true; }, &error)) << error;
  return out;
}

std::vector<fs::path> AsciiCorpus() {
  std::vector<fs::path> files;
  fs::path dir = TALLYMERE_DXF_CORPUS;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".dxf") continue;
    if (ReadAll(entry.path()).rfind("AutoCAD Binary DXF", 0) == 0) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every entity of model and paper space, in drawing order.
std::vector<AcDbObjectId> EntityIds(AcDbDatabase& db) {
  std::vector<AcDbObjectId> ids;
  for (AcDbObjectId space : {db.modelSpaceId(), db.paperSpaceId()}) {
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, space, AcDb::kForRead) != Acad::eOk) continue;
    for (AcDbObjectId id : record->entityIds()) {
      if (!id.isErased()) ids.push_back(id);
    }
    record->close();
  }
  return ids;
}

template <class T>
std::vector<AcDbObjectId> IdsOf(AcDbDatabase& db) {
  std::vector<AcDbObjectId> ids;
  for (AcDbObjectId id : EntityIds(db)) {
    if (id.objectClass() == T::desc()) ids.push_back(id);
  }
  return ids;
}

TEST(DrawingFileCorpus, UnchangedDrawingWritesBackByteForByte) {
  std::vector<fs::path> files = AsciiCorpus();
  if (files.empty()) GTEST_SKIP() << "no DXF corpus at " << TALLYMERE_DXF_CORPUS;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::string error;
    std::unique_ptr<AcDbDatabase> db = ReadDrawing(file.string(), &error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(db->openObjectCount(), 0u);
    EXPECT_FALSE(EntityIds(*db).empty());
    EXPECT_TRUE(Written(*db) == ReadAll(file)) << "written bytes differ from the file";
  }
}

}  // namespace
}  // namespace cad::dxf
