// The texts of a file whose string alone changed since it was read, as a calculation
// leaves its results: after one over a big drawing, nearly all of a save's work. They
// are picked from the database's changed objects on several threads, before the other
// edits are made. While the writer writes the file, respelling each text on its way,
// helper threads find the string groups of the texts ahead of it in the image: the disk
// takes the file about as fast as it is written.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "cad/dxf/Attachment.h"
#include "cad/dxf/Entities.h"
#include "cad/dxf/Writer.h"
#include "cad/sdk/AcDbDatabase.h"

namespace cad::dxf {

class StringEdits {
 public:
  // Makes the edits of the changed object at a place of db.hostChangedObjects(), a text
  // picked that has no string group of its own to respell, into edits.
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
  // each whose string the file does not already spell so; the edits of a text without
  // one are made by own. False once the sink failed.
  bool Write(EditWriter& writer, const Speller& speller, const OwnEdits& own);

 private:
  // A text picked. Until its string group is found, from and to are its object's own
  // groups; then they are the group's bytes, value and line ends included.
  struct Text {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t valueBegin;
    std::uint32_t valueLength;  // without the line end; kNoGroup: no string group
    const wchar_t* string;      // its string now
    std::uint32_t length;
    std::uint32_t changed;  // its place in the record of changed objects
  };
  static constexpr std::uint32_t kNoGroup = UINT32_MAX;
  // Changed objects a thread takes at a time when picking, and texts when finding their
  // groups; how many changed objects are worth threads besides the caller's.
  static constexpr std::size_t kRange = 4096;
  static constexpr std::size_t kChunk = 4096;
  static constexpr std::size_t kThreadsFrom = 16384;
  static constexpr unsigned kMostThreads = 8;
  static unsigned Threads(std::size_t work);
  // Runs work on the caller and on up to threads - 1 more, and waits for them all.
  static void OnThreads(unsigned threads, const std::function<void()>& work);

  static bool Pick(const AcDbObject* object, const FileAttachment& file,
                   const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks, Text& picked);
  void PickRanges(const AcDbDatabase& db, const FileAttachment& file,
                  const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks,
                  std::atomic<std::size_t>& next);
  // Finding the string groups, a chunk of texts at a time in file order.
  std::size_t Chunks() const { return (m_texts.size() + kChunk - 1) / kChunk; }
  void FindChunks();
  void FindChunk(std::size_t c, Fields& fields);
  bool Found(std::size_t c);
  void WaitFor(std::size_t c, Fields& fields);

  const Image& m_image;
  std::vector<Text> m_texts;  // in file order; while picking, a slot per changed object
  std::vector<std::size_t> m_others;
  // While writing: the next chunk to find, which chunks are found, and the stop.
  std::atomic<std::size_t> m_claimed{0};
  std::mutex m_lock;
  std::condition_variable m_foundOne;
  std::vector<char> m_found;
  std::atomic<bool> m_stopping{false};
};

}  // namespace cad::dxf
