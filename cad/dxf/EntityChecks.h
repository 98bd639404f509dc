// The texts and lines of a drawing's layouts that may stay unmade, checked on a second
// thread while the reader goes through the rest. The thread reads each into a scratch
// object with the reader's own code and with the names the reader has looked up so far,
// which checks its values and measures its box, as the reader would. The reader takes
// those checks in file order; an entity the thread did not settle (a name the reader had
// not looked up yet, a bad value, any other kind) it reads itself, as it would without
// the thread, so that what is read and what is refused are the same either way.
#pragma once

#include <condition_variable>
#include <cstddef>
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
    float box[4];     // rounded outwards, as the spatial index keeps it
    AcRxClass* cls;   // null: not settled, the reader reads it
    bool paperSpace;  // its 67 group says so
  };

  // Starts checking the objects of image, whose reader has looked up names so far.
  // Throws std::system_error when no thread can be had.
  EntityChecks(const Image& image, const TextCodec& codec, const Names& names);
  // Stops the thread, whatever it has done.
  ~EntityChecks();
  EntityChecks(const EntityChecks&) = delete;
  EntityChecks& operator=(const EntityChecks&) = delete;

  // Whether the thread checks object k: every other chunk is the thread's, the rest the
  // reader's own, which it reads as it takes the thread's checks.
  static bool ChecksObject(std::size_t k) { return k / kChunk % 2 != 0; }
  // The check of object k, one the thread checks, taken in increasing k; waits for it.
  // Null when the thread did not settle it. Taking it gives the chunks before k's back.
  const Checked* Take(std::size_t k);
  // The reader has looked up more names: the thread answers from them from its next
  // chunk on.
  void Learn(const Names& names);

 private:
  static constexpr std::size_t kChunk = 2048;
  // Chunks the thread may hold checked before the reader takes them.
  static constexpr std::size_t kSlots = 8;
  // The thread's j-th chunk, and the thread's number of chunk c.
  static std::size_t ChunkOf(std::size_t j) { return 2 * j + 1; }
  static std::size_t ThreadChunk(std::size_t c) { return c / 2; }

  void Run();
  Checked Check(std::size_t k, Fields& fields, Names& names) const;

  const Image& m_image;
  const Image m_twin;
  const TextCodec& m_codec;
  std::vector<std::vector<Checked>> m_slots;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::size_t m_end = 0;    // one past the last object of an ENTITIES section
  std::size_t m_done = 0;   // chunks the thread has checked, in order
  std::size_t m_given = 0;  // chunks the reader is through with
  bool m_stopping = false;
  bool m_ended = false;          // the thread checks no more
  std::optional<Names> m_names;  // what the reader looked up, as learned last
  std::size_t m_learned = 0;     // counts Learn
  std::size_t m_taking = static_cast<std::size_t>(-1);  // the reader's chunk
  std::thread m_thread;
};

}  // namespace cad::dxf
