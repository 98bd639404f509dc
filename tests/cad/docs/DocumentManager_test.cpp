// The document manager: current drawing and working database, closing, reactors and the
// per-document records of AcApDataManager.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/docs/DocumentManager.h"

namespace {

using cad::docs::DocumentManager;

// Writes every notification as "event title".
class Recorder : public AcApDocManagerReactor {
 public:
  void documentCreated(AcApDocument* d) override { Add(L"created", d); }
  void documentToBeDestroyed(AcApDocument* d) override { Add(L"closing", d); }
  // The document is no longer passed at this point, just its name, which is copied into the event.
  void documentDestroyed(const ACHAR* name) override {
    events.push_back(std::wstring(L"closed ") + name);
  }
  void documentToBeDeactivated(AcApDocument* d) override { Add(L"leaving", d); }
  void documentBecameCurrent(AcApDocument* d) override { Add(L"current", d); }
  std::vector<std::wstring> events;

 private:
  // The title is copied at the time of the call, so the events can be read after the documents are
  // gone.
  void Add(const wchar_t* event, AcApDocument* d) {
    events.push_back(std::wstring(event) + L" " + d->docTitle());
  }
};

std::wstring Joined(const std::vector<std::wstring>& events) {
  std::wstring all;
  for (const std::wstring& event : events) all += event + L"; ";
  return all;
}

TEST(DocumentManager, TheWorkingDatabaseFollowsTheCurrentDrawing) {
  DocumentManager manager;
  // Constructing a manager is enough to make it the one that acDocManagerPtr returns.
  EXPECT_EQ(acDocManagerPtr(), &manager);
  EXPECT_EQ(manager.curDocument(), nullptr);
  // The references are used after further drawings are made and switched, so the manager must not
  // move its documents.
  AcApDocument& first = manager.NewDrawing();
  AcApDocument& second = manager.NewDrawing();
  EXPECT_STREQ(first.docTitle(), L"Drawing1.dxf");
  EXPECT_STREQ(second.docTitle(), L"Drawing2.dxf");
  EXPECT_NE(first.database(), second.database());
  EXPECT_EQ(manager.curDocument(), &second);
  EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), second.database());
  ASSERT_TRUE(manager.MakeCurrent(0));
  EXPECT_EQ(manager.curDocument(), &first);
  EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), first.database());
  // With two drawings the valid indexes are 0 and 1; an index past the end is refused and the
  // current drawing stays.
  EXPECT_FALSE(manager.MakeCurrent(2));
  EXPECT_EQ(manager.curDocument(), &first);
}

// Closing the current drawing makes the one before it current, or the one after it when it was the
// first. Closing another drawing leaves the current one alone. Closing the last one left brings a
// new empty drawing, whose number goes on counting: Drawing1 is followed by Drawing2.
TEST(DocumentManager, ClosingPicksTheNeighbourAndNeverLeavesNone) {
  struct Case {
    int drawings;       // opened, Drawing1 ... DrawingN; the last one is current
    int current;        // index made current before closing
    int closed;         // index closed
    std::wstring left;  // titles left, the current one starred
  };
  const Case cases[] = {
      {3, 2, 2, L"Drawing1.dxf Drawing2.dxf* "},
      {3, 0, 0, L"Drawing2.dxf* Drawing3.dxf "},
      {3, 1, 1, L"Drawing1.dxf* Drawing3.dxf "},
      {3, 0, 2, L"Drawing1.dxf* Drawing2.dxf "},
      {1, 0, 0, L"Drawing2.dxf* "},
  };
  for (const Case& test : cases) {
    DocumentManager manager;
    for (int i = 0; i < test.drawings; ++i) manager.NewDrawing();
    // NewDrawing makes its drawing current, so the row's choice has to be set after all of them
    // exist.
    ASSERT_TRUE(manager.MakeCurrent(static_cast<std::size_t>(test.current)));
    manager.CloseDrawing(manager.At(static_cast<std::size_t>(test.closed)));
    std::wstring left;
    for (std::size_t i = 0; i < manager.Count(); ++i) {
      left += std::wstring(manager.At(i).docTitle()) +
              (manager.Current() == &manager.At(i) ? L"* " : L" ");
    }
    SCOPED_TRACE(L"closing " + std::to_wstring(test.closed) + L" of " +
                 std::to_wstring(test.drawings));
    EXPECT_EQ(left, test.left);
    // The working database must follow on closing too, or it would still point into the drawing
    // just closed.
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), manager.Current()->database());
  }
}

TEST(DocumentManager, ReactorsHearOfEveryChangeInOrder) {
  // Declared outside the manager's scope, because the manager still notifies its reactors while it
  // is being destroyed.
  Recorder recorder;
  {
    DocumentManager manager;
    manager.addReactor(&recorder);
    // Adding the same reactor twice must not double its events; the expected text holds each one
    // once.
    manager.addReactor(&recorder);
    manager.NewDrawing();
    manager.NewDrawing();
    manager.MakeCurrent(0);
    // Making the current drawing current again sends nothing.
    manager.MakeCurrent(0);
    // On closing, the warning comes while the drawing is still current. The next drawing is
    // current before the name of the closed one is announced.
    manager.CloseDrawing(manager.At(0));
    EXPECT_EQ(
        Joined(recorder.events),
        L"created Drawing1.dxf; current Drawing1.dxf; "
        L"created Drawing2.dxf; leaving Drawing1.dxf; current Drawing2.dxf; "
        L"leaving Drawing2.dxf; current Drawing1.dxf; "
        L"closing Drawing1.dxf; leaving Drawing1.dxf; current Drawing2.dxf; closed Drawing1.dxf; ");
    // What is recorded after this comes from the manager's destructor alone.
    recorder.events.clear();
  }
  // The manager's end closes the drawings left, announcing each.
  EXPECT_EQ(Joined(recorder.events),
            L"closing Drawing2.dxf; leaving Drawing2.dxf; closed Drawing2.dxf; ");
  // Both global pointers are cleared, so nothing refers to the destroyed manager or its databases.
  EXPECT_EQ(acDocManagerPtr(), nullptr);
  EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
}

// Removes itself, and a second reactor, at the first notification.
class Quitter : public AcApDocManagerReactor {
 public:
  explicit Quitter(AcApDocManagerReactor* other) : m_other(other) {}
  // Both removals happen while the manager is going through its reactors. The second reactor was
  // added later and has not been called yet, so it must miss even this first notification.
  void documentCreated(AcApDocument*) override {
    ++calls;
    acDocManagerPtr()->removeReactor(this);
    acDocManagerPtr()->removeReactor(m_other);
  }
  int calls = 0;

 private:
  AcApDocManagerReactor* m_other;
};

TEST(DocumentManager, AReactorMayRemoveReactorsWhileCalled) {
  DocumentManager manager;
  Recorder later;
  Quitter quitter(&later);
  manager.addReactor(&quitter);
  manager.addReactor(&later);
  manager.NewDrawing();
  manager.NewDrawing();
  // Two drawings were made, but the reactor was gone after the first.
  EXPECT_EQ(quitter.calls, 1);
  EXPECT_TRUE(later.events.empty()) << Joined(later.events);
}

// The default of 1 is how the test below recognises a record nobody has written to.
struct Settings {
  int decimals = 1;
};

TEST(AcApDataManager, KeepsOneRecordPerDrawingAndDropsItOnClose) {
  DocumentManager manager;
  AcApDataManager<Settings> data;
  AcApDocument& first = manager.NewDrawing();
  // Without an argument docData takes the record of the current drawing, which is the one just
  // made.
  data.docData().decimals = 3;
  AcApDocument& second = manager.NewDrawing();
  EXPECT_EQ(data.docData().decimals, 1);
  data.docData().decimals = 5;
  manager.MakeCurrent(0);
  EXPECT_EQ(data.docData().decimals, 3);
  EXPECT_EQ(data.docData(&second).decimals, 5);

  // CloseDrawing takes the manager's own Document type, while the variable was declared with the
  // base type.
  manager.CloseDrawing(static_cast<cad::docs::Document&>(first));
  // A new document may get the address of the closed one. Were the old record still kept for that
  // address, this would read 3 and not the default 1.
  AcApDocument& third = manager.NewDrawing();
  EXPECT_EQ(data.docData(&third).decimals, 1);
  EXPECT_EQ(data.docData(&second).decimals, 5);
}

TEST(Document, ModifiedStateFollowsMarksAndSaving) {
  DocumentManager manager;
  cad::docs::Document& document = manager.NewDrawing();
  EXPECT_FALSE(document.IsModified());
  EXPECT_TRUE(document.Path().empty());
  // Until the first save there is no path, so fileName falls back to the title.
  EXPECT_STREQ(document.fileName(), L"Drawing1.dxf");
  document.MarkModified();
  EXPECT_TRUE(document.IsModified());
  document.MarkSaved(L"/some/folder/plan.dxf");
  EXPECT_FALSE(document.IsModified());
  // The title is the last part of the saved path.
  EXPECT_STREQ(document.docTitle(), L"plan.dxf");
  EXPECT_STREQ(document.fileName(), L"/some/folder/plan.dxf");

  // A change to the drawing itself counts too, until the next save.
  ASSERT_EQ(document.database()->setTextsize(7.5), Acad::eOk);
  EXPECT_TRUE(document.IsModified());
  // Saving clears changes made in the database as well as those marked on the document.
  document.MarkSaved(L"/some/folder/plan2.dxf");
  EXPECT_FALSE(document.IsModified());
  // Reading is no change.
  AcDbBlockTable* table = nullptr;
  ASSERT_EQ(document.database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
  table->close();
  EXPECT_FALSE(document.IsModified());
}

TEST(DocumentManager, OpeningWithoutAReaderFailsWithAMessage) {
  DocumentManager manager;
  manager.NewDrawing();
  // This manager has not been given a reader, so opening must return null with a message and add
  // no document.
  std::string error;
  EXPECT_EQ(manager.OpenDrawing(L"plan.dxf", error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(manager.Count(), 1u);
}

}  // namespace
