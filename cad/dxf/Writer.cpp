/*
 * Lays a list of byte edits over an image and streams the result to a sink. New bytes gather in
 * one buffer, where each edit knows its offset and length, and the image's untouched stretches go
 * out as views, uncopied. EditWriter only moves forward: m_done is the image offset reached,
 * m_next the next edit due. That is why edits must be sorted before writing begins.
 */
#include "cad/dxf/Writer.h"

#include <algorithm>
#include <charconv>

namespace cad::dxf {

void AppendGroup(const Image& image, std::string& out, int code, std::string_view value) {
  char digits[8];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, code);
  std::size_t length = static_cast<std::size_t>(end - digits);
  // Code 5 gets two spaces and code 70 one; the length test also keeps 3 - length from wrapping
  // for longer codes.
  if (image.RightAlignedCodes() && length < 3) out.append(3 - length, ' ');
  out.append(digits, length);
  out += image.LineEnd();
  out += value;
  out += image.LineEnd();
}

void ByteEdits::Sort() {
  auto before = [](const Edit& a, const Edit& b) {
    // At byte 10 the insertion [10, 10) sorts before the replacement [10, 14). The other way
    // round, the insertion would set m_done back from 14 to 10 and the replaced bytes would be
    // written after all.
    return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
  };
  if (!std::is_sorted(m_edits.begin(), m_edits.end(), before))
    std::stable_sort(m_edits.begin(), m_edits.end(), before);
}

void ReplaceGroup(const Image& image, std::size_t g, int code, std::string_view value,
                  ByteEdits& edits) {
  ReplaceBytes(image, image.GroupBegin(g), image.GroupEnd(g), code, value, edits);
}

void ReplaceBytes(const Image& image, std::uint64_t begin, std::uint64_t end, int code,
                  std::string_view value, ByteEdits& edits) {
  // Taken before the append, since Replace counts the edit's length from here.
  const std::size_t mark = edits.Mark();
  AppendGroup(image, edits.Bytes(), code, value);
  edits.Replace(begin, end, mark);
}

bool ByteEdits::Write(std::string_view image, const ByteSink& sink, std::uint64_t from) const {
  return EditWriter(image, *this, sink, from).Finish();
}

bool EditWriter::WriteTo(std::uint64_t at) {
  const std::vector<ByteEdits::Edit>& edits = m_edits.m_edits;
  const std::string_view bytes = m_edits.m_bytes;
  // An edit beginning exactly at the limit is included, so Finish also writes insertions at the
  // very end of the image.
  for (; m_next < edits.size() && edits[m_next].begin <= at; ++m_next) {
    const ByteEdits::Edit& edit = edits[m_next];
    if ((edit.begin > m_done && !Put(m_image.substr(m_done, edit.begin - m_done))) ||
        !Put(bytes.substr(edit.from, edit.length)))
      return false;
    m_done = edit.end;
  }
  if (at > m_done && !Put(m_image.substr(m_done, at - m_done))) return false;
  // An edit [10, 20) reached with at = 12 has already moved m_done to 20, which must not go back.
  m_done = std::max(m_done, at);
  return !m_failed;
}

bool EditWriter::Apply(const ByteEdits& edits) {
  const std::string_view bytes = edits.m_bytes;
  for (const ByteEdits::Edit& edit : edits.m_edits) {
    if (!Replace(edit.begin, edit.end, bytes.substr(edit.from, edit.length))) return false;
  }
  return true;
}

bool EditWriter::Replace(std::uint64_t begin, std::uint64_t end, std::string_view bytes) {
  if (!WriteTo(begin) || !Put(bytes)) return false;
  m_done = end;
  return true;
}

bool WriteImage(const Image& image, std::span<const Splice> splices, const ByteSink& sink) {
  ByteEdits edits;
  edits.Reserve(splices.size(), 0);
  for (const Splice& splice : splices) {
    const std::uint64_t from = image.GroupBegin(splice.first);
    const std::size_t mark = edits.Mark();
    edits.Bytes() += splice.bytes;
    // An empty splice gives begin == end, which inserts without dropping any image bytes.
    edits.Replace(from, splice.last > splice.first ? image.GroupBegin(splice.last) : from, mark);
  }
  return edits.Write(image.Bytes(), sink);
}

std::string WriteImageToString(const Image& image, std::span<const Splice> splices) {
  std::string out;
  out.reserve(image.Bytes().size());
  WriteImage(image, splices, [&out](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

}  // namespace cad::dxf
