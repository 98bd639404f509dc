// The drawing-building commands run by the tallymere program on scripts; what they made is
// read back with LIST (and, for the extents of block references, with window selection).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

using tallymere_test::Count;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;

// One script and what its transcript must and must not show. The expected pieces are searched for
// one by one, so their order in the table does not matter.
struct MadeCase {
  const char* name;
  // Each line answers one prompt, and an empty line is a bare Enter: it accepts a default or ends
  // a text, a line chain or a selection.
  std::string script;                // ends by listing what it made
  std::vector<std::string> present;  // each in the transcript
  std::vector<std::string> absent;   // none in the transcript
};

// In the text rows a Latin letter is as wide as the text is high, and the next line lies 5/3 of
// the height lower: 20 - 2.5 × 5/3 = 15.8333. AB at height 2.5 is 5 wide, so centring at (5,5)
// with a quarter turn starts it at (6.25, 2.5). Aligned text over 10 units gets height 10/2 = 5;
// fit text of height 2 gets width factor 10/4 = 2.5. A donut of diameters 0.5 and 1 is a ring of
// width (1 - 0.5)/2 = 0.25 and radius 0.375.
const MadeCase kMadeCases[] = {
    {"left text, the next line below",
     "TEXT\n10,20\n2.5\n0\n12.5\nabc\n\nLIST\nALL\n\n",
     {"Current text style:  \"Standard\"  Text height:  2.5000\n",
      "Text: \"12.5\"\n  Style: \"Standard\"  Justification: Left\n  Position: X=10.0000  "
      "Y=20.0000  Z=0.0000\n",
      "Text: \"abc\"", "Position: X=10.0000  Y=15.8333  Z=0.0000"},
     {"Alignment point"}},
    {"middle-center turned a quarter",
     "TEXT\nJ\nMC\n5,5\n\n90\nAB\n\nLIST\nALL\n\n",
     {"Justification: MC", "Position: X=6.2500  Y=2.5000", "Alignment point: X=5.0000  Y=5.0000",
      "Height: 2.5000  Rotation: 90"},
     {}},
    {"keywords in any case",
     "TEXT\nj\nbr\n10,0\n1\n0\nAB\n\nLIST\nALL\n\n",
     {"Justification: BR", "Position: X=8.0000  Y=0.0000", "Alignment point: X=10.0000  Y=0.0000"},
     {}},
    {"CJK text is twice as wide",
     "TEXT\nJ\nRight\n10,0\n1\n0\n\xe9\x92\xa2\xe7\xad\x8b\n\nLIST\nALL\n\n",
     {"Text: \"\xe9\x92\xa2\xe7\xad\x8b\"", "Position: X=6.0000  Y=0.0000"},
     {}},
    {"aligned text fills its baseline",
     "TEXT\nJ\nA\n0,0\n10,0\nAB\n\nLIST\nALL\n\n",
     {"Justification: Align", "Alignment point: X=10.0000  Y=0.0000",
      "Height: 5.0000  Rotation: 0  Width factor: 1.0000"},
     {"Specify height", "Specify rotation"}},
    {"fit text keeps its height and stretches",
     "TEXT\nJ\nF\n0,0\n0,10\n2\nAB\n\nLIST\nALL\n\n",
     {"Justification: Fit", "Height: 2.0000  Rotation: 90  Width factor: 2.5000"},
     {"Specify rotation"}},
    {"Enter at the start point goes on below the last text",
     "TEXT\nJ\nC\n10,20\n3\n0\nfirst\n\nLINE\n0,0\n1,0\n\nTEXT\n\nsecond\n\nLIST\nALL\n\n",
     {"Text: \"second\"\n  Style: \"Standard\"  Justification: Center",
      "Alignment point: X=10.0000  Y=15.0000  Z=0.0000", "Height: 3.0000"},
     {}},
    {"nothing to continue in a fresh drawing",
     "TEXT\n\nLIST\nALL\n\n",
     {"No text of this drawing to continue below."},
     {"TEXT  Handle:"}},
    {"a changed height becomes the default",
     "TEXT\n0,0\n7\n0\na\n\nTEXT\n0,50\n\n\nb\n\nLIST\nALL\n\n",
     {"Specify height <7.0000>: \n"},
     {"Height: 2.5000"}},
    {"donut of the default diameters",
     "DONUT\n\n\n3,4\n\nLIST\nALL\n\n",
     {"LWPOLYLINE", "Closed  Vertices: 2  Elevation: 0.0000  Constant width: 0.2500",
      "Vertex 0: X=2.6250  Y=4.0000  Bulge: 1.0000  Start width: 0.2500  End width: 0.2500",
      "Vertex 1: X=3.3750  Y=4.0000  Bulge: 1.0000",
      "Arc 0: Center: X=3.0000  Y=4.0000  Z=0.0000  Radius: 0.3750",
      "Arc 1: Center: X=3.0000  Y=4.0000  Z=0.0000  Radius: 0.3750"},
     {}},
    {"filled donut, several centres",
     "DONUT\n0\n2\n0,0\n10,0\n\nLIST\nALL\n\n",
     {"Constant width: 1.0000", "Arc 0: Center: X=10.0000  Y=0.0000  Z=0.0000  Radius: 0.5000",
      "Arc 0: Center: X=0.0000  Y=0.0000  Z=0.0000  Radius: 0.5000"},
     {}},
    {"line with undo and close",
     "LINE\n0,0\n10,0\n10,10\nU\n0,10\n5,5\nC\nLIST\nALL\n\n",
     {"From point: X=10.0000  Y=0.0000  Z=0.0000\n  To point: X=0.0000  Y=10.0000  Z=0.0000",
      "From point: X=5.0000  Y=5.0000  Z=0.0000\n  To point: X=0.0000  Y=0.0000  Z=0.0000"},
     {"To point: X=10.0000  Y=10.0000"}},
    {"undo before any segment",
     "LINE\n0,0\nU\n3,4\n\nLIST\nALL\n\n",
     {"All segments already undone.", "Length: 5.0000"},
     {}},
    {"erase keeps what lies on a locked layer",
     "-LAYER\nN\nL1\nS\nL1\n\nLINE\n0,0\n1,0\n\n-LAYER\nS\n0\nLO\nL1\n\nLINE\n0,5\n1,"
     "5\n\nERASE\nALL\n\nLIST\nALL\n\n",
     {"1 was on a locked layer.", "LINE  Handle:", "Layer: \"L1\""},
     {"Layer: \"0\""}},
    {"unlocked layer can be erased from",
     "-LAYER\nN\nL1\nS\nL1\n\nLINE\n0,0\n1,0\n\n-LAYER\nLO\n*"
     "\nU\nl1\n\nERASE\nALL\n\nLIST\nALL\n\n",
     {},
     {"locked layer", "LINE  Handle:"}},
    {"paper space when tile mode is off",
     "TILEMODE\n0\nTEXT\n0,0\n\n\nP1\n\nLIST\nALL\n\nTILEMODE\n1\nTEXT\n0,"
     "0\n\n\nM1\n\nLIST\nALL\n\n",
     {"Text: \"P1\"", "Space: Paper space", "Text: \"M1\"", "Space: Model space"},
     {}},
    {"block made of selected objects and inserted",
     "LINE\n1,1\n3,1\n\n-BLOCK\nB\n1,1\nW\n0,0\n5,5\n\n-INSERT\nB\n10,10\n2\n\n90\nLIST\nALL\n\n",
     {"Block \"B\" made of 1 object.",
      "INSERT  Handle:", "Block: \"B\"  Position: X=10.0000  Y=10.0000",
      "X scale: 2.0000  Y scale: 2.0000  Z scale: 2.0000  Rotation: 90"},
     {"LINE  Handle:"}},
    {"a block leaves out what lies on a locked layer",
     "-LAYER\nN\nL1\nS\nL1\n\nLINE\n0,0\n1,0\n\n-LAYER\nS\n0\nLO\nL1\n\nLINE\n0,5\n1,5\n\n-"
     "BLOCK\nB\n0,0\nALL\n\n"
     "LIST\nALL\n\n",
     {"1 was on a locked layer.", "Block \"B\" made of 1 object.",
      "LINE  Handle:", "Layer: \"L1\""},
     {"Layer: \"0\""}},
    {"coordinates of seventy digits are listed in full",
     "TEXT\n" + std::string(70, '4') + ",0\n\n\nfar\n\nLIST\nALL\n\n",
     {"Position: X=" + std::string(70, '4').substr(0, 16)},
     {}},
    {"layers by name list",
     "-LAYER\nN\nDim, Axis\nS\naxis\n\nLINE\n0,0\n1,0\n\nLIST\nALL\n\n",
     {"Current layer:  \"Axis\"", "Layer: \"Axis\""},
     {}},
};

// Checks the commands through the program's own listing, so a row can fail because of the command
// or because of LIST.
TEST(DrawingCommands, WhatTheyMakeIsWhatLISTShows) {
  for (const MadeCase& c : kMadeCases) {
    // A folder for each case keeps one case's end.dxf from being there when the next one saves.
    ScratchFolder folder;
    // Saved at the end, so that the script leaves no unsaved changes to report.
    const auto run = RunScript(folder, c.script + "SAVEAS\nend.dxf\n");
    // A failure then shows the case name and the whole transcript, since the row cannot be told
    // from the line number of the check.
    SCOPED_TRACE(std::string(c.name) + "\n" + Shown(run));
    EXPECT_EQ(run.status, 0);
    // The transcript alone could look right while the program also complained, so standard error
    // has to be empty.
    EXPECT_EQ(run.errors, "");
    for (const std::string& text : c.present)
      EXPECT_NE(run.output.find(text), std::string::npos) << text;
    for (const std::string& text : c.absent)
      EXPECT_EQ(run.output.find(text), std::string::npos) << text;
  }
}

// The block's line is 2 long and starts at the base point (1,1). Scale 2 makes it 4 long, and the
// turn by 90 points it up from the insertion point. The empty answer after the 2 takes the same
// scale for Y.
TEST(DrawingCommands, AWindowSelectsAReferenceOnlyAroundItsWholeBox) {
  ScratchFolder folder;
  const auto run =
      RunScript(folder,
                "LINE\n1,1\n3,1\n\n-BLOCK\nB\n1,1\nW\n0,0\n5,5\n\n-INSERT\nB\n10,10\n2\n\n90\n"
                "LIST\nW\n9,9\n11,13\n\nLIST\nW\n9,9\n11,15\n\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  // The contents run from (10,10) to (10,14) once scaled and turned: only the second
  // window holds them.
  EXPECT_EQ(Count(run.output, "INSERT  Handle:"), 1) << run.output;
}

// U takes back the segment to (10,10), and the chain goes on from (10,0). That leaves
// (0,0)-(10,0), (10,0)-(0,10), (0,10)-(5,5) and the closing (5,5)-(0,0). An undo without effect
// would give five lines.
TEST(DrawingCommands, EachLineSegmentIsItsOwnEntity) {
  ScratchFolder folder;
  const auto run = RunScript(folder, "LINE\n0,0\n10,0\n10,10\nU\n0,10\n5,5\nC\nLIST\nALL\n\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Count(run.output, "LINE  Handle:"), 4) << run.output;
}

// A script whose last line is an answer the program must refuse.
struct RefusedCase {
  const char* name;
  std::string script;
  // Begins with the script's name and the number of the refused line, counted from 1 with empty
  // lines included. Where a row stops after the number, the wording is left open.
  std::string error;  // in standard error
};

const RefusedCase kRefusedCases[] = {
    {"unknown layer to set", "-LAYER\nS\nnope\n", "script.scr:3: Cannot find layer \"nope\"."},
    {"unknown layer to lock", "-LAYER\nLO\n0,nope\n", "script.scr:3: Cannot find layer \"nope\"."},
    {"invalid layer name", "-LAYER\nN\nok,a<b\n", "script.scr:3: Invalid layer name \"a<b\"."},
    {"unknown option", "-LAYER\nFreeze\n", "script.scr:2:"},
    {"unknown block to insert", "-INSERT\nnope\n", "script.scr:2: Block \"nope\" not found."},
    {"a space is no block to insert", "-INSERT\n*Model_Space\n",
     "script.scr:2: Block \"*Model_Space\" not found."},
    {"invalid block name", "-BLOCK\nB*\n", "script.scr:2: Invalid block name \"B*\"."},
    {"block name taken", "LINE\n0,0\n1,0\n\n-BLOCK\nB\n0,0\nALL\n\n-BLOCK\nb\n",
     "script.scr:11: Block \"b\" already exists."},
    {"donut inside wider than outside", "DONUT\n2\n1\n",
     "script.scr:3: The outside diameter must be greater"},
    {"negative donut diameter", "DONUT\n-1\n", "script.scr:2:"},
    {"tile mode out of range", "TILEMODE\n2\n", "script.scr:2: Requires 0 or 1."},
    {"zero text height", "TEXT\n0,0\n0\n", "script.scr:3:"},
    {"unknown justification", "TEXT\nJ\nXX\n", "script.scr:3:"},
    {"baseline of no length", "TEXT\nJ\nA\n1,1\n1,1\n",
     "script.scr:5: The two endpoints of the baseline must differ."},
    {"zero scale", "LINE\n0,0\n1,0\n\n-BLOCK\nB\n0,0\nALL\n\n-INSERT\nB\n0,0\n0\n",
     "script.scr:13:"},
};

TEST(DrawingCommands, BadAnswersEndTheScriptWithAClearMessage) {
  for (const RefusedCase& c : kRefusedCases) {
    ScratchFolder folder;
    // The added LIST is there to be left unread: if the program went on after the refusal, its
    // prompt would appear in the output.
    const auto run = RunScript(folder, c.script + "LIST\nALL\n\n");
    SCOPED_TRACE(std::string(c.name) + "\n" + Shown(run));
    // A refused answer ends the run with status 1, where the scripts that run through give 0.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(c.error), std::string::npos);
    EXPECT_EQ(run.output.find("Command: LIST"), std::string::npos) << "the run goes no further";
  }
}

// In a script, *cancel* stands for the Escape key. Each command has finished one object when it is
// cancelled: the text line kept, and the segment from (0,0) to (5,0). If TEXT stayed open, the
// following LINE would be taken as more text instead of a command. The final SAVEAS leaves no
// unsaved changes behind.
TEST(DrawingCommands, EscapeKeepsWhatIsMadeAndLeavesNothingOpen) {
  ScratchFolder folder;
  const auto run = RunScript(
      folder,
      "TEXT\n0,0\n\n\nkept\n*cancel*\nLINE\n0,0\n5,0\n*cancel*\nLIST\nALL\n\nSAVEAS\nend.dxf\n");
  // Cancelling is not an error: the script runs to its end, and nothing goes to standard error.
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("Text: \"kept\""), std::string::npos) << run.output;
  // Exactly one: the finished segment survives, and the cancelled prompt for the next point adds
  // nothing.
  EXPECT_EQ(Count(run.output, "LINE  Handle:"), 1) << run.output;
}

}  // namespace
