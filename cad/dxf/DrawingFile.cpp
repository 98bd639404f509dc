/*
 * Reads a drawing's DXF text into a database and writes the database back as edits to that same
 * text, so that what did not change keeps its bytes. ReadDrawingFromBytes parses an Image, fills
 * tables before entities, and gives objects a 1-based file record that leads back to their groups.
 * WriteDrawing compares a modified entity with one reread from those groups, turns differences,
 * erasures and additions into splices, and hands image and splices to WriteImage. A database
 * without a file first gets a generated frame, which then serves as its image.
 */
#include "cad/dxf/DrawingFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/dxf/Image.h"
#include "cad/dxf/SafeSave.h"
#include "cad/db/UndoLog.h"
#include "cad/dxf/TextCodec.h"
#include "cad/sdk/AcDbBlockReference.h"
#include "cad/sdk/AcDbLine.h"
#include "cad/sdk/AcDbOpaqueEntity.h"
#include "cad/sdk/AcDbPolyline.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

namespace {

// Radians in one degree: angles are degrees in the file and radians in the database, so reading
// multiplies by it and writing divides.
constexpr double kDegree = std::numbers::pi / 180.0;
// The code page a database no file was read into is written with.
constexpr const char* kNewDrawingCodePage = "ANSI_936";

// What a loaded database carries of its file.
struct Record {
  // An index into the image's groups, like the next two; together they form half-open ranges with
  // first <= headEnd <= end. A record of 0, 0, 0 spans no groups and only marks an object as not
  // new.
  std::uint32_t first;    // the object's "0" group
  std::uint32_t headEnd;  // end of its own groups
  std::uint32_t end;      // end of its groups and its followers (VERTEX, ATTRIB, SEQEND)
  // Edits compares this with the block record that holds the entity now; a difference means the
  // entity was moved since it was read.
  AcDbObjectId owner;     // for an entity, the block record it was read into
};

// The link between a database and its file, owned by the database once setFileAttachment takes it.
// Objects refer to it through their file record number, where 0 stands for an object the file does
// not hold.
class FileAttachment final : public AcDbFileAttachment {
 public:
  FileAttachment(Image image, TextCodec codec) : m_image(std::move(image)), m_codec(codec) {}

  Image m_image;
  TextCodec m_codec;
  // Entries are only appended: a number handed to an object by setFileRecord is a position here,
  // so removing or reordering entries would make objects point at other objects' groups.
  std::vector<Record> m_records;  // fileRecord n is m_records[n - 1]
  // Decides whether new objects get a group 5 and whether $HANDSEED is updated; a file without
  // handles stays without them.
  bool m_handles = false;         // the file gives its objects handles
  // Decides whether new objects get their 100 markers and 330 owner groups, and whether inserted
  // groups are placed by segment or just at the object's end.
  bool m_markers = false;         // the file has subclass markers (R13 and later)
  bool m_lineweights = false;     // the file has lineweights (R2000 and later)
  // Header values as loaded, so that only a value the drawing changed is rewritten.
  AcDbObjectId m_clayer;
  AcDbObjectId m_textstyle;
  double m_textsize = 0;
  bool m_tilemode = true;
  // Compared after new blocks have taken their handles, so a save that takes some also rewrites
  // $HANDSEED.
  AcDbHandle m_handseed;
  // Where new entities of a block record go: the group before which they are inserted.
  std::unordered_map<AcDbObjectId, std::size_t> m_insertAt;
  // Group before which new layers go (the LAYER table's ENDTAB), and the table's handle.
  std::optional<std::size_t> m_newLayersAt;
  // Where new block records go: the BLOCK_RECORD table's ENDTAB and the BLOCKS section's
  // ENDSEC (or, for a file without blocks, where a BLOCKS section is made).
  std::optional<std::size_t> m_newBlockRecordsAt;
  // Left unset when the file has no BLOCKS section, which tells Edits to wrap the new blocks in a
  // section of their own.
  std::optional<std::size_t> m_newBlocksAt;
  // The handles of the BLOCK and ENDBLK objects of new block records, taken once from the
  // database's seed so that every save writes the same ones.
  mutable std::unordered_map<AcDbObjectId, std::pair<AcDbHandle, AcDbHandle>> m_blockEnds;
  // The database's change count when it matched the file: while it stands, the drawing
  // is written as read without looking at a single object.
  std::optional<Adesk::UInt64> m_unchangedAt;
};

// Narrows the view without copying, so the result is valid only as long as the text it came from.
// A carriage return is stripped at the back only, where a CRLF line would leave one.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Nearly every real in a drawing is plain digits with a point ("12.500000"). When the
// digits fit in 53 bits, both they and the power of ten are exact doubles, so one
// division gives the correctly rounded value, the one from_chars gives. Anything else is
// left to from_chars.
std::optional<double> ParsePlainDecimal(std::string_view text) {
  // Nineteen nines are below 2^64, so digits cannot overflow; a twentieth digit is left unread and
  // makes the length test below turn the text away.
  constexpr std::size_t kMostDigits = 19;  // what a 64-bit integer holds
  static constexpr double kPowersOfTen[kMostDigits] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                        1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                        1e14, 1e15, 1e16, 1e17, 1e18};
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t i = negative ? 1 : 0;
  std::uint64_t digits = 0;
  std::size_t whole = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && whole < kMostDigits; ++i, ++whole) {
    digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  // A text such as ".5" has no whole digits and goes to from_chars, as does "1." at the fraction
  // test below.
  if (whole == 0) return std::nullopt;
  std::size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && whole + fraction < kMostDigits; ++i, ++fraction) {
      digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (fraction == 0) return std::nullopt;
  }
  // Leftover characters, such as the exponent of "1e3", and digits above 2^53, where not every
  // integer is an exact double, rule out the single division.
  if (i != text.size() || digits > (std::uint64_t{1} << 53)) return std::nullopt;
  // For "12.500000" digits is 12500000 and fraction is 6, so the result is 12500000 / 1e6 = 12.5.
  const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
  return negative ? -value : value;
}

// Tries the quick path first and falls back to from_chars, which must consume the whole text;
// trailing characters, infinities and NaN give no value.
std::optional<double> ParseReal(std::string_view text) {
  text = TrimBlanks(text);
  if (std::optional<double> plain = ParsePlainDecimal(text)) return plain;
  // from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Accepts only a whole decimal integer that fits in long long; "1.0" and out-of-range values give
// no value, and ValueReader then tries a real.
std::optional<long long> ParseInteger(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Gives the shortest digits that read back to the same double, so writing and rereading a value
// loses nothing.
std::string FormatReal(double value) {
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room
  // here.
  char text[40];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  std::string out(text, end);
  // A whole number gets a point to stay recognisable as a real: 3 becomes "3.0". The letter e
  // marks an exponent, and n catches "inf" and "nan", so none of these gets the suffix.
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

std::string FormatInteger(long long value) { return std::to_string(value); }

// Ignores case for the letters a to z only; other letters must match exactly, so the result does
// not depend on the locale.
bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Lower case lies 32 above upper case: L'm' (109) becomes L'M' (77).
    wchar_t x = a[i] >= L'a' && a[i] <= L'z' ? a[i] - 32 : a[i];
    wchar_t y = b[i] >= L'a' && b[i] <= L'z' ? b[i] - 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

// The values of one object's own groups by code (first occurrence), skipping the
// application groups in braces and everything from the extended data on.
class Fields {
 public:
  // Keeps a reference to the image, which must outlive the fields.
  Fields(const Image& image, std::size_t first, std::size_t end) : m_image(image) { Reset(first, end); }
  // Points the fields at another object, reusing the storage.
  void Reset(std::size_t first, std::size_t end) {
    m_groups.clear();
    const Image& image = m_image;
    int depth = 0;
    // Starts past the "0" group, which holds the object's type and not a property.
    for (std::size_t i = first + 1; i < end; ++i) {
      int code = image.Groups()[i].code;
      // Codes from 1000 on are extended data, which comes last in an object, so nothing after the
      // first of them is a property.
      if (code >= 1000) break;
      // A 102 group opens an application group with a value such as "{ACAD_REACTORS" and closes it
      // with "}"; both are dropped, as is what lies between. Without this a 330 inside the braces
      // would pass for the object's owner.
      if (code == 102) {
        std::string_view v = image.TrimmedValue(i);
        depth += !v.empty() && v.front() == '{' ? 1 : -1;
        // A closing brace without an opening one must not push the depth below zero, or the next
        // opening one would only bring it back to zero and its groups would be kept.
        if (depth < 0) depth = 0;
        continue;
      }
      if (depth > 0) continue;
      m_groups.push_back(i);
    }
  }
  const std::vector<std::size_t>& Groups() const { return m_groups; }
  // Searches in file order, so of several groups with the code the first wins; callers that need
  // repeated groups walk Groups() instead.
  std::optional<std::size_t> Find(int code) const {
    for (std::size_t i : m_groups) {
      if (m_image.Groups()[i].code == code) return i;
    }
    return std::nullopt;
  }

 private:
  const Image& m_image;
  std::vector<std::size_t> m_groups;
};

// Reads values of groups, failing the whole file at the first one that is not a number.
class ValueReader {
 public:
  ValueReader(const Image& image, const TextCodec& codec) : m_image(image), m_codec(codec) {}
  // Returns 0 on failure and lets the caller go on, so a reader must test Failed before it keeps
  // what it built.
  double Real(std::size_t i) {
    std::optional<double> v = ParseReal(m_image.Value(i));
    if (!v) Fail(i, "is not a number");
    return v.value_or(0.0);
  }
  long long Integer(std::size_t i) {
    std::optional<long long> v = ParseInteger(m_image.Value(i));
    if (!v) {
      // Some programs write integers as reals ("1.0").
      std::optional<double> r = ParseReal(m_image.Value(i));
      // "3.0" gives 3, while "3.5" falls through to the failure. Below 1e15 a double holds whole
      // numbers exactly and the cast to long long cannot overflow.
      if (r && *r == std::floor(*r) && std::fabs(*r) < 1e15) return static_cast<long long>(*r);
      Fail(i, "is not an integer");
    }
    return v.value_or(0);
  }
  std::wstring Text(std::size_t i) const { return m_codec.Decode(m_image.Value(i)); }
  bool Failed() const { return m_failed; }
  std::size_t FailedGroup() const { return m_failedGroup; }
  const std::string& What() const { return m_what; }

 private:
  void Fail(std::size_t i, const char* what) {
    // Only the first failure is kept, so the message names the first bad value that was read.
    if (m_failed) return;
    m_failed = true;
    m_failedGroup = i;
    m_what = "value of group " + std::to_string(m_image.Groups()[i].code) + " " + what;
  }
  const Image& m_image;
  const TextCodec& m_codec;
  bool m_failed = false;
  std::size_t m_failedGroup = 0;
  std::string m_what;
};

// Looks up (and, for names the tables lack, adds) layers by their name in the file.
// The record of that name in one of the database's symbol tables; when the table lacks
// it, a record is made (and marked unmodified, as if read), so that entities naming it
// keep the name. Null when the name is empty or nothing could be made.
template <typename Table, typename TableRecord>
AcDbObjectId FindOrAddRecord(AcDbDatabase& db, const std::wstring& name) {
  AcDbObjectId id;
  Table* table = nullptr;
  // The table is closed again before it is opened for write, and that second opening happens only
  // when the name was not found.
  if (db.getSymbolTable(table, AcDb::kForRead) == Acad::eOk) {
    table->getAt(name.c_str(), id);
    table->close();
  }
  if (id.isNull() && !name.empty() && db.getSymbolTable(table, AcDb::kForWrite) == Acad::eOk) {
    auto* record = new TableRecord();
    // Once add succeeds the table owns the record, which is then closed and not deleted. When
    // naming or adding fails it is still owned here, so it is deleted and id goes back to null.
    if (record->setName(name.c_str()) == Acad::eOk && table->add(id, record) == Acad::eOk) {
      record->clearModified();
      record->close();
    } else {
      delete record;
      id = AcDbObjectId();
    }
    table->close();
  }
  return id;
}

// Turns layer, style and block names into ids of one database. Answers for layers and for the last
// style are kept by their raw bytes, so a repeated name is neither decoded nor looked up again.
class Names {
 public:
  explicit Names(AcDbDatabase& db) : m_db(db) {}

  AcDbObjectId Layer(std::string_view raw, const TextCodec& codec) {
    // Entities come in runs on one layer; the last answer is kept apart from the map.
    if (!m_lastLayer.isNull() && raw == m_lastRaw) return m_lastLayer;
    m_lastRaw.assign(raw);
    m_lastLayer = Find(raw, codec);
    return m_lastLayer;
  }

 private:
  AcDbObjectId Find(std::string_view raw, const TextCodec& codec) {
    // Keyed by the untrimmed bytes, so "WALL" and " WALL" take two entries that lead to the same
    // layer.
    if (auto it = m_layers.find(std::string(raw)); it != m_layers.end()) return it->second;
    std::wstring name = codec.Decode(TrimBlanks(raw));
    AcDbObjectId id = FindOrAddRecord<AcDbLayerTable, AcDbLayerTableRecord>(m_db, name);
    // An empty name, for one, yields no record; such entities fall back to the database's current
    // layer, and that answer is cached too.
    if (id.isNull()) id = m_db.clayer();
    m_layers.emplace(std::string(raw), id);
    return id;
  }

 public:
  // A style that texts name but the file's table lacks is made, so that such texts keep
  // their style's name.
  AcDbObjectId Style(const std::wstring& name) {
    return FindOrAddRecord<AcDbTextStyleTable, AcDbTextStyleTableRecord>(m_db, name);
  }

  // Texts come in runs in one style, as entities do on one layer.
  AcDbObjectId Style(std::string_view raw, const TextCodec& codec) {
    // A separate flag is needed because a null id is a valid remembered answer: without it an
    // unusable style name would be looked up again for each text.
    if (m_styleKnown && raw == m_lastStyleRaw) return m_lastStyle;
    m_lastStyle = Style(codec.Decode(raw));
    m_lastStyleRaw.assign(raw);
    m_styleKnown = true;
    return m_lastStyle;
  }

  // Looks up only: unlike Layer and Style it makes no record for a missing name. ReadModelled
  // answers a null id by giving up on the INSERT, and the reader of a BLOCK makes the record
  // itself.
  AcDbObjectId Block(const std::wstring& name) {
    AcDbObjectId id;
    AcDbBlockTable* table = nullptr;
    if (m_db.getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
      table->getAt(name.c_str(), id);
      table->close();
    }
    return id;
  }

 private:
  AcDbDatabase& m_db;
  std::unordered_map<std::string, AcDbObjectId> m_layers;
  std::string m_lastRaw;
  AcDbObjectId m_lastLayer;
  std::string m_lastStyleRaw;
  AcDbObjectId m_lastStyle;
  bool m_styleKnown = false;
};

// Gives an empty name when the id cannot be opened or is not that of a symbol table record.
std::wstring RecordName(AcDbObjectId id) {
  AcDbObject* object = nullptr;
  std::wstring name;
  if (acdbOpenAcDbObject(object, id, AcDb::kForRead) == Acad::eOk) {
    if (auto* record = AcDbSymbolTableRecord::cast(object)) name = record->name();
    object->close();
  }
  return name;
}

// The properties every entity has.
void ReadCommon(AcDbEntity* entity, const Fields& fields, ValueReader& values, Names& names,
                const Image& image, const TextCodec& codec) {
  // Walks the groups in file order, so of a repeated code the last one wins here, unlike in
  // Fields::Find.
  for (std::size_t i : fields.Groups()) {
    switch (image.Groups()[i].code) {
      case 8: entity->setLayer(names.Layer(image.Value(i), codec)); break;
      case 62: {
        long long color = values.Integer(i);
        // 0 is by block and 256 by layer; a value outside the range is passed over and the entity
        // keeps its default colour.
        if (color >= 0 && color <= 256) entity->setColorIndex(static_cast<Adesk::UInt16>(color));
        break;
      }
      case 6: entity->setLinetype(values.Text(i).c_str()); break;
      case 48: {
        double scale = values.Real(i);
        // A scale of zero or below is ignored, which leaves the entity at its default.
        if (scale > 0) entity->setLinetypeScale(scale);
        break;
      }
      case 370: entity->setLineWeight(static_cast<AcDb::LineWeight>(values.Integer(i))); break;
      case 60: entity->setVisibility(values.Integer(i) != 0 ? AcDb::kInvisible : AcDb::kVisible); break;
      default: break;
    }
  }
}

// Gathers a point whose coordinates arrive as separate groups; seen tells an absent point from one
// at the origin.
struct Point {
  double x = 0, y = 0, z = 0;
  bool seen = false;
};

// Whether code can be a coordinate of a point that ReadPoint reads (bases 10 to 19 and
// 210): most groups are not, and are passed over without a call per point.
bool MayBeCoordinate(int code) { return (code >= 10 && code <= 39) || (code >= 210 && code <= 239); }

// The y and z codes lie 10 and 20 above the x code: base 11 takes 11, 21 and 31, and base 210
// takes 210, 220 and 230. A coordinate the file leaves out keeps the value the point had.
void ReadPoint(Point& p, int code, int base, std::size_t i, ValueReader& values) {
  if (code == base) p.x = values.Real(i), p.seen = true;
  else if (code == base + 10) p.y = values.Real(i), p.seen = true;
  else if (code == base + 20) p.z = values.Real(i), p.seen = true;
}

// Builds the entity of the object's own groups; null for types the database does not model
// as classes of their own (they become opaque entities).
AcDbEntity* ReadModelled(std::string_view type, const Fields& fields, ValueReader& values, Names& names,
                         const Image& image, const TextCodec& codec) {
  if (type == "TEXT") {
    auto* text = new AcDbText();
    // Coordinates are collected here and set after the loop, because a point's x, y and z come in
    // separate groups.
    Point position, alignment, normal;
    // The extrusion direction when the 210 groups are absent is the z axis.
    normal.z = 1;
    for (std::size_t i : fields.Groups()) {
      int code = image.Groups()[i].code;
      // The range also covers 39, the thickness; ReadPoint matches exact codes only, so that group
      // still reaches the switch.
      if (MayBeCoordinate(code)) {
        ReadPoint(position, code, 10, i, values);
        ReadPoint(alignment, code, 11, i, values);
        ReadPoint(normal, code, 210, i, values);
      }
      switch (code) {
        case 1: text->setTextString(values.Text(i).c_str()); break;
        case 7: {
          AcDbObjectId style = names.Style(image.Value(i), codec);
          if (!style.isNull()) text->setTextStyle(style);
          break;
        }
        case 39: text->setThickness(values.Real(i)); break;
        case 40: text->setHeight(values.Real(i)); break;
        case 41: text->setWidthFactor(values.Real(i)); break;
        // 90 in the file becomes about 1.5708.
        case 50: text->setRotation(values.Real(i) * kDegree); break;
        case 51: text->setOblique(values.Real(i) * kDegree); break;
        case 71: {
          long long flags = values.Integer(i);
          // Bit 2 mirrors in x and bit 4 in y, so 6 sets both.
          text->mirrorInX((flags & 2) != 0);
          text->mirrorInY((flags & 4) != 0);
          break;
        }
        case 72: {
          long long mode = values.Integer(i);
          // Checked before the cast, so that the enumeration gets no value outside 0 to 5;
          // otherwise the default mode stays.
          if (mode >= 0 && mode <= 5) text->setHorizontalMode(static_cast<AcDb::TextHorzMode>(mode));
          break;
        }
        case 73: {
          long long mode = values.Integer(i);
          if (mode >= 0 && mode <= 3) text->setVerticalMode(static_cast<AcDb::TextVertMode>(mode));
          break;
        }
        default: break;
      }
    }
    // A text without a style group is in STANDARD, as DXF defines.
    if (!fields.Find(7)) {
      AcDbObjectId standard = names.Style(L"Standard");
      if (!standard.isNull()) text->setTextStyle(standard);
    }
    text->setPosition(AcGePoint3d(position.x, position.y, position.z));
    // Without group 11 the alignment point is the position and not the origin.
    text->setAlignmentPoint(alignment.seen ? AcGePoint3d(alignment.x, alignment.y, alignment.z)
                                           : AcGePoint3d(position.x, position.y, position.z));
    text->setNormal(AcGeVector3d(normal.x, normal.y, normal.z));
    ReadCommon(text, fields, values, names, image, codec);
    return text;
  }
  if (type == "LINE") {
    auto* line = new AcDbLine();
    Point start, end, normal;
    normal.z = 1;
    for (std::size_t i : fields.Groups()) {
      int code = image.Groups()[i].code;
      if (MayBeCoordinate(code)) {
        ReadPoint(start, code, 10, i, values);
        ReadPoint(end, code, 11, i, values);
        ReadPoint(normal, code, 210, i, values);
      }
      if (code == 39) line->setThickness(values.Real(i));
    }
    line->setStartPoint(AcGePoint3d(start.x, start.y, start.z));
    line->setEndPoint(AcGePoint3d(end.x, end.y, end.z));
    line->setNormal(AcGeVector3d(normal.x, normal.y, normal.z));
    ReadCommon(line, fields, values, names, image, codec);
    return line;
  }
  if (type == "LWPOLYLINE") {
    auto* polyline = new AcDbPolyline();
    Point normal;
    normal.z = 1;
    // Negative means that no width was given; the vertices use the same sign for their own widths.
    double constantWidth = -1;
    struct Vertex {
      double x = 0, y = 0, bulge = 0, start = -1, end = -1;
    };
    std::vector<Vertex> vertices;
    for (std::size_t i : fields.Groups()) {
      int code = image.Groups()[i].code;
      ReadPoint(normal, code, 210, i, values);
      switch (code) {
        // A group 10 starts a vertex, and the 20, 40, 41 and 42 groups after it belong to that
        // vertex until the next 10; those before the first vertex are dropped.
        case 10: vertices.push_back(Vertex{values.Real(i)}); break;
        case 20: if (!vertices.empty()) vertices.back().y = values.Real(i); break;
        case 40: if (!vertices.empty()) vertices.back().start = values.Real(i); break;
        case 41: if (!vertices.empty()) vertices.back().end = values.Real(i); break;
        case 42: if (!vertices.empty()) vertices.back().bulge = values.Real(i); break;
        case 43: constantWidth = values.Real(i); break;
        // The call still matters, because it fails the file when the count is not an integer.
        case 90: values.Integer(i); break;  // the count follows from the vertices
        case 38: polyline->setElevation(values.Real(i)); break;
        case 39: polyline->setThickness(values.Real(i)); break;
        case 70: {
          long long flags = values.Integer(i);
          // Bit 1 closes the polyline and bit 128 runs the linetype pattern on across the
          // vertices, so 129 means both.
          polyline->setClosed((flags & 1) != 0);
          polyline->setPlinegen((flags & 128) != 0);
          break;
        }
        default: break;
      }
    }
    for (const Vertex& v : vertices) {
      // A vertex without its own width takes the constant one, or 0 when there is none. With 43 =
      // 2.5, a vertex that gives only 40 = 1 runs from 1 to 2.5.
      double start = v.start >= 0 ? v.start : std::max(constantWidth, 0.0);
      double end = v.end >= 0 ? v.end : std::max(constantWidth, 0.0);
      polyline->addVertexAt(polyline->numVerts(), AcGePoint2d(v.x, v.y), v.bulge, start, end);
    }
    polyline->setNormal(AcGeVector3d(normal.x, normal.y, normal.z));
    ReadCommon(polyline, fields, values, names, image, codec);
    return polyline;
  }
  if (type == "INSERT") {
    std::optional<std::size_t> name = fields.Find(2);
    // Returning null before anything is allocated makes the caller keep the INSERT as an opaque
    // entity, whose groups stay as the file has them.
    if (!name) return nullptr;
    AcDbObjectId block = names.Block(values.Text(*name));
    // The block has to be in the database by now, through a BLOCK_RECORD entry or a BLOCK read
    // earlier in the file.
    if (block.isNull()) return nullptr;
    auto* reference = new AcDbBlockReference();
    reference->setBlockTableRecord(block);
    Point position, normal;
    normal.z = 1;
    AcGeScale3d scale;
    for (std::size_t i : fields.Groups()) {
      int code = image.Groups()[i].code;
      ReadPoint(position, code, 10, i, values);
      ReadPoint(normal, code, 210, i, values);
      switch (code) {
        case 41: scale.sx = values.Real(i); break;
        case 42: scale.sy = values.Real(i); break;
        case 43: scale.sz = values.Real(i); break;
        case 50: reference->setRotation(values.Real(i) * kDegree); break;
        default: break;
      }
    }
    reference->setPosition(AcGePoint3d(position.x, position.y, position.z));
    reference->setScaleFactors(scale);
    reference->setNormal(AcGeVector3d(normal.x, normal.y, normal.z));
    ReadCommon(reference, fields, values, names, image, codec);
    return reference;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Writing: each modelled class spells its properties as groups, in the subclass segment
// each belongs to (0: before the first subclass marker, 1: AcDbEntity, 2: the class's
// own, 3: the second AcDbText).

struct GroupOut {
  // Numbered as listed above; in an object with fewer segments the group goes to the last one, see
  // EditEntity.
  int segment;
  int code;
  std::string value;
};

// Encodes text as the file does, so that edited groups match the untouched ones around them;
// without an attachment it falls back to UTF-8. The attachment is borrowed and must outlive the
// speller.
class Speller {
 public:
  Speller(const FileAttachment* file) : m_file(file) {}
  std::string Text(const std::wstring& text) const {
    return m_file != nullptr ? m_file->m_codec.Encode(text) : TextCodec(CP_UTF8).Encode(text);
  }
  bool LineWeights() const { return m_file == nullptr || m_file->m_lineweights; }

 private:
  const FileAttachment* m_file;
};

// Appends the groups of the properties in which after differs from before; with before
// null, every property that a CAD program needs or that is not at its default.
void SpellCommon(const AcDbEntity* before, const AcDbEntity* after, const Speller& s, std::vector<GroupOut>& out) {
  // Ids are compared but the name is written, since the file refers to layers by name. A new
  // entity gets this group whatever its layer is.
  if (before == nullptr || before->layerId() != after->layerId()) out.push_back({1, 8, s.Text(RecordName(after->layerId()))});
  // Compares with the earlier entity when there is one and with the default otherwise, so one line
  // per property serves both edits and new entities.
  auto differs = [&](auto get, auto fallback) { return before != nullptr ? get(before) != get(after) : get(after) != fallback; };
  if (differs([](const AcDbEntity* e) { return e->colorIndex(); }, kColorByLayer)) out.push_back({1, 62, FormatInteger(after->colorIndex())});
  // For a new entity the exact comparison is followed by one that ignores case, so BYLAYER counts
  // as the default as well and is not written.
  if (differs([](const AcDbEntity* e) { return std::wstring(e->linetype()); }, std::wstring(L"ByLayer")) &&
      !(before == nullptr && SameName(after->linetype(), L"ByLayer"))) {
    out.push_back({1, 6, s.Text(after->linetype())});
  }
  if (differs([](const AcDbEntity* e) { return e->linetypeScale(); }, 1.0)) out.push_back({1, 48, FormatReal(after->linetypeScale())});
  // Files from before R2000 have no lineweights, so group 370 stays out of them even when the
  // value differs.
  if (s.LineWeights() && differs([](const AcDbEntity* e) { return static_cast<int>(e->lineWeight()); }, -1)) {
    out.push_back({1, 370, FormatInteger(after->lineWeight())});
  }
  if (differs([](const AcDbEntity* e) { return static_cast<int>(e->visibility()); }, 0)) out.push_back({1, 60, FormatInteger(after->visibility())});
}

void SpellPoint(std::vector<GroupOut>& out, int segment, int base, double x, double y, double z) {
  out.push_back({segment, base, FormatReal(x)});
  out.push_back({segment, base + 10, FormatReal(y)});
  out.push_back({segment, base + 20, FormatReal(z)});
}

// Exact comparison works here: an untouched point was parsed from the same text in both entities,
// so its coordinates are the same doubles.
bool SamePoint(const AcGePoint3d& a, const AcGePoint3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameVector(const AcGeVector3d& a, const AcGeVector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Writes what differs from base, which is the reread entity for an edit and a default text for a
// new one. A new text also gets position, height and string even when they equal the defaults.
void SpellText(const AcDbText* before, const AcDbText* after, const Speller& s, std::vector<GroupOut>& out) {
  const AcDbText defaults;
  const AcDbText* base = before != nullptr ? before : &defaults;
  const bool all = before == nullptr;
  if (base->thickness() != after->thickness()) out.push_back({2, 39, FormatReal(after->thickness())});
  if (all || !SamePoint(base->position(), after->position())) {
    SpellPoint(out, 2, 10, after->position().x, after->position().y, after->position().z);
  }
  if (all || base->height() != after->height()) out.push_back({2, 40, FormatReal(after->height())});
  if (all || base->textStringValue() != after->textStringValue()) out.push_back({2, 1, s.Text(after->textStringValue())});
  if (base->rotation() != after->rotation()) out.push_back({2, 50, FormatReal(after->rotation() / kDegree)});
  if (base->widthFactor() != after->widthFactor()) out.push_back({2, 41, FormatReal(after->widthFactor())});
  if (base->oblique() != after->oblique()) out.push_back({2, 51, FormatReal(after->oblique() / kDegree)});
  // A new text without a style gets no group 7, which reads back as Standard.
  if (all ? !after->textStyle().isNull() : base->textStyle() != after->textStyle()) {
    out.push_back({2, 7, s.Text(RecordName(after->textStyle()))});
  }
  // Packs the two mirror flags into the bits of group 71 that ReadModelled unpacks: x alone gives
  // 2, both give 6.
  auto generation = [](const AcDbText* t) { return (t->isMirroredInX() ? 2 : 0) | (t->isMirroredInY() ? 4 : 0); };
  if (generation(base) != generation(after)) out.push_back({2, 71, FormatInteger(generation(after))});
  if (base->horizontalMode() != after->horizontalMode()) out.push_back({2, 72, FormatInteger(after->horizontalMode())});
  const bool alignmentUsed = !after->isDefaultAlignment();
  // A text with the default alignment is placed by its position alone, so its alignment point
  // stays out of the file. An edit writes the point when it changed and the text uses it now or
  // used it before.
  if (all ? alignmentUsed : !SamePoint(base->alignmentPoint(), after->alignmentPoint()) && (alignmentUsed || !base->isDefaultAlignment())) {
    SpellPoint(out, 2, 11, after->alignmentPoint().x, after->alignmentPoint().y, after->alignmentPoint().z);
  }
  if (!SameVector(base->normal(), after->normal())) {
    out.push_back({2, 210, FormatReal(after->normal().x)});
    out.push_back({2, 220, FormatReal(after->normal().y)});
    out.push_back({2, 230, FormatReal(after->normal().z)});
  }
  // Group 73 belongs behind the second AcDbText marker, hence segment 3, while the horizontal mode
  // is in segment 2.
  if (base->verticalMode() != after->verticalMode()) out.push_back({3, 73, FormatInteger(after->verticalMode())});
}

// Follows the pattern of SpellText: a new line gets both end points, while thickness and normal
// appear only when they differ from base.
void SpellLine(const AcDbLine* before, const AcDbLine* after, std::vector<GroupOut>& out) {
  const AcDbLine defaults;
  const AcDbLine* base = before != nullptr ? before : &defaults;
  const bool all = before == nullptr;
  if (base->thickness() != after->thickness()) out.push_back({2, 39, FormatReal(after->thickness())});
  if (all || !SamePoint(base->startPoint(), after->startPoint())) {
    SpellPoint(out, 2, 10, after->startPoint().x, after->startPoint().y, after->startPoint().z);
  }
  if (all || !SamePoint(base->endPoint(), after->endPoint())) {
    SpellPoint(out, 2, 11, after->endPoint().x, after->endPoint().y, after->endPoint().z);
  }
  if (!SameVector(base->normal(), after->normal())) {
    out.push_back({2, 210, FormatReal(after->normal().x)});
    out.push_back({2, 220, FormatReal(after->normal().y)});
    out.push_back({2, 230, FormatReal(after->normal().z)});
  }
}

// A new reference gets its block name and position in any case; scale factors, rotation and normal
// are written only where they differ from base.
void SpellReference(const AcDbBlockReference* before, const AcDbBlockReference* after, const Speller& s,
                    std::vector<GroupOut>& out) {
  const AcDbBlockReference defaults;
  const AcDbBlockReference* base = before != nullptr ? before : &defaults;
  const bool all = before == nullptr;
  if (all || base->blockTableRecord() != after->blockTableRecord()) {
    out.push_back({2, 2, s.Text(RecordName(after->blockTableRecord()))});
  }
  if (all || !SamePoint(base->position(), after->position())) {
    SpellPoint(out, 2, 10, after->position().x, after->position().y, after->position().z);
  }
  const AcGeScale3d a = base->scaleFactors(), b = after->scaleFactors();
  // The three factors are compared one by one, so changing only x writes group 41 and leaves 42
  // and 43 as they are.
  if (a.sx != b.sx) out.push_back({2, 41, FormatReal(b.sx)});
  if (a.sy != b.sy) out.push_back({2, 42, FormatReal(b.sy)});
  if (a.sz != b.sz) out.push_back({2, 43, FormatReal(b.sz)});
  if (base->rotation() != after->rotation()) out.push_back({2, 50, FormatReal(after->rotation() / kDegree)});
  if (!SameVector(base->normal(), after->normal())) {
    out.push_back({2, 210, FormatReal(after->normal().x)});
    out.push_back({2, 220, FormatReal(after->normal().y)});
    out.push_back({2, 230, FormatReal(after->normal().z)});
  }
}

// A polyline's own groups are written whole when any of them changed: its vertices are a
// run of repeated groups that no single edit can address.
bool SamePolyline(const AcDbPolyline* a, const AcDbPolyline* b) {
  // The properties of the whole polyline are compared first, and equal vertex counts are what
  // allows one index to walk both polylines below.
  if (a->numVerts() != b->numVerts() || a->isClosed() != b->isClosed() || a->hasPlinegen() != b->hasPlinegen() ||
      a->elevation() != b->elevation() || a->thickness() != b->thickness() || !SameVector(a->normal(), b->normal())) {
    return false;
  }
  for (unsigned i = 0; i < a->numVerts(); ++i) {
    AcGePoint2d p, q;
    double bp, bq, sp, sq, ep, eq;
    a->getPointAt(i, p);
    b->getPointAt(i, q);
    a->getBulgeAt(i, bp);
    b->getBulgeAt(i, bq);
    a->getWidthsAt(i, sp, ep);
    b->getWidthsAt(i, sq, eq);
    if (p.x != q.x || p.y != q.y || bp != bq || sp != sq || ep != eq) return false;
  }
  return true;
}

// Spells the polyline from scratch, with nothing to compare against; for an edit it relies on
// EditEntity to take the old groups out.
void SpellPolyline(const AcDbPolyline* p, std::vector<GroupOut>& out) {
  // The count must agree with the number of group 10 entries the loop below writes; both come from
  // numVerts.
  out.push_back({2, 90, FormatInteger(p->numVerts())});
  out.push_back({2, 70, FormatInteger((p->isClosed() ? 1 : 0) | (p->hasPlinegen() ? 128 : 0))});
  double width = 0;
  // When one width holds for the whole polyline it is written once as group 43 and the 40 and 41
  // groups are left out; ReadModelled fills them in again from the constant.
  const bool constant = p->getConstantWidth(width) == Acad::eOk;
  if (constant) out.push_back({2, 43, FormatReal(width)});
  if (p->elevation() != 0) out.push_back({2, 38, FormatReal(p->elevation())});
  if (p->thickness() != 0) out.push_back({2, 39, FormatReal(p->thickness())});
  for (unsigned i = 0; i < p->numVerts(); ++i) {
    AcGePoint2d point;
    double bulge = 0, start = 0, end = 0;
    p->getPointAt(i, point);
    p->getBulgeAt(i, bulge);
    p->getWidthsAt(i, start, end);
    out.push_back({2, 10, FormatReal(point.x)});
    out.push_back({2, 20, FormatReal(point.y)});
    if (!constant) {
      out.push_back({2, 40, FormatReal(start)});
      out.push_back({2, 41, FormatReal(end)});
    }
    // A bulge of 0 is a straight segment, which is what the reader assumes when group 42 is
    // missing.
    if (bulge != 0) out.push_back({2, 42, FormatReal(bulge)});
  }
  if (!SameVector(p->normal(), AcGeVector3d::kZAxis)) {
    out.push_back({2, 210, FormatReal(p->normal().x)});
    out.push_back({2, 220, FormatReal(p->normal().y)});
    out.push_back({2, 230, FormatReal(p->normal().z)});
  }
}

// Groups of an entity of a modelled class; before null spells it whole.
void SpellEntity(const AcDbEntity* before, const AcDbEntity* after, const Speller& s, std::vector<GroupOut>& out) {
  SpellCommon(before, after, s, out);
  if (auto* text = AcDbText::cast(after)) {
    SpellText(AcDbText::cast(before), text, s, out);
  } else if (auto* line = AcDbLine::cast(after)) {
    SpellLine(AcDbLine::cast(before), line, out);
  } else if (auto* reference = AcDbBlockReference::cast(after)) {
    SpellReference(AcDbBlockReference::cast(before), reference, s, out);
  } else if (auto* polyline = AcDbPolyline::cast(after)) {
    // SpellPolyline takes no earlier polyline, so whether anything changed has to be settled here.
    if (before == nullptr || !SamePolyline(AcDbPolyline::cast(before), polyline)) SpellPolyline(polyline, out);
  }
}

struct EntityKind {
  // Holds the function and not its result, so filling the table needs no class descriptors; each
  // is fetched when KindOf compares.
  AcRxClass* (*desc)();
  const char* type;
  const char* subclass;
};

// The DXF spelling of the modelled classes. One table, walked by the writer of new entities.
const EntityKind* KindOf(const AcDbEntity* entity) {
  static const EntityKind kinds[] = {
      {&AcDbText::desc, "TEXT", "AcDbText"},
      {&AcDbLine::desc, "LINE", "AcDbLine"},
      {&AcDbPolyline::desc, "LWPOLYLINE", "AcDbPolyline"},
      {&AcDbBlockReference::desc, "INSERT", "AcDbBlockReference"},
  };
  for (const EntityKind& kind : kinds) {
    // isKindOf also accepts derived classes and the first match wins, so a class derived from a
    // listed one would have to stand before it.
    if (entity->isKindOf(kind.desc())) return &kind;
  }
  // Null is how the writer tells an opaque entity, whose groups it cannot spell and only copies.
  return nullptr;
}

// Rebuilds the entity that the groups of record describe, outside any database, so that
// the writer can compare it with the database's entity property by property.
AcDbEntity* Reread(const FileAttachment& file, const Record& record, AcDbDatabase& db) {
  const Image& image = file.m_image;
  // Ends at headEnd and not at end, so the groups of following VERTEX or ATTRIB objects are not
  // taken for the entity's own.
  Fields fields(image, record.first, record.headEnd);
  ValueReader values(image, file.m_codec);
  Names names(db);
  // The caller owns the result. It is null where ReadModelled gives null, for example when the
  // block of an INSERT cannot be found.
  return ReadModelled(image.TrimmedValue(record.first), fields, values, names, image, file.m_codec);
}

// Where new blocks go: before the BLOCKS section's end, or, in a file without one,
// before the first ENTITIES section (a section is then made for them).
void SetBlockPlaces(FileAttachment& file) {
  const Image& image = file.m_image;
  for (std::size_t s = 0; s < image.Sections().size(); ++s) {
    // A section's end lies one past its last group, so end - 1 is the ENDSEC and an insertion
    // there stays inside the section. With several BLOCKS sections the last one is taken.
    if (image.Sections()[s].name == "BLOCKS") file.m_newBlocksAt = image.Sections()[s].end - 1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::unique_ptr<AcDbDatabase> ReadDrawingFromBytes(std::string bytes, std::string_view fileName, std::string* error) {
  std::optional<Image> parsed = Image::Parse(std::move(bytes), fileName, error);
  if (!parsed) return nullptr;
  // Builds the message from file name, line and reason, and returns the null that its caller
  // passes on; error itself may be null.
  auto fail = [&](std::size_t line, const std::string& what) -> std::unique_ptr<AcDbDatabase> {
    if (error != nullptr) *error = std::string(fileName) + ", line " + std::to_string(line) + ": " + what;
    return nullptr;
  };

  // The view points into the parsed image, so it is used up for the codec before the image is
  // moved into the attachment.
  std::string_view codePage;
  if (std::optional<std::size_t> g = parsed->FindHeaderValue("$DWGCODEPAGE")) codePage = parsed->TrimmedValue(*g);
  TextCodec codec = TextCodec::ForFile(parsed->Version(), codePage);
  auto db = std::make_unique<AcDbDatabase>(false, true);
  auto attachment = std::make_unique<FileAttachment>(std::move(*parsed), codec);
  // From here on the image is reached through the attachment, because parsed has been moved from.
  FileAttachment& file = *attachment;
  const Image& image = file.m_image;
  const auto& objects = image.Objects();
  const auto& groups = image.Groups();
  // Version codes such as "AC1009" and "AC1012" have one length, so comparing them as text puts
  // them in order. A file without a version counts as older than both limits.
  file.m_markers = !image.Version().empty() && image.Version() >= "AC1012";
  file.m_lineweights = !image.Version().empty() && image.Version() >= "AC1015";

  // New objects must not take a handle that an object the database does not model holds.
  std::uint64_t largest = 0;
  for (const Object& object : objects) {
    if (object.hasHandle) {
      largest = std::max(largest, object.handle);
      file.m_handles = true;
    }
  }
  // The seed must lie above the largest handle in use, whatever the header says: with a largest
  // handle of 0x2F and a $HANDSEED of 0x20 it becomes 0x30.
  std::uint64_t seed = largest + 1;
  if (std::optional<std::size_t> g = image.FindHeaderValue("$HANDSEED")) {
    if (std::optional<std::uint64_t> h = ParseHandle(image.Value(*g)); h && *h > seed) seed = *h;
  }
  // Set before objects are added, so that handles the database gives out start above those of the
  // file.
  db->setHandseed(AcDbHandle(seed));

  ValueReader values(image, codec);
  Names names(*db);
  file.m_records.reserve(objects.size());
  // Returns the 1-based number for setFileRecord: the first record gets 1, which leaves 0 for
  // objects that have no record.
  auto addRecord = [&](std::size_t first, std::size_t headEnd, std::size_t end, AcDbObjectId owner = AcDbObjectId()) {
    file.m_records.push_back(Record{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(headEnd),
                                    static_cast<std::uint32_t>(end), owner});
    return static_cast<Adesk::UInt32>(file.m_records.size());
  };
  // A null handle marks an object to which the file gives none; assignMissingHandles follows at
  // the end.
  auto handleOf = [&](const Object& object) { return object.hasHandle ? AcDbHandle(object.handle) : AcDbHandle(); };

  // Tables first: entities name their layers, styles and blocks.
  std::string table;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const Object& object = objects[k];
    if (image.Sections()[object.section].name != "TABLES") continue;
    Fields fields(image, object.first, object.end);
    if (object.type() == "TABLE") {
      std::optional<std::size_t> name = fields.Find(2);
      // Remembers which table the following entries belong to; entry types are checked against it,
      // so a LAYER object outside the LAYER table is passed over.
      table = name ? std::string(image.TrimmedValue(*name)) : std::string();
      continue;
    }
    if (object.type() == "ENDTAB") {
      // New entries inserted before the ENDTAB group become the last ones of the table.
      if (table == "LAYER") file.m_newLayersAt = object.first;
      if (table == "BLOCK_RECORD") file.m_newBlockRecordsAt = object.first;
      continue;
    }
    std::optional<std::size_t> nameGroup = fields.Find(2);
    // An entry without a name cannot be referred to, so no object is made and its groups stay in
    // the file as they are.
    if (!nameGroup) continue;
    std::wstring name = values.Text(*nameGroup);
    AcDbObjectId id;
    if (object.type() == "LAYER" && table == "LAYER") {
      AcDbLayerTable* layers = nullptr;
      db->getLayerTable(layers, AcDb::kForWrite);
      AcDbLayerTableRecord* layer = nullptr;
      // A layer of this name may exist already, such as the database's own "0" or one from a
      // repeated entry; it is then updated in place and only takes over the file's handle.
      bool isNew = layers->getAt(name.c_str(), layer, AcDb::kForWrite) != Acad::eOk;
      if (isNew) {
        layer = new AcDbLayerTableRecord();
        // Preset before the layer joins the table, so that it enters the database under the file's
        // handle.
        layer->presetHandle(handleOf(object));
        if (layer->setName(name.c_str()) != Acad::eOk || layers->add(id, layer) != Acad::eOk) {
          // A refused layer is still owned here, and the table must be closed on this path too,
          // since continue skips the close below.
          delete layer;
          layers->close();
          continue;
        }
      } else if (object.hasHandle) {
        db->setObjectHandle(layer->objectId(), handleOf(object));
      }
      for (std::size_t i : fields.Groups()) {
        switch (groups[i].code) {
          case 70: {
            long long flags = values.Integer(i);
            // Bits 4 and 1 are locked and frozen; the other bits stay in the file and are merged
            // back when Edits rewrites the group.
            layer->setIsLocked((flags & 4) != 0);
            layer->setIsFrozen((flags & 1) != 0);
            break;
          }
          case 62: {
            long long color = values.Integer(i);
            // The sign carries the on and off state and the magnitude the colour: -3 is colour 3,
            // switched off. Zero and magnitudes above 255 leave the colour unchanged.
            layer->setIsOff(color < 0);
            if (color != 0 && std::llabs(color) <= 255) layer->setColorIndex(static_cast<Adesk::UInt16>(std::llabs(color)));
            break;
          }
          case 6: layer->setLinetype(values.Text(i).c_str()); break;
          case 370: layer->setLineWeight(static_cast<AcDb::LineWeight>(values.Integer(i))); break;
          case 290: layer->setIsPlottable(values.Integer(i) != 0); break;
          default: break;
        }
      }
      // headEnd and end coincide for a table entry, which has no followers.
      layer->setFileRecord(addRecord(object.first, object.end, object.end));
      // Done after the setters, so that a layer as read counts as unchanged and Edits compares
      // only layers that were changed later.
      layer->clearModified();
      layer->close();
      layers->close();
    } else if (object.type() == "STYLE" && table == "STYLE" && !name.empty()) {
      AcDbTextStyleTable* styles = nullptr;
      db->getTextStyleTable(styles, AcDb::kForWrite);
      AcDbTextStyleTableRecord* style = nullptr;
      bool isNew = styles->getAt(name.c_str(), style, AcDb::kForWrite) != Acad::eOk;
      if (isNew) {
        style = new AcDbTextStyleTableRecord();
        style->presetHandle(handleOf(object));
        if (style->setName(name.c_str()) != Acad::eOk || styles->add(id, style) != Acad::eOk) {
          delete style;
          styles->close();
          continue;
        }
      } else if (object.hasHandle) {
        db->setObjectHandle(style->objectId(), handleOf(object));
      }
      for (std::size_t i : fields.Groups()) {
        switch (groups[i].code) {
          case 40: style->setTextSize(values.Real(i)); break;
          case 41: style->setXScale(values.Real(i)); break;
          case 50: style->setObliquingAngle(values.Real(i) * kDegree); break;
          case 3: style->setFileName(values.Text(i).c_str()); break;
          case 4: style->setBigFontFileName(values.Text(i).c_str()); break;
          default: break;
        }
      }
      style->setFileRecord(addRecord(object.first, object.end, object.end));
      style->clearModified();
      style->close();
      styles->close();
    } else if (object.type() == "BLOCK_RECORD" && table == "BLOCK_RECORD") {
      AcDbBlockTable* blocks = nullptr;
      db->getBlockTable(blocks, AcDb::kForWrite);
      AcDbObjectId existing;
      // A block the database already has only takes the file's handle; its contents come later,
      // from the BLOCKS and ENTITIES sections.
      if (blocks->getAt(name.c_str(), existing) == Acad::eOk) {
        if (object.hasHandle) db->setObjectHandle(existing, handleOf(object));
      } else {
        auto* block = new AcDbBlockTableRecord();
        block->presetHandle(handleOf(object));
        if (block->setName(name.c_str()) == Acad::eOk && blocks->add(id, block) == Acad::eOk) {
          block->clearModified();
          block->close();
        } else {
          delete block;
        }
      }
      blocks->close();
    }
    // Tested after each entry, when its table is closed again, so that a return here leaves
    // nothing open. The value stands on the line after its code, hence the + 1.
    if (values.Failed()) return fail(image.CodeLine(values.FailedGroup()) + 1, values.What());
  }

  // Entities: in their blocks, then in the ENTITIES section.
  AcDbObjectId currentBlock;
  // Block records opened for write so far, kept open so that a run of entities in one space does
  // not reopen its record each time. closeBlocks must run before any return from the loop below.
  std::unordered_map<AcDbObjectId, AcDbBlockTableRecord*> open;
  auto openBlock = [&](AcDbObjectId id) -> AcDbBlockTableRecord* {
    if (auto it = open.find(id); it != open.end()) return it->second;
    AcDbBlockTableRecord* record = nullptr;
    // A record that cannot be opened is not remembered, and its entities are skipped.
    if (acdbOpenObject(record, id, AcDb::kForWrite) != Acad::eOk) return nullptr;
    open.emplace(id, record);
    return record;
  };
  auto closeBlocks = [&] {
    for (auto& [id, record] : open) record->close();
    open.clear();
  };
  Fields fields(image, 0, 0);
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const Object& object = objects[k];
    std::string_view section = image.Sections()[object.section].name;
    const bool inBlocks = section == "BLOCKS";
    if (!inBlocks && section != "ENTITIES") continue;
    fields.Reset(object.first, object.end);
    if (inBlocks && object.type() == "BLOCK") {
      // The block before may have ended without an ENDBLK, so its record is closed and
      // currentBlock cleared before the new name is known. If that name is missing, entities up to
      // the next BLOCK have no space and are skipped.
      closeBlocks();
      currentBlock = AcDbObjectId();
      std::optional<std::size_t> nameGroup = fields.Find(2);
      if (!nameGroup) continue;
      std::wstring name = values.Text(*nameGroup);
      // R12 names the layouts' blocks $MODEL_SPACE and $PAPER_SPACE.
      if (SameName(name, L"$MODEL_SPACE")) name = ACDB_MODEL_SPACE;
      if (SameName(name, L"$PAPER_SPACE")) name = ACDB_PAPER_SPACE;
      // Where the file has a BLOCK_RECORD entry the record exists already, and only its origin and
      // entities are added here.
      currentBlock = names.Block(name);
      if (currentBlock.isNull()) {
        AcDbBlockTable* blocks = nullptr;
        db->getBlockTable(blocks, AcDb::kForWrite);
        auto* block = new AcDbBlockTableRecord();
        if (block->setName(name.c_str()) == Acad::eOk && blocks->add(currentBlock, block) == Acad::eOk) {
          block->clearModified();
          // Closed so that openBlock below can open it for write and keep track of it.
          block->close();
        } else {
          delete block;
          currentBlock = AcDbObjectId();
        }
        blocks->close();
      }
      if (AcDbBlockTableRecord* record = currentBlock.isNull() ? nullptr : openBlock(currentBlock)) {
        // Group 10 of the BLOCK object is the base point; it stays at the origin when absent.
        Point base;
        for (std::size_t i : fields.Groups()) ReadPoint(base, groups[i].code, 10, i, values);
        record->setOrigin(AcGePoint3d(base.x, base.y, base.z));
        record->clearModified();
      }
      continue;
    }
    if (inBlocks && object.type() == "ENDBLK") {
      // Entities added to the layouts go to the ENTITIES section, so only other blocks get an
      // insertion place here.
      if (!currentBlock.isNull() && currentBlock != db->modelSpaceId() && currentBlock != db->paperSpaceId()) {
        file.m_insertAt[currentBlock] = object.first;
      }
      closeBlocks();
      currentBlock = AcDbObjectId();
      continue;
    }
    // Followers are consumed together with their POLYLINE or INSERT below; one met here was not
    // claimed by either and is left in the file.
    if (object.type() == "SEQEND" || object.type() == "VERTEX" || object.type() == "ATTRIB") continue;

    // The entity and its followers: a POLYLINE's vertices, an INSERT's attributes.
    std::size_t end = object.end;
    std::size_t last = k;
    bool followers = object.type() == "POLYLINE";
    if (object.type() == "INSERT") {
      std::optional<std::size_t> g = fields.Find(66);
      // Group 66 = 1 announces attributes; without it an ATTRIB after the INSERT is not taken as
      // part of it.
      followers = g && values.Integer(*g) == 1;
    }
    if (followers) {
      // Takes the run up to and including its SEQEND, within one section. A POLYLINE at object 7
      // with three VERTEX objects and a SEQEND gives last = 11, and end lies past the SEQEND's
      // groups.
      while (last + 1 < objects.size() && objects[last + 1].section == object.section &&
             (objects[last + 1].type() == "VERTEX" || objects[last + 1].type() == "ATTRIB" || objects[last + 1].type() == "SEQEND")) {
        ++last;
        end = objects[last].end;
        if (objects[last].type() == "SEQEND") break;
      }
    }

    AcDbObjectId space = currentBlock;
    if (!inBlocks) {
      std::optional<std::size_t> g = fields.Find(67);
      // In ENTITIES there is no enclosing block, and group 67 = 1 alone tells paper space from
      // model space.
      space = g && values.Integer(*g) == 1 ? db->paperSpaceId() : db->modelSpaceId();
    }
    // With a null space, as for entities outside a usable BLOCK, no object is made and the groups
    // simply stay in the image.
    AcDbBlockTableRecord* record = space.isNull() ? nullptr : openBlock(space);
    if (record != nullptr) {
      AcDbEntity* entity = ReadModelled(object.type(), fields, values, names, image, codec);
      // Types without a class of their own get an opaque entity that holds the type name and the
      // common properties; the remaining groups live only in the file and are reached through the
      // file record.
      if (entity == nullptr) {
        std::wstring type(object.type().begin(), object.type().end());
        auto* opaque = new AcDbOpaqueEntity(type.c_str());
        ReadCommon(opaque, fields, values, names, image, codec);
        entity = opaque;
      }
      entity->presetHandle(handleOf(object));
      // The entity's own groups end at object.end while the record's end covers the followers, so
      // erasing a POLYLINE removes its vertices with it.
      entity->setFileRecord(addRecord(object.first, object.end, end, space));
      // The entity is not yet in the block record and still owned here, so it has to be deleted
      // before leaving.
      if (values.Failed()) {
        delete entity;
        closeBlocks();
        return fail(image.CodeLine(values.FailedGroup()) + 1, values.What());
      }
      if (record->appendAcDbEntity(entity) != Acad::eOk) {
        delete entity;
        closeBlocks();
        return fail(image.CodeLine(object.first), "the entity cannot be added to the drawing");
      }
      // Setting properties and appending must not count as an edit, or a save would reread and
      // compare entities that were left alone.
      entity->clearModified();
      entity->close();
    }
    // Needed beside the test above, because groups 66 and 67 are also read when no entity is made.
    if (values.Failed()) {
      closeBlocks();
      return fail(image.CodeLine(values.FailedGroup()) + 1, values.What());
    }
    // Skips the followers that were taken with this entity; the loop's ++k then moves to the
    // object after them.
    k = last;
  }
  closeBlocks();

  // Header values the database keeps.
  if (std::optional<std::size_t> g = image.FindHeaderValue("$CLAYER")) {
    // Read after the tables, so the name finds the file's layer; a name the tables lack is made,
    // as it is for entities.
    AcDbObjectId layer = names.Layer(image.Value(*g), codec);
    db->setClayer(layer);
  }
  if (std::optional<std::size_t> g = image.FindHeaderValue("$TEXTSTYLE")) {
    AcDbObjectId style = names.Style(values.Text(*g));
    if (!style.isNull()) db->setTextstyle(style);
  }
  if (std::optional<std::size_t> g = image.FindHeaderValue("$TEXTSIZE")) {
    double size = values.Real(*g);
    if (size > 0) db->setTextsize(size);
  }
  if (std::optional<std::size_t> g = image.FindHeaderValue("$TILEMODE")) db->setTilemode(values.Integer(*g) != 0);
  if (values.Failed()) return fail(image.CodeLine(values.FailedGroup()) + 1, values.What());

  // Layers the file's table lacks (layer "0" of the database, names only entities use)
  // are part of the drawing as read: saving does not add them.
  AcDbLayerTable* layers = nullptr;
  if (db->getLayerTable(layers, AcDb::kForRead) == Acad::eOk) {
    // The ids are copied and the table is closed before its records are opened for write.
    std::vector<AcDbObjectId> ids = layers->recordIds();
    layers->close();
    for (AcDbObjectId id : ids) {
      AcDbObject* object = nullptr;
      if (acdbOpenAcDbObject(object, id, AcDb::kForWrite) != Acad::eOk) continue;
      // An empty record makes the number nonzero, so Edits sees no new layer, and its zero length
      // keeps Edits from looking for groups to change.
      if (object->fileRecord() == 0) object->setFileRecord(addRecord(0, 0, 0));
      object->clearModified();
      object->close();
    }
  }
  // Block records the file holds (every one there is now) are written as read; one
  // without a file record is new.
  AcDbBlockTable* blockTable = nullptr;
  if (db->getBlockTable(blockTable, AcDb::kForRead) == Acad::eOk) {
    std::vector<AcDbObjectId> ids = blockTable->recordIds();
    blockTable->close();
    for (AcDbObjectId id : ids) {
      AcDbObject* object = nullptr;
      if (acdbOpenAcDbObject(object, id, AcDb::kForWrite) != Acad::eOk) continue;
      // For a block record only the nonzero number matters; Edits changes no groups through it.
      if (object->fileRecord() == 0) object->setFileRecord(addRecord(0, 0, 0));
      object->clearModified();
      object->close();
    }
  }
  SetBlockPlaces(file);
  // Runs after the file's handles are in place, so that objects without one get theirs last; the
  // seed is noted below only once these are given out.
  db->assignMissingHandles();
  file.m_clayer = db->clayer();
  file.m_textstyle = db->textstyle();
  file.m_textsize = db->textsize();
  file.m_tilemode = db->tilemode();
  file.m_handseed = db->handseed();
  // Taken last, since the calls above change the database too; an earlier count would differ from
  // the start and defeat the shortcut in WriteDrawing.
  file.m_unchangedAt = db->changeCount();
  db->setFileAttachment(std::move(attachment));
  return db;
}

std::unique_ptr<AcDbDatabase> ReadDrawing(const std::string& path, std::string* error) {
  std::optional<std::string> bytes = ReadFileBytes(path, error);
  if (!bytes) return nullptr;
  // The path doubles as the file name in error messages.
  return ReadDrawingFromBytes(std::move(*bytes), path, error);
}

// A database without a file reports AC1032, the version the generated frame declares; a file with
// no version is taken as R12, AC1009.
std::string DrawingVersion(const AcDbDatabase& db) {
  auto* file = dynamic_cast<const FileAttachment*>(db.fileAttachment());
  if (file == nullptr) return "AC1032";
  return file->m_image.Version().empty() ? "AC1009" : std::string(file->m_image.Version());
}

// Gives the code page the file names, or the system's ANSI page when there is no file, no known
// name, or the name means UTF-8.
UINT DrawingCodePage(const AcDbDatabase& db) {
  auto* file = dynamic_cast<const FileAttachment*>(db.fileAttachment());
  if (file == nullptr) return GetACP();
  std::optional<std::size_t> g = file->m_image.FindHeaderValue("$DWGCODEPAGE");
  std::optional<UINT> named = g ? CodePageFromName(file->m_image.TrimmedValue(*g)) : std::nullopt;
  return named && *named != CP_UTF8 ? *named : GetACP();
}

std::string DrawingCodePageName(const AcDbDatabase& db) {
  auto* file = dynamic_cast<const FileAttachment*>(db.fileAttachment());
  if (file == nullptr) return kNewDrawingCodePage;
  if (std::optional<std::size_t> g = file->m_image.FindHeaderValue("$DWGCODEPAGE")) {
    return std::string(file->m_image.TrimmedValue(*g));
  }
  // A file that names no page is described by the one its codec uses, so 1252 gives "ANSI_1252".
  return "ANSI_" + std::to_string(file->m_codec.CodePage());
}

namespace {

// Segment boundaries of an object's own groups: the group index where each subclass
// segment ends (its next marker), the last one ending where the extended data begins.
struct Segments {
  // Holds at least one entry, the end of the last segment; an object without markers has just that
  // one.
  std::vector<std::size_t> ends;
};

// Take a LINE with 0 at group 10, 5 at 11, 330 at 12, 100 at 13, 8 at 14, 100 at 15, coordinates
// at 16 to 21 and headEnd 22. The ends are 13, 15 and 22: a new colour in segment 1 goes before
// group 15, a thickness in segment 2 at 22.
Segments SegmentsOf(const Image& image, const Record& record) {
  Segments s;
  std::size_t dataEnd = record.headEnd;
  for (std::size_t i = record.first + 1; i < record.headEnd; ++i) {
    int code = image.Groups()[i].code;
    // Extended data must stay last in the object, so new groups go before it and not at headEnd.
    if (code >= 1000) {
      dataEnd = i;
      break;
    }
    if (code == 100) s.ends.push_back(i);
  }
  s.ends.push_back(dataEnd);
  return s;
}

// Lays the changed groups of a modified entity over its groups as read.
void EditEntity(const FileAttachment& file, const Record& record, const std::vector<GroupOut>& changed,
                bool wholePolyline, std::vector<Splice>& splices) {
  const Image& image = file.m_image;
  Fields fields(image, record.first, record.headEnd);
  Segments segments = SegmentsOf(image, record);
  std::vector<std::pair<std::size_t, std::string>> inserts;
  // One flag per group of the object: a group replaced once is not offered again, so a second
  // change with the same code goes to the next group of that code or becomes an insertion.
  std::vector<bool> used(record.headEnd - record.first, false);
  auto insertAt = [&](int segment) {
    // Clamped to the last segment. A layer entry passes 3 but with its two markers has three ends,
    // so index 2, the end of its own segment, is used.
    std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(segment), segments.ends.size() - 1);
    return segments.ends[k];
  };
  if (wholePolyline) {
    // Drop the polyline's own groups, then write them afresh at the end of its segment.
    std::size_t start = segments.ends.size() > 2 ? segments.ends[1] + 1 : record.first + 1;
    std::size_t stop = segments.ends.size() > 2 ? segments.ends[2] : segments.ends.back();
    for (std::size_t i : fields.Groups()) {
      int code = image.Groups()[i].code;
      bool own = code == 90 || code == 70 || code == 43 || code == 38 || code == 39 || code == 10 || code == 20 ||
                 code == 40 || code == 41 || code == 42 || code == 91 || code == 210 || code == 220 || code == 230;
      // Groups are cut one by one and not as a range, so that others lying between them, which the
      // database does not model, survive.
      if (own && i >= start && i < stop) splices.push_back(Splice{i, i + 1, ""});
    }
  }
  for (const GroupOut& g : changed) {
    std::optional<std::size_t> at;
    // The old groups of the polyline are being cut, so its new ones must not be matched against
    // them and are collected as insertions.
    if (!(wholePolyline && g.segment == 2)) {
      for (std::size_t i : fields.Groups()) {
        if (image.Groups()[i].code == g.code && !used[i - record.first]) {
          at = i;
          break;
        }
      }
    }
    std::string bytes;
    AppendGroup(image, bytes, g.code, g.value);
    if (at) {
      used[*at - record.first] = true;
      // One group is exchanged for one: the range [at, at + 1) is cut and the new bytes take its
      // place, so the file's group order is kept.
      splices.push_back(Splice{*at, *at + 1, std::move(bytes)});
    } else {
      // Without markers 99 is clamped to the only segment, which puts the group at the object's
      // end, ahead of extended data.
      inserts.emplace_back(insertAt(file.m_markers ? g.segment : 99), std::move(bytes));
    }
  }
  for (auto& [at, bytes] : inserts) {
    // Insertions at one place are joined into a single splice in the order they were spelled; for
    // a polyline that order is what ties widths and bulges to their vertex.
    if (!splices.empty() && splices.back().first == at && splices.back().last == at) {
      splices.back().bytes += bytes;
    } else {
      splices.push_back(Splice{at, at, std::move(bytes)});
    }
  }
}

std::string HandleText(AcDbHandle handle) { return FormatHandle(handle.value()); }

// An entity read from the file and since moved to another block record: a modelled one
// is written afresh, any other as read with its owner group pointing to its new owner.
std::string NewEntity(const FileAttachment* file, const Image& style, AcDbEntity* entity, AcDbObjectId owner,
                      AcDbObjectId paperSpace);

// Only produces the text for the new place; the caller cuts the old range out of the file. An
// opaque entity is copied with its followers, from first to end.
std::string MovedEntity(const FileAttachment& file, const Record& record, AcDbEntity* entity, AcDbObjectId owner,
                        AcDbObjectId paperSpace) {
  const Image& image = file.m_image;
  if (KindOf(entity) != nullptr) return NewEntity(&file, image, entity, owner, paperSpace);
  std::vector<Splice> splices;
  Fields fields(image, record.first, record.headEnd);
  // Fields skips groups in braces, so the 330 found is the owner and not a reactor. An entity
  // without an owner group is copied unchanged.
  if (std::optional<std::size_t> g = fields.Find(330)) {
    std::string bytes;
    AppendGroup(image, bytes, 330, HandleText(owner.handle()));
    splices.push_back(Splice{*g, *g + 1, bytes});
  }
  const std::string_view all = image.Bytes();
  std::string out;
  // done is the byte up to which the source is dealt with: text before a splice is copied, the
  // splice's own bytes follow, and copying resumes behind the groups it replaces.
  std::uint64_t done = image.GroupBegin(record.first);
  for (const Splice& splice : splices) {
    out += all.substr(done, image.GroupBegin(splice.first) - done);
    out += splice.bytes;
    done = image.GroupBegin(splice.last);
  }
  out += all.substr(done, image.GroupBegin(record.end) - done);
  return out;
}

// The groups of a new entity, complete.
std::string NewEntity(const FileAttachment* file, const Image& style, AcDbEntity* entity, AcDbObjectId owner,
                      AcDbObjectId paperSpace) {
  const EntityKind* kind = KindOf(entity);
  std::string out;
  // An opaque entity cannot be spelled and gives an empty string, which adds nothing where it is
  // appended.
  if (kind == nullptr) return out;
  std::vector<GroupOut> groups;
  SpellEntity(nullptr, entity, Speller(file), groups);
  const bool markers = file == nullptr || file->m_markers;
  const bool handles = file == nullptr || file->m_handles;
  AppendGroup(style, out, 0, kind->type);
  if (handles) AppendGroup(style, out, 5, HandleText(entity->handle()));
  if (markers) {
    AppendGroup(style, out, 330, HandleText(owner.handle()));
    AppendGroup(style, out, 100, "AcDbEntity");
  }
  // The counterpart of the reader's test on group 67; without it the entity would come back in
  // model space.
  if (owner == paperSpace) AppendGroup(style, out, 67, "1");
  // Segments must come in this order, each behind its marker, while the groups are spelled
  // property by property. Each pass therefore picks out one segment: for a text 8 and 62 first,
  // then AcDbText with 10, 40 and 1, then the second AcDbText with 73.
  for (int segment = 1; segment <= 3; ++segment) {
    if (segment == 2 && markers) AppendGroup(style, out, 100, kind->subclass);
    // TEXT has its class marker twice, and the second is written even when no vertical mode
    // follows. string_view compares the characters, not the pointers.
    if (segment == 3 && markers && kind->subclass == std::string_view("AcDbText")) AppendGroup(style, out, 100, "AcDbText");
    for (const GroupOut& g : groups) {
      if (g.segment == segment) AppendGroup(style, out, g.code, g.value);
    }
  }
  return out;
}

// Exchanges the variable's value group when the header has one; otherwise adds a group 9 with the
// name and then the value before the HEADER's ENDSEC. Without a HEADER section nothing is added.
void EditHeader(const Image& image, std::string_view name, int code, const std::string& value,
                std::vector<Splice>& splices) {
  std::string bytes;
  AppendGroup(image, bytes, code, value);
  if (std::optional<std::size_t> g = image.FindHeaderValue(name)) {
    splices.push_back(Splice{*g, *g + 1, std::move(bytes)});
    return;
  }
  std::optional<std::size_t> header = image.FindSection("HEADER");
  if (!header) return;
  std::string variable;
  AppendGroup(image, variable, 9, std::string(name));
  std::size_t at = image.Sections()[*header].end - 1;
  splices.push_back(Splice{at, at, variable + bytes});
}

// Copies the ids and closes the table, so that callers can open block records while they walk the
// list. The list is empty when the table cannot be opened.
std::vector<AcDbObjectId> BlockIds(AcDbDatabase& db) {
  std::vector<AcDbObjectId> ids;
  AcDbBlockTable* table = nullptr;
  if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return ids;
  ids = table->recordIds();
  table->close();
  return ids;
}

// Gathers the difference between database and file as splices over the image's groups. New blocks
// come first, because they take handles; then entities and layers, and last the header, which
// records the resulting seed. Each splice cuts [first, last) and puts its bytes there; equal
// bounds make a pure insertion.
std::vector<Splice> Edits(AcDbDatabase& db, const FileAttachment& file) {
  const Image& image = file.m_image;
  std::vector<Splice> splices;
  const Speller speller(&file);
  // Text for one place is gathered here before it becomes a splice, so that new entities of one
  // space follow each other in the block record's order.
  std::unordered_map<std::size_t, std::string> appended;  // insertion group -> new entities
  // New entities of the layouts go at the end of the last ENTITIES section; a file with
  // none gets one before its end.
  std::optional<std::size_t> entitiesEnd;
  for (std::size_t s = 0; s < image.Sections().size(); ++s) {
    if (image.Sections()[s].name == "ENTITIES") entitiesEnd = image.Sections()[s].end - 1;
  }
  const std::size_t count = image.Groups().size();
  // A file may stop without an EOF group; the end is then count, one past the last group.
  const bool endsWithEof = image.Groups()[count - 1].code == 0 && image.TrimmedValue(count - 1) == "EOF";
  const std::size_t layoutAt = entitiesEnd ? *entitiesEnd : endsWithEof ? count - 1 : count;

  // Blocks the drawing did not have: a BLOCK_RECORD entry (R13 and later), and a BLOCK,
  // its entities and an ENDBLK at the end of the BLOCKS section.
  std::optional<std::size_t> blocksAt = file.m_newBlocksAt;
  if (!blocksAt) {
    for (std::size_t s = 0; s < image.Sections().size() && !blocksAt; ++s) {
      // Blocks have to be defined before the entities that insert them, so a new section goes
      // ahead of ENTITIES.
      if (image.Sections()[s].name == "ENTITIES") blocksAt = image.Sections()[s].first;
    }
    if (!blocksAt) blocksAt = layoutAt;
  }
  std::string newBlocks;
  for (AcDbObjectId blockId : BlockIds(db)) {
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) continue;
    // The reader and AttachNewDrawing number the block records they find, so 0 means one made
    // since.
    const bool isNew = block->fileRecord() == 0;
    const std::string name = speller.Text(block->name());
    const AcGePoint3d origin = block->origin();
    std::vector<AcDbObjectId> ids = block->entityIds();
    block->close();
    if (!isNew) continue;
    // try_emplace finds the pair of an earlier save or makes an empty one. With a seed of 0x100
    // the BLOCK gets 0x100, the ENDBLK 0x101, and the seed moves to 0x102; the next save finds the
    // pair and leaves the seed alone.
    auto [ends, fresh] = file.m_blockEnds.try_emplace(blockId);
    if (fresh) {
      AcDbHandle seed = db.handseed();
      ends->second = {seed, AcDbHandle(seed.value() + 1)};
      db.setHandseed(AcDbHandle(seed.value() + 2));
    }
    // The block record owns the BLOCK, the ENDBLK and the entities between them, so its handle
    // goes into their 330 groups.
    const std::string owner = HandleText(blockId.handle());
    if (file.m_markers && file.m_newBlockRecordsAt) {
      std::string record;
      AppendGroup(image, record, 0, "BLOCK_RECORD");
      if (file.m_handles) AppendGroup(image, record, 5, owner);
      AppendGroup(image, record, 330, HandleText(db.blockTableId().handle()));
      AppendGroup(image, record, 100, "AcDbSymbolTableRecord");
      AppendGroup(image, record, 100, "AcDbBlockTableRecord");
      AppendGroup(image, record, 2, name);
      appended[*file.m_newBlockRecordsAt] += record;
    }
    AppendGroup(image, newBlocks, 0, "BLOCK");
    if (file.m_handles) AppendGroup(image, newBlocks, 5, HandleText(ends->second.first));
    if (file.m_markers) {
      AppendGroup(image, newBlocks, 330, owner);
      AppendGroup(image, newBlocks, 100, "AcDbEntity");
    }
    AppendGroup(image, newBlocks, 8, "0");
    if (file.m_markers) AppendGroup(image, newBlocks, 100, "AcDbBlockBegin");
    AppendGroup(image, newBlocks, 2, name);
    AppendGroup(image, newBlocks, 70, "0");
    AppendGroup(image, newBlocks, 10, FormatReal(origin.x));
    AppendGroup(image, newBlocks, 20, FormatReal(origin.y));
    AppendGroup(image, newBlocks, 30, FormatReal(origin.z));
    AppendGroup(image, newBlocks, 3, name);
    AppendGroup(image, newBlocks, 1, "");
    for (AcDbObjectId id : ids) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      if (const Adesk::UInt32 n = entity->fileRecord(); n != 0) {
        const Record& record = file.m_records[n - 1];
        // An entity moved into the new block leaves its old place here; the loop over existing
        // blocks skips new ones, so no second splice is made for it.
        splices.push_back(Splice{record.first, record.end, ""});
        newBlocks += MovedEntity(file, record, entity, blockId, db.paperSpaceId());
      } else {
        newBlocks += NewEntity(&file, image, entity, blockId, db.paperSpaceId());
      }
      entity->close();
    }
    AppendGroup(image, newBlocks, 0, "ENDBLK");
    if (file.m_handles) AppendGroup(image, newBlocks, 5, HandleText(ends->second.second));
    if (file.m_markers) {
      AppendGroup(image, newBlocks, 330, owner);
      AppendGroup(image, newBlocks, 100, "AcDbEntity");
    }
    AppendGroup(image, newBlocks, 8, "0");
    if (file.m_markers) AppendGroup(image, newBlocks, 100, "AcDbBlockEnd");
  }
  if (!newBlocks.empty()) {
    // All new blocks of one save share the single section that is made here.
    if (!file.m_newBlocksAt) {
      std::string section;
      AppendGroup(image, section, 0, "SECTION");
      AppendGroup(image, section, 2, "BLOCKS");
      newBlocks = section + newBlocks;
      AppendGroup(image, newBlocks, 0, "ENDSEC");
    }
    appended[*blocksAt] = newBlocks + appended[*blocksAt];
  }

  for (AcDbObjectId blockId : BlockIds(db)) {
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead, true) != Acad::eOk) continue;
    std::vector<AcDbObjectId> ids = block->entityIds();
    const bool layout = blockId == db.modelSpaceId() || blockId == db.paperSpaceId();
    const bool newBlock = block->fileRecord() == 0;
    block->close();
    if (newBlock) continue;
    for (AcDbObjectId id : ids) {
      AcDbEntity* entity = nullptr;
      // The last argument admits erased entities, which have to be seen here because an erasure
      // becomes a cut in the file.
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead, true) != Acad::eOk) continue;
      const Adesk::UInt32 n = entity->fileRecord();
      // Compared with the owner at reading time. The old text is cut whether or not the entity
      // still lives; only a living one is written again at its new place.
      if (n != 0 && file.m_records[n - 1].owner != blockId) {
        // Read into another block record and moved here.
        const Record& record = file.m_records[n - 1];
        splices.push_back(Splice{record.first, record.end, ""});
        if (!entity->isErased()) {
          std::size_t at = layoutAt;
          if (!layout) {
            auto it = file.m_insertAt.find(blockId);
            at = it != file.m_insertAt.end() ? it->second : layoutAt;
          }
          appended[at] += MovedEntity(file, record, entity, blockId, db.paperSpaceId());
        }
      } else if (n != 0) {
        const Record& record = file.m_records[n - 1];
        if (entity->isErased()) {
          splices.push_back(Splice{record.first, record.end, ""});
        } else if (entity->isModified() && KindOf(entity) != nullptr) {
          // The entity is rebuilt from the file's groups and compared, so a modified flag alone
          // changes nothing: when no property differs, changed stays empty and the bytes stay as
          // read.
          std::unique_ptr<AcDbEntity> before(Reread(file, record, db));
          if (before != nullptr) {
            std::vector<GroupOut> changed;
            SpellEntity(before.get(), entity, speller, changed);
            // SpellPolyline writes only segment 2 groups and SpellCommon only segment 1, so a
            // recoloured polyline keeps its vertex groups while one moved vertex replaces them
            // all.
            const bool wholePolyline = AcDbPolyline::cast(entity) != nullptr &&
                                       std::any_of(changed.begin(), changed.end(), [](const GroupOut& g) { return g.segment == 2; });
            EditEntity(file, record, changed, wholePolyline, splices);
          }
        }
      } else if (!entity->isErased()) {
        std::size_t at = layoutAt;
        if (!layout) {
          auto it = file.m_insertAt.find(blockId);
          if (it == file.m_insertAt.end()) {
            entity->close();
            continue;
          }
          at = it->second;
        }
        appended[at] += NewEntity(&file, image, entity, blockId, db.paperSpaceId());
      }
      entity->close();
    }
  }

  // Layers: a changed state, and new layers.
  AcDbLayerTable* layers = nullptr;
  if (db.getLayerTable(layers, AcDb::kForRead) == Acad::eOk) {
    std::vector<AcDbObjectId> ids = layers->recordIds();
    AcDbObjectId tableId = layers->objectId();
    layers->close();
    for (AcDbObjectId id : ids) {
      AcDbLayerTableRecord* layer = nullptr;
      if (acdbOpenObject(layer, id, AcDb::kForRead, true) != Acad::eOk) continue;
      const Adesk::UInt32 n = layer->fileRecord();
      // The same bits the reader takes apart: locked is 4, frozen 1, both together 5.
      const int flags = (layer->isLocked() ? 4 : 0) | (layer->isFrozen() ? 1 : 0);
      // The reverse of the reader's sign rule: colour 3 on a layer that is off gives -3.
      const long long color = layer->isOff() ? -static_cast<long long>(layer->colorIndex()) : layer->colorIndex();
      // Asking for an end above first leaves out the empty records given to layers the file's
      // table lacks.
      if (n != 0 && file.m_records[n - 1].end > file.m_records[n - 1].first && layer->isModified()) {
        const Record& record = file.m_records[n - 1];
        Fields fields(image, record.first, record.end);
        std::vector<GroupOut> changed;
        std::optional<std::size_t> g70 = fields.Find(70);
        long long oldFlags = g70 ? ParseInteger(image.Value(*g70)).value_or(0) : 0;
        // Clears only bits 1 and 4 and keeps the rest: 68 on a layer that is no longer locked
        // gives 68 & ~5 = 64.
        long long newFlags = (oldFlags & ~5LL) | flags;
        if (newFlags != oldFlags) changed.push_back({3, 70, FormatInteger(newFlags)});
        std::optional<std::size_t> g62 = fields.Find(62);
        // A missing colour group is added; a present one is exchanged only when its number
        // differs.
        if (!g62 || ParseInteger(image.Value(*g62)).value_or(7) != color) changed.push_back({3, 62, FormatInteger(color)});
        EditEntity(file, record, changed, false, splices);
      } else if (n == 0 && !layer->isErased() && file.m_newLayersAt) {
        std::string out;
        AppendGroup(image, out, 0, "LAYER");
        if (file.m_handles) AppendGroup(image, out, 5, HandleText(layer->handle()));
        if (file.m_markers) {
          AppendGroup(image, out, 330, HandleText(tableId.handle()));
          AppendGroup(image, out, 100, "AcDbSymbolTableRecord");
          AppendGroup(image, out, 100, "AcDbLayerTableRecord");
        }
        AppendGroup(image, out, 2, speller.Text(layer->name()));
        AppendGroup(image, out, 70, FormatInteger(flags));
        AppendGroup(image, out, 62, FormatInteger(color));
        AppendGroup(image, out, 6, speller.Text(layer->linetype()));
        appended[*file.m_newLayersAt] += out;
      }
      layer->close();
    }
  }

  for (auto& [at, bytes] : appended) {
    if (at == layoutAt && !entitiesEnd) {
      std::string section;
      AppendGroup(image, section, 0, "SECTION");
      AppendGroup(image, section, 2, "ENTITIES");
      bytes = section + bytes;
      AppendGroup(image, bytes, 0, "ENDSEC");
    }
    splices.push_back(Splice{at, at, std::move(bytes)});
  }

  if (db.clayer() != file.m_clayer) EditHeader(image, "$CLAYER", 8, speller.Text(RecordName(db.clayer())), splices);
  if (db.textstyle() != file.m_textstyle) EditHeader(image, "$TEXTSTYLE", 7, speller.Text(RecordName(db.textstyle())), splices);
  if (db.textsize() != file.m_textsize) EditHeader(image, "$TEXTSIZE", 40, FormatReal(db.textsize()), splices);
  if (db.tilemode() != file.m_tilemode) EditHeader(image, "$TILEMODE", 70, db.tilemode() ? "1" : "0", splices);
  // Has to follow the block loop, which may have moved the seed. With an old value in the file,
  // the next program to open it could give out handles that are in use.
  if (file.m_handles && db.handseed() != file.m_handseed) {
    EditHeader(image, "$HANDSEED", 5, HandleText(db.handseed()), splices);
  }

  // Puts the splices in file order for WriteImage. At one group an insertion, whose last equals
  // first, sorts ahead of a cut, and the stable sort keeps insertions at one place in the order
  // they were made.
  std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.last < b.last;
  });
  return splices;
}

}  // namespace

namespace {

// The frame of an R2018 drawing for a database no file was read into: header, the
// tables a CAD program expects (with the database's text styles and block records), a
// BLOCK and ENDBLK for every block record, an empty ENTITIES section and the root
// dictionaries with the model and paper space layouts. Layers and entities are laid
// over it by the writer, as over any file. Objects the database does not hold take
// handles from its seed.
class Skeleton {
 public:
  explicit Skeleton(AcDbDatabase& db) : m_db(db) {}

  // Serves for one call, as it appends to m_out. Handles come from a private counter and the seed
  // is stored back only at the end, so nothing else may take handles from the database meanwhile.
  std::string Build() {
    const std::string blockTable = HandleText(BlockTableHandle());
    Section("HEADER");
    Variable("$ACADVER", 1, "AC1032");
    Variable("$DWGCODEPAGE", 3, kNewDrawingCodePage);
    Variable("$CLAYER", 8, Text(RecordName(m_db.clayer())));
    Variable("$TEXTSTYLE", 7, Text(RecordName(m_db.textstyle())));
    Variable("$TEXTSIZE", 40, FormatReal(m_db.textsize()));
    Variable("$TILEMODE", 70, m_db.tilemode() ? "1" : "0");
    Variable("$HANDSEED", 5, "0");  // set once every handle is taken, below
    EndSection();
    Section("CLASSES");
    EndSection();

    Section("TABLES");
    // Table returns its handle as text, which the entries below name as their owner.
    std::string vport = Table("VPORT", New(), 1);
    Record("VPORT", New(), vport, "AcDbViewportTableRecord");
    Put(2, "*Active"); Put(70, "0");
    Put(10, "0.0"); Put(20, "0.0"); Put(11, "1.0"); Put(21, "1.0"); Put(12, "0.0"); Put(22, "0.0");
    Put(40, "100.0"); Put(41, "1.5");
    Put(0, "ENDTAB");
    std::string ltype = Table("LTYPE", New(), 3);
    for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
      Record("LTYPE", New(), ltype, "AcDbLinetypeTableRecord");
      Put(2, name); Put(70, "0"); Put(3, std::string_view(name) == "Continuous" ? "Solid line" : "");
      Put(72, "65"); Put(73, "0"); Put(40, "0.0");
    }
    Put(0, "ENDTAB");
    // Left empty: the database's layers have no file record yet, so Edits writes them before this
    // ENDTAB. The table keeps the database's handle, which those entries name as owner.
    Table("LAYER", m_db.layerTableId().handle(), 0);
    Put(0, "ENDTAB");
    std::vector<AcDbObjectId> styles = RecordIds(m_db.textStyleTableId());
    std::string style = Table("STYLE", m_db.textStyleTableId().handle(), styles.size());
    for (AcDbObjectId id : styles) {
      AcDbTextStyleTableRecord* record = nullptr;
      if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) continue;
      Record("STYLE", record->handle(), style, "AcDbTextStyleTableRecord");
      Put(2, Text(record->name())); Put(70, "0"); Put(40, FormatReal(record->textSize()));
      Put(41, FormatReal(record->xScale())); Put(50, FormatReal(record->obliquingAngle() / kDegree));
      Put(71, "0"); Put(42, FormatReal(m_db.textsize())); Put(3, Text(record->fileName()));
      Put(4, Text(record->bigFontFileName()));
      record->close();
    }
    Put(0, "ENDTAB");
    Table("VIEW", New(), 0);
    Put(0, "ENDTAB");
    Table("UCS", New(), 0);
    Put(0, "ENDTAB");
    std::string appid = Table("APPID", New(), 1);
    Record("APPID", New(), appid, "AcDbRegAppTableRecord");
    Put(2, "ACAD"); Put(70, "0");
    Put(0, "ENDTAB");
    std::string dimstyle = Table("DIMSTYLE", New(), 1);
    Put(100, "AcDbDimStyleTable"); Put(71, "0");
    // A DIMSTYLE entry carries its handle in group 105 and not 5, so Record cannot write it.
    Put(0, "DIMSTYLE"); Put(105, HandleText(New())); Put(330, dimstyle);
    Put(100, "AcDbSymbolTableRecord"); Put(100, "AcDbDimStyleTableRecord"); Put(2, "Standard"); Put(70, "0");
    Put(0, "ENDTAB");
    std::vector<AcDbObjectId> blocks = RecordIds(m_db.blockTableId());
    // Taken here although the LAYOUT objects are written near the end, because the block records
    // already point to them through group 340.
    const AcDbHandle modelLayout = New(), paperLayout = New();
    Table("BLOCK_RECORD", BlockTableHandle(), blocks.size());
    for (AcDbObjectId id : blocks) {
      Record("BLOCK_RECORD", id.handle(), blockTable, "AcDbBlockTableRecord");
      Put(2, Text(RecordName(id)));
      if (id == m_db.modelSpaceId()) Put(340, HandleText(modelLayout));
      if (id == m_db.paperSpaceId()) Put(340, HandleText(paperLayout));
    }
    Put(0, "ENDTAB");
    EndSection();

    Section("BLOCKS");
    // Only empty shells are written. AttachNewDrawing notes their ENDBLK groups, and Edits puts
    // the entities of ordinary blocks there and those of the layouts into ENTITIES.
    for (AcDbObjectId id : blocks) {
      AcDbBlockTableRecord* record = nullptr;
      if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) continue;
      const std::string name = Text(record->name());
      const AcGePoint3d origin = record->origin();
      record->close();
      Put(0, "BLOCK"); Put(5, HandleText(New())); Put(330, HandleText(id.handle()));
      Put(100, "AcDbEntity");
      // Paper space is marked by group 67 on both its BLOCK and its ENDBLK.
      if (id == m_db.paperSpaceId()) Put(67, "1");
      Put(8, "0"); Put(100, "AcDbBlockBegin"); Put(2, name); Put(70, "0");
      Put(10, FormatReal(origin.x)); Put(20, FormatReal(origin.y)); Put(30, FormatReal(origin.z));
      Put(3, name); Put(1, "");
      Put(0, "ENDBLK"); Put(5, HandleText(New())); Put(330, HandleText(id.handle()));
      Put(100, "AcDbEntity");
      if (id == m_db.paperSpaceId()) Put(67, "1");
      Put(8, "0"); Put(100, "AcDbBlockEnd");
    }
    EndSection();
    Section("ENTITIES");
    EndSection();

    Section("OBJECTS");
    // The root names the two other dictionaries by handle before they are written, so all three
    // handles are taken first.
    const AcDbHandle root = New(), groups = New(), layouts = New();
    // Owner 0 marks the root dictionary, which no other object owns.
    Put(0, "DICTIONARY"); Put(5, HandleText(root)); Put(330, "0"); Put(100, "AcDbDictionary"); Put(281, "1");
    Put(3, "ACAD_GROUP"); Put(350, HandleText(groups)); Put(3, "ACAD_LAYOUT"); Put(350, HandleText(layouts));
    Put(0, "DICTIONARY"); Put(5, HandleText(groups)); Put(330, HandleText(root)); Put(100, "AcDbDictionary"); Put(281, "1");
    Put(0, "DICTIONARY"); Put(5, HandleText(layouts)); Put(330, HandleText(root)); Put(100, "AcDbDictionary"); Put(281, "1");
    // Each layout name in group 3 is followed by the handle of its LAYOUT object in group 350.
    Put(3, "Layout1"); Put(350, HandleText(paperLayout)); Put(3, "Model"); Put(350, HandleText(modelLayout));
    Layout(modelLayout, layouts, "Model", 0, m_db.modelSpaceId());
    Layout(paperLayout, layouts, "Layout1", 1, m_db.paperSpaceId());
    EndSection();
    Put(0, "EOF");

    // Every handle is taken now: the seed goes past them.
    m_db.setHandseed(m_next);
    // Must match what Variable and Put write, with the code padded to three places. HEADER comes
    // first in the text, so find meets the variable there, and the single character after it is
    // exchanged for the seed.
    const std::string seed = "$HANDSEED\n  5\n";
    std::size_t at = m_out.find(seed);
    m_out.replace(at + seed.size(), 1, HandleText(m_db.handseed()));
    return m_out;
  }

 private:
  // Starts at the database's seed on the first call and counts up: a seed of 0x50 gives 0x50, then
  // 0x51.
  AcDbHandle New() {
    if (m_next.isNull()) m_next = m_db.handseed();
    AcDbHandle handle = m_next;
    m_next = AcDbHandle(m_next.value() + 1);
    return handle;
  }
  AcDbHandle BlockTableHandle() const { return m_db.blockTableId().handle(); }
  std::string Text(const std::wstring& text) const { return TextCodec(CP_UTF8).Encode(text); }
  // Writes one group as two lines: the code right-aligned in three places, then the value. The
  // value goes in as it is, so it must not hold a line break.
  void Put(int code, std::string_view value) {
    char line[16];
    std::snprintf(line, sizeof line, "%3d\n", code);
    m_out += line;
    m_out += value;
    m_out += '\n';
  }
  void Section(const char* name) { Put(0, "SECTION"); Put(2, name); }
  void EndSection() { Put(0, "ENDSEC"); }
  void Variable(const char* name, int code, std::string_view value) { Put(9, name); Put(code, value); }
  // Writes only the head of the table; the caller adds the entries and the ENDTAB.
  std::string Table(const char* name, AcDbHandle handle, std::size_t entries) {
    const std::string text = HandleText(handle);
    Put(0, "TABLE"); Put(2, name); Put(5, text); Put(330, "0"); Put(100, "AcDbSymbolTable");
    Put(70, std::to_string(entries));
    return text;
  }
  void Record(const char* type, AcDbHandle handle, const std::string& owner, const char* subclass) {
    Put(0, type); Put(5, HandleText(handle)); Put(330, owner);
    Put(100, "AcDbSymbolTableRecord"); Put(100, subclass);
  }
  // The last 330, after the AcDbLayout marker, points to the block record and is the other half of
  // the 340 in its BLOCK_RECORD entry. The first 330 is the owner, here the dictionary of layouts.
  void Layout(AcDbHandle handle, AcDbHandle owner, const char* name, int order, AcDbObjectId block) {
    Put(0, "LAYOUT"); Put(5, HandleText(handle)); Put(330, HandleText(owner));
    Put(100, "AcDbPlotSettings"); Put(1, ""); Put(4, ""); Put(6, "");
    for (int code : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 140, 141}) Put(code, "0.0");
    Put(142, "1.0"); Put(143, "1.0"); Put(70, "688"); Put(72, "0"); Put(73, "0"); Put(74, "5"); Put(7, "");
    Put(75, "16"); Put(147, "1.0"); Put(148, "0.0"); Put(149, "0.0");
    Put(100, "AcDbLayout"); Put(1, name); Put(70, "1"); Put(71, std::to_string(order));
    Put(10, "0.0"); Put(20, "0.0"); Put(11, "420.0"); Put(21, "297.0");
    Put(12, "0.0"); Put(22, "0.0"); Put(32, "0.0");
    Put(14, "0.0"); Put(24, "0.0"); Put(34, "0.0"); Put(15, "0.0"); Put(25, "0.0"); Put(35, "0.0");
    Put(146, "0.0"); Put(13, "0.0"); Put(23, "0.0"); Put(33, "0.0");
    Put(16, "1.0"); Put(26, "0.0"); Put(36, "0.0"); Put(17, "0.0"); Put(27, "1.0"); Put(37, "0.0");
    Put(76, "0"); Put(330, HandleText(block.handle()));
  }
  // Erased records are left out, so that the counts in the STYLE and BLOCK_RECORD heads cover the
  // living ones.
  std::vector<AcDbObjectId> RecordIds(AcDbObjectId tableId) {
    std::vector<AcDbObjectId> ids;
    AcDbSymbolTable* table = nullptr;
    if (acdbOpenObject(table, tableId, AcDb::kForRead) != Acad::eOk) return ids;
    for (AcDbObjectId id : table->recordIds()) {
      if (!id.isErased()) ids.push_back(id);
    }
    table->close();
    return ids;
  }

  AcDbDatabase& m_db;
  // Null until New is first called.
  AcDbHandle m_next;
  std::string m_out;
};

// Gives a database no file was read into the image of a new R2018 drawing, set up as the
// reader sets up a file's, so that the writer lays the database over it.
FileAttachment* AttachNewDrawing(AcDbDatabase& db, std::string* error) {
  std::string text = Skeleton(db).Build();
  std::optional<Image> image = Image::Parse(std::move(text), "new drawing", error);
  if (!image) return nullptr;
  auto attachment = std::make_unique<FileAttachment>(std::move(*image), TextCodec(CP_UTF8));
  FileAttachment& file = *attachment;
  // Must agree with what Skeleton writes: its objects have handles and subclass markers, so the
  // additions get them too.
  file.m_handles = true;
  file.m_markers = true;
  const Image& img = file.m_image;
  Names names(db);
  AcDbObjectId block;
  for (const Object& object : img.Objects()) {
    Fields fields(img, object.first, object.end);
    if (object.type() == "BLOCK") {
      std::optional<std::size_t> name = fields.Find(2);
      block = name ? names.Block(file.m_codec.Decode(img.Value(*name))) : AcDbObjectId();
    } else if (object.type() == "ENDBLK" && !block.isNull() && block != db.modelSpaceId() && block != db.paperSpaceId()) {
      file.m_insertAt[block] = object.first;
    } else if (object.type() == "ENDTAB") {
      // The table an ENDTAB ends is named by the TABLE head before it.
      std::size_t k = static_cast<std::size_t>(&object - img.Objects().data());
      while (k > 0 && img.Objects()[k].type() != "TABLE") --k;
      // k is the ENDTAB's index, found from a pointer difference within the vector and walked back
      // to the nearest TABLE object.
      Fields head(img, img.Objects()[k].first, img.Objects()[k].end);
      std::optional<std::size_t> name = head.Find(2);
      if (name && img.TrimmedValue(*name) == "LAYER") file.m_newLayersAt = object.first;
      if (name && img.TrimmedValue(*name) == "BLOCK_RECORD") file.m_newBlockRecordsAt = object.first;
    }
  }
  SetBlockPlaces(file);
  // The frame holds every block record there is now.
  AcDbBlockTable* blocks = nullptr;
  if (db.getBlockTable(blocks, AcDb::kForRead) == Acad::eOk) {
    std::vector<AcDbObjectId> ids = blocks->recordIds();
    blocks->close();
    for (AcDbObjectId id : ids) {
      AcDbObject* object = nullptr;
      if (acdbOpenAcDbObject(object, id, AcDb::kForWrite) != Acad::eOk) continue;
      // An empty record only gives the block record a nonzero number: Edits then writes no second
      // BLOCK for it, while its entities, still at 0, are written as new.
      file.m_records.push_back(Record{0, 0, 0, AcDbObjectId()});
      object->setFileRecord(static_cast<Adesk::UInt32>(file.m_records.size()));
      object->close();
    }
  }
  // The header holds the database's values already; only later changes are rewritten.
  file.m_clayer = db.clayer();
  file.m_textstyle = db.textstyle();
  file.m_textsize = db.textsize();
  file.m_tilemode = db.tilemode();
  file.m_handseed = db.handseed();
  // Taken before the move; the object stays where it is, now owned by the database, so the pointer
  // remains good.
  FileAttachment* attached = attachment.get();
  // m_unchangedAt is left unset, so each write goes through Edits, which adds the layers and
  // entities the frame lacks. Once attached, the frame is reused by later writes and not built
  // again.
  db.setFileAttachment(std::move(attachment));
  return attached;
}

}  // namespace

bool WriteDrawing(AcDbDatabase& db, const ByteSink& sink, std::string* error) {
  // What the writer notes in the database (file records, handles of new blocks' ends) is
  // the file's, not a change to undo.
  const cad::db::UndoPause pause;
  // Null when there is no attachment or one of another class; both lead to a generated frame.
  auto* file = dynamic_cast<FileAttachment*>(db.fileAttachment());
  if (file == nullptr) file = AttachNewDrawing(db, error);
  if (file == nullptr) return false;
  std::vector<Splice> splices;
  // An unset count differs from any value. A write leaves the image as it was, so a changed
  // drawing has its edits worked out afresh on each save from the same starting text; with no
  // splices the image goes out as read.
  if (file->m_unchangedAt != db.changeCount()) splices = Edits(db, *file);
  if (!WriteImage(file->m_image, splices, sink)) {
    if (error != nullptr) *error = "the drawing could not be written";
    return false;
  }
  return true;
}

bool SaveDrawing(AcDbDatabase& db, const std::string& path, std::string* error) {
  std::string why;
  bool ok = SaveFileSafely(path, [&](const ByteSink& sink) { return WriteDrawing(db, sink, &why); }, error);
  // The writer's own reason, caught in why, is added in brackets unless the message from
  // SaveFileSafely contains it already.
  if (!ok && error != nullptr && !why.empty() && error->find(why) == std::string::npos) *error += " (" + why + ")";
  return ok;
}

}  // namespace cad::dxf
