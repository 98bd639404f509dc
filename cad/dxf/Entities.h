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
struct GroupOut {
  int segment;
  int code;
  std::string value;
};

// Spells texts in the file's encoding (UTF-8 for a drawing no file was read into).
class Speller {
 public:
  explicit Speller(const FileAttachment* file) : m_file(file) {}
  std::string Text(const std::wstring& text) const {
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
  // Appends the groups of the class's own properties in which after differs from before
  // (which may be of another class); with before null, every one a new entity needs.
  void (*spell)(const AcDbEntity* before, const AcDbEntity* after, const Speller& s,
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

// Appends the groups of an entity of a modelled class in which after differs from
// before; before null spells it whole.
void SpellEntity(const AcDbEntity* before, const AcDbEntity* after, const Speller& s,
                 std::vector<GroupOut>& out);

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
void SpellPoint(std::vector<GroupOut>& out, int segment, int base, const AcGePoint3d& p);
// The normal's groups (210, 220, 230) in segment 2 when it differs from before's.
void SpellNormal(std::vector<GroupOut>& out, const AcGeVector3d& before, const AcGeVector3d& after);
bool SamePoint(const AcGePoint3d& a, const AcGePoint3d& b);
bool SameVector(const AcGeVector3d& a, const AcGeVector3d& b);

extern const EntityKind kTextKind;
extern const EntityKind kLineKind;
extern const EntityKind kPolylineKind;
extern const EntityKind kReferenceKind;

}  // namespace cad::dxf
