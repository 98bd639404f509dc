// The file image a database no file was read into is written over. Internal to cad/dxf.
#pragma once

#include <string>

#include "cad/dxf/Attachment.h"

namespace cad::dxf {

// Gives a database no file was read into the image of a new R2018 drawing, set up as the
// reader sets up a file's, so that the writer lays the database over it. Returns the
// attachment db now carries; null (with *error) when the image cannot be made.
FileAttachment* AttachNewDrawing(AcDbDatabase& db, std::string* error);

// Appends the groups of a block's BLOCK object (type "BLOCK", subclass "AcDbBlockBegin")
// or ENDBLK object ("ENDBLK", "AcDbBlockEnd") through put(code, value): markers says
// whether subclass markers are written, handle is empty for a file without handles.
struct BlockFrame {
  std::string handle;
  std::string owner;
  bool markers;
  bool paperSpace;
};
template <typename Put>
void PutBlockObject(const Put& put, const BlockFrame& frame, const char* type,
                    const char* subclass) {
  put(0, type);
  if (!frame.handle.empty()) put(5, frame.handle);
  if (frame.markers) {
    put(330, frame.owner);
    put(100, "AcDbEntity");
  }
  if (frame.paperSpace) put(67, "1");
  put(8, "0");
  if (frame.markers) put(100, subclass);
}
template <typename Put>
void PutBlockBegin(const Put& put, const BlockFrame& frame, const std::string& name,
                   const AcGePoint3d& origin) {
  PutBlockObject(put, frame, "BLOCK", "AcDbBlockBegin");
  put(2, name);
  put(70, "0");
  put(10, FormatReal(origin.x));
  put(20, FormatReal(origin.y));
  put(30, FormatReal(origin.z));
  put(3, name);
  put(1, "");
}

}  // namespace cad::dxf
