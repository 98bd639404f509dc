#include "expr/StringTable.h"

#include <algorithm>
#include <functional>

namespace {

constexpr std::size_t kChunkSize = 1 << 16;

// The top bits of the hash, which the slot position (its low bits) does not use up.
std::uint8_t TagOf(std::uint32_t hash) { return static_cast<std::uint8_t>(0x80 | (hash >> 25)); }

// The last of LiveTables(), kept apart because every conversion of a text reads it.
CStringTable* g_currentTable = nullptr;

// Live tables, oldest first. Engines are few and short-lived, so a vector does.
std::vector<CStringTable*>& LiveTables() {
  static std::vector<CStringTable*> tables;
  return tables;
}

}  // namespace

std::uint32_t CStringTable::Intern(std::string_view text) {
  if (m_entries.size() * 2 >= m_tags.size()) Grow();
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
  const std::uint8_t tag = TagOf(hash);
  const std::size_t mask = m_tags.size() - 1;
  std::size_t at = hash & mask;
  for (; m_tags[at] != 0; at = (at + 1) & mask) {
    if (m_tags[at] == tag && m_entries[m_slots[at]] == text) return m_slots[at];
  }
  const auto index = static_cast<std::uint32_t>(m_entries.size());
  m_entries.push_back(Store(text));
  m_hashes.push_back(hash);
  m_tags[at] = tag;
  m_slots[at] = index;
  return index;
}

std::string_view CStringTable::Store(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > m_room) {
    if (text.size() > kChunkSize / 4) {
      // A long text gets a chunk of its own, leaving the current one in use.
      m_chunks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
      std::copy(text.begin(), text.end(), m_chunks.back().get());
      return {m_chunks.back().get(), text.size()};
    }
    m_chunks.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize));
    m_free = m_chunks.back().get();
    m_room = kChunkSize;
  }
  char* at = m_free;
  std::copy(text.begin(), text.end(), at);
  m_free += text.size();
  m_room -= text.size();
  return {at, text.size()};
}

void CStringTable::Grow() {
  const std::size_t size = std::max<std::size_t>(64, m_tags.size() * 2);
  std::vector<std::uint8_t> tags(size, 0);
  std::vector<std::uint32_t> slots(size);
  const std::size_t mask = size - 1;
  for (std::uint32_t i = 0; i < m_hashes.size(); ++i) {
    std::size_t at = m_hashes[i] & mask;
    while (tags[at] != 0) at = (at + 1) & mask;
    tags[at] = TagOf(m_hashes[i]);
    slots[at] = i;
  }
  m_tags.swap(tags);
  m_slots.swap(slots);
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
