// The transcripts of docs/guide.md are real runs: each fenced block under a comment
// "<!-- transcript[ exit=N]: ARGUMENTS -->" is what the program prints (standard output,
// then standard error) when run with those arguments in a copy of examples/ and
// docs/transcripts/, ending with status N (0 unless given). A line "…" in a block stands
// for any number of lines; blanks at line ends are not compared.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using tallymere_test::ProgramRun;
using tallymere_test::RunProgram;
using tallymere_test::ScratchFolder;

const fs::path kSource = TALLYMERE_SOURCE_DIR;
const std::string kElided = "…";

struct Transcript {
  int line = 0;  // of the comment in the guide
  std::vector<std::string> arguments;
  int status = 0;
  std::vector<std::string> lines;
};

std::string RightTrimmed(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.pop_back();
  return line;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(RightTrimmed(line));
  return lines;
}

// The marked blocks of the guide; a marker without its block is reported.
std::vector<Transcript> ReadTranscripts(const fs::path& guide) {
  std::ifstream in(guide);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<Transcript> transcripts;
  const std::string open = "<!-- transcript", close = " -->";
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& marker = lines[k];
    if (marker.rfind(open, 0) != 0) continue;
    Transcript transcript;
    transcript.line = static_cast<int>(k + 1);
    const std::size_t colon = marker.find(": ");
    const bool closed = marker.size() >= close.size() &&
                        marker.compare(marker.size() - close.size(), close.size(), close) == 0;
    if (colon == std::string::npos || !closed || k + 1 >= lines.size() ||
        lines[k + 1] != "```text") {
      ADD_FAILURE() << "guide line " << transcript.line
                    << ": a transcript marker needs ': ARGUMENTS -->' and a ```text block";
      continue;
    }
    const std::string flags = marker.substr(open.size(), colon - open.size());
    if (const std::size_t exit = flags.find("exit="); exit != std::string::npos) {
      transcript.status = std::stoi(flags.substr(exit + 5));
    }
    std::istringstream words(marker.substr(colon + 2, marker.size() - close.size() - colon - 2));
    for (std::string word; words >> word;) transcript.arguments.push_back(word);
    std::size_t end = k + 2;
    for (; end < lines.size() && lines[end] != "```"; ++end)
      transcript.lines.push_back(RightTrimmed(lines[end]));
    k = end;
    transcripts.push_back(std::move(transcript));
  }
  return transcripts;
}

// Whether actual[a...] matches expected[e...], "…" standing for any lines.
bool Matches(const std::vector<std::string>& expected, std::size_t e,
             const std::vector<std::string>& actual, std::size_t a) {
  for (; e < expected.size(); ++e, ++a) {
    if (expected[e] == kElided) {
      for (std::size_t skip = a; skip <= actual.size(); ++skip) {
        if (Matches(expected, e + 1, actual, skip)) return true;
      }
      return false;
    }
    if (a >= actual.size() || actual[a] != expected[e]) return false;
  }
  return a == actual.size();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Guide, EveryTranscriptIsWhatTheProgramPrints) {
  const std::vector<Transcript> transcripts = ReadTranscripts(kSource / "docs" / "guide.md");
  ASSERT_GE(transcripts.size(), 20u) << "the guide's transcripts were not found";
  std::set<std::string> used;
  for (const Transcript& transcript : transcripts) {
    SCOPED_TRACE("docs/guide.md line " + std::to_string(transcript.line));
    ScratchFolder folder;
    fs::copy(kSource / "examples", folder.Path() / "examples", fs::copy_options::recursive);
    fs::create_directories(folder.Path() / "docs");
    fs::copy(kSource / "docs" / "transcripts", folder.Path() / "docs" / "transcripts",
             fs::copy_options::recursive);
    for (std::size_t k = 0; k + 1 < transcript.arguments.size(); ++k) {
      if (transcript.arguments[k] == "--script")
        used.insert(fs::path(transcript.arguments[k + 1]).filename().string());
    }
    const ProgramRun run = RunProgram(folder, transcript.arguments);
    EXPECT_EQ(run.status, transcript.status);
    const std::vector<std::string> actual = Lines(run.output + run.errors);
    EXPECT_TRUE(Matches(transcript.lines, 0, actual, 0))
        << "the guide shows:\n"
        << Joined(transcript.lines) << "the program printed:\n"
        << Joined(actual);
  }
  // Every transcript script is shown in the guide.
  for (const fs::directory_entry& entry :
       fs::directory_iterator(kSource / "docs" / "transcripts")) {
    EXPECT_TRUE(used.count(entry.path().filename().string()) > 0)
        << "docs/transcripts/" << entry.path().filename().string()
        << " has no transcript in the guide";
  }
}

// The wildcard line of the comparison itself: what it lets through and what it catches.
TEST(Guide, ElidedLinesStandForAnyLines) {
  const std::vector<std::string> actual = {"a", "b", "c", "d"};
  const struct {
    std::vector<std::string> expected;
    bool matches;
  } cases[] = {
      {{"a", "b", "c", "d"}, true},
      {{"a", kElided, "d"}, true},
      {{kElided}, true},
      {{"a", kElided, "b", "c", "d"}, true},
      {{"a", "b", "c"}, false},
      {{"a", kElided, "c"}, false},
      {{"a", "x", kElided}, false},
      {{kElided, "b", kElided, "e"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.expected));
    EXPECT_EQ(Matches(c.expected, 0, actual, 0), c.matches);
  }
}

}  // namespace
