/*
 * Turns resource script text into dialog templates. ParseResourceScript first runs the Lexer over
 * the whole text, which drops comments, carries out the directives, fills the map of defines and
 * returns a flat token list; the Parser then walks that list with one index and builds the dialogs
 * and their controls. Both compute numbers with Lexer::Evaluate. Since lexing ends before parsing
 * starts, a dialog sees the last value of each define, even one that stands below it. A syntax
 * error at any depth is thrown as ParseError and caught in ParseResourceScript.
 */
#include "cad/ui/DialogTemplate.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <map>

#include "cad/win/Utf8.h"

namespace cad::ui {

// The button type is a number in the low bits, not a set of flags, so it is masked and compared
// whole: BS_AUTOCHECKBOX is 3, which a bit test would also take for BS_DEFPUSHBUTTON (1) or
// BS_CHECKBOX (2).
ControlKind ButtonKind(DWORD style) {
  switch (style & BS_TYPEMASK) {
    case BS_DEFPUSHBUTTON:
      return ControlKind::kDefPushButton;
    case BS_GROUPBOX:
      return ControlKind::kGroupBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return ControlKind::kRadioButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
      return ControlKind::kCheckBox;
    // Types not listed, such as owner-drawn buttons, count as push buttons.
    default:
      return ControlKind::kPushButton;
  }
}

// The comparison is exact. It holds for parsed controls because the parser stores the spelling of
// its own tables, also when the script writes "EDIT".
ControlKind ControlTemplate::Kind() const {
  if (className == L"Edit") return ControlKind::kEdit;
  if (className == L"ComboBox") return ControlKind::kComboBox;
  if (className == L"Button") return ButtonKind(style);
  return ControlKind::kStatic;
}

// The pointer leads into the script's own dialogs, so it must not be kept once they change or the
// script is gone.
const DialogTemplate* ResourceScript::FindDialog(int id) const {
  for (const DialogTemplate& dialog : dialogs)
    if (dialog.id == id) return &dialog;
  return nullptr;
}

namespace {

// The names the system's resource headers give, known to every script.
const std::map<std::string, std::int64_t, std::less<>> kSystemNames = {
    {"WS_POPUP", WS_POPUP},
    {"WS_CHILD", WS_CHILD},
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER},
    {"WS_VSCROLL", WS_VSCROLL},
    {"WS_HSCROLL", WS_HSCROLL},
    {"WS_SYSMENU", WS_SYSMENU},
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"DS_3DLOOK", DS_3DLOOK},
    {"DS_SETFONT", DS_SETFONT},
    {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_CENTER", DS_CENTER},
    {"ES_LEFT", ES_LEFT},
    {"ES_MULTILINE", ES_MULTILINE},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
    {"ES_READONLY", ES_READONLY},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"BS_RADIOBUTTON", BS_RADIOBUTTON},
    {"BS_GROUPBOX", BS_GROUPBOX},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_NOTIFY", BS_NOTIFY},
    {"CBS_SIMPLE", CBS_SIMPLE},
    {"CBS_DROPDOWN", CBS_DROPDOWN},
    {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
    {"CBS_SORT", CBS_SORT},
    {"SS_LEFT", SS_LEFT},
    {"IDOK", IDOK},
    {"IDCANCEL", IDCANCEL},
    {"IDC_STATIC", -1},
    {"LANG_NEUTRAL", 0x00},
    {"LANG_CHINESE", 0x04},
    {"LANG_ENGLISH", 0x09},
    {"SUBLANG_NEUTRAL", 0x00},
    {"SUBLANG_DEFAULT", 0x01},
    {"SUBLANG_CHINESE_SIMPLIFIED", 0x02},
    {"SUBLANG_ENGLISH_US", 0x01},
};

// The control statements: the window class each makes and its default style (besides
// WS_CHILD | WS_VISIBLE). A statement with a caption takes it before the id.
struct ControlStatement {
  const char* keyword;
  const wchar_t* className;  // NULL: CONTROL, which names its class
  bool hasCaption;
  DWORD defaultStyle;
};
// Group boxes, radio buttons and labels get no WS_TABSTOP by default, and CONTROL gets no defaults
// from here at all; the script must write the bit where it wants one.
const ControlStatement kControlStatements[] = {
    {"EDITTEXT", L"Edit", false, ES_LEFT | WS_BORDER | WS_TABSTOP},
    {"COMBOBOX", L"ComboBox", false, CBS_SIMPLE | WS_TABSTOP},
    {"PUSHBUTTON", L"Button", true, BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", L"Button", true, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"GROUPBOX", L"Button", true, BS_GROUPBOX},
    {"CHECKBOX", L"Button", true, BS_CHECKBOX | WS_TABSTOP},
    {"AUTOCHECKBOX", L"Button", true, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"RADIOBUTTON", L"Button", true, BS_RADIOBUTTON},
    {"AUTORADIOBUTTON", L"Button", true, BS_AUTORADIOBUTTON},
    {"LTEXT", L"Static", true, SS_LEFT | WS_GROUP},
    {"CONTROL", nullptr, true, 0},
};

// The window classes CONTROL may name.
const wchar_t* const kClassNames[] = {L"Edit", L"Button", L"ComboBox", L"Static"};

// Every list handed to Evaluate or the Parser ends in a kEnd token, which is what lets them read
// the current token without a bounds check.
enum class TokenKind { kName, kNumber, kString, kPunct, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // name, punctuation, or the string's bytes (escapes resolved)
  // Set for kNumber tokens only. 64 bits hold an unsigned 32-bit style such as 0x80000000 without
  // turning it negative.
  std::int64_t number = 0;
  // Each token carries its own place, because the parser reports errors when the lexer has long
  // moved on to the last line.
  std::string file;
  int line = 0;
};

struct ParseError {
  std::string message;
};

// Plain ASCII ranges do not depend on the locale and are well defined for the negative char values
// that UTF-8 bytes can have.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits the bundle into tokens, handling the preprocessor lines as it goes.
class Lexer {
 public:
  // Keeps a view, not a copy, so the text must live until Run is done.
  explicit Lexer(std::string_view text) : m_text(text) {}

  // Works line by line, as directives do. It moves its token list out, so it is meant to be called
  // once; afterwards the lexer serves the parser for Evaluate alone.
  std::vector<Token> Run(std::map<std::string, std::int64_t, std::less<>>& defines) {
    std::size_t pos = 0;
    while (pos < m_text.size()) {
      std::size_t end = m_text.find('\n', pos);
      if (end == std::string_view::npos) end = m_text.size();
      std::string_view line = m_text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Counted before the line is read, so messages count from 1.
      ++m_line;
      // On a last line without a line break this goes one past the size, which ends the loop.
      pos = end + 1;
      std::size_t first = line.find_first_not_of(" \t");
      // Inside a block comment a leading # is comment text, not a directive.
      if (!m_inComment && first != std::string_view::npos && line[first] == '#') {
        Directive(line.substr(first + 1), defines);
      } else {
        Tokenize(line);
      }
    }
    if (m_inComment) Fail("the comment is not closed");
    // The end token gets the last line as its place, so an error at the end of the text can still
    // name one.
    Token end;
    end.file = m_file;
    end.line = m_line;
    m_tokens.push_back(end);
    return std::move(m_tokens);
  }

  [[noreturn]] void Fail(const std::string& message) const {
    throw ParseError{Where() + ": " + message};
  }

 private:
  std::string Where() const {
    return (m_file.empty() ? "script" : m_file) + ":" + std::to_string(m_line);
  }

  void Directive(std::string_view rest, std::map<std::string, std::int64_t, std::less<>>& defines) {
    // Tokenize appends to m_tokens, so the script's tokens are set aside while the directive's own
    // are collected; otherwise the directive would show up in the parser's input.
    std::vector<Token> saved = std::move(m_tokens);
    m_tokens.clear();
    Tokenize(rest);
    std::vector<Token> tokens = std::move(m_tokens);
    m_tokens = std::move(saved);
    if (tokens.empty() || tokens[0].kind != TokenKind::kName) Fail("unknown directive");
    const std::string& name = tokens[0].text;
    if (name == "line") {
      if (tokens.size() != 3 || tokens[1].kind != TokenKind::kNumber ||
          tokens[2].kind != TokenKind::kString)
        Fail("#line needs a number and a file name");
      m_file = tokens[2].text;
      m_line = static_cast<int>(tokens[1].number) - 1;
      m_files.push_back(m_file);
    } else if (name == "include") {
      if (tokens.size() != 2 || tokens[1].kind != TokenKind::kString)
        Fail("#include needs a file name in quotes");
      // No file is opened. An include is merely checked against the names that #line has given so
      // far, so the included text must stand earlier in the bundle.
      bool known = false;
      for (const std::string& file : m_files) known = known || file == tokens[1].text;
      if (!known) Fail("#include \"" + tokens[1].text + "\": no such file in the resources");
    } else if (name == "define") {
      // A define without a value is an error, so the usual include guard is not accepted.
      if (tokens.size() < 3 || tokens[1].kind != TokenKind::kName)
        Fail("#define needs a name and a value");
      // The value is computed now, not when the name is used: after A = 5, defining B as A + 1
      // stores 6, whatever A becomes later. The copy needs its own end token for Evaluate to stop
      // at.
      std::vector<Token> value(tokens.begin() + 2, tokens.end());
      Token end;
      value.push_back(end);
      std::size_t at = 0;
      std::int64_t result = Evaluate(value, at, defines);
      // Evaluate stops at the first token it cannot use; for "5 6" that is the 6, so the value is
      // refused.
      if (value[at].kind != TokenKind::kEnd)
        Fail("#define " + tokens[1].text + ": the value is not a number");
      // A repeated define silently replaces the earlier value.
      defines[tokens[1].text] = result;
    } else if (name == "pragma") {
      bool once = tokens.size() == 2 && tokens[1].text == "once";
      bool utf8 = tokens.size() == 5 && tokens[1].text == "code_page" && tokens[2].text == "(" &&
                  tokens[3].kind == TokenKind::kNumber && tokens[3].number == 65001 &&
                  tokens[4].text == ")";
      if (!once && !utf8) Fail("unsupported #pragma (the script is UTF-8: code_page(65001))");
    } else {
      // Conditional directives such as #ifdef end up here as well.
      Fail("unsupported directive #" + name);
    }
  }

  void Tokenize(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      // The flag outlives the call, so a block comment can run over several lines. Text after the
      // closing mark is read as usual.
      if (m_inComment) {
        std::size_t close = line.find("*/", i);
        if (close == std::string_view::npos) return;
        m_inComment = false;
        i = close + 2;
      } else if (c == ' ' || c == '\t') {
        ++i;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
        return;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
        m_inComment = true;
        i += 2;
      } else if (IsNameStart(c)) {
        std::size_t start = i;
        while (i < line.size() && IsNameChar(line[i])) ++i;
        Push(TokenKind::kName, std::string(line.substr(start, i - start)));
      } else if (IsDigit(c)) {
        i = Number(line, i);
      } else if (c == '"') {
        i = String(line, i);
      } else if (std::string_view(",|(){}-+").find(c) != std::string_view::npos) {
        Push(TokenKind::kPunct, std::string(1, c));
        ++i;
      } else {
        // Bytes outside ASCII fail here, so such characters may stand only in strings and
        // comments.
        Fail(std::string("unexpected character '") + c + "'");
      }
    }
  }

  // Reads a decimal or 0x number from i and returns the index after it. A leading zero does not
  // mean octal: 010 is ten.
  std::size_t Number(std::string_view line, std::size_t i) {
    std::int64_t value = 0;
    bool hex = line[i] == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X');
    std::size_t start = i;
    if (hex) i += 2;
    std::size_t digits = i;
    for (; i < line.size(); ++i) {
      char c = line[i];
      int digit;
      if (IsDigit(c))
        digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else
        break;
      // For 0x1F this gives 1, then 1 * 16 + 15 = 31. Testing the limit after each digit keeps the
      // 64-bit value from overflowing, however long the number is.
      value = value * (hex ? 16 : 10) + digit;
      if (value > 0xFFFFFFFFll) Fail("number too large");
    }
    // Catches a 0x with no digit after it.
    if (i == digits) Fail("malformed number");
    if (i < line.size() && (line[i] == 'L' || line[i] == 'l')) ++i;
    // A number must not run into a name: 12ab fails, and the message quotes 12a.
    if (i < line.size() && IsNameChar(line[i]))
      Fail("malformed number " + std::string(line.substr(start, i + 1 - start)));
    // The reference points into m_tokens and holds until the next Push, so the value is filled in
    // at once.
    Token& token = Push(TokenKind::kNumber, std::string(line.substr(start, i - start)));
    token.number = value;
    return i;
  }

  // A string in quotes; "" and \" are a quote, \\ \n \t their characters.
  std::size_t String(std::string_view line, std::size_t i) {
    std::string bytes;
    for (++i;; ++i) {
      if (i >= line.size()) Fail("the string is not closed");
      char c = line[i];
      if (c == '"') {
        // A doubled quote has to be tested before the string is ended: a""b gives a"b. Strings
        // cannot run over a line end.
        if (i + 1 < line.size() && line[i + 1] == '"') {
          bytes += '"';
          ++i;
          continue;
        }
        break;
      }
      if (c == '\\' && i + 1 < line.size()) {
        char next = line[++i];
        bytes += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        continue;
      }
      bytes += c;
    }
    Push(TokenKind::kString, std::move(bytes));
    return i + 1;
  }

  Token& Push(TokenKind kind, std::string text) {
    Token token;
    token.kind = kind;
    token.text = std::move(text);
    token.file = m_file;
    token.line = m_line;
    m_tokens.push_back(std::move(token));
    return m_tokens.back();
  }

 public:
  // expression: term (('|' | '+' | '-') term)*; term: number, name, '-' term, '(' expression ')'.
  // Without withOr, a '|' ends the expression (style lists take it between their items).
  std::int64_t Evaluate(const std::vector<Token>& tokens, std::size_t& at,
                        const std::map<std::string, std::int64_t, std::less<>>& defines,
                        bool withOr = true) const {
    // The operators share one precedence and run left to right, unlike C: 1 | 1 + 1 is (1 | 1) + 1
    // = 2, not 3. On return, at stands on the first token not used.
    std::int64_t value = Term(tokens, at, defines);
    while (
        tokens[at].kind == TokenKind::kPunct &&
        ((withOr && tokens[at].text == "|") || tokens[at].text == "+" || tokens[at].text == "-")) {
      char op = tokens[at++].text[0];
      std::int64_t rhs = Term(tokens, at, defines);
      value = op == '|' ? (value | rhs) : op == '+' ? value + rhs : value - rhs;
    }
    return value;
  }

 private:
  std::int64_t Term(const std::vector<Token>& tokens, std::size_t& at,
                    const std::map<std::string, std::int64_t, std::less<>>& defines) const {
    const Token& token = tokens[at];
    if (token.kind == TokenKind::kNumber) {
      ++at;
      return token.number;
    }
    if (token.kind == TokenKind::kName) {
      ++at;
      // The script's defines are searched first, so they can override a system name.
      auto defined = defines.find(token.text);
      if (defined != defines.end()) return defined->second;
      auto system = kSystemNames.find(token.text);
      if (system == kSystemNames.end()) FailAt(token, "unknown name");
      return system->second;
    }
    if (token.kind == TokenKind::kPunct && token.text == "-") {
      ++at;
      // The minus takes a single term: -1 + 3 is 2.
      return -Term(tokens, at, defines);
    }
    if (token.kind == TokenKind::kPunct && token.text == "(") {
      ++at;
      // Parentheses allow '|' again, even within a style list, so NOT (A | B) takes both bits
      // away.
      std::int64_t value = Evaluate(tokens, at, defines);
      if (tokens[at].text != ")") FailAt(tokens[at], "expected ')'");
      ++at;
      return value;
    }
    FailAt(token, "expected a number");
  }

 public:
  [[noreturn]] static void FailAt(const Token& token, const std::string& message) {
    // An end token has no text to quote, so it is named in words.
    std::string found = token.kind == TokenKind::kEnd ? "the end" : "\"" + token.text + "\"";
    throw ParseError{(token.file.empty() ? "script" : token.file) + ":" +
                     std::to_string(token.line) + ": " + message + ", found " + found};
  }

 private:
  std::string_view m_text;
  std::string m_file;
  std::vector<std::string> m_files;
  int m_line = 0;
  bool m_inComment = false;
  std::vector<Token> m_tokens;
};

class Parser {
 public:
  Parser(Lexer& lexer, std::vector<Token> tokens,
         const std::map<std::string, std::int64_t, std::less<>>& defines)
      : m_lexer(lexer), m_tokens(std::move(tokens)), m_defines(defines) {}

  ResourceScript Run() {
    ResourceScript script;
    while (Peek().kind != TokenKind::kEnd) {
      // The language holds for all dialogs that follow, until the next LANGUAGE statement.
      if (IsName("LANGUAGE")) {
        ++m_at;
        m_language = static_cast<int>(Number());
        Expect(",");
        m_sublanguage = static_cast<int>(Number());
        continue;
      }
      const Token& name = Peek();
      // The id may be an expression; it ends at the resource keyword because a name is no
      // operator.
      std::int64_t id = Number();
      if (!IsName("DIALOGEX") && !IsName("DIALOG"))
        Lexer::FailAt(Peek(), "expected DIALOGEX (the only resource kind read here)");
      ++m_at;
      // The language plays no part in this comparison, so the same id in two languages is refused
      // too.
      if (script.FindDialog(static_cast<int>(id)))
        Lexer::FailAt(name, "a second dialog with this id");
      script.dialogs.push_back(Dialog(static_cast<int>(id)));
    }
    return script;
  }

 private:
  DialogTemplate Dialog(int id) {
    DialogTemplate dialog;
    dialog.id = id;
    dialog.language = m_language;
    dialog.sublanguage = m_sublanguage;
    dialog.x = Coordinate();
    Expect(",");
    dialog.y = Coordinate();
    Expect(",");
    dialog.cx = Coordinate();
    Expect(",");
    dialog.cy = Coordinate();
    // The help id is read to get past it and then dropped.
    if (IsPunct(",")) {  // help id
      ++m_at;
      Number();
    }
    // The optional statements may come in any order, and a repeated one replaces the earlier. A
    // dialog without one keeps the template's initial value.
    for (;;) {
      if (IsName("STYLE")) {
        ++m_at;
        dialog.style = Style(0);
      } else if (IsName("EXSTYLE")) {
        ++m_at;
        dialog.exStyle = Style(0);
      } else if (IsName("CAPTION")) {
        ++m_at;
        dialog.caption = String();
      } else if (IsName("FONT")) {
        ++m_at;
        dialog.pointSize = static_cast<int>(Number());
        Expect(",");
        dialog.faceName = String();
        // Weight and italic come as a pair; the charset may follow only after both.
        if (IsPunct(",")) {
          ++m_at;
          dialog.weight = static_cast<int>(Number());
          Expect(",");
          dialog.italic = Number() != 0;
          if (IsPunct(",")) {
            ++m_at;
            dialog.charset = static_cast<int>(Number());
          }
        }
      } else {
        break;
      }
    }
    if (!IsName("BEGIN") && !IsPunct("{")) Lexer::FailAt(Peek(), "expected BEGIN");
    // BEGIN and END are interchangeable with the braces. If the text stops before the closing
    // word, Control fails on the end token, so the loop cannot run on.
    ++m_at;
    while (!IsName("END") && !IsPunct("}")) dialog.controls.push_back(Control());
    ++m_at;
    return dialog;
  }

  ControlTemplate Control() {
    const ControlStatement* statement = nullptr;
    for (const ControlStatement& candidate : kControlStatements)
      if (IsName(candidate.keyword)) statement = &candidate;
    if (!statement) Lexer::FailAt(Peek(), "expected a control or END");
    ++m_at;
    ControlTemplate control;
    if (statement->hasCaption) {
      control.caption = String();
      Expect(",");
    }
    control.id = static_cast<int>(Number());
    Expect(",");
    // CONTROL has its own order: class and style stand before the rectangle, while the other
    // statements take an optional style after it.
    if (!statement->className) {
      if (Peek().kind == TokenKind::kString) {
        const Token& token = Peek();
        // The class name matches in any case, but the table's spelling is stored, which
        // ControlTemplate::Kind relies on. Comparing the sizes first keeps std::equal inside both
        // strings.
        std::wstring name = String();
        for (const wchar_t* known : kClassNames)
          if (name.size() == std::wstring_view(known).size() &&
              std::equal(name.begin(), name.end(), known,
                         [](wchar_t a, wchar_t b) { return towlower(a) == towlower(b); }))
            control.className = known;
        if (control.className.empty()) Lexer::FailAt(token, "unknown window class");
      } else {
        Lexer::FailAt(Peek(), "expected a window class in quotes");
      }
      Expect(",");
      control.style = Style(WS_CHILD | WS_VISIBLE);
      Expect(",");
    } else {
      control.className = statement->className;
    }
    control.x = Coordinate();
    Expect(",");
    control.y = Coordinate();
    Expect(",");
    control.cx = Coordinate();
    Expect(",");
    control.cy = Coordinate();
    if (statement->className) {
      // The script's list changes the defaults instead of replacing them: EDITTEXT with NOT
      // WS_BORDER loses the border but keeps WS_TABSTOP, WS_CHILD and WS_VISIBLE.
      control.style = WS_CHILD | WS_VISIBLE | statement->defaultStyle;
      if (IsPunct(",")) {
        ++m_at;
        control.style = Style(control.style);
        if (IsPunct(",")) {
          ++m_at;
          control.exStyle = Style(0);
        }
      }
    } else if (IsPunct(",")) {
      ++m_at;
      control.exStyle = Style(0);
    }
    return control;
  }

  // Bits or'ed into the defaults; "NOT x" takes bits away.
  DWORD Style(DWORD defaults) {
    DWORD style = defaults;
    for (;;) {
      bool remove = IsName("NOT");
      if (remove) ++m_at;
      // '|' must end the expression here, so that NOT covers one item: in NOT WS_VISIBLE |
      // WS_DISABLED the first bit is cleared and the second set. Items apply from left to right,
      // so a later one can undo an earlier one.
      std::int64_t bits = m_lexer.Evaluate(m_tokens, m_at, m_defines, false);
      if (remove)
        style &= ~static_cast<DWORD>(bits);
      else
        style |= static_cast<DWORD>(bits);
      if (!IsPunct("|")) return style;
      ++m_at;
    }
  }

  std::int64_t Number() { return m_lexer.Evaluate(m_tokens, m_at, m_defines); }

  // Accepts the signed 16-bit range, so 32767 passes and 32768 fails. The first token is
  // remembered because the index has moved past the expression by the time of the test.
  int Coordinate() {
    const Token& token = Peek();
    std::int64_t value = Number();
    if (value < -32768 || value > 32767) Lexer::FailAt(token, "coordinate out of range");
    return static_cast<int>(value);
  }

  std::wstring String() {
    if (Peek().kind != TokenKind::kString) Lexer::FailAt(Peek(), "expected a string in quotes");
    // Strings stay raw bytes up to this point, so the lexer can work byte by byte; here they
    // become wide text.
    return cad::win::DecodeUtf8Replacing(m_tokens[m_at++].text, cad::win::Utf8Range::kRfc2279);
  }

  void Expect(const char* punct) {
    if (!IsPunct(punct)) Lexer::FailAt(Peek(), std::string("expected '") + punct + "'");
    ++m_at;
  }

  // Stays in bounds because the index moves only past a token that has matched, and nothing
  // matches the final kEnd.
  const Token& Peek() const { return m_tokens[m_at]; }
  // Keywords are case-sensitive: a lower-case begin is not recognised.
  bool IsName(const char* name) const {
    return Peek().kind == TokenKind::kName && Peek().text == name;
  }
  bool IsPunct(const char* punct) const {
    return Peek().kind == TokenKind::kPunct && Peek().text == punct;
  }

  // The lexer and the defines are held by reference and must outlive the parser; the tokens are
  // its own.
  Lexer& m_lexer;
  std::vector<Token> m_tokens;
  const std::map<std::string, std::int64_t, std::less<>>& m_defines;
  std::size_t m_at = 0;
  int m_language = 0;
  int m_sublanguage = 0;
};

}  // namespace

// script must not be null, while error may be. The result is assigned only after the whole text
// has parsed, so on failure *script keeps what it held.
bool ParseResourceScript(std::u8string_view text, ResourceScript* script, std::string* error) {
  std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
  try {
    Lexer lexer(bytes);
    std::map<std::string, std::int64_t, std::less<>> defines;
    std::vector<Token> tokens = lexer.Run(defines);
    Parser parser(lexer, std::move(tokens), defines);
    *script = parser.Run();
    return true;
  } catch (const ParseError& failure) {
    if (error) *error = failure.message;
    return false;
  }
}

}  // namespace cad::ui
