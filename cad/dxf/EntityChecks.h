// The texts and lines of a drawing's layouts that may stay unmade, checked on helper
// threads while the reader goes through the rest. A thread reads each into a scratch
// object with the reader's own code and with the names the reader has looked up so far,
// which checks its values and measures its box, as the reader would. The reader takes
// those checks in file order; an entity no thread settled (a name the reader had not
// looked up yet, a bad value, any other kind) it reads itself, as it would without the
// threads, so that what is read and what is refused are the same either way.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cad/dxf/Attachment.h"
#include "cad/dxf/Image.h"
#include "cad/dxf/TextCodec.h"
#include "cad/sdk/AcDbEntity.h"

namespace cad::dxf {

// Whether an entity read from a layout, without followers, may stay unmade: a text or a
// line, whose object holds nothing but its own groups, with the names the database
// settles on an append settled already.
bool MayStayUnmade(const AcDbEntity* entity);

class EntityChecks {
 public:
  struct Checked {
    float box[4];          // rounded outwards, as the spatial index keeps it
    AcRxClass* cls;        // null: not settled, the reader reads it
    bool paperSpace;       // its 67 group says so
    std::uint32_t string;  // StringPlace
  };

  // Starts checking the objects of image, whose reader has looked up names so far, on
  // up to threads helper threads (one at least). Throws std::system_error when no thread
  // can be had.
  EntityChecks(const Image& image, const TextCodec& codec, const Names& names, unsigned threads);
  // Stops the threads, whatever they have done.
  ~EntityChecks();
  EntityChecks(const EntityChecks&) = delete;
  EntityChecks& operator=(const EntityChecks&) = delete;

  // Whether the threads check object k; the rest are the reader's own, which it reads as
  // it takes the threads' checks.
  bool ChecksObject(std::size_t k) const {
    return m_readerEvery == 0 || k / kChunk % m_readerEvery != 0;
  }
  // The check of object k, one the threads check, taken in increasing k; waits for it.
  // Null when no thread settled it. Taking it gives the chunks before k's back.
  const Checked* Take(std::size_t k);
  // The reader has looked up more names: the threads answer from them from their next
  // chunks on.
  void Learn(const Names& names);

 private:
  static constexpr std::size_t kChunk = 2048;
  // Chunks the threads may hold checked, per thread, before the reader takes them.
  static constexpr std::size_t kSlotsPerThread = 4;
  // The threads' j-th chunk, and the threads' number of chunk c.
  std::size_t ChunkOf(std::size_t j) const;
  std::size_t ThreadChunk(std::size_t c) const;

  void Run();
  Checked Check(std::size_t k, const Image& twin, Fields& fields, Names& names) const;

  const Image& m_image;
  // A copy: the reader's lies beside what the reader writes as it goes, and the threads
  // reading it would take that memory from the reader's processor time and again.
  const TextCodec m_codec;
  // Every m_readerEvery-th chunk is the reader's; none when 0.
  std::size_t m_readerEvery;
  std::size_t m_slotCount;
  std::vector<std::vector<Checked>> m_slots;  // chunk j's checks in slot j % m_slotCount
  std::vector<std::size_t> m_slotChunk;       // the chunk checked in each slot, plus one
  // Slots a thread is filling. The reader may pass over chunks it needs nothing of (the
  // followers of a polyline), so a slot's chunk may still be filled when the chunk that
  // comes to it next could be taken on.
  std::vector<char> m_slotBusy;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::size_t m_end = 0;    // one past the last object of an ENTITIES section
  std::size_t m_next = 0;   // the next chunk a thread takes on
  std::size_t m_given = 0;  // chunks the reader is through with
  unsigned m_running = 0;   // threads that may still check a chunk
  bool m_stopping = false;
  std::optional<Names> m_names;  // what the reader looked up, as learned last
  std::size_t m_learned = 0;     // counts Learn
  std::size_t m_taking = static_cast<std::size_t>(-1);  // the reader's chunk
  std::vector<std::thread> m_threads;
};

}  // namespace cad::dxf
