// Undo and redo of a drawing's database, one step per command.
//
// While a step is open (BeginUndoStep .. EndUndoStep, which the command line wraps around
// every outermost command), each database that existed when it opened records, in order:
// - the state of an object before the first change of the step (the first open for write
//   keeps a copy of it; internal changes of the host note the object the same way),
// - the objects appended,
// - a block record's entity list before it is reordered other than by an append, and an
//   entity's owner before it moves to another block record,
// - the header values when the step opened.
// The memory a step keeps is a copy of each changed object (a block record without its
// entity list) and a few words per appended object. A text is kept more compactly: a
// scratch copy taken when an open for write begins is compared with the text when it
// closes, and when only the string, the position and alignment point or the modified
// flag changed, only their old values are kept (the scratch is used again), one such
// record per open; otherwise the scratch becomes the text's copy. A step that changed
// nothing is dropped; a step that changed something clears the redo list. Objects copied
// but not changed are dropped at the end of the step.
//
// Undoing a step puts the copies back into their slots (object ids, handles and the
// file layer's records stay), exchanges the compact records' values with the texts'
// own, takes the appended objects out (their handles are free again and the handle seed
// goes back), and restores the entity lists and the header. Redoing does the reverse.
// Neither may run while any object of the database is open.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cad/sdk/AcDbDatabase.h"

class AcDbStub;
class AcDbText;

namespace cad::db {

// Opens a step on every database. Steps do not nest: a call while one is open is counted
// and only the outermost pair opens and ends it.
void BeginUndoStep();
// Ends the step: each database that changed keeps it under name (the command's name).
void EndUndoStep(const std::wstring& name);

// Inside its scope nothing is recorded (the file layer's own bookkeeping, undo itself).
class UndoPause {
 public:
  UndoPause();
  ~UndoPause();
  UndoPause(const UndoPause&) = delete;
  UndoPause& operator=(const UndoPause&) = delete;
};

class UndoLog {
 public:
  explicit UndoLog(AcDbDatabase& db);
  ~UndoLog();
  UndoLog(const UndoLog&) = delete;
  UndoLog& operator=(const UndoLog&) = delete;

  // Recording, called by the database library before the change it names.
  void BeforeWrite(AcDbStub* stub);
  // An object whose record waits for its close (hostUndoPending) is closing.
  void AfterWrite(AcDbStub* stub);
  void Appended(AcDbStub* stub);
  void BeforeEntityList(AcDbStub* record);
  // An entity is about to move to another block record (its owner).
  void BeforeOwnerChange(AcDbStub* stub);
  bool Recording() const;

  std::size_t UndoCount() const;
  std::size_t RedoCount() const;
  // Undoes up to count steps, the last first; returns their names in that order. The
  // steps undone form one group for Redo.
  std::vector<std::wstring> Undo(std::size_t count);
  // Redoes the group of steps the last Undo took back (nothing when a change came
  // since); returns their names in the order redone.
  std::vector<std::wstring> Redo();

 private:
  friend void BeginUndoStep();
  friend void EndUndoStep(const std::wstring& name);
  struct Header;
  struct Entry;
  struct Step;
  struct Pending;

  Header ReadHeader() const;
  void WriteHeader(const Header& header, const Header& expectedNow);
  void Open();
  void Commit(const std::wstring& name);
  void Apply(Step& step, Entry& entry, bool undo);
  void Swap(Step& step, Entry& entry);
  void SwapText(Step& step, Entry& entry);
  // Completes the record of pending.
  void Finish(Pending& pending);
  void RemoveFromOwner(AcDbStub* stub, AcDbObject* object);

  AcDbDatabase& m_db;
  std::unique_ptr<Step> m_open;
  std::vector<std::unique_ptr<Step>> m_undo;
  std::vector<std::unique_ptr<Step>> m_redo;
  std::vector<std::size_t> m_redoGroups;  // sizes of the groups in m_redo, the last at the back
  std::vector<Pending> m_pending;         // texts open for write whose records wait for the close
  std::vector<std::unique_ptr<AcDbText>> m_scratch;  // copies free for the next open
};

}  // namespace cad::db
