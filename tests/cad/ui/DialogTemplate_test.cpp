/*
 * Checks how resource scripts are read into dialog templates. The PaletteTemplate tests parse the
 * module's own script once, through Palette(), and compare dialog 100 with fixed values and a
 * table of controls. The ResourceScript tests feed short scripts to the same parser; Script() puts
 * a #line in front of each, so that errors can be expected at a file and line. An accepted script
 * fills the result, while a refused one must report its place and leave the result as it was.
 */
#include "cad/ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include <string>

#include "cad/sdk/AcUi.h"
#include "cad/win/Utf8.h"

namespace {

using cad::ui::ControlKind;
using cad::ui::DialogTemplate;
using cad::ui::ResourceScript;

// Turns the UTF-8 literals of the tables into the wide strings that the templates hold. The cast
// is needed because char8_t is a type of its own in C++20 and does not convert to char.
std::wstring W(const char8_t* utf8) {
  return cad::win::DecodeUtf8Replacing(reinterpret_cast<const char*>(utf8),
                                       cad::win::Utf8Range::kUnicode);
}

// Gives dialog 100 of the module's script, parsed at the first call and shared by the tests. After
// a failed parse the flag stays false, so each later call tries again and every test that needs
// the palette reports the error. If the dialog is missing, the caller gets an empty template
// instead of a null pointer, and its own comparisons fail.
const DialogTemplate& Palette() {
  static ResourceScript script;
  static bool read = false;
  if (!read) {
    std::string error;
    read = cad::ui::ParseResourceScript(AfxGetModuleResourceScript(), &script, &error);
    EXPECT_TRUE(read) << error;
  }
  static DialogTemplate none;
  const DialogTemplate* palette = script.FindDialog(100);
  return palette ? *palette : none;
}

TEST(PaletteTemplate, DialogFields) {
  const DialogTemplate& dialog = Palette();
  EXPECT_EQ(dialog.id, 100);
  // The whole value is compared, so a style bit too many fails as well as a missing one.
  EXPECT_EQ(dialog.style, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(dialog.exStyle, 0u);
  EXPECT_EQ(dialog.x, 0);
  EXPECT_EQ(dialog.y, 0);
  EXPECT_EQ(dialog.cx, 173);
  EXPECT_EQ(dialog.cy, 153);
  EXPECT_EQ(dialog.caption, L"Tallymere 3.0");
  EXPECT_EQ(dialog.faceName, L"Tahoma");
  EXPECT_EQ(dialog.pointSize, 8);
  EXPECT_EQ(dialog.language, 0x04);     // Chinese
  EXPECT_EQ(dialog.sublanguage, 0x02);  // PRC
}

// One row of the palette's table. The captions are UTF-8 and go through W() for the comparison. An
// id of -1 is that of IDC_STATIC, which several group boxes share, so a row is known by its place
// and not by its id.
struct ExpectedControl {
  int id;
  ControlKind kind;
  const char8_t* caption;
  int x, y, cx, cy;
};

// The palette's controls in template order (tab order, radio groups).
const ExpectedControl kControls[] = {
    {101, ControlKind::kEdit, u8"", 4, 6, 166, 16},
    {102, ControlKind::kDefPushButton, u8"=", 149, 29, 17, 14},
    {103, ControlKind::kPushButton, u8">>", 149, 68, 17, 14},
    {104, ControlKind::kPushButton, u8"×", 6, 29, 17, 14},
    {105, ControlKind::kPushButton, u8"Φ", 29, 29, 17, 14},
    {106, ControlKind::kPushButton, u8"sΣ", 53, 29, 17, 14},
    {107, ControlKind::kPushButton, u8"Σ", 77, 29, 17, 14},
    {108, ControlKind::kPushButton, u8"hpb", 101, 29, 17, 14},
    {109, ControlKind::kPushButton, u8"hrb", 125, 29, 17, 14},
    {110, ControlKind::kPushButton, u8"al", 6, 48, 17, 14},
    {111, ControlKind::kPushButton, u8"dc", 29, 48, 17, 14},
    {112, ControlKind::kPushButton, u8"gn", 53, 48, 17, 14},
    {113, ControlKind::kPushButton, u8"stb", 77, 48, 17, 14},
    {-1, ControlKind::kGroupBox, u8"输出模式", 4, 120, 108, 27},
    {100, ControlKind::kGroupBox, u8"", 4, 20, 166, 65},
    {114, ControlKind::kPushButton, u8"sdos", 101, 48, 17, 14},
    {130, ControlKind::kRadioButton, u8"新建", 6, 132, 32, 10},
    {131, ControlKind::kRadioButton, u8"修改", 42, 132, 32, 10},
    {-1, ControlKind::kGroupBox, u8"排列模式", 4, 90, 108, 27},
    {132, ControlKind::kRadioButton, u8"自动", 78, 132, 32, 10},
    {133, ControlKind::kRadioButton, u8"X坐标", 6, 103, 36, 10},
    {134, ControlKind::kRadioButton, u8"Y坐标", 42, 103, 36, 10},
    {140, ControlKind::kComboBox, u8"", 131, 101, 25, 14},
    {135, ControlKind::kRadioButton, u8"自动", 78, 103, 32, 10},
    {-1, ControlKind::kGroupBox, u8"小数位", 123, 90, 41, 27},
    {115, ControlKind::kPushButton, u8"dot", 125, 48, 17, 14},
    {116, ControlKind::kPushButton, u8"clr", 149, 48, 17, 14},
    {117, ControlKind::kPushButton, u8"spl", 6, 68, 17, 14},
    {118, ControlKind::kPushButton, u8"splt", 29, 68, 17, 14},
    {119, ControlKind::kPushButton, u8"spld", 53, 68, 17, 14},
    {120, ControlKind::kPushButton, u8"splb", 77, 68, 17, 14},
    {121, ControlKind::kPushButton, u8"—", 101, 68, 17, 14},
    {122, ControlKind::kPushButton, u8"T", 125, 68, 17, 14},
    {123, ControlKind::kEdit, u8"", 131, 132, 25, 12},
    {-1, ControlKind::kGroupBox, u8"字高", 123, 120, 41, 27},
};

TEST(PaletteTemplate, ControlsInTemplateOrder) {
  const DialogTemplate& dialog = Palette();
  // This has to be an ASSERT: the loop reads dialog.controls by the table's index and would run
  // past the end of a shorter list.
  ASSERT_EQ(dialog.controls.size(), std::size(kControls));
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const ExpectedControl& want = kControls[i];
    const cad::ui::ControlTemplate& got = dialog.controls[i];
    // The position is shown next to the id, because -1 alone would not tell which group box
    // differs.
    SCOPED_TRACE("control #" + std::to_string(i + 1) + " id " + std::to_string(want.id));
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.Kind(), want.kind);
    EXPECT_EQ(got.caption, W(want.caption));
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    // Only these two bits are common to all rows; those that depend on the kind are checked in
    // StylesByKind.
    EXPECT_TRUE(got.style & WS_VISIBLE);
    EXPECT_TRUE(got.style & WS_CHILD);
  }
}

// Styles by kind: tab stops, borders, scrolling, radio behaviour and the two groups.
TEST(PaletteTemplate, StylesByKind) {
  for (const cad::ui::ControlTemplate& control : Palette().controls) {
    SCOPED_TRACE("control " + std::to_string(control.id));
    switch (control.Kind()) {
      case ControlKind::kPushButton:
      case ControlKind::kDefPushButton:
        EXPECT_TRUE(control.TabStop());
        break;
      case ControlKind::kEdit:
        EXPECT_TRUE(control.TabStop());
        EXPECT_TRUE(control.style & WS_BORDER);
        EXPECT_TRUE(control.style & ES_AUTOHSCROLL);
        break;
      case ControlKind::kRadioButton:
        // The kind of a button is a number in the low bits and not a set of flags, so it is cut
        // out with the mask and compared as a whole.
        EXPECT_EQ(control.style & BS_TYPEMASK, BS_AUTORADIOBUTTON);
        EXPECT_TRUE(control.style & BS_NOTIFY);
        // A group runs in template order from one control with the group style to the next, so
        // 130, 131 and 132 form the first radio group and 133, 134 and 135 the second. Without the
        // start at 133 all six would be one group, and choosing an arrangement would clear the
        // output mode.
        EXPECT_EQ(control.StartsGroup(), control.id == 130 || control.id == 133);
        break;
      case ControlKind::kComboBox:
        // The combo box type is a number as well: CBS_DROPDOWNLIST is 3 and CBS_DROPDOWN is 2, so
        // testing for a set bit would accept the wrong type.
        EXPECT_EQ(control.style & 0x3u, CBS_DROPDOWNLIST);
        EXPECT_TRUE(control.style & CBS_SORT);
        EXPECT_TRUE(control.style & WS_VSCROLL);
        EXPECT_TRUE(control.TabStop());
        break;
      case ControlKind::kGroupBox:
        EXPECT_FALSE(control.TabStop());
        break;
      default:
        // A control of a new kind fails here until its styles get a case of their own.
        ADD_FAILURE() << "unexpected kind";
    }
  }
}

// The #line names the file t.rc and gives the number 1 to the line after it, so the first line of
// a body is reported as t.rc:1.
std::u8string Script(const char8_t* body) { return std::u8string(u8"#line 1 \"t.rc\"\n") + body; }

TEST(ResourceScript, ReadsStatementsAndStyles) {
  ResourceScript script;
  std::string error;
  // The values cover the number forms: IDC_NAME is IDD_ONE + 3 = 7 + 3 = 10, and 0x0C is 12. In
  // the caption a doubled quote and a backslash with a quote both give one quote, and two
  // backslashes give one. The literal is raw, so the parser sees these signs just as they are
  // written.
  ASSERT_TRUE(cad::ui::ParseResourceScript(Script(u8R"(
#define IDD_ONE 7
#define IDC_NAME (IDD_ONE + 3)
/* a block
   comment */
IDD_ONE DIALOGEX 10, 20, 100, 50
STYLE WS_POPUP | WS_CAPTION
CAPTION "say ""hi"" \\ \"there\""
FONT 9, "Segoe UI"
BEGIN
  LTEXT "名字",IDC_STATIC,1,2,3,4
  EDITTEXT IDC_NAME,5,6,7,8,ES_AUTOHSCROLL | NOT WS_BORDER
  CONTROL "c",11,"button",BS_AUTOCHECKBOX | WS_TABSTOP,9,10,11,12
  AUTORADIOBUTTON "r",0x0C,1,1,1,1
END
)"),
                                           &script, &error))
      << error;
  ASSERT_EQ(script.dialogs.size(), 1u);
  const DialogTemplate& d = script.dialogs[0];
  EXPECT_EQ(d.id, 7);
  EXPECT_EQ(d.caption, L"say \"hi\" \\ \"there\"");
  EXPECT_EQ(d.pointSize, 9);
  EXPECT_EQ(d.faceName, L"Segoe UI");
  ASSERT_EQ(d.controls.size(), 4u);
  EXPECT_EQ(d.controls[0].Kind(), ControlKind::kStatic);
  // The script has no #define for IDC_STATIC, so the parser has to know the name by itself.
  EXPECT_EQ(d.controls[0].id, -1);
  EXPECT_EQ(d.controls[0].caption, W(u8"名字"));
  EXPECT_EQ(d.controls[1].id, 10);
  EXPECT_TRUE(d.controls[1].style & ES_AUTOHSCROLL);
  EXPECT_FALSE(d.controls[1].style & WS_BORDER) << "NOT takes a default style away";
  EXPECT_TRUE(d.controls[1].TabStop()) << "the other defaults stay";
  // The script writes "button" in lower case; the class name is stored in one spelling, whatever
  // the script used.
  EXPECT_EQ(d.controls[2].className, L"Button");
  EXPECT_EQ(d.controls[2].Kind(), ControlKind::kCheckBox);
  // CONTROL has its style before the four numbers, unlike EDITTEXT above, so the last number is
  // the height.
  EXPECT_EQ(d.controls[2].cy, 12);
  EXPECT_EQ(d.controls[3].id, 12);
  EXPECT_EQ(d.controls[3].Kind(), ControlKind::kRadioButton);
}

// A script that must be refused, with the place and a part of the message. The place is that of
// the token at which the parser gives up, which can lie behind the line with the mistake.
struct BadScript {
  const char8_t* text;
  const char* where;    // "FILE:LINE"
  const char* message;  // part of the message
};

const BadScript kBadScripts[] = {
    {u8"1 DIALOGEX 0,0,1,1\nBEGIN\nPUSHBUTTON \"a\",UNKNOWN,1,1,1,1\nEND\n", "t.rc:3",
     "unknown name"},
    {u8"1 DIALOGEX 0,0,1,1\nBEGIN\n", "t.rc:2", "expected a control or END"},
    {u8"1 DIALOGEX 0,0,1\nBEGIN\nEND\n", "t.rc:2", "expected ','"},
    {u8"1 DIALOGEX 0,0,1,1\nCAPTION \"open\nBEGIN\nEND\n", "t.rc:2", "not closed"},
    {u8"1 STRINGTABLE\nBEGIN\nEND\n", "t.rc:1", "expected DIALOGEX"},
    {u8"#include \"other.h\"\n", "t.rc:1", "no such file"},
    {u8"#pragma code_page(936)\n", "t.rc:1", "65001"},
    {u8"1 DIALOGEX 0,0,1,1\nBEGIN\nCONTROL \"a\",2,\"ListView\",0,1,1,1,1\nEND\n", "t.rc:3",
     "unknown window class"},
    {u8"1 DIALOGEX 0,0,99999,1\nBEGIN\nEND\n", "t.rc:1", "out of range"},
    {u8"1 DIALOGEX 0,0,1,1\nBEGIN\nEND\n1 DIALOGEX 0,0,1,1\nBEGIN\nEND\n", "t.rc:4",
     "second dialog"},
    {u8"/* never closed\n1 DIALOGEX 0,0,1,1\n", "t.rc:2", "comment is not closed"},
    {u8"1 DIALOGEX 0,0,1,1 @\n", "t.rc:1", "unexpected character"},
    {u8"#define X 0x1FFFFFFFF\n", "t.rc:1", "too large"},
};

TEST(ResourceScript, RefusesWhatItDoesNotUnderstand) {
  for (const BadScript& bad : kBadScripts) {
    SCOPED_TRACE(reinterpret_cast<const char*>(bad.text));
    ResourceScript script;
    // One dialog is put in beforehand, so that a parser that clears the result or adds to it
    // before it fails is caught by the size check at the end.
    script.dialogs.emplace_back();
    std::string error;
    EXPECT_FALSE(cad::ui::ParseResourceScript(Script(bad.text), &script, &error));
    // rfind with position 0 can match only at the start, so the message has to begin with the
    // place, followed by a colon and a blank.
    EXPECT_EQ(error.rfind(std::string(bad.where) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(bad.message), std::string::npos) << error;
    EXPECT_EQ(script.dialogs.size(), 1u) << "a refused script leaves the result unchanged";
  }
}

}  // namespace
