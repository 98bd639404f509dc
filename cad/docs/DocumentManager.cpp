/*
 * Keeps the list of open drawings and announces each change to it, or to the current drawing, to
 * the registered reactors. Creating and opening both end in Add, which stores the document,
 * announces it and makes it current. SetCurrent is where the current drawing changes, so the
 * host's working database moves with it. The reader and file state source are process-wide, and
 * OpenDrawing calls them when they are installed.
 */
#include "cad/docs/DocumentManager.h"

#include <algorithm>
#include <filesystem>

namespace cad::docs {
namespace {

DocumentManager* g_manager = nullptr;

// Allocated on the heap and not deleted, so no destructor at exit takes away the list that keeps
// the databases reachable.
std::vector<AcDbDatabase*>& LeftToExit() {
  static auto* left = new std::vector<AcDbDatabase*>();
  return *left;
}

// A local static is constructed on first use, so another library's static object can install a
// reader before this file's own globals are initialised.
DrawingReader& Reader() {
  static DrawingReader reader;
  return reader;
}

FileStateSource& StateSource() {
  static FileStateSource source;
  return source;
}

// A path ending in a separator has no file name and is returned whole: "a/b.dxf" gives "b.dxf",
// "a/" gives "a/".
std::wstring TitleOf(const std::wstring& path) {
  const std::wstring name = std::filesystem::path(path).filename().wstring();
  return name.empty() ? path : name;
}

}  // namespace

// The change count is read through m_database, which is declared and so initialised first; the
// parameter has been moved from by then. The database must not be null.
Document::Document(std::unique_ptr<AcDbDatabase> database, std::wstring path, std::wstring title)
    : m_database(std::move(database)),
      m_path(std::move(path)),
      m_title(std::move(title)),
      m_savedChangeCount(m_database->changeCount()) {}

Document::~Document() = default;

const ACHAR* Document::fileName() const {
  return m_path.empty() ? m_title.c_str() : m_path.c_str();
}

bool Document::IsModified() const {
  return m_forcedModified || m_database->changeCount() != m_savedChangeCount;
}

void Document::MarkSaved(const std::wstring& path) {
  m_path = path;
  m_title = TitleOf(path);
  m_savedChangeCount = m_database->changeCount();
  m_forcedModified = false;
}

DocumentManager::DocumentManager() { g_manager = this; }

DocumentManager::~DocumentManager() {
  // Runs while g_manager is still set, so reactors told of the closings can still reach the
  // manager.
  CloseAll();
  if (g_manager == this) g_manager = nullptr;
}

void DocumentManager::CloseAll() { Close(false); }

void DocumentManager::CloseAllAtExit() { Close(true); }

void DocumentManager::Close(bool leaveToExit) {
  while (!m_documents.empty()) {
    Document* last = m_documents.back().get();
    Notify([last](AcApDocManagerReactor* reactor) { reactor->documentToBeDestroyed(last); });
    // A copy, because fileName() points into strings that die with the document before
    // documentDestroyed is sent.
    const std::wstring name = last->fileName();
    // Must come before the document is destroyed: it passes the document to the reactors once more
    // and clears the working database.
    if (m_current == last) SetCurrent(nullptr);
    // Still reachable, so that leak checkers do not count it as lost.
    if (leaveToExit) LeftToExit().push_back(last->TakeDatabase().release());
    m_documents.pop_back();
    Notify([&name](AcApDocManagerReactor* reactor) { reactor->documentDestroyed(name.c_str()); });
  }
}

AcApDocument* DocumentManager::curDocument() const { return m_current; }

void DocumentManager::addReactor(AcApDocManagerReactor* reactor) {
  if (reactor != nullptr &&
      std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end()) {
    m_reactors.push_back(reactor);
  }
}

void DocumentManager::removeReactor(AcApDocManagerReactor* reactor) {
  std::erase(m_reactors, reactor);
}

template <class Call>
void DocumentManager::Notify(Call call) {
  // A reactor may add or remove reactors while it is called: walk a copy, and skip any
  // that has been removed meanwhile.
  const std::vector<AcApDocManagerReactor*> reactors = m_reactors;
  // A reactor added during the walk is not in the copy and first hears the next event.
  for (AcApDocManagerReactor* reactor : reactors) {
    if (std::find(m_reactors.begin(), m_reactors.end(), reactor) != m_reactors.end()) call(reactor);
  }
}

Document& DocumentManager::NewDrawing() {
  // Numbers are not reused: with Drawing1 and Drawing2 closed, the next is still Drawing3.
  const std::wstring title = L"Drawing" + std::to_wstring(m_nextDrawingNumber++) + L".dxf";
  return Add(std::make_unique<Document>(std::make_unique<AcDbDatabase>(), L"", title));
}

Document& DocumentManager::AddDrawing(std::unique_ptr<AcDbDatabase> database,
                                      const std::wstring& path) {
  return Add(std::make_unique<Document>(std::move(database), path, TitleOf(path)));
}

Document* DocumentManager::OpenDrawing(const std::wstring& path, std::string& error) {
  if (!Reader()) {
    error = "this host has no drawing reader";
    return nullptr;
  }
  std::unique_ptr<AcDbDatabase> database = Reader()(path, error);
  if (database == nullptr) return nullptr;
  std::unique_ptr<DocumentFileState> state = StateSource() ? StateSource()(path) : nullptr;
  Document& added = AddDrawing(std::move(database), path);
  // Attached after AddDrawing has notified the reactors, so FileState() is still null during
  // documentCreated and documentActivated.
  added.SetFileState(std::move(state));
  return &added;
}

Document& DocumentManager::Add(std::unique_ptr<Document> document) {
  // The reference outlives the move, since only the owning pointer changes hands and the document
  // stays where it is.
  Document& added = *document;
  m_documents.push_back(std::move(document));
  Notify([&added](AcApDocManagerReactor* reactor) { reactor->documentCreated(&added); });
  SetCurrent(&added);
  return added;
}

void DocumentManager::CloseDrawing(Document& document) {
  const std::size_t index = IndexOf(&document);
  if (index == m_documents.size()) return;
  // The replacement becomes current here, so the branch below that picks a neighbour is normally
  // skipped for the only drawing.
  if (m_documents.size() == 1) NewDrawing();
  Notify(
      [&document](AcApDocManagerReactor* reactor) { reactor->documentToBeDestroyed(&document); });
  if (m_current == &document) {
    // Of three drawings, closing index 2 picks 1, and closing index 0 also picks 1.
    const std::size_t neighbour = index > 0 ? index - 1 : 1;
    SetCurrent(m_documents.at(neighbour).get());
  }
  const std::wstring name = document.fileName();
  m_documents.erase(m_documents.begin() + static_cast<std::ptrdiff_t>(IndexOf(&document)));
  Notify([&name](AcApDocManagerReactor* reactor) { reactor->documentDestroyed(name.c_str()); });
}

bool DocumentManager::MakeCurrent(std::size_t index) {
  if (index >= m_documents.size()) return false;
  SetCurrent(m_documents[index].get());
  return true;
}

// Compares addresses without dereferencing the argument; when nothing matches, end minus begin
// gives Count().
std::size_t DocumentManager::IndexOf(const AcApDocument* document) const {
  const auto found = std::find_if(m_documents.begin(), m_documents.end(),
                                  [document](const auto& open) { return open.get() == document; });
  return static_cast<std::size_t>(found - m_documents.begin());
}

// The leaving drawing is announced while it is still current; the pointer and working database
// then switch before the new one is announced, so reactors see both already in place. Setting the
// same drawing again sends nothing.
void DocumentManager::SetCurrent(Document* document) {
  if (document == m_current) return;
  if (m_current != nullptr) {
    Document* leaving = m_current;
    Notify(
        [leaving](AcApDocManagerReactor* reactor) { reactor->documentToBeDeactivated(leaving); });
  }
  m_current = document;
  acdbHostApplicationServices()->setWorkingDatabase(document != nullptr ? document->database()
                                                                        : nullptr);
  if (document != nullptr) {
    Notify([document](AcApDocManagerReactor* reactor) {
      reactor->documentBecameCurrent(document);
      reactor->documentActivated(document);
    });
  }
}

DocumentManager* Manager() { return g_manager; }

// Replaces the previous reader; an empty one makes HasDrawingReader() false and OpenDrawing fail
// with its message.
void SetDrawingReader(DrawingReader reader) { Reader() = std::move(reader); }

bool HasDrawingReader() { return static_cast<bool>(Reader()); }

void SetFileStateSource(FileStateSource source) { StateSource() = std::move(source); }

}  // namespace cad::docs

AcApDocManager* acDocManagerPtr() { return cad::docs::Manager(); }
