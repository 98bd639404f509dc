/*
 * Turns texts whose string alone changed into byte edits of the file's image and hands them to the
 * writer in file order. The constructor picks and sorts the texts, then cuts them into chunks.
 * Write starts helpers that claim chunks and make their edits, while the calling thread applies
 * finished chunks one after another and makes some itself when the next is not ready. The claimed
 * and written counts, the made flags and the stop flag are shared under m_lock, and m_changed
 * wakes waiting threads; a chunk belongs to its claimer until its made flag is set.
 */
#include "cad/dxf/StringEdits.h"

#include <algorithm>

#include "cad/db/Threads.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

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
  // The owner now must still be the one the file gives, so a text moved to another block is not
  // taken for a mere change of string.
  if (file.OwnerOf(record) != owner || fileBlocks.count(owner) == 0) return false;
  const std::wstring& string = text->textStringValue();
  picked.first = record.first;
  picked.headEnd = record.headEnd;
  picked.place = record.string;
  // The pointer is kept, not a copy, so the string must stay unchanged until Write is done. It is
  // non-null even for an empty string, which lets a null mark a slot not picked.
  picked.string = string.data();
  picked.length = static_cast<std::uint32_t>(string.size());
  return true;
}

StringEdits::StringEdits(const AcDbDatabase& db, const FileAttachment& file,
                         const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks)
    : m_image(file.m_image) {
  const std::size_t count = db.hostChangedObjects().size();
  // Every slot starts with a null string, and the threads fill separate slots, so picking needs no
  // lock.
  m_texts.resize(count);
  std::atomic<std::size_t> next{0};
  cad::db::OnThreads(cad::db::ThreadsFor(count), [&] { PickRanges(db, file, fileBlocks, next); });
  // The slots of the texts picked are closed up; the others' places are listed.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (m_texts[i].string != nullptr) {
      m_texts[i].changed = static_cast<std::uint32_t>(i);
      // kept never passes i, so closing up in place overwrites no slot still to be looked at.
      m_texts[kept++] = m_texts[i];
    } else {
      m_others.push_back(i);
    }
  }
  m_texts.resize(kept);
  auto before = [](const Text& a, const Text& b) { return a.first < b.first; };
  if (!std::is_sorted(m_texts.begin(), m_texts.end(), before))
    std::sort(m_texts.begin(), m_texts.end(), before);
  // The chunk count depends on the texts kept, so this follows the last resize: 4096 texts make
  // one chunk, 4097 make two.
  m_chunks.resize(Chunks());
  m_made.assign(Chunks(), 0);
}

void StringEdits::PickRanges(const AcDbDatabase& db, const FileAttachment& file,
                             const std::unordered_map<AcDbObjectId, std::size_t>& fileBlocks,
                             std::atomic<std::size_t>& next) {
  const std::size_t count = m_texts.size();
  // Each fetch_add hands out a range once. For 10000 objects the ranges start at 0, 4096 and 8192,
  // the last cut off at 10000; a thread that draws 12288 is finished.
  for (std::size_t first; (first = next.fetch_add(kRange)) < count;) {
    for (std::size_t i = first; i < std::min(first + kRange, count); ++i) {
      file.Prefetch(db.hostPrefetchChanged(i));
      Pick(db.hostChangedObject(i), file, fileBlocks, m_texts[i]);
    }
  }
}

std::optional<std::size_t> StringEdits::Claim() {
  // The lead bounds the memory held in finished edits: with nothing written, chunks 0 to 15 may be
  // claimed, and chunk 16 must wait until chunk 0 is written.
  if (m_stopping || m_claimed >= Chunks() || m_claimed >= m_written + kLead) return std::nullopt;
  return m_claimed++;
}

void StringEdits::MakeChunk(std::size_t c, Fields& fields, const Speller& speller) {
  const Image& image = fields.Source();
  Chunk& chunk = m_chunks[c];
  const std::size_t end = std::min((c + 1) * kChunk, m_texts.size());
  chunk.edits.Reserve(end - c * kChunk, 16 * (end - c * kChunk));
  const char* bytes = image.Bytes().data();
  for (std::size_t k = c * kChunk; k < end; ++k) {
    // A text's string lies anywhere in memory, and its string group in the file's bytes,
    // most of which the caches no longer hold: both are asked for early.
    if (k + 8 < end) {
      __builtin_prefetch(m_texts[k + 8].string);
      __builtin_prefetch(bytes + m_texts[k + 8].place);
    }
    const Text& text = m_texts[k];
    std::uint64_t place = text.place;
    // Place 0 means that no string group was noted, so the object's own groups are searched; a
    // text without one is left to the own callback in Write.
    if (place == 0) {
      fields.Reset(text.first, text.headEnd);
      const std::optional<std::size_t> at = fields.FindString();
      if (!at) {
        chunk.own.push_back(text.changed);
        continue;
      }
      place = image.GroupBegin(*at);
    }
    const Image::Placed group = image.GroupAtByte(place);
    const std::string value = speller.Text(std::wstring_view(text.string, text.length));
    if (group.value != value) ReplaceBytes(image, group.begin, group.end, 1, value, chunk.edits);
  }
  {
    // Setting the flag under the lock makes the finished edits visible to the thread that sees it
    // set in WaitFor.
    const std::lock_guard<std::mutex> hold(m_lock);
    m_made[c] = 1;
  }
  m_changed.notify_all();
}

void StringEdits::MakeChunks(const Speller& speller) {
  const Image twin = m_image.Twin();
  Fields fields(twin, 0, 0);
  for (;;) {
    std::optional<std::size_t> c;
    {
      std::unique_lock<std::mutex> hold(m_lock);
      // The predicate itself claims a chunk. A wake without one means stopping or all claimed, and
      // the thread ends; one held back by the lead alone sleeps on.
      m_changed.wait(hold, [&] { return (c = Claim()) || m_stopping || m_claimed >= Chunks(); });
    }
    if (!c) return;
    MakeChunk(*c, fields, speller);
  }
}

void StringEdits::WaitFor(std::size_t c, Fields& fields, const Speller& speller) {
  std::unique_lock<std::mutex> hold(m_lock);
  while (m_made[c] == 0) {
    if (const std::optional<std::size_t> mine = Claim()) {
      // MakeChunk takes m_lock at its end, and a std::mutex cannot be locked twice by one thread.
      hold.unlock();
      MakeChunk(*mine, fields, speller);
      hold.lock();
    } else {
      m_changed.wait(hold);
    }
  }
}

bool StringEdits::Write(EditWriter& writer, const Speller& speller, const OwnEdits& own) {
  // The helpers make chunks ahead of the writer until all are claimed, or the writer
  // stops early; they are told to stop, then joined, before this returns.
  const cad::db::Helpers helpers(cad::db::ThreadsFor(m_texts.size()),
                                 [this, &speller] { MakeChunks(speller); });
  // Declared after helpers, so it is destroyed first: sleeping helpers get the stop flag before
  // they are joined, on an early return or an exception too.
  struct Stop {
    StringEdits& edits;
    ~Stop() {
      {
        const std::lock_guard<std::mutex> hold(edits.m_lock);
        edits.m_stopping = true;
      }
      edits.m_changed.notify_all();
    }
  } stop{*this};

  const Image twin = m_image.Twin();
  Fields fields(twin, 0, 0);
  for (std::size_t c = 0; c < Chunks(); ++c) {
    WaitFor(c, fields, speller);
    Chunk chunk = std::move(m_chunks[c]);
    for (std::size_t changed : chunk.own) own(changed, chunk.edits);
    // The own edits were added behind those of the other texts, so the chunk is put back in order
    // before it is applied.
    if (!chunk.own.empty()) chunk.edits.Sort();
    if (!writer.Apply(chunk.edits)) return false;
    {
      const std::lock_guard<std::mutex> hold(m_lock);
      ++m_written;
    }
    m_changed.notify_all();
  }
  return true;
}

}  // namespace cad::dxf
