#include "common/TextList.h"

#include <cstring>
#include <stdexcept>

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
  if (static_cast<std::uint64_t>(text.size()) > UINT32_MAX)
    throw std::length_error("CTextList: text too long");
  const auto size = static_cast<std::uint32_t>(text.size());
  const std::uint64_t offset = m_long.size();
  m_long.append(text);
  slot.bytes[0] = kLong;
  std::memcpy(slot.bytes + 4, &size, sizeof size);
  std::memcpy(slot.bytes + 8, &offset, sizeof offset);
}

std::string_view CTextList::LongAt(const Slot& slot) const {
  if (slot.bytes[0] != kLong) return {};
  std::uint32_t size = 0;
  std::uint64_t offset = 0;
  std::memcpy(&size, slot.bytes + 4, sizeof size);
  std::memcpy(&offset, slot.bytes + 8, sizeof offset);
  return std::string_view(m_long).substr(static_cast<std::size_t>(offset), size);
}
