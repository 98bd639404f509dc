#include "expr/StringTable.h"

#include <algorithm>
#include <functional>

namespace {

// Live tables, oldest first. Engines are few and short-lived, so a vector does.
std::vector<CStringTable*>& LiveTables() {
  static std::vector<CStringTable*> tables;
  return tables;
}

}  // namespace

std::uint32_t CStringTable::Intern(std::string_view text) {
  if (m_entries.size() * 2 >= m_slots.size()) Grow();
  const std::size_t full = std::hash<std::string_view>{}(text);
  const auto hash = static_cast<std::uint32_t>(full);
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t at = full & mask;; at = (at + 1) & mask) {
    Slot& slot = m_slots[at];
    if (slot.entry == 0) {
      m_entries.emplace_back(text);
      slot = {static_cast<std::uint32_t>(m_entries.size()), hash};
      return slot.entry - 1;
    }
    if (slot.hash == hash && m_entries[slot.entry - 1] == text) return slot.entry - 1;
  }
}

void CStringTable::Grow() {
  std::vector<Slot> slots(std::max<std::size_t>(64, m_slots.size() * 2), Slot{0, 0});
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t i = 0; i < m_entries.size(); ++i) {
    const std::size_t full = std::hash<std::string_view>{}(m_entries[i]);
    std::size_t at = full & mask;
    while (slots[at].entry != 0) at = (at + 1) & mask;
    slots[at] = {i + 1, static_cast<std::uint32_t>(full)};
  }
  m_slots.swap(slots);
}

CStringTable* CurrentStringTable() {
  auto& tables = LiveTables();
  return tables.empty() ? nullptr : tables.back();
}

void PushCurrentStringTable(CStringTable* table) { LiveTables().push_back(table); }

void RemoveCurrentStringTable(CStringTable* table) {
  auto& tables = LiveTables();
  auto it = std::find(tables.rbegin(), tables.rend(), table);
  if (it != tables.rend()) tables.erase(std::next(it).base());
}
