// The palette handing its input to the drawing, in the real host with the module loaded:
// which inputs close the palette, which bring it back unchanged, what the history keeps,
// the trailing-space run and the "T" button.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/editor/Console.h"
#include "cad/sdk/Arx.h"
#include "resources/resource.h"
#include "tests/support/ModuleFixture.h"

namespace {

using cad::ui::DialogDriver;

void Require(const cad::ui::ActionStatus& status) {
  EXPECT_TRUE(status.done) << testing::PrintToString(status.message);
}

// A window around the box, as typed at the selection prompt, ended by Enter.
std::string Window(double x1, double y1, double x2, double y2) {
  auto number = [](double x) { return std::to_string(x); };
  return "w\n" + number(x1) + "," + number(y1) + "\n" + number(x2) + "," + number(y2) + "\n\n";
}

const std::string kNothing = Window(500, 500, 501, 501);

class PaletteRoutingTest : public ModuleFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadModule()); }

  AcDbDatabase* Db() { return m_documents.Current()->database(); }

  AcDbObjectId Append(AcDbEntity* entity) {
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(acdbOpenObject(space, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, entity), Acad::eOk);
    entity->close();
    space->close();
    return id;
  }
  AcDbObjectId AddText(double x, double y, const wchar_t* text) {
    return Append(new AcDbText(AcGePoint3d(x, y, 0), text, AcDbObjectId::kNull, 1.0));
  }

  std::vector<std::wstring> Strings() {
    std::vector<std::wstring> strings;
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(acdbOpenObject(space, Db()->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    for (; !it->done(); it->step()) {
      AcDbEntity* entity = nullptr;
      if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
      if (const AcDbText* text = AcDbText::cast(entity)) strings.emplace_back(text->textString());
      entity->close();
    }
    delete it;
    space->close();
    return strings;
  }

  // The console's lines for the drawing interaction.
  void Feed(const std::string& input) {
    cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource(input, "test"));
  }

  // Evaluates an input in place and closes the palette, so that it is the last recorded.
  void Record(const std::wstring& input) {
    WithPalette([&](DialogDriver& d) {
      Require(d.Paste(IDC_INPUT, input));
      Require(d.Enter());
    });
    TakeOutput();
  }

  // What the next opening of the palette shows in its input line: the last recorded.
  std::wstring LastRecorded() {
    std::wstring shown;
    WithPalette([&](DialogDriver& d) { shown = d.State(IDC_INPUT).text; });
    return shown;
  }

  // A session on the palette; the drawing has nothing left open afterwards.
  void Interact(SessionFrontEnd::Session session) {
    WithPalette(std::move(session));
    EXPECT_EQ(Db()->openObjectCount(), 0u) << "an object was left open";
  }

  void ChooseOutput(int radio) {
    WithPalette([&](DialogDriver& d) { Require(d.Click(radio)); });
  }
};

TEST_F(PaletteRoutingTest, RoutedInputThatEndsNormallyClosesThePaletteAndIsRecorded) {
  struct Case {
    std::wstring input;
    int outputRadio;
    std::string console;
    std::vector<std::wstring> after;  // the texts "3" and "7" first
    std::wstring recorded;
    std::u8string printed;
  } cases[] = {
      {L"=a*2", IDC_OUT_AUTO, Window(-1, -1, 3, 2), {L"6.0", L"7"}, L"=a*2", u8"请选择变量a的值："},
      {L"=a+b",
       IDC_OUT_AUTO,
       Window(-1, -1, 3, 2) + Window(9, -1, 13, 2),
       {L"3", L"10.0"},
       L"=a+b",
       u8""},
      {L"=a*2", IDC_OUT_AUTO, "*cancel*\n", {L"3", L"7"}, L"=a*2", u8"为变量a赋值失败。"},
      {L"=a*2", IDC_OUT_AUTO, kNothing, {L"3", L"7"}, L"=a*2", u8"为变量a赋值失败。"},
      {L"==5",
       IDC_OUT_MODIFY,
       Window(-1, -1, 13, 2),
       {L"=5", L"=5"},
       L"=5",
       u8"选择要修改的文本集合:"},
      {L"=", IDC_OUT_MODIFY, Window(9, -1, 13, 2), {L"3", L"="}, L"=", u8""},
      {L"Sum", IDC_OUT_NEW, "20,20\n", {L"3", L"7", L"Sum"}, L"Sum", u8"指定点: "},
      {L"hello world", IDC_OUT_NEW, "*cancel*\n", {L"3", L"7"}, L"hello world", u8""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input) + " " + testing::PrintToString(c.console));
    m_documents.NewDrawing();
    AddText(0, 0, L"3");
    AddText(10, 0, L"7");
    ChooseOutput(c.outputRadio);
    Record(L"=6*7");
    Feed(c.console);
    Interact([&](DialogDriver& d) {
      Require(d.Paste(IDC_INPUT, c.input));
      const int editorCommands = d.EditorCommands();
      Require(d.Enter());
      EXPECT_EQ(d.EditorCommands(), editorCommands + 1);
      EXPECT_TRUE(d.Ended()) << "the palette stayed";
    });
    const std::string transcript = TakeOutput();
    if (!c.printed.empty()) {
      EXPECT_NE(transcript.find(Utf8(c.printed)), std::string::npos) << transcript;
    }
    EXPECT_EQ(Strings(), c.after) << transcript;
    EXPECT_EQ(LastRecorded(), c.recorded);
  }
}

TEST_F(PaletteRoutingTest, RoutedInputThatEndsWithAnEngineErrorComesBackUnchanged) {
  struct Case {
    std::wstring input;
    bool typedSpace;  // run by a trailing space instead of Enter
    std::string console;
    std::u8string message;
  } cases[] = {
      {L"=a*2", false, Window(-1, -1, 13, 2), u8"数字错误"},
      {L"=a+b", false, Window(-1, -1, 3, 2) + Window(9, -1, 13, 2), u8"数字错误"},
      {L"=10/i", true, Window(-1, -1, 13, 2), u8"除零异常"},
      {L"=1/0", true, Window(-1, -1, 13, 2), u8"除零异常"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    m_documents.NewDrawing();
    AddText(0, 0, L"1");
    AddText(10, 0, L"x");
    ChooseOutput(IDC_OUT_AUTO);
    Record(L"=6*7");
    Feed(c.console);
    Interact([&](DialogDriver& d) {
      Require(d.Paste(IDC_INPUT, c.input));
      const int editorCommands = d.EditorCommands();
      Require(c.typedSpace ? d.Type(IDC_INPUT, L" ") : d.Enter());
      EXPECT_EQ(d.EditorCommands(), editorCommands + 1);
      EXPECT_FALSE(d.Ended());
      EXPECT_TRUE(d.Visible()) << "the palette did not come back";
      EXPECT_EQ(d.State(IDC_INPUT).text, c.input);
    });
    const std::string transcript = TakeOutput();
    EXPECT_EQ(CountOf(transcript, Utf8(c.message)), 1) << transcript;
    EXPECT_EQ(Strings(), (std::vector<std::wstring>{L"1", L"x"}));
    EXPECT_EQ(LastRecorded(), L"=6*7");
  }
}

TEST_F(PaletteRoutingTest, EnterOnAnEmptyLineDoesNothing) {
  Record(L"=6*7");
  WithPalette([&](DialogDriver& d) {
    Require(d.Paste(IDC_INPUT, L""));
    Require(d.Enter());
    EXPECT_EQ(d.EditorCommands(), 0);
    EXPECT_TRUE(d.Visible());
    EXPECT_EQ(d.State(IDC_INPUT).text, L"");
  });
  EXPECT_EQ(LastRecorded(), L"=6*7");
}

TEST_F(PaletteRoutingTest, TrailingSpaceRunsTheLineOnceWithoutIt) {
  struct Case {
    std::wstring text;
    bool typed;  // one character at a time; else pasted as one change
    std::string console;
    std::vector<std::wstring> after;
    bool closes;
  } cases[] = {
      {L"Sum ", true, Window(-1, -1, 3, 2), {L"Sum"}, true},
      {L"Sum   ", false, Window(-1, -1, 3, 2), {L"Sum"}, true},
      // No in-place evaluation on this path: the value goes into the selected text.
      {L"=1+2 ", true, Window(-1, -1, 3, 2), {L"3.0"}, true},
      // The nested change must not run the line a second time: doubled once, not twice.
      {L"=a*2  ", false, Window(-1, -1, 3, 2) + Window(-1, -1, 3, 2), {L"6.0"}, true},
      {L" ", true, "", {L"3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + (c.typed ? " typed" : " pasted"));
    m_documents.NewDrawing();
    AddText(0, 0, L"3");
    ChooseOutput(c.text.starts_with(L"=a") ? IDC_OUT_AUTO : IDC_OUT_MODIFY);
    Feed(c.console);
    int runs = 0;
    Interact([&](DialogDriver& d) {
      const int editorCommands = d.EditorCommands();
      Require(c.typed ? d.Type(IDC_INPUT, c.text) : d.Paste(IDC_INPUT, c.text));
      runs = d.EditorCommands() - editorCommands;
      EXPECT_EQ(d.Ended(), c.closes);
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Strings(), c.after) << TakeOutput();
  }
}

TEST_F(PaletteRoutingTest, PickButtonPutsTheLengthOfAPickedLineWhollySelected) {
  struct Case {
    std::string console;
    int decimals;
    std::wstring shown;  // empty: the input line stays as it was
  } cases[] = {
      {Window(-1, -1, 4, 5), 2, L"=5.00"},
      {Window(-1, -1, 4, 5), 0, L"=5"},
      // Only lines are picked: the text beside the line is no answer.
      {Window(19, -1, 23, 2), 2, L""},
      {kNothing, 2, L""},
      {"*cancel*\n", 2, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.console + " decimals " + std::to_string(c.decimals));
    m_documents.NewDrawing();
    Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0)));
    AddText(20, 0, L"12");
    Record(L"=6*7");
    Feed(c.console);
    Interact([&](DialogDriver& d) {
      Require(d.Choose(IDC_DECIMALS, c.decimals));
      Require(d.Paste(IDC_INPUT, L"=a+1"));
      Require(d.Click(IDC_PAD_PICKLINE));
      EXPECT_TRUE(d.Visible());
      EXPECT_FALSE(d.Ended());
      const cad::ui::ControlState input = d.State(IDC_INPUT);
      if (c.shown.empty()) {
        EXPECT_EQ(input.text, L"=a+1");
      } else {
        EXPECT_EQ(input.text, c.shown);
        EXPECT_EQ(input.selStart, 0);
        EXPECT_EQ(input.selEnd, static_cast<int>(c.shown.size()));
      }
      EXPECT_EQ(d.FocusId(), IDC_INPUT);
    });
    TakeOutput();
    EXPECT_EQ(LastRecorded(), L"=6*7");
  }
}

}  // namespace
