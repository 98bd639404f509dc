#include "cad/editor/LineEditor.h"

#include <histedit.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "cad/editor/Completion.h"
#include "cad/editor/TerminalSource.h"
#include "cad/win/Utf8.h"

namespace cad::editor {
namespace {

// Makes the editor's UTF-8 locale the calling thread's while it lives.
class LocaleScope {
 public:
  explicit LocaleScope(locale_t locale)
      : m_previous(locale != nullptr ? uselocale(locale) : nullptr) {}
  ~LocaleScope() {
    if (m_previous != nullptr) uselocale(m_previous);
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  locale_t m_previous;
};

locale_t Utf8Locale() {
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (locale_t locale = newlocale(LC_CTYPE_MASK, name, nullptr)) return locale;
  }
  return nullptr;
}

// One character of UTF-8 from the terminal. A byte that starts no valid sequence gives
// U+FFFD. 1 for a character, 0 at the end of input, -1 when the read failed or a signal
// interrupted it (never retried: the console decides what an interrupt means).
int g_unreadByte = -1;  // a byte read after a broken sequence, which starts the next one

int ReadCharacter(EditLine*, wchar_t* character) {
  unsigned char byte = 0;
  if (g_unreadByte >= 0) {
    byte = static_cast<unsigned char>(g_unreadByte);
    g_unreadByte = -1;
  } else if (const ssize_t got = read(STDIN_FILENO, &byte, 1); got <= 0) {
    *character = L'\0';
    return got == 0 ? 0 : -1;
  }
  const int more = byte < 0x80             ? 0
                   : (byte & 0xE0) == 0xC0 ? 1
                   : (byte & 0xF0) == 0xE0 ? 2
                   : (byte & 0xF8) == 0xF0 ? 3
                                           : -1;
  std::string bytes(1, static_cast<char>(byte));
  for (int i = 0; i < more; ++i) {
    if (read(STDIN_FILENO, &byte, 1) != 1) break;
    if ((byte & 0xC0) != 0x80) {
      g_unreadByte = byte;
      break;
    }
    bytes.push_back(static_cast<char>(byte));
  }
  std::wstring wide;
  *character = cad::win::DecodeUtf8(bytes, wide) && wide.size() == 1 ? wide[0] : L'\uFFFD';
  return 1;
}

class LineEditorSource final : public InputSource {
 public:
  LineEditorSource() : m_locale(Utf8Locale()), m_historyPath(HistoryFilePath()) {
    LocaleScope utf8(m_locale);
    m_history = history_winit();
    HistEventW event;
    history_w(m_history, &event, H_SETSIZE, kHistorySize);
    history_w(m_history, &event, H_SETUNIQUE, 1);
    if (!m_historyPath.empty()) history_w(m_history, &event, H_LOAD, m_historyPath.c_str());

    m_editor = el_init("tallymere", stdin, stdout, stderr);
    if (m_editor == nullptr) return;
    el_wset(m_editor, EL_EDITOR, L"emacs");
    el_wset(m_editor, EL_SIGNAL, 1);
    el_wset(m_editor, EL_CLIENTDATA, this);
    el_wset(m_editor, EL_PROMPT, &LineEditorSource::Prompt);
    el_wset(m_editor, EL_HIST, history_w, m_history);
    el_wset(m_editor, EL_GETCFN, &ReadCharacter);
    el_wset(m_editor, EL_ADDFN, L"tallymere-complete", L"Complete the word at the caret",
            &LineEditorSource::CompleteWord);
    el_wset(m_editor, EL_ADDFN, L"tallymere-escape", L"Escape: cancel the prompt",
            &LineEditorSource::Escape);
    struct Binding {
      const wchar_t* keys;
      const wchar_t* action;
    };
    const Binding bindings[] = {
        {L"^I", L"tallymere-complete"},      {L"^R", L"em-inc-search-prev"},
        {L"\\e^M", L"tallymere-escape"},     {L"\\e^J", L"tallymere-escape"},
        {L"\\e[H", L"ed-move-to-beg"},       {L"\\e[F", L"ed-move-to-end"},
        {L"\\eOH", L"ed-move-to-beg"},       {L"\\eOF", L"ed-move-to-end"},
        {L"\\e[1~", L"ed-move-to-beg"},      {L"\\e[4~", L"ed-move-to-end"},
        {L"\\e[3~", L"ed-delete-next-char"},
    };
    for (const Binding& binding : bindings)
      el_wset(m_editor, EL_BIND, binding.keys, binding.action, nullptr);
  }

  ~LineEditorSource() override {
    LocaleScope utf8(m_locale);
    if (m_editor != nullptr) el_end(m_editor);
    history_wend(m_history);
    if (m_locale != nullptr) freelocale(m_locale);
  }

  // False when the editor could not be set up on this terminal.
  bool Ready() const { return m_editor != nullptr; }

  LineEditorSource(const LineEditorSource&) = delete;
  LineEditorSource& operator=(const LineEditorSource&) = delete;

  void BeforeLine(std::string_view shownLine, bool atCommandPrompt) override {
    m_prompt.clear();
    if (!cad::win::DecodeUtf8(shownLine, m_prompt)) m_prompt.clear();
    m_atCommandPrompt = atCommandPrompt;
  }

  bool NextLine(std::string& line) override {
    LocaleScope utf8(m_locale);
    // The console has shown the prompt; the editor draws it again from the line's start,
    // so that it knows where the typed text begins.
    std::fputs("\r", stdout);
    int count = 0;
    const wchar_t* typed = el_wgets(m_editor, &count);
    m_prompt.clear();
    if (typed == nullptr || count <= 0) {
      // Ctrl-C interrupts the read: the console takes the line as Escape. Anything else
      // (Ctrl-D on an empty line, the terminal closing) ends the input.
      if (!m_interrupts.Take()) return false;
      line = kInterruptLine;
      ++m_lineNumber;
      return true;
    }
    std::wstring wide(typed, static_cast<std::size_t>(count));
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) wide.pop_back();
    if (!wide.empty() && wide != L"\x1b") Remember(wide);
    line = cad::win::EncodeUtf8(wide);
    ++m_lineNumber;
    return true;
  }

  bool IsInteractive() const override { return true; }
  std::string Where() const override { return "stdin:" + std::to_string(m_lineNumber); }

 private:
  static LineEditorSource& Of(EditLine* editor) {
    void* data = nullptr;
    el_wget(editor, EL_CLIENTDATA, &data);
    return *static_cast<LineEditorSource*>(data);
  }

  static wchar_t* Prompt(EditLine* editor) { return Of(editor).m_prompt.data(); }

  // Tab: the word before the caret (after its last blank or apostrophe) completed from
  // the command names, or the keywords offered; several that share no longer start are
  // listed below the line.
  static unsigned char CompleteWord(EditLine* editor, int) {
    LineEditorSource& self = Of(editor);
    const LineInfoW* info = el_wline(editor);
    const std::wstring_view before(info->buffer,
                                   static_cast<std::size_t>(info->cursor - info->buffer));
    const std::size_t start =
        before.find_last_of(L" '") == std::wstring_view::npos ? 0 : before.find_last_of(L" '") + 1;
    const std::wstring_view typed = before.substr(start);
    const bool commandName = self.m_atCommandPrompt || (start > 0 && before[start - 1] == L'\'');
    const Completions found =
        cad::editor::Complete(typed, commandName ? CommandWords() : OfferedKeywords());
    if (found.words.empty()) return CC_REFRESH_BEEP;
    el_wdeletestr(editor, static_cast<int>(typed.size()));
    el_winsertstr(editor, found.common.c_str());
    if (found.words.size() == 1 || found.common.size() > typed.size()) return CC_REFRESH;
    std::wstring list = L"\n";
    for (const std::wstring& word : found.words) list += word + L"  ";
    list += L"\n";
    std::fputs(cad::win::EncodeUtf8(list).c_str(), stdout);
    return CC_REDISPLAY;
  }

  // Escape then Enter: the line becomes the Escape character alone, then Enter is
  // pressed (the editor's own newline ends the line on the screen).
  static unsigned char Escape(EditLine* editor, int) {
    const LineInfoW* info = el_wline(editor);
    el_cursor(editor, static_cast<int>(info->lastchar - info->cursor));
    info = el_wline(editor);
    el_wdeletestr(editor, static_cast<int>(info->cursor - info->buffer));
    el_winsertstr(editor, L"\x1b");
    el_wpush(editor, L"\n");
    return CC_REFRESH;
  }

  void Remember(const std::wstring& wide) {
    HistEventW event;
    history_w(m_history, &event, H_ENTER, wide.c_str());
    if (m_historyPath.empty()) return;
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(m_historyPath).parent_path(), code);
    history_w(m_history, &event, H_SAVE, m_historyPath.c_str());
  }

  InterruptCatcher m_interrupts;
  locale_t m_locale;
  std::string m_historyPath;
  HistoryW* m_history = nullptr;
  EditLine* m_editor = nullptr;
  std::wstring m_prompt;
  bool m_atCommandPrompt = false;
  long m_lineNumber = 0;
};

}  // namespace

std::string HistoryFilePath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/tallymere/history";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0')
    return std::string(home) + "/.local/state/tallymere/history";
  return {};
}

std::unique_ptr<InputSource> MakeStandardInputSource() {
  const bool terminal = isatty(STDIN_FILENO) == 1;
  if (terminal && isatty(STDOUT_FILENO) == 1) {
    auto editor = std::make_unique<LineEditorSource>();
    if (editor->Ready()) return editor;
  }
  if (terminal) return MakeTerminalSource();
  return MakeStreamSource(std::cin, "stdin", false);
}

}  // namespace cad::editor
