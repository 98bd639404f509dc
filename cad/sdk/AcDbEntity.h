// Entities: the drawable objects of a block record, with the properties every entity has,
// and the extents box that selection works with. Implemented in cad/db (library cad_db).
#pragma once

#include <utility>

#include "cad/sdk/AcDbObject.h"
#include "cad/sdk/AcGe.h"
#include "cad/sdk/AcGi.h"

namespace AcDb {
// Lineweights in hundredths of a millimetre, or one of the special values.
enum LineWeight : Adesk::Int16 {
  kLnWt000 = 0,
  kLnWtByLayer = -1,
  kLnWtByBlock = -2,
  kLnWtByLwDefault = -3,
};
enum Visibility { kInvisible = 1, kVisible = 0 };
}  // namespace AcDb

// An axis-aligned box in world coordinates. A new box is empty (min above max) until a point
// is added.
class AcDbExtents {
 public:
  AcDbExtents();
  AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max);
  AcGePoint3d minPoint() const { return m_min; }
  AcGePoint3d maxPoint() const { return m_max; }
  bool isEmpty() const { return m_min.x > m_max.x; }
  void set(const AcGePoint3d& min, const AcGePoint3d& max) {
    m_min = min;
    m_max = max;
  }
  void addPoint(const AcGePoint3d& p);
  void addExt(const AcDbExtents& ext);
  // Replaces the box by the box around its eight corners transformed by m.
  void transformBy(const AcGeMatrix3d& m);

 private:
  AcGePoint3d m_min;
  AcGePoint3d m_max;
};

// Color index 256 is ByLayer, 0 ByBlock, 1 to 255 the standard colours.
inline constexpr Adesk::UInt16 kColorByLayer = 256;
inline constexpr Adesk::UInt16 kColorByBlock = 0;

class AcDbEntity : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbEntity)
  ~AcDbEntity() override;

  AcDbObjectId blockId() const { return ownerId(); }

  // The layer: its name is empty while the entity has none (a new entity before
  // setDatabaseDefaults; appending gives it layer "0"). setLayer by name looks the name
  // up in the entity's database, or in the working database when the entity is in none:
  // eKeyNotFound when it has no such layer.
  const ACHAR* layer() const;
  AcDbObjectId layerId() const { return m_layerId; }
  Acad::ErrorStatus setLayer(const ACHAR* newVal);
  Acad::ErrorStatus setLayer(AcDbObjectId newVal);

  Adesk::UInt16 colorIndex() const { return m_colorIndex; }
  // 0 to 256; anything else is eInvalidInput.
  Acad::ErrorStatus setColorIndex(Adesk::UInt16 color);

  // The linetype by name ("ByLayer", "ByBlock", "Continuous" or a name the drawing's
  // linetype table holds, which the file layer keeps). Names are shared by all entities
  // of the process; once 65535 distinct names are in use a new one is eInvalidInput.
  const ACHAR* linetype() const;
  Acad::ErrorStatus setLinetype(const ACHAR* newVal);
  double linetypeScale() const { return m_linetypeScale; }
  // Positive values only; anything else is eInvalidInput.
  Acad::ErrorStatus setLinetypeScale(double newVal);
  AcDb::LineWeight lineWeight() const { return static_cast<AcDb::LineWeight>(m_lineWeight); }
  Acad::ErrorStatus setLineWeight(AcDb::LineWeight newVal);
  AcDb::Visibility visibility() const { return static_cast<AcDb::Visibility>(m_visibility); }
  Acad::ErrorStatus setVisibility(AcDb::Visibility newVal);

  // Copies layer, colour, linetype, linetype scale, lineweight and visibility from pEntity.
  Acad::ErrorStatus setPropertiesFrom(const AcDbEntity* pEntity, bool doSubents = true);
  // Sets the properties from the header of pDb (the entity's database, else the working
  // database, when null): current layer, colour ByLayer, linetype ByLayer, linetype scale
  // 1, lineweight ByLayer, visible; then the class's own defaults (subSetDatabaseDefaults).
  void setDatabaseDefaults(AcDbDatabase* pDb = nullptr);
  virtual void subSetDatabaseDefaults(AcDbDatabase* pDb);

  // The box around the entity in world coordinates; eInvalidExtents when it has none.
  // The rule of each class is stated in its header.
  virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;

  // Draws nothing by default; returns true.
  Adesk::Boolean worldDraw(AcGiWorldDraw* mode) override;

  // Host internals for the file layer: which properties changed since clearModified,
  // as bits. A setter sets its bit only when it changes the value; an undo copy carries
  // the bits with the contents, so an undo to the state as read clears them again. The
  // low three are the properties every entity has; each class names its own (the
  // k...Changed values of its header) among the upper five.
  enum : Adesk::UInt8 {
    kLayerChanged = 1,
    kColorChanged = 2,
    kLookChanged = 4,  // linetype, linetype scale, lineweight, visibility
  };
  Adesk::UInt8 hostChangedProperties() const { return m_changed; }
  void clearModified() override;
  // Host internals for undo: whether the properties above are those of other, exactly.
  bool hostSameProperties(const AcDbEntity& other) const;

 protected:
  AcDbEntity();
  // Marks the properties of bits changed (the setters' part).
  void noteChanged(Adesk::UInt8 bits) { m_changed |= bits; }
  // Exchanges the bits with those given (undo's compact records).
  void swapChangedProperties(Adesk::UInt8& bits) { std::swap(m_changed, bits); }

 private:
  AcDbObjectId m_layerId;
  double m_linetypeScale = 1.0;
  Adesk::UInt16 m_linetype = 0;  // index of the name in the process's linetype names
  Adesk::UInt16 m_colorIndex = kColorByLayer;
  Adesk::Int16 m_lineWeight = AcDb::kLnWtByLayer;
  Adesk::UInt8 m_visibility = AcDb::kVisible;
  Adesk::UInt8 m_changed = 0;  // in what would be padding: no entity grows

 protected:
  AcDbEntity(const AcDbEntity& other) = default;

 private:
  // Sets the properties every entity has, noting those that change.
  void setCommonProperties(AcDbObjectId layer, Adesk::UInt16 color, Adesk::UInt16 linetype,
                           double linetypeScale, Adesk::Int16 lineWeight, Adesk::UInt8 visibility);
};

// An entity with a length: lines and polylines.
class AcDbCurve : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbCurve)
  ~AcDbCurve() override;
  virtual bool isClosed() const { return false; }

 protected:
  AcDbCurve() = default;
  AcDbCurve(const AcDbCurve& other) = default;
};
