// The preview of new texts and its placement through the host's jig: layout and look of
// the new texts, the space they go to, what a cancel leaves, what the preview draws.
#include "calc/Placement.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/editor/DragRecorder.h"
#include "calc/MultDText.h"
#include "calc/TextValueJig.h"
#include "host/DocData.h"
#include "tests/support/CalcFixture.h"

namespace {

// The gaps are 5 and 7, so a layout that spaced the new texts evenly would miss these values.
constexpr double kSourceY[] = {0, -5, -12};

// SetUp fills m_sources from top to bottom, and that order pairs source i with value r(i+1).
// PlaceResults runs one placement with scripted input, and the tests then compare what Texts()
// lists before and after it.
class PlacementTest : public CalcFixture {
 protected:
  // Three sources down a column, unevenly spaced, each with its own height, rotation and
  // layer.
  void SetUp() override {
    const wchar_t* layers[] = {L"A", L"B", L"C"};
    for (int i = 0; i < 3; ++i) {
      const AcDbObjectId layer = AddLayer(layers[i]);
      const AcDbObjectId id = AddText(0, kSourceY[i], L"src");
      AcDbText* text = nullptr;
      ASSERT_EQ(acdbOpenObject(text, id, AcDb::kForWrite), Acad::eOk);
      text->setHeight(1.0 + i);
      text->setRotation(0.25 * i);
      text->setLayer(layer);
      // The object has to be closed here: while it is open for write, the placement could not open
      // it to read its look.
      text->close();
      m_sources.push_back(id);
    }
  }

  // Returns the transcript of the run. An empty ids stands for all of m_sources, so a placement
  // with no sources has to call PlaceValueTexts itself.
  std::string PlaceResults(const std::string& input, std::vector<AcDbObjectId> ids = {}) {
    if (ids.empty()) ids = m_sources;
    return Run(
        [&] {
          CTextValueJig jig;
          PlaceValueTexts(ids, jig, {"r1", "r2", "r3"});
        },
        input);
  }

  std::vector<AcDbObjectId> m_sources;
};

TEST_F(PlacementTest, NewTextsKeepTheSourcesLayoutAndLookMovedByTheDrag) {
  struct Case {
    // The move is the second point minus the base point: 10,10 then 15,5 gives 5,-5, and the
    // cursor stop at 3,3 has no part in it. A point with @ is relative to the base, so 0,0 then
    // @7,0,1 moves by 7,0,1.
    std::string input;  // base point, cursor moves, second point
    // Zero keeps the heights of the sources, 1, 2 and 3; another value replaces all three.
    double textHeight;
    AcGeVector3d moved;
  } cases[] = {
      {"0,0\n100,0\n", 0.0, {100, 0, 0}},
      {"10,10\n~3,3\n15,5\n", 0.0, {5, -5, 0}},
      {"1,2,3\n1,2,3\n", 2.5, {0, 0, 0}},
      {"0,0\n@7,0,1\n", 2.5, {7, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input) + " height " + std::to_string(c.textHeight));
    CurrentDocData().m_textHeight = c.textHeight;
    // The drawing is not reset between cases, so this list grows by three each time. The sources
    // stay at its first three places, and the texts just made follow at before.size().
    const std::vector<SeenText> before = Texts();
    PlaceResults(c.input);
    const std::vector<SeenText> after = Texts();
    ASSERT_EQ(after.size(), before.size() + 3);
    const wchar_t* values[] = {L"r1", L"r2", L"r3"};
    for (int i = 0; i < 3; ++i) {
      const SeenText& made = after[before.size() + static_cast<std::size_t>(i)];
      const SeenText expected{values[i], before[static_cast<std::size_t>(i)].position + c.moved,
                              c.textHeight != 0.0 ? c.textHeight : 1.0 + i,
                              before[static_cast<std::size_t>(i)].layer, 0.25 * i};
      EXPECT_EQ(made, expected) << "text " << i;
    }
    // The sources stay as they were.
    EXPECT_EQ(
        std::vector<SeenText>(after.begin(), after.begin() + static_cast<long>(before.size())),
        before);
  }
}

TEST_F(PlacementTest, AnythingButAPickCreatesNothing) {
  // The inputs end the placement at the base point by a cancel or an empty answer, then at the
  // second point by the same two, then by an empty answer after cursor moves, and last by input
  // that runs out after the base point.
  for (const std::string input :
       {"*cancel*\n", "\n", "0,0\n*cancel*\n", "0,0\n\n", "0,0\n~5,5\n~6,6\n\n", "0,0\n"}) {
    SCOPED_TRACE(testing::PrintToString(input));
    const std::vector<SeenText> before = Texts();
    PlaceResults(input);
    EXPECT_EQ(Texts(), before);
  }
}

TEST_F(PlacementTest, NoSourcesAskNothing) {
  const std::string transcript = Run(
      [] {
        CTextValueJig jig;
        PlaceValueTexts({}, jig, {"r1"});
      },
      "0,0\n1,1\n");
  // The searched words begin the point prompt, so a count of zero shows that no point was asked
  // for, although the input offers two.
  EXPECT_EQ(CountOf(transcript, Utf8(u8"指定")), 0) << transcript;
  EXPECT_EQ(Texts().size(), 3u);
}

TEST_F(PlacementTest, SourceThatCannotBeReadIsDroppedAndTheOthersKeepTheirPlaces) {
  struct Case {
    int erased;
    // Values stay tied to the index of their source. With source 0 erased, r2 still goes to layer
    // B at Y -5; it does not move up to Y 0, and r1 is left out.
    std::vector<SeenText> made;
  } cases[] = {
      {0, {{L"r2", {100, -5, 0}, 2, L"B", 0.25}, {L"r3", {100, -12, 0}, 3, L"C", 0.5}}},
      {1, {{L"r1", {100, 0, 0}, 1, L"A", 0}, {L"r3", {100, -12, 0}, 3, L"C", 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("erased source " + std::to_string(c.erased));
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    // SetUp appends, so without this the ids of the previous drawing would stay in front and
    // c.erased would pick one of those.
    m_sources.clear();
    SetUp();
    Erase(m_sources[static_cast<std::size_t>(c.erased)]);
    // Counted after the erase, so that the difference is just the two texts made from the
    // remaining sources.
    const std::size_t before = Texts().size();
    PlaceResults("0,0\n100,0\n");
    const std::vector<SeenText> all = Texts();
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(std::vector<SeenText>(all.end() - 2, all.end()), c.made);
  }
}

TEST_F(PlacementTest, OneValueStandsAtThePickedPointInTheCurrentSpace) {
  struct Case {
    // True makes model space the current space, false paper space. Texts() takes the opposite
    // sense, true for paper, hence the negation where the result is read.
    bool tilemode;
    std::string input;
    AcGePoint3d at;
  } cases[] = {
      {true, "7,8\n", {7, 8, 0}},
      // The same point again: no sample differs from the last one, the text still goes there.
      {true, "7,8\n", {7, 8, 0}},
      {false, "~1,1\n-2,3,4\n", {-2, 3, 4}},
      {true, "0,0\n", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + (c.tilemode ? " model" : " paper"));
    Db()->setTilemode(c.tilemode);
    const std::size_t model = Texts().size();
    const std::size_t paper = Texts(true).size();
    const std::string transcript = Run(
        [] {
          CTextValueJig jig;
          PlaceValueText(jig, "=5");
        },
        c.input);
    // Each input line answers one prompt, a cursor move included: "~1,1" and "-2,3,4" make two
    // prompts but one text.
    EXPECT_EQ(CountOf(transcript, Utf8(u8"指定点: ")), CountOf(c.input, "\n")) << transcript;
    const std::vector<SeenText> texts = Texts(!c.tilemode);
    ASSERT_EQ(texts.size(), (c.tilemode ? model : paper) + 1);
    EXPECT_EQ(texts.back().text, L"=5");
    EXPECT_EQ(texts.back().position, c.at);
    EXPECT_EQ(Texts(c.tilemode).size(), c.tilemode ? paper : model) << "the other space changed";
  }
}

TEST_F(PlacementTest, FixedHeightOrTheDrawingDefaultForASingleValue) {
  // Zero falls back to the text size of the drawing, unlike the placement over sources, where it
  // keeps the height of each source.
  for (const double height : {0.0, 4.0}) {
    CurrentDocData().m_textHeight = height;
    Run(
        [] {
          CTextValueJig jig;
          PlaceValueText(jig, "x");
        },
        "3,3\n");
    EXPECT_EQ(Texts().back().height, height != 0.0 ? height : Db()->textsize());
  }
}

TEST_F(PlacementTest, SpaceThatCannotBeWrittenGetsNothing) {
  struct Case {
    const char* held;
    bool blockTable;  // else the model space record
    AcDb::OpenMode mode;
  } cases[] = {
      {"model space read", false, AcDb::kForRead},
      {"model space written", false, AcDb::kForWrite},
      {"block table written", true, AcDb::kForWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    const std::vector<SeenText> before = Texts();
    Run(
        [&] {
          AcDbObject* held = nullptr;
          // The object stays open across both placements. An object open for read cannot be opened
          // for write, and one open for write cannot be opened even for read, so each case blocks
          // the way to the space at a different step.
          ASSERT_EQ(acdbOpenAcDbObject(
                        held, c.blockTable ? Db()->blockTableId() : Db()->modelSpaceId(), c.mode),
                    Acad::eOk);
          // The input holds one point for the single text and then two for the group, its base and
          // its second point.
          CTextValueJig single;
          PlaceValueText(single, "x");
          CTextValueJig multi;
          PlaceValueTexts(m_sources, multi, {"r1", "r2", "r3"});
          // Closed inside the run, because Texts() has to read the same space afterwards.
          held->close();
        },
        "5,5\n0,0\n9,9\n");
    EXPECT_EQ(Texts(), before);
  }
}

TEST_F(PlacementTest, PreviewDrawsEveryTextWhereTheCursorIs) {
  // After the base point the cursor is sampled at 10,0 twice and then at the pick 20,1. The
  // repeated sample adds no frame and the pick does, which leaves two frames.
  PlaceResults("0,0\n~10,0\n~10,0\n20,1\n");
  const std::vector<cad::editor::DrawnFrame>& frames = cad::editor::LastDragFrames();
  const std::vector<double> cursorX = {10, 20};
  const std::vector<double> cursorY = {0, 1};
  ASSERT_EQ(frames.size(), cursorX.size()) << "a repeated point redrew the preview";
  for (std::size_t f = 0; f < frames.size(); ++f) {
    ASSERT_EQ(frames[f].size(), 3u) << "frame " << f;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(frames[f][i].kind, cad::editor::DrawnPrimitive::Kind::kText);
      EXPECT_EQ(frames[f][i].text, L"r" + std::to_wstring(i + 1));
      // The base is 0,0, so the move equals the cursor position: in frame 1, text 2 stands at 20
      // and 1 - 12 = -11.
      EXPECT_EQ(frames[f][i].points.at(0), AcGePoint3d(cursorX[f], cursorY[f] + kSourceY[i], 0))
          << "frame " << f << " text " << i;
    }
  }
}

TEST(MultDText, StepIsRepeatedBetweenEveryTwoTexts) {
  cad::docs::DocumentManager documents;
  documents.NewDrawing();
  CurrentDocData() = CDocData();
  // The vector is the step from one text to the next, so text i stands at the start plus i steps:
  // the fourth is at 10 + 3, 10 - 6.
  CMultDText preview({"a", "b", "c", "d"}, AcGeVector3d(1, -2, 0));
  preview.SetPositions(AcGePoint3d(10, 10, 0));
  const std::vector<AcGePoint3d> expected = {{10, 10, 0}, {11, 8, 0}, {12, 6, 0}, {13, 4, 0}};
  ASSERT_EQ(preview.Texts().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(preview.Texts()[i]->position(), expected[i]) << i;
  }
  preview.DiscardTexts();
  EXPECT_TRUE(preview.Texts().empty());
}

}  // namespace
