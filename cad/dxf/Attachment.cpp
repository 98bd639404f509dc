/*
 * Ties a loaded database to the image of its DXF file and turns that image's groups into numbers,
 * names and object ids. Fields lists the groups of an object, ValueReader turns their values into
 * numbers through ParseReal and ParseInteger, and Names turns layer, style and block names into
 * records of the database. SetPlaces scans the image's sections for the points where new objects
 * are to be inserted. Names depends on call order: LearnTables has to run before Freeze or
 * KnownOnly, because afterwards a name not yet looked up is no longer remembered.
 */
#include "cad/dxf/Attachment.h"

#include <charconv>
#include <cmath>

#include "cad/dxf/DrawingFile.h"
#include "cad/sdk/AcDbSymbolTable.h"

namespace cad::dxf {

// m_owners starts with a null id, so back() is valid on the first call and a null owner gets index
// 0. With owners {null, A}, a record for B appends B and gets index 2; a later one for A finds
// index 1 in the map.
Adesk::UInt32 FileAttachment::AddRecord(std::size_t first, std::size_t headEnd, std::size_t end,
                                        AcDbObjectId owner, std::uint32_t string) {
  // Entities come in runs of one block record: the last owner is the likely one.
  std::uint32_t index = 0;
  if (owner == m_owners.back()) {
    index = static_cast<std::uint32_t>(m_owners.size() - 1);
  } else if (!owner.isNull()) {
    // The size before the push is the index the owner is about to take. If the owner is already in
    // the map, try_emplace leaves its old index alone.
    const auto [at, added] =
        m_ownerIndex.try_emplace(owner, static_cast<std::uint32_t>(m_owners.size()));
    if (added) m_owners.push_back(owner);
    index = at->second;
  }
  m_records.push_back(Record{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(headEnd),
                             static_cast<std::uint32_t>(end), index, string});
  // The size after the push is the 1-based number RecordOf expects, which keeps 0 free to mean no
  // file record.
  return static_cast<Adesk::UInt32>(m_records.size());
}

// Where a section occurs more than once, the last one wins, except that the fallback for blocks
// uses the first ENTITIES section. The results are group indices and hold only for the image as it
// now stands.
void SetPlaces(FileAttachment& file) {
  const Image& image = file.m_image;
  const auto& sections = image.Sections();
  std::string_view table;
  for (const Section& section : sections) {
    if (section.name != "TABLES") continue;
    for (const Object& object : image.ObjectsIn(section)) {
      if (image.Type(object) == "TABLE") {
        // A TABLE without a name clears the previous one, so that its ENDTAB is not taken for the
        // end of the table before it.
        std::optional<std::size_t> name = Fields(image, object.first, object.end).Find(2);
        table = name ? image.TrimmedValue(*name) : std::string_view();
      } else if (image.Type(object) == "ENDTAB") {
        if (table == "LAYER") file.m_newLayersAt = object.first;
        if (table == "BLOCK_RECORD") file.m_newBlockRecordsAt = object.first;
      }
    }
  }
  std::optional<std::size_t> firstEntities;
  for (const Section& section : sections) {
    if (section.name == "BLOCKS") file.m_newBlocksAt = section.end - 1;
    if (section.name == "ENTITIES") {
      file.m_entitiesEnd = section.end - 1;
      if (!firstEntities) firstEntities = section.first;
    }
  }
  const std::size_t count = image.GroupCount();
  const bool endsWithEof = image.Code(count - 1) == 0 && image.TrimmedValue(count - 1) == "EOF";
  // Without an ENTITIES section, 100 groups ending in EOF give 99, just before the EOF, and 100
  // groups without an EOF give 100, the very end.
  file.m_layoutAt = file.m_entitiesEnd ? *file.m_entitiesEnd : endsWithEof ? count - 1 : count;
  file.m_blocksAt = file.m_newBlocksAt ? *file.m_newBlocksAt
                    : firstEntities    ? *firstEntities
                                       : file.m_layoutAt;
}

void NoteHeaderValues(FileAttachment& file, const AcDbDatabase& db) {
  file.m_clayer = db.clayer();
  file.m_textstyle = db.textstyle();
  file.m_textsize = db.textsize();
  file.m_tilemode = db.tilemode();
  file.m_handseed = db.handseed();
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

namespace {

// Nearly every real in a drawing is plain digits with a point ("12.500000"). When the
// digits fit in 53 bits, both they and the power of ten are exact doubles, so one
// division gives the correctly rounded value, the one from_chars gives. Anything else is
// left to from_chars.
std::optional<double> ParsePlainDecimal(std::string_view text) {
  // Nineteen nines are still below 2^64, so the sum in digits cannot overflow. At least one digit
  // stands before the point, so fraction is at most 18, the last index of the table.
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
  // Spellings such as ".5", and "5." further down, are not judged here: an empty result only
  // passes them on to from_chars.
  if (whole == 0) return std::nullopt;
  std::size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && whole + fraction < kMostDigits;
         ++i, ++fraction) {
      digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (fraction == 0) return std::nullopt;
  }
  // A twentieth digit, an exponent or any stray character leaves i short of the end, so this one
  // test turns them all away.
  if (i != text.size() || digits > (std::uint64_t{1} << 53)) return std::nullopt;
  // "12.500000" gives digits 12500000 and fraction 6, and dividing by 1e6 gives 12.5. The sign is
  // applied to the double, not the integer, so "-0.0" keeps its negative zero.
  const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
  return negative ? -value : value;
}

}  // namespace

std::optional<double> ParseReal(std::string_view text) {
  text = TrimBlanks(text);
  if (std::optional<double> plain = ParsePlainDecimal(text)) return plain;
  // from_chars does not accept a leading '+', so it is taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "12abc" is refused. The finite test is needed because
  // from_chars accepts "inf" and "nan".
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<long long> ParseInteger(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string FormatReal(double value) {
  char text[40];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  std::string out(text, end);
  // A whole number comes out of to_chars bare, so "1" becomes "1.0". An exponent as in "1e+20"
  // already marks a real, and the 'n' in the set leaves "inf" and "nan" as they are.
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

std::string FormatInteger(long long value) { return std::to_string(value); }

std::string HandleText(AcDbHandle handle) { return FormatHandle(handle.value()); }

bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i] >= L'a' && a[i] <= L'z' ? a[i] - 32 : a[i];
    wchar_t y = b[i] >= L'a' && b[i] <= L'z' ? b[i] - 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

// Starts after the object's "0" group, so Groups() does not include the type. Indices from an
// earlier object are dropped, as is its noted string.
void Fields::Reset(std::size_t first, std::size_t end) {
  m_groups.clear();
  m_string = kNone;
  const Image& image = m_image;
  int depth = 0;
  for (std::size_t i = first + 1; i < end; ++i) {
    int code = image.Code(i);
    if (code >= 1000) break;
    if (code == 102) {
      std::string_view v = image.TrimmedValue(i);
      // A 102 group opens an application group when its value starts with '{' and otherwise closes
      // one. The clamp below keeps a stray closer from making depth negative, which would let the
      // contents of the next application group through.
      depth += !v.empty() && v.front() == '{' ? 1 : -1;
      if (depth < 0) depth = 0;
      continue;
    }
    if (depth > 0) continue;
    if (code == 1 && m_string == kNone) m_string = i;
    m_groups.push_back(i);
  }
}

std::uint32_t StringPlace(std::string_view type, const Fields& fields) {
  if (type != "TEXT") return 0;
  const std::optional<std::size_t> g = fields.FindString();
  // 0 can stand for "none" because the object's own type group comes before its string, so no
  // string begins at byte 0.
  return g ? static_cast<std::uint32_t>(fields.Source().GroupBegin(*g)) : 0;
}

// After a failure the result is 0.0 and reading can go on; the caller learns of it from Failed().
double ValueReader::Real(std::size_t i) {
  std::optional<double> v = ParseReal(m_image.Value(i));
  if (!v) Fail(i, "is not a number");
  return v.value_or(0.0);
}

long long ValueReader::Integer(std::size_t i) {
  std::optional<long long> v = ParseInteger(m_image.Value(i));
  if (!v) {
    // Some programs write integers as reals ("1.0").
    std::optional<double> r = ParseReal(m_image.Value(i));
    // "70.0" stops ParseInteger at the point, reads as the real 70.0 and gives 70, while "1.5"
    // fails. Below 1e15 whole doubles are exact and the cast stays in the range of long long.
    if (r && *r == std::floor(*r) && std::fabs(*r) < 1e15) return static_cast<long long>(*r);
    Fail(i, "is not an integer");
  }
  return v.value_or(0);
}

void ValueReader::Fail(std::size_t i, const char* what) {
  // Only the first failure is kept, so FailedGroup and What describe the same group.
  if (m_failed) return;
  m_failed = true;
  m_failedGroup = i;
  m_what = "value of group " + std::to_string(m_image.Code(i)) + " " + what;
}

AcDbObjectId Names::Layer(std::string_view raw, const TextCodec& codec) {
  // Entities come in runs on one layer; the last answer is kept apart from the map.
  if (!m_lastLayer.isNull() && raw == m_lastRaw) return m_lastLayer;
  m_lastRaw.assign(raw);
  m_lastLayer = FindLayer(raw, codec);
  return m_lastLayer;
}

// The order of the tests matters: known names are answered in every mode, and the known-only test
// comes before any use of m_db, which a copy on another thread must not touch. Answers given while
// frozen are not added to the map.
AcDbObjectId Names::FindLayer(std::string_view raw, const TextCodec& codec) {
  if (auto it = m_layers.find(std::string(raw)); it != m_layers.end()) return it->second;
  if (m_knownOnly) return AcDbObjectId();
  if (m_frozen) return m_db.layerZeroId();
  std::wstring name = codec.Decode(TrimBlanks(raw));
  AcDbObjectId id = FindOrAddRecord<AcDbLayerTable, AcDbLayerTableRecord>(m_db, name);
  // The id is null for an empty name, or when the record could not be made; both fall back to the
  // current layer.
  if (id.isNull()) id = m_db.clayer();
  m_layers.emplace(std::string(raw), id);
  return id;
}

AcDbObjectId Names::Style(const std::wstring& name) {
  if (auto it = m_styles.find(name); it != m_styles.end()) return it->second;
  if (m_frozen || m_knownOnly) return AcDbObjectId();
  AcDbObjectId id = FindOrAddRecord<AcDbTextStyleTable, AcDbTextStyleTableRecord>(m_db, name);
  // A null id is stored too, so a name for which no record could be made is not tried again.
  m_styles.emplace(name, id);
  return id;
}

AcDbObjectId Names::Style(std::string_view raw, const TextCodec& codec) {
  // Texts come in runs in one style, as entities do on one layer.
  if (m_styleKnown && raw == m_lastStyleRaw) return m_lastStyle;
  m_lastStyle = Style(codec.Decode(raw));
  m_lastStyleRaw.assign(raw);
  m_styleKnown = true;
  return m_lastStyle;
}

namespace {

template <typename Table>
std::vector<std::wstring> RecordNames(AcDbDatabase& db) {
  Table* table = nullptr;
  if (db.getSymbolTable(table, AcDb::kForRead) != Acad::eOk) return {};
  const std::vector<AcDbObjectId> ids = table->recordIds();
  // The ids are copied and the table closed before RecordName opens the records one by one.
  table->close();
  std::vector<std::wstring> names;
  for (AcDbObjectId id : ids) names.push_back(RecordName(id));
  return names;
}

}  // namespace

void Names::LearnTables(const TextCodec& codec) {
  for (const std::wstring& name : RecordNames<AcDbLayerTable>(m_db)) {
    const std::string raw = codec.Encode(name);
    // A name its spelling does not give back would be looked up as another: left out.
    if (!name.empty() && codec.Decode(TrimBlanks(raw)) == name) Layer(raw, codec);
  }
  // Styles are remembered by decoded name, so they need no check of their spelling.
  for (const std::wstring& name : RecordNames<AcDbTextStyleTable>(m_db)) {
    if (!name.empty()) Style(name);
  }
}

// Answers are not remembered, so a known-only copy gives null for every block. Freeze has no
// effect here, as the lookup adds nothing.
AcDbObjectId Names::Block(const std::wstring& name) {
  AcDbObjectId id;
  if (m_knownOnly) return id;
  AcDbBlockTable* table = nullptr;
  if (m_db.getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
    table->getAt(name.c_str(), id);
    table->close();
  }
  return id;
}

std::wstring RecordName(AcDbObjectId id) {
  AcDbObject* object = nullptr;
  std::wstring name;
  if (acdbOpenAcDbObject(object, id, AcDb::kForRead) == Acad::eOk) {
    if (auto* record = AcDbSymbolTableRecord::cast(object)) name = record->name();
    object->close();
  }
  return name;
}

std::string DrawingVersion(const AcDbDatabase& db) {
  // The cast gives null both when there is no attachment and when it is of another kind.
  auto* file = dynamic_cast<const FileAttachment*>(db.fileAttachment());
  if (file == nullptr) return "AC1032";
  return file->m_image.Version().empty() ? "AC1009" : std::string(file->m_image.Version());
}

UINT DrawingCodePage(const AcDbDatabase& db) {
  auto* file = dynamic_cast<const FileAttachment*>(db.fileAttachment());
  if (file == nullptr) return GetACP();
  std::optional<std::size_t> g = file->m_image.FindHeaderValue("$DWGCODEPAGE");
  std::optional<UINT> named = g ? CodePageFromName(file->m_image.TrimmedValue(*g)) : std::nullopt;
  // A missing name, an unknown one and UTF-8 all end in the system's code page.
  return named && *named != CP_UTF8 ? *named : GetACP();
}

std::string DrawingCodePageName(const AcDbDatabase& db) {
  auto* file = dynamic_cast<const FileAttachment*>(db.fileAttachment());
  if (file == nullptr) return kNewDrawingCodePage;
  if (std::optional<std::size_t> g = file->m_image.FindHeaderValue("$DWGCODEPAGE")) {
    // The file's own spelling is returned even if CodePageFromName does not know it. Without one,
    // the codec's page is spelled out, 936 as "ANSI_936".
    return std::string(file->m_image.TrimmedValue(*g));
  }
  return "ANSI_" + std::to_string(file->m_codec.CodePage());
}

}  // namespace cad::dxf
