#include "drawing/Selection.h"

#include <algorithm>
#include <cstddef>

#include "common/TextHelpers.h"

namespace {

// The entity type name of each kind, in the order of EntityKind.
constexpr const ACHAR* kTypeNames[] = {L"TEXT", L"LINE", L"LWPOLYLINE", L"INSERT"};
constexpr std::size_t kKindCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

// The filters, built on first use. They are released when the module is unloaded, so that
// loading it again does not leave the old ones behind.
class CTypeFilterCache {
 public:
  CTypeFilterCache() = default;
  CTypeFilterCache(const CTypeFilterCache&) = delete;
  CTypeFilterCache& operator=(const CTypeFilterCache&) = delete;
  ~CTypeFilterCache() {
    for (resbuf*& filter : m_filters) {
      acutRelRb(filter);
      filter = nullptr;
    }
  }

  const resbuf* Get(EntityKind kind) {
    const std::size_t index = static_cast<std::size_t>(kind);
    if (index >= kKindCount) return nullptr;
    if (m_filters[index] == nullptr)
      m_filters[index] = acutBuildList(RTDXF0, kTypeNames[index], RTNONE);
    return m_filters[index];
  }

 private:
  resbuf* m_filters[kKindCount] = {};
};

CTypeFilterCache g_typeFilters;

template <class Wrapper>
std::vector<Wrapper> SelectWrappers(EntityKind kind) {
  std::vector<Wrapper> result;
  const resbuf* filter = TypeFilter(kind);
  // Without its filter the prompt would take every type; better to select nothing.
  if (filter == nullptr) return result;
  const std::vector<AcDbObjectId> ids = SelectObjectIds(filter);
  result.reserve(ids.size());
  // Read in place: moving a wrapper in for each of a million rows costs more than the read.
  for (const AcDbObjectId& id : ids) {
    if (!result.emplace_back().ReadFrom(id)) result.pop_back();
  }
  return result;
}

// Calls read(text, k) for each text ids[k] that opens for read, in their order, while it
// is open. A few texts are held open together: one after the other, each read would wait
// for its object and then for its string, which lies elsewhere in memory; opened
// together, their objects and then their strings are fetched side by side.
template <class Read>
void ReadTexts(const std::vector<AcDbObjectId>& ids, Read read) {
  constexpr std::size_t kTogether = 8;
  for (std::size_t first = 0; first < ids.size(); first += kTogether) {
    const std::size_t count = std::min(kTogether, ids.size() - first);
    // The next group's slots, which its opens read first.
    for (std::size_t k = first + kTogether; k < first + 2 * kTogether && k < ids.size(); ++k)
      __builtin_prefetch(ids[k].stub());
    AcDbText* texts[kTogether] = {};
    for (std::size_t k = 0; k < count; ++k) {
      if (!ids[first + k].isValid() ||
          acdbOpenObject(texts[k], ids[first + k], AcDb::kForRead) != Acad::eOk) {
        texts[k] = nullptr;
      }
    }
    // Every line of the objects first: where the string lies is read from one of them.
    for (std::size_t k = 0; k < count; ++k) {
      if (texts[k] == nullptr) continue;
      const char* object = reinterpret_cast<const char*>(texts[k]);
      for (std::size_t at = 0; at < sizeof(AcDbText); at += 64) __builtin_prefetch(object + at);
    }
    for (std::size_t k = 0; k < count; ++k) {
      if (texts[k] != nullptr) __builtin_prefetch(texts[k]->textString());
    }
    for (std::size_t k = 0; k < count; ++k) {
      if (texts[k] == nullptr) continue;
      read(*texts[k], first + k);
      texts[k]->close();
    }
  }
}

}  // namespace

const resbuf* TypeFilter(EntityKind kind) { return g_typeFilters.Get(kind); }

std::vector<AcDbObjectId> SelectObjectIds(const resbuf* filter) {
  std::vector<AcDbObjectId> ids;
  ads_name ss;
  if (acedSSGet(nullptr, nullptr, nullptr, filter, ss) != RTNORM) return ids;
  long length = 0;
  if (acedSSLength(ss, &length) == RTNORM && length > 0) {
    ids.reserve(static_cast<std::size_t>(length));
    for (long i = 0; i < length; ++i) {
      ads_name entity;
      AcDbObjectId id;
      if (acedSSName(ss, i, entity) != RTNORM) continue;
      if (acdbGetObjectId(id, entity) != Acad::eOk) continue;
      ids.push_back(id);
    }
  }
  acedSSFree(ss);
  return ids;
}

CDTextArray SelectTexts() {
  CDTextArray result;
  const resbuf* filter = TypeFilter(kTextKind);
  if (filter == nullptr) return result;
  const std::vector<AcDbObjectId> ids = SelectObjectIds(filter);
  result.reserve(ids.size());
  ReadTexts(ids, [&](const AcDbText& text, std::size_t k) {
    result.emplace_back().ReadOpened(text, ids[k]);
  });
  return result;
}

CTextColumn SelectTextColumn() {
  CTextColumn column;
  const resbuf* filter = TypeFilter(kTextKind);
  if (filter == nullptr) return column;
  // The ids are kept where they were selected, those that were read moved to the front.
  column.m_ids = SelectObjectIds(filter);
  column.m_points.reserve(column.m_ids.size());
  column.m_texts.Reserve(column.m_ids.size());
  std::size_t kept = 0;
  std::string narrow;
  ReadTexts(column.m_ids, [&](const AcDbText& text, std::size_t k) {
    const AcGePoint3d point = CDText::ReferencePoint(text);
    column.m_points.emplace_back(point.x, point.y);
    WideToNarrow(text.textStringValue(), narrow);
    column.m_texts.Add(narrow);
    column.m_ids[kept++] = column.m_ids[k];
  });
  column.m_ids.resize(kept);
  return column;
}

CLineArray SelectLines() { return SelectWrappers<CLine>(kLineKind); }
CDotArray SelectDots() { return SelectWrappers<CDot>(kPolylineKind); }
CBlockArray SelectBlocks() { return SelectWrappers<CBlock>(kBlockKind); }
