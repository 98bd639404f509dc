// What the drawing reader and writer share: the attachment of a database to the image of
// the file it was read from, the places in that image where new objects go, the reading
// of an object's groups and values, and the names of symbol table records. Internal to
// cad/dxf.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/dxf/Image.h"
#include "cad/dxf/TextCodec.h"
#include "cad/sdk/AcDbDatabase.h"

namespace cad::dxf {

inline constexpr double kDegree = std::numbers::pi / 180.0;
// The code page a database no file was read into is written with.
inline constexpr const char* kNewDrawingCodePage = "ANSI_936";

// Looks up layers, text styles and blocks by their names in the file, remembering the
// last answer for the runs of entities that name the same one.
class Names {
 public:
  explicit Names(AcDbDatabase& db) : m_db(db) {}

  // The layer named raw (as spelled in the file); layers the tables lack are added, and
  // an empty name is the current layer.
  AcDbObjectId Layer(std::string_view raw, const TextCodec& codec);
  // A style that texts name but the file's table lacks is made, so that such texts keep
  // their style's name.
  AcDbObjectId Style(const std::wstring& name);
  AcDbObjectId Style(std::string_view raw, const TextCodec& codec);
  // The block record of name; null when there is none.
  AcDbObjectId Block(const std::wstring& name);
  // From now on only names already looked up are answered (with the answers they had):
  // a name not seen gives null (layer "0" for a layer), and no record is added.
  void Freeze() { m_frozen = true; }
  // A copy that answers only the names this one has looked up, null for any other, and
  // never touches the database: for reading on another thread while this one goes on.
  Names KnownOnly() const {
    Names copy(*this);
    copy.m_knownOnly = true;
    return copy;
  }
  // Looks up the names of the layers and styles the tables hold, as the file spells
  // them, so that copies KnownOnly answer them from the start. Each is found: nothing is
  // added.
  void LearnTables(const TextCodec& codec);
  // How many names it has looked up.
  std::size_t KnownCount() const { return m_layers.size() + m_styles.size(); }

 private:
  AcDbObjectId FindLayer(std::string_view raw, const TextCodec& codec);

  AcDbDatabase& m_db;
  std::unordered_map<std::string, AcDbObjectId> m_layers;
  std::unordered_map<std::wstring, AcDbObjectId> m_styles;
  std::string m_lastRaw;
  AcDbObjectId m_lastLayer;
  std::string m_lastStyleRaw;
  AcDbObjectId m_lastStyle;
  bool m_styleKnown = false;
  bool m_frozen = false;
  bool m_knownOnly = false;
};

// What a loaded database carries of its file. Kept small, as a drawing has hundreds of
// thousands.
struct Record {
  std::uint32_t first;    // the object's "0" group
  std::uint32_t headEnd;  // end of its own groups
  std::uint32_t end;      // end of its groups and its followers (VERTEX, ATTRIB, SEQEND)
  std::uint32_t owner;    // for an entity, the block record it was read into, by
                          // FileAttachment::OwnerOf; 0 for none
  std::uint32_t string;   // for a text, where its string group begins (StringPlace); 0
                          // for none
};

class FileAttachment final : public AcDbFileAttachment {
 public:
  FileAttachment(Image image, TextCodec codec) : m_image(std::move(image)), m_codec(codec) {}

  // Adds the record of groups [first, headEnd) and their followers up to end; returns
  // its file record number (1-based).
  Adesk::UInt32 AddRecord(std::size_t first, std::size_t headEnd, std::size_t end,
                          AcDbObjectId owner = AcDbObjectId(), std::uint32_t string = 0);
  // The record of a nonzero file record number.
  const Record& RecordOf(Adesk::UInt32 n) const { return m_records[n - 1]; }
  // The block record a record's entity was read into; null for none.
  AcDbObjectId OwnerOf(const Record& record) const { return m_owners[record.owner]; }
  // Asks the processor early for the rest of an object's first 256 bytes (its first 64
  // are asked for with hostPrefetchChanged) and for its file record (nothing for null).
  void Prefetch(const AcDbObject* object) const {
    if (object == nullptr) return;
    const char* bytes = reinterpret_cast<const char*>(object);
    for (int line = 1; line < 4; ++line) __builtin_prefetch(bytes + 64 * line);
    if (const Adesk::UInt32 n = object->fileRecord(); n != 0) __builtin_prefetch(&RecordOf(n));
  }

  // Entities the load left unmade (AcDbDatabase::hostAppendUnmade), read from the image
  // by the reader's own code with the load's names (DrawingReader.cpp).
  AcDbEntity* hostMakeEntity(Adesk::UInt32 record, AcDbObjectId& owner) override;
  Acad::ErrorStatus hostExtentsOf(Adesk::UInt32 record, AcDbExtents& extents) override;
  void hostRoughBoxOf(Adesk::UInt32 record, float box[4]) override;
  // Many at once on several threads, each reading through a twin of the image with the
  // names the load looked up; an entity naming any other is left to hostMakeEntity.
  void hostMakeEntities(const std::vector<Adesk::UInt32>& records, std::vector<AcDbEntity*>& made,
                        std::vector<AcDbObjectId>& owners) override;
  // The entity of file record n read from its own groups, in no database (null when they
  // make none), and the block record it was read into; read from image (this one's or a
  // twin) with names.
  AcDbEntity* ReadEntityOf(Adesk::UInt32 n, AcDbObjectId& owner, const Image& image,
                           Names& names) const;

  Image m_image;
  TextCodec m_codec;
  std::vector<Record> m_records;  // fileRecord n is m_records[n - 1]
  // The block records entities were read into, [0] null: few, so records number them.
  std::vector<AcDbObjectId> m_owners{AcDbObjectId()};
  std::unordered_map<AcDbObjectId, std::uint32_t> m_ownerIndex;
  bool m_handles = false;      // the file gives its objects handles
  bool m_markers = false;      // the file has subclass markers (R13 and later)
  bool m_lineweights = false;  // the file has lineweights (R2000 and later)
  // The names the load looked up (frozen once it is done), so that an entity made later
  // names the records the load would have given it, whatever was renamed since.
  std::optional<Names> m_names;
  // The rough extents box of each unmade entity, by file record number - 1 (the others'
  // are unused).
  std::vector<std::array<float, 4>> m_boxes;
  // Header values as loaded, so that only a value the drawing changed is rewritten.
  AcDbObjectId m_clayer;
  AcDbObjectId m_textstyle;
  double m_textsize = 0;
  bool m_tilemode = true;
  AcDbHandle m_handseed;
  // Where new entities of a block record go: the group before which they are inserted.
  std::unordered_map<AcDbObjectId, std::size_t> m_insertAt;
  // The places SetPlaces finds, as group indices before which new objects go.
  // New layers: the LAYER table's ENDTAB.
  std::optional<std::size_t> m_newLayersAt;
  // New block records: the BLOCK_RECORD table's ENDTAB.
  std::optional<std::size_t> m_newBlockRecordsAt;
  // New blocks: the BLOCKS section's ENDSEC; nothing when the file has no BLOCKS section.
  std::optional<std::size_t> m_newBlocksAt;
  // The ENDSEC of the last ENTITIES section, if any.
  std::optional<std::size_t> m_entitiesEnd;
  // New entities of the layouts: the last ENTITIES section's end, or, in a file without
  // one, before its EOF (a section is then made for them).
  std::size_t m_layoutAt = 0;
  // New blocks in a file without a BLOCKS section: before the first ENTITIES section
  // (a section is then made for them), or where the layouts' entities go.
  std::size_t m_blocksAt = 0;
  // The handles of the BLOCK and ENDBLK objects of new block records, taken once from the
  // database's seed so that every save writes the same ones.
  mutable std::unordered_map<AcDbObjectId, std::pair<AcDbHandle, AcDbHandle>> m_blockEnds;
  // The database's change count when it matched the file: while it stands, the drawing
  // is written as read without looking at a single object.
  std::optional<Adesk::UInt64> m_unchangedAt;
};

// Finds in the attachment's image the places where new tables' records, blocks and
// entities go (the m_new...At, m_entitiesEnd, m_layoutAt and m_blocksAt members).
void SetPlaces(FileAttachment& file);

// Sets the header values the writer compares with the database's to the database's own.
void NoteHeaderValues(FileAttachment& file, const AcDbDatabase& db);

std::string_view TrimBlanks(std::string_view text);
// A real or integer as DXF spells it, blanks and a leading '+' allowed; nothing for any
// other text (and for reals that are not finite).
std::optional<double> ParseReal(std::string_view text);
std::optional<long long> ParseInteger(std::string_view text);
// The shortest spelling that reads back as value, with a point ("1.0").
std::string FormatReal(double value);
std::string FormatInteger(long long value);
std::string HandleText(AcDbHandle handle);
// Whether two names are the same but for the case of ASCII letters.
bool SameName(std::wstring_view a, std::wstring_view b);

// The values of one object's own groups by code (first occurrence), skipping the
// application groups in braces and everything from the extended data on.
class Fields {
 public:
  Fields(const Image& image, std::size_t first, std::size_t end) : m_image(image) {
    Reset(first, end);
  }
  // Points the fields at another object, reusing the storage.
  void Reset(std::size_t first, std::size_t end);
  const std::vector<std::size_t>& Groups() const { return m_groups; }
  const Image& Source() const { return m_image; }
  std::optional<std::size_t> Find(int code) const {
    for (std::size_t i : m_groups) {
      if (m_image.Code(i) == code) return i;
    }
    return std::nullopt;
  }
  // Find(1), noted while the groups were listed: a text's string, which a big load looks
  // for in every text.
  std::optional<std::size_t> FindString() const {
    return m_string != kNone ? std::optional<std::size_t>(m_string) : std::nullopt;
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  const Image& m_image;
  std::vector<std::size_t> m_groups;
  std::size_t m_string = kNone;
};

// The first byte of the string group of an object of type whose own groups fields holds,
// for a TEXT that has one; else 0. A save that respells many texts finds their strings
// from these without decoding the texts' groups again.
std::uint32_t StringPlace(std::string_view type, const Fields& fields);

// Reads values of groups, failing the whole file at the first one that is not a number.
class ValueReader {
 public:
  ValueReader(const Image& image, const TextCodec& codec) : m_image(image), m_codec(codec) {}
  double Real(std::size_t i);
  long long Integer(std::size_t i);
  std::wstring Text(std::size_t i) const { return m_codec.Decode(m_image.Value(i)); }
  bool Failed() const { return m_failed; }
  std::size_t FailedGroup() const { return m_failedGroup; }
  const std::string& What() const { return m_what; }

 private:
  void Fail(std::size_t i, const char* what);
  const Image& m_image;
  const TextCodec& m_codec;
  bool m_failed = false;
  std::size_t m_failedGroup = 0;
  std::string m_what;
};

// Adds a record of name (with handle, which may be null) to one of the database's symbol
// tables, marked unmodified as if read. Null when the table refuses it.
template <typename Table, typename TableRecord>
AcDbObjectId MakeRecord(AcDbDatabase& db, const std::wstring& name, AcDbHandle handle) {
  AcDbObjectId id;
  Table* table = nullptr;
  if (db.getSymbolTable(table, AcDb::kForWrite) != Acad::eOk) return id;
  auto* record = new TableRecord();
  record->presetHandle(handle);
  if (record->setName(name.c_str()) == Acad::eOk && table->add(id, record) == Acad::eOk) {
    record->clearModified();
    record->close();
  } else {
    delete record;
    id = AcDbObjectId();
  }
  table->close();
  return id;
}

// The record of that name in one of the database's symbol tables; when the table lacks
// it, a record is made by MakeRecord, so that entities naming it keep the name. Null when
// the name is empty or nothing could be made.
template <typename Table, typename TableRecord>
AcDbObjectId FindOrAddRecord(AcDbDatabase& db, const std::wstring& name) {
  AcDbObjectId id;
  Table* table = nullptr;
  if (db.getSymbolTable(table, AcDb::kForRead) == Acad::eOk) {
    table->getAt(name.c_str(), id);
    table->close();
  }
  if (id.isNull() && !name.empty()) id = MakeRecord<Table, TableRecord>(db, name, AcDbHandle());
  return id;
}

// Gives the records of one of the database's tables an empty file record, so that the
// writer takes them as the file's own, not as new. For a database read from a file
// (fresh false) only records without one get it, and every record is marked unmodified;
// for one whose file the writer has just made (fresh true) every record gets one.
template <typename Table>
void GiveRecords(AcDbDatabase& db, FileAttachment& file, bool fresh) {
  Table* table = nullptr;
  if (db.getSymbolTable(table, AcDb::kForRead) != Acad::eOk) return;
  std::vector<AcDbObjectId> ids = table->recordIds();
  table->close();
  for (AcDbObjectId id : ids) {
    AcDbObject* object = nullptr;
    if (acdbOpenAcDbObject(object, id, AcDb::kForWrite) != Acad::eOk) continue;
    if (fresh || object->fileRecord() == 0) object->setFileRecord(file.AddRecord(0, 0, 0));
    if (!fresh) object->clearModified();
    object->close();
  }
}

// The name of the symbol table record id; empty when it is none.
std::wstring RecordName(AcDbObjectId id);

}  // namespace cad::dxf
