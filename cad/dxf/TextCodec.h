// The text encoding of a DXF file: its code page, \U+XXXX escapes and the caret
// encoding of control characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cad/sdk/WinApi.h"

namespace cad::dxf {

// The code page a $DWGCODEPAGE name ("ANSI_936", "ansi_1252", "DOS850") stands for;
// nothing for a name this host does not know.
std::optional<UINT> CodePageFromName(std::string_view name);

// True when a file of this $ACADVER ("AC1021" and later) stores its texts in UTF-8.
bool IsUtf8Version(std::string_view version);

class TextCodec {
 public:
  explicit TextCodec(UINT codePage)
      : m_codePage(codePage), m_keepsAscii(codePage == CP_UTF8 || KeepsAscii(codePage)) {}

  // The codec of a file: UTF-8 from R2007 on; before that the code page that
  // dwgCodePage names, or the host's ANSI code page when it names none this host knows.
  static TextCodec ForFile(std::string_view version, std::string_view dwgCodePage);

  UINT CodePage() const { return m_codePage; }

  // A string value as read to text: the bytes in the file's code page, then \U+XXXX
  // escapes (surrogate pairs joined) and the caret encoding ("^ " is a caret, "^J" a
  // line feed) decoded. A caret followed by anything else stays as it is.
  std::wstring Decode(std::string_view bytes) const;

  // Text to a string value: carets and control characters caret-encoded, then the
  // file's code page, with \U+XXXX for each character the code page lacks and for a
  // backslash that would otherwise read as the start of such an escape.
  std::string Encode(std::wstring_view text) const;

 private:
  // Whether the code page spells printable ASCII as itself.
  static bool KeepsAscii(UINT codePage);

  UINT m_codePage;
  bool m_keepsAscii;
};

}  // namespace cad::dxf
