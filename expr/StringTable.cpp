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
constexpr std::uint32_t kMaxHolds = std::uint32_t{1} << 31;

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
  CheckLength(text);
  if (m_held.Size() >= kMaxHolds) throw std::length_error("too many texts held");
  m_held.Append(Entry{Store(text), static_cast<std::uint32_t>(text.size()), 0});
  return m_held.Size() - 1;
}

void CStringTable::InternHeldSlowly() {
  for (; m_heldInterned < m_held.Size(); ++m_heldInterned) {
    Entry& held = m_held.At(m_heldInterned);
    held.hash = Insert({held.data, held.size}, true);
  }
}

std::uint32_t CStringTable::Insert(std::string_view text, bool stored) {
  if (std::size_t{m_entries.Size()} * 2 >= m_slotCount) Grow();
  const std::uint32_t hash = HashText(text);
  const std::uint32_t mask = (std::uint32_t{1} << m_slotBits) - 1;
  const std::uint32_t tag = hash & ~mask;
  std::uint32_t at = hash & mask;
  for (std::uint32_t slot; (slot = m_slots[at]) != 0; at = (at + 1) & mask) {
    if ((slot & ~mask) != tag) continue;
    const std::uint32_t index = (slot & mask) - 1;
    const Entry& entry = m_entries.At(index);
    // An empty entry has no bytes, and memcmp must not see its null pointer.
    if (entry.size == text.size() && entry.hash == hash &&
        (text.empty() || std::memcmp(entry.data, text.data(), text.size()) == 0)) {
      return index;
    }
  }
  const std::uint32_t index = m_entries.Size();
  m_entries.Append(
      Entry{stored ? text.data() : Store(text), static_cast<std::uint32_t>(text.size()), hash});
  m_slots[at] = tag | (index + 1);
  return index;
}

void CStringTable::CEntryBlocks::Append(const Entry& entry) {
  if ((m_size & (kBlockSize - 1)) == 0) {
    m_blocks.push_back(std::make_unique_for_overwrite<Entry[]>(kBlockSize));
  }
  m_blocks.back()[m_size & (kBlockSize - 1)] = entry;
  ++m_size;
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
  const std::uint32_t size = m_entries.Size();
  for (std::uint32_t i = 0; i < size; ++i) {
    if (i + kLookAhead < size) Prefetch(&slots[m_entries.At(i + kLookAhead).hash & mask]);
    const std::uint32_t hash = m_entries.At(i).hash;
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
