/*
 * Gives entities their shared display properties and the bounding box type they report. The
 * property setters keep one order: refuse bad input or an object not open for write, call
 * assertWriteEnabled, compare old with new to note a change, and only then store, so a refused
 * call leaves the entity as it was. A layer is held as an id that belongs to one database, while a
 * linetype is an index into a single process-wide table. That difference decides how each is
 * copied between databases.
 */
#include "cad/sdk/AcDbEntity.h"

#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cad/db/Stub.h"
#include "cad/sdk/AcDbDatabase.h"
#include "cad/sdk/AcDbSymbolTable.h"

namespace {

// Linetype names are few and shared by many entities: each entity holds the index of its
// name here. Index 0 is "ByLayer".
class LinetypeNames {
 public:
  static LinetypeNames& Instance() {
    static LinetypeNames s_names;
    return s_names;
  }
  // The index of the name, added when new; false when the table is full.
  bool Find(const std::wstring& name, Adesk::UInt16& index) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto it = m_index.find(name); it != m_index.end()) {
      index = it->second;
      return true;
    }
    // Indexes are 16 bits wide, so the table holds 65536 names, numbered 0 to 65535. Once it is
    // full a new name is refused, because the cast below would wrap its index to 0. Names already
    // stored are still found, since the lookup comes first.
    if (m_names.size() > 0xFFFF) return false;
    index = static_cast<Adesk::UInt16>(m_names.size());
    m_names.push_back(name);
    m_index.emplace(name, index);
    return true;
  }
  // The reference outlives the lock. That works because names are only appended, and push_back on
  // a deque leaves references to its elements valid. The index must be one that Find gave out.
  const std::wstring& Name(Adesk::UInt16 index) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_names[index];
  }

 private:
  // The first name added gets index 0. setDatabaseDefaults passes a literal 0 as the linetype and
  // depends on this.
  LinetypeNames() {
    Adesk::UInt16 byLayer = 0;
    Find(L"ByLayer", byLayer);
  }
  std::mutex m_mutex;
  std::deque<std::wstring> m_names;  // a deque keeps every name where it was put
  std::unordered_map<std::wstring, Adesk::UInt16> m_index;
};

// The caller's choice wins, then the database the object lives in, then the working database. Both
// callers test the result for null.
AcDbDatabase* DatabaseFor(const AcDbObject* obj, AcDbDatabase* given) {
  if (given != nullptr) return given;
  if (AcDbDatabase* db = obj->database()) return db;
  return acdbHostApplicationServices()->workingDatabase();
}

}  // namespace

// An empty box is inside out, so the first point replaces both corners: x = 5 is below the largest
// double and above the lowest one, and m_min.x and m_max.x both become 5. The upper corner needs
// lowest(), since min() is the smallest positive normal double.
AcDbExtents::AcDbExtents()
    : m_min(std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::max()),
      m_max(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
            std::numeric_limits<double>::lowest()) {}

AcDbExtents::AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max) : m_min(min), m_max(max) {}

// The minimum and maximum tests are not joined by else, because the first point put into an empty
// box has to set both.
void AcDbExtents::addPoint(const AcGePoint3d& p) {
  if (p.x < m_min.x) m_min.x = p.x;
  if (p.y < m_min.y) m_min.y = p.y;
  if (p.z < m_min.z) m_min.z = p.z;
  if (p.x > m_max.x) m_max.x = p.x;
  if (p.y > m_max.y) m_max.y = p.y;
  if (p.z > m_max.z) m_max.z = p.z;
}

void AcDbExtents::addExt(const AcDbExtents& ext) {
  // The corners of an empty box are the extreme doubles, and adding them as points would stretch
  // this box over the whole number range.
  if (ext.isEmpty()) return;
  addPoint(ext.m_min);
  addPoint(ext.m_max);
}

void AcDbExtents::transformBy(const AcGeMatrix3d& m) {
  if (isEmpty()) return;
  const AcGePoint3d lo = m_min;
  const AcGePoint3d hi = m_max;
  *this = AcDbExtents();
  // Bits 0, 1 and 2 of corner choose high or low x, y and z: corner 5 is binary 101 and gives
  // (hi.x, lo.y, hi.z). A rotation can make any of the eight the new extreme. The result encloses
  // the turned box, so it may be loose: a square from -1 to 1 turned by 45 degrees reaches about
  // 1.414.
  for (int corner = 0; corner < 8; ++corner) {
    addPoint(m * AcGePoint3d((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y,
                             (corner & 4) ? hi.z : lo.z));
  }
}

CAD_DB_DEFINE_CLASS(AcDbEntity, AcDbObject, L"")
CAD_DB_DEFINE_CLASS(AcDbCurve, AcDbEntity, L"")

AcDbEntity::AcDbEntity() = default;
AcDbEntity::~AcDbEntity() = default;

bool AcDbEntity::hostSameProperties(const AcDbEntity& other) const {
  return m_layerId == other.m_layerId &&
         cad::db::SameBits(m_linetypeScale, other.m_linetypeScale) &&
         m_linetype == other.m_linetype && m_colorIndex == other.m_colorIndex &&
         m_lineWeight == other.m_lineWeight && m_visibility == other.m_visibility;
}
AcDbCurve::~AcDbCurve() = default;

const ACHAR* AcDbEntity::layer() const {
  const auto* rec = cad::db::PeekAs<AcDbLayerTableRecord>(m_layerId);
  return rec != nullptr ? rec->name().c_str() : L"";
}

Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* newVal) {
  if (newVal == nullptr) return Acad::eInvalidInput;
  AcDbDatabase* db = DatabaseFor(this, nullptr);
  if (db == nullptr) return Acad::eNotInDatabase;
  const auto* table = cad::db::PeekAs<AcDbSymbolTable>(db->layerTableId());
  const AcDbObjectId id = table != nullptr ? table->hostFind(newVal) : AcDbObjectId();
  if (id.isNull()) return Acad::eKeyNotFound;
  return setLayer(id);
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId newVal) {
  if (newVal.isNull() || newVal.objectClass() != AcDbLayerTableRecord::desc()) {
    return Acad::eInvalidInput;
  }
  // An entity that is not yet in a database has nothing to compare with, so it accepts a layer id
  // from any database.
  if (database() != nullptr && newVal.database() != database()) return Acad::eWrongDatabase;
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) return es;
  assertWriteEnabled();
  if (m_layerId != newVal) noteChanged(kLayerChanged);
  m_layerId = newVal;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(Adesk::UInt16 color) {
  if (color > kColorByLayer) return Acad::eInvalidInput;
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) return es;
  assertWriteEnabled();
  if (m_colorIndex != color) noteChanged(kColorChanged);
  m_colorIndex = color;
  return Acad::eOk;
}

const ACHAR* AcDbEntity::linetype() const {
  return LinetypeNames::Instance().Name(m_linetype).c_str();
}

Acad::ErrorStatus AcDbEntity::setLinetype(const ACHAR* newVal) {
  if (newVal == nullptr || *newVal == 0) return Acad::eInvalidInput;
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) return es;
  Adesk::UInt16 index = 0;
  // The write check comes before this lookup because Find adds unknown names, and a refused call
  // should not use up an index.
  if (!LinetypeNames::Instance().Find(newVal, index)) return Acad::eInvalidInput;
  assertWriteEnabled();
  if (m_linetype != index) noteChanged(kLookChanged);
  m_linetype = index;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetypeScale(double newVal) {
  // Written as a negated comparison so that NaN is refused along with zero and negative scales.
  if (!(newVal > 0.0) || !std::isfinite(newVal)) return Acad::eInvalidInput;
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) return es;
  assertWriteEnabled();
  if (m_linetypeScale != newVal) noteChanged(kLookChanged);
  m_linetypeScale = newVal;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLineWeight(AcDb::LineWeight newVal) {
  if (newVal < AcDb::kLnWtByLwDefault || newVal > 211) return Acad::eInvalidInput;
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) return es;
  assertWriteEnabled();
  if (m_lineWeight != newVal) noteChanged(kLookChanged);
  m_lineWeight = newVal;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility newVal) {
  if (newVal != AcDb::kVisible && newVal != AcDb::kInvisible) return Acad::eInvalidInput;
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) return es;
  assertWriteEnabled();
  if (visibility() != newVal) noteChanged(kLookChanged);
  m_visibility = static_cast<Adesk::UInt8>(newVal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setPropertiesFrom(const AcDbEntity* pEntity, bool) {
  if (pEntity == nullptr) return Acad::eNullEntityPointer;
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) return es;
  AcDbObjectId layer = pEntity->m_layerId;
  // Into another database the layer goes by name; it stays as it was when that database
  // has no such layer.
  if (database() != nullptr && !layer.isNull() && layer.database() != database()) {
    const auto* table = cad::db::PeekAs<AcDbSymbolTable>(database()->layerTableId());
    layer = table != nullptr ? table->hostFind(pEntity->layer()) : AcDbObjectId();
    if (layer.isNull()) layer = m_layerId;
  }
  assertWriteEnabled();
  // The linetype index can be copied as it is, even from another database, because the name table
  // is shared by the whole process.
  setCommonProperties(layer, pEntity->m_colorIndex, pEntity->m_linetype, pEntity->m_linetypeScale,
                      pEntity->m_lineWeight, pEntity->m_visibility);
  return Acad::eOk;
}

void AcDbEntity::setDatabaseDefaults(AcDbDatabase* pDb) {
  if (!isWriteEnabled()) return;
  AcDbDatabase* db = DatabaseFor(this, pDb);
  assertWriteEnabled();
  // The current layer is used only if it belongs to the entity's own database, or if the entity
  // has none yet. Otherwise the entity keeps its layer, as setLayer would refuse an id from
  // another database too.
  const bool ownLayer = db != nullptr && (database() == nullptr || database() == db);
  setCommonProperties(ownLayer ? db->clayer() : m_layerId, kColorByLayer, 0,
                      db != nullptr ? db->celtscale() : 1.0, AcDb::kLnWtByLayer, AcDb::kVisible);
  // The hook runs last, so what a subclass sets here is not overwritten by the common defaults. It
  // may receive null.
  subSetDatabaseDefaults(db);
}

// Callers must have checked write access and called assertWriteEnabled. All comparisons come
// before the first assignment, and the four look properties share one change note.
void AcDbEntity::setCommonProperties(AcDbObjectId layer, Adesk::UInt16 color,
                                     Adesk::UInt16 linetype, double linetypeScale,
                                     Adesk::Int16 lineWeight, Adesk::UInt8 visibility) {
  if (m_layerId != layer) noteChanged(kLayerChanged);
  if (m_colorIndex != color) noteChanged(kColorChanged);
  if (m_linetype != linetype || m_linetypeScale != linetypeScale || m_lineWeight != lineWeight ||
      m_visibility != visibility) {
    noteChanged(kLookChanged);
  }
  m_layerId = layer;
  m_colorIndex = color;
  m_linetype = linetype;
  m_linetypeScale = linetypeScale;
  m_lineWeight = lineWeight;
  m_visibility = visibility;
}

void AcDbEntity::clearModified() {
  AcDbObject::clearModified();
  m_changed = 0;
}

void AcDbEntity::subSetDatabaseDefaults(AcDbDatabase*) {}

// There is no geometry at this level, so a subclass without its own version reports an error and
// leaves the argument untouched.
Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }

Adesk::Boolean AcDbEntity::worldDraw(AcGiWorldDraw*) { return Adesk::kTrue; }
