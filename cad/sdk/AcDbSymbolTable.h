// Symbol tables and their records: blocks (with model and paper space), layers, text styles.
// Implemented in cad/db (library cad_db).
//
// Names are looked up without regard to case (ASCII letters), as CAD hosts do; a record
// keeps the name as it was given. Erased records are not found by name.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "cad/sdk/AcDbEntity.h"
#include "cad/sdk/AcDbObject.h"

inline constexpr const ACHAR* ACDB_MODEL_SPACE = L"*Model_Space";
inline constexpr const ACHAR* ACDB_PAPER_SPACE = L"*Paper_Space";

class AcDbSymbolTableRecord : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord)
  ~AcDbSymbolTableRecord() override;

  // The name, valid while the record is open and its name unchanged.
  Acad::ErrorStatus getName(const ACHAR*& pName) const;
  const std::wstring& name() const { return m_name; }
  // An empty name, one with any of <>/\":;?*|,=` or one another record of the table has
  // is eInvalidInput (eDuplicateKey for the duplicate). Renaming the special records of
  // a table (model and paper space, layer "0") is eInvalidInput.
  Acad::ErrorStatus setName(const ACHAR* pName);

 protected:
  AcDbSymbolTableRecord() = default;
  AcDbSymbolTableRecord(const AcDbSymbolTableRecord& other) = default;

 private:
  std::wstring m_name;
};

class AcDbSymbolTableIterator;

class AcDbSymbolTable : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbSymbolTable)
  ~AcDbSymbolTable() override;

  // Opens the record of that name. eKeyNotFound when there is none.
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& pRec, AcDb::OpenMode mode,
                          bool openErased = false) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& recordId, bool getErased = false) const;
  bool has(const ACHAR* name) const;
  bool has(AcDbObjectId id) const;
  // Adds a new record (in no database yet) to the table, which needs to be open for write.
  // eOk: the database owns the record, which is open for write and the caller closes it;
  // any other status: nothing changed and the caller still owns the record. The record's
  // class must fit the table (else eNotThatKindOfClass) and its
  // name must be valid and new (eInvalidInput, eDuplicateKey).
  Acad::ErrorStatus add(AcDbSymbolTableRecord* pRec);
  Acad::ErrorStatus add(AcDbObjectId& recordId, AcDbSymbolTableRecord* pRec);
  // Iterates the records in the order they were added.
  Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& pIterator, bool atBeginning = true,
                                bool skipDeleted = true) const;

  // The record ids in the order they were added, erased ones included.
  const std::vector<AcDbObjectId>& recordIds() const { return m_records; }

  // Host internals.
  virtual AcRxClass* recordClass() const = 0;
  void hostRename(AcDbSymbolTableRecord* pRec, const std::wstring& oldName);
  AcDbObjectId hostFind(const std::wstring& name) const;

 protected:
  AcDbSymbolTable() = default;
  AcDbSymbolTable(const AcDbSymbolTable& other) = default;

 private:
  friend class AcDbSymbolTableRecord;
  std::vector<AcDbObjectId> m_records;
  std::unordered_map<std::wstring, AcDbObjectId> m_byName;  // by upper-case name
};

// Walks a table's records. The table must outlive the iterator; delete it when done.
class AcDbSymbolTableIterator {
 public:
  AcDbSymbolTableIterator(const AcDbSymbolTable* table, bool atBeginning, bool skipDeleted);
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
  Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& pRec, AcDb::OpenMode mode,
                              bool openErased = false) const;

 private:
  void skip(bool forward, bool skipDeleted);
  const AcDbSymbolTable* m_table;
  std::size_t m_pos = 0;
};

class AcDbBlockTableRecordIterator;

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
 public:
  ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord)
  // Host internals: the undo copy (AcDbObject::hostCopy).
  AcDbObject* hostCopy() const override;
  // Keeps the slot's entity list (undo records list changes on their own).
  void hostTakeOver(AcDbObject& replaced) override;
  std::vector<AcDbObjectId>& hostEntityList() { return m_entities; }
  AcDbBlockTableRecord();
  ~AcDbBlockTableRecord() override;

  // Adds an entity (in no database yet) at the end of the record's drawing order; the
  // record must be open for write and in a database. eOk: the database owns the entity,
  // which is now open for write, and the caller closes it. Any other status (eAlreadyInDb,
  // eNotOpenForWrite, eNotInDatabase, eNullEntityPointer, eDuplicateHandle): nothing
  // changed and the caller still owns (and deletes) it. An entity with no layer gets layer
  // "0"; a text with no style gets the database's current text style.
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* pEntity);
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* pEntity);
  // Iterates the entities in drawing order.
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& pIterator, bool atBeginning = true,
                                bool skipDeleted = true) const;

  AcGePoint3d origin() const { return m_origin; }
  Acad::ErrorStatus setOrigin(const AcGePoint3d& origin);
  // True for model space and paper space.
  bool isLayout() const;

  // The entity ids in drawing order, erased ones included (test isErased()). Cheap: no
  // copy, nothing opened. An append to this record invalidates the reference; iterate by
  // index (or with newIterator) when the loop appends.
  const std::vector<AcDbObjectId>& entityIds() const { return m_entities; }
  // Moves entities of other block records of this database to the end of this record's
  // drawing order, keeping their ids, handles and file records (as -BLOCK does). Needs
  // this record open for write. All or nothing: eNullObjectId, eWrongDatabase,
  // eNotThatKindOfClass (not an entity), eWasErased, eInvalidInput (already here, or
  // listed twice), eSelfReference (a reference to this block) leave everything as it was.
  Acad::ErrorStatus assumeOwnershipOf(const std::vector<AcDbObjectId>& entitiesToMove);
  // Moves an entity of this record to another place in the drawing order (before the
  // entity at index; index entityIds().size() puts it last). eKeyNotFound when it is not
  // this record's; eInvalidIndex past the end. Needs the record open for write.
  Acad::ErrorStatus moveInDrawOrder(AcDbObjectId id, std::size_t index);

 private:
  std::vector<AcDbObjectId> m_entities;
  AcGePoint3d m_origin;

 protected:
  AcDbBlockTableRecord(const AcDbBlockTableRecord& other);
};

// Walks a block record's entities in drawing order. The record must outlive it.
class AcDbBlockTableRecordIterator {
 public:
  AcDbBlockTableRecordIterator(const AcDbBlockTableRecord* record, bool atBeginning,
                               bool skipDeleted);
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
  Acad::ErrorStatus getEntity(AcDbEntity*& pEntity, AcDb::OpenMode mode,
                              bool openErased = false) const;

 private:
  void skip(bool forward, bool skipDeleted);
  const AcDbBlockTableRecord* m_record;
  std::size_t m_pos = 0;
};

class AcDbBlockTable : public AcDbSymbolTable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbBlockTable)
  // Host internals: the undo copy (AcDbObject::hostCopy).
  AcDbObject* hostCopy() const override;
  AcDbBlockTable();
  ~AcDbBlockTable() override;
  using AcDbSymbolTable::getAt;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbBlockTableRecord*& pRec, AcDb::OpenMode mode,
                          bool openErased = false) const;
  AcRxClass* recordClass() const override;

 protected:
  AcDbBlockTable(const AcDbBlockTable& other) = default;
};

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord)
  // Host internals: the undo copy (AcDbObject::hostCopy).
  AcDbObject* hostCopy() const override;
  AcDbLayerTableRecord();
  ~AcDbLayerTableRecord() override;

  bool isLocked() const { return m_locked; }
  Acad::ErrorStatus setIsLocked(bool locked);
  bool isFrozen() const { return m_frozen; }
  Acad::ErrorStatus setIsFrozen(bool frozen);
  bool isOff() const { return m_off; }
  Acad::ErrorStatus setIsOff(bool off);
  bool isPlottable() const { return m_plottable; }
  Acad::ErrorStatus setIsPlottable(bool plottable);
  // 1 to 255.
  Adesk::UInt16 colorIndex() const { return m_colorIndex; }
  Acad::ErrorStatus setColorIndex(Adesk::UInt16 color);
  const ACHAR* linetype() const { return m_linetype.c_str(); }
  Acad::ErrorStatus setLinetype(const ACHAR* name);
  AcDb::LineWeight lineWeight() const { return static_cast<AcDb::LineWeight>(m_lineWeight); }
  Acad::ErrorStatus setLineWeight(AcDb::LineWeight weight);

 private:
  std::wstring m_linetype = L"Continuous";
  Adesk::UInt16 m_colorIndex = 7;
  Adesk::Int16 m_lineWeight = -3;
  bool m_locked = false;
  bool m_frozen = false;
  bool m_off = false;
  bool m_plottable = true;

 protected:
  AcDbLayerTableRecord(const AcDbLayerTableRecord& other) = default;
};

class AcDbLayerTable : public AcDbSymbolTable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayerTable)
  // Host internals: the undo copy (AcDbObject::hostCopy).
  AcDbObject* hostCopy() const override;
  AcDbLayerTable();
  ~AcDbLayerTable() override;
  using AcDbSymbolTable::getAt;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbLayerTableRecord*& pRec, AcDb::OpenMode mode,
                          bool openErased = false) const;
  AcRxClass* recordClass() const override;

 protected:
  AcDbLayerTable(const AcDbLayerTable& other) = default;
};

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
 public:
  ACRX_DECLARE_MEMBERS(AcDbTextStyleTableRecord)
  // Host internals: the undo copy (AcDbObject::hostCopy).
  AcDbObject* hostCopy() const override;
  AcDbTextStyleTableRecord();
  ~AcDbTextStyleTableRecord() override;

  // The font file ("txt", "simplex.shx", "arial.ttf") and the big font file for CJK.
  const ACHAR* fileName() const { return m_fileName.c_str(); }
  Acad::ErrorStatus setFileName(const ACHAR* name);
  const ACHAR* bigFontFileName() const { return m_bigFontFileName.c_str(); }
  Acad::ErrorStatus setBigFontFileName(const ACHAR* name);
  // The fixed height (0: the height is asked for each text).
  double textSize() const { return m_textSize; }
  Acad::ErrorStatus setTextSize(double size);
  double xScale() const { return m_xScale; }
  Acad::ErrorStatus setXScale(double scale);
  double obliquingAngle() const { return m_oblique; }
  Acad::ErrorStatus setObliquingAngle(double angle);

 private:
  std::wstring m_fileName = L"txt";
  std::wstring m_bigFontFileName;
  double m_textSize = 0.0;
  double m_xScale = 1.0;
  double m_oblique = 0.0;

 protected:
  AcDbTextStyleTableRecord(const AcDbTextStyleTableRecord& other) = default;
};

class AcDbTextStyleTable : public AcDbSymbolTable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbTextStyleTable)
  // Host internals: the undo copy (AcDbObject::hostCopy).
  AcDbObject* hostCopy() const override;
  AcDbTextStyleTable();
  ~AcDbTextStyleTable() override;
  using AcDbSymbolTable::getAt;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbTextStyleTableRecord*& pRec, AcDb::OpenMode mode,
                          bool openErased = false) const;
  AcRxClass* recordClass() const override;

 protected:
  AcDbTextStyleTable(const AcDbTextStyleTable& other) = default;
};
