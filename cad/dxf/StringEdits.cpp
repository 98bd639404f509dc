#include "cad/dxf/StringEdits.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

unsigned StringEdits::Threads(std::size_t work) {
  if (work < kThreadsFrom) return 1;
  // The processors this process may run on, not all the machine has: more threads than
  // those only take turns.
  cpu_set_t allowed;
  const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                             ? CPU_COUNT(&allowed)
                             : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(static_cast<unsigned>(std::max(processors, 1)), 1U, kMostThreads);
}

void StringEdits::OnThreads(unsigned threads, const std::function<void()>& work) {
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // The threads there are, the caller among them, do all the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

// Whether object is a text of the file in the block record it was read into, with its
// string alone changed. Any other changed object, and one open now, is left to the
// writer.
bool StringEdits::Pick(const AcDbObject* object, const FileAttachment& file,
                       const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks,
                       Text& picked) {
  const AcDbText* text = object != nullptr ? AcDbText::cast(object) : nullptr;
  if (text == nullptr || text->openMode() != AcDb::kNotOpen || text->isErased() ||
      text->fileRecord() == 0 || text->hostChangedProperties() != AcDbText::kStringChanged ||
      KindOf(text) != &kTextKind) {
    return false;
  }
  const Record& record = file.RecordOf(text->fileRecord());
  const AcDbObjectId owner = text->ownerId();
  if (file.OwnerOf(record) != owner || fileBlocks.count(owner) == 0) return false;
  const std::wstring& string = text->textStringValue();
  picked.from = record.first;
  picked.to = record.headEnd;
  picked.string = string.data();
  picked.length = static_cast<std::uint32_t>(string.size());
  return true;
}

StringEdits::StringEdits(const AcDbDatabase& db, const FileAttachment& file,
                         const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks)
    : m_image(file.m_image) {
  const std::size_t count = db.hostChangedObjects().size();
  m_texts.resize(count);
  std::atomic<std::size_t> next{0};
  OnThreads(Threads(count), [&] { PickRanges(db, file, fileBlocks, next); });
  // The slots of the texts picked are closed up; the others' places are listed.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (m_texts[i].string != nullptr) {
      m_texts[i].changed = static_cast<std::uint32_t>(i);
      m_texts[kept++] = m_texts[i];
    } else {
      m_others.push_back(i);
    }
  }
  m_texts.resize(kept);
  auto before = [](const Text& a, const Text& b) { return a.from < b.from; };
  if (!std::is_sorted(m_texts.begin(), m_texts.end(), before))
    std::sort(m_texts.begin(), m_texts.end(), before);
  m_found.assign(Chunks(), 0);
}

void StringEdits::PickRanges(const AcDbDatabase& db, const FileAttachment& file,
                             const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks,
                             std::atomic<std::size_t>& next) {
  const std::size_t count = m_texts.size();
  for (std::size_t first; (first = next.fetch_add(kRange)) < count;) {
    for (std::size_t i = first; i < std::min(first + kRange, count); ++i) {
      file.Prefetch(db.hostPrefetchChanged(i));
      Pick(db.hostChangedObject(i), file, fileBlocks, m_texts[i]);
    }
  }
}

void StringEdits::FindChunk(std::size_t c, Fields& fields) {
  const Image& image = fields.Source();
  const std::string_view bytes = image.Bytes();
  for (std::size_t k = c * kChunk; k < std::min((c + 1) * kChunk, m_texts.size()); ++k) {
    Text& text = m_texts[k];
    fields.Reset(text.from, text.to);
    const std::optional<std::size_t> at = fields.Find(1);
    if (!at) {
      text.valueLength = kNoGroup;
      continue;
    }
    const std::string_view value = image.Value(*at);
    text.from = static_cast<std::uint32_t>(image.GroupBegin(*at));
    text.to = static_cast<std::uint32_t>(image.GroupEnd(*at));
    text.valueBegin = static_cast<std::uint32_t>(value.data() - bytes.data());
    text.valueLength = static_cast<std::uint32_t>(value.size());
  }
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_found[c] = 1;
  }
  m_foundOne.notify_all();
}

void StringEdits::FindChunks() {
  const Image twin = m_image.Twin();
  Fields fields(twin, 0, 0);
  for (std::size_t c; !m_stopping && (c = m_claimed.fetch_add(1)) < Chunks();) FindChunk(c, fields);
}

bool StringEdits::Found(std::size_t c) {
  const std::lock_guard<std::mutex> hold(m_lock);
  return m_found[c] != 0;
}

// The writer finds chunks itself rather than wait while any is left unclaimed.
void StringEdits::WaitFor(std::size_t c, Fields& fields) {
  while (!Found(c)) {
    if (const std::size_t mine = m_claimed.fetch_add(1); mine < Chunks()) {
      FindChunk(mine, fields);
      continue;
    }
    std::unique_lock<std::mutex> hold(m_lock);
    m_foundOne.wait(hold, [&] { return m_found[c] != 0; });
  }
}

bool StringEdits::Write(EditWriter& writer, const Speller& speller, const OwnEdits& own) {
  // The helpers find chunks ahead of the writer until all are claimed, or the writer
  // stops early; they are done before this returns.
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < Threads(m_texts.size()); ++t)
      helpers.emplace_back([this] { FindChunks(); });
  } catch (const std::system_error&) {
    // The writer finds what no helper does.
  }
  struct Joined {
    StringEdits& edits;
    std::vector<std::thread>& helpers;
    ~Joined() {
      edits.m_stopping = true;
      for (std::thread& helper : helpers) helper.join();
    }
  } joined{*this, helpers};

  const Image twin = m_image.Twin();
  Fields fields(twin, 0, 0);
  const std::string_view bytes = m_image.Bytes();
  std::string group;
  ByteEdits edits;
  for (std::size_t c = 0; c < Chunks(); ++c) {
    WaitFor(c, fields);
    const std::size_t end = std::min((c + 1) * kChunk, m_texts.size());
    for (std::size_t k = c * kChunk; k < end; ++k) {
      // A text's string lies anywhere in memory, and the image's value was read on
      // another thread: both are asked for early (within the chunk, which is found).
      if (k + 8 < end) {
        __builtin_prefetch(m_texts[k + 8].string);
        __builtin_prefetch(bytes.data() + m_texts[k + 8].valueBegin);
      }
      const Text& text = m_texts[k];
      if (text.valueLength == kNoGroup) {
        edits = ByteEdits();
        own(text.changed, edits);
        if (!writer.Apply(edits)) return false;
        continue;
      }
      const std::string value = speller.Text(std::wstring_view(text.string, text.length));
      if (bytes.substr(text.valueBegin, text.valueLength) == value) continue;
      group.clear();
      AppendGroup(m_image, group, 1, value);
      if (!writer.Replace(text.from, text.to, group)) return false;
    }
  }
  return true;
}

}  // namespace cad::dxf
