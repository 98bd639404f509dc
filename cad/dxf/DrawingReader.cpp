// Reading a DXF file into a database: the tables' layers, text styles and block records
// first (entities name them), then the entities of the blocks and the layouts, then the
// header values the database keeps.
#include <algorithm>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "cad/db/SpatialIndex.h"
#include "cad/db/Threads.h"
#include "cad/dxf/Attachment.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/dxf/Entities.h"
#include "cad/dxf/EntityChecks.h"
#include "cad/sdk/AcDbOpaqueEntity.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

namespace {

// A VERTEX, ATTRIB or SEQEND: read with the entity it follows, never on its own.
bool IsFollower(std::string_view type) {
  return type == "SEQEND" || type == "VERTEX" || type == "ATTRIB";
}

AcDbHandle HandleOf(const Object& object) {
  return object.hasHandle ? AcDbHandle(object.handle) : AcDbHandle();
}

void ReadLayerGroup(AcDbLayerTableRecord* layer, int code, std::size_t i, ValueReader& values) {
  switch (code) {
    case 70: {
      long long flags = values.Integer(i);
      layer->setIsLocked((flags & 4) != 0);
      layer->setIsFrozen((flags & 1) != 0);
      break;
    }
    case 62: {
      long long color = values.Integer(i);
      layer->setIsOff(color < 0);
      if (color != 0 && std::llabs(color) <= 255)
        layer->setColorIndex(static_cast<Adesk::UInt16>(std::llabs(color)));
      break;
    }
    case 6:
      layer->setLinetype(values.Text(i).c_str());
      break;
    case 370:
      layer->setLineWeight(static_cast<AcDb::LineWeight>(values.Integer(i)));
      break;
    case 290:
      layer->setIsPlottable(values.Integer(i) != 0);
      break;
    default:
      break;
  }
}

void ReadStyleGroup(AcDbTextStyleTableRecord* style, int code, std::size_t i, ValueReader& values) {
  switch (code) {
    case 40:
      style->setTextSize(values.Real(i));
      break;
    case 41:
      style->setXScale(values.Real(i));
      break;
    case 50:
      style->setObliquingAngle(values.Real(i) * kDegree);
      break;
    case 3:
      style->setFileName(values.Text(i).c_str());
      break;
    case 4:
      style->setBigFontFileName(values.Text(i).c_str());
      break;
    default:
      break;
  }
}

// The block records the entities are read into, each opened once while its entities come.
class OpenBlocks {
 public:
  ~OpenBlocks() { CloseAll(); }
  AcDbBlockTableRecord* Open(AcDbObjectId id) {
    if (auto it = m_open.find(id); it != m_open.end()) return it->second;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, id, AcDb::kForWrite) != Acad::eOk) return nullptr;
    m_open.emplace(id, record);
    return record;
  }
  void CloseAll() {
    for (auto& [id, record] : m_open) record->close();
    m_open.clear();
  }

 private:
  std::unordered_map<AcDbObjectId, AcDbBlockTableRecord*> m_open;
};

class Reader {
 public:
  Reader(AcDbDatabase& db, FileAttachment& file, std::string_view fileName, std::string* error,
         Making making)
      : m_db(db),
        m_file(file),
        m_image(file.m_image),
        m_values(m_image, file.m_codec),
        m_names(file.m_names.emplace(db)),
        m_fileName(fileName),
        m_error(error),
        m_making(making) {}

  bool Read() {
    SeedHandles();
    m_file.m_records.reserve(m_image.Objects().size());
    if (!ReadTables() || !ReadEntities() || !ReadHeader()) return false;
    // Layers the file's table lacks (layer "0" of the database, names only entities use)
    // are part of the drawing as read: saving does not add them. Block records the file
    // holds (every one there is now) are written as read; one made later is new.
    GiveRecords<AcDbLayerTable>(m_db, m_file, false);
    GiveRecords<AcDbBlockTable>(m_db, m_file, false);
    return true;
  }

 private:
  void SeedHandles();
  bool ReadTables();
  template <typename Table, typename TableRecord>
  void ReadTableRecord(const Object& object, const Fields& fields, const std::wstring& name,
                       void (*readGroup)(TableRecord*, int, std::size_t, ValueReader&));
  bool ReadEntities();
  AcDbObjectId BeginBlock(const Fields& fields, OpenBlocks& open);
  std::size_t FollowersEnd(std::size_t k, const Fields& fields, std::size_t& last);
  bool ReadEntity(const Object& object, const Fields& fields, std::size_t end, AcDbObjectId space,
                  AcDbBlockTableRecord* record, bool layout);
  // Appends the stub of an entity of class cls, whose box box is, to record.
  bool AppendUnmade(AcRxClass* cls, const float box[4], const Object& object, Adesk::UInt32 n,
                    AcDbBlockTableRecord* record);
  bool ReadHeader();
  bool Fail(std::size_t line, const std::string& what) {
    if (m_error != nullptr)
      *m_error = std::string(m_fileName) + ", line " + std::to_string(line) + ": " + what;
    return false;
  }
  bool FailOnValue() { return Fail(m_image.CodeLine(m_values.FailedGroup()) + 1, m_values.What()); }

  AcDbDatabase& m_db;
  FileAttachment& m_file;
  const Image& m_image;
  ValueReader m_values;
  Names& m_names;
  std::string_view m_fileName;
  std::string* m_error;
  Making m_making;
};

// New objects must not take a handle that an object the database does not model holds.
void Reader::SeedHandles() {
  const std::optional<std::uint64_t> largest = m_image.LargestHandle();
  m_file.m_handles = largest.has_value();
  std::uint64_t seed = largest.value_or(0) + 1;
  if (std::optional<std::size_t> g = m_image.FindHeaderValue("$HANDSEED")) {
    if (std::optional<std::uint64_t> h = ParseHandle(m_image.Value(*g)); h && *h > seed) seed = *h;
  }
  m_db.setHandseed(AcDbHandle(seed));
  // Room in the handle index for the file's handles (all below the seed) when they are as
  // dense as programs write them, and for the few objects the load adds (records the
  // file lacks), so that it does not grow by doubling past them.
  if (seed <= 2 * m_image.Objects().size() + 4096) m_db.reserveObjects(4096);
}

bool Reader::ReadTables() {
  std::string_view table;
  Fields fields(m_image, 0, 0);
  for (const Section& section : m_image.Sections()) {
    if (section.name != "TABLES") continue;
    for (const Object& object : m_image.ObjectsIn(section)) {
      fields.Reset(object.first, object.end);
      const std::string_view type = m_image.Type(object);
      if (type == "TABLE") {
        std::optional<std::size_t> name = fields.Find(2);
        table = name ? m_image.TrimmedValue(*name) : std::string_view();
        continue;
      }
      std::optional<std::size_t> nameGroup = fields.Find(2);
      if (type == "ENDTAB" || !nameGroup || type != table) continue;
      std::wstring name = m_values.Text(*nameGroup);
      if (table == "LAYER") {
        ReadTableRecord<AcDbLayerTable, AcDbLayerTableRecord>(object, fields, name,
                                                              &ReadLayerGroup);
      } else if (table == "STYLE" && !name.empty()) {
        ReadTableRecord<AcDbTextStyleTable, AcDbTextStyleTableRecord>(object, fields, name,
                                                                      &ReadStyleGroup);
      } else if (table == "BLOCK_RECORD") {
        if (AcDbObjectId existing = m_names.Block(name); existing.isNull()) {
          MakeRecord<AcDbBlockTable, AcDbBlockTableRecord>(m_db, name, HandleOf(object));
        } else if (object.hasHandle) {
          m_db.setObjectHandle(existing, HandleOf(object));
        }
      }
      if (m_values.Failed()) return FailOnValue();
    }
  }
  return true;
}

// A record of a table: found by its name (the database has some already) or made, given
// the file's handle, then its groups.
template <typename Table, typename TableRecord>
void Reader::ReadTableRecord(const Object& object, const Fields& fields, const std::wstring& name,
                             void (*readGroup)(TableRecord*, int, std::size_t, ValueReader&)) {
  Table* table = nullptr;
  m_db.getSymbolTable(table, AcDb::kForWrite);
  TableRecord* record = nullptr;
  if (table->getAt(name.c_str(), record, AcDb::kForWrite) != Acad::eOk) {
    record = new TableRecord();
    record->presetHandle(HandleOf(object));
    AcDbObjectId id;
    if (record->setName(name.c_str()) != Acad::eOk || table->add(id, record) != Acad::eOk) {
      delete record;
      table->close();
      return;
    }
  } else if (object.hasHandle) {
    m_db.setObjectHandle(record->objectId(), HandleOf(object));
  }
  for (std::size_t i : fields.Groups()) readGroup(record, m_image.Code(i), i, m_values);
  record->setFileRecord(m_file.AddRecord(object.first, object.end, object.end));
  record->clearModified();
  record->close();
  table->close();
}

// Layouts with fewer entities than this are read on one thread: the second one's start
// would cost more than it saves.
constexpr std::size_t kCheckedAheadFrom = 16384;

// Entities: in their blocks, then in the ENTITIES section.
bool Reader::ReadEntities() {
  const auto& objects = m_image.Objects();
  AcDbObjectId currentBlock;
  OpenBlocks open;
  Fields fields(m_image, 0, 0);
  // The layouts' entities, so that the first layout's list takes them without growing by
  // doubling past them (nearly all of a drawing's are in one layout).
  std::size_t layoutEntities = 0;
  // What each section is to the loop below, which sees every object.
  enum class Part : char { kOther, kBlocks, kLayout };
  std::vector<Part> parts;
  for (const Section& section : m_image.Sections()) {
    parts.push_back(section.name == "BLOCKS"     ? Part::kBlocks
                    : section.name == "ENTITIES" ? Part::kLayout
                                                 : Part::kOther);
    if (parts.back() != Part::kLayout) continue;
    for (const Object& object : m_image.ObjectsIn(section))
      layoutEntities += !IsFollower(m_image.Type(object));
  }
  bool reserved = false;
  auto openSpace = [&](AcDbObjectId space, bool layout) {
    AcDbBlockTableRecord* record = space.isNull() ? nullptr : open.Open(space);
    if (record != nullptr && layout && !reserved) {
      record->hostEntityList().reserve(record->hostEntityList().size() + layoutEntities);
      reserved = true;
    }
    return record;
  };
  // A big layout's texts and lines are checked on helper threads meanwhile.
  std::unique_ptr<EntityChecks> checks;
  if (m_making == Making::kWhenNeeded && layoutEntities >= kCheckedAheadFrom) {
    // Else the threads could settle no entity until the reader had read one of each name.
    m_names.LearnTables(m_file.m_codec);
    try {
      checks = std::make_unique<EntityChecks>(m_image, m_file.m_codec, m_names,
                                              cad::db::ThreadsFor(layoutEntities) - 1);
    } catch (const std::system_error&) {
    }
  }
  std::size_t namesKnown = m_names.KnownCount();
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const Object& object = objects[k];
    const Part part = parts[object.section];
    if (part == Part::kOther) continue;
    const bool inBlocks = part == Part::kBlocks;
    if (checks != nullptr && !inBlocks && checks->ChecksObject(k)) {
      if (const EntityChecks::Checked* checked = checks->Take(k)) {
        const AcDbObjectId space = checked->paperSpace ? m_db.paperSpaceId() : m_db.modelSpaceId();
        AcDbBlockTableRecord* record = openSpace(space, true);
        if (record == nullptr) continue;
        const Adesk::UInt32 n =
            m_file.AddRecord(object.first, object.end, object.end, space, checked->string);
        if (!AppendUnmade(checked->cls, checked->box, object, n, record)) return false;
        continue;
      }
    }
    fields.Reset(object.first, object.end);
    const std::string_view type = m_image.Type(object);
    if (inBlocks && type == "BLOCK") {
      open.CloseAll();
      currentBlock = BeginBlock(fields, open);
      continue;
    }
    if (inBlocks && type == "ENDBLK") {
      if (!currentBlock.isNull() && currentBlock != m_db.modelSpaceId() &&
          currentBlock != m_db.paperSpaceId()) {
        m_file.m_insertAt[currentBlock] = object.first;
      }
      open.CloseAll();
      currentBlock = AcDbObjectId();
      continue;
    }
    if (IsFollower(type)) continue;
    std::size_t last = k;
    const std::size_t end = FollowersEnd(k, fields, last);
    AcDbObjectId space = currentBlock;
    if (!inBlocks) {
      std::optional<std::size_t> g = fields.Find(67);
      space = g && m_values.Integer(*g) == 1 ? m_db.paperSpaceId() : m_db.modelSpaceId();
    }
    AcDbBlockTableRecord* record = openSpace(space, !inBlocks);
    if (record != nullptr && !ReadEntity(object, fields, end, space, record, !inBlocks))
      return false;
    if (m_values.Failed()) return FailOnValue();
    if (checks != nullptr && m_names.KnownCount() != namesKnown) {
      namesKnown = m_names.KnownCount();
      checks->Learn(m_names);
    }
    k = last;
  }
  return true;
}

// The block record a BLOCK begins (made when the tables lack it), opened, with its
// origin; null when the BLOCK names none.
AcDbObjectId Reader::BeginBlock(const Fields& fields, OpenBlocks& open) {
  std::optional<std::size_t> nameGroup = fields.Find(2);
  if (!nameGroup) return AcDbObjectId();
  std::wstring name = m_values.Text(*nameGroup);
  // R12 names the layouts' blocks $MODEL_SPACE and $PAPER_SPACE.
  if (SameName(name, L"$MODEL_SPACE")) name = ACDB_MODEL_SPACE;
  if (SameName(name, L"$PAPER_SPACE")) name = ACDB_PAPER_SPACE;
  AcDbObjectId block = FindOrAddRecord<AcDbBlockTable, AcDbBlockTableRecord>(m_db, name);
  if (AcDbBlockTableRecord* record = block.isNull() ? nullptr : open.Open(block)) {
    Point base;
    for (std::size_t i : fields.Groups()) ReadPoint(base, m_image.Code(i), 10, i, m_values);
    record->setOrigin(base.ToPoint());
    record->clearModified();
  }
  return block;
}

// The end of the entity objects[k] and its followers (a POLYLINE's vertices, an INSERT's
// attributes); last is set to the index of its last follower.
std::size_t Reader::FollowersEnd(std::size_t k, const Fields& fields, std::size_t& last) {
  const auto& objects = m_image.Objects();
  const Object& object = objects[k];
  std::size_t end = object.end;
  const std::string_view type = m_image.Type(object);
  bool followers = type == "POLYLINE";
  if (type == "INSERT") {
    std::optional<std::size_t> g = fields.Find(66);
    followers = g && m_values.Integer(*g) == 1;
  }
  if (!followers) return end;
  while (last + 1 < objects.size() && objects[last + 1].section == object.section &&
         IsFollower(m_image.Type(objects[last + 1]))) {
    ++last;
    end = objects[last].end;
    if (m_image.Type(objects[last]) == "SEQEND") break;
  }
  return end;
}

bool Reader::ReadEntity(const Object& object, const Fields& fields, std::size_t end,
                        AcDbObjectId space, AcDbBlockTableRecord* record, bool layout) {
  const GroupSource source{fields, m_values, m_names, m_image, m_file.m_codec};
  const std::string_view type = m_image.Type(object);
  AcDbEntity* entity = ReadModelled(type, source);
  if (entity == nullptr) {
    const std::wstring className(type.begin(), type.end());
    auto* opaque = new AcDbOpaqueEntity(className.c_str());
    ReadCommon(opaque, source);
    entity = opaque;
  }
  entity->presetHandle(HandleOf(object));
  const Adesk::UInt32 n =
      m_file.AddRecord(object.first, object.end, end, space, StringPlace(type, fields));
  if (m_values.Failed()) {
    delete entity;
    return FailOnValue();
  }
  if (m_making == Making::kWhenNeeded && layout && end == object.end && MayStayUnmade(entity)) {
    float box[4];
    cad::db::RoundOutwards(cad::db::SelectionBox(*entity), box);
    AcRxClass* cls = entity->isA();
    delete entity;
    return AppendUnmade(cls, box, object, n, record);
  }
  entity->setFileRecord(n);
  if (record->appendAcDbEntity(entity) != Acad::eOk) {
    delete entity;
    return Fail(m_image.CodeLine(object.first), "the entity cannot be added to the drawing");
  }
  entity->clearModified();
  entity->close();
  return true;
}

bool Reader::AppendUnmade(AcRxClass* cls, const float box[4], const Object& object, Adesk::UInt32 n,
                          AcDbBlockTableRecord* record) {
  if (m_file.m_boxes.size() < n)
    m_file.m_boxes.resize(std::max<std::size_t>(n, m_image.Objects().size()));
  std::copy(box, box + 4, m_file.m_boxes[n - 1].begin());
  if (m_db.hostAppendUnmade(record, cls, HandleOf(object), n) != Acad::eOk)
    return Fail(m_image.CodeLine(object.first), "the entity cannot be added to the drawing");
  return true;
}

// Header values the database keeps.
bool Reader::ReadHeader() {
  if (std::optional<std::size_t> g = m_image.FindHeaderValue("$CLAYER")) {
    m_db.setClayer(m_names.Layer(m_image.Value(*g), m_file.m_codec));
  }
  if (std::optional<std::size_t> g = m_image.FindHeaderValue("$TEXTSTYLE")) {
    AcDbObjectId style = m_names.Style(m_values.Text(*g));
    if (!style.isNull()) m_db.setTextstyle(style);
  }
  if (std::optional<std::size_t> g = m_image.FindHeaderValue("$TEXTSIZE")) {
    double size = m_values.Real(*g);
    if (size > 0) m_db.setTextsize(size);
  }
  if (std::optional<std::size_t> g = m_image.FindHeaderValue("$TILEMODE"))
    m_db.setTilemode(m_values.Integer(*g) != 0);
  if (m_values.Failed()) return FailOnValue();
  return true;
}

}  // namespace

AcDbEntity* FileAttachment::ReadEntityOf(Adesk::UInt32 n, AcDbObjectId& owner, const Image& image,
                                         Names& names) const {
  const Record& record = RecordOf(n);
  Fields fields(image, record.first, record.headEnd);
  ValueReader values(image, m_codec);
  AcDbEntity* entity = ReadModelled(image.TrimmedValue(record.first),
                                    GroupSource{fields, values, names, image, m_codec});
  owner = OwnerOf(record);
  if (entity == nullptr) return nullptr;
  entity->setFileRecord(n);
  entity->clearModified();
  return entity;
}

AcDbEntity* FileAttachment::hostMakeEntity(Adesk::UInt32 n, AcDbObjectId& owner) {
  return ReadEntityOf(n, owner, m_image, *m_names);
}

void FileAttachment::hostMakeEntities(const std::vector<Adesk::UInt32>& records,
                                      std::vector<AcDbEntity*>& made,
                                      std::vector<AcDbObjectId>& owners) {
  made.assign(records.size(), nullptr);
  owners.assign(records.size(), AcDbObjectId());
  // One by one, they are made as fast when opened.
  const unsigned threads = cad::db::ThreadsFor(records.size());
  if (threads < 2) return;
  const Names known = m_names->KnownOnly();
  constexpr std::size_t kRange = 4096;
  try {
    // Each range reads through a twin of its own, with names of its own.
    cad::db::ForEachPart((records.size() + kRange - 1) / kRange, threads, [&](std::size_t r) {
      const Image twin = m_image.Twin();
      Names names = known;
      for (std::size_t i = r * kRange; i < std::min((r + 1) * kRange, records.size()); ++i) {
        AcDbEntity* entity = ReadEntityOf(records[i], owners[i], twin, names);
        if (entity != nullptr && !MayStayUnmade(entity)) {
          delete entity;
          entity = nullptr;
        }
        made[i] = entity;
      }
    });
  } catch (...) {
    // Out of memory, say: every one is left to be made when it is opened.
    for (AcDbEntity*& entity : made) {
      delete entity;
      entity = nullptr;
    }
  }
}

Acad::ErrorStatus FileAttachment::hostExtentsOf(Adesk::UInt32 n, AcDbExtents& extents) {
  AcDbObjectId owner;
  const std::unique_ptr<AcDbEntity> entity(ReadEntityOf(n, owner, m_image, *m_names));
  return entity != nullptr ? entity->getGeomExtents(extents) : Acad::eInvalidExtents;
}

void FileAttachment::hostRoughBoxOf(Adesk::UInt32 n, float box[4]) {
  std::copy(m_boxes[n - 1].begin(), m_boxes[n - 1].end(), box);
}

namespace {

// The database of the image parsed, or null when there is none (*error set then).
std::unique_ptr<AcDbDatabase> ReadDrawingFromImage(std::optional<Image> parsed,
                                                   std::string_view fileName, std::string* error,
                                                   Making making) {
  if (!parsed) return nullptr;
  std::string_view codePage;
  if (std::optional<std::size_t> g = parsed->FindHeaderValue("$DWGCODEPAGE"))
    codePage = parsed->TrimmedValue(*g);
  TextCodec codec = TextCodec::ForFile(parsed->Version(), codePage);
  auto db = std::make_unique<AcDbDatabase>(false, true);
  auto attachment = std::make_unique<FileAttachment>(std::move(*parsed), codec);
  FileAttachment& file = *attachment;
  const std::string_view version = file.m_image.Version();
  file.m_markers = !version.empty() && version >= "AC1012";
  file.m_lineweights = !version.empty() && version >= "AC1015";
  if (!Reader(*db, file, fileName, error, making).Read()) return nullptr;
  file.m_names->Freeze();
  SetPlaces(file);
  file.m_image.DropObjects();
  db->assignMissingHandles();
  // The database now is the file: a save looks only at what changes from here on.
  db->hostClearChangedObjects();
  NoteHeaderValues(file, *db);
  file.m_unchangedAt = db->changeCount();
  db->setFileAttachment(std::move(attachment));
  return db;
}

}  // namespace

std::unique_ptr<AcDbDatabase> ReadDrawingFromBytes(std::string bytes, std::string_view fileName,
                                                   std::string* error, Making making) {
  return ReadDrawingFromImage(Image::Parse(std::move(bytes), fileName, error), fileName, error,
                              making);
}

std::unique_ptr<AcDbDatabase> ReadDrawing(const std::string& path, std::string* error,
                                          Making making) {
  // Loaded, not read then parsed: the image holds the file's own pages where it can.
  return ReadDrawingFromImage(Image::Load(path, error), path, error, making);
}

}  // namespace cad::dxf
