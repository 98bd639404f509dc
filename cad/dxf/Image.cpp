#include "cad/dxf/Image.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace cad::dxf {

namespace {

constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kLargestGroupCode = 1071;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A value shown in a message: short, and with unprintable bytes spelled out, as the
// text may be anything a damaged file holds.
std::string Shown(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  if (text.size() > 40) shown += "...";
  return shown;
}

// What Failure's calls return: a failed result of either kind, an empty optional or false.
struct Failed {
  template <typename T>
  operator std::optional<T>() const {
    return std::nullopt;
  }
  operator bool() const { return false; }
};

class Failure {
 public:
  Failure(std::string_view fileName, std::string* error) : m_fileName(fileName), m_error(error) {}
  Failed At(std::size_t line, const std::string& what) const {
    if (m_error != nullptr)
      *m_error = std::string(m_fileName) + ", line " + std::to_string(line) + ": " + what;
    return Failed();
  }
  Failed Whole(const std::string& what) const {
    if (m_error != nullptr) *m_error = std::string(m_fileName) + ": " + what;
    return Failed();
  }

 private:
  std::string_view m_fileName;
  std::string* m_error;
};

// Counts the line feeds eight bytes at a time: a byte of x is zero exactly where the text
// has a line feed, and the expression sets the top bit of each zero byte only.
std::size_t CountLineFeeds(const char* data, std::size_t size) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kFeeds = 0x0A0A0A0A0A0A0A0AULL;
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    const std::uint64_t x = word ^ kFeeds;
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    count += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

// Asks for the whole pages of [data, data + size) to be backed by huge pages: the big
// buffers of a drawing are filled once front to back, and with small pages the faults
// and the TLB misses of that cost about as much as the reading itself. Advice only.
void AdviseHugePages(const void* data, std::size_t size) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Parses a group code line: optional blanks, an optional sign, digits, optional blanks.
std::optional<int> ParseCode(std::string_view line) {
  // Nearly every code line is blanks and digits: read those without trimming first.
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && line.size() - i <= 4) {
    int code = 0;
    std::size_t k = i;
    for (; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k)
      code = code * 10 + (line[k] - '0');
    if (k == line.size()) return code;
  }
  line = Trim(line);
  bool negative = false;
  if (!line.empty() && line.front() == '-') {
    negative = true;
    line.remove_prefix(1);
  }
  if (line.empty() || line.size() > 6) return std::nullopt;
  int code = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  return negative ? -code : code;
}

}  // namespace

std::string FormatHandle(std::uint64_t handle) {
  char text[20];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(handle));
  return text;
}

std::optional<std::uint64_t> ParseHandle(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t handle = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    handle = handle * 16 + static_cast<std::uint64_t>(digit);
  }
  return handle;
}

std::size_t Image::ValueLength(const Group& g) const {
  if (g.valueLength != kLongValue) return g.valueLength;
  const std::string_view rest = std::string_view(*m_bytes).substr(g.valueOffset);
  std::size_t length = std::min(rest.find('\n'), rest.size());
  if (length < rest.size() && length > 0 && rest[length - 1] == '\r') --length;
  return length;
}

std::string_view Image::Value(std::size_t i) const {
  const Group& g = m_groups[i];
  return std::string_view(*m_bytes).substr(g.valueOffset, ValueLength(g));
}

std::string_view Image::TrimmedValue(std::size_t i) const { return Trim(Value(i)); }

std::uint64_t Image::GroupBegin(std::size_t i) const {
  return i == 0 ? m_prefixLength : GroupEnd(i - 1);
}

std::uint64_t Image::GroupEnd(std::size_t i) const {
  const Group& g = m_groups[i];
  std::uint64_t end = std::uint64_t{g.valueOffset} + ValueLength(g);
  const std::string& b = *m_bytes;
  if (end >= b.size()) return end;
  return b[end] == '\r' ? end + 2 : end + 1;
}

std::optional<std::size_t> Image::FindSection(std::string_view name) const {
  for (std::size_t s = 0; s < m_sections.size(); ++s) {
    if (m_sections[s].name == name) return s;
  }
  return std::nullopt;
}

std::optional<std::size_t> Image::FindHeaderValue(std::string_view name) const {
  std::optional<std::size_t> header = FindSection("HEADER");
  if (!header) return std::nullopt;
  const Section& s = m_sections[*header];
  for (std::size_t i = s.first + 2; i + 1 < s.end; ++i) {
    if (m_groups[i].code == 9 && TrimmedValue(i) == name) return i + 1;
  }
  return std::nullopt;
}

namespace {

// Why a file of that mode is no drawing file, or null for a regular file.
const char* NotRegularFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "this is a folder, not a drawing file";
  return "this is not a regular file (a device, pipe or socket), so it is not read as a drawing";
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path, std::string* error) {
  Failure fail(path, error);
  // Before opening: a folder would read as endless bytes, a pipe or device could block.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return fail.Whole(std::string("cannot open the file: ") + std::strerror(errno));
  if (const char* what = NotRegularFile(info.st_mode)) return fail.Whole(what);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return fail.Whole(std::string("cannot open the file: ") + std::strerror(errno));
  // The name may have been given to something else in between.
  if (::fstat(::fileno(file.get()), &info) != 0 || NotRegularFile(info.st_mode) != nullptr) {
    return fail.Whole("the file changed while it was opened");
  }
  std::string bytes;
  long size = std::fseek(file.get(), 0, SEEK_END) == 0 ? std::ftell(file.get()) : -1;
  std::rewind(file.get());
  // Read straight into the buffer when the size is known; a file that grows meanwhile is
  // read on in chunks.
  std::size_t have = 0;
  if (size > 0) {
    bytes.reserve(static_cast<std::size_t>(size));
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(size));
    have = std::fread(bytes.data(), 1, bytes.size(), file.get());
    bytes.resize(have);
  }
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.append(chunk, got);
  if (std::ferror(file.get()))
    return fail.Whole(std::string("cannot read the file: ") + std::strerror(errno));
  return bytes;
}

std::optional<Image> Image::Load(const std::string& path, std::string* error) {
  std::optional<std::string> bytes = ReadFileBytes(path, error);
  if (!bytes) return std::nullopt;
  return Parse(std::move(*bytes), path, error);
}

namespace {

// The end of the line that starts at from: its line feed, or size.
// DXF lines are short: eight bytes at a time beats both a byte loop, whose branch guesses
// each line end wrong, and a library call per line.
inline std::size_t LineEnd(const char* data, std::size_t size, std::size_t from) {
  static_assert(std::endian::native == std::endian::little,
                "the scan numbers bytes from the low end");
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kFeeds = 0x0A0A0A0A0A0A0A0AULL;
  for (; from + 8 <= size; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + from, 8);
    const std::uint64_t x = word ^ kFeeds;
    const std::uint64_t feeds = ~(((x & kLow7) + kLow7) | x | kLow7);
    if (feeds != 0) return from + static_cast<std::size_t>(__builtin_ctzll(feeds) >> 3);
  }
  while (from < size && data[from] != '\n') ++from;
  return from;
}

}  // namespace

// Parse's passes over the bytes: the groups, then the sections and their objects, then
// the handles. Each returns false, with the message set, on what it refuses.
class ImageParser {
 public:
  ImageParser(Image& image, const Failure& fail) : m_image(image), m_fail(fail) {}

  bool ScanGroups();
  bool IndexSections();
  bool CheckHandles();

 private:
  // Checks what is wrong with the file as a whole, and sizes the group table.
  bool CheckWhole(std::size_t& pos);
  bool IndexSection(std::size_t& i);
  // Adds the object of groups [start, end); a malformed handle is reported as its line
  // and message.
  std::optional<std::pair<std::size_t, std::string>> AddObject(std::size_t start, std::size_t end,
                                                               std::uint32_t sectionIndex,
                                                               bool isHeader);

  Image& m_image;
  const Failure& m_fail;
  std::size_t m_typeGroups = 0;  // "0" groups: no more objects than these
  std::vector<std::uint64_t> m_handles;
};

bool ImageParser::CheckWhole(std::size_t& pos) {
  Image& image = m_image;
  const Failure& fail = m_fail;
  const std::string& b = *image.m_bytes;
  const char* data = b.data();
  const std::size_t size = b.size();
  if (std::string_view(b).substr(0, kBinarySentinel.size()) == kBinarySentinel) {
    return fail.Whole(
        "this is a binary DXF file, which cannot be read; save the drawing as ASCII DXF");
  }
  if (std::string_view(b).substr(0, kByteOrderMark.size()) == kByteOrderMark)
    pos = kByteOrderMark.size();
  image.m_prefixLength = pos;
  if (pos == size) return fail.Whole("the file is empty");

  if (size > UINT32_MAX) return fail.Whole("the file is too large (4 GiB or more)");
  // Counting the lines first sizes the group table exactly; regrowing it would cost more
  // memory than the file itself.
  const std::size_t lines = CountLineFeeds(data + pos, size - pos);
  if (lines == 0 && std::memchr(data + pos, '\r', size - pos) != nullptr) {
    return fail.Whole(
        "the lines of the file end in carriage returns alone (old Mac line ends); "
        "save it with LF or CR LF line ends");
  }
  image.m_groups.reserve(lines / 2 + 1);
  AdviseHugePages(image.m_groups.data(), image.m_groups.capacity() * sizeof(Group));
  return true;
}

bool ImageParser::ScanGroups() {
  Image& image = m_image;
  const Failure& fail = m_fail;
  std::size_t pos = 0;
  if (!CheckWhole(pos)) return false;
  const char* data = image.m_bytes->data();
  const std::size_t size = image.m_bytes->size();
  std::size_t& typeGroups = m_typeGroups;
  while (pos < size) {
    const std::size_t line = 1 + 2 * image.m_groups.size();
    // Most code lines are three columns wide: taking those without a scan spares a line
    // end guessed wrong per group.
    const bool threeColumns = pos + 3 < size && data[pos + 3] == '\n' && data[pos] != '\n' &&
                              data[pos + 1] != '\n' && data[pos + 2] != '\n';
    std::size_t codeEnd = threeColumns ? pos + 3 : LineEnd(data, size, pos);
    if (codeEnd == size) {
      return fail.At(line,
                     "the file ends after a group code without its value (truncated file or odd "
                     "number of lines)");
    }
    std::size_t codeLength = codeEnd - pos;
    unsigned codeEol = 1;
    if (codeLength > 0 && data[codeEnd - 1] == '\r') {
      --codeLength;
      codeEol = 2;
    }
    std::string_view codeText(data + pos, codeLength);
    std::optional<int> code = ParseCode(codeText);
    if (!code) return fail.At(line, "group code \"" + Shown(Trim(codeText)) + "\" is not a number");
    if (*code < 0 || *code > kLargestGroupCode) {
      return fail.At(line, "group code " + std::to_string(*code) + " is out of range");
    }
    if (codeLength > 255) return fail.At(line, "group code line is too long");

    std::size_t valueStart = codeEnd + 1;
    if (valueStart == size) {
      return fail.At(line,
                     "the file ends after a group code without its value (truncated file or odd "
                     "number of lines)");
    }
    std::size_t valueEnd = LineEnd(data, size, valueStart);
    std::size_t valueLength = valueEnd - valueStart;
    if (valueEnd < size && valueLength > 0 && data[valueEnd - 1] == '\r') --valueLength;
    image.m_groups.push_back(
        Group{static_cast<std::uint32_t>(valueStart),
              static_cast<std::uint16_t>(std::min<std::size_t>(valueLength, kLongValue)),
              static_cast<std::int16_t>(*code)});
    if (image.m_groups.size() == 1) {
      image.m_crlf = codeEol == 2;
      image.m_rightAligned = codeLength > 0 && data[pos] == ' ';
    }
    pos = valueEnd == size ? size : valueEnd + 1;
    typeGroups += *code == 0;
    if (*code == 0 && Trim(std::string_view(data + valueStart, valueLength)) == "EOF") {
      break;
    }
  }
  image.m_tailOffset = pos;
  if (image.m_groups.empty()) return fail.Whole("the file holds no DXF groups");
  return true;
}

bool ImageParser::IndexSections() {
  const Image& image = m_image;
  const std::vector<Group>& groups = image.m_groups;
  const std::size_t count = groups.size();
  m_image.m_objects.reserve(m_typeGroups);
  m_handles.reserve(m_typeGroups);
  std::size_t i = 0;
  while (i < count) {
    if (groups[i].code == 999) {
      ++i;
      continue;
    }
    std::string_view value = image.TrimmedValue(i);
    if (groups[i].code == 0 && value == "EOF") {
      ++i;
      break;
    }
    if (groups[i].code != 0 || value != "SECTION") {
      // Some programs write header variables between sections without their
      // "0 SECTION / 2 HEADER": such a run, closed by 0/ENDSEC, is kept as an unnamed
      // section. Anything else out of place is refused.
      std::size_t j = i;
      while (j < count && groups[j].code != 0) ++j;
      if (j > i && j < count && image.TrimmedValue(j) == "ENDSEC") {
        m_image.m_sections.push_back(Section{std::string_view(), i, j + 1});
        i = j + 1;
        continue;
      }
      return m_fail.At(image.CodeLine(i), "expected the start of a section (0/SECTION), found " +
                                              std::to_string(groups[i].code) + "/" + Shown(value));
    }
    if (!IndexSection(i)) return false;
  }
  return true;
}

// The section that starts at group i; i is left after its ENDSEC.
bool ImageParser::IndexSection(std::size_t& i) {
  Image& image = m_image;
  const Failure& fail = m_fail;
  const std::vector<Group>& groups = image.m_groups;
  const std::size_t count = groups.size();
  const std::size_t sectionStart = i;
  if (i + 1 >= count || groups[i + 1].code != 2) {
    return fail.At(image.CodeLine(i), "a section has no name (2 group)");
  }
  std::string_view name = image.TrimmedValue(i + 1);
  if (image.m_sections.size() >= UINT16_MAX)
    return fail.At(image.CodeLine(i), "the file has too many sections");
  const auto sectionIndex = static_cast<std::uint32_t>(image.m_sections.size());
  const bool isHeader = name == "HEADER";
  std::optional<std::size_t> objectStart;
  bool ended = false;
  for (i = sectionStart + 2; i < count; ++i) {
    if (groups[i].code != 0) continue;
    std::string_view type = image.TrimmedValue(i);
    if (objectStart) {
      if (auto bad = AddObject(*objectStart, i, sectionIndex, isHeader))
        return fail.At(bad->first, bad->second);
    }
    objectStart.reset();
    if (type == "ENDSEC") {
      ended = true;
      break;
    }
    if (type == "SECTION" || type == "EOF") break;
    if (type.empty())
      return fail.At(image.CodeLine(i) + 1, "an object has no type (empty 0 group)");
    objectStart = i;
  }
  if (!ended) {
    return fail.At(image.CodeLine(sectionStart),
                   "section " + Shown(name) + " never ends (no 0/ENDSEC)");
  }
  image.m_sections.push_back(Section{name, sectionStart, i + 1});
  ++i;
  return true;
}

std::optional<std::pair<std::size_t, std::string>> ImageParser::AddObject(
    std::size_t start, std::size_t end, std::uint32_t sectionIndex, bool isHeader) {
  Image& image = m_image;
  const std::vector<Group>& groups = image.m_groups;
  std::vector<std::uint64_t>& handles = m_handles;
  const std::string_view type = image.TrimmedValue(start);
  if (type.size() > UINT8_MAX)
    return std::make_pair(image.CodeLine(start) + 1, std::string("object type name is too long"));
  Object object{static_cast<std::uint32_t>(start),
                static_cast<std::uint32_t>(end),
                0,
                type.data(),
                static_cast<std::uint16_t>(sectionIndex),
                static_cast<std::uint8_t>(type.size()),
                false};
  if (!isHeader) {
    const int handleCode = type == "DIMSTYLE" ? 105 : 5;
    for (std::size_t k = start + 1; k < end; ++k) {
      if (groups[k].code != handleCode) continue;
      std::optional<std::uint64_t> handle = ParseHandle(image.Value(k));
      if (!handle) {
        return std::make_pair(image.CodeLine(k) + 1,
                              "handle \"" + Shown(image.Value(k)) + "\" is not hexadecimal");
      }
      object.handle = *handle;
      object.hasHandle = true;
      handles.push_back(*handle);
      break;
    }
  }
  image.m_objects.push_back(object);
  return std::nullopt;
}

bool ImageParser::CheckHandles() {
  const Image& image = m_image;
  const Failure& fail = m_fail;
  const std::vector<Group>& groups = image.m_groups;
  std::vector<std::uint64_t>& handles = m_handles;
  // Files number their objects mostly in order; such a list needs no sorting.
  if (!std::is_sorted(handles.begin(), handles.end())) std::sort(handles.begin(), handles.end());
  if (auto repeated = std::adjacent_find(handles.begin(), handles.end());
      repeated != handles.end()) {
    // Rare: only now are the objects searched for the two that share the handle.
    std::vector<std::size_t> lines;
    for (const Object& object : image.m_objects) {
      if (!object.hasHandle || object.handle != *repeated) continue;
      const int handleCode = object.type() == "DIMSTYLE" ? 105 : 5;
      for (std::size_t k = object.first + 1; k < object.end; ++k) {
        if (groups[k].code == handleCode) {
          lines.push_back(image.CodeLine(k) + 1);
          break;
        }
      }
    }
    return fail.At(lines.size() > 1 ? lines[1] : 0,
                   "handle " + FormatHandle(*repeated) + " repeats the handle of line " +
                       std::to_string(lines.empty() ? 0 : lines[0]));
  }
  return true;
}

std::optional<Image> Image::Parse(std::string bytes, std::string_view fileName,
                                  std::string* error) {
  Failure fail(fileName, error);
  Image image;
  image.m_bytes = std::make_unique<const std::string>(std::move(bytes));
  ImageParser parser(image, fail);
  if (!parser.ScanGroups() || !parser.IndexSections() || !parser.CheckHandles())
    return std::nullopt;
  if (std::optional<std::size_t> version = image.FindHeaderValue("$ACADVER")) {
    image.m_version = image.TrimmedValue(*version);
  }
  return image;
}

}  // namespace cad::dxf
