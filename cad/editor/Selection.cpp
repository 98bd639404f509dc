/*
 * Builds selection sets from the current space and hands them out as numbered names. acedSSGet
 * parses the type filter, checks the space, gathers entities by mode or through the prompt loop,
 * then stores the result in g_sets and remembers it as the previous selection. The SelectXxx
 * functions find candidates, by spatial index or by walking the entity list, and a Selection
 * merges them in order without duplicates. Length, name and free calls find the set again through
 * its number and tag, and a set lives until acedSSFree.
 */
#include "cad/editor/Selection.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cad/db/SpatialIndex.h"
#include "cad/editor/Console.h"
#include "cad/editor/InputParser.h"
#include "cad/editor/PointerInput.h"
#include "cad/editor/Prompts.h"
#include "cad/sdk/AcDb.h"
#include "cad/sdk/Ads.h"

namespace cad::editor {

namespace {

// Marks the second word of an ads_name, so that a name of one kind is not taken for the
// other.
constexpr std::intptr_t kEntityTag = 0x454E54;  // "ENT"
constexpr std::intptr_t kSetTag = 0x535345;     // "SSE"

// Half the side of the pick square, in drawing units: at 0.5 a pick at (10,20) searches x 9.5 to
// 10.5 and y 19.5 to 20.5.
double g_pickDistance = 0.5;
std::map<std::intptr_t, std::vector<AcDbObjectId>> g_sets;
// Only ever counts up, so the name of a freed set does not come to mean a later one.
std::intptr_t g_nextSet = 1;
// A copy of the last successful selection, apart from g_sets, so Previous still works after that
// set is freed.
std::vector<AcDbObjectId> g_previous;
AcDbDatabase* g_previousDatabase = nullptr;

// The selection methods. kMethodKeywords names them in the same order: keep the two in
// step.
enum class Method { kWindow, kCrossing, kAll, kLast, kPrevious, kRemove, kAdd };
constexpr const wchar_t* kMethodKeywords = L"Window Crossing ALL Last Previous Remove Add";

using cad::db::Box;
using cad::db::BoxTest;

// Takes the corners in either order: (5,1) and (2,7) give x 2 to 5 and y 1 to 7. The z values are
// not used.
Box BoxOf(const AcGePoint3d& a, const AcGePoint3d& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The entity type names a filter asks for; empty: every type.
class TypeFilter {
 public:
  // False for a filter item that is not an entity type.
  bool Parse(const resbuf* filter) {
    for (const resbuf* rb = filter; rb != nullptr; rb = rb->rbnext) {
      // Only entity type items are supported; another kind of item fails the whole filter instead
      // of being ignored.
      if (rb->restype != RTDXF0 || rb->resval.rstring == nullptr) return false;
      std::wstring_view names(rb->resval.rstring);
      for (;;) {
        const std::size_t comma = names.find(L',');
        // The list is split at commas, trimmed and put in upper case: "line, circle" gives LINE
        // and CIRCLE. The names of several items add up, so an entity needs to match just one of
        // them.
        std::wstring name(TrimBlanks(names.substr(0, comma)));
        for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
        if (!name.empty()) m_names.push_back(std::move(name));
        if (comma == std::wstring_view::npos) break;
        names.remove_prefix(comma + 1);
      }
      m_any = false;
    }
    return true;
  }

  bool Accepts(const AcDbObjectId& id) {
    if (m_any) return true;
    AcRxClass* cls = id.objectClass();
    // The answer depends on the class alone for ordinary entities, so it is worked out once per
    // class. The list stays short enough to search in order.
    for (const auto& [known, accepted] : m_classes) {
      if (known == cls) return accepted;
    }
    if (cls == nullptr) return false;
    // Opaque entities share one class but each carries its own type name, so their answer must not
    // go into the class cache.
    if (cls == AcDbOpaqueEntity::desc()) return AcceptsName(OpaqueTypeName(id));
    const bool accepted = AcceptsName(cls->dxfName());
    m_classes.emplace_back(cls, accepted);
    return accepted;
  }

 private:
  bool AcceptsName(std::wstring name) const {
    // Parse stored its names in upper case, so this side must be too. Names are compared whole.
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
  }

  static std::wstring OpaqueTypeName(const AcDbObjectId& id) {
    AcDbOpaqueEntity* entity = nullptr;
    // An entity that cannot be opened gets an empty name. Parse never stores one, so the filter
    // refuses the entity.
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return {};
    std::wstring name = entity->typeName();
    entity->close();
    return name;
  }

  // Cleared by the first filter item and not derived from m_names: a filter of just "," leaves no
  // names and accepts nothing.
  bool m_any = true;
  std::vector<std::wstring> m_names;
  // Classes seen so far and whether the filter takes them.
  std::vector<std::pair<AcRxClass*, bool>> m_classes;
};

// The working database's current space. Its entity list (in drawing order, erased ones
// included) is copied only for the methods that walk it: a window asks the spatial index.
class SpaceScan {
 public:
  SpaceScan() {
    m_database = acdbHostApplicationServices()->workingDatabase();
    if (m_database == nullptr) return;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, m_database->currentSpaceId(), AcDb::kForRead) != Acad::eOk) {
      return;
    }
    // Opened only to prove that the space can be read; Ids opens it again if a method needs the
    // list.
    space->close();
    m_valid = true;
  }

  bool Valid() const { return m_valid; }
  AcDbDatabase* Database() const { return m_database; }
  // Call only when Valid, since the database pointer is used unchecked. The list is read once and
  // then kept, so entities added later are not in it.
  const std::vector<AcDbObjectId>& Ids() const {
    if (!m_listed) {
      AcDbBlockTableRecord* space = nullptr;
      if (acdbOpenObject(space, m_database->currentSpaceId(), AcDb::kForRead) == Acad::eOk) {
        m_ids = space->entityIds();
        space->close();
      }
      // Set even if the open failed, so the list then stays empty and is not tried again.
      m_listed = true;
    }
    return m_ids;
  }

 private:
  AcDbDatabase* m_database = nullptr;
  mutable std::vector<AcDbObjectId> m_ids;
  mutable bool m_listed = false;
  bool m_valid = false;
};

std::vector<AcDbObjectId> SelectInBox(const SpaceScan& scan, TypeFilter& filter, const Box& area,
                                      BoxTest test) {
  std::vector<AcDbObjectId> found =
      scan.Database()->hostSpatialIndex().Select(scan.Database()->currentSpaceId(), area, test);
  // The index knows nothing of the filter, so refused types are removed afterwards.
  std::erase_if(found, [&](const AcDbObjectId& id) { return !filter.Accepts(id); });
  return found;
}

std::vector<AcDbObjectId> SelectAll(const SpaceScan& scan, TypeFilter& filter) {
  std::vector<AcDbObjectId> found;
  for (const AcDbObjectId& id : scan.Ids()) {
    if (!id.isErased() && filter.Accepts(id)) found.push_back(id);
  }
  return found;
}

std::vector<AcDbObjectId> SelectLast(const SpaceScan& scan, TypeFilter& filter) {
  const auto& ids = scan.Ids();
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (it->isErased()) continue;
    if (filter.Accepts(*it)) return {*it};
    // Only the newest entity that is not erased is considered. If the filter refuses it the result
    // is empty: with a LINE, then a CIRCLE, then an erased TEXT, a LINE filter finds nothing.
    break;
  }
  return {};
}

std::vector<AcDbObjectId> SelectPrevious(const SpaceScan& scan, TypeFilter& filter) {
  std::vector<AcDbObjectId> found;
  // The remembered ids mean something only in the database they came from.
  if (scan.Database() != g_previousDatabase) return found;
  // Hashed so that each remembered id is looked up without walking the space. Entities outside the
  // current space drop out here.
  const std::unordered_set<AcDbObjectId> inSpace(scan.Ids().begin(), scan.Ids().end());
  for (const AcDbObjectId& id : g_previous) {
    // Membership first: an id of a set from a closed drawing must not be dereferenced.
    if (inSpace.count(id) && !id.isErased() && filter.Accepts(id)) found.push_back(id);
  }
  return found;
}

// A selection being built, in selection order. The membership index is built only when a
// second method adds to or removes from it: a single method's entities are distinct.
class Selection {
 public:
  // Adds the entities not yet in it; returns how many were new.
  std::size_t Add(std::vector<AcDbObjectId> ids) {
    // This path checks for no duplicates, so ids given to an empty selection must be distinct.
    if (m_order.empty()) {
      // Taken whole: a window over a million entities is not copied again.
      const std::size_t added = ids.size();
      m_order = std::move(ids);
      // m_members no longer matches m_order; Index rebuilds it when next needed.
      m_indexed = false;
      return added;
    }
    Index();
    std::size_t added = 0;
    for (const AcDbObjectId& id : ids) {
      if (m_members.insert(id).second) {
        m_order.push_back(id);
        ++added;
      }
    }
    return added;
  }
  std::size_t Remove(const std::vector<AcDbObjectId>& ids) {
    Index();
    std::size_t removed = 0;
    // erase returns 1 for a member and 0 otherwise, so ids that were not selected are not counted.
    for (const AcDbObjectId& id : ids) removed += m_members.erase(id);
    if (removed > 0) {
      // One pass over m_order drops what has left the index and keeps the rest in selection order.
      std::erase_if(m_order, [this](const AcDbObjectId& id) { return m_members.count(id) == 0; });
    }
    return removed;
  }
  const std::vector<AcDbObjectId>& Ids() const { return m_order; }
  std::vector<AcDbObjectId> Take() { return std::move(m_order); }

 private:
  void Index() {
    if (m_indexed) return;
    m_members = std::unordered_set<AcDbObjectId>(m_order.begin(), m_order.end());
    m_indexed = true;
  }

  std::vector<AcDbObjectId> m_order;
  std::unordered_set<AcDbObjectId> m_members;
  // True at first because an empty index matches an empty order.
  bool m_indexed = true;
};

// Asks for a corner; Enter alone is refused. False when cancelled.
bool AskCorner(const wchar_t* prompt, AcGePoint3d& corner, const AcGePoint3d* first = nullptr) {
  // With a first corner given, the front end is told where the box starts. The request ends on
  // return, which brings the caller's own request back.
  const ScopedPointerRequest pointer(first ? PointerWanted::kCorner : PointerWanted::kPoint,
                                     first ? *first : AcGePoint3d());
  InputOptions options;
  options.controls = RSG_NONULL;
  ParsedPoint parsed;
  const int status = AskLine(prompt, options, [&](const std::wstring& line) {
    if (ParsePoint(line, LastPoint(), parsed)) return std::wstring();
    return std::wstring(L"A point is needed: x,y or x,y,z, @dx,dy, or distance<angle.");
  });
  if (status != RTNORM) return false;
  // Written only on success. The last point is not moved, so corners and picks do not shift the
  // base for relative input.
  corner = parsed.point;
  return true;
}

// The entities a picked point touches, of any type: as in CAD hosts, a pick on an entity
// that the filter refuses selects nothing rather than starting a box.
std::vector<AcDbObjectId> TouchedAt(const SpaceScan& scan, const AcGePoint3d& point) {
  const Box square{point.x - g_pickDistance, point.y - g_pickDistance, point.x + g_pickDistance,
                   point.y + g_pickDistance};
  TypeFilter anyType;
  return SelectInBox(scan, anyType, square, BoxTest::kCrossing);
}

// Adding 5 of which 3 are new to 9 prints "5 found (2 duplicate), 12 total"; removing 5 of which 3
// were selected from 12 prints "5 found, 3 removed, 9 total".
void ReportFound(Console& console, std::size_t found, std::size_t changed, bool removing,
                 std::size_t total) {
  std::wstring text = std::to_wstring(found) + L" found";
  if (removing) {
    text += L", " + std::to_wstring(changed) + L" removed";
  } else if (changed < found) {
    text += L" (" + std::to_wstring(found - changed) + L" duplicate)";
  }
  text += L", " + std::to_wstring(total) + L" total\n";
  console.Print(text);
}

// The prompt loop of a selection without a mode: RTNORM, or RTCAN when cancelled.
int SelectInteractively(const SpaceScan& scan, TypeFilter& filter, Selection& selection) {
  Console& console = TheConsole();
  bool removing = false;
  InputOptions options;
  options.keywords = KeywordList(kMethodKeywords);
  // Refers to the selection's own vector, so each change made in the loop is visible through
  // ActiveSelection without another call.
  const ScopedActiveSelection shown(selection.Ids());
  for (;;) {
    // Covers one pass of the loop; AskCorner sets its own request on top and this one returns
    // after it.
    const ScopedPointerRequest pointer(PointerWanted::kObjects);
    ParsedPoint picked;
    const int status =
        AskLine(removing ? L"Remove objects: " : L"Select objects: ", options,
                [&](const std::wstring& line) {
                  if (ParsePoint(line, LastPoint(), picked)) return std::wstring();
                  return std::wstring(
                      L"A point or a selection method is needed: Window, Crossing, ALL, Last, "
                      L"Previous, Remove, Add.");
                });
    if (status == RTCAN) return RTCAN;
    // Enter ends the loop even with nothing selected; acedSSGet turns the empty result into
    // RTERROR.
    if (status == RTNONE) return RTNORM;

    std::vector<AcDbObjectId> found;
    if (status == RTNORM) {
      found = TouchedAt(scan, picked.point);
      // Noted before filtering, so that a pick on an entity of a refused type reports 0 found and
      // does not go on to ask for a box.
      const bool touchedAny = !found.empty();
      std::erase_if(found, [&](const AcDbObjectId& id) { return !filter.Accepts(id); });
      if (!touchedAny) {
        AcGePoint3d opposite;
        if (!AskCorner(L"Specify opposite corner: ", opposite, &picked.point)) return RTCAN;
        // The direction picks the test: from (10,0) to (14,5) takes what lies inside, while (4,5),
        // or a corner with the same x, takes what the box crosses as well.
        found = SelectInBox(scan, filter, BoxOf(picked.point, opposite),
                            opposite.x > picked.point.x ? BoxTest::kInside : BoxTest::kCrossing);
      }
    } else {
      const KeywordList& words = options.keywords;
      // LastKeyword holds the whole word, and its place in kMethodKeywords is the enum value:
      // "Crossing" is 1, which is kCrossing.
      const auto method = static_cast<Method>(words.Match(LastKeyword()));
      switch (method) {
        case Method::kWindow:
        case Method::kCrossing: {
          AcGePoint3d first;
          AcGePoint3d opposite;
          if (!AskCorner(L"Specify first corner: ", first) ||
              !AskCorner(L"Specify opposite corner: ", opposite, &first)) {
            return RTCAN;
          }
          found = SelectInBox(scan, filter, BoxOf(first, opposite),
                              method == Method::kWindow ? BoxTest::kInside : BoxTest::kCrossing);
          break;
        }
        case Method::kAll:
          found = SelectAll(scan, filter);
          break;
        case Method::kLast:
          found = SelectLast(scan, filter);
          break;
        case Method::kPrevious:
          found = SelectPrevious(scan, filter);
          break;
        case Method::kRemove:
          removing = true;
          // Changing between adding and removing selects nothing, so the report is skipped. The
          // mode holds until the other keyword is given.
          continue;
        case Method::kAdd:
          removing = false;
          continue;
      }
    }
    // Counted first, because Add takes over the vector on the next statement.
    const std::size_t count = found.size();
    const std::size_t changed =
        removing ? selection.Remove(found) : selection.Add(std::move(found));
    ReportFound(console, count, changed, removing, selection.Ids().size());
  }
}

bool ReadPoint(const void* pt, AcGePoint3d& point) {
  if (pt == nullptr) return false;
  const auto* p = static_cast<const ads_real*>(pt);
  point = AcGePoint3d(p[X], p[Y], p[Z]);
  // Only x and y must be finite, since the boxes built from these points ignore z.
  return std::isfinite(point.x) && std::isfinite(point.y);
}

// The mode letter without a leading "_", upper case; empty for an unknown mode.
std::wstring ModeOf(const ACHAR* mode) {
  std::wstring_view text(mode);
  // One underscore is removed and the rest stays whole: "_w" gives "W", while "_wp" gives "WP",
  // which matches no branch of acedSSGet and ends in RTERROR.
  if (!text.empty() && text.front() == L'_') text.remove_prefix(1);
  std::wstring upper(text);
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  return upper;
}

}  // namespace

bool SetPickDistance(double distance) {
  // A refused distance leaves the old one in force. Zero is allowed and shrinks the pick square to
  // a point.
  if (!std::isfinite(distance) || distance < 0.0) return false;
  g_pickDistance = distance;
  return true;
}

double PickDistance() { return g_pickDistance; }

std::size_t LiveSelectionSets() { return g_sets.size(); }

}  // namespace cad::editor

namespace {

// Checks the tag before the number, so an entity name is not looked up as a set. The pointer given
// back stays valid while other sets come and go, until this set is erased from the map.
bool FindSet(const ads_name ss, std::vector<AcDbObjectId>*& members) {
  if (ss == nullptr || ss[1] != cad::editor::kSetTag) return false;
  const auto it = cad::editor::g_sets.find(ss[0]);
  if (it == cad::editor::g_sets.end()) return false;
  members = &it->second;
  return true;
}

}  // namespace

extern "C" int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2,
                         const struct resbuf* filter, ads_name ss) {
  using namespace cad::editor;
  if (ss == nullptr) return RTERROR;
  // Cleared before anything can fail, so after an error the name has no set tag and the other
  // calls refuse it.
  ss[0] = 0;
  ss[1] = 0;
  TypeFilter types;
  if (!types.Parse(filter)) return RTERROR;
  const SpaceScan scan;
  if (!scan.Valid()) return RTERROR;

  Selection selection;
  if (mode == nullptr) {
    if (SelectInteractively(scan, types, selection) != RTNORM) return RTCAN;
  } else {
    const std::wstring letter = ModeOf(mode);
    AcGePoint3d first;
    AcGePoint3d second;
    if (letter == L"X") {
      selection.Add(SelectAll(scan, types));
    } else if (letter == L"W" || letter == L"C") {
      if (!ReadPoint(pt1, first) || !ReadPoint(pt2, second)) return RTERROR;
      selection.Add(SelectInBox(scan, types, BoxOf(first, second),
                                letter == L"W" ? BoxTest::kInside : BoxTest::kCrossing));
    } else if (letter == L"L") {
      selection.Add(SelectLast(scan, types));
    } else if (letter == L"P") {
      selection.Add(SelectPrevious(scan, types));
    } else {
      return RTERROR;
    }
  }
  // An empty result makes no set and leaves the previous selection as it was.
  if (selection.Ids().empty()) return RTERROR;
  // What is selected is read next, nearly always: what the load left unmade of a big
  // selection is made now, together.
  scan.Database()->hostMakeAhead(selection.Ids());

  // Copied before Take moves the ids out of the selection.
  g_previous = selection.Ids();
  g_previousDatabase = scan.Database();
  const std::intptr_t number = g_nextSet++;
  g_sets.emplace(number, selection.Take());
  ss[0] = number;
  ss[1] = kSetTag;
  return RTNORM;
}

extern "C" int acedSSLength(const ads_name ss, long* len) {
  std::vector<AcDbObjectId>* members = nullptr;
  if (len == nullptr || !FindSet(ss, members)) return RTERROR;
  *len = static_cast<long>(members->size());
  return RTNORM;
}

// The long pointer in the inner call selects the extern "C" version, so this does not call itself.
int acedSSLength(const ads_name ss, Adesk::Int32* len) {
  long length = 0;
  if (len == nullptr) return RTERROR;
  const int status = acedSSLength(ss, &length);
  if (status == RTNORM) *len = static_cast<Adesk::Int32>(length);
  return status;
}

extern "C" int acedSSName(const ads_name ss, long i, ads_name entres) {
  std::vector<AcDbObjectId>* members = nullptr;
  if (entres == nullptr || !FindSet(ss, members)) return RTERROR;
  // Positions count from 0 in selection order; one outside the set leaves entres unchanged.
  if (i < 0 || static_cast<std::size_t>(i) >= members->size()) return RTERROR;
  // The name carries the stub's address, from which acdbGetObjectId rebuilds the id.
  entres[0] = reinterpret_cast<std::intptr_t>((*members)[static_cast<std::size_t>(i)].stub());
  entres[1] = cad::editor::kEntityTag;
  return RTNORM;
}

// The caller's name is not cleared, but its number is gone from g_sets, so using or freeing it
// again gives RTERROR. The entities themselves are not touched.
extern "C" int acedSSFree(const ads_name ss) {
  std::vector<AcDbObjectId>* members = nullptr;
  if (!FindSet(ss, members)) return RTERROR;
  cad::editor::g_sets.erase(ss[0]);
  return RTNORM;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& objId, const ads_name ename) {
  // The tag keeps a set's number from being turned into a stub pointer.
  if (ename == nullptr || ename[1] != cad::editor::kEntityTag || ename[0] == 0) {
    objId.setNull();
    return Acad::eInvalidInput;
  }
  objId = AcDbObjectId(reinterpret_cast<AcDbStub*>(ename[0]));
  return Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& ename, AcDbObjectId objId) {
  // A null id leaves ename as it was, so the caller must check the status before using the name.
  if (objId.isNull()) return Acad::eNullObjectId;
  ename[0] = reinterpret_cast<std::intptr_t>(objId.stub());
  ename[1] = cad::editor::kEntityTag;
  return Acad::eOk;
}
