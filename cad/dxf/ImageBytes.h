// The bytes an image is read from: either a string, or a file's own pages mapped under a
// read lease. A copy of a big file costs as much fresh memory as the file, and on a
// machine whose memory is slow to touch for the first time that is most of a load; the
// file's pages are in the page cache already. A plain map of the file would change with
// the file, and fault once it shrank: the lease makes the kernel hold back any program
// that opens the file for writing or truncates it until this process has put a private
// copy in the map's place, at the same address. So the bytes never change and never
// vanish while a drawing is open, and only a file that is written to costs its copy.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace cad::dxf {

class ImageBytes {
 public:
  explicit ImageBytes(std::string bytes);
  // The file open read-only as fd, of size bytes (more than none), mapped under a read
  // lease; null, with nothing held, when no lease can be had: the file is open for
  // writing somewhere, belongs to another user, or its file system grants none. fd stays
  // the caller's.
  static std::unique_ptr<ImageBytes> MapFile(int fd, std::size_t size);
  ~ImageBytes();
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;

  // As a string would: the byte past the end reads as 0.
  const char* data() const { return m_data; }
  std::size_t size() const { return m_size; }
  std::string_view View() const { return std::string_view(m_data, m_size); }

  // Whether the bytes are still the file's own pages (for tests: the lease not broken).
  bool HoldsFilePages() const;

  // Puts a private copy in place of the file's pages and gives up the lease; called when
  // another program wants to change the file. False, with the lease kept until the kernel
  // takes it (lease-break-time), when no memory for the copy can be had.
  bool TakePrivateCopy();

 private:
  ImageBytes() = default;

  std::string m_owned;
  const char* m_data = nullptr;
  std::size_t m_size = 0;
  // A map: its length (pages for the file, and one zero page past them), and the
  // descriptor that holds the lease, -1 once the copy took the file's place.
  std::size_t m_mapLength = 0;
  int m_leaseFd = -1;
};

}  // namespace cad::dxf
