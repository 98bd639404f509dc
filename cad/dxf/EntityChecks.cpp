#include "cad/dxf/EntityChecks.h"

#include <algorithm>

#include "cad/db/SpatialIndex.h"
#include "cad/dxf/Entities.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

bool MayStayUnmade(const AcDbEntity* entity) {
  const EntityKind* kind = KindOf(entity);
  if (kind != &kTextKind && kind != &kLineKind) return false;
  // Names the database settles when the entity is appended are settled the eager way.
  if (entity->layerId().isNull()) return false;
  const AcDbText* text = AcDbText::cast(entity);
  return text == nullptr || !text->textStyle().isNull();
}

EntityChecks::EntityChecks(const Image& image, const TextCodec& codec, const Names& names)
    : m_image(image),
      m_twin(image.Twin()),
      m_codec(codec),
      m_slots(kSlots, std::vector<Checked>(kChunk)),
      m_names(names.KnownOnly()) {
  // The ENTITIES section's objects: the thread's chunks begin with the first one's.
  const std::vector<Object>& objects = image.Objects();
  std::size_t first = objects.size();
  for (std::size_t k = 0; k < objects.size(); ++k) {
    if (image.Sections()[objects[k].section].name != "ENTITIES") continue;
    first = std::min(first, k);
    m_end = k + 1;
  }
  while (ChunkOf(m_done) * kChunk + kChunk <= first) ++m_done;
  m_given = m_done;
  m_thread = std::thread([this] { Run(); });
}

EntityChecks::~EntityChecks() {
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void EntityChecks::Learn(const Names& names) {
  const std::lock_guard<std::mutex> hold(m_lock);
  m_names.emplace(names.KnownOnly());
  ++m_learned;
}

const EntityChecks::Checked* EntityChecks::Take(std::size_t k) {
  const std::size_t j = ThreadChunk(k / kChunk);
  if (j != m_taking) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_given = j;
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return m_done > j || m_ended; });
    m_taking = m_done > j ? j : static_cast<std::size_t>(-1);
  }
  if (m_taking != j) return nullptr;
  const Checked& checked = m_slots[j % kSlots][k % kChunk];
  return checked.cls != nullptr ? &checked : nullptr;
}

void EntityChecks::Run() {
  Fields fields(m_twin, 0, 0);
  std::optional<Names> names;
  std::size_t learned = static_cast<std::size_t>(-1);
  try {
    for (std::size_t j = m_done; ChunkOf(j) * kChunk < m_end; ++j) {
      {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return m_stopping || j < m_given + kSlots; });
        if (m_stopping) break;
        if (learned != m_learned) {
          names.emplace(*m_names);
          learned = m_learned;
        }
      }
      const std::size_t first = ChunkOf(j) * kChunk;
      std::vector<Checked>& slot = m_slots[j % kSlots];
      for (std::size_t k = first; k < first + kChunk && k < m_end; ++k)
        slot[k - first] = Check(k, fields, *names);
      {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_done = j + 1;
      }
      m_changed.notify_all();
    }
  } catch (...) {
    // Out of memory, say: the reader reads what is left itself.
  }
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_ended = true;
  }
  m_changed.notify_all();
}

EntityChecks::Checked EntityChecks::Check(std::size_t k, Fields& fields, Names& names) const {
  Checked checked{{}, nullptr, false};
  const Object& object = m_image.Objects()[k];
  if (m_twin.Sections()[object.section].name != "ENTITIES") return checked;
  const std::string_view type = m_twin.Type(object);
  if (type != "TEXT" && type != "LINE") return checked;
  fields.Reset(object.first, object.end);
  ValueReader values(m_twin, m_codec);
  // Lookups of names the reader has not made answer null: such an entity stays its own.
  const GroupSource source{fields, values, names, m_twin, m_codec};
  const std::unique_ptr<AcDbEntity> entity(ReadModelled(type, source));
  if (entity == nullptr) return checked;
  std::optional<std::size_t> space = fields.Find(67);
  const bool paperSpace = space && values.Integer(*space) == 1;
  if (values.Failed() || !MayStayUnmade(entity.get())) return checked;
  cad::db::RoundOutwards(cad::db::SelectionBox(*entity), checked.box);
  checked.cls = entity->isA();
  checked.paperSpace = paperSpace;
  return checked;
}

}  // namespace cad::dxf
