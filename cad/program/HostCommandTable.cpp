/*
 * Ties each host command name to the function that runs it and hands the whole set to the command
 * stack in one pass. One constant array serves both public functions: the first gives out a
 * read-only view of it, the second walks it from top to bottom, so a command added as a row
 * reaches both without further code. Registration ends the process at the first row the stack
 * refuses, and the file layer is installed only after the last row is accepted.
 */
#include "cad/program/HostCommandTable.h"

#include <cstdio>
#include <cstdlib>

#include "cad/commands/CommandStack.h"
#include "cad/commands/DrawingCommands.h"
#include "cad/commands/FileCommands.h"
#include "cad/commands/HostCommands.h"
#include "cad/commands/ListCommand.h"
#include "cad/commands/SvgOut.h"
#include "cad/commands/TableCommands.h"
#include "cad/commands/UndoCommands.h"
#include "cad/modules/ArxCommand.h"

namespace cad::program {
namespace {

using namespace cad::commands;

// Rows may share a function: SAVE and SAVEAS both run RunSaveAs, so a change there alters both
// commands. HELP and DOCS are the transparent ones; the rest are modal.
constexpr HostCommandEntry kCommands[] = {
    {L"HELP", ACRX_CMD_TRANSPARENT, &RunHelp, "Lists the commands; HELP NAME explains one"},
    {L"NEW", ACRX_CMD_MODAL, &RunNew, "Opens a new empty drawing and makes it current"},
    {L"CLOSE", ACRX_CMD_MODAL, &RunClose, "Closes the current drawing"},
    {L"QUIT", ACRX_CMD_MODAL, &RunQuit, "Ends the program"},
    {L"DOCS", ACRX_CMD_TRANSPARENT, &RunDocs, "Lists the open drawings, numbered"},
    {L"SWITCH", ACRX_CMD_MODAL, &RunSwitch, "Makes the drawing of that number current"},
    {L"OPEN", ACRX_CMD_MODAL, &RunOpen, "Opens a DXF drawing"},
    {L"QSAVE", ACRX_CMD_MODAL, &RunQsave,
     "Saves the drawing to its file (asks for a name when it has none)"},
    {L"SAVE", ACRX_CMD_MODAL, &RunSaveAs,
     "Saves the drawing under the name given (Enter: its own)"},
    {L"SAVEAS", ACRX_CMD_MODAL, &RunSaveAs,
     "Saves the drawing under the name given (Enter: its own)"},
    {L"DXFOUT", ACRX_CMD_MODAL, &RunDxfOut,
     "Writes a copy of the drawing as a DXF file of release R2000 or R2018"},
    {L"TEXT", ACRX_CMD_MODAL, &RunText, "Writes single-line texts"},
    {L"LINE", ACRX_CMD_MODAL, &RunLine, "Draws lines"},
    {L"DONUT", ACRX_CMD_MODAL, &RunDonut, "Draws filled rings (rebar dots)"},
    {L"-BLOCK", ACRX_CMD_MODAL, &RunBlock, "Makes a block of selected objects"},
    {L"-INSERT", ACRX_CMD_MODAL, &RunInsert, "Places a block reference"},
    {L"ERASE", ACRX_CMD_MODAL, &RunErase, "Erases selected objects"},
    {L"-LAYER", ACRX_CMD_MODAL, &RunLayer, "Makes, sets, locks and unlocks layers"},
    {L"TILEMODE", ACRX_CMD_MODAL, &RunTilemode,
     "Switches between model space (1) and paper space (0)"},
    {L"LIST", ACRX_CMD_MODAL, &RunList,
     "Shows the type, handle, layer and properties of selected objects"},
    {L"TABLEOUT", ACRX_CMD_MODAL, &RunTableOut,
     "Writes the table that selected texts form to a .csv or .xlsx file"},
    {L"TABLEIN", ACRX_CMD_MODAL, &RunTableIn,
     "Types the cells of a .csv file back into the texts of a table"},
    {L"SVGOUT", ACRX_CMD_MODAL, &RunSvgOut, "Writes a picture of the current space as an SVG file"},
    {L"U", ACRX_CMD_MODAL, &RunU, "Undoes the last command's changes to the drawing"},
    {L"UNDO", ACRX_CMD_MODAL, &RunUndo, "Undoes the changes of the last N commands"},
    {L"REDO", ACRX_CMD_MODAL, &RunRedo, "Redoes what the last U or UNDO took back"},
    {L"ARX", ACRX_CMD_MODAL, &cad::modules::RunArx,
     "Loads a module (Load), unloads one (Unload), lists them (?)"},
};

}  // namespace

// The span points into an array with static storage, so it stays valid for the whole run.
std::span<const HostCommandEntry> HostCommandTable() { return kCommands; }

void RegisterHostCommands() {
  // The initializer of a local static runs on the first call only, and a second thread calling
  // meanwhile waits until it has finished. The returned true carries no information.
  static const bool registered = [] {
    for (const HostCommandEntry& entry : kCommands) {
      if (cad::commands::Commands().AddHostCommand(entry.name, entry.flags, entry.function,
                                                   entry.summary) != Acad::eOk) {
        std::fprintf(stderr, "host command %ls cannot be registered\n", entry.name);
        // Does not return, so no caller goes on with only part of the table registered.
        std::abort();
      }
    }
    cad::commands::InstallFileLayer();
    return true;
  }();
  (void)registered;
}

}  // namespace cad::program
