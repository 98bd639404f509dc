/*
 * Checks the prompt functions that read points, reals, keywords and strings, along with formatted
 * printing and result buffer lists. A test feeds lines to the shared console, may set input
 * controls for the next call, and then compares the status, the value written and the text
 * printed. Bad input from a script ends it with RTCAN, while an interactive source is asked again.
 * The last point and the console's output and hooks are shared between calls, so tests set them
 * first and restore what refers to their own locals.
 */
#include "cad/editor/Prompts.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <sstream>
#include <string>

#include "EditorFixture.h"
#include "cad/sdk/Ads.h"

namespace cad::editor {
namespace {

using test::ScriptedConsole;

// From the last point 10,20,7, "@1,-1" gives 11,19,7 and "@2<90" gives 10,22,7; an absolute "3,4"
// has z 0.
TEST(GetPoint, AnswersFromScriptLines) {
  static const struct {
    const char* line;
    int status;
    double x, y, z;
  } cases[] = {
      {"3,4", RTNORM, 3, 4, 0},     {"3,4,5", RTNORM, 3, 4, 5}, {"@1,-1", RTNORM, 11, 19, 7},
      {"@2<90", RTNORM, 10, 22, 7}, {"", RTNONE, 0, 0, 0},      {"*cancel*", RTCAN, 0, 0, 0},
      {"3;4", RTCAN, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.Feed(std::string(c.line) + "\n");
    SetLastPoint(AcGePoint3d(10, 20, 7));
    // The -1 values reveal a write: an empty, cancelled or malformed answer must leave both the
    // result and the last point as they were.
    ads_point result = {-1, -1, -1};
    EXPECT_EQ(acedGetPoint(nullptr, L"Point: ", result), c.status) << c.line;
    if (c.status == RTNORM) {
      EXPECT_DOUBLE_EQ(result[X], c.x) << c.line;
      EXPECT_NEAR(result[Y], c.y, 1e-12) << c.line;
      EXPECT_DOUBLE_EQ(result[Z], c.z) << c.line;
      EXPECT_EQ(LastPoint(), AcGePoint3d(result[X], result[Y], result[Z])) << c.line;
    } else {
      EXPECT_EQ(result[X], -1) << "a point was written for " << c.line;
      EXPECT_EQ(LastPoint(), AcGePoint3d(10, 20, 7)) << c.line;
    }
  }
}

// Each answer becomes the base of the next: 1,1, then 3,1, then 3,4.
TEST(GetPoint, RelativePointsChainFromTheLastPointEntered) {
  ScriptedConsole console;
  console.Feed("1,1\n@2,0\n@0,3\n");
  ads_point p;
  ASSERT_EQ(acedGetPoint(nullptr, L"", p), RTNORM);
  ASSERT_EQ(acedGetPoint(nullptr, L"", p), RTNORM);
  ASSERT_EQ(acedGetPoint(nullptr, L"", p), RTNORM);
  EXPECT_EQ(AcGePoint3d(p[X], p[Y], p[Z]), AcGePoint3d(3, 4, 0));
}

TEST(GetPoint, AMalformedPointEndsTheScriptWithItsLine) {
  ScriptedConsole console;
  console.Feed("1,1\nten,20\n5,5\n", "draw.scr");
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, L"From: ", p), RTNORM);
  EXPECT_EQ(acedGetPoint(nullptr, L"To: ", p), RTCAN);
  EXPECT_EQ(console.Errors().rfind("draw.scr:2: ", 0), 0u) << console.Errors();
  // The line "5,5" is still unread, yet the call is cancelled, because the bad line ended the
  // script. The transcript below shows no third prompt either.
  EXPECT_EQ(acedGetPoint(nullptr, L"To: ", p), RTCAN);
  EXPECT_EQ(console.Transcript(), "From: 1,1\nTo: ten,20\n");
}

// RSG_NOZERO also refuses "-0", while RSG_NONEG lets 0 through. An empty answer gives RTNONE
// unless RSG_NONULL forbids it.
TEST(GetReal, InputControlsRefuseValues) {
  static const struct {
    int controls;
    const char* line;
    int status;
  } cases[] = {
      {0, "0", RTNORM},         {RSG_NOZERO, "0", RTCAN}, {RSG_NOZERO, "-0", RTCAN},
      {RSG_NONEG, "-2", RTCAN}, {RSG_NONEG, "0", RTNORM}, {0, "", RTNONE},
      {RSG_NONULL, "", RTCAN},  {0, "2.5e1", RTNORM},     {0, "1,2", RTCAN},
  };
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.Feed(std::string(c.line) + "\n");
    acedInitGet(c.controls, nullptr);
    ads_real value = 99.0;
    EXPECT_EQ(acedGetReal(L"Height: ", &value), c.status) << c.controls << " " << c.line;
    // A refusal must come with a message, and an accepted or empty answer must print none.
    EXPECT_EQ(console.Errors().empty(), c.status != RTCAN) << c.controls << " " << c.line;
  }
}

TEST(GetReal, AnInteractiveUserIsAskedUntilTheValueIsAllowed) {
  std::istringstream typed("abc\n-1\n\n4\n");
  std::ostringstream out;
  std::ostringstream err;
  TheConsole().SetOutput(out, err);
  // The last argument marks the source as interactive. Each refused answer then prints its reason
  // and repeats the prompt, and the typed text is not echoed as script lines are.
  TheConsole().SetSource(MakeStreamSource(typed, "tty", true));
  acedInitGet(RSG_NONULL | RSG_NONEG, nullptr);
  ads_real value = 0.0;
  EXPECT_EQ(acedGetReal(L"Height: ", &value), RTNORM);
  EXPECT_EQ(value, 4.0);
  EXPECT_EQ(out.str(),
            "Height: A number is needed.\nHeight: The value must not be negative.\n"
            "Height: An answer is required.\nHeight: ");
  // out and err are about to go out of scope, so the console must stop writing to them.
  TheConsole().SetOutput(std::cout, std::cerr);
}

TEST(InitGet, KeywordsHoldForOneCallOnly) {
  ScriptedConsole console;
  console.Feed("n\nn\n");
  acedInitGet(0, L"Yes No");
  ads_real value = 0.0;
  EXPECT_EQ(acedGetReal(L"Value or [Yes/No]: ", &value), RTKWORD);
  ACHAR keyword[16];
  EXPECT_EQ(acedGetInput(keyword), RTNORM);
  EXPECT_STREQ(keyword, L"No");
  // The keyword list was used up by the first call, so the same "n" is now just a bad number, and
  // no keyword is left for acedGetInput to return.
  EXPECT_EQ(acedGetReal(L"Value: ", &value), RTCAN);
  EXPECT_EQ(acedGetInput(keyword), RTERROR);
}

TEST(GetKword, GivesTheWholeKeyword) {
  static const struct {
    const char* line;
    int status;
    const wchar_t* result;
  } cases[] = {
      {"lo", RTNORM, L"LOck"}, {"NEW", RTNORM, L"New"}, {"u", RTNORM, L"Unlock"},
      {"", RTNONE, L""},       {"x", RTCAN, L""},       {"*cancel*", RTCAN, L""},
  };
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.Feed(std::string(c.line) + "\n");
    acedInitGet(0, L"New Set LOck Unlock");
    // The preset text shows that the buffer is emptied when no keyword was given, rather than left
    // alone.
    ACHAR result[32] = L"unchanged";
    EXPECT_EQ(acedGetKword(L"Option: ", result), c.status) << c.line;
    EXPECT_STREQ(result, c.result) << c.line;
  }
}

TEST(GetString, KeepsBlanksAndCutsWhatDoesNotFit) {
  ScriptedConsole console;
  console.Feed("  two words \n\nabcdefgh\n");
  ACHAR text[6];
  ACHAR wide[64];
  EXPECT_EQ(acedGetString(1, L"Text: ", wide), RTNORM);
  EXPECT_STREQ(wide, L"  two words ");
  // Here an empty line is a valid, empty string: RTNORM, not the RTNONE that the other prompts
  // give.
  EXPECT_EQ(acedGetString(1, L"Text: ", wide), RTNORM);
  EXPECT_STREQ(wide, L"");
  // Six characters hold five letters and the terminator, so "abcdefgh" is cut to "abcde" and the
  // status reports it.
  EXPECT_EQ(acedGetString(1, L"Text: ", text), RTINPUTTRUNCATED);
  EXPECT_STREQ(text, L"abcde");
}

TEST(GetString, AnApostropheStartsNoTransparentCommand) {
  ScriptedConsole console;
  console.Feed("'help\n");
  int calls = 0;
  TheConsole().SetTransparentHook([&](const std::wstring&) {
    ++calls;
    return std::wstring();
  });
  ACHAR text[16];
  const int status = acedGetString(1, L"Text: ", text);
  // Removed before any check, because the hook holds a reference to the local counter.
  TheConsole().SetTransparentHook(nullptr);
  EXPECT_EQ(status, RTNORM);
  EXPECT_STREQ(text, L"'help");
  EXPECT_EQ(calls, 0);
}

TEST(Printf, FollowsTheHostsWideFormatRules) {
  ScriptedConsole console;
  console.Feed("");
  int count = -5;
  const std::wstring longText(1000, L'x');
  // The result counts characters, not the UTF-8 bytes in the transcript: 28 here, although the two
  // non-ASCII characters take three bytes each. %S means a narrow string in this wide format, as
  // in Microsoft's C library.
  EXPECT_EQ(acutPrintf(L"%s|%hs|%S|%c|%d|%5.2f|%%|", L"\x6587wide", "narrow", "N", L'\x5B57', 42,
                       3.14159),
            28);
  // %n prints nothing and must not write through its pointer, so count keeps its -5.
  EXPECT_EQ(acutPrintf(L"a%nb", &count), 2);
  EXPECT_EQ(count, -5);
  EXPECT_EQ(acutPrintf(L"%ls", longText.c_str()), 1000);
  EXPECT_EQ(console.Transcript(),
            "\xE6\x96\x87wide|narrow|N|\xE5\xAD\x97|42| 3.14|%|ab" + std::string(1000, 'x'));
}

TEST(ResultBuffers, BuildListCopiesValuesInOrder) {
  const ads_point corner = {1.0, 2.0, 3.0};
  std::wstring type = L"TEXT";
  // Each code decides the type of the argument after it: 8 takes a string and 40 a real, while
  // RTLB and RTLE take none. RTNONE ends the list and gets no node of its own.
  resbuf* list = acutBuildList(RTDXF0, type.c_str(), RTSHORT, 7, RTREAL, 2.5, RT3DPOINT, corner, 8,
                               L"0", 40, 1.25, RTLB, RTLE, RTNONE);
  // Changing the source string afterwards proves that the list holds its own copy.
  type = L"LINE";
  ASSERT_NE(list, nullptr);
  const resbuf* rb = list;
  ASSERT_EQ(rb->restype, RTDXF0);
  EXPECT_STREQ(rb->resval.rstring, L"TEXT");
  rb = rb->rbnext;
  ASSERT_EQ(rb->restype, RTSHORT);
  EXPECT_EQ(rb->resval.rint, 7);
  rb = rb->rbnext;
  ASSERT_EQ(rb->restype, RTREAL);
  EXPECT_EQ(rb->resval.rreal, 2.5);
  rb = rb->rbnext;
  ASSERT_EQ(rb->restype, RT3DPOINT);
  EXPECT_EQ(rb->resval.rpoint[Z], 3.0);
  rb = rb->rbnext;
  ASSERT_EQ(rb->restype, 8);
  EXPECT_STREQ(rb->resval.rstring, L"0");
  rb = rb->rbnext;
  ASSERT_EQ(rb->restype, 40);
  EXPECT_EQ(rb->resval.rreal, 1.25);
  rb = rb->rbnext;
  ASSERT_EQ(rb->restype, RTLB);
  rb = rb->rbnext;
  ASSERT_EQ(rb->restype, RTLE);
  EXPECT_EQ(rb->rbnext, nullptr);
  EXPECT_EQ(acutRelRb(list), RTNORM);
}

// One bad entry makes the whole call return null, even after a valid one. An empty list is null as
// well, and releasing null succeeds.
TEST(ResultBuffers, BuildListRefusesUnknownTypesAndNullStrings) {
  EXPECT_EQ(acutBuildList(RTDXF0, L"TEXT", 4242, 1, RTNONE), nullptr);
  EXPECT_EQ(acutBuildList(RTSTR, static_cast<const ACHAR*>(nullptr), RTNONE), nullptr);
  EXPECT_EQ(acutBuildList(RTNONE), nullptr);
  EXPECT_EQ(acutRelRb(nullptr), RTNORM);
}

}  // namespace
}  // namespace cad::editor
