#include "cad/dxf/Image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "cad/db/Threads.h"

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
// Every group is parsed once on loading and again whenever it is read: the common
// spelling, right-aligned in three columns, is taken first without a loop.
[[gnu::always_inline]] inline std::optional<int> ParseCode(std::string_view line) {
  if (line.size() == 3) {
    const unsigned a = static_cast<unsigned char>(line[0]) - '0';
    const unsigned b = static_cast<unsigned char>(line[1]) - '0';
    const unsigned c = static_cast<unsigned char>(line[2]) - '0';
    if (c <= 9) {
      if (line[0] == ' ' && line[1] == ' ') return static_cast<int>(c);
      if (line[0] == ' ' && b <= 9) return static_cast<int>(10 * b + c);
      if (a <= 9 && b <= 9) return static_cast<int>(100 * a + 10 * b + c);
    }
  }
  // Nearly every other code line is blanks and digits: read those without trimming first.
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

// The end of the line that starts at from: its line feed, or size.
// DXF lines are short: eight bytes at a time beats both a byte loop, whose branch guesses
// each line end wrong, and a library call per line.
[[gnu::always_inline]] inline std::size_t LineEnd(const char* data, std::size_t size,
                                                  std::size_t from) {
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

// The two lines of the group whose code line starts at pos.
struct GroupLines {
  std::size_t codeEnd;     // the code line's line feed, or size
  std::size_t codeLength;  // without its carriage return
  std::size_t valueEnd;    // the value line's line feed, or size
  std::size_t valueLength;
  std::size_t next;  // where the next group begins
};

// Splits the group at pos into its lines. When the file ends within its code line or
// right after it (codeEnd + 1 >= size) only the code line's fields are set.
[[gnu::always_inline]] inline GroupLines SplitGroup(const char* data, std::size_t size,
                                                    std::size_t pos) {
  GroupLines g{};
  // Most code lines are three columns wide: taking those without a scan spares a line
  // end guessed wrong per group.
  const bool threeColumns = pos + 3 < size && data[pos + 3] == '\n' && data[pos] != '\n' &&
                            data[pos + 1] != '\n' && data[pos + 2] != '\n';
  g.codeEnd = threeColumns ? pos + 3 : LineEnd(data, size, pos);
  g.codeLength = g.codeEnd - pos;
  if (g.codeLength > 0 && data[g.codeEnd - 1] == '\r') --g.codeLength;
  if (g.codeEnd + 1 >= size) return g;
  const std::size_t valueStart = g.codeEnd + 1;
  g.valueEnd = LineEnd(data, size, valueStart);
  g.valueLength = g.valueEnd - valueStart;
  if (g.valueEnd < size && g.valueLength > 0 && data[g.valueEnd - 1] == '\r') --g.valueLength;
  g.next = g.valueEnd == size ? size : g.valueEnd + 1;
  return g;
}

// Calls onFeed(at) for each line feed in [from, to) in order, eight bytes at a time,
// until it returns false; returns whether it never did.
template <typename OnFeed>
[[gnu::always_inline]] inline bool ForEachLineFeed(const char* data, std::size_t from,
                                                   std::size_t to, OnFeed&& onFeed) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kFeeds = 0x0A0A0A0A0A0A0A0AULL;
  std::size_t at = from;
  for (; at + 8 <= to; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + at, 8);
    const std::uint64_t x = word ^ kFeeds;
    for (std::uint64_t feeds = ~(((x & kLow7) + kLow7) | x | kLow7); feeds != 0;
         feeds &= feeds - 1) {
      if (!onFeed(at + static_cast<std::size_t>(__builtin_ctzll(feeds) >> 3))) return false;
    }
  }
  for (; at < to; ++at) {
    if (data[at] == '\n' && !onFeed(at)) return false;
  }
  return true;
}

}  // namespace

Image::Placed Image::GroupAtByte(std::uint64_t begin) const {
  const GroupLines g = SplitGroup(m_bytes->data(), m_bytes->size(), begin);
  const std::string_view bytes = m_bytes->View();
  return Placed{begin, g.next,
                g.codeEnd + 1 < bytes.size() ? bytes.substr(g.codeEnd + 1, g.valueLength)
                                             : std::string_view()};
}

void Image::ReadRun(std::size_t i) const {
  assert(i < m_groupCount);
  const AnchorList& anchors = m_index->anchors;
  const std::vector<std::uint32_t>& buckets = m_index->buckets;
  // Readers mostly go forward: the run after the last one is tried before a search.
  std::size_t a = m_runAnchor + 1;
  if (!(a < anchors.size() && anchors[a].group <= i &&
        (a + 1 == anchors.size() || anchors[a + 1].group > i))) {
    const std::size_t bucket = i >> kBucketShift;
    auto after = std::upper_bound(
        anchors.begin() + buckets[bucket], anchors.begin() + buckets[bucket + 1] + 1, i,
        [](std::size_t group, const Anchor& x) { return group < x.group; });
    a = static_cast<std::size_t>(after - anchors.begin()) - 1;
  }
  const std::size_t first = anchors[a].group;
  const std::size_t end = a + 1 < anchors.size() ? anchors[a + 1].group : m_groupCount;
  // The run's bytes are its groups' lines, code and value in turn: all its line feeds
  // are found in one sweep, eight bytes at a time.
  const char* data = m_bytes->data();
  const std::size_t from = anchors[a].offset;
  const std::size_t to = a + 1 < anchors.size() ? anchors[a + 1].offset : m_tailOffset;
  std::size_t lineStart = from;
  std::size_t k = 0;
  bool codeLine = true;
  ForEachLineFeed(
      data, from, to, [&](std::size_t feed) __attribute__((always_inline)) {
        std::size_t length = feed - lineStart;
        if (length > 0 && data[feed - 1] == '\r') --length;
        RunGroup& g = m_run[k];
        if (codeLine) {
          g.begin = static_cast<std::uint32_t>(lineStart);
          g.code = ParseCode(std::string_view(data + lineStart, length)).value_or(0);
          g.valueOffset = static_cast<std::uint32_t>(feed + 1);
        } else {
          g.valueLength = static_cast<std::uint32_t>(length);
          g.end = static_cast<std::uint32_t>(feed + 1);
          ++k;
        }
        codeLine = !codeLine;
        lineStart = feed + 1;
        return true;
      });
  if (k < end - first) {
    // The file's last value line, without a line end.
    m_run[k].valueLength = static_cast<std::uint32_t>(to - lineStart);
    m_run[k].end = static_cast<std::uint32_t>(to);
  }
  m_runFirst = first;
  m_runSize = end - first;
  m_runAnchor = a;
}

void Image::IndexAnchors() {
  const AnchorList& anchors = m_index->anchors;
  std::vector<std::uint32_t>& buckets = m_index->buckets;
  // One past the bucket of the last group, so that a group's bucket always has a next.
  buckets.resize((m_groupCount >> kBucketShift) + 2);
  std::size_t a = 0;
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    while (a + 1 < anchors.size() && anchors[a + 1].group <= b << kBucketShift) ++a;
    buckets[b] = static_cast<std::uint32_t>(a);
  }
}

std::span<const Object> Image::ObjectsIn(const Section& section) const {
  const auto before = [](const Object& object, std::size_t group) { return object.first < group; };
  const auto begin = std::lower_bound(m_objects.begin(), m_objects.end(), section.first, before);
  const auto end = std::lower_bound(begin, m_objects.end(), section.end, before);
  return {begin, end};
}

Image Image::Twin() const {
  Image twin;
  twin.m_bytes = m_bytes;
  twin.m_index = m_index;
  twin.m_prefixLength = m_prefixLength;
  twin.m_tailOffset = m_tailOffset;
  twin.m_groupCount = m_groupCount;
  twin.m_sections = m_sections;
  twin.m_version = m_version;
  twin.m_largestHandle = m_largestHandle;
  twin.m_crlf = m_crlf;
  twin.m_rightAligned = m_rightAligned;
  return twin;
}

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

std::string_view Image::TrimmedValue(std::size_t i) const { return Trim(Value(i)); }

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
    if (Code(i) == 9 && TrimmedValue(i) == name) return i + 1;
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

// An open file, closed when it goes, and its size when it was opened.
struct OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  OpenFile(OpenFile&& other) noexcept : fd(std::exchange(other.fd, -1)), size(other.size) {}
  OpenFile& operator=(OpenFile&&) = delete;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }

  int fd;
  std::size_t size = 0;
};

// Opens the regular file at path for reading.
std::optional<OpenFile> OpenDrawingFile(const std::string& path, const Failure& fail) {
  // Before opening: a folder would read as endless bytes, a pipe or device could block.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return fail.Whole(std::string("cannot open the file: ") + std::strerror(errno));
  if (const char* what = NotRegularFile(info.st_mode)) return fail.Whole(what);
  OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return fail.Whole(std::string("cannot open the file: ") + std::strerror(errno));
  // The name may have been given to something else in between.
  if (::fstat(file.fd, &info) != 0 || NotRegularFile(info.st_mode) != nullptr)
    return fail.Whole("the file changed while it was opened");
  file.size = static_cast<std::size_t>(info.st_size);
  return file;
}

// Reads into [to, to + n) as much as the file has; the count read, or -1 with errno set.
std::ptrdiff_t ReadUpTo(int fd, char* to, std::size_t n) {
  std::size_t have = 0;
  while (have < n) {
    const ssize_t got = ::read(fd, to + have, n - have);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    have += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(have);
}

// Appends what the file holds past its size when opened (it may grow meanwhile); false
// with errno set when reading fails.
bool ReadRest(int fd, std::string& bytes) {
  char chunk[1 << 16];
  for (;;) {
    const std::ptrdiff_t got = ReadUpTo(fd, chunk, sizeof chunk);
    if (got < 0) return false;
    bytes.append(chunk, static_cast<std::size_t>(got));
    if (got < static_cast<std::ptrdiff_t>(sizeof chunk)) return true;
  }
}

// Reads the whole of file, straight into its buffer as far as its size is known.
std::optional<std::string> ReadOpenFile(const OpenFile& file, const Failure& fail) {
  std::string bytes;
  if (file.size > 0) {
    bytes.reserve(file.size);
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(file.size);
    const std::ptrdiff_t got = ReadUpTo(file.fd, bytes.data(), file.size);
    if (got < 0) return fail.Whole(std::string("cannot read the file: ") + std::strerror(errno));
    bytes.resize(static_cast<std::size_t>(got));
  }
  if (!ReadRest(file.fd, bytes))
    return fail.Whole(std::string("cannot read the file: ") + std::strerror(errno));
  return bytes;
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path, std::string* error) {
  Failure fail(path, error);
  std::optional<OpenFile> file = OpenDrawingFile(path, fail);
  if (!file) return std::nullopt;
  return ReadOpenFile(*file, fail);
}

// Parse's passes over the bytes: the groups, then the sections and their objects, then
// the handles. Each returns false, with the message set, on what it refuses.
class ImageParser {
 public:
  ImageParser(Image& image, const Failure& fail) : m_image(image), m_fail(fail) {}

  // Reads file, which has kSplitScanBytes or more, on a helper thread while this one
  // scans what has come; then parses the image as Image::Parse does.
  static std::optional<Image> ReadAndParse(const OpenFile& file, std::string_view fileName,
                                           std::string* error);
  // Parses bytes as Image::Parse does.
  static std::optional<Image> Parse(std::unique_ptr<const ImageBytes> bytes, const Failure& fail);

  bool ScanGroups();
  // The passes after the groups' scan, and the version.
  bool IndexAll();

 private:
  struct GroupScan;
  // What the sections' pass refuses of the object a "0" group begins, should it take it
  // as one: its type's length, or its handle (not read in the header).
  struct ZeroProblem {
    std::size_t zero;  // in the scan's "0" groups
    std::size_t line;
    bool ofHandle;
    std::string what;
  };
  // Takes the scan of the whole file into the image; false at its refusal.
  bool TakeScan(GroupScan&& scan);
  bool IndexSections();
  bool CheckHandles();
  // Checks what is wrong with the file as a whole.
  bool CheckWhole(std::size_t& pos);
  bool IndexSection(std::size_t& i);
  // The first of m_zeros at or after group from, or their count.
  std::size_t NextZero(std::size_t from);
  // Keeps the object of groups [m_zeros[z].first, end) as the image's next; false at
  // what is refused of it.
  bool AddObject(std::size_t z, std::size_t end, std::uint32_t sectionIndex, bool isHeader);

  Image& m_image;
  const Failure& m_fail;
  // The scan's "0" groups; the objects kept are moved to its front as they end, and it
  // becomes the image's objects.
  ObjectList m_zeros;
  std::vector<ZeroProblem> m_problems;  // in the order of their "0" groups
  std::size_t m_nextZero = 0;           // where NextZero's search resumes
  std::size_t m_nextProblem = 0;
  std::size_t m_kept = 0;  // objects kept at m_zeros' front
};

bool ImageParser::CheckWhole(std::size_t& pos) {
  Image& image = m_image;
  const Failure& fail = m_fail;
  const std::string_view b = image.m_bytes->View();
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

  // Below 4 GiB, offsets fit 32 bits, and group numbers 31 (a group has 3 bytes at least).
  if (size > UINT32_MAX) return fail.Whole("the file is too large (4 GiB or more)");
  if (std::memchr(data + pos, '\n', size - pos) == nullptr &&
      std::memchr(data + pos, '\r', size - pos) != nullptr) {
    return fail.Whole(
        "the lines of the file end in carriage returns alone (old Mac line ends); "
        "save it with LF or CR LF line ends");
  }
  return true;
}

namespace {

constexpr const char* kTruncated =
    "the file ends after a group code without its value (truncated file or odd number of "
    "lines)";

// Files from this size on are scanned in two halves at once, one on a thread of its own.
constexpr std::size_t kSplitScanBytes = std::size_t{1} << 20;
// A mapped file is scanned in parts of at least this, up to kMostParts, on threads of
// their own.
constexpr std::size_t kScanPartBytes = std::size_t{1} << 19;
constexpr std::size_t kMostParts = 8;
// Anchors (and "0" groups, fewer) reserved for a part of a file scanned on a thread of
// its own: one in this many bytes, more than most drawings have (a schedule's text is one
// anchor in 143 bytes). For the reader's part, half the file at most, that is one in 64
// bytes of the part.
constexpr std::size_t kReservedBytesPerAnchor = 128;

// The start of the first line in [from, to) that reads as a "0" group starting an
// object: a code line of a zero and a value line that begins with a capital. A line that
// only looks so (a value "0" before a code line that is no number) is found out by the
// first half's scan, which must reach the start exactly. size when there is none.
std::size_t FindSplit(const char* data, std::size_t from, std::size_t to, std::size_t size) {
  const char* feed = static_cast<const char*>(std::memchr(data + from, '\n', to - from));
  while (feed != nullptr && static_cast<std::size_t>(feed - data) < to) {
    const std::size_t line = static_cast<std::size_t>(feed - data) + 1;
    const char* end = static_cast<const char*>(std::memchr(data + line, '\n', size - line));
    if (end == nullptr) break;
    const std::size_t next = static_cast<std::size_t>(end - data) + 1;
    if (Trim(std::string_view(data + line, next - 1 - line)) == "0" && next < size &&
        data[next] >= 'A' && data[next] <= 'Z') {
      return line;
    }
    feed = end;
  }
  return size;
}

}  // namespace

// A scan of the groups of part of the bytes, from a code line on: it checks each group
// and lists the anchors, numbering groups from its first. The scans of two parts, the
// second from a "0" group where the first ends, joined are the scan of the whole. Scans
// of parts side by side are on threads of their own: each has its own cache lines.
struct alignas(64) ImageParser::GroupScan {
  explicit GroupScan(std::size_t from) : codeStart(from) {}

  // Reads the lines whose line feeds lie in [from, to); stops at a refusal or after
  // "0 EOF".
  void Lines(const char* data, std::size_t size, std::size_t from, std::size_t to);
  // Ends the scan at the end of the bytes: their last value line may lack a line end.
  void Finish(const char* data, std::size_t size);
  bool Stopped() const { return ended || refusal.has_value(); }
  // Whether the scan has read every group before byte at, which starts a code line.
  bool Reached(std::size_t at) const { return !Stopped() && inCode && codeStart == at; }
  // Appends the scans of the parts that follow, each begun where the one before it
  // Reached.
  void Join(std::span<GroupScan> rest);
  // The anchor of group n, whose code line starts at begin, made as whole words: its
  // bit-fields set in place would read the vector's fresh memory first, and a page read
  // before it is written takes a second fault, which stops every thread of the process to
  // flush their view of it.
  [[gnu::always_inline]] static Image::Anchor MakeAnchor(std::uint32_t begin, std::uint32_t n,
                                                         bool isType) {
    struct Words {
      std::uint32_t offset;
      std::uint32_t groupAndType;
    };
    return std::bit_cast<Image::Anchor>(Words{begin, n | std::uint32_t{isType} << 31});
  }
  // Counts group n, whose code line starts at begin, as read: each "0" group, and each
  // kRunLength-th of a run without one, is an anchor.
  [[gnu::always_inline]] static void EndGroup(Image::AnchorList& anchors, std::size_t& n,
                                              std::size_t& lastAnchor, std::size_t begin,
                                              bool isType) {
    if (n == 0 || isType || n - lastAnchor >= Image::kRunLength) {
      anchors.push_back(
          MakeAnchor(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(n), isType));
      lastAnchor = n;
    }
    ++n;
  }

  // Notes the "0" group n, of the trimmed value type, as an object it may begin; returns
  // the code of the handle group to seek in its object.
  int NoteZero(std::size_t n, std::string_view type, const char* data);
  // Notes group n's value as the handle of the last "0" group's object.
  void NoteHandle(std::size_t n, std::string_view value);

  Image::AnchorList anchors;
  // Each "0" group read, as the object it may begin: first is the group, the type its
  // trimmed value (typeLength at most 255), the handle its first handle group's. The
  // sections' pass sets end and section.
  ObjectList zeros;
  std::vector<ZeroProblem> problems;
  int handleCode = -1;    // the handle group the last "0" group's object has yet to show
  std::size_t count = 0;  // groups read
  std::size_t lastAnchor = 0;
  // The group being read: its code line's start, its code and its value line's start.
  std::size_t codeStart;
  int code = 0;
  std::size_t valueStart = 0;
  bool inCode = true;
  bool crlf = false;  // the first group's spelling
  bool rightAligned = true;
  bool ended = false;    // "0 EOF" was read
  std::size_t next = 0;  // where the groups end, once ended
  // The first thing refused: its line, counted from the scan's first, and what it is.
  std::optional<std::pair<std::size_t, std::string>> refusal;
};

void ImageParser::GroupScan::Lines(const char* data, std::size_t size, std::size_t from,
                                   std::size_t to) {
  if (Stopped()) return;
  // The state is worked on in locals, which the compiler keeps in registers.
  Image::AnchorList& found = anchors;
  std::size_t n = count;
  std::size_t last = lastAnchor;
  std::size_t codeAt = codeStart;
  int groupCode = code;
  std::size_t valueAt = valueStart;
  bool onCode = inCode;
  int seek = handleCode;
  auto refuse = [&](std::string what) {
    refusal.emplace(1 + 2 * n, std::move(what));
    return false;
  };
  // The lines alternate, code and value; each is checked as its line feed is found.
  auto onFeed = [&](std::size_t feed) __attribute__((always_inline))->bool {
    const std::size_t lineStart = onCode ? codeAt : valueAt;
    std::size_t length = feed - lineStart;
    const bool endsInCr = length > 0 && data[feed - 1] == '\r';
    if (endsInCr) --length;
    onCode = !onCode;
    if (!onCode) {
      std::string_view codeText(data + codeAt, length);
      std::optional<int> parsed = ParseCode(codeText);
      if (!parsed) return refuse("group code \"" + Shown(Trim(codeText)) + "\" is not a number");
      groupCode = *parsed;
      if (groupCode < 0 || groupCode > kLargestGroupCode)
        return refuse("group code " + std::to_string(groupCode) + " is out of range");
      if (length > 255) return refuse("group code line is too long");
      if (feed + 1 == size) return refuse(kTruncated);
      if (n == 0) {
        crlf = endsInCr;
        rightAligned = length > 0 && data[codeAt] == ' ';
      }
      valueAt = feed + 1;
      return true;
    }
    const bool isType = groupCode == 0;
    std::string_view type;
    if (isType) {
      type = Trim(std::string_view(data + valueAt, length));
      seek = NoteZero(n, type, data);
    } else if (groupCode == seek) {
      NoteHandle(n, std::string_view(data + valueAt, length));
      seek = -1;
    }
    EndGroup(found, n, last, codeAt, isType);
    codeAt = feed + 1;
    if (isType && type == "EOF") {
      ended = true;
      next = feed + 1;
      return false;
    }
    return true;
  };
  // Line by line: most lines end within their first eight bytes, and so the scan runs
  // fewer branches it guesses wrong than one that visits each line feed of a word.
  for (std::size_t at = from;;) {
    const std::size_t feed = LineEnd(data, to, at);
    if (feed == to || !onFeed(feed)) break;
    at = feed + 1;
  }
  count = n;
  lastAnchor = last;
  codeStart = codeAt;
  code = groupCode;
  valueStart = valueAt;
  inCode = onCode;
  handleCode = seek;
}

int ImageParser::GroupScan::NoteZero(std::size_t n, std::string_view type, const char* data) {
  const std::size_t length = std::min<std::size_t>(type.size(), UINT8_MAX);
  zeros.push_back(Object{static_cast<std::uint32_t>(n), 0, 0,
                         static_cast<std::uint32_t>(type.data() - data), 0,
                         static_cast<std::uint8_t>(length), false});
  if (type.size() > UINT8_MAX)
    problems.push_back(
        ZeroProblem{zeros.size() - 1, 2 + 2 * n, false, "object type name is too long"});
  return type == "DIMSTYLE" ? 105 : 5;
}

void ImageParser::GroupScan::NoteHandle(std::size_t n, std::string_view value) {
  if (std::optional<std::uint64_t> handle = ParseHandle(value)) {
    zeros.back().handle = *handle;
    zeros.back().hasHandle = true;
  } else {
    problems.push_back(ZeroProblem{zeros.size() - 1, 2 + 2 * n, true,
                                   "handle \"" + Shown(value) + "\" is not hexadecimal"});
  }
}

void ImageParser::GroupScan::Finish(const char* data, std::size_t size) {
  if (Stopped()) return;
  next = size;
  if (inCode) {
    if (codeStart < size) refusal.emplace(1 + 2 * count, kTruncated);
    return;
  }
  // The last value line, without a line end: a group like any other.
  if (code == 0)
    handleCode =
        NoteZero(count, Trim(std::string_view(data + valueStart, size - valueStart)), data);
  EndGroup(anchors, count, lastAnchor, codeStart, code == 0);
}

void ImageParser::GroupScan::Join(std::span<GroupScan> rest) {
  if (rest.empty()) return;
  // Where each part's groups, anchors and "0" groups go.
  struct Place {
    std::size_t group, anchor, zero;
  };
  std::vector<Place> places;
  Place end{count, anchors.size(), zeros.size()};
  for (const GroupScan& part : rest) {
    places.push_back(end);
    end = Place{end.group + part.count, end.anchor + part.anchors.size(),
                end.zero + part.zeros.size()};
  }
  anchors.resize(end.anchor);
  zeros.resize(end.zero);
  // Side by side: copying the parts is mostly the first touch of the room's fresh pages.
  cad::db::ForEachPart(rest.size(), cad::db::Processors(), [&](std::size_t p) {
    GroupScan& part = rest[p];
    const Place at = places[p];
    std::transform(part.anchors.begin(), part.anchors.end(), anchors.begin() + at.anchor,
                   [&](Image::Anchor a) {
                     a.group = static_cast<std::uint32_t>(a.group + at.group);
                     return a;
                   });
    std::transform(part.zeros.begin(), part.zeros.end(), zeros.begin() + at.zero, [&](Object zero) {
      zero.first = static_cast<std::uint32_t>(zero.first + at.group);
      return zero;
    });
    Image::AnchorList().swap(part.anchors);
    ObjectList().swap(part.zeros);
  });
  for (std::size_t p = 0; p < rest.size(); ++p) {
    for (ZeroProblem& problem : rest[p].problems) {
      problem.zero += places[p].zero;
      problem.line += 2 * places[p].group;
      problems.push_back(std::move(problem));
    }
  }
  GroupScan& last = rest.back();
  const std::size_t offset = places.back().group;
  handleCode = last.handleCode;
  count = end.group;
  lastAnchor = offset + last.lastAnchor;
  codeStart = last.codeStart;
  code = last.code;
  valueStart = last.valueStart;
  inCode = last.inCode;
  ended = last.ended;
  next = last.next;
  // The line of a refusal, counted from the file's first.
  if (last.refusal)
    refusal.emplace(last.refusal->first + 2 * offset, std::move(last.refusal->second));
}

bool ImageParser::ScanGroups() {
  std::size_t pos = 0;
  if (!CheckWhole(pos)) return false;
  const char* data = m_image.m_bytes->data();
  const std::size_t size = m_image.m_bytes->size();
  // The parts begin at the first object found past equal shares of the bytes; a share
  // whose first half holds none is joined to the part before. They are as many on any
  // machine, so that a file is read the same everywhere.
  const std::size_t parts = std::clamp<std::size_t>((size - pos) / kScanPartBytes, 1, kMostParts);
  const std::size_t share = (size - pos) / parts;
  std::vector<std::size_t> starts{pos};
  for (std::size_t p = 1; p < parts; ++p) {
    const std::size_t from = pos + p * share;
    const std::size_t start = FindSplit(data, from, from + share / 2, size);
    if (start < size) starts.push_back(start);
  }
  starts.push_back(size);
  std::vector<GroupScan> scans;
  scans.reserve(starts.size() - 1);
  for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
    scans.emplace_back(starts[p]);
    // Reserved by this thread: memory a helper takes stays with that thread's heap once
    // freed, where the rest of the load cannot use it. The first part's room is for the
    // whole file, which the others are joined to in place. Pages not touched take no
    // memory.
    if (starts.size() > 2) {
      const std::size_t bytes = (p == 0 ? size : starts[p + 1]) - starts[p];
      scans.back().anchors.reserve(bytes / kReservedBytesPerAnchor);
      scans.back().zeros.reserve(bytes / kReservedBytesPerAnchor);
    }
  }
  cad::db::ForEachPart(scans.size(), cad::db::Processors(), [&](std::size_t p) {
    scans[p].Lines(data, size, starts[p], starts[p + 1]);
  });
  std::size_t joined = 1;
  while (joined < scans.size() && scans[joined - 1].Reached(starts[joined])) ++joined;
  GroupScan& scan = scans.front();
  scan.Join(std::span<GroupScan>(scans).subspan(1, joined - 1));
  // A part's start was no group's start (or the scan stopped before it): read on alone,
  // so that the first refusal in the file is the one reported.
  if (joined < scans.size()) scan.Lines(data, size, starts[joined], size);
  scan.Finish(data, size);
  return TakeScan(std::move(scan));
}

bool ImageParser::TakeScan(GroupScan&& scan) {
  Image& image = m_image;
  if (scan.refusal) return m_fail.At(scan.refusal->first, scan.refusal->second);
  image.m_index->anchors = std::move(scan.anchors);
  image.m_groupCount = scan.count;
  image.m_tailOffset = scan.next;
  image.m_crlf = scan.crlf;
  image.m_rightAligned = scan.rightAligned;
  m_zeros = std::move(scan.zeros);
  m_problems = std::move(scan.problems);
  if (scan.count == 0) return m_fail.Whole("the file holds no DXF groups");
  image.IndexAnchors();
  return true;
}

// The sections are indexed in file order: the search only goes on.
std::size_t ImageParser::NextZero(std::size_t from) {
  std::size_t z = m_nextZero;
  while (z < m_zeros.size() && m_zeros[z].first < from) ++z;
  m_nextZero = z;
  return z;
}

bool ImageParser::IndexSections() {
  const Image& image = m_image;
  const std::size_t count = image.m_groupCount;
  std::size_t i = 0;
  while (i < count) {
    const int code = image.Code(i);
    if (code == 999) {
      ++i;
      continue;
    }
    std::string_view value = image.TrimmedValue(i);
    if (code == 0 && value == "EOF") {
      ++i;
      break;
    }
    if (code != 0 || value != "SECTION") {
      // Some programs write header variables between sections without their
      // "0 SECTION / 2 HEADER": such a run, closed by 0/ENDSEC, is kept as an unnamed
      // section. Anything else out of place is refused.
      std::size_t j = i;
      while (j < count && image.Code(j) != 0) ++j;
      if (j > i && j < count && image.TrimmedValue(j) == "ENDSEC") {
        m_image.m_sections.push_back(Section{std::string_view(), i, j + 1});
        i = j + 1;
        continue;
      }
      return m_fail.At(image.CodeLine(i), "expected the start of a section (0/SECTION), found " +
                                              std::to_string(code) + "/" + Shown(value));
    }
    if (!IndexSection(i)) return false;
  }
  return true;
}

// The section that starts at group i; i is left after its ENDSEC. Only its "0" groups
// and its objects' handles are read, as the scan noted them.
bool ImageParser::IndexSection(std::size_t& i) {
  Image& image = m_image;
  const Failure& fail = m_fail;
  const std::size_t count = image.m_groupCount;
  const std::size_t sectionStart = i;
  if (i + 1 >= count || image.Code(i + 1) != 2) {
    return fail.At(image.CodeLine(i), "a section has no name (2 group)");
  }
  std::string_view name = image.TrimmedValue(i + 1);
  if (image.m_sections.size() >= UINT16_MAX)
    return fail.At(image.CodeLine(i), "the file has too many sections");
  const auto sectionIndex = static_cast<std::uint32_t>(image.m_sections.size());
  const bool isHeader = name == "HEADER";
  std::optional<std::size_t> objectZero;  // the "0" group of the object begun
  bool ended = false;
  i = count;
  for (std::size_t z = NextZero(sectionStart + 2); z < m_zeros.size(); ++z) {
    i = m_zeros[z].first;
    const std::string_view type = image.Type(m_zeros[z]);
    if (objectZero && !AddObject(*objectZero, i, sectionIndex, isHeader)) return false;
    objectZero.reset();
    m_nextZero = z + 1;
    if (type == "ENDSEC") {
      ended = true;
      break;
    }
    if (type == "SECTION" || type == "EOF") break;
    if (type.empty())
      return fail.At(image.CodeLine(i) + 1, "an object has no type (empty 0 group)");
    objectZero = z;
  }
  if (!ended) {
    return fail.At(image.CodeLine(sectionStart),
                   "section " + Shown(name) + " never ends (no 0/ENDSEC)");
  }
  image.m_sections.push_back(Section{name, sectionStart, i + 1});
  ++i;
  return true;
}

bool ImageParser::AddObject(std::size_t z, std::size_t end, std::uint32_t sectionIndex,
                            bool isHeader) {
  Object object = m_zeros[z];
  object.end = static_cast<std::uint32_t>(end);
  object.section = static_cast<std::uint16_t>(sectionIndex);
  while (m_nextProblem < m_problems.size() && m_problems[m_nextProblem].zero <= z) {
    const ZeroProblem& problem = m_problems[m_nextProblem++];
    if (problem.zero == z && !(problem.ofHandle && isHeader))
      return m_fail.At(problem.line, problem.what);
  }
  // The header's objects are not numbered.
  if (isHeader) {
    object.handle = 0;
    object.hasHandle = false;
  }
  m_zeros[m_kept++] = object;
  return true;
}

bool ImageParser::CheckHandles() {
  const Image& image = m_image;
  const Failure& fail = m_fail;
  std::optional<std::uint64_t> repeated;  // the least handle that repeats
  std::uint64_t largest = 0;
  std::size_t numbered = 0;
  for (const Object& object : image.m_objects) {
    largest = std::max(largest, object.hasHandle ? object.handle : 0);
    numbered += object.hasHandle;
  }
  if (numbered > 0) m_image.m_largestHandle = largest;
  if (largest / 16 <= numbered) {
    // Programs number their objects densely: a bit for each number finds repeats without
    // sorting.
    std::vector<std::uint64_t> seen(largest / 64 + 1);
    for (const Object& object : image.m_objects) {
      if (!object.hasHandle) continue;
      std::uint64_t& word = seen[object.handle / 64];
      const std::uint64_t bit = std::uint64_t{1} << (object.handle % 64);
      if ((word & bit) != 0 && (!repeated || object.handle < *repeated)) repeated = object.handle;
      word |= bit;
    }
  } else {
    std::vector<std::uint64_t> handles;
    handles.reserve(numbered);
    for (const Object& object : image.m_objects) {
      if (object.hasHandle) handles.push_back(object.handle);
    }
    std::sort(handles.begin(), handles.end());
    if (auto at = std::adjacent_find(handles.begin(), handles.end()); at != handles.end())
      repeated = *at;
  }
  if (repeated) {
    // Rare: only now are the objects searched for the two that share the handle.
    std::vector<std::size_t> lines;
    for (const Object& object : image.m_objects) {
      if (!object.hasHandle || object.handle != *repeated) continue;
      const int handleCode = image.Type(object) == "DIMSTYLE" ? 105 : 5;
      for (std::size_t k = object.first + 1; k < object.end; ++k) {
        if (image.Code(k) == handleCode) {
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
  return ImageParser::Parse(std::make_unique<const ImageBytes>(std::move(bytes)), fail);
}

std::optional<Image> ImageParser::Parse(std::unique_ptr<const ImageBytes> bytes,
                                        const Failure& fail) {
  Image image;
  image.m_bytes = std::move(bytes);
  ImageParser parser(image, fail);
  if (!parser.ScanGroups() || !parser.IndexAll()) return std::nullopt;
  return image;
}

bool ImageParser::IndexAll() {
  if (!IndexSections()) return false;
  m_zeros.resize(m_kept);
  m_image.m_objects = std::move(m_zeros);
  if (!CheckHandles()) return false;
  if (std::optional<std::size_t> version = m_image.FindHeaderValue("$ACADVER"))
    m_image.m_version = m_image.TrimmedValue(*version);
  return true;
}

namespace {

// The reader's reads, and how much the scan takes at a time while the file is read: the
// reader can split what is left past what the scan has taken.
constexpr std::size_t kReadChunk = std::size_t{2} << 20;
constexpr std::size_t kScanChunk = std::size_t{1} << 20;

// Joins a thread when it goes, so that no exception leaves it running.
struct JoinedThread {
  std::thread& thread;
  ~JoinedThread() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

std::optional<Image> ImageParser::ReadAndParse(const OpenFile& file, std::string_view fileName,
                                               std::string* error) {
  const Failure fail(fileName, error);
  const std::size_t size = file.size;
  std::string bytes;
  bytes.reserve(size);
  AdviseHugePages(bytes.data(), size);
  // The reader appends within the capacity only, so the bytes stay where they are.
  const char* const data = bytes.data();
  struct Progress {
    std::mutex lock;
    std::condition_variable changed;
    std::size_t ready = 0;    // bytes read
    std::size_t claimed = 0;  // bytes the scan has taken
    std::size_t split;        // where the reader's scan begins; size when it has none
    bool done = false;        // the reader has read all it will
    bool stopped = false;     // the scan needs no more
    bool reread = false;      // the file is not the size it had, or reading failed
    int readError = 0;
  } progress;
  progress.split = size;
  // Its anchors are reserved by this thread, as a guess: memory a helper thread takes
  // stays with that thread's heap once freed, where the rest of the load cannot use it.
  // Pages reserved and not touched take no memory.
  GroupScan rest(size);
  rest.anchors.reserve(size / kReservedBytesPerAnchor);
  rest.zeros.reserve(size / kReservedBytesPerAnchor);
  std::exception_ptr readerFailed;
  auto read = [&] {
    try {
      std::size_t have = 0;
      std::ptrdiff_t more = 0;
      int readError = 0;
      while (have < size) {
        const std::size_t n = std::min(kReadChunk, size - have);
        bytes.append(n, '\0');
        more = ReadUpTo(file.fd, bytes.data() + have, n);
        readError = errno;
        if (more != static_cast<std::ptrdiff_t>(n)) break;
        have += n;
        more = 0;
        const std::lock_guard<std::mutex> hold(progress.lock);
        progress.ready = have;
        progress.changed.notify_one();
      }
      // A byte past the size it had: the file grew while it was read.
      char past;
      if (have == size) {
        more = ReadUpTo(file.fd, &past, 1);
        readError = errno;
      }
      std::size_t split = size;
      {
        const std::lock_guard<std::mutex> hold(progress.lock);
        progress.done = true;
        if (have < size || more != 0) {
          progress.reread = true;
          progress.readError = more < 0 ? readError : 0;
        } else if (!progress.stopped && size - progress.claimed >= kSplitScanBytes) {
          const std::size_t from = progress.claimed + (size - progress.claimed) / 2;
          progress.split = split = FindSplit(data, from, from + (size - from) / 2, size);
        }
        progress.changed.notify_one();
      }
      if (split < size) {
        rest.codeStart = split;
        rest.Lines(data, size, split, size);
      }
    } catch (...) {
      readerFailed = std::current_exception();
      const std::lock_guard<std::mutex> hold(progress.lock);
      progress.done = progress.reread = true;
      progress.changed.notify_one();
    }
  };
  std::thread reader;
  try {
    reader = std::thread(read);
  } catch (const std::system_error&) {
    // No thread to be had: the file is read, then parsed.
    std::optional<std::string> all = ReadOpenFile(file, fail);
    if (!all) return std::nullopt;
    return Image::Parse(std::move(*all), fileName, error);
  }
  GroupScan scan(0);
  {
    const JoinedThread joined{reader};
    std::size_t from = 0;
    std::size_t split = size;
    for (;;) {
      std::size_t to;
      {
        std::unique_lock<std::mutex> hold(progress.lock);
        progress.changed.wait(hold, [&] { return progress.done || progress.ready > from; });
        split = progress.split;
        to = std::min({progress.ready, from + kScanChunk, split});
        if (progress.reread || to <= from) {
          progress.stopped = true;
          break;
        }
        progress.claimed = to;
      }
      if (from == 0) {
        from = std::string_view(data, to).substr(0, kByteOrderMark.size()) == kByteOrderMark
                   ? kByteOrderMark.size()
                   : 0;
        scan = GroupScan(from);
      }
      scan.Lines(data, size, from, to);
      from = to;
      if (scan.Stopped()) {
        const std::lock_guard<std::mutex> hold(progress.lock);
        progress.stopped = true;
        break;
      }
    }
    reader.join();
    if (readerFailed) std::rethrow_exception(readerFailed);
    if (!progress.reread && split < size && !scan.Stopped()) {
      if (scan.Reached(split))
        scan.Join(std::span<GroupScan>(&rest, 1));
      else
        scan.Lines(data, size, split, size);
    }
  }
  if (progress.reread) {
    if (progress.readError != 0)
      return fail.Whole(std::string("cannot read the file: ") + std::strerror(progress.readError));
    if (::lseek(file.fd, 0, SEEK_SET) != 0)
      return fail.Whole(std::string("cannot read the file: ") + std::strerror(errno));
    std::optional<std::string> again = ReadOpenFile(file, fail);
    if (!again) return std::nullopt;
    return Image::Parse(std::move(*again), fileName, error);
  }
  scan.Finish(data, size);
  Image image;
  image.m_bytes = std::make_unique<const ImageBytes>(std::move(bytes));
  ImageParser parser(image, fail);
  std::size_t pos = 0;
  if (!parser.CheckWhole(pos)) return std::nullopt;
  if (!parser.TakeScan(std::move(scan)) || !parser.IndexAll()) return std::nullopt;
  return image;
}

std::optional<Image> Image::Load(const std::string& path, std::string* error) {
  Failure fail(path, error);
  std::optional<OpenFile> file = OpenDrawingFile(path, fail);
  if (!file) return std::nullopt;
  if (file->size <= UINT32_MAX) {
    if (std::unique_ptr<ImageBytes> pages = ImageBytes::MapFile(file->fd, file->size))
      return ImageParser::Parse(std::move(pages), fail);
  }
  if (file->size >= kSplitScanBytes && file->size <= UINT32_MAX)
    return ImageParser::ReadAndParse(*file, path, error);
  std::optional<std::string> bytes = ReadOpenFile(*file, fail);
  if (!bytes) return std::nullopt;
  return Parse(std::move(*bytes), path, error);
}

}  // namespace cad::dxf
