/*
 * Runs the command-line input calls, most of them through one shared loop. acedInitGet stores
 * flags and keywords, the next acedGetXxx call takes them, and AskLine reads lines until one
 * matches a keyword, is accepted by the caller's parser or ends the prompt. The parser fills a
 * local variable, which reaches the caller's result only after RTNORM. acedGetString bypasses the
 * loop and reads one raw line. The pending options, the last point and the last keyword are
 * globals, so acedInitGet must directly precede the prompt it is meant for.
 */
#include "cad/editor/Prompts.h"

#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

#include "cad/editor/Completion.h"
#include "cad/editor/Console.h"
#include "cad/editor/PointerInput.h"
#include "cad/sdk/Ads.h"

namespace cad::editor {

namespace {

AcGePoint3d g_lastPoint;
InputOptions g_pending;
std::wstring g_lastKeyword;
bool g_hasLastKeyword = false;

// Bound on acutPrintf's buffer, in characters: 16 doublings from 256 reach it, and a failure at
// that size is final.
constexpr std::size_t kMaxPrintChars = std::size_t{1} << 24;

// Rewrites a format with the host's wide printf semantics into the C library's: %s and %c
// take wide arguments unless narrowed by h; %S and %C are narrow. %n writes nothing:
// it still takes its pointer, but prints zero characters through it.
std::wstring TranslateFormat(const wchar_t* format) {
  // For example, "%-5s %S" becomes "%-5ls %s", and "%hs" becomes "%s".
  std::wstring out;
  for (const wchar_t* p = format; *p != L'\0'; ++p) {
    out.push_back(*p);
    if (*p != L'%') continue;
    ++p;
    while (*p != L'\0' && std::wcschr(L"-+ #0123456789.*'", *p) != nullptr) out.push_back(*p++);
    // The length modifier is held back until the conversion is known, because some conversions
    // replace or drop it.
    std::wstring length;
    while (*p != L'\0' && std::wcschr(L"hlLqjzt", *p) != nullptr) length.push_back(*p++);
    const wchar_t conversion = *p;
    // The format ended inside a conversion; carrying on would let the loop's ++p step past the
    // terminator.
    if (conversion == L'\0') break;
    switch (conversion) {
      case L's':
      case L'c':
        if (length == L"h") {
          length.clear();
        } else if (length.empty()) {
          length = L"l";
        }
        out += length;
        out.push_back(conversion);
        break;
      case L'S':
      case L'C':
        out.push_back(conversion == L'S' ? L's' : L'c');
        break;
      case L'n':
        out += L".0ls";
        break;
      default:
        out += length;
        out.push_back(conversion);
        break;
    }
  }
  return out;
}

// Cuts the text to fit and still terminates it: "Window" into a buffer of 4 gives "Win" and
// RTINPUTTRUNCATED.
int CopyOut(const std::wstring& text, ACHAR* result, std::size_t bufLen) {
  if (result == nullptr || bufLen == 0) return RTERROR;
  const std::size_t count = std::min(text.size(), bufLen - 1);
  text.copy(result, count);
  result[count] = L'\0';
  return count == text.size() ? RTNORM : RTINPUTTRUNCATED;
}

std::wstring PromptText(const ACHAR* prompt) {
  return prompt ? std::wstring(prompt) : std::wstring();
}

bool ParseShort(std::wstring_view text, int& value) {
  text = TrimBlanks(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  // Refuses an empty text and a lone sign, which would otherwise pass as 0.
  if (i == text.size()) return false;
  long parsed = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    parsed = parsed * 10 + (text[i] - L'0');
    // Tested after each digit, so a long row of digits cannot overflow parsed. The limit is one
    // above the positive maximum to let "-32768" through; "32768" without a minus is refused after
    // the loop.
    if (parsed > 32768) return false;
  }
  if (negative) parsed = -parsed;
  if (parsed > 32767) return false;
  value = static_cast<int>(parsed);
  return true;
}

// The checks of RSG_NOZERO and RSG_NONEG; the empty text when the value passes.
std::wstring CheckSign(double value, int controls) {
  if ((controls & RSG_NOZERO) && value == 0.0) return L"The value must not be zero.";
  if ((controls & RSG_NONEG) && value < 0.0) return L"The value must not be negative.";
  return {};
}

}  // namespace

AcGePoint3d LastPoint() { return g_lastPoint; }
void SetLastPoint(const AcGePoint3d& point) { g_lastPoint = point; }

InputOptions TakeInputOptions() {
  InputOptions options = std::move(g_pending);
  // Moving from g_pending leaves its controls value in place, so this assignment is what stops the
  // flags from reaching a second prompt.
  g_pending = InputOptions();
  return options;
}

const std::wstring& LastKeyword() { return g_lastKeyword; }
bool HasLastKeyword() { return g_hasLastKeyword; }

// Keywords are tried before take, so a line that is both a keyword and a valid value counts as the
// keyword. take may run several times in one prompt, and what it stored from a refused line must
// not be used.
int AskLine(std::wstring_view prompt, const InputOptions& options, const LineTaker& take) {
  Console& console = TheConsole();
  // Only the flag is cleared: the old keyword text stays, so check HasLastKeyword before relying
  // on LastKeyword.
  g_hasLastKeyword = false;
  for (;;) {
    std::wstring line;
    const KeywordScope offered(options.keywords);
    if (console.ReadInput(prompt, line) != ReadStatus::kLine) return RTCAN;
    std::wstring message;
    if (line.empty()) {
      if (!(options.controls & RSG_NONULL)) return RTNONE;
      message = L"An answer is required.";
    } else if (const int k = options.keywords.Match(line); k >= 0) {
      g_lastKeyword = options.keywords.Word(k);
      g_hasLastKeyword = true;
      return RTKWORD;
    } else {
      message = take(line);
      if (message.empty()) return RTNORM;
      // Reached only after take has refused the line. With RSG_OTHER and RSG_NONEG both set, "-5"
      // at acedGetInt therefore comes back as RTKWORD, without the sign message being shown.
      if (options.controls & RSG_OTHER) {
        g_lastKeyword = line;
        g_hasLastKeyword = true;
        return RTKWORD;
      }
    }
    if (!console.Reject(message)) return RTCAN;
  }
}

}  // namespace cad::editor

using cad::editor::AskLine;
using cad::editor::InputOptions;

extern "C" int acutPrintf(const ACHAR* format, ...) {
  if (format == nullptr) return -1;
  const std::wstring translated = cad::editor::TranslateFormat(format);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    va_list args;
    // The arguments are restarted on each pass, since vswprintf uses up the va_list.
    va_start(args, format);
    const int written = std::vswprintf(buffer.data(), buffer.size(), translated.c_str(), args);
    va_end(args);
    if (written >= 0) {
      cad::editor::TheConsole().Print(
          std::wstring_view(buffer.data(), static_cast<std::size_t>(written)));
      return written;
    }
    // vswprintf gives a negative result both for a full buffer and for a conversion error, so the
    // size limit is what ends the loop in the second case.
    if (buffer.size() >= cad::editor::kMaxPrintChars) return -1;
    buffer.resize(buffer.size() * 2);
  }
}

extern "C" int acedPrompt(const ACHAR* text) {
  if (text == nullptr) return RTERROR;
  cad::editor::TheConsole().Print(text);
  return RTNORM;
}

extern "C" int acedInitGet(int controls, const ACHAR* keywords) {
  cad::editor::g_pending.controls = controls;
  cad::editor::g_pending.keywords = cad::editor::KeywordList(keywords ? keywords : L"");
  return RTNORM;
}

extern "C" int acedGetPoint(const ads_point, const ACHAR* prompt, ads_point result) {
  // Taken before the argument check, so a call that fails with RTERROR still uses up the options.
  const InputOptions options = cad::editor::TakeInputOptions();
  if (result == nullptr) return RTERROR;
  cad::editor::ParsedPoint parsed;
  const cad::editor::ScopedPointerRequest pointer(cad::editor::PointerWanted::kPoint);
  const int status =
      AskLine(cad::editor::PromptText(prompt), options, [&](const std::wstring& line) {
        if (cad::editor::ParsePoint(line, cad::editor::LastPoint(), parsed)) return std::wstring();
        return std::wstring(L"A point is needed: x,y or x,y,z, @dx,dy, or distance<angle.");
      });
  if (status == RTNORM) {
    result[X] = parsed.point.x;
    result[Y] = parsed.point.y;
    result[Z] = parsed.point.z;
    // Moves the base for relative input only once a point has been accepted; a keyword, Enter or
    // Escape leaves it where it was.
    cad::editor::SetLastPoint(parsed.point);
  }
  return status;
}

extern "C" int acedGetReal(const ACHAR* prompt, ads_real* result) {
  const InputOptions options = cad::editor::TakeInputOptions();
  if (result == nullptr) return RTERROR;
  double value = 0.0;
  const int status =
      AskLine(cad::editor::PromptText(prompt), options, [&](const std::wstring& line) {
        if (!cad::editor::ParseReal(line, value)) return std::wstring(L"A number is needed.");
        // value is already overwritten when the sign check refuses the line, which is why it is a
        // local and not *result.
        return cad::editor::CheckSign(value, options.controls);
      });
  if (status == RTNORM) *result = value;
  return status;
}

extern "C" int acedGetInt(const ACHAR* prompt, int* result) {
  const InputOptions options = cad::editor::TakeInputOptions();
  if (result == nullptr) return RTERROR;
  int value = 0;
  const int status =
      AskLine(cad::editor::PromptText(prompt), options, [&](const std::wstring& line) {
        if (!cad::editor::ParseShort(line, value)) {
          return std::wstring(L"A whole number from -32768 to 32767 is needed.");
        }
        return cad::editor::CheckSign(value, options.controls);
      });
  if (status == RTNORM) *result = value;
  return status;
}

extern "C" int acedGetString(int, const ACHAR* prompt, ACHAR* result, std::size_t bufLen) {
  // The options are dropped unused, so that they do not carry over to the prompt after this one.
  cad::editor::TakeInputOptions();
  if (result == nullptr || bufLen == 0) return RTERROR;
  std::wstring line;
  // A text answer is taken as typed: a leading apostrophe starts no command here.
  const auto read =
      cad::editor::TheConsole().ReadInput(cad::editor::PromptText(prompt), line, false);
  if (read != cad::editor::ReadStatus::kLine) return RTCAN;
  return cad::editor::CopyOut(line, result, bufLen);
}

extern "C" int acedGetKword(const ACHAR* prompt, ACHAR* result, std::size_t bufLen) {
  InputOptions options = cad::editor::TakeInputOptions();
  if (result == nullptr || bufLen == 0) return RTERROR;
  const bool acceptOther = (options.controls & RSG_OTHER) != 0;
  options.controls &= ~RSG_OTHER;
  std::wstring other;
  const int status =
      AskLine(cad::editor::PromptText(prompt), options, [&](const std::wstring& line) {
        if (acceptOther) {
          // A line that is no keyword is kept here and accepted, which makes AskLine return RTNORM
          // instead of RTKWORD.
          other = line;
          return std::wstring();
        }
        return std::wstring(L"Invalid option keyword.");
      });
  // The status becomes CopyOut's: a matched keyword is reported as RTNORM or RTINPUTTRUNCATED,
  // never as RTKWORD.
  if (status == RTKWORD) return cad::editor::CopyOut(cad::editor::LastKeyword(), result, bufLen);
  if (status == RTNORM) return cad::editor::CopyOut(other, result, bufLen);
  result[0] = L'\0';
  return status;
}

extern "C" int acedGetInput(ACHAR* result, std::size_t bufLen) {
  // The flag is reset whenever AskLine starts, so this fails if the latest such prompt ended
  // without a keyword.
  if (!cad::editor::HasLastKeyword()) return RTERROR;
  return cad::editor::CopyOut(cad::editor::LastKeyword(), result, bufLen);
}
