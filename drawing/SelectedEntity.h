// Value wrappers of selected drawing entities: single-line texts, lines, rebar dots and
// block references. A wrapper names its entity by object id and holds the few values the
// calculator and the tools work with. It never keeps the entity open: every operation
// opens it for one read or one write and closes it before returning. It does not own the
// entity and does not notice when it is erased; a later write then fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cad/sdk/Arx.h"
#include "common/TextList.h"

// The common part: the entity and its reference point, by which selections are ordered.
// Held by value only; there is no virtual destructor.
class CSelectedEntity {
 public:
  // Writes the wrapper's fields into m_id, opened for write as the kind's class. False,
  // with nothing changed, for a null id and for an entity that cannot be opened for write
  // (erased, on a locked layer, of another class). Prints nothing.
  virtual bool WriteBack() = 0;
  // Reads entity `id`, opened for read as the kind's class, and makes it the wrapped
  // entity. False for a null id, an entity of another class or one that cannot be opened;
  // then every field stays as it was. Prints nothing.
  virtual bool ReadFrom(AcDbObjectId id) = 0;

  // Null until a read succeeds.
  AcDbObjectId m_id;
  // World coordinates; what it is depends on the kind.
  AcGePoint3d m_position;

 protected:
  CSelectedEntity() = default;
  CSelectedEntity(const CSelectedEntity&) = default;
  CSelectedEntity& operator=(const CSelectedEntity&) = default;
  ~CSelectedEntity() = default;
};

// A single-line text (AcDbText). m_position is the insertion point when the horizontal
// justification is left (whatever the vertical one), otherwise the alignment point; a
// write sets the same point again.
class CDText final : public CSelectedEntity {
 public:
  CDText() = default;
  // Reads `id` as a text, taking the insertion point whatever the justification (the
  // point a new text copied from it starts at). Stays empty when the open fails. For a
  // text not justified left, m_position is then not the point WriteBack writes.
  explicit CDText(AcDbObjectId id);

  bool WriteBack() override;
  bool ReadFrom(AcDbObjectId id) override;
  // What ReadFrom reads, from `text`, which the caller has opened as entity `id` (and
  // closes): for reading many texts that are held open together.
  void ReadOpened(const AcDbText& text, AcDbObjectId id);
  // The point a read takes as m_position: the insertion point of a text justified left,
  // else its alignment point.
  static AcGePoint3d ReferencePoint(const AcDbText& text);
  // What WriteBack writes, into `text`, which the caller has opened for write (and
  // closes): `content` (narrow) as its string unless it is null, and `point` as the
  // m_position. `wide` is room for the conversion, which a caller writing many texts
  // passes again each time.
  static void WriteOpened(AcDbText& text, const std::string_view* content, const AcGePoint3d& point,
                          std::wstring& wide);

  // The content in the ANSI code page. A write sets the entity's string only when this
  // differs from what the last read gave, so that a write that only moves the text keeps
  // characters the code page lacks.
  std::string m_text;

 private:
  std::string m_readText;
};

// A line (AcDbLine). m_position is the midpoint, recomputed by every read and write.
class CLine final : public CSelectedEntity {
 public:
  bool WriteBack() override;
  bool ReadFrom(AcDbObjectId id) override;

  AcGePoint3d m_start;
  AcGePoint3d m_end;
};

// A rebar dot: a closed lightweight polyline of two vertices with bulges. m_position is
// the centre of the arc of its first segment, m_radius that arc's radius (the centre line)
// and m_width the first segment's start width. Drawn, the dot is 2r + w across outside and
// 2r - w inside.
class CDot final : public CSelectedEntity {
 public:
  // False for a polyline that is not a dot (see IsDot), which is left closed.
  bool ReadFrom(AcDbObjectId id) override;
  // Rebuilds the polyline as two half circles of centre m_position and radius m_radius,
  // first vertex on the left (in the polyline's own plane), constant width m_width, closed.
  // Elevation, normal, layer and the other properties stay.
  bool WriteBack() override;

  double m_radius = 0.0;
  double m_width = 0.0;
};

// Whether the polyline passes the dot test: two vertices, closed, with bulges.
bool IsDot(const AcDbPolyline& polyline);

// A block reference (AcDbBlockReference). m_position is the insertion point; a write moves
// it and leaves rotation, scale and attributes alone.
class CBlock final : public CSelectedEntity {
 public:
  bool WriteBack() override;
  bool ReadFrom(AcDbObjectId id) override;
};

// Sequences of wrappers, held by value, as the selection routines return them.
typedef std::vector<CDText> CDTextArray;
typedef std::vector<CLine> CLineArray;
typedef std::vector<CDot> CDotArray;
typedef std::vector<CBlock> CBlockArray;

// Texts read as CDText reads them, held compactly: member k is the text m_ids[k], with the
// x and y of its m_position in m_points[k] and its m_text in m_texts.At(k). A million
// texts take 40 bytes each here, where wrappers take more than twice that.
struct CTextColumn {
  std::vector<AcDbObjectId> m_ids;
  std::vector<AcGePoint2d> m_points;
  CTextList m_texts;
};
