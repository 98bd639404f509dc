/*
 * Asks for commands and answers, and writes the transcript and the errors. Read is the centre: it
 * takes queued answers first, then lines from the current source, and deals with comments,
 * cancelling and transparent commands before it returns a line. A terminal user is asked again
 * after a bad line, while in a script the same line ends the run through m_ended. Print puts all
 * transcript text into caret form and remembers the open line and the last full one, which the
 * prompts and FailInteraction use.
 */
#include "cad/editor/Console.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "cad/editor/CaretForm.h"
#include "cad/editor/LineEditor.h"
#include "cad/editor/TerminalSource.h"
#include "cad/win/Utf8.h"

namespace cad::editor {

namespace {

constexpr std::string_view kCancelLine = "*cancel*";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kShownLineRoom = 1024;

// Holds the stream by reference, so whoever makes the source must keep the stream alive as long.
class StreamSource : public InputSource {
 public:
  StreamSource(std::istream& in, std::string name, bool interactive)
      : m_in(in), m_name(std::move(name)), m_interactive(interactive) {}

  bool NextLine(std::string& line) override {
    if (!std::getline(m_in, line)) return false;
    // getline leaves the carriage return of a CR LF line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (m_lineNumber == 0 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
    // Counted after a successful read, so Where names the line last handed out, the first being 1.
    ++m_lineNumber;
    return true;
  }
  bool IsInteractive() const override { return m_interactive; }
  std::string Where() const override { return m_name + ":" + std::to_string(m_lineNumber); }

 private:
  std::istream& m_in;
  std::string m_name;
  bool m_interactive;
  long m_lineNumber = 0;
};

// A stream source that owns its stream (script files and test texts).
class OwningSource : public InputSource {
 public:
  OwningSource(std::string text, std::string name)
      : m_stream(std::move(text)), m_lines(m_stream, std::move(name), false) {}
  bool NextLine(std::string& line) override { return m_lines.NextLine(line); }
  bool IsInteractive() const override { return false; }
  std::string Where() const override { return m_lines.Where(); }

 private:
  // Must stay before m_lines, which is constructed with a reference to it.
  std::istringstream m_stream;
  StreamSource m_lines;
};

}  // namespace

std::unique_ptr<InputSource> MakeStreamSource(std::istream& in, std::string name,
                                              bool interactive) {
  return std::make_unique<StreamSource>(in, std::move(name), interactive);
}

std::unique_ptr<InputSource> OpenScriptFile(const std::string& path, std::string* error) {
  std::error_code code;
  // A folder opens as a stream that reads nothing: it would pass for an empty script.
  if (std::filesystem::is_directory(path, code)) {
    if (error) *error = "cannot read the script " + path + ": it is a folder";
    return nullptr;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  // An empty script passes: copying no bytes sets the fail bit of text, not of file.
  if (!file || file.bad()) {
    if (error) *error = "cannot read the script " + path;
    return nullptr;
  }
  return std::make_unique<OwningSource>(text.str(), path);
}

std::unique_ptr<InputSource> MakeStringSource(std::string text, std::string name) {
  return std::make_unique<OwningSource>(std::move(text), std::move(name));
}

Console::Console() : m_source(MakeStandardInputSource()), m_out(&std::cout), m_err(&std::cerr) {}

Console::~Console() = default;

void Console::SetSource(std::unique_ptr<InputSource> source) {
  m_source = std::move(source);
  m_ended = false;
  m_failed = false;
  m_terminalEnded = false;
  m_atLineStart = true;
  m_partialLine.clear();
  m_pending.clear();
}

void Console::SetOutput(std::ostream& transcript, std::ostream& errors) {
  m_out = &transcript;
  m_err = &errors;
}

bool Console::IsInteractive() const { return m_source && m_source->IsInteractive(); }

ReadStatus Console::ReadCommand(std::wstring_view prompt, std::wstring& line) {
  m_readingCommand = true;
  const ReadStatus status = Read(prompt, line, true, false);
  m_readingCommand = false;
  return status;
}

ReadStatus Console::ReadInput(std::wstring_view prompt, std::wstring& line, bool transparent) {
  return Read(prompt, line, false, transparent);
}

// Loops until there is a line, a cancel or an end. The end is reported as kEnd at the command
// prompt but as kCancel inside a command, so that the command backs out first.
ReadStatus Console::Read(std::wstring_view prompt, std::wstring& line, bool atCommandPrompt,
                         bool transparent) {
  const ReadStatus ended = atCommandPrompt ? ReadStatus::kEnd : ReadStatus::kCancel;
  if (m_ended || !m_source) return ended;
  // A command prompt starts on a fresh line; other prompts go on where the output stands.
  if (atCommandPrompt) EndLine();
  Print(prompt);
  for (;;) {
    m_out->flush();
    std::wstring wide;
    // Queued answers skip the comment, decoding and cancel checks below, but can still start a
    // transparent command.
    if (!NextAnswer(wide)) {
      std::string raw;
      // Only a prompt's worth of the line shown so far.
      const std::wstring_view shownLine =
          std::wstring_view(m_partialLine)
              .substr(m_partialLine.size() > kShownLineRoom ? m_partialLine.size() - kShownLineRoom
                                                            : 0);
      m_source->BeforeLine(cad::win::EncodeUtf8(shownLine), atCommandPrompt);
      if (!m_source->NextLine(raw)) {
        EndLine();
        // At a terminal the end of input (Ctrl-D) ends this prompt only: the command line
        // and the prompts decide what it means (TerminalInputEnded).
        if (m_source->IsInteractive()) {
          // m_ended stays false, so the next prompt can read from the terminal again.
          m_terminalEnded = true;
          return atCommandPrompt ? ReadStatus::kEnd : ReadStatus::kCancel;
        }
        // A script may stop between commands; stopping inside one is reported as an error and ends
        // the run.
        if (atCommandPrompt) return ReadStatus::kEnd;
        m_out->flush();
        *m_err << CaretFormUtf8(m_source->Where()) << ": the input ends inside a command"
               << std::endl;
        m_ended = true;
        return ReadStatus::kCancel;
      }
      m_terminalEnded = false;
      // Tested on the raw bytes: a comment is neither decoded nor echoed, and the prompt is not
      // printed again.
      if (raw.starts_with(';')) continue;

      const bool decoded = cad::win::DecodeUtf8(raw, wide);
      if (!decoded || wide.find(L'\0') != std::wstring::npos) {
        // The bad text is left out, but the prompt's line is still closed.
        EchoInput(L"");
        if (!Reject(decoded ? L"The line holds a NUL character."
                            : L"The line is not valid UTF-8 text.")) {
          return ended;
        }
        Print(prompt);
        continue;
      }
      // At a terminal the Escape key, then Enter, gives a line of that one character.
      if (raw == kCancelLine ||
          (m_source->IsInteractive() && (raw == "\x1b" || raw == kInterruptLine))) {
        // At a terminal this prints nothing; for a script it puts the cancel into the transcript.
        EchoInput(L"*Cancel*");
        // Ctrl-C left the terminal's line open (the command prompt says *Cancel* itself).
        if (raw == kInterruptLine && !atCommandPrompt) Print(L"*Cancel*\n");
        return ReadStatus::kCancel;
      }
      EchoInput(wide);
    }
    // "'ZOOM" hands "ZOOM" to the hook, while an apostrophe alone is an ordinary answer.
    if (transparent && m_transparent && wide.size() > 1 && wide.front() == L'\'') {
      const std::wstring refusal = m_transparent(wide.substr(1));
      if (!refusal.empty() && !Reject(refusal)) return ended;
      // The run may have been ended while the hook worked; then the prompt must not appear again.
      if (m_ended) return ended;
      Print(prompt);
      continue;
    }
    line = std::move(wide);
    return ReadStatus::kLine;
  }
}

bool Console::NextAnswer(std::wstring& line) {
  if (m_pending.empty()) return false;
  line = std::move(m_pending.front());
  m_pending.pop_front();
  // Nobody typed it: the terminal has not shown it either.
  Print(line);
  Print(L"\n");
  m_atLineStart = true;
  return true;
}

void Console::PushInput(const std::vector<std::wstring>& answers) {
  // New answers go before those waiting, in their own order: pushing a, b onto c gives a, b, c.
  m_pending.insert(m_pending.begin(), answers.begin(), answers.end());
}

std::size_t Console::DropInput(std::size_t keep) {
  // With five waiting and keep 2, the first three go. As pushes go in at the front, those kept are
  // the ones that had waited longest.
  const std::size_t dropped = m_pending.size() > keep ? m_pending.size() - keep : 0;
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(dropped));
  return dropped;
}

void Console::EchoInput(std::wstring_view shown) {
  if (m_source->IsInteractive()) {
    // The terminal showed the typed line and its line break.
    m_atLineStart = true;
    // Blank lines do not replace the last line, so it keeps the last text shown.
    if (!m_partialLine.empty()) m_lastLine.swap(m_partialLine);
    m_partialLine.clear();
    return;
  }
  Print(shown);
  Print(L"\n");
}

// True means ask again, which only a terminal allows. Otherwise the place and message go to the
// errors, and m_ended makes later reads return at once.
bool Console::Reject(std::wstring_view message) {
  if (IsInteractive()) {
    PrintLine(message);
    return true;
  }
  const std::string where = m_source ? m_source->Where() : std::string("input");
  *m_err << CaretFormUtf8(where) << ": " << cad::win::EncodeUtf8(CaretForm(message)) << std::endl;
  m_ended = true;
  return false;
}

void Console::MarkFailed() { m_failed = true; }

void Console::BeginInteraction() {
  // Noted at the start, because by the time of a failure the source may have moved on several
  // lines.
  m_interactionWhere = m_source ? m_source->Where() : std::string("input");
}

void Console::FailInteraction() {
  if (IsInteractive()) return;
  // The message is what the transcript showed last, an unfinished line before a finished one.
  // Print has already put it into caret form.
  const std::wstring& message = m_partialLine.empty() ? m_lastLine : m_partialLine;
  m_out->flush();
  *m_err << CaretFormUtf8(m_interactionWhere) << ": " << cad::win::EncodeUtf8(message) << std::endl;
  m_failed = true;
}

void Console::EndRun() { m_ended = true; }

void Console::Print(std::wstring_view shown) {
  if (shown.empty()) return;
  const std::wstring safe = CaretForm(shown);
  std::wstring_view text = safe;
  *m_out << cad::win::EncodeUtf8(text);
  // Must come before the loop, which cuts text down; the early return ensures there is a last
  // character.
  m_atLineStart = text.back() == L'\n';
  // "a\n\nb" leaves "a" as the last line and "b" as the open one.
  for (std::size_t feed; (feed = text.find(L'\n')) != std::wstring_view::npos;
       text.remove_prefix(feed + 1)) {
    m_partialLine.append(text.substr(0, feed));
    if (!m_partialLine.empty()) m_lastLine.swap(m_partialLine);
    m_partialLine.clear();
  }
  m_partialLine.append(text);
}

void Console::PrintLine(std::wstring_view text) {
  EndLine();
  std::wstring whole(text);
  whole += L'\n';
  Print(whole);
}

void Console::EndLine() {
  if (!m_atLineStart) Print(L"\n");
}

void Console::PrintError(std::wstring_view text) {
  // Flushed first so that the error appears after the transcript text that led to it.
  m_out->flush();
  *m_err << cad::win::EncodeUtf8(CaretForm(text)) << std::endl;
}

void Console::SetTransparentHook(TransparentHook hook) { m_transparent = std::move(hook); }

Console& TheConsole() {
  // Made on the first call, when its constructor picks the standard input source, and shared by
  // all callers until the program exits.
  static Console console;
  return console;
}

}  // namespace cad::editor
