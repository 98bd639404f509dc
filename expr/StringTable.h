// The engine's interned narrow texts, and the process-wide current table that interning
// and the value conversions use.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CStringTable {
 public:
  CStringTable() = default;
  CStringTable(const CStringTable&) = delete;
  CStringTable& operator=(const CStringTable&) = delete;

  // The index of the first entry byte-for-byte equal to `text`, else the index of a new
  // last entry holding it. Entries never change, so an index stays valid for the life of
  // the table. Constant time on average: a hash index over the entries answers the search.
  std::uint32_t Intern(std::string_view text);

  bool Holds(std::uint32_t index) const { return index < m_entries.size(); }
  // Needs Holds(index). The bytes stay where they are for the life of the table.
  std::string_view Text(std::uint32_t index) const { return m_entries[index]; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(m_entries.size()); }

 private:
  void Grow();
  std::string_view Store(std::string_view text);

  // The texts' bytes lie one after another in chunks that are never freed or moved
  // while the table exists: fewer, denser pages than a string object per entry.
  std::vector<std::unique_ptr<char[]>> m_chunks;
  char* m_free = nullptr;  // unused end of the last ordinary chunk
  std::size_t m_room = 0;

  std::deque<std::string_view> m_entries;  // a deque, so that growing moves no entry
  std::vector<std::uint32_t> m_hashes;     // per entry, so that growing reads no text

  // The hash index: open addressing over a power-of-two number of slots. A slot's tag is
  // 0 when it is free, else 0x80 with 7 bits of the hash; only a matching tag leads to
  // the slot's entry. The tags are a byte each, so that the search for a new text stays
  // in cache far longer than a table of whole entries would.
  std::vector<std::uint8_t> m_tags;
  std::vector<std::uint32_t> m_slots;  // entry index, where the tag is not 0
};

// The current table: that of the most recently constructed engine still alive; null when
// none is. Destroying an engine makes current again the table that was current when it
// was constructed (for engines destroyed in the reverse order of construction; otherwise
// the newest table still alive stays current).
CStringTable* CurrentStringTable();

// Registration of an engine's table for its lifetime, made by the engine itself.
void PushCurrentStringTable(CStringTable* table);
void RemoveCurrentStringTable(CStringTable* table);
