// The engine's interned narrow texts, and the process-wide current table that interning
// and the value conversions use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

  // Keeps a copy of `text` without searching the table and returns where it is kept.
  // Everything the table answers stays as if `text` had been interned by this call: Intern,
  // Holds, Size and IndexOfHeld first intern the texts held since they last ran, in the
  // order they were held. So a text that no one asks an index for costs a copy, never a
  // search. A text longer than kLongestHeld is interned at once. Raises std::length_error
  // as Intern does, and past 4 GiB of held texts.
  std::uint32_t Hold(std::string_view text);
  // The held text, or nothing when `hold` lies outside the held texts. Needs a number Hold
  // returned or one outside them. The bytes stay where they are for the life of the table.
  std::optional<std::string_view> HeldText(std::uint32_t hold) const {
    // Inline for the common record, a short text: every read of a bound text comes here.
    const std::uint32_t chunk = hold / kHeldChunkSize;
    if (chunk < m_heldChunks.size()) {
      const std::uint32_t offset = hold % kHeldChunkSize;
      const std::uint32_t used = HeldUsed(chunk);
      const auto* at = reinterpret_cast<const unsigned char*>(m_heldChunks[chunk].get());
      at += offset;
      if (offset < used && at[0] < 0x80 && at[0] < used - offset) {
        return std::string_view(reinterpret_cast<const char*>(at + 1), at[0]);
      }
    }
    return HeldTextSlowly(hold);
  }
  // Needs a number Hold returned: the index of the entry equal to the held text.
  std::uint32_t IndexOfHeld(std::uint32_t hold);

  // Not const: answering interns the held texts first.
  bool Holds(std::uint32_t index) {
    if (index < m_size) return true;
    InternHeld();
    return index < m_size;
  }
  // Needs Holds(index). The bytes stay where they are for the life of the table.
  std::string_view Text(std::uint32_t index) const {
    const Entry& entry = EntryAt(index);
    return {entry.data, entry.size};
  }
  std::uint32_t Size() {
    InternHeld();
    return m_size;
  }

  static constexpr std::size_t kLongestHeld = (1 << 14) - 1;

 private:
  struct Entry {
    const char* data;
    std::uint32_t size;
    std::uint32_t hash;  // kept, so that growing the index reads no text
  };
  // Entries sit in fixed blocks that never move, so that appending copies none.
  static constexpr unsigned kBlockBits = 12;
  static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;

  const Entry& EntryAt(std::uint32_t index) const {
    return m_blocks[index >> kBlockBits][index & (kBlockSize - 1)];
  }
  // `stored`: the bytes of `text` already lie in the table (a held text's).
  std::uint32_t Insert(std::string_view text, bool stored);
  void Grow();
  const char* Store(std::string_view text);
  void InternHeld() {
    if (m_heldInterned != m_heldEnd) InternHeldSlowly();
  }
  void InternHeldSlowly();
  struct HeldRecord {
    std::string_view text;    // unless interned
    std::uint32_t index = 0;  // if interned
    std::uint32_t size = 0;   // of the record
    bool interned = false;
  };
  bool ReadHeld(std::uint32_t hold, HeldRecord& record) const;
  std::optional<std::string_view> HeldTextSlowly(std::uint32_t hold) const;
  // The bytes of held records in a chunk.
  std::uint32_t HeldUsed(std::uint32_t chunk) const {
    if (chunk + 1 == m_heldChunks.size()) {
      return static_cast<std::uint32_t>(kHeldChunkSize - m_heldRoom);
    }
    return m_heldUsed[chunk];
  }

  // The texts' bytes lie one after another in chunks that are never freed or moved
  // while the table exists: fewer, denser pages than a string object per entry.
  std::vector<std::unique_ptr<char[]>> m_chunks;
  char* m_free = nullptr;  // unused end of the last ordinary chunk
  std::size_t m_room = 0;

  std::vector<std::unique_ptr<Entry[]>> m_blocks;
  std::uint32_t m_size = 0;

  // The held texts, one record after another, in chunks of kHeldChunkSize bytes that are
  // never freed or moved while the table exists; a hold number is its record's chunk
  // times kHeldChunkSize plus its offset there. A record is the text's length (one byte
  // below 0x80, or 0x80 plus the high six bits and a byte of the low eight), then its
  // bytes; or, for a text interned at once, kInternedRecord and the entry's index. The
  // fewer bytes a hold takes the better: the first touch of fresh pages costs more than
  // the copy into them.
  static constexpr std::uint32_t kHeldChunkSize = 1u << 16;
  static constexpr unsigned char kInternedRecord = 0xC0;
  std::vector<std::unique_ptr<char[]>> m_heldChunks;
  std::vector<std::uint32_t> m_heldUsed;  // of every chunk but the last
  std::size_t m_heldRoom = 0;             // unused end of the last chunk
  std::uint32_t m_heldEnd = 0;            // the number the next hold gets, if it fits
  std::uint32_t m_heldInterned = 0;       // the texts of the records before it are interned

  // The last text held of each hash, by the low bits of its hash: slots enough that the
  // few thousand distinct values of a drawing's columns seldom evict one another (at a
  // quarter of this, evictions made repeated texts slower than interning them).
  struct RecentHold {
    std::uint32_t hash;
    std::uint32_t hold;
  };
  static constexpr std::size_t kRecentSlots = 1 << 14;
  static constexpr std::uint32_t kNoHold = ~std::uint32_t{0};
  std::unique_ptr<RecentHold[]> m_recent;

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
