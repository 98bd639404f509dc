// The host's one input abstraction: where input lines come from (a terminal, a script
// file, test strings) and where the transcript and error messages go. The editor's
// prompts, the command loop and the dialogs' modal loops all read through it, so the same
// code paths run interactively, in scripts and in tests.
//
// Input lines are UTF-8, one input per line. A line ends at its line feed; a carriage
// return before it is dropped; nothing else is trimmed. An empty line is Enter alone; a
// line starting with ";" is a comment and skipped; a line "*cancel*" is Escape (at a
// terminal also a line holding only the Escape character). A line
// that is not valid UTF-8 or holds a NUL character is malformed (see Reject).
//
// Answers pushed by a program (acedCommand) are read before the source's next lines, in
// order, each echoed after its prompt as if typed (interactively too); they are taken as
// they are (no comment, no "*cancel*") and are no lines of the source: error positions
// keep naming the source's line read last.
//
// The console keeps whether the transcript is at the start of a line: the command
// prompt and the host's own messages (PrintLine) start a new line when output before
// them ended without one. Everything it prints shows control characters in caret form
// (cad/editor/CaretForm.h).
//
// At a terminal (standard input one; cad/editor/TerminalSource.h) Ctrl-C is Escape, and
// the end of input ends only the prompt it met (see TerminalInputEnded).
//
// Errors are statuses, never exceptions:
// - A line that cannot be taken where it must be (an unknown command, a malformed point
//   or number) is passed to Reject. From a person it gets the message and the prompt is
//   asked again; in a script it ends the run with "FILE:LINE: message" on the error
//   output.
// - When the run has ended (a rejected script line, or the end of the script inside a
//   prompt), every prompt answers kCancel until control is back at the command prompt,
//   which then answers kEnd: the program ends with exit status 1.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cad::editor {

// A source of raw input lines.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Stores the next line, without its line feed and the carriage return before it, and
  // returns true; false at the end of the input.
  virtual bool NextLine(std::string& line) = 0;
  // True when a person types the lines: malformed input is asked again, and the
  // terminal already shows what was typed (the transcript does not echo it).
  virtual bool IsInteractive() const = 0;
  // "NAME:LINE" of the line read last, for error messages.
  virtual std::string Where() const = 0;
  // Before each NextLine: what the transcript's current line shows (the prompt, UTF-8)
  // and whether it is the command prompt. A line editor draws and completes by them.
  virtual void BeforeLine(std::string_view /*shownLine*/, bool /*atCommandPrompt*/) {}
};

// Lines of a stream. name is what Where() reports before the line number.
std::unique_ptr<InputSource> MakeStreamSource(std::istream& in, std::string name, bool interactive);
// The lines of a script file, read whole at once. Null, with *error set to a message
// naming the file, when it cannot be read or is a folder.
std::unique_ptr<InputSource> OpenScriptFile(const std::string& path, std::string* error);
// The lines of a text ("a\nb\n"), named name; not interactive. For tests.
std::unique_ptr<InputSource> MakeStringSource(std::string text, std::string name = "input");

enum class ReadStatus {
  kLine,    // a line was read into the caller's string (empty for Enter alone)
  kCancel,  // Escape, or the run has ended (inner prompts only)
  kEnd,     // the end of the input, or the run has ended (the command prompt only)
};

class Console {
 public:
  // Reads standard input (as a terminal when it is one) and writes to standard output and
  // error.
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Replaces the input source and clears the run's state (ended, failed, line numbers,
  // pushed answers).
  void SetSource(std::unique_ptr<InputSource> source);
  // Where the transcript and the error messages go; the streams must outlive their use.
  void SetOutput(std::ostream& transcript, std::ostream& errors);

  bool IsInteractive() const;
  // True while the command prompt (not a prompt inside a command) waits for its line.
  bool ReadingCommand() const { return m_readingCommand; }

  // The prompt of the command loop. Prints prompt (on a new line when the transcript is
  // not at a line start), reads a line and returns kLine; at the end of the input or when
  // the run has ended, kEnd; Escape gives kCancel.
  ReadStatus ReadCommand(std::wstring_view prompt, std::wstring& line);

  // A prompt inside a command or a dialog. Prints prompt and reads a line: kLine, or
  // kCancel for Escape and when the run has ended. The end of a script here ends the run
  // (a message on the error output) and gives kCancel. When transparent is true and a
  // transparent-command hook is set, a line "'name" runs that command through the hook
  // and the prompt is asked again; when the hook refuses, its message rejects the line.
  ReadStatus ReadInput(std::wstring_view prompt, std::wstring& line, bool transparent = true);

  // The line just read cannot be taken. Returns true when the caller should ask again (a
  // person: the message was printed); false when the run has ended (a script: the
  // message went to the error output as "NAME:LINE: message"); the caller then answers
  // cancel.
  bool Reject(std::wstring_view message);

  // A command reported an error: the exit status becomes 1; the run goes on.
  void MarkFailed();
  // A dialog's editor interaction (BeginEditorCommand): Begin notes the line that started
  // it. Fail, for one that ended cancelled, writes "FILE:LINE: message" to the error
  // output of a script (the line noted, the last line printed) and makes the exit status
  // 1; the run goes on. At a terminal the user saw the message: nothing more happens.
  void BeginInteraction();
  void FailInteraction();
  // Ends the run as a rejected line does, without a message of its own.
  void EndRun();
  bool RunEnded() const { return m_ended; }
  // The last read at a terminal met the end of input (Ctrl-D): ReadCommand then gave
  // kEnd and ReadInput kCancel, and the next read waits for more typing.
  bool TerminalInputEnded() const { return m_terminalEnded; }
  // 0 while nothing failed, else 1.
  int ExitStatus() const { return m_failed || m_ended ? 1 : 0; }

  // Answers read before the source's next lines, first the first; ahead of any answers
  // still pending (a command started by an answered command reads its own first).
  void PushInput(const std::vector<std::wstring>& answers);
  // How many pushed answers are still unread.
  std::size_t PendingInput() const { return m_pending.size(); }
  // Drops unread answers from the front until keep are left; returns how many went.
  std::size_t DropInput(std::size_t keep);

  // Prints wide text to the transcript (as UTF-8), control characters in caret form; no
  // line break is added.
  void Print(std::wstring_view text);
  // Prints text and a line break, starting a new line first when the transcript is not
  // at a line start. Text a module printed is never changed: its own leading line break
  // stays single because the transcript is then at a line start.
  void PrintLine(std::wstring_view text);
  // Ends the transcript's current line, unless it is at a line start.
  void EndLine();
  bool AtLineStart() const { return m_atLineStart; }
  // Prints a line to the error output (as UTF-8), with a line break.
  void PrintError(std::wstring_view text);

  // Runs a transparent command typed as "'name" (name without the apostrophe) at an
  // inner prompt. Returns empty when it ran, else why not ("Unknown command ...", "...
  // cannot be used transparently."), with which the line is then rejected.
  using TransparentHook = std::function<std::wstring(const std::wstring& name)>;
  void SetTransparentHook(TransparentHook hook);

 private:
  ReadStatus Read(std::wstring_view prompt, std::wstring& line, bool atCommandPrompt,
                  bool transparent);
  void EchoInput(std::wstring_view shown);
  bool NextAnswer(std::wstring& line);

  std::unique_ptr<InputSource> m_source;
  std::ostream* m_out;
  std::ostream* m_err;
  TransparentHook m_transparent;
  std::deque<std::wstring> m_pending;  // pushed answers, the next first
  bool m_ended = false;
  bool m_failed = false;
  bool m_readingCommand = false;
  bool m_terminalEnded = false;
  std::string m_interactionWhere;
  // The transcript's last non-empty line, and the line being printed now.
  std::wstring m_lastLine;
  std::wstring m_partialLine;
  // Whether the transcript is at the start of a line (a message then needs no break).
  bool m_atLineStart = true;
};

// The host's console; created on first use, lives for the whole process.
Console& TheConsole();

}  // namespace cad::editor
