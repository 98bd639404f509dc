/*
 * Answers HELP for a single command by joining two sources: the command registered on the stack,
 * which gives the name, summary, group and transparency, and a constant table here, which gives
 * the longer text about its prompts. ExplainCommand finds the command first and stops with a
 * message if there is none. It then prints a heading line and passes the registered name to
 * CommandExplanation for the indented lines below it. Nothing is kept between calls.
 */
#include "cad/commands/CommandHelp.h"

#include "cad/commands/CommandLine.h"
#include "cad/commands/CommandStack.h"
#include "cad/win/Utf8.h"

namespace cad::commands {
namespace {

// Both views point at string literals, which live as long as the program, so a text handed out by
// CommandExplanation stays valid after the call.
struct Explanation {
  std::wstring_view name;
  std::wstring_view text;
};

// One entry per host command that has more to say than its summary; the summary itself
// stays with the command's registration.
constexpr Explanation kExplanations[] = {
    {L"HELP",
     L"HELP alone lists the commands; HELP NAME explains the command NAME.\n"
     L"Transparent: 'HELP works at another command's prompt."},
    {L"NEW", L"Opens an empty drawing named DrawingN.dxf (saved as R2018) and makes it current."},
    {L"CLOSE",
     L"Closes the current drawing; when it has unsaved changes, asks\n"
     L"Save changes to NAME? [Yes/No/Cancel] <Y> first. Closing the last drawing opens a new empty "
     L"one."},
    {L"QUIT",
     L"Asks the save question for every drawing with unsaved changes, then ends the program.\n"
     L"Cancel at a question keeps the program running."},
    {L"DOCS", L"Lists the open drawings: number, name, (modified), file; * marks the current one."},
    {L"SWITCH", L"Drawing number to make current: one of the numbers DOCS lists."},
    {L"OPEN",
     L"Enter name of drawing to open: an ASCII DXF file (R12 to R2018); it becomes the current "
     L"drawing."},
    {L"QSAVE",
     L"Saves to the drawing's own file without a question; a drawing never saved asks for a name "
     L"as SAVEAS does."},
    {L"SAVE",
     L"Enter file name <NAME>: Enter keeps the drawing's own file. An existing file asks\n"
     L"Replace it? [Yes/No] <N>. The old file is kept as NAME.bak (schedule.bak for "
     L"schedule.dxf)."},
    {L"SAVEAS",
     L"Enter file name <NAME>: Enter keeps the drawing's own file. An existing file asks\n"
     L"Replace it? [Yes/No] <N>. The old file is kept as NAME.bak (schedule.bak for "
     L"schedule.dxf)."},
    {L"DXFOUT",
     L"Enter file name <NAME>: the copy's file (Enter: the drawing's own); Enter release "
     L"[R2000/R2018]:\n"
     L"R2000 keeps texts in the code page $DWGCODEPAGE names, R2018 in UTF-8. An existing file "
     L"asks\n"
     L"Replace it? [Yes/No] <N>. The drawing keeps its own file, release and unsaved changes."},
    {L"TEXT",
     L"Specify start point of text or [Justify]: a point, or J for\n"
     L"  Left/Center/Right/Align/Middle/Fit/TL/TC/TR/ML/MC/MR/BL/BC/BR and that point;\n"
     L"Specify height <2.5>:, Specify rotation angle of text <0>: (degrees);\n"
     L"Enter text: one text per line, each below the one before; an empty line ends."},
    {L"LINE",
     L"Specify first point:, then Specify next point or [Close/Undo]: until Enter.\n"
     L"Undo takes back the last segment; Close draws back to the first point and ends."},
    {L"DONUT",
     L"Specify inside diameter of donut:, Specify outside diameter of donut: (larger than the "
     L"inside),\n"
     L"then Specify center of donut or <exit>: for each ring until Enter. Inside 0 gives a filled "
     L"dot."},
    {L"-BLOCK",
     L"Enter block name or [?]: a new name (? lists the blocks), Specify insertion base point:,\n"
     L"then Select objects: the objects move into the block."},
    {L"-INSERT",
     L"Enter block name or [?]:, Specify insertion point:, Enter X scale factor <1>:,\n"
     L"Enter Y scale factor <use X scale factor>:, Specify rotation angle <0>: (degrees)."},
    {L"ERASE", L"Select objects: the selected objects are erased when Enter ends the selection."},
    {L"-LAYER",
     L"Enter an option [New/Set/LOck/Unlock]: New makes layers (names separated by commas),\n"
     L"Set makes one current, LOck and Unlock take name lists; Enter ends."},
    {L"TILEMODE", L"Enter new value for TILEMODE: 1 works in model space, 0 in paper space."},
    {L"LIST",
     L"Select objects: prints one block of lines per selected entity: type, handle, layer, space,\n"
     L"colour, linetype, lineweight, then its own properties (four decimals, angles in degrees)."},
    {L"ARX",
     L"Enter an option [?/Load/Unload]: ? lists the loaded modules; Load asks Module file to "
     L"load:\n"
     L"(a path); Unload asks Module to unload: (its file name, with or without extension, or "
     L"path)."},
    {L"SVGOUT",
     L"Enter SVG file name:, then Enter for the whole current space or two corners of a window,\n"
     L"or Highlight first to mark the objects the last command selected. Writes lines, texts,\n"
     L"polylines, block references and layer colours as SVG, y up as in the drawing."},
};

}  // namespace

// Scans the table from the top and returns the first entry whose name is equal, case included. A
// linear search is enough for a few dozen entries. The empty view for a missing name is a normal
// result: ExplainCommand then prints the heading alone.
std::wstring_view CommandExplanation(std::wstring_view name) {
  for (const Explanation& explanation : kExplanations) {
    if (explanation.name == name) return explanation.text;
  }
  return {};
}

void ExplainCommand(const std::wstring& typed) {
  const Command* command = Commands().Find(typed);
  if (command == nullptr) {
    PrintLine(L"No command is named \"" + typed + L"\"; HELP lists them.");
    return;
  }
  std::wstring summary;
  // The empty test comes first, so decoding is tried only when there is a summary. A summary that
  // is not valid UTF-8 is treated like a missing one: the assignment replaces whatever the failed
  // decoding left in the string, so the heading has text after the colon either way.
  if (command->Summary().empty() || !cad::win::DecodeUtf8(command->Summary(), summary)) {
    summary = L"a command of the module group " + std::wstring(command->groupName());
  }
  const std::wstring name = command->localName();
  PrintLine(name + L": " + summary +
            (command->IsTransparent()
                 ? L" (transparent: '" + name + L" works inside another command)"
                 : L""));
  // The lookup takes the registered name, not the typed text, because the table compares exactly.
  std::wstring_view rest = CommandExplanation(name);
  while (!rest.empty()) {
    // For "a\nb" the first pass finds end = 1, prints "a" and keeps "b". The second finds no line
    // feed, so substr(0, npos) takes all that is left.
    const std::size_t end = rest.find(L'\n');
    PrintLine(L"  " + std::wstring(rest.substr(0, end)));
    // The npos case has to be tested: npos + 1 wraps to 0, so substr would return the same last
    // line again and the loop would not end. A line feed at the very end of a text adds no empty
    // line.
    rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
  }
}

}  // namespace cad::commands
