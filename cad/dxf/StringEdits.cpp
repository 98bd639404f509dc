#include "cad/dxf/StringEdits.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

// Whether object is a text of the file in the block record it was read into, with its
// string alone changed and a string group of its own; if so, where that group is. Any
// other changed object, and one open now, is left to the writer.
bool StringEdits::Pick(const AcDbObject* object, const FileAttachment& file,
                       const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks,
                       Fields& fields, Text& picked) {
  const AcDbText* text = object != nullptr ? AcDbText::cast(object) : nullptr;
  if (text == nullptr || text->openMode() != AcDb::kNotOpen || text->isErased() ||
      text->fileRecord() == 0 || text->hostChangedProperties() != AcDbText::kStringChanged ||
      KindOf(text) != &kTextKind) {
    return false;
  }
  const Record& record = file.RecordOf(text->fileRecord());
  const AcDbObjectId owner = text->ownerId();
  if (file.OwnerOf(record) != owner || fileBlocks.count(owner) == 0) return false;
  fields.Reset(record.first, record.headEnd);
  const std::optional<std::size_t> at = fields.Find(1);
  if (!at) return false;
  const Image& image = fields.Source();
  const std::string_view value = image.Value(*at);
  picked = Text{static_cast<std::uint32_t>(image.GroupBegin(*at)),
                static_cast<std::uint32_t>(value.data() - image.Bytes().data()),
                static_cast<std::uint32_t>(value.size()),
                static_cast<std::uint32_t>(image.GroupEnd(*at)), text->textStringValue()};
  return true;
}

StringEdits::StringEdits(const AcDbDatabase& db, const FileAttachment& file,
                         const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks)
    : m_image(file.m_image) {
  const std::size_t count = db.hostChangedObjects().size();
  m_texts.resize(count);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> helpers;
  if (count >= kThreadsFrom) {
    const unsigned threads = std::min(std::max(std::thread::hardware_concurrency(), 1U), kMostThreads);
    try {
      for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back([&] { PickRanges(db, file, fileBlocks, next); });
    } catch (const std::system_error&) {
      // The threads there are, the caller among them, take every range.
    }
  }
  PickRanges(db, file, fileBlocks, next);
  for (std::thread& helper : helpers) helper.join();
  // The slots of the texts picked are closed up; the others' positions are listed.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (m_texts[i].string.data() != nullptr) {
      m_texts[kept++] = m_texts[i];
    } else {
      m_others.push_back(i);
    }
  }
  m_texts.resize(kept);
  auto before = [](const Text& a, const Text& b) { return a.begin < b.begin; };
  if (!std::is_sorted(m_texts.begin(), m_texts.end(), before))
    std::sort(m_texts.begin(), m_texts.end(), before);
}

void StringEdits::PickRanges(const AcDbDatabase& db, const FileAttachment& file,
                             const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks,
                             std::atomic<std::size_t>& next) {
  const Image twin = file.m_image.Twin();
  Fields fields(twin, 0, 0);
  const std::size_t count = m_texts.size();
  for (std::size_t first; (first = next.fetch_add(kRange)) < count;) {
    for (std::size_t i = first; i < std::min(first + kRange, count); ++i) {
      file.Prefetch(db.hostPrefetchChanged(i));
      Pick(db.hostChangedObject(i), file, fileBlocks, fields, m_texts[i]);
    }
  }
}

bool StringEdits::Write(EditWriter& writer, const Speller& speller) const {
  // A text's string lies apart from its text, anywhere in memory: it is asked for early.
  constexpr std::size_t kAhead = 8;
  const std::string_view bytes = m_image.Bytes();
  std::string group;
  for (std::size_t i = 0; i < m_texts.size(); ++i) {
    if (i + kAhead < m_texts.size()) __builtin_prefetch(m_texts[i + kAhead].string.data());
    const Text& text = m_texts[i];
    const std::string value = speller.Text(text.string);
    if (bytes.substr(text.valueBegin, text.valueLength) == value) continue;
    group.clear();
    AppendGroup(m_image, group, 1, value);
    if (!writer.Replace(text.begin, text.end, group)) return false;
  }
  return true;
}

}  // namespace cad::dxf
