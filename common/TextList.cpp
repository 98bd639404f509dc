/*
 * Stores each text either inside its fixed slot or, when too long, in one shared string to which
 * the slot keeps an offset. Fill writes both forms for Add and Set, and LongAt reads the second
 * one back.
 */
#include "common/TextList.h"

#include <cstring>

void CTextList::Reset(std::size_t count) {
  Slot none{};
  none.bytes[0] = kNone;
  m_slots.assign(count, none);
  m_long.clear();
}

void CTextList::Reserve(std::size_t count) { m_slots.reserve(count); }

void CTextList::Add(std::string_view text) { Fill(m_slots.emplace_back(), text); }

void CTextList::Set(std::size_t i, std::string_view text) { Fill(m_slots[i], text); }

void CTextList::Fill(Slot& slot, std::string_view text) {
  if (text.size() <= kShortest) {
    slot.bytes[0] = static_cast<unsigned char>(text.size());
    std::memcpy(slot.bytes + 1, text.data(), text.size());
    return;
  }
  // The offset is taken before appending: a first long text of 20 bytes lies at 0 and takes 28
  // with its length, so the next starts at 28.
  const std::uint64_t offset = m_long.size();
  const std::uint64_t size = text.size();
  m_long.append(reinterpret_cast<const char*>(&size), sizeof size);
  m_long.append(text);
  slot.bytes[0] = kLong;
  std::memcpy(slot.bytes + 8, &offset, sizeof offset);
}

std::string_view CTextList::LongAt(const Slot& slot) const {
  // A slot without text also comes here from At, as its mark exceeds kShortest.
  if (slot.bytes[0] != kLong) return {};
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::memcpy(&offset, slot.bytes + 8, sizeof offset);
  std::memcpy(&size, m_long.data() + offset, sizeof size);
  return std::string_view(m_long).substr(static_cast<std::size_t>(offset + sizeof size),
                                         static_cast<std::size_t>(size));
}
