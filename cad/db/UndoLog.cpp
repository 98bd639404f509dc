#include "cad/db/UndoLog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cad/db/SpatialIndex.h"
#include "cad/db/Stub.h"
#include "cad/sdk/AcDbSymbolTable.h"
#include "cad/sdk/AcDbText.h"

namespace cad::db {
namespace {

// Every log alive, so that a step opens on every database at once. Never destroyed: a
// database that outlives it at exit (in a static document manager made before the first
// log) still takes its log out.
std::vector<UndoLog*>& Logs() {
  static auto* logs = new std::vector<UndoLog*>;
  return *logs;
}

int g_stepDepth = 0;
int g_paused = 0;

// Texts open for write at once beyond this many are copied whole: finding the one that
// closes stays a short search.
constexpr std::size_t kMaxPending = 64;

// Beside AcDbText's kUndo... bits in a text's record: the open changed the erased flag.
constexpr unsigned kUndoErased = 16;

// Strings one after the other in blocks that never move, each after its length: a step
// of a million changed texts keeps their other strings without a heap block, a string
// object or a view each. A string's number is its block and its place in the block.
class StringStore {
 public:
  // Whether Add can keep a string of `size` units.
  bool Takes(std::size_t size) const {
    return size <= kLongest && (Fits(size) || m_blocks.size() < kMostBlocks);
  }
  // Keeps a copy of text, which Takes; returns its number.
  std::uint32_t Add(std::wstring_view text) {
    if (!Fits(text.size())) {
      // A string longer than a block has a block of its own.
      m_room = std::max(kBlockSize, text.size() + kPrefix);
      m_blocks.emplace_back(new wchar_t[m_room]);
      m_used = 0;
    }
    const auto number = static_cast<std::uint32_t>(((m_blocks.size() - 1) << kPlaceBits) | m_used);
    wchar_t* at = m_blocks.back().get() + m_used;
    const auto size = static_cast<std::uint32_t>(text.size());
    at[0] = static_cast<wchar_t>(size & 0xFFFF);
    at[1] = static_cast<wchar_t>(size >> 16);
    std::copy(text.begin(), text.end(), at + kPrefix);
    m_used += kPrefix + text.size();
    return number;
  }
  std::wstring_view At(std::uint32_t number) const {
    const wchar_t* at = m_blocks[number >> kPlaceBits].get() + (number & (kBlockSize - 1));
    return std::wstring_view(at + kPrefix, Unit(at[0]) | Unit(at[1]) << 16);
  }

 private:
  static constexpr unsigned kPlaceBits = 16;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kPlaceBits;
  static constexpr std::size_t kMostBlocks = std::size_t{1} << (32 - kPlaceBits);
  static constexpr std::size_t kLongest = 0xFFFFFFFF;
  // The length's two halves.
  static constexpr std::size_t kPrefix = 2;

  static std::uint32_t Unit(wchar_t c) {
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(c)) & 0xFFFF;
  }
  // A new string starts within the first kBlockSize units of its block.
  bool Fits(std::size_t size) const {
    return !m_blocks.empty() && m_used < kBlockSize && m_room - m_used >= kPrefix + size;
  }

  std::vector<std::unique_ptr<wchar_t[]>> m_blocks;
  std::size_t m_room = 0;  // the last block's size
  std::size_t m_used = 0;  // of the last block
};

}  // namespace

struct UndoLog::Header {
  AcDbObjectId clayer;
  AcDbObjectId textstyle;
  double textsize;
  double celtscale;
  double ltscale;
  bool tilemode;
  AcDbHandle handseed;
  Adesk::UInt64 maxHandle;

  // The drawing's own values; the handle seed only follows what was added.
  bool SameValues(const Header& h) const {
    return clayer == h.clayer && textstyle == h.textstyle && textsize == h.textsize &&
           celtscale == h.celtscale && ltscale == h.ltscale && tilemode == h.tilemode;
  }
};

struct UndoLog::Entry {
  enum class Kind : unsigned char { kChange, kAppend, kEntityList, kOwner, kText };
  AcDbStub* stub;
  // kChange: the other state of the object (before the step while it is done, after it
  // while undone). kAppend: the object while the append is undone.
  std::unique_ptr<AcDbObject> object;
  // kEntityList: index of the other list in the step's lists; kOwner: of the other owner
  // in the step's owners; kText: of the other string in the step's strings.
  std::uint32_t list;
  // kText: index of the other two points in the step's points.
  std::uint32_t points;
  Kind kind;
  // kChange and kText: the other erased flag; kAppend: the flag while undone.
  bool erased;
  // kText: what the open changed (AcDbText's kUndo... bits and kUndoErased; set when the
  // open closes), and the other modified flag and changed-property bits.
  Adesk::UInt8 parts;
  bool modified;
  Adesk::UInt8 changed;
};

// A text's record of the open under way: its entry and its copy from the open's start.
struct UndoLog::Pending {
  AcDbStub* stub;
  Entry* entry;
  std::unique_ptr<AcDbText> before;
};

struct UndoLog::Step {
  std::wstring name;
  // A deque grows without moving what it holds: a step of a million changes records
  // each at a constant cost.
  std::deque<Entry> entries;
  std::vector<std::vector<AcDbObjectId>> lists;
  std::vector<AcDbObjectId> owners;
  // The kText entries' other strings. An undo or a redo, which exchanges every one of
  // them with the text's own, keeps the texts' strings in `next` and then swaps the two.
  StringStore strings;
  StringStore next;
  std::deque<std::array<AcGePoint3d, 2>> points;
  Header before;
  Header after;
};

void BeginUndoStep() {
  if (g_stepDepth++ > 0) return;
  for (UndoLog* log : Logs()) log->Open();
}

void EndUndoStep(const std::wstring& name) {
  if (g_stepDepth == 0 || --g_stepDepth > 0) return;
  for (UndoLog* log : Logs()) log->Commit(name);
}

UndoPause::UndoPause() { ++g_paused; }
UndoPause::~UndoPause() { --g_paused; }

UndoLog::UndoLog(AcDbDatabase& db) : m_db(db) { Logs().push_back(this); }

UndoLog::~UndoLog() { std::erase(Logs(), this); }

std::size_t UndoLog::UndoCount() const { return m_undo.size(); }

std::size_t UndoLog::RedoCount() const { return m_redo.size(); }

bool UndoLog::Recording() const { return m_open != nullptr && g_paused == 0; }

UndoLog::Header UndoLog::ReadHeader() const {
  return Header{m_db.m_clayer,  m_db.m_textstyle, m_db.m_textsize, m_db.m_celtscale,
                m_db.m_ltscale, m_db.m_tilemode,  m_db.m_handseed, m_db.hostMaxHandle()};
}

void UndoLog::WriteHeader(const Header& header, const Header& expectedNow) {
  m_db.m_clayer = header.clayer;
  m_db.m_textstyle = header.textstyle;
  m_db.m_textsize = header.textsize;
  m_db.m_celtscale = header.celtscale;
  m_db.m_ltscale = header.ltscale;
  m_db.m_tilemode = header.tilemode;
  // The seed moves back only while nothing outside the steps (the file layer's handles for
  // new blocks) took handles from it since; otherwise it never goes below what was given.
  if (m_db.m_handseed == expectedNow.handseed) {
    m_db.m_handseed = header.handseed;
    m_db.hostSetMaxHandle(header.maxHandle);
  } else if (m_db.m_handseed < header.handseed) {
    m_db.m_handseed = header.handseed;
    m_db.hostSetMaxHandle(std::max(m_db.hostMaxHandle(), header.maxHandle));
  }
}

void UndoLog::Open() {
  m_open = std::make_unique<Step>();
  m_open->before = ReadHeader();
}

void UndoLog::Commit(const std::wstring& name) {
  if (m_open == nullptr) return;
  // Texts still open for write, or changed by the database library without an open.
  for (Pending& pending : m_pending) Finish(pending);
  m_pending.clear();
  std::unique_ptr<Step> step = std::move(m_open);
  // Copies of objects that were opened for write but not changed are no change. (An
  // entity list is kept always: a later list of the same step may depend on it.)
  std::deque<Entry>& entries = step->entries;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The objects lie anywhere in memory: ask for the next ones early.
    if (i + 16 < entries.size()) __builtin_prefetch(entries[i + 16].stub);
    if (i + 8 < entries.size()) __builtin_prefetch(entries[i + 8].stub->madeObject());
    Entry& entry = entries[i];
    bool keep = true;
    if (entry.kind == Entry::Kind::kText) {
      keep = entry.parts != 0;
      // A text whose later open took a whole copy has its flags read at that entry.
      AcDbObject* live = entry.stub->object();
      if (live->hostUndoCompact()) live->hostSetUndoNoted(false);
    } else if (entry.kind == Entry::Kind::kChange || entry.kind == Entry::Kind::kAppend) {
      AcDbObject* live = entry.stub->object();
      keep = entry.kind == Entry::Kind::kAppend || live->hostChangedInStep() ||
             entry.erased != entry.stub->erased();
      live->hostSetUndoNoted(false);
    }
    if (keep && kept != i) entries[kept] = std::move(entry);
    kept += keep ? 1 : 0;
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  step->after = ReadHeader();
  if (step->entries.empty() && step->before.SameValues(step->after)) return;
  step->name = name;
  m_undo.push_back(std::move(step));
  m_redo.clear();
  m_redoGroups.clear();
}

void UndoLog::BeforeWrite(AcDbStub* stub) {
  if (!Recording()) return;
  AcDbObject* live = stub->object();
  if (live == nullptr || live->hostUndoPending()) return;
  if (live->hostUndoNoted() && !live->hostUndoCompact()) return;
  if (stub->objectClass() == AcDbText::desc() && m_pending.size() < kMaxPending) {
    std::unique_ptr<AcDbText> before;
    if (m_scratch.empty()) {
      before.reset(static_cast<AcDbText*>(live->hostCopy()));
    } else {
      before = std::move(m_scratch.back());
      m_scratch.pop_back();
      static_cast<AcDbText*>(live)->hostCopyInto(*before);
    }
    if (!live->hostUndoNoted()) live->hostSetUndoNoted(true);
    live->hostSetUndoCompact(true, true);
    m_open->entries.push_back(
        Entry{stub, nullptr, 0, 0, Entry::Kind::kText, stub->erased(), 0, false, 0});
    m_pending.push_back(Pending{stub, &m_open->entries.back(), std::move(before)});
    return;
  }
  std::unique_ptr<AcDbObject> copy(live->hostCopy());
  // A class the host cannot copy (a module's own) is not undone.
  if (copy == nullptr) return;
  live->hostSetUndoNoted(true);
  // A text with compact records before this copy: the copy covers every later open.
  live->hostSetUndoCompact(false, false);
  m_open->entries.push_back(
      Entry{stub, std::move(copy), 0, 0, Entry::Kind::kChange, stub->erased(), 0, false, 0});
}

void UndoLog::AfterWrite(AcDbStub* stub) {
  // Opens nest rarely: the one closing is nearly always the last.
  for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
    if (it->stub != stub) continue;
    Finish(*it);
    m_pending.erase(std::next(it).base());
    return;
  }
}

void UndoLog::Finish(Pending& pending) {
  Entry& entry = *pending.entry;
  auto* live = static_cast<AcDbText*>(pending.stub->object());
  const unsigned differs = live->hostDifferences(*pending.before);
  const bool stringKept = (differs & AcDbText::kUndoText) == 0 ||
                          m_open->strings.Takes(pending.before->textStringValue().size());
  if ((differs & AcDbText::kUndoOther) != 0 || !stringKept) {
    // The whole copy from the start of this open is the state to go back to; no later
    // open in the step needs recording.
    entry.kind = Entry::Kind::kChange;
    entry.object = std::move(pending.before);
    live->hostSetUndoCompact(false, false);
    return;
  }
  Step& step = *m_open;
  AcGePoint3d* points = nullptr;
  // The old string is copied out of the copy, which keeps its memory for the next open.
  if ((differs & AcDbText::kUndoText) != 0)
    entry.list = step.strings.Add(pending.before->textStringValue());
  if ((differs & AcDbText::kUndoPoints) != 0) {
    entry.points = static_cast<std::uint32_t>(step.points.size());
    points = step.points.emplace_back().data();
  }
  // The old values move out of the copy, which is used again for the next open.
  bool modified = false;
  Adesk::UInt8 changed = 0;
  pending.before->hostSwapParts(points, modified, changed);
  entry.modified = modified;
  entry.changed = changed;
  const bool erasure = entry.erased != pending.stub->erased();
  entry.parts = static_cast<Adesk::UInt8>(differs | (erasure ? kUndoErased : 0u));
  live->hostSetUndoCompact(true, false);
  m_scratch.push_back(std::move(pending.before));
}

void UndoLog::Appended(AcDbStub* stub) {
  if (!Recording()) return;
  stub->object()->hostSetUndoNoted(true);
  m_open->entries.push_back(Entry{stub, nullptr, 0, 0, Entry::Kind::kAppend, false, 0, false, 0});
}

void UndoLog::BeforeEntityList(AcDbStub* record) {
  if (!Recording()) return;
  auto* block = PeekAs<AcDbBlockTableRecord>(AcDbObjectId(record));
  if (block == nullptr) return;
  m_open->lists.push_back(block->entityIds());
  const auto list = static_cast<std::uint32_t>(m_open->lists.size() - 1);
  m_open->entries.push_back(
      Entry{record, nullptr, list, 0, Entry::Kind::kEntityList, false, 0, false, 0});
}

void UndoLog::BeforeOwnerChange(AcDbStub* stub) {
  if (!Recording() || stub->object() == nullptr) return;
  m_open->owners.push_back(stub->object()->ownerId());
  const auto owner = static_cast<std::uint32_t>(m_open->owners.size() - 1);
  m_open->entries.push_back(
      Entry{stub, nullptr, owner, 0, Entry::Kind::kOwner, false, 0, false, 0});
}

void UndoLog::SwapText(Step& step, Entry& entry) {
  auto* live = static_cast<AcDbText*>(entry.stub->object());
  if ((entry.parts & AcDbText::kUndoText) != 0) {
    // Only 16 GiB of strings in one step would not be taken, more than memory holds.
    if (!step.next.Takes(live->textStringValue().size())) throw std::bad_alloc();
    const std::uint32_t other = step.next.Add(live->textStringValue());
    live->hostRestoreString(step.strings.At(entry.list));
    entry.list = other;
  }
  bool modified = entry.modified;
  Adesk::UInt8 changed = entry.changed;
  live->hostSwapParts(
      (entry.parts & AcDbText::kUndoPoints) != 0 ? step.points[entry.points].data() : nullptr,
      modified, changed);
  entry.modified = modified;
  entry.changed = changed;
  const bool erased = entry.stub->erased();
  entry.stub->setErased(entry.erased);
  entry.erased = erased;
}

void UndoLog::Swap(Step& step, Entry& entry) {
  AcDbStub* stub = entry.stub;
  SpatialIndex& index = m_db.hostSpatialIndex();
  if (entry.kind == Entry::Kind::kText) {
    index.Changed(stub);
    SwapText(step, entry);
    return;
  }
  if (entry.kind == Entry::Kind::kOwner) {
    index.Changed(stub);
    AcDbObject* live = stub->object();
    const AcDbObjectId now = live->ownerId();
    live->hostSetOwner(step.owners[entry.list]);
    step.owners[entry.list] = now;
    return;
  }
  if (entry.kind == Entry::Kind::kEntityList) {
    if (auto* block = PeekAs<AcDbBlockTableRecord>(AcDbObjectId(stub))) {
      block->hostEntityList().swap(step.lists[entry.list]);
      index.ListChanged(stub);
    }
    return;
  }
  index.Changed(stub);
  AcDbObject* live = stub->object();
  AcDbObject* other = entry.object.release();
  other->hostTakeOver(*live);
  other->hostAttach(AcDbObjectId(stub), other->hostRememberedOwner());
  live->hostAttach(AcDbObjectId(), live->ownerId());
  stub->setObject(other);
  entry.object.reset(live);
  const bool erased = stub->erased();
  stub->setErased(entry.erased);
  entry.erased = erased;
}

void UndoLog::RemoveFromOwner(AcDbStub* stub, AcDbObject* object) {
  if (!object->isKindOf(AcDbEntity::desc())) return;
  auto* owner = PeekAs<AcDbBlockTableRecord>(object->ownerId());
  if (owner == nullptr) return;
  std::vector<AcDbObjectId>& list = owner->hostEntityList();
  // Undone in reverse order, an appended entity is nearly always last.
  const auto it = std::find(list.rbegin(), list.rend(), AcDbObjectId(stub));
  if (it != list.rend()) list.erase(std::next(it).base());
  m_db.hostSpatialIndex().ListChanged(owner->objectId().stub());
}

void UndoLog::Apply(Step& step, Entry& entry, bool undo) {
  // What undo and redo put back differs from what a save last saw.
  m_db.hostNoteChanged(entry.stub);
  if (entry.kind != Entry::Kind::kAppend) {
    Swap(step, entry);
    return;
  }
  AcDbStub* stub = entry.stub;
  if (undo) {
    AcDbObject* object = stub->object();
    RemoveFromOwner(stub, object);
    m_db.hostIndexHandle(stub, false);
    object->hostAttach(AcDbObjectId(), object->ownerId());
    entry.object.reset(object);
    stub->setObject(nullptr);
    entry.erased = stub->erased();
    stub->setErased(true);
    return;
  }
  AcDbObject* object = entry.object.release();
  object->hostAttach(AcDbObjectId(stub), object->hostRememberedOwner());
  stub->setObject(object);
  stub->setErased(entry.erased);
  m_db.hostIndexHandle(stub, true);
  m_db.hostSpatialIndex().Changed(stub);
  if (object->isKindOf(AcDbEntity::desc())) {
    if (auto* owner = PeekAs<AcDbBlockTableRecord>(object->ownerId())) {
      owner->hostEntityList().push_back(AcDbObjectId(stub));
    }
  }
}

std::vector<std::wstring> UndoLog::Undo(std::size_t count) {
  std::vector<std::wstring> names;
  const UndoPause pause;
  while (names.size() < count && !m_undo.empty()) {
    std::unique_ptr<Step> step = std::move(m_undo.back());
    m_undo.pop_back();
    for (auto it = step->entries.rbegin(); it != step->entries.rend(); ++it)
      Apply(*step, *it, true);
    step->strings = std::exchange(step->next, StringStore());
    WriteHeader(step->before, step->after);
    names.push_back(step->name);
    m_redo.push_back(std::move(step));
  }
  if (!names.empty()) {
    m_redoGroups.push_back(names.size());
    m_db.hostChanged();
    // The step the undo runs in (U's own) did not change the header.
    if (m_open != nullptr) m_open->before = ReadHeader();
  }
  return names;
}

std::vector<std::wstring> UndoLog::Redo() {
  std::vector<std::wstring> names;
  if (m_redoGroups.empty()) return names;
  const UndoPause pause;
  for (std::size_t n = m_redoGroups.back(); n > 0 && !m_redo.empty(); --n) {
    std::unique_ptr<Step> step = std::move(m_redo.back());
    m_redo.pop_back();
    for (Entry& entry : step->entries) Apply(*step, entry, false);
    step->strings = std::exchange(step->next, StringStore());
    WriteHeader(step->after, step->before);
    names.push_back(step->name);
    m_undo.push_back(std::move(step));
  }
  m_redoGroups.pop_back();
  m_db.hostChanged();
  if (m_open != nullptr) m_open->before = ReadHeader();
  return names;
}

}  // namespace cad::db
