// Documents: the document manager, its reactors, per-document data.
#pragma once

#include <map>

#include "cad/sdk/AcDb.h"
#include "cad/sdk/AdeskTypes.h"

class AcDbDatabase;

// One open drawing.
class AcApDocument {
 public:
  virtual ~AcApDocument() = default;
  // The drawing's database, owned by the document.
  virtual AcDbDatabase* database() const = 0;
  // The drawing's file path; for a drawing never saved, its name (e.g. "Drawing1.dxf").
  virtual const ACHAR* fileName() const = 0;
  // The name shown in lists: the file name without its folder.
  virtual const ACHAR* docTitle() const = 0;
};

// Notifications from the document manager. Every callback has an empty default.
class AcApDocManagerReactor {
 public:
  virtual ~AcApDocManagerReactor() = default;
  // A drawing was opened or created and is in the manager's list.
  virtual void documentCreated(AcApDocument*) {}
  // A drawing is about to close; it is still valid during the call.
  virtual void documentToBeDestroyed(AcApDocument*) {}
  // A drawing has closed; the pointer only identifies it.
  virtual void documentDestroyed(const ACHAR*) {}
  // The current drawing is about to change from this one.
  virtual void documentToBeDeactivated(AcApDocument*) {}
  // This drawing became the current one (its database is the working database).
  virtual void documentBecameCurrent(AcApDocument*) {}
  virtual void documentActivated(AcApDocument*) {}
};

// The host's open drawings. While commands run there is always at least one: closing
// the last drawing opens a new empty one in its place. Only when the host ends are
// the drawings closed for good, before the modules are unloaded.
class AcApDocManager {
 public:
  virtual ~AcApDocManager() = default;
  // The drawing commands work on; never null while commands run.
  virtual AcApDocument* curDocument() const = 0;
  virtual AcApDocument* mdiActiveDocument() const = 0;
  virtual int documentCount() const = 0;
  // Reactors are called in the order added; adding one twice has no effect, removing
  // one not added neither. A reactor may remove itself from within a callback.
  virtual void addReactor(AcApDocManagerReactor* reactor) = 0;
  virtual void removeReactor(AcApDocManagerReactor* reactor) = 0;
};

// The host's document manager, or null before the host has created it and after it has
// destroyed it.
AcApDocManager* acDocManagerPtr();
#define acDocManager (acDocManagerPtr())

// One record of T per open drawing, created with T's default value on first use and
// dropped when its drawing is about to close. Registers itself with the document
// manager for its lifetime; a module keeps it as a static object.
template <class T>
class AcApDataManager : public AcApDocManagerReactor {
 public:
  AcApDataManager() {
    if (AcApDocManager* manager = acDocManagerPtr()) manager->addReactor(this);
  }
  ~AcApDataManager() override {
    if (AcApDocManager* manager = acDocManagerPtr()) manager->removeReactor(this);
  }
  AcApDataManager(const AcApDataManager&) = delete;
  AcApDataManager& operator=(const AcApDataManager&) = delete;

  void documentToBeDestroyed(AcApDocument* pDoc) override { m_dataMap.erase(pDoc); }

  // The record of that drawing; valid until the drawing closes.
  T& docData(AcApDocument* pDoc) { return m_dataMap[pDoc]; }
  // The record of the current drawing.
  T& docData() { return docData(acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr); }

 private:
  std::map<AcApDocument*, T> m_dataMap;
};
