#include "expr/StringTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::size_t kChunkSize = 1 << 16;
constexpr unsigned kFirstSlotBits = 6;
// Index + 1 must fit below the tag in a 32-bit slot.
constexpr unsigned kMaxSlotBits = 31;

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t Avalanche(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  return x;
}

// Eight bytes at a time: the texts of a drawing are mostly short, and the byte-wise
// library hash spent more on them than the probe did.
std::uint32_t HashText(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t h = static_cast<std::uint64_t>(n) * kMultiplier;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  // The last 1 to 7 bytes by whole loads, overlapping where they must: a byte-wise copy
  // into a word stalls the load that follows it.
  if (n >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    h = (h ^ (low | std::uint64_t{high} << 32)) * kMultiplier;
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])};
    };
    h = (h ^ (byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16)) * kMultiplier;
  }
  return static_cast<std::uint32_t>(Avalanche(h));
}

constexpr std::uint32_t kLookAhead = 16;

void CheckLength(std::string_view text) {
  if (std::uint64_t{text.size()} > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("text too long for the string table");
  }
}

constexpr std::size_t kHeldChunkLimit = std::size_t{1} << 16;

// The bytes of a held record's length, for a text of at most kLongestHeld bytes.
std::size_t LengthBytes(std::size_t length) { return length < 0x80 ? 1 : 2; }

void Prefetch(const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at, 1);
#else
  static_cast<void>(at);
#endif
}

// The last of LiveTables(), kept apart because every conversion of a text reads it.
CStringTable* g_currentTable = nullptr;

// Live tables, oldest first. Engines are few and short-lived, so a vector does.
std::vector<CStringTable*>& LiveTables() {
  static std::vector<CStringTable*> tables;
  return tables;
}

}  // namespace

std::uint32_t CStringTable::Intern(std::string_view text) {
  CheckLength(text);
  InternHeld();
  return Insert(text, false);
}

std::uint32_t CStringTable::Hold(std::string_view text) {
  const bool isLong = text.size() > kLongestHeld;
  // A text held a moment ago is held again by the same number: interning it again would
  // change nothing, and drawings repeat their texts, which would otherwise fill pages.
  RecentHold* recent = nullptr;
  if (!isLong) {
    if (m_recent == nullptr) {
      m_recent = std::make_unique_for_overwrite<RecentHold[]>(kRecentSlots);
      std::fill_n(m_recent.get(), kRecentSlots, RecentHold{0, kNoHold});
    }
    const std::uint32_t hash = HashText(text);
    recent = &m_recent[hash & (kRecentSlots - 1)];
    if (recent->hold != kNoHold && recent->hash == hash && HeldText(recent->hold) == text) {
      return recent->hold;
    }
    recent->hash = hash;
  }
  const std::size_t record =
      isLong ? 1 + sizeof(std::uint32_t) : LengthBytes(text.size()) + text.size();
  if (record > m_heldRoom) {
    // The last number must stay below 2^32 even when its chunk is full.
    if (m_heldChunks.size() + 1 >= kHeldChunkLimit) throw std::length_error("too many texts held");
    if (!m_heldChunks.empty()) {
      m_heldUsed.push_back(HeldUsed(static_cast<std::uint32_t>(m_heldChunks.size() - 1)));
    }
    m_heldChunks.push_back(std::make_unique_for_overwrite<char[]>(kHeldChunkSize));
    m_heldRoom = kHeldChunkSize;
    m_heldEnd = static_cast<std::uint32_t>(m_heldChunks.size() - 1) * kHeldChunkSize;
  }
  auto* at = reinterpret_cast<unsigned char*>(m_heldChunks.back().get());
  at += kHeldChunkSize - m_heldRoom;
  if (isLong) {
    // Interned now, as no record holds it; the texts held before it come first.
    const std::uint32_t index = Intern(text);
    at[0] = kInternedRecord;
    std::memcpy(at + 1, &index, sizeof index);
  } else {
    if (text.size() < 0x80) {
      at[0] = static_cast<unsigned char>(text.size());
    } else {
      at[0] = static_cast<unsigned char>(0x80 | text.size() >> 8);
      at[1] = static_cast<unsigned char>(text.size());
    }
    if (!text.empty()) std::memcpy(at + LengthBytes(text.size()), text.data(), text.size());
  }
  const std::uint32_t hold = m_heldEnd;
  if (recent != nullptr) recent->hold = hold;
  m_heldRoom -= record;
  m_heldEnd += static_cast<std::uint32_t>(record);
  if (isLong) m_heldInterned = m_heldEnd;
  return hold;
}

// Reads the record at `hold`, refusing one that does not lie within the used bytes.
bool CStringTable::ReadHeld(std::uint32_t hold, HeldRecord& record) const {
  const std::uint32_t chunk = hold / kHeldChunkSize;
  const std::uint32_t offset = hold % kHeldChunkSize;
  if (chunk >= m_heldChunks.size()) return false;
  const std::uint32_t used = HeldUsed(chunk);
  if (offset >= used) return false;
  const auto* at = reinterpret_cast<const unsigned char*>(m_heldChunks[chunk].get() + offset);
  const std::uint32_t room = used - offset;
  if (at[0] == kInternedRecord) {
    if (room < 1 + sizeof(std::uint32_t)) return false;
    std::memcpy(&record.index, at + 1, sizeof record.index);
    record.size = 1 + sizeof(std::uint32_t);
    record.interned = true;
    return record.index < m_size;
  }
  std::uint32_t length = at[0];
  std::uint32_t header = 1;
  if (length >= 0x80) {
    if (room < 2) return false;
    length = (length & 0x3F) << 8 | at[1];
    header = 2;
  }
  if (room - header < length) return false;
  record.text = {reinterpret_cast<const char*>(at + header), length};
  record.size = header + length;
  record.interned = false;
  return true;
}

std::optional<std::string_view> CStringTable::HeldTextSlowly(std::uint32_t hold) const {
  HeldRecord record;
  if (!ReadHeld(hold, record)) return std::nullopt;
  if (record.interned) return Text(record.index);
  return record.text;
}

std::uint32_t CStringTable::IndexOfHeld(std::uint32_t hold) {
  InternHeld();
  HeldRecord record;
  ReadHeld(hold, record);
  // Interned by now, so the search finds it and stores nothing.
  return record.interned ? record.index : Insert(record.text, true);
}

void CStringTable::InternHeldSlowly() {
  while (m_heldInterned != m_heldEnd) {
    const std::uint32_t chunk = m_heldInterned / kHeldChunkSize;
    if (m_heldInterned % kHeldChunkSize == HeldUsed(chunk)) {
      m_heldInterned = (chunk + 1) * kHeldChunkSize;
      continue;
    }
    HeldRecord record;
    ReadHeld(m_heldInterned, record);
    if (!record.interned) Insert(record.text, true);
    m_heldInterned += record.size;
  }
}

std::uint32_t CStringTable::Insert(std::string_view text, bool stored) {
  if (std::size_t{m_size} * 2 >= m_slotCount) Grow();
  const std::uint32_t hash = HashText(text);
  const std::uint32_t mask = (std::uint32_t{1} << m_slotBits) - 1;
  const std::uint32_t tag = hash & ~mask;
  std::uint32_t at = hash & mask;
  for (std::uint32_t slot; (slot = m_slots[at]) != 0; at = (at + 1) & mask) {
    if ((slot & ~mask) != tag) continue;
    const std::uint32_t index = (slot & mask) - 1;
    const Entry& entry = EntryAt(index);
    // An empty entry has no bytes, and memcmp must not see its null pointer.
    if (entry.size == text.size() && entry.hash == hash &&
        (text.empty() || std::memcmp(entry.data, text.data(), text.size()) == 0)) {
      return index;
    }
  }
  const std::uint32_t index = m_size;
  if ((index & (kBlockSize - 1)) == 0) {
    m_blocks.push_back(std::make_unique_for_overwrite<Entry[]>(kBlockSize));
  }
  m_blocks.back()[index & (kBlockSize - 1)] =
      Entry{stored ? text.data() : Store(text), static_cast<std::uint32_t>(text.size()), hash};
  m_slots[at] = tag | (index + 1);
  ++m_size;
  return index;
}

const char* CStringTable::Store(std::string_view text) {
  if (text.empty()) return nullptr;
  if (text.size() > m_room) {
    if (text.size() > kChunkSize / 4) {
      // A long text gets a chunk of its own, leaving the current one in use.
      m_chunks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
      std::memcpy(m_chunks.back().get(), text.data(), text.size());
      return m_chunks.back().get();
    }
    m_chunks.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize));
    m_free = m_chunks.back().get();
    m_room = kChunkSize;
  }
  char* at = m_free;
  std::memcpy(at, text.data(), text.size());
  m_free += text.size();
  m_room -= text.size();
  return at;
}

void CStringTable::Grow() {
  const unsigned bits = m_slotCount == 0 ? kFirstSlotBits : m_slotBits + 1;
  if (bits > kMaxSlotBits) throw std::length_error("string table full");
  const std::size_t count = std::size_t{1} << bits;
  auto slots = std::make_unique<std::uint32_t[]>(count);  // zeroed: all free
  const std::uint32_t mask = (std::uint32_t{1} << bits) - 1;
  // Entries are read in order, block by block; only the writes into the new index jump,
  // and the slots a few entries ahead are fetched while this one is placed.
  for (std::uint32_t i = 0; i < m_size; ++i) {
    if (i + kLookAhead < m_size) Prefetch(&slots[EntryAt(i + kLookAhead).hash & mask]);
    const std::uint32_t hash = EntryAt(i).hash;
    std::uint32_t at = hash & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = (hash & ~mask) | (i + 1);
  }
  m_slots = std::move(slots);
  m_slotCount = count;
  m_slotBits = bits;
}

CStringTable* CurrentStringTable() { return g_currentTable; }

void PushCurrentStringTable(CStringTable* table) {
  LiveTables().push_back(table);
  g_currentTable = table;
}

void RemoveCurrentStringTable(CStringTable* table) {
  auto& tables = LiveTables();
  auto it = std::find(tables.rbegin(), tables.rend(), table);
  if (it != tables.rend()) tables.erase(std::next(it).base());
  g_currentTable = tables.empty() ? nullptr : tables.back();
}
