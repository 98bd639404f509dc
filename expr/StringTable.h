// The engine's interned narrow texts, and the process-wide current table that interning
// and the value conversions use.
#pragma once

#include <cstdint>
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
  // Raises std::length_error for a text of 4 GiB or more, or past 2^30 entries.
  std::uint32_t Intern(std::string_view text);

  // Keeps a copy of `text` without searching the table and returns its hold number (0 for
  // the first text held, then 1, ...). Everything the table answers stays as if `text`
  // had been interned by this call: Intern, Holds, Size and IndexOfHeld first intern the
  // texts held since they last ran, in the order they were held. So a text that no one
  // asks an index for costs a copy, never a search. Raises std::length_error for a text
  // of 4 GiB or more, or past 2^31 holds.
  std::uint32_t Hold(std::string_view text);
  bool HoldsHeld(std::uint32_t hold) const { return hold < m_held.Size(); }
  // Needs HoldsHeld(hold). The bytes stay where they are for the life of the table.
  std::string_view HeldText(std::uint32_t hold) const {
    const Entry& held = m_held.At(hold);
    return {held.data, held.size};
  }
  // Needs HoldsHeld(hold): the index of the entry equal to the held text.
  std::uint32_t IndexOfHeld(std::uint32_t hold) {
    InternHeld();
    return m_held.At(hold).hash;
  }

  bool Holds(std::uint32_t index) {
    if (index < m_entries.Size()) return true;
    InternHeld();
    return index < m_entries.Size();
  }
  // Needs Holds(index). The bytes stay where they are for the life of the table.
  std::string_view Text(std::uint32_t index) const {
    const Entry& entry = m_entries.At(index);
    return {entry.data, entry.size};
  }
  std::uint32_t Size() {
    InternHeld();
    return m_entries.Size();
  }

 private:
  struct Entry {
    const char* data;
    std::uint32_t size;
    std::uint32_t hash;  // kept, so that growing the index reads no text; of a held
                         // text, the index of its entry once interned
  };
  // Records in fixed blocks that never move, so that appending copies none.
  class CEntryBlocks {
   public:
    const Entry& At(std::uint32_t i) const { return m_blocks[i >> kBlockBits][i & (kBlockSize - 1)]; }
    Entry& At(std::uint32_t i) { return m_blocks[i >> kBlockBits][i & (kBlockSize - 1)]; }
    std::uint32_t Size() const { return m_size; }
    void Append(const Entry& entry);

   private:
    static constexpr unsigned kBlockBits = 12;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
    std::vector<std::unique_ptr<Entry[]>> m_blocks;
    std::uint32_t m_size = 0;
  };

  // `stored`: the bytes of `text` already lie in m_chunks (a held text's).
  std::uint32_t Insert(std::string_view text, bool stored);
  void InternHeld() {
    if (m_heldInterned < m_held.Size()) InternHeldSlowly();
  }
  void InternHeldSlowly();
  void Grow();
  const char* Store(std::string_view text);

  // The texts' bytes lie one after another in chunks that are never freed or moved
  // while the table exists: fewer, denser pages than a string object per entry.
  std::vector<std::unique_ptr<char[]>> m_chunks;
  char* m_free = nullptr;  // unused end of the last ordinary chunk
  std::size_t m_room = 0;

  CEntryBlocks m_entries;
  CEntryBlocks m_held;               // in the order held
  std::uint32_t m_heldInterned = 0;  // the held texts before this one are interned

  // The hash index: open addressing with linear probing over 2^m_slotBits slots, at
  // most half of them used. A used slot holds entry index + 1 in its low m_slotBits bits
  // and, above them, the same bits of the entry's hash as a tag (the position uses the
  // low bits), so that one 32-bit read answers most probes without touching an entry.
  std::unique_ptr<std::uint32_t[]> m_slots;
  std::size_t m_slotCount = 0;
  unsigned m_slotBits = 0;
};

// The current table: that of the most recently constructed engine still alive; null when
// none is. Destroying an engine makes current again the table that was current when it
// was constructed (for engines destroyed in the reverse order of construction; otherwise
// the newest table still alive stays current).
CStringTable* CurrentStringTable();

// Registration of an engine's table for its lifetime, made by the engine itself.
void PushCurrentStringTable(CStringTable* table);
void RemoveCurrentStringTable(CStringTable* table);
