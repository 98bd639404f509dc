// Re-formatting numbers to the decimal places and rebar dots to a diameter, typed into the
// palette of the loaded module.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/ToolFixture.h"

namespace {

class ReformatTest : public ToolFixture {};

TEST_F(ReformatTest, PlainNumbersTakeTheDecimalPlacesAndOthersStay) {
  struct Case {
    int decimals;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> texts;  // before, after
  } cases[] = {
      // Exact halves move upwards: 0.125 to 0.13, -0.125 to -0.12.
      {2,
       {{L"3.5", L"3.50"},
        {L"12", L"12.00"},
        {L"0.125", L"0.13"},
        {L"-0.125", L"-0.12"},
        {L"+7", L"7.00"},
        {L".5", L"0.50"},
        {L"3.5m", L"3.5m"},
        {L"L=3.5", L"L=3.5"},
        {L"1+2", L"1+2"},
        {L"%%13225", L"%%13225"},
        {L"1 2", L"1 2"}}},
      {0, {{L"2.5", L"3"}, {L"-0", L"0"}, {L"007", L"7"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimals);
    m_documents.NewDrawing();
    Configure({IDC_OUT_NEW, IDC_ARR_X, c.decimals});
    std::vector<AcDbObjectId> ids;
    for (std::size_t k = 0; k < c.texts.size(); ++k)
      ids.push_back(AddText(0, 3.0 * k, c.texts[k].first));
    const std::string transcript = Keyword(L"sdot", Window(-1, -1, 20, 3.0 * c.texts.size()));
    for (std::size_t k = 0; k < ids.size(); ++k)
      EXPECT_EQ(StringOf(ids[k]), c.texts[k].second) << k << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用设置小数位数命令。请选择一组文本:")), 1)
        << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"数字错误")), 0) << transcript;
  }
}

// A text that passes the test but holds no number ends the tool with the number error, in
// selection order (not in X order): what came before stays re-formatted, what comes after
// is not touched. A locked text is passed over.
TEST_F(ReformatTest, AnUnreadablePlainTextEndsTheToolKeepingWhatCameBefore) {
  for (const wchar_t* unreadable : {L"1.2.3", L""}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(unreadable)));
    m_documents.NewDrawing();
    Configure({IDC_OUT_MODIFY, IDC_ARR_X, 1});
    const AcDbObjectId after = AddText(-10, 0, L"6.75");
    const AcDbObjectId locked = AddText(0, 0, L"9.96");
    PutOnLockedLayer(locked);
    const AcDbObjectId first = AddText(10, 0, L"4.25");
    const AcDbObjectId bad = AddText(20, 0, unreadable);
    const std::string transcript =
        Keyword(L"sdot", Picks({{0.3, 0.5}, {10.3, 0.5}, {20, 0}, {-9.7, 0.5}}));
    EXPECT_EQ(StringOf(locked), L"9.96") << transcript;
    EXPECT_EQ(StringOf(first), L"4.3") << transcript;
    EXPECT_EQ(StringOf(bad), unreadable) << transcript;
    EXPECT_EQ(StringOf(after), L"6.75") << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"4 total")), 1) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"数字错误")), 1) << transcript;
  }
}

// Two dots, a locked dot and a closed rectangle (no dot) in one window; the answer to the
// diameter prompt decides. A dot rebuilt to diameter D has its vertices D/4 left and right
// of the centre, bulge 1 and width D/2.
TEST_F(ReformatTest, DotsTakeTheDiameterAroundTheirCentres) {
  struct Case {
    const char* name;
    std::string answer;
    bool changed;
    double diameter;
    bool refused;
  } cases[] = {
      {"2", "2\n", true, 2.0, false},         {"zero is applied", "0\n", true, 0.0, false},
      {"Enter", "\n", false, 0.0, false},     {"cancel", "*cancel*\n", false, 0.0, false},
      {"negative", "-1\n", false, 0.0, true},
  };
  const AcGePoint2d centres[] = {{5, 5}, {20, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_documents.NewDrawing();
    Configure({IDC_OUT_NEW, IDC_ARR_X, 2});
    const AcDbObjectId dots[] = {AddDot(centres[0], 1.0, 0.5), AddDot(centres[1], 2.0, 4.0)};
    const AcDbObjectId locked = AddDot(AcGePoint2d(30, 5), 1.0, 0.5);
    PutOnLockedLayer(locked);
    const AcDbObjectId square =
        AddPolyline({{40, 0}, {42, 0}, {42, 2}, {40, 2}}, {}, true, 0.5, 0.5);
    const std::vector<Vertex> lockedBefore = Vertices(locked);
    const std::vector<Vertex> squareBefore = Vertices(square);
    const std::vector<Vertex> before[] = {Vertices(dots[0]), Vertices(dots[1])};

    const std::string transcript = Keyword(L"sdos", Window(0, -5, 50, 20) + c.answer);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      const std::vector<Vertex> after = Vertices(dots[k]);
      ASSERT_EQ(after.size(), 2u);
      for (int v = 0; v < 2; ++v) {
        const double side = v == 0 ? -1.0 : 1.0;
        const AcGePoint2d expected =
            c.changed ? AcGePoint2d(centres[k].x + side * c.diameter / 4, centres[k].y)
                      : before[k][v].point;
        EXPECT_DOUBLE_EQ(after[v].point.x, expected.x) << transcript;
        EXPECT_DOUBLE_EQ(after[v].point.y, expected.y) << transcript;
        EXPECT_DOUBLE_EQ(after[v].bulge, 1.0);
        EXPECT_DOUBLE_EQ(after[v].width, c.changed ? c.diameter / 2 : before[k][v].width);
      }
    }
    for (const auto& [id, was] :
         {std::pair{locked, lockedBefore}, std::pair{square, squareBefore}}) {
      const std::vector<Vertex> now = Vertices(id);
      ASSERT_EQ(now.size(), was.size());
      for (std::size_t v = 0; v < now.size(); ++v) {
        EXPECT_EQ(now[v].point, was[v].point);
        EXPECT_EQ(now[v].width, was[v].width);
      }
    }
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用设置钢筋小圆点半径命令。请选择一组小圆点:")), 1)
        << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n请输入小圆点外径：")), 1) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n小圆点外径不能为负。")), c.refused ? 1 : 0)
        << transcript;
  }
}

// No dot selected: the diameter is not asked for.
TEST_F(ReformatTest, NoDotsAskForNoDiameter) {
  for (const std::string& selection : {std::string("*cancel*\n"), Window(40, 0, 43, 3)}) {
    SCOPED_TRACE(selection);
    m_documents.NewDrawing();
    AddPolyline({{40, 0}, {42, 0}, {42, 2}, {40, 2}}, {}, true);
    const std::string transcript = Keyword(L"sdos", selection + "2\n");
    EXPECT_EQ(CountOf(transcript, Utf8(u8"请输入小圆点外径")), 0) << transcript;
  }
}

}  // namespace
