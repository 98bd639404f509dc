// Writing an image back: unchanged groups as their bytes, edits laid over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/Image.h"

namespace cad::dxf {

// Groups [first, last) of the image are written as bytes instead; first == last
// inserts bytes before group first (first may be the group count: at the very end).
struct Splice {
  std::size_t first;
  std::size_t last;
  std::string bytes;
};

// Receives the written bytes piece by piece; returns false when it cannot take them.
using ByteSink = std::function<bool(std::string_view)>;

// Edits of an image's bytes: each replaces the bytes [begin, end) by new bytes held in
// one buffer of the list (begin == end inserts them before begin): a save that changes
// many objects makes one edit or more each, which take no allocation each, and writing
// them looks up no group.
class ByteEdits {
 public:
  // The buffer the next edit's new bytes are appended to, after Mark().
  std::string& Bytes() { return m_bytes; }
  std::size_t Mark() const { return m_bytes.size(); }
  // Bytes [begin, end) of the image become those appended to Bytes() since mark.
  void Replace(std::uint64_t begin, std::uint64_t end, std::size_t mark) {
    m_edits.push_back(Edit{begin, end, mark, m_bytes.size() - mark});
  }
  void Reserve(std::size_t edits, std::size_t bytes) {
    m_edits.reserve(edits);
    m_bytes.reserve(bytes);
  }
  // Puts the edits in the order they are written: by where they begin, an insertion
  // before a replacement that begins at the same byte, edits alike in the order made.
  void Sort();

  // Writes image from byte from on with the edits applied through sink. They must be
  // sorted, must not overlap and must lie in that part. Returns false as soon as the sink
  // refuses a piece.
  bool Write(std::string_view image, const ByteSink& sink, std::uint64_t from = 0) const;

 private:
  friend class EditWriter;
  struct Edit {
    std::uint64_t begin;
    std::uint64_t end;
    std::uint64_t from;  // into m_bytes
    std::uint64_t length;
  };
  std::vector<Edit> m_edits;
  std::string m_bytes;
};

// Writes an image with edits applied in file order, and takes replacements of its own
// between them as it goes: a save respells its changed texts while it writes the file.
class EditWriter {
 public:
  // Writes image from byte from on with edits (as ByteEdits::Write takes them) through
  // sink; nothing before the first call.
  EditWriter(std::string_view image, const ByteEdits& edits, const ByteSink& sink,
             std::uint64_t from = 0)
      : m_image(image), m_edits(edits), m_sink(sink), m_done(from) {}
  // Writes on up to byte begin, then bytes in place of the image's [begin, end). Calls
  // come in file order and overlap neither each other nor the edits; an insertion of
  // the edits at begin goes first. False once the sink has refused a piece.
  bool Replace(std::uint64_t begin, std::uint64_t end, std::string_view bytes);
  // Replace for each of edits, sorted, in turn.
  bool Apply(const ByteEdits& edits);
  // Writes the rest.
  bool Finish() { return WriteTo(m_image.size()); }

 private:
  // Writes on up to byte at, with the edits that begin there or before.
  bool WriteTo(std::uint64_t at);
  bool Put(std::string_view piece) {
    m_failed = m_failed || (!piece.empty() && !m_sink(piece));
    return !m_failed;
  }

  std::string_view m_image;
  const ByteEdits& m_edits;
  const ByteSink& m_sink;
  std::uint64_t m_done;    // the image's bytes before this are written
  std::size_t m_next = 0;  // the first edit not written
  bool m_failed = false;
};

// Appends one group to out spelled as the image spells its groups: its line end and,
// when the file right-aligns its codes, the code in three columns.
void AppendGroup(const Image& image, std::string& out, int code, std::string_view value);

// Group g of the image becomes the group (code, value), spelled as the image spells them.
void ReplaceGroup(const Image& image, std::size_t g, int code, std::string_view value,
                  ByteEdits& edits);
// The same for the group of the image's bytes [begin, end).
void ReplaceBytes(const Image& image, std::uint64_t begin, std::uint64_t end, int code,
                  std::string_view value, ByteEdits& edits);

// Writes the image through sink with splices applied. Splices must be sorted by first
// and must not overlap. Returns false as soon as the sink refuses a piece.
bool WriteImage(const Image& image, std::span<const Splice> splices, const ByteSink& sink);

// The image with splices applied, as one string.
std::string WriteImageToString(const Image& image, std::span<const Splice> splices = {});

}  // namespace cad::dxf
