// The entity types the database models as classes of their own (TEXT, LINE, LWPOLYLINE,
// INSERT): each type's reading and spelling of its groups, side by side in a file of its
// own, picked from one table by type. Internal to cad/dxf.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/Attachment.h"
#include "cad/sdk/AcDbEntity.h"

namespace cad::dxf {

// Where a reader of an entity takes its groups and their values from.
struct GroupSource {
  const Fields& fields;
  ValueReader& values;
  Names& names;
  const Image& image;
  const TextCodec& codec;
};

// A property spelled as a group, in the subclass segment it belongs to (0: before the
// first subclass marker, 1: AcDbEntity, 2: the class's own, 3: its second marker's).
// With defaulted, the value is what an object without the group has: one that lacks it
// needs none. A number also gives the property's value and the unit the reader scales the
// group's value by, so that a group the file spells otherwise but reads as the same value
// is kept (0: no number).
struct GroupOut {
  int segment;
  int code;
  std::string value;
  bool defaulted;
  double number = 0;
  double unit = 0;
};

// Which properties a speller spells: of an entity the file has, those the entity noted
// as changed (AcDbEntity::hostChangedProperties); of a new one, every one a CAD program
// needs or that is not at its default.
class Changes {
 public:
  static Changes Noted(const AcDbEntity* entity) {
    return Changes(entity->hostChangedProperties(), false);
  }
  static Changes All() { return Changes(0, true); }
  // Whether to spell the properties of bit; needed says whether a new entity needs them.
  bool Spell(Adesk::UInt8 bit, bool needed) const { return m_whole ? needed : (m_bits & bit) != 0; }
  bool IsAll() const { return m_whole; }
  // Whether any property of bit may be spelled (before working out which are needed).
  bool Touches(Adesk::UInt8 bit) const { return m_whole || (m_bits & bit) != 0; }
  bool Any() const { return m_whole || m_bits != 0; }

 private:
  Changes(Adesk::UInt8 bits, bool whole) : m_bits(bits), m_whole(whole) {}
  Adesk::UInt8 m_bits;
  bool m_whole;
};

// Spells texts in the file's encoding (UTF-8 for a drawing no file was read into).
class Speller {
 public:
  explicit Speller(const FileAttachment* file) : m_file(file) {}
  std::string Text(std::wstring_view text) const {
    return m_file != nullptr ? m_file->m_codec.Encode(text) : TextCodec(CP_UTF8).Encode(text);
  }
  bool LineWeights() const { return m_file == nullptr || m_file->m_lineweights; }

 private:
  const FileAttachment* m_file;
};

struct EntityKind {
  const char* type;            // the value of its "0" group
  AcRxClass* (*desc)();        // the class that models it
  const char* subclass;        // the marker of its own segment
  const char* secondSubclass;  // the marker of segment 3, or null
  // Builds the entity of the object's own groups, common properties included; null when
  // they cannot make one (it is then read as an opaque entity).
  AcDbEntity* (*read)(const GroupSource& source);
  // Appends the groups of the class's own properties that changes picks.
  void (*spell)(const AcDbEntity* entity, const Changes& changes, const Speller& s,
                std::vector<GroupOut>& out);
  // For a type whose own groups are written whole when any of them changed (a run of
  // repeated groups that no single edit can address): whether code is one of them.
  // Null for the others.
  bool (*isOwnGroup)(int code);
};

// The kind of the modelled class entity is of, or null.
const EntityKind* KindOf(const AcDbEntity* entity);
// The kind of the DXF type, or null when the database does not model it.
const EntityKind* KindNamed(std::string_view type);

// Builds the entity of type from its own groups; null for types the database does not
// model as classes of their own (they become opaque entities).
AcDbEntity* ReadModelled(std::string_view type, const GroupSource& source);
// Reads the properties every entity has.
void ReadCommon(AcDbEntity* entity, const GroupSource& source);

// Appends the groups of an entity (of kind, KindOf(entity)) that changes picks: of a
// class the database does not model (kind null), those of the properties every entity has.
void SpellEntity(const AcDbEntity* entity, const EntityKind* kind, const Changes& changes,
                 const Speller& s, std::vector<GroupOut>& out);

// Helpers of the per-type readers and spellers.
struct Point {
  double x = 0, y = 0, z = 0;
  bool seen = false;
  AcGePoint3d ToPoint() const { return AcGePoint3d(x, y, z); }
  AcGeVector3d ToVector() const { return AcGeVector3d(x, y, z); }
};
// Whether code can be a coordinate of a point that ReadPoint reads (bases 10 to 19 and
// 210): most groups are not, and are passed over without a call per point.
inline bool MayBeCoordinate(int code) {
  return (code >= 10 && code <= 39) || (code >= 210 && code <= 239);
}
// Reads group i into p when code is one of the point's (base, base + 10, base + 20).
void ReadPoint(Point& p, int code, int base, std::size_t i, ValueReader& values);
// Reads group i into the point of base 10, of base 11 or the normal (210).
void ReadPoints(Point& first, Point& second, Point& normal, int code, std::size_t i,
                ValueReader& values);
// Reads the object's own groups into the points of base 10 and 11 and the normal (which
// is the Z axis unless a group says otherwise), handing every group to readGroup(code, i).
template <typename ReadGroup>
void ReadGroups(const GroupSource& source, Point& first, Point& second, Point& normal,
                const ReadGroup& readGroup) {
  normal.z = 1;
  for (std::size_t i : source.fields.Groups()) {
    int code = source.image.Code(i);
    ReadPoints(first, second, normal, code, i, source.values);
    readGroup(code, i);
  }
}
// A real's group (value in units of unit, as the reader reads it); defaulted when value
// is fallback.
void SpellReal(std::vector<GroupOut>& out, int segment, int code, double value, double fallback,
               double unit = 1);
void SpellInteger(std::vector<GroupOut>& out, int segment, int code, long long value,
                  long long fallback);
// The point's three groups (base, base + 10, base + 20); defaulted when the point may go.
void SpellPoint(std::vector<GroupOut>& out, int segment, int base, const AcGePoint3d& p,
                bool defaulted = false);
// The normal's groups (210, 220, 230) in segment 2: for a new entity only when it is not
// the Z axis.
void SpellNormal(std::vector<GroupOut>& out, const Changes& changes, Adesk::UInt8 bit,
                 const AcGeVector3d& normal);
bool SamePoint(const AcGePoint3d& a, const AcGePoint3d& b);
bool SameVector(const AcGeVector3d& a, const AcGeVector3d& b);

extern const EntityKind kTextKind;
extern const EntityKind kLineKind;
extern const EntityKind kPolylineKind;
extern const EntityKind kReferenceKind;

}  // namespace cad::dxf
