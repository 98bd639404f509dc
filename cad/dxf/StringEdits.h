// The texts of a file whose string alone changed since it was read, as a calculation
// leaves its results: after one over a big drawing, nearly all of a save's work. They
// are picked from the database's changed objects, and each one's string group found in
// the image, on several threads at once; the writer then respells each text as it
// writes the file, while the disk takes what it wrote before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/dxf/Attachment.h"
#include "cad/dxf/Entities.h"
#include "cad/dxf/Writer.h"
#include "cad/sdk/AcDbDatabase.h"

namespace cad::dxf {

class StringEdits {
 public:
  // Picks the texts among db's changed objects that lie in the file's own block records
  // (fileBlocks: their ids). The objects are read without being opened: nothing else
  // reads or changes the database while it is written.
  StringEdits(const AcDbDatabase& db, const FileAttachment& file,
              const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks);

  // Where in db.hostChangedObjects() the changed objects lie that were not picked, in
  // order: the writer edits those itself.
  const std::vector<std::size_t>& Others() const { return m_others; }
  // Writes on through writer up to the last text picked, respelling the string group of
  // each whose string the file does not already spell so. False once the sink failed.
  bool Write(EditWriter& writer, const Speller& speller) const;

 private:
  // A text picked: its string group's bytes in the image, and its string now.
  struct Text {
    std::uint32_t begin;  // the group's code line
    std::uint32_t valueBegin;
    std::uint32_t valueLength;  // without the line end
    std::uint32_t end;          // past the value's line end
    std::wstring_view string;
  };
  // Changed objects taken at a time by one thread, and how many changed objects are
  // worth more threads than the caller's.
  static constexpr std::size_t kRange = 4096;
  static constexpr std::size_t kThreadsFrom = 16384;
  static constexpr unsigned kMostThreads = 4;

  static bool Pick(const AcDbObject* object, const FileAttachment& file,
                   const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks,
                   Fields& fields, Text& picked);
  void PickRanges(const AcDbDatabase& db, const FileAttachment& file,
                  const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks,
                  std::atomic<std::size_t>& next);

  const Image& m_image;
  std::vector<Text> m_texts;  // in file order; while picking, a slot per changed object
  std::vector<std::size_t> m_others;
};

}  // namespace cad::dxf
