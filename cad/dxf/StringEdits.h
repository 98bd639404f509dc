// The texts of a file whose string alone changed since it was read, as a calculation
// leaves its results: after one over a big drawing, nearly all of a save's work. They
// are picked from the database's changed objects on several threads, before the other
// edits are made. While the writer writes the file, helper threads make the edits of the
// texts ahead of it, a chunk at a time in file order, each from bytes of the image and a
// string it reads itself: the writer only lays those edits over the image as it goes,
// and the disk takes the file about as fast as it is written.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "cad/dxf/Attachment.h"
#include "cad/dxf/Entities.h"
#include "cad/dxf/Writer.h"
#include "cad/sdk/AcDbDatabase.h"

namespace cad::dxf {

class StringEdits {
 public:
  // Adds the edits of the changed object at a place of db.hostChangedObjects() to
  // edits: for a text picked that has no string group of its own to respell.
  using OwnEdits = std::function<void(std::size_t changed, ByteEdits& edits)>;

  // Picks the texts among db's changed objects that lie in the file's own block records
  // (fileBlocks: their ids). The objects are read without being opened: nothing else
  // reads or changes the database while it is written.
  StringEdits(const AcDbDatabase& db, const FileAttachment& file,
              const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks);
  StringEdits(const StringEdits&) = delete;
  StringEdits& operator=(const StringEdits&) = delete;

  // Where in db.hostChangedObjects() the changed objects lie that were not picked, in
  // order: the writer edits those itself.
  const std::vector<std::size_t>& Others() const { return m_others; }
  // Writes on through writer up to the last text picked, respelling the string group of
  // each whose string the file does not already spell so; own adds the edits of a text
  // without one (on the calling thread). False once the sink failed.
  bool Write(EditWriter& writer, const Speller& speller, const OwnEdits& own);

 private:
  // A text picked: its object's own groups, where its string group begins if the load
  // noted it, and its string now.
  struct Text {
    std::uint32_t first;
    std::uint32_t headEnd;
    std::uint32_t place;
    std::uint32_t changed;  // its place in the record of changed objects
    const wchar_t* string;
    std::uint32_t length;
  };
  // The edits of a chunk of texts, and the places of those with no string group.
  struct Chunk {
    ByteEdits edits;
    std::vector<std::size_t> own;
  };
  // Changed objects a thread takes at a time when picking, and texts when making edits;
  // how many chunks the helpers may hold made ahead of the writer.
  static constexpr std::size_t kRange = 4096;
  static constexpr std::size_t kChunk = 4096;
  static constexpr std::size_t kLead = 16;

  static bool Pick(const AcDbObject* object, const FileAttachment& file,
                   const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks, Text& picked);
  void PickRanges(const AcDbDatabase& db, const FileAttachment& file,
                  const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks,
                  std::atomic<std::size_t>& next);
  std::size_t Chunks() const { return (m_texts.size() + kChunk - 1) / kChunk; }
  // Under m_lock: the next chunk to make, if one may be made now.
  std::optional<std::size_t> Claim();
  void MakeChunk(std::size_t c, Fields& fields, const Speller& speller);
  void MakeChunks(const Speller& speller);
  // Waits until chunk c is made, making chunks itself while any may be claimed.
  void WaitFor(std::size_t c, Fields& fields, const Speller& speller);

  const Image& m_image;
  std::vector<Text> m_texts;  // in file order; while picking, a slot per changed object
  std::vector<std::size_t> m_others;
  // While writing: the chunks, which are made, how far they are claimed and written.
  std::vector<Chunk> m_chunks;
  std::vector<char> m_made;
  std::size_t m_claimed = 0;
  std::size_t m_written = 0;
  bool m_stopping = false;
  std::mutex m_lock;
  std::condition_variable m_changed;
};

}  // namespace cad::dxf
