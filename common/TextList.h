// A numbered list of narrow texts held compactly, for columns of a million short texts
// that are read and written at random: each text sits in a 16-byte slot of its own, so
// that reading one touches one cache line, and only texts longer than a slot holds go to
// a store they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CTextList {
 public:
  // The longest text a slot holds itself.
  static constexpr std::size_t kShortest = 15;

  // Makes the list `count` slots long, each holding no text (see Has). Texts set before
  // are dropped.
  void Reset(std::size_t count);
  // Makes room for `count` texts added by Add without moving the slots.
  void Reserve(std::size_t count);
  std::size_t Size() const { return m_slots.size(); }

  // Appends `text` as the last member.
  void Add(std::string_view text);
  // Makes member i (i < Size()) the text; a text set before stays in the shared store
  // until the next Reset.
  void Set(std::size_t i, std::string_view text);

  // Makes member i hold no text.
  void SetNone(std::size_t i) { m_slots[i].bytes[0] = kNone; }

  // Whether member i holds a text (an empty one included) rather than none.
  bool Has(std::size_t i) const { return m_slots[i].bytes[0] != kNone; }
  // Member i's text; empty for a member that holds none. Valid until the list changes.
  std::string_view At(std::size_t i) const {
    const Slot& slot = m_slots[i];
    if (slot.bytes[0] <= kShortest)
      return std::string_view(reinterpret_cast<const char*>(slot.bytes + 1), slot.bytes[0]);
    return LongAt(slot);
  }
  // Where member i lies, for fetching it early.
  const void* SlotOf(std::size_t i) const { return &m_slots[i]; }

 private:
  // bytes[0] is the length of a short text (its bytes follow), kLong for a text in the
  // store (the offset of its length, and then its bytes, at bytes 8-15) or kNone.
  static constexpr unsigned char kLong = 0xFE;
  static constexpr unsigned char kNone = 0xFF;
  struct alignas(16) Slot {
    unsigned char bytes[16];
  };
  static_assert(sizeof(Slot) == 16);

  std::string_view LongAt(const Slot& slot) const;
  void Fill(Slot& slot, std::string_view text);

  std::vector<Slot> m_slots;
  std::string m_long;
};
