// Writing a database over the image of its file: unchanged objects as their bytes,
// changed ones with only their changed groups rewritten, new ones in full.
#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "cad/db/UndoLog.h"
#include "cad/dxf/Attachment.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/dxf/Entities.h"
#include "cad/dxf/NewDrawing.h"
#include "cad/dxf/SafeSave.h"
#include "cad/dxf/StringEdits.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

namespace {

// Segment boundaries of an object's own groups: the group index where each subclass
// segment ends (its next marker), the last one ending where the extended data begins.
std::vector<std::size_t> SegmentEnds(const Image& image, const Record& record) {
  std::vector<std::size_t> ends;
  std::size_t dataEnd = record.headEnd;
  for (std::size_t i = record.first + 1; i < record.headEnd; ++i) {
    int code = image.Code(i);
    if (code >= 1000) {
      dataEnd = i;
      break;
    }
    if (code == 100) ends.push_back(i);
  }
  ends.push_back(dataEnd);
  return ends;
}

// The groups of a new entity of a modelled class, complete; empty for any other.
std::string NewEntity(const FileAttachment& file, AcDbEntity* entity, AcDbObjectId owner,
                      AcDbObjectId paperSpace) {
  const EntityKind* kind = KindOf(entity);
  std::string out;
  if (kind == nullptr) return out;
  const Image& image = file.m_image;
  std::vector<GroupOut> groups;
  SpellEntity(entity, kind, Changes::All(), Speller(&file), groups);
  AppendGroup(image, out, 0, kind->type);
  if (file.m_handles) AppendGroup(image, out, 5, HandleText(entity->handle()));
  if (file.m_markers) {
    AppendGroup(image, out, 330, HandleText(owner.handle()));
    AppendGroup(image, out, 100, "AcDbEntity");
  }
  if (owner == paperSpace) AppendGroup(image, out, 67, "1");
  for (int segment = 1; segment <= 3; ++segment) {
    if (segment == 2 && file.m_markers) AppendGroup(image, out, 100, kind->subclass);
    if (segment == 3 && file.m_markers && kind->secondSubclass != nullptr)
      AppendGroup(image, out, 100, kind->secondSubclass);
    for (const GroupOut& g : groups) {
      if (g.segment == segment) AppendGroup(image, out, g.code, g.value);
    }
  }
  return out;
}

void EditHeader(const Image& image, std::string_view name, int code, const std::string& value,
                ByteEdits& edits) {
  if (std::optional<std::size_t> g = image.FindHeaderValue(name)) {
    ReplaceGroup(image, *g, code, value, edits);
    return;
  }
  std::optional<std::size_t> header = image.FindSection("HEADER");
  if (!header) return;
  const std::size_t mark = edits.Mark();
  AppendGroup(image, edits.Bytes(), 9, name);
  AppendGroup(image, edits.Bytes(), code, value);
  const std::uint64_t at = image.GroupBegin(image.Sections()[*header].end - 1);
  edits.Replace(at, at, mark);
}

// Groups [first, last) of the image are left out.
void Cut(const Image& image, std::size_t first, std::size_t last, ByteEdits& edits) {
  edits.Replace(image.GroupBegin(first), image.GroupBegin(last), edits.Mark());
}

// bytes go before group at.
void Insert(const Image& image, std::size_t at, std::string_view bytes, ByteEdits& edits) {
  const std::size_t mark = edits.Mark();
  edits.Bytes() += bytes;
  const std::uint64_t begin = image.GroupBegin(at);
  edits.Replace(begin, begin, mark);
}

std::vector<AcDbObjectId> BlockIds(AcDbDatabase& db) {
  std::vector<AcDbObjectId> ids;
  AcDbBlockTable* table = nullptr;
  if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return ids;
  ids = table->recordIds();
  table->close();
  return ids;
}

// The splices that lay the database over its file's image. Of the entities, only those
// the database changed since the file was read are looked at.
class Edits {
 public:
  Edits(AcDbDatabase& db, const FileAttachment& file)
      : m_db(db),
        m_file(file),
        m_image(file.m_image),
        m_speller(&file),
        m_fields(file.m_image, 0, 0) {}

  // The edits but for those of the texts whose string alone changed: WriteTexts writes
  // those among them.
  ByteEdits Make() {
    NewBlocks();
    m_strings.emplace(m_db, m_file, m_fileBlockIndex);
    ChangedEntities(m_strings->Others());
    Layers();
    Appended();
    Header();
    // Edits made in file order come sorted but for the new objects' edits at the end.
    m_edits.Sort();
    return std::move(m_edits);
  }
  bool WriteTexts(EditWriter& writer) {
    return m_strings->Write(writer, m_speller, [this](std::size_t changed, ByteEdits& edits) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, m_db.hostChangedObjects()[changed], AcDb::kForRead) !=
          Acad::eOk)
        return;
      ChangedGroups(entity, m_file.RecordOf(entity->fileRecord()), edits);
      entity->close();
    });
  }

 private:
  void NewBlocks();
  void NewBlock(AcDbObjectId blockId, const std::string& name, const AcGePoint3d& origin,
                const std::vector<AcDbObjectId>& ids, std::string& out);
  void ChangedEntities(const std::vector<std::size_t>& changed);
  std::vector<AcDbObjectId> InDrawingOrder(AcDbObjectId blockId,
                                           const std::vector<AcDbObjectId>& ids) const;
  void EntityEdit(AcDbEntity* entity, AcDbObjectId blockId, bool layout);
  void Prefetch(std::size_t i);
  bool IsLayout(AcDbObjectId blockId) const {
    return blockId == m_db.modelSpaceId() || blockId == m_db.paperSpaceId();
  }
  std::optional<std::size_t> PlaceOf(AcDbObjectId blockId, bool layout) const;
  void EditObject(const Record& record, const Fields& fields, const std::vector<GroupOut>& changed,
                  bool (*isOwnGroup)(int code), ByteEdits& edits);
  std::string MovedEntity(const Record& record, AcDbEntity* entity, AcDbObjectId owner);
  void ChangedGroups(AcDbEntity* entity, const Record& record, ByteEdits& edits);
  bool Keeps(std::size_t group, const GroupOut& g) const;
  void Layers();
  void LayerEdit(AcDbLayerTableRecord* layer, AcDbObjectId tableId);
  void Appended();
  void Header();
  void Put(std::string& out, int code, std::string_view value) const {
    AppendGroup(m_image, out, code, value);
  }

  AcDbDatabase& m_db;
  const FileAttachment& m_file;
  const Image& m_image;
  const Speller m_speller;
  // Kept for every object of the save: the groups of the one being edited, what changed
  // in it, which of its groups the edit took, and the new groups of each segment's end.
  Fields m_fields;
  std::vector<GroupOut> m_changed;
  std::vector<std::size_t> m_taken;
  std::vector<std::pair<std::size_t, std::string>> m_inserts;
  // The block records the file has, in the block table's order, and their indices there.
  std::vector<AcDbObjectId> m_fileBlocks;
  std::unordered_map<AcDbObjectId, std::size_t> m_fileBlockIndex;
  ByteEdits m_edits;
  std::unordered_map<std::size_t, std::string> m_appended;  // insertion group -> new objects
  std::array<const AcDbObject*, 4> m_ahead{};  // changed objects 4 on, by place modulo 4
  std::optional<StringEdits> m_strings;
};

// Blocks the drawing did not have: a BLOCK_RECORD entry (R13 and later), and a BLOCK,
// its entities and an ENDBLK at the end of the BLOCKS section. The block records the
// file has are listed on the way.
void Edits::NewBlocks() {
  std::string newBlocks;
  for (AcDbObjectId blockId : BlockIds(m_db)) {
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead, true) != Acad::eOk) continue;
    // The file's own block records, erased or not, keep their entities' groups in place.
    const bool fromFile = block->fileRecord() != 0;
    if (fromFile) {
      m_fileBlockIndex.emplace(blockId, m_fileBlocks.size());
      m_fileBlocks.push_back(blockId);
    }
    if (fromFile || block->isErased()) {
      block->close();
      continue;
    }
    const std::string name = m_speller.Text(block->name());
    const AcGePoint3d origin = block->origin();
    std::vector<AcDbObjectId> ids = block->entityIds();
    block->close();
    NewBlock(blockId, name, origin, ids, newBlocks);
  }
  if (newBlocks.empty()) return;
  if (!m_file.m_newBlocksAt) {
    std::string section;
    Put(section, 0, "SECTION");
    Put(section, 2, "BLOCKS");
    newBlocks = section + newBlocks;
    Put(newBlocks, 0, "ENDSEC");
  }
  m_appended[m_file.m_blocksAt] = newBlocks + m_appended[m_file.m_blocksAt];
}

void Edits::NewBlock(AcDbObjectId blockId, const std::string& name, const AcGePoint3d& origin,
                     const std::vector<AcDbObjectId>& ids, std::string& out) {
  auto [ends, fresh] = m_file.m_blockEnds.try_emplace(blockId);
  if (fresh) {
    AcDbHandle seed = m_db.handseed();
    ends->second = {seed, AcDbHandle(seed.value() + 1)};
    m_db.setHandseed(AcDbHandle(seed.value() + 2));
  }
  const std::string owner = HandleText(blockId.handle());
  if (m_file.m_markers && m_file.m_newBlockRecordsAt) {
    std::string record;
    Put(record, 0, "BLOCK_RECORD");
    if (m_file.m_handles) Put(record, 5, owner);
    Put(record, 330, HandleText(m_db.blockTableId().handle()));
    Put(record, 100, "AcDbSymbolTableRecord");
    Put(record, 100, "AcDbBlockTableRecord");
    Put(record, 2, name);
    m_appended[*m_file.m_newBlockRecordsAt] += record;
  }
  auto put = [&](int code, std::string_view value) { Put(out, code, value); };
  auto frame = [&](AcDbHandle handle) {
    return BlockFrame{m_file.m_handles ? HandleText(handle) : std::string(), owner,
                      m_file.m_markers, false};
  };
  PutBlockBegin(put, frame(ends->second.first), name, origin);
  for (AcDbObjectId id : ids) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    if (const Adesk::UInt32 n = entity->fileRecord(); n != 0) {
      const Record& record = m_file.RecordOf(n);
      Cut(m_image, record.first, record.end, m_edits);
      out += MovedEntity(record, entity, blockId);
    } else {
      out += NewEntity(m_file, entity, blockId, m_db.paperSpaceId());
    }
    entity->close();
  }
  PutBlockObject(put, frame(ends->second.second), "ENDBLK", "AcDbBlockEnd");
}

// The changed entities of the block records the file has (those of new block records are
// written with their block), but for the texts the writer respells itself (changed: their
// places in the record of changed objects). The groups of new entities and of entities
// moved here from another block record go where new entities go, in the order the
// drawing lists them: block by block, each in its drawing order. The others only splice
// their own groups.
void Edits::ChangedEntities(const std::vector<std::size_t>& changed) {
  std::vector<std::vector<AcDbObjectId>> placed(m_fileBlocks.size());
  const std::size_t count = changed.size();
  // Room for an edit of a short value a changed object, taken only where used.
  m_edits.Reserve(count + 16, 16 * count);
  // Runs of entities share their block record: its index is looked up once a run.
  AcDbObjectId lastBlock;
  std::optional<std::size_t> lastIndex;
  for (std::size_t j = 0; j < count; ++j) {
    Prefetch(changed[j]);
    const AcDbObjectId id = m_db.hostChangedObjects()[changed[j]];
    AcDbEntity* entity = nullptr;
    // Not an entity, or taken out by an undo.
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead, true) != Acad::eOk) continue;
    const AcDbObjectId blockId = entity->ownerId();
    if (blockId != lastBlock || j == 0) {
      const auto block = m_fileBlockIndex.find(blockId);
      lastBlock = blockId;
      lastIndex = block != m_fileBlockIndex.end() ? std::optional(block->second) : std::nullopt;
    }
    if (lastIndex) {
      const Adesk::UInt32 n = entity->fileRecord();
      if (!entity->isErased() && (n == 0 || m_file.OwnerOf(m_file.RecordOf(n)) != blockId)) {
        placed[*lastIndex].push_back(id);
      } else {
        EntityEdit(entity, blockId, IsLayout(blockId));
      }
    }
    entity->close();
  }
  for (std::size_t b = 0; b < m_fileBlocks.size(); ++b) {
    if (placed[b].empty()) continue;
    const AcDbObjectId blockId = m_fileBlocks[b];
    for (AcDbObjectId id : InDrawingOrder(blockId, placed[b])) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead, true) != Acad::eOk) continue;
      EntityEdit(entity, blockId, IsLayout(blockId));
      entity->close();
    }
  }
}

// The entities of ids (of the block record blockId) in the block's drawing order; those
// it does not list are left out.
std::vector<AcDbObjectId> Edits::InDrawingOrder(AcDbObjectId blockId,
                                                const std::vector<AcDbObjectId>& ids) const {
  std::vector<AcDbObjectId> ordered;
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, blockId, AcDb::kForRead, true) != Acad::eOk) return ordered;
  const std::vector<AcDbObjectId>& list = block->entityIds();
  // Entities appended since the file was read end the list, mostly in the order they
  // were noted as changed; only when they do not is the list searched.
  if (list.size() >= ids.size() &&
      std::equal(ids.begin(), ids.end(), list.end() - static_cast<std::ptrdiff_t>(ids.size()))) {
    ordered = ids;
  } else {
    std::unordered_set<AcDbObjectId> wanted(ids.begin(), ids.end());
    for (auto it = list.rbegin(); it != list.rend() && ordered.size() < wanted.size(); ++it) {
      if (wanted.count(*it) != 0) ordered.push_back(*it);
    }
    std::reverse(ordered.begin(), ordered.end());
  }
  block->close();
  return ordered;
}

// The changed objects are far apart in memory: before changed object i is edited, those
// a few places on are asked for. Eight on, an object's bytes and its file record; four on,
// a text's string, which is held apart from its text. Not the object's file bytes:
// finding them would decode a run of the image and evict the one the edit at hand reads.
void Edits::Prefetch(std::size_t i) {
  const AcDbObject* ahead = m_db.hostPrefetchChanged(i);
  m_file.Prefetch(ahead);
  const AcDbObject*& nearer = m_ahead[i % m_ahead.size()];
  if (const AcDbText* text = nearer != nullptr ? AcDbText::cast(nearer) : nullptr)
    __builtin_prefetch(text->textStringValue().data());
  nearer = ahead;
}

// Where new entities of a block record go: for a layout, with the layouts' entities; for
// another block, before its ENDBLK (nothing when the file has none for it).
std::optional<std::size_t> Edits::PlaceOf(AcDbObjectId blockId, bool layout) const {
  if (layout) return m_file.m_layoutAt;
  auto it = m_file.m_insertAt.find(blockId);
  if (it == m_file.m_insertAt.end()) return std::nullopt;
  return it->second;
}

void Edits::EntityEdit(AcDbEntity* entity, AcDbObjectId blockId, bool layout) {
  const Adesk::UInt32 n = entity->fileRecord();
  if (n == 0) {
    std::optional<std::size_t> at = PlaceOf(blockId, layout);
    if (!entity->isErased() && at)
      m_appended[*at] += NewEntity(m_file, entity, blockId, m_db.paperSpaceId());
    return;
  }
  const Record& record = m_file.RecordOf(n);
  if (m_file.OwnerOf(record) != blockId) {
    // Read into another block record and moved here.
    Cut(m_image, record.first, record.end, m_edits);
    if (!entity->isErased()) {
      m_appended[PlaceOf(blockId, layout).value_or(m_file.m_layoutAt)] +=
          MovedEntity(record, entity, blockId);
    }
  } else if (entity->isErased()) {
    Cut(m_image, record.first, record.end, m_edits);
  } else {
    ChangedGroups(entity, record, m_edits);
  }
}

// The edits of an entity's changed properties over its groups as read (record). Only the
// properties the entity noted as changed are spelled; the file's groups are not read
// back into an entity. Of a type the database does not model, those every entity has.
void Edits::ChangedGroups(AcDbEntity* entity, const Record& record, ByteEdits& edits) {
  const Changes changes = Changes::Noted(entity);
  if (!changes.Any()) return;
  const EntityKind* kind = KindOf(entity);
  m_fields.Reset(record.first, record.headEnd);
  m_changed.clear();
  SpellEntity(entity, kind, changes, m_speller, m_changed);
  const bool whole = kind != nullptr && kind->isOwnGroup != nullptr &&
                     std::any_of(m_changed.begin(), m_changed.end(),
                                 [](const GroupOut& g) { return g.segment == 2; });
  EditObject(record, m_fields, m_changed, whole ? kind->isOwnGroup : nullptr, edits);
}

// An entity read from the file and since moved to another block record: a modelled one
// is written afresh, any other as read with its owner group pointing to its new owner
// and its changed properties edited.
std::string Edits::MovedEntity(const Record& record, AcDbEntity* entity, AcDbObjectId owner) {
  if (KindOf(entity) != nullptr) return NewEntity(m_file, entity, owner, m_db.paperSpaceId());
  // The entity's own edits, made apart from the drawing's.
  ByteEdits edits;
  ChangedGroups(entity, record, edits);
  m_fields.Reset(record.first, record.headEnd);
  if (std::optional<std::size_t> g = m_fields.Find(330)) {
    const std::size_t mark = edits.Mark();
    Put(edits.Bytes(), 330, HandleText(owner.handle()));
    edits.Replace(m_image.GroupBegin(*g), m_image.GroupEnd(*g), mark);
  }
  edits.Sort();
  std::string out;
  edits.Write(
      m_image.Bytes().substr(0, m_image.GroupBegin(record.end)),
      [&out](std::string_view piece) {
        out += piece;
        return true;
      },
      m_image.GroupBegin(record.first));
  return out;
}

// Whether group of the file already holds g: the same bytes, a number the reader reads as
// the same value, or for a name the same but for the case of ASCII letters (as the
// tables look names up).
bool Edits::Keeps(std::size_t group, const GroupOut& g) const {
  const std::string_view old = m_image.Value(group);
  if (old == g.value) return true;
  if (g.unit != 0) {
    const std::optional<double> was = ParseReal(old);
    return was && *was * g.unit == g.number;
  }
  const int code = g.code;
  if ((code >= 10 && code < 100) || (code >= 210 && code < 240) || (code >= 370 && code < 390)) {
    const std::optional<double> was = ParseReal(old);
    return was && *was == ParseReal(g.value);
  }
  if (code == 2 || code == 6 || code == 7 || code == 8) {
    auto ascii = [](std::string_view text) {
      return std::all_of(text.begin(), text.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    return ascii(old) && ascii(g.value) &&
           SameName(std::wstring(old.begin(), old.end()),
                    std::wstring(g.value.begin(), g.value.end()));
  }
  return false;
}

// Lays the changed groups of an object over its groups as read (fields: the object's
// own), leaving those the file already spells so. With isOwnGroup, the object's own
// groups (segment 2) are dropped and written afresh at the end of their segment.
void Edits::EditObject(const Record& record, const Fields& fields,
                       const std::vector<GroupOut>& changed, bool (*isOwnGroup)(int code),
                       ByteEdits& edits) {
  if (changed.empty()) return;
  const Image& image = m_image;
  // Most edits replace groups the object has: its segments are found only when needed.
  std::vector<std::size_t> ends;
  auto segmentEnds = [&]() -> const std::vector<std::size_t>& {
    if (ends.empty()) ends = SegmentEnds(image, record);
    return ends;
  };
  m_taken.clear();
  m_inserts.clear();
  auto insertAt = [&](int segment) {
    return segmentEnds()[std::min<std::size_t>(static_cast<std::size_t>(segment),
                                               segmentEnds().size() - 1)];
  };
  if (isOwnGroup != nullptr) {
    segmentEnds();
    std::size_t start = ends.size() > 2 ? ends[1] + 1 : record.first + 1;
    std::size_t stop = ends.size() > 2 ? ends[2] : ends.back();
    for (std::size_t i : fields.Groups()) {
      if (isOwnGroup(image.Code(i)) && i >= start && i < stop)
        edits.Replace(image.GroupBegin(i), image.GroupEnd(i), edits.Mark());
    }
  }
  for (const GroupOut& g : changed) {
    std::optional<std::size_t> at;
    if (!(isOwnGroup != nullptr && g.segment == 2)) {
      for (std::size_t i : fields.Groups()) {
        if (image.Code(i) == g.code &&
            std::find(m_taken.begin(), m_taken.end(), i) == m_taken.end()) {
          at = i;
          break;
        }
      }
    }
    if (at) {
      m_taken.push_back(*at);
      if (Keeps(*at, g)) continue;
    } else if (g.defaulted && !(isOwnGroup != nullptr && g.segment == 2)) {
      continue;
    }
    if (at) {
      ReplaceGroup(image, *at, g.code, g.value, edits);
    } else {
      auto& inserted =
          m_inserts.emplace_back(insertAt(m_file.m_markers ? g.segment : 99), std::string());
      AppendGroup(image, inserted.second, g.code, g.value);
    }
  }
  // After the replacements, in the order made: several before one group are written so.
  for (const auto& [at, bytes] : m_inserts) Insert(image, at, bytes, edits);
}

// Layers: a changed state, and new layers.
void Edits::Layers() {
  AcDbLayerTable* layers = nullptr;
  if (m_db.getLayerTable(layers, AcDb::kForRead) != Acad::eOk) return;
  std::vector<AcDbObjectId> ids = layers->recordIds();
  AcDbObjectId tableId = layers->objectId();
  layers->close();
  for (AcDbObjectId id : ids) {
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, id, AcDb::kForRead, true) != Acad::eOk) continue;
    LayerEdit(layer, tableId);
    layer->close();
  }
}

void Edits::LayerEdit(AcDbLayerTableRecord* layer, AcDbObjectId tableId) {
  const Adesk::UInt32 n = layer->fileRecord();
  const int flags = (layer->isLocked() ? 4 : 0) | (layer->isFrozen() ? 1 : 0);
  const long long color =
      layer->isOff() ? -static_cast<long long>(layer->colorIndex()) : layer->colorIndex();
  if (n != 0 && m_file.RecordOf(n).end > m_file.RecordOf(n).first && layer->isModified()) {
    const Record& record = m_file.RecordOf(n);
    Fields fields(m_image, record.first, record.end);
    std::vector<GroupOut> changed;
    std::optional<std::size_t> g70 = fields.Find(70);
    long long oldFlags = g70 ? ParseInteger(m_image.Value(*g70)).value_or(0) : 0;
    long long newFlags = (oldFlags & ~5LL) | flags;
    if (newFlags != oldFlags) changed.push_back({3, 70, FormatInteger(newFlags), false});
    std::optional<std::size_t> g62 = fields.Find(62);
    if (!g62 || ParseInteger(m_image.Value(*g62)).value_or(7) != color)
      changed.push_back({3, 62, FormatInteger(color), false});
    EditObject(record, fields, changed, nullptr, m_edits);
  } else if (n == 0 && !layer->isErased() && m_file.m_newLayersAt) {
    std::string out;
    Put(out, 0, "LAYER");
    if (m_file.m_handles) Put(out, 5, HandleText(layer->handle()));
    if (m_file.m_markers) {
      Put(out, 330, HandleText(tableId.handle()));
      Put(out, 100, "AcDbSymbolTableRecord");
      Put(out, 100, "AcDbLayerTableRecord");
    }
    Put(out, 2, m_speller.Text(layer->name()));
    Put(out, 70, FormatInteger(flags));
    Put(out, 62, FormatInteger(color));
    Put(out, 6, m_speller.Text(layer->linetype()));
    m_appended[*m_file.m_newLayersAt] += out;
  }
}

// The new objects, each run before the group it goes before; the layouts' entities in a
// file without an ENTITIES section in one made for them.
void Edits::Appended() {
  for (auto& [at, bytes] : m_appended) {
    if (at == m_file.m_layoutAt && !m_file.m_entitiesEnd) {
      std::string section;
      Put(section, 0, "SECTION");
      Put(section, 2, "ENTITIES");
      bytes = section + bytes;
      Put(bytes, 0, "ENDSEC");
    }
    Insert(m_image, at, bytes, m_edits);
  }
}

void Edits::Header() {
  const FileAttachment& file = m_file;
  AcDbDatabase& db = m_db;
  if (db.clayer() != file.m_clayer)
    EditHeader(m_image, "$CLAYER", 8, m_speller.Text(RecordName(db.clayer())), m_edits);
  if (db.textstyle() != file.m_textstyle) {
    EditHeader(m_image, "$TEXTSTYLE", 7, m_speller.Text(RecordName(db.textstyle())), m_edits);
  }
  if (db.textsize() != file.m_textsize)
    EditHeader(m_image, "$TEXTSIZE", 40, FormatReal(db.textsize()), m_edits);
  if (db.tilemode() != file.m_tilemode)
    EditHeader(m_image, "$TILEMODE", 70, db.tilemode() ? "1" : "0", m_edits);
  if (file.m_handles && db.handseed() != file.m_handseed) {
    EditHeader(m_image, "$HANDSEED", 5, HandleText(db.handseed()), m_edits);
  }
}

}  // namespace

bool WriteDrawing(AcDbDatabase& db, const ByteSink& sink, std::string* error) {
  // What the writer notes in the database (file records, handles of new blocks' ends) is
  // the file's, not a change to undo.
  const cad::db::UndoPause pause;
  auto* file = dynamic_cast<FileAttachment*>(db.fileAttachment());
  if (file == nullptr) file = AttachNewDrawing(db, error);
  if (file == nullptr) return false;
  std::optional<Edits> edits;
  ByteEdits made;
  if (file->m_unchangedAt != db.changeCount()) made = edits.emplace(db, *file).Make();
  EditWriter writer(file->m_image.Bytes(), made, sink);
  if ((edits && !edits->WriteTexts(writer)) || !writer.Finish()) {
    if (error != nullptr) *error = "the drawing could not be written";
    return false;
  }
  return true;
}

std::optional<std::string> DrawingBytes(AcDbDatabase& db, std::string* error) {
  std::string bytes;
  if (!WriteDrawing(
          db,
          [&bytes](std::string_view piece) {
            bytes += piece;
            return true;
          },
          error))
    return std::nullopt;
  return bytes;
}

bool SaveDrawing(AcDbDatabase& db, const std::string& path, std::string* error) {
  std::string why;
  bool ok = SaveFileSafely(
      path, [&](const ByteSink& sink) { return WriteDrawing(db, sink, &why); }, error);
  if (!ok && error != nullptr && !why.empty() && error->find(why) == std::string::npos)
    *error += " (" + why + ")";
  return ok;
}

}  // namespace cad::dxf
