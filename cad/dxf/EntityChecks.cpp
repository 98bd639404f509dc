/*
 * Checks texts and lines on helper threads, a chunk of objects at a time, and hands the results to
 * the reader in file order. Threads claim chunks under one lock, fill a ring of slots outside it,
 * then publish each slot; Take waits for the slot it needs and, by moving on, frees earlier ones
 * for reuse. Learn swaps in newer names between chunks. A chunk that fails is published as
 * unsettled, so the reader does not wait for it in vain.
 */
#include "cad/dxf/EntityChecks.h"

#include <algorithm>
#include <system_error>

#include "cad/db/SpatialIndex.h"
#include "cad/dxf/Entities.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

bool MayStayUnmade(const AcDbEntity* entity) {
  const EntityKind* kind = KindOf(entity);
  if (kind != &kTextKind && kind != &kLineKind) return false;
  // Names the database settles when the entity is appended are settled the eager way.
  if (entity->layerId().isNull()) return false;
  // The cast gives null for a line, which has no text style to settle.
  const AcDbText* text = AcDbText::cast(entity);
  return text == nullptr || !text->textStyle().isNull();
}

namespace {

// The reader's own share of the chunks. Taking a check costs it about a sixth of reading
// the entity itself, so the fewer the threads, the more it reads while they check.
std::size_t ReaderEvery(unsigned threads) { return threads < 4 ? std::size_t{1} << threads : 0; }

}  // namespace

EntityChecks::EntityChecks(const Image& image, const TextCodec& codec, const Names& names,
                           unsigned threads)
    : m_image(image),
      m_codec(codec),
      m_readerEvery(ReaderEvery(std::max(threads, 1U))),
      m_slotCount(kSlotsPerThread * std::max(threads, 1U) + kSlotsPerThread),
      m_slots(m_slotCount, std::vector<Checked>(kChunk)),
      m_slotChunk(m_slotCount, 0),
      m_slotBusy(m_slotCount, 0),
      m_names(names.KnownOnly()) {
  // The ENTITIES section's objects: the threads' chunks begin with the first one's.
  const ObjectList& objects = image.Objects();
  // Without objects in an ENTITIES section, m_end stays 0 and the threads end at once.
  std::size_t first = objects.size();
  for (const Section& section : image.Sections()) {
    if (section.name != "ENTITIES") continue;
    const std::span<const Object> in = image.ObjectsIn(section);
    if (in.empty()) continue;
    first = std::min(first, static_cast<std::size_t>(in.data() - objects.data()));
    m_end = static_cast<std::size_t>(in.data() - objects.data()) + in.size();
  }
  while (ChunkOf(m_next) * kChunk + kChunk <= first) ++m_next;
  // Left at 0, this would keep the threads idle until the first Take when the section begins more
  // than a ring of slots into the file.
  m_given = m_next;
  for (unsigned t = 0; t < std::max(threads, 1U); ++t) {
    {
      // Counted before the thread starts, so that Run's own decrement cannot come first.
      const std::lock_guard<std::mutex> hold(m_lock);
      ++m_running;
    }
    try {
      m_threads.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      {
        const std::lock_guard<std::mutex> hold(m_lock);
        --m_running;
      }
      if (m_threads.empty()) throw;
      break;
    }
  }
}

EntityChecks::~EntityChecks() {
  {
    // Set under the lock, so that a thread about to sleep cannot miss it. A thread busy with a
    // chunk finishes that chunk first.
    const std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = true;
  }
  m_changed.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

std::size_t EntityChecks::ChunkOf(std::size_t j) const {
  if (m_readerEvery == 0) return j;
  // With m_readerEvery 4, chunks 0, 4, 8 are the reader's, and j = 0, 1, 2, 3 gives 1, 2, 3, 5.
  return j / (m_readerEvery - 1) * m_readerEvery + j % (m_readerEvery - 1) + 1;
}

std::size_t EntityChecks::ThreadChunk(std::size_t c) const {
  if (m_readerEvery == 0) return c;
  // The inverse of ChunkOf: with 4, chunk 5 gives 3 + 1 - 1 = 3. It holds only for the threads'
  // chunks; 0 would wrap around.
  return c / m_readerEvery * (m_readerEvery - 1) + c % m_readerEvery - 1;
}

void EntityChecks::Learn(const Names& names) {
  const std::lock_guard<std::mutex> hold(m_lock);
  m_names.emplace(names.KnownOnly());
  ++m_learned;
}

const EntityChecks::Checked* EntityChecks::Take(std::size_t k) {
  const std::size_t j = ThreadChunk(k / kChunk);
  const std::size_t slot = j % m_slotCount;
  // Only the first object taken from a chunk needs the lock.
  if (j != m_taking) {
    std::unique_lock<std::mutex> hold(m_lock);
    // Threads may now go up to chunk j + m_slotCount - 1. The one after would reuse this slot, so
    // the result returned stays valid until Take moves to a later chunk.
    m_given = j;
    m_changed.notify_all();
    // With no thread left, a chunk not checked yet never will be.
    m_changed.wait(hold, [&] { return m_slotChunk[slot] == j + 1 || m_running == 0; });
    m_taking = m_slotChunk[slot] == j + 1 ? j : static_cast<std::size_t>(-1);
  }
  if (m_taking != j) return nullptr;
  const Checked& checked = m_slots[slot][k % kChunk];
  return checked.cls != nullptr ? &checked : nullptr;
}

void EntityChecks::Run() {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t j = kNone;  // the chunk being checked
  try {
    // Reading groups rewrites the run an Image keeps, even through const methods, so each thread
    // needs an image of its own.
    const Image twin = m_image.Twin();
    Fields fields(twin, 0, 0);
    std::optional<Names> names;
    // Differs from m_learned at the start, so the first chunk copies the names.
    std::size_t learned = kNone;
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(m_lock);
        const auto ended = [&] { return ChunkOf(m_next) * kChunk >= m_end; };
        m_changed.wait(hold, [&] {
          return m_stopping || ended() ||
                 (m_next < m_given + m_slotCount && m_slotBusy[m_next % m_slotCount] == 0);
        });
        if (m_stopping || ended()) break;
        // Claimed under the lock, so no two threads get the same chunk.
        j = m_next++;
        m_slotBusy[j % m_slotCount] = 1;
        if (learned != m_learned) {
          names.emplace(*m_names);
          learned = m_learned;
        }
      }
      const std::size_t first = ChunkOf(j) * kChunk;
      std::vector<Checked>& slot = m_slots[j % m_slotCount];
      for (std::size_t k = first; k < first + kChunk && k < m_end; ++k)
        slot[k - first] = Check(k, twin, fields, *names);
      {
        const std::lock_guard<std::mutex> hold(m_lock);
        // Published only once filled. The plus one keeps chunk 0 apart from a slot never used.
        m_slotChunk[j % m_slotCount] = j + 1;
        m_slotBusy[j % m_slotCount] = 0;
        j = kNone;
      }
      m_changed.notify_all();
    }
  } catch (...) {
    // Out of memory, say: the chunk in hand is left to the reader, as is every chunk
    // once no thread is left.
    const std::lock_guard<std::mutex> hold(m_lock);
    // No chunk is in hand if the failure came before one was claimed or after it was published.
    if (j != kNone) {
      for (Checked& checked : m_slots[j % m_slotCount]) checked.cls = nullptr;
      m_slotChunk[j % m_slotCount] = j + 1;
      m_slotBusy[j % m_slotCount] = 0;
    }
  }
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    // Reached on failure too; the notification then wakes a Take that waits for a chunk no thread
    // will check.
    --m_running;
  }
  m_changed.notify_all();
}

EntityChecks::Checked EntityChecks::Check(std::size_t k, const Image& twin, Fields& fields,
                                          Names& names) const {
  // The null class means unsettled, so each early return below leaves the object to the reader.
  Checked checked{{}, nullptr, false, 0};
  // Taken from m_image because a twin carries no object list.
  const Object& object = m_image.Objects()[k];
  if (twin.Sections()[object.section].name != "ENTITIES") return checked;
  const std::string_view type = twin.Type(object);
  if (type != "TEXT" && type != "LINE") return checked;
  fields.Reset(object.first, object.end);
  ValueReader values(twin, m_codec);
  // Lookups of names the reader has not made answer null: such an entity stays its own.
  const GroupSource source{fields, values, names, twin, m_codec};
  const std::unique_ptr<AcDbEntity> entity(ReadModelled(type, source));
  if (entity == nullptr) return checked;
  std::optional<std::size_t> space = fields.Find(67);
  const bool paperSpace = space && values.Integer(*space) == 1;
  // Tested after group 67 is read, so that a bad value there counts as well.
  if (values.Failed() || !MayStayUnmade(entity.get())) return checked;
  cad::db::RoundOutwards(cad::db::SelectionBox(*entity), checked.box);
  checked.cls = entity->isA();
  checked.paperSpace = paperSpace;
  checked.string = StringPlace(type, fields);
  return checked;
}

}  // namespace cad::dxf
