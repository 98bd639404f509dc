// The host's open drawings: the document manager behind acDocManagerPtr(), its reactors,
// the current drawing and the working database that follows it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/sdk/AcAp.h"
#include "cad/sdk/AcDb.h"

namespace cad::docs {

// What the file layer keeps for a drawing while it is open (its lock on the file, how the
// file looked when read or last saved); it goes with the drawing.
class DocumentFileState {
 public:
  virtual ~DocumentFileState() = default;
};

// One open drawing and its database.
class Document final : public AcApDocument {
 public:
  // path: the file the drawing was read from, or empty for a new drawing, which is then
  // named title.
  Document(std::unique_ptr<AcDbDatabase> database, std::wstring path, std::wstring title);
  ~Document() override;

  AcDbDatabase* database() const override { return m_database.get(); }
  const ACHAR* fileName() const override;
  const ACHAR* docTitle() const override { return m_title.c_str(); }

  // The file the drawing was read from or last saved to; empty for a drawing never saved.
  const std::wstring& Path() const { return m_path; }

  // Whether the drawing changed since it was created, read or saved: its database's
  // change count moved, or MarkModified was called. The file layer calls MarkSaved after
  // writing it (the path becomes the drawing's file).
  bool IsModified() const;
  void MarkModified() { m_forcedModified = true; }
  void MarkSaved(const std::wstring& path);

  DocumentFileState* FileState() const { return m_fileState.get(); }
  void SetFileState(std::unique_ptr<DocumentFileState> state) { m_fileState = std::move(state); }
  // The database, which the document no longer holds.
  std::unique_ptr<AcDbDatabase> TakeDatabase() { return std::move(m_database); }

 private:
  std::unique_ptr<AcDbDatabase> m_database;
  std::unique_ptr<DocumentFileState> m_fileState;
  std::wstring m_path;
  std::wstring m_title;
  Adesk::UInt64 m_savedChangeCount;
  bool m_forcedModified = false;
};

// Reads a drawing from a file: the database, or null with a message (UTF-8) that says why.
using DrawingReader =
    std::function<std::unique_ptr<AcDbDatabase>(const std::wstring& path, std::string& error)>;

class DocumentManager final : public AcApDocManager {
 public:
  // Becomes the process's document manager (acDocManagerPtr); there is at most one at a
  // time. It starts without drawings; the host opens or creates the first one at once.
  DocumentManager();
  // Closes every drawing (each announced to the reactors) and stops being the manager.
  ~DocumentManager() override;
  DocumentManager(const DocumentManager&) = delete;
  DocumentManager& operator=(const DocumentManager&) = delete;

  AcApDocument* curDocument() const override;
  AcApDocument* mdiActiveDocument() const override { return curDocument(); }
  int documentCount() const override { return static_cast<int>(m_documents.size()); }
  void addReactor(AcApDocManagerReactor* reactor) override;
  void removeReactor(AcApDocManagerReactor* reactor) override;

  // A new empty drawing named DrawingN.dxf (N counting up from 1 over the run); it becomes
  // current.
  Document& NewDrawing();
  // Adds a drawing read from path; it becomes current.
  Document& AddDrawing(std::unique_ptr<AcDbDatabase> database, const std::wstring& path);
  // Reads the file through the installed reader (SetDrawingReader) and adds it: null and a message
  // when there is no reader or the file cannot be read.
  Document* OpenDrawing(const std::wstring& path, std::string& error);
  // Announces the drawing's closing, then closes it. The drawing before it (or the next,
  // when it was the first) becomes current if it was; closing the only drawing creates a
  // new empty one first.
  void CloseDrawing(Document& document);
  // Closes every drawing, newest first, each announced; none is left (the host's end).
  void CloseAll();
  // CloseAll as the process ends: the databases' memory is left to the system, which takes
  // a big drawing back at once where freeing it object by object would take seconds.
  void CloseAllAtExit();
  // Makes the drawing at index current; false for an index out of range.
  bool MakeCurrent(std::size_t index);

  std::size_t Count() const { return m_documents.size(); }
  Document& At(std::size_t index) const { return *m_documents.at(index); }
  Document* Current() const { return m_current; }
  // The index of an open drawing; Count() for one that is not open.
  std::size_t IndexOf(const AcApDocument* document) const;

 private:
  void Close(bool leaveToExit);
  Document& Add(std::unique_ptr<Document> document);
  void SetCurrent(Document* document);
  template <class Call>
  void Notify(Call call);

  std::vector<std::unique_ptr<Document>> m_documents;
  std::vector<AcApDocManagerReactor*> m_reactors;
  Document* m_current = nullptr;
  int m_nextDrawingNumber = 1;
};

// The file layer's reader, used by every document manager's OpenDrawing. The file layer
// installs it when its library is loaded (a static object of its own).
void SetDrawingReader(DrawingReader reader);
bool HasDrawingReader();
// Asked, after the reader read path, for the state the new drawing keeps of its file.
using FileStateSource = std::function<std::unique_ptr<DocumentFileState>(const std::wstring& path)>;
void SetFileStateSource(FileStateSource source);

// The process's document manager; null when there is none.
DocumentManager* Manager();

}  // namespace cad::docs
