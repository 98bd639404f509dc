// The DXF reader on arbitrary bytes: it must refuse or accept without fault, and an
// accepted file must write back as exactly the bytes it was read from, both as a file
// image and through the database (also once every entity is made); a copy in another
// release reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "cad/dxf/DrawingFile.h"
#include "cad/dxf/Image.h"
#include "cad/dxf/Release.h"
#include "cad/dxf/Writer.h"
#include "fuzz/OpenCodecs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OpenDrawingCodecs();
  return 0;
}

// Opens (and so makes) every entity of the layouts.
void MakeEveryEntity(AcDbDatabase& db) {
  for (AcDbObjectId space : {db.modelSpaceId(), db.paperSpaceId()}) {
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, space, AcDb::kForRead) != Acad::eOk) std::abort();
    for (AcDbObjectId id : record->entityIds()) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) std::abort();
      entity->close();
    }
    record->close();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<cad::dxf::Image> image = cad::dxf::Image::Parse(bytes, "fuzz.dxf", &error);
  if (!image) {
    if (error.rfind("fuzz.dxf", 0) != 0) std::abort();
    return 0;
  }
  if (cad::dxf::WriteImageToString(*image) != bytes) std::abort();
  std::unique_ptr<AcDbDatabase> db = cad::dxf::ReadDrawingFromBytes(bytes, "fuzz.dxf", &error);
  // Entities left unmade are checked at load as those made there are: the same answer.
  std::string eagerError;
  if ((cad::dxf::ReadDrawingFromBytes(bytes, "fuzz.dxf", &eagerError, cad::dxf::Making::kAtLoad) ==
       nullptr) != (db == nullptr) ||
      (db == nullptr && eagerError != error)) {
    std::abort();
  }
  if (db) {
    const Adesk::UInt64 changes = db->changeCount();
    MakeEveryEntity(*db);
    if (db->changeCount() != changes) std::abort();
    std::optional<std::string> written = cad::dxf::DrawingBytes(*db, &error);
    if (written != bytes || db->openObjectCount() != 0) std::abort();
    // A copy in another release (DXFOUT) is refused or reads back.
    for (const char* version : {"AC1015", "AC1032"}) {
      std::optional<std::string> copy = cad::dxf::DrawingInRelease(*db, version, &error);
      if (copy && !cad::dxf::ReadDrawingFromBytes(*copy, "copy.dxf", &error)) std::abort();
    }
  } else if (error.rfind("fuzz.dxf", 0) != 0) {
    std::abort();
  }
  cad::dxf::TextCodec gbk(936);
  cad::dxf::TextCodec utf8(CP_UTF8);
  for (const cad::dxf::Object& object : image->Objects()) {
    for (std::size_t i = object.first; i < object.end; ++i) {
      std::wstring text = gbk.Decode(image->Value(i));
      if (gbk.Decode(gbk.Encode(text)) != text) std::abort();
      utf8.Decode(image->Value(i));
    }
  }
  return 0;
}
