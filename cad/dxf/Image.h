// The lossless image of an ASCII DXF file: its bytes and an index of its sections and
// objects. Nothing of the file is dropped or respelled, so an image written back
// unchanged is the file it was read from. Groups are numbered from 0 in file order but
// not stored one by one (a table of them took half as many bytes as the file): each is
// found from the nearest anchor before it (every "0" group, and every kRunLength-th group
// of a longer run without one) and read from the bytes. Reading a group caches its run,
// so one image is not read from two threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/DefaultInit.h"
#include "cad/dxf/ImageBytes.h"

namespace cad::dxf {

// A section: groups [first, end) run from its "0 SECTION" to its "0 ENDSEC" inclusive.
struct Section {
  std::string_view name;
  std::size_t first;
  std::size_t end;
};

// An object: a "0 TYPE" group and the groups up to the next code 0. Table heads and
// ends, block begins and ends, entities, their followers (VERTEX, ATTRIB, SEQEND),
// classes and non-graphical objects are all objects.
// Kept small (24 bytes), as a drawing has hundreds of thousands.
struct Object {
  std::uint32_t first;
  std::uint32_t end;
  std::uint64_t handle;     // valid when hasHandle
  std::uint32_t typeBegin;  // the value of the "0" group, trimmed: Image::Type()
  std::uint16_t section;    // index into Sections()
  std::uint8_t typeLength;
  bool hasHandle;
};
// Sized before threads fill it side by side, each faulting in its own pages.
using ObjectList = cad::db::DefaultInitVector<Object>;

class Image {
 public:
  // Reads bytes as an ASCII DXF file. fileName only names the file in messages. On
  // failure returns nothing and sets *error to "<fileName>, line <n>: <what>"; a file
  // not understood is refused whole.
  static std::optional<Image> Parse(std::string bytes, std::string_view fileName,
                                    std::string* error);

  // Reads the file at path and parses it as Parse does. The image holds the file's own
  // pages where a lease keeps them whole (ImageBytes); otherwise the file is read, and a
  // big one scanned while it is read.
  static std::optional<Image> Load(const std::string& path, std::string* error);

  std::string_view Bytes() const { return m_bytes->View(); }
  std::size_t GroupCount() const { return m_groupCount; }
  const std::vector<Section>& Sections() const { return m_sections; }
  // Empty once DropObjects() has run.
  const ObjectList& Objects() const { return m_objects; }
  // An image of the same bytes and groups that shares this one's index but reads with a
  // cache of its own, so that the two can be read on two threads at once. Its object
  // list is empty.
  Image Twin() const;
  // Frees the object list, which only the reading of a drawing needs: a drawing read
  // finds its objects through its own records, and holds one object list's worth less.
  void DropObjects() { ObjectList().swap(m_objects); }
  // The objects of section, in file order.
  std::span<const Object> ObjectsIn(const Section& section) const;
  // The largest handle an object has, if any has one.
  std::optional<std::uint64_t> LargestHandle() const { return m_largestHandle; }
  // The type of an object of this image ("LINE").
  std::string_view Type(const Object& object) const {
    return m_bytes->View().substr(object.typeBegin, object.typeLength);
  }

  // Group i's code.
  int Code(std::size_t i) const { return At(i).code; }
  // The value of group i as read, without its line end.
  std::string_view Value(std::size_t i) const { return Value(At(i)); }
  // The value of group i without leading and trailing blanks.
  std::string_view TrimmedValue(std::size_t i) const;
  // Byte range [GroupBegin(i), GroupEnd(i)) of group i, line ends included;
  // GroupBegin(GroupCount()) is where the tail begins.
  std::uint64_t GroupBegin(std::size_t i) const {
    return i < m_groupCount ? At(i).begin : m_tailOffset;
  }
  std::uint64_t GroupEnd(std::size_t i) const { return At(i).end; }
  // The 1-based line of group i's code line.
  std::size_t CodeLine(std::size_t i) const { return 1 + 2 * i; }

  // A group's bytes [begin, end), line ends included, and its value.
  struct Placed {
    std::uint64_t begin;
    std::uint64_t end;
    std::string_view value;
  };
  // The group whose code line begins at byte begin, a GroupBegin of this image: read
  // alone, without decoding its run, for a reader that noted where a group lies.
  Placed GroupAtByte(std::uint64_t begin) const;

  // Index into Sections() of the section named name, if the file has one.
  std::optional<std::size_t> FindSection(std::string_view name) const;
  // Group index of the value of header variable name ("$ACADVER"): the first group
  // after its "9" group. Nothing when the file has no such variable.
  std::optional<std::size_t> FindHeaderValue(std::string_view name) const;

  // The line end the file uses ("\r\n" or "\n") and whether its codes are written
  // right-aligned in three columns ("  0") as most CAD programs do.
  std::string_view LineEnd() const { return m_crlf ? "\r\n" : "\n"; }
  bool RightAlignedCodes() const { return m_rightAligned; }

  // Bytes before the first group (a byte-order mark) and after the last one.
  std::string_view Prefix() const { return m_bytes->View().substr(0, m_prefixLength); }
  std::string_view Tail() const { return m_bytes->View().substr(m_tailOffset); }

  // The drawing's $ACADVER ("AC1015"), empty when the file has no header.
  std::string_view Version() const { return m_version; }

 private:
  friend class ImageParser;
  Image() = default;

  // Runs between anchors hold at most this many groups, so that finding a group decodes
  // no more than these.
  static constexpr std::size_t kRunLength = 32;
  // The first group of a run: its index and the first byte of its code line.
  struct Anchor {
    std::uint32_t offset;
    std::uint32_t group : 31;
    std::uint32_t isType : 1;  // a "0" group, which starts an object or a section
  };
  using AnchorList = cad::db::DefaultInitVector<Anchor>;
  // One decoded group of the run last read.
  struct RunGroup {
    std::uint32_t begin;  // first byte of the code line
    std::uint32_t valueOffset;
    std::uint32_t valueLength;  // without the line end
    std::uint32_t end;          // first byte after the value line's end
    int code;
  };

  // For every 2^kBucketShift groups, the last anchor at or before the first of them: a
  // read out of order searches only the anchors between two of these, not all of them.
  static constexpr unsigned kBucketShift = 8;
  void IndexAnchors();

  const RunGroup& At(std::size_t i) const {
    if (i - m_runFirst >= m_runSize) ReadRun(i);
    return m_run[i - m_runFirst];
  }
  // Decodes the run that holds group i into m_run.
  void ReadRun(std::size_t i) const;
  std::string_view Value(const RunGroup& g) const {
    return std::string_view(m_bytes->data() + g.valueOffset, g.valueLength);
  }

  // What twins share. Held apart so that the views into them survive moves of the image.
  struct Index {
    AnchorList anchors;
    std::vector<std::uint32_t> buckets;
  };
  std::shared_ptr<const ImageBytes> m_bytes;
  std::shared_ptr<Index> m_index = std::make_shared<Index>();
  std::size_t m_prefixLength = 0;  // a UTF-8 byte-order mark before the first group
  std::uint64_t m_tailOffset = 0;  // what follows "0 EOF", kept as read
  std::size_t m_groupCount = 0;
  std::vector<Section> m_sections;
  ObjectList m_objects;
  std::string_view m_version;
  std::optional<std::uint64_t> m_largestHandle;
  bool m_crlf = false;
  bool m_rightAligned = true;
  // The run last read: readers go through an object's groups several times, and through
  // the objects in order. A cache only; the image's contents never change.
  mutable std::array<RunGroup, kRunLength> m_run{};
  mutable std::size_t m_runFirst = 0;
  mutable std::size_t m_runSize = 0;
  mutable std::size_t m_runAnchor = 0;
};

// The bytes of the file at path; nothing, with *error ("<path>: <reason>"), when it
// cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path, std::string* error);

// A handle spelled as DXF writes it: upper-case hexadecimal.
std::string FormatHandle(std::uint64_t handle);
// Parses a hexadecimal handle; nothing when text is not one.
std::optional<std::uint64_t> ParseHandle(std::string_view text);

}  // namespace cad::dxf
