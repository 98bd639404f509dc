/*
 * Reads DXF drawings, writes them again and compares the results, first without a change and then
 * after the edits made by Change. Unchanged drawings must come back byte for byte; changed ones
 * are read again by our own reader and, where installed, by ezdxf and LibreCAD, which run as child
 * processes. Change returns the texts the drawing should now hold, and these are matched by
 * content with what each reader finds. The host's code page is set before a drawing is read,
 * because it decides how texts are decoded when the file names none.
 */
#include "cad/dxf/DrawingFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>

#include "cad/sdk/AcDbLine.h"
#include "cad/sdk/AcDbOpaqueEntity.h"
#include "cad/sdk/AcDbText.h"
#include "cad/win/CodePage.h"

namespace cad::dxf {
namespace {

namespace fs = std::filesystem;

// Opened as binary so that line ends reach the byte comparison untranslated. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Written(AcDbDatabase& db) {
  std::string out;
  std::string error;
  EXPECT_TRUE(WriteDrawing(db, [&out](std::string_view piece) { out += piece; return true; }, &error)) << error;
  return out;
}

// Returns an empty list when the folder is missing, which the tests turn into a skip. Files that
// begin with the binary DXF signature are left out, and sorting gives a fixed order, since
// directory iteration promises none.
std::vector<fs::path> AsciiCorpus() {
  std::vector<fs::path> files;
  fs::path dir = TALLYMERE_DXF_CORPUS;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".dxf") continue;
    if (ReadAll(entry.path()).rfind("AutoCAD Binary DXF", 0) == 0) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every entity of model and paper space, in drawing order.
std::vector<AcDbObjectId> EntityIds(AcDbDatabase& db) {
  std::vector<AcDbObjectId> ids;
  for (AcDbObjectId space : {db.modelSpaceId(), db.paperSpaceId()}) {
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, space, AcDb::kForRead) != Acad::eOk) continue;
    for (AcDbObjectId id : record->entityIds()) {
      // Erased ids stay in the record's list, so they are dropped here; the entity counts before
      // and after a change rely on that.
      if (!id.isErased()) ids.push_back(id);
    }
    record->close();
  }
  return ids;
}

template <class T>
std::vector<AcDbObjectId> IdsOf(AcDbDatabase& db) {
  std::vector<AcDbObjectId> ids;
  for (AcDbObjectId id : EntityIds(db)) {
    // Compares for the exact class, so entities of a class derived from T are not included.
    if (id.objectClass() == T::desc()) ids.push_back(id);
  }
  return ids;
}

TEST(DrawingFileCorpus, UnchangedDrawingWritesBackByteForByte) {
  std::vector<fs::path> files = AsciiCorpus();
  if (files.empty()) GTEST_SKIP() << "no DXF corpus at " << TALLYMERE_DXF_CORPUS;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::string error;
    std::unique_ptr<AcDbDatabase> db = ReadDrawing(file.string(), &error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(db->openObjectCount(), 0u);
    EXPECT_FALSE(EntityIds(*db).empty());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files in full when they
    // differ.
    EXPECT_TRUE(Written(*db) == ReadAll(file)) << "written bytes differ from the file";
  }
}

// Runs a command and returns what it printed; exit status in *status.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  // The pointer closes the pipe if the function is left early. At the end release hands it over,
  // so that pclose is called once and its exit status can be used.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // A status of -1 means that the command could not be started or did not exit normally, for
  // instance when a signal ended it. Only standard output is captured, so callers who want error
  // messages add "2>&1".
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
  int rc = pclose(pipe.release());
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool EzdxfAvailable() {
  int status = 0;
  RunCommand("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null", &status);
  return status == 0;
}

// What ezdxf reports of a file: its audit error codes and the texts by handle.
struct EzdxfReport {
  bool read = false;
  std::multiset<std::string> errors;
  std::map<std::string, std::string> texts;
  std::string output;
};

// Runs the check script and sorts its lines by their first word; other lines stay in output for
// failure messages. With recover set the script gets one more argument.
EzdxfReport Ezdxf(const fs::path& file, bool recover) {
  EzdxfReport report;
  int status = 0;
  report.output = RunCommand("/usr/bin/python3 '" + std::string(TALLYMERE_DXF_TEST_DIR) + "/ezdxf_check.py' '" + file.string() +
                          "'" + (recover ? " recover" : "") + " 2>&1",
                      &status);
  std::istringstream lines(report.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("ERROR ", 0) == 0) report.errors.insert(line.substr(6));
    if (line.rfind("TEXT ", 0) == 0) {
      // For "TEXT 2F abc" the space is found at 7, so the handle is "2F" and the content "abc". A
      // line without a second space is a text with empty content.
      std::size_t space = line.find(' ', 5);
      report.texts[line.substr(5, space - 5)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    // Needs both the OK line and exit status 0, so a script that stops halfway does not count as a
    // successful read.
    if (line.rfind("OK ", 0) == 0) report.read = status == 0;
  }
  return report;
}

// Takes each wchar_t as one whole code point, as on Linux, where it has 32 bits. U+6539, for
// example, falls into the three-byte range and becomes E6 94 B9.
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// ezdxf 0.18 hands a TEXT back as stored: "^ " for a caret and \U+XXXX escapes left
// undecoded. This spells them out as a CAD program shows them, in UTF-8.
std::string Shown(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "^ ") == 0) {
      out += '^';
      ++i;
    } else if (text.compare(i, 3, "\\U+") == 0 && i + 7 <= text.size() &&
               text.find_first_not_of("0123456789ABCDEFabcdef", i + 3) >= i + 7) {
      out += Utf8(std::wstring(1, static_cast<wchar_t>(std::stoul(text.substr(i + 3, 4), nullptr, 16))));
      // An escape such as \U+6539 is seven characters long: six are skipped here and the seventh
      // by the loop. Anything without four hex digits after the plus sign is copied as it stands.
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Upper-case hex without leading zeros. A 64-bit handle needs at most 16 digits and the
// terminator, which fits the buffer.
std::string HandleOf(AcDbObjectId id) {
  char text[20];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(id.handle().value()));
  return text;
}

// The changes a tool makes: every text rewritten (with a caret, a control code and a
// character many code pages lack), every third one moved, three new texts, one entity
// erased. Returns the texts' contents by handle as the drawing now has them.
std::map<std::string, std::wstring> Change(AcDbDatabase& db) {
  std::map<std::string, std::wstring> texts;
  // Collected before the new texts are added, so the three new ones are not rewritten as well.
  std::vector<AcDbObjectId> ids = IdsOf<AcDbText>(db);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    AcDbText* text = nullptr;
    if (acdbOpenObject(text, ids[i], AcDb::kForWrite) != Acad::eOk) continue;
    // The running number keeps texts with equal contents apart after the change.
    std::wstring content = text->textStringValue() + L" \u6539^12%%C" + std::to_wstring(i);
    EXPECT_EQ(text->setTextString(content.c_str()), Acad::eOk);
    if (i % 3 == 0) {
      AcGePoint3d p = text->position();
      text->setPosition(AcGePoint3d(p.x + 10, p.y + 5, p.z));
    }
    text->close();
    texts[HandleOf(ids[i])] = content;
  }
  AcDbBlockTableRecord* model = nullptr;
  EXPECT_EQ(acdbOpenObject(model, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  for (int i = 0; i < 3; ++i) {
    std::wstring content = L"\u65B0" + std::to_wstring(i * 12.5);
    // Appending hands the new text over to the database but leaves it open, so it is closed here
    // and not deleted.
    auto* text = new AcDbText(AcGePoint3d(i * 100.0, -50.0, 0.0), content.c_str(), AcDbObjectId::kNull, 2.5);
    AcDbObjectId id;
    EXPECT_EQ(model->appendAcDbEntity(id, text), Acad::eOk);
    text->close();
    texts[HandleOf(id)] = content;
  }
  // Has to be closed before EntityIds opens the same record for reading; while it is open for
  // writing that open would fail and model space would be passed over.
  model->close();
  std::vector<AcDbObjectId> all = EntityIds(db);
  std::vector<AcDbObjectId> lines = IdsOf<AcDbLine>(db);
  // A drawing without lines loses its first entity instead; with the texts just added there is at
  // least one. As that may be a text, its entry is taken out of the map below, which does nothing
  // for other entities.
  AcDbObjectId victim = !lines.empty() ? lines.front() : all.front();
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, victim, AcDb::kForWrite) == Acad::eOk) {
    EXPECT_EQ(entity->erase(), Acad::eOk);
    entity->close();
    texts.erase(HandleOf(victim));
  }
  return texts;
}

class DrawingFileChange : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    m_dir = fs::temp_directory_path() / ("tallymere-dxf-change-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

TEST_F(DrawingFileChange, ChangedDrawingsReadBackHereAndInEzdxf) {
  std::vector<fs::path> files = AsciiCorpus();
  if (files.empty()) GTEST_SKIP() << "no DXF corpus at " << TALLYMERE_DXF_CORPUS;
  const bool ezdxf = EzdxfAvailable();
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    // A drawing that names no code page is read in the host's; the corpus's are Western,
    // as ezdxf also assumes, so the host is set to that code page for them.
    const bool namesCodePage = ReadAll(file).find("$DWGCODEPAGE") != std::string::npos;
    ASSERT_TRUE(cad::win::SetAnsiCodePage(namesCodePage ? 936 : 1252));
    std::string error;
    std::unique_ptr<AcDbDatabase> db = ReadDrawing(file.string(), &error);
    ASSERT_TRUE(db) << error;
    const std::size_t before = EntityIds(*db).size();
    std::map<std::string, std::wstring> texts = Change(*db);
    fs::path saved = m_dir / file.filename();
    ASSERT_TRUE(SaveDrawing(*db, saved.string(), &error)) << error;

    // A multiset, so that the match is by content and still counts how often each text occurs.
    std::multiset<std::string> expected;
    for (const auto& [handle, content] : texts) expected.insert(Utf8(content));

    std::unique_ptr<AcDbDatabase> again = ReadDrawing(saved.string(), &error);
    ASSERT_TRUE(again) << error;
    // Change adds three texts and erases one entity, hence plus 3 and minus 1.
    EXPECT_EQ(EntityIds(*again).size(), before + 3 - 1);
    std::multiset<std::string> reread;
    for (AcDbObjectId id : IdsOf<AcDbText>(*again)) {
      AcDbText* text = nullptr;
      ASSERT_EQ(acdbOpenObject(text, id, AcDb::kForRead), Acad::eOk);
      reread.insert(Utf8(text->textStringValue()));
      text->close();
    }
    EXPECT_TRUE(reread == expected) << "texts read back differ from the texts written";
    EXPECT_EQ(DrawingVersion(*again), DrawingVersion(*db));

    if (!ezdxf) continue;
    const bool recover = file.filename() == "ezdxf_recover01_entities_only.dxf";
    // The source file may have audit errors of its own, so it is checked in the same mode and only
    // an increase counts: two errors of a code before and three after fail, two and two pass.
    EzdxfReport original = Ezdxf(file, recover);
    EzdxfReport changed = Ezdxf(saved, recover);
    ASSERT_TRUE(changed.read) << changed.output.substr(0, 2000);
    for (const std::string& code : changed.errors) {
      EXPECT_LE(changed.errors.count(code), original.errors.count(code)) << "new audit error " << code;
    }
    // std::includes needs both ranges sorted, which a multiset provides, and it respects repeats:
    // a text expected twice has to be shown twice.
    std::multiset<std::string> shown;
    for (const auto& [handle, content] : changed.texts) shown.insert(Shown(content));
    // ezdxf's layouts also hold the texts of further paper-space layouts, which the
    // changes leave alone.
    EXPECT_TRUE(std::includes(shown.begin(), shown.end(), expected.begin(), expected.end()))
        << "ezdxf reads the texts otherwise";
  }
  // The setting outlasts this test, so it is put back to 936 for those that follow.
  cad::win::SetAnsiCodePage(936);
  if (!ezdxf) GTEST_SKIP() << "python3-ezdxf is not installed: only our own reader checked the changes";
}

// LibreCAD converts a changed drawing to PDF without a window (it hangs on an error
// dialog when it cannot load a file, hence the timeout).
TEST_F(DrawingFileChange, ChangedDrawingsConvertInLibreCad) {
  int status = 0;
  RunCommand("command -v librecad >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "librecad is not installed";
  const char* const files[] = {
      "libredwg_example_r12.dxf",  "libredwg_example_r14.dxf",         "libredwg_example_r2000.dxf",
      "libredwg_example_r2007.dxf", "libredwg_example_r2018.dxf",       "netdxf_sample_r2018.dxf",
      "ezdxf_leica_disto_s910_r12.dxf", "libredwg_gh109_chinese_r2013.dxf", "generated_schedule_gbk_r2000.dxf",
      "generated_schedule_utf8_r2018.dxf", "kabeja_draft1_r12.dxf",
  };
  int converted = 0;
  for (const char* name : files) {
    SCOPED_TRACE(name);
    fs::path file = fs::path(TALLYMERE_DXF_CORPUS) / name;
    // Files missing from the corpus are passed over; the test is skipped at the end only if none
    // of them was converted.
    if (!fs::exists(file)) continue;
    const bool namesCodePage = ReadAll(file).find("$DWGCODEPAGE") != std::string::npos;
    ASSERT_TRUE(cad::win::SetAnsiCodePage(namesCodePage ? 936 : 1252));
    std::string error;
    std::unique_ptr<AcDbDatabase> db = ReadDrawing(file.string(), &error);
    ASSERT_TRUE(db) << error;
    Change(*db);
    fs::path saved = m_dir / name;
    ASSERT_TRUE(SaveDrawing(*db, saved.string(), &error)) << error;
    fs::path out = m_dir / "pdf";
    fs::create_directories(out);
    // The offscreen platform lets it run without a display. When the timeout strikes the exit
    // status is not 0, so a hang is reported as a failure with the captured log.
    std::string log = RunCommand("QT_QPA_PLATFORM=offscreen timeout 60 librecad dxf2pdf -a -t '" + out.string() + "' '" +
                              saved.string() + "' 2>&1",
                          &status);
    EXPECT_EQ(status, 0) << log;
    fs::path pdf = out / saved.filename().replace_extension(".pdf");
    // Checked in addition to the exit status, so a run that ends normally but writes no file or an
    // empty one fails too.
    EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << log;
    ++converted;
  }
  cad::win::SetAnsiCodePage(936);
  if (converted == 0) GTEST_SKIP() << "no DXF corpus at " << TALLYMERE_DXF_CORPUS;
}

}  // namespace
}  // namespace cad::dxf
