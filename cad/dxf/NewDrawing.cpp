/*
 * Writes the text of an empty R2018 drawing from a database's tables and settings, parses it as a
 * file's text would be and hangs the result on the database. Skeleton appends groups to one string
 * in section order, numbering what the database lacks from a counter that starts at its seed. The
 * order matters: BlockRecords takes the layout handles that Objects writes out, and the seed is
 * stored and patched into the header last. AttachNewDrawing then finds where each ordinary block
 * ends, drops the parsed objects and notes the records and header values before handing the
 * attachment over.
 */
#include "cad/dxf/NewDrawing.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace cad::dxf {

namespace {

// The frame of an R2018 drawing for a database no file was read into: header, the
// tables a CAD program expects (with the database's text styles and block records), a
// BLOCK and ENDBLK for every block record, an empty ENTITIES section and the root
// dictionaries with the model and paper space layouts. Layers and entities are laid
// over it by the writer, as over any file. Objects the database does not hold take
// handles from its seed.
class Skeleton {
 public:
  explicit Skeleton(AcDbDatabase& db) : m_db(db) {}

  std::string Build() {
    Header();
    Section("TABLES");
    Tables();
    Styles();
    MoreTables();
    // One list serves both BlockRecords and Blocks, so the records and the BLOCK objects come in
    // the same order.
    const std::vector<AcDbObjectId> blocks = RecordIds(m_db.blockTableId());
    BlockRecords(blocks);
    EndSection();
    Blocks(blocks);
    Section("ENTITIES");
    EndSection();
    Objects();
    Put(0, "EOF");

    // Every handle is taken now: the seed goes past them.
    m_db.setHandseed(m_next);
    // Must match what Put makes of the variable: its name, then code 5 padded to three columns.
    // The single character replaced after it is the "0" Header wrote as a placeholder; the handle
    // may be longer, which shifts the rest of the text but disturbs nothing, as no offsets into it
    // are kept.
    const std::string seed = "$HANDSEED\n  5\n";
    std::size_t at = m_out.find(seed);
    m_out.replace(at + seed.size(), 1, HandleText(m_db.handseed()));
    return m_out;
  }

 private:
  void Header() {
    Section("HEADER");
    Variable("$ACADVER", 1, "AC1032");
    Variable("$DWGCODEPAGE", 3, kNewDrawingCodePage);
    Variable("$CLAYER", 8, Text(RecordName(m_db.clayer())));
    Variable("$TEXTSTYLE", 7, Text(RecordName(m_db.textstyle())));
    Variable("$TEXTSIZE", 40, FormatReal(m_db.textsize()));
    Variable("$TILEMODE", 70, m_db.tilemode() ? "1" : "0");
    Variable("$HANDSEED", 5, "0");  // set once every handle is taken, below
    EndSection();
    Section("CLASSES");
    EndSection();
  }

  // The tables before the STYLE table.
  void Tables() {
    // The view is 100 high with an aspect ratio of 1.5, so 150 wide, centred on 0,0; its corners
    // 0,0 and 1,1 fill the whole screen. The handle text Table returns becomes the owner of the
    // record.
    std::string vport = Table("VPORT", New(), 1);
    Record("VPORT", New(), vport, "AcDbViewportTableRecord");
    Put(2, "*Active");
    Put(70, "0");
    Put(10, "0.0");
    Put(20, "0.0");
    Put(11, "1.0");
    Put(21, "1.0");
    Put(12, "0.0");
    Put(22, "0.0");
    Put(40, "100.0");
    Put(41, "1.5");
    Put(0, "ENDTAB");
    // The count 3 has to agree with the names in the loop below.
    std::string ltype = Table("LTYPE", New(), 3);
    for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
      Record("LTYPE", New(), ltype, "AcDbLinetypeTableRecord");
      Put(2, name);
      Put(70, "0");
      // Compared as a string_view because == on two char pointers would compare addresses, not
      // letters.
      Put(3, std::string_view(name) == "Continuous" ? "Solid line" : "");
      Put(72, "65");
      Put(73, "0");
      Put(40, "0.0");
    }
    Put(0, "ENDTAB");
    // The table keeps the database's own handle instead of a new one; its count is 0 as no layer
    // record is written here.
    Table("LAYER", m_db.layerTableId().handle(), 0);
    Put(0, "ENDTAB");
  }

  void Styles() {
    std::vector<AcDbObjectId> styles = RecordIds(m_db.textStyleTableId());
    std::string style = Table("STYLE", m_db.textStyleTableId().handle(), styles.size());
    for (AcDbObjectId id : styles) {
      AcDbTextStyleTableRecord* record = nullptr;
      if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) continue;
      Record("STYLE", record->handle(), style, "AcDbTextStyleTableRecord");
      Put(2, Text(record->name()));
      Put(70, "0");
      Put(40, FormatReal(record->textSize()));
      Put(41, FormatReal(record->xScale()));
      // Angles are radians in the record and degrees in the file: about 0.2618 divided by kDegree
      // gives 15.
      Put(50, FormatReal(record->obliquingAngle() / kDegree));
      Put(71, "0");
      // Group 42 is the height last used, taken from the database and so the same for every style,
      // while 40 above is the style's own height.
      Put(42, FormatReal(m_db.textsize()));
      Put(3, Text(record->fileName()));
      Put(4, Text(record->bigFontFileName()));
      record->close();
    }
    Put(0, "ENDTAB");
  }

  // The tables between the STYLE and BLOCK_RECORD tables.
  void MoreTables() {
    Table("VIEW", New(), 0);
    Put(0, "ENDTAB");
    Table("UCS", New(), 0);
    Put(0, "ENDTAB");
    std::string appid = Table("APPID", New(), 1);
    Record("APPID", New(), appid, "AcDbRegAppTableRecord");
    Put(2, "ACAD");
    Put(70, "0");
    Put(0, "ENDTAB");
    std::string dimstyle = Table("DIMSTYLE", New(), 1);
    Put(100, "AcDbDimStyleTable");
    Put(71, "0");
    // Spelled out by hand because a DIMSTYLE record carries its handle in group 105, where Record
    // would write 5.
    Put(0, "DIMSTYLE");
    Put(105, HandleText(New()));
    Put(330, dimstyle);
    Put(100, "AcDbSymbolTableRecord");
    Put(100, "AcDbDimStyleTableRecord");
    Put(2, "Standard");
    Put(70, "0");
    Put(0, "ENDTAB");
  }

  // The BLOCK_RECORD table; the layouts' records name their layouts, whose handles are
  // taken here.
  void BlockRecords(const std::vector<AcDbObjectId>& blocks) {
    const std::string blockTable = HandleText(BlockTableHandle());
    // Taken before the loop because the records refer to the layouts by handle, long before
    // Objects writes the LAYOUT objects themselves. Objects must therefore run after this method,
    // or it would write null handles.
    m_modelLayout = New();
    m_paperLayout = New();
    Table("BLOCK_RECORD", BlockTableHandle(), blocks.size());
    for (AcDbObjectId id : blocks) {
      Record("BLOCK_RECORD", id.handle(), blockTable, "AcDbBlockTableRecord");
      Put(2, Text(RecordName(id)));
      if (id == m_db.modelSpaceId()) Put(340, HandleText(m_modelLayout));
      if (id == m_db.paperSpaceId()) Put(340, HandleText(m_paperLayout));
    }
    Put(0, "ENDTAB");
  }

  void Blocks(const std::vector<AcDbObjectId>& blocks) {
    Section("BLOCKS");
    // Lets the templates PutBlockObject and PutBlockBegin, which know only a callable, append to
    // this text.
    auto put = [this](int code, std::string_view value) { Put(code, value); };
    for (AcDbObjectId id : blocks) {
      AcDbBlockTableRecord* record = nullptr;
      if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) continue;
      const std::string name = Text(record->name());
      const AcGePoint3d origin = record->origin();
      record->close();
      const std::string owner = HandleText(id.handle());
      const bool paper = id == m_db.paperSpaceId();
      // BLOCK and ENDBLK each take a handle of their own and share the block record as owner, so a
      // database with two blocks uses four handles here.
      PutBlockBegin(put, BlockFrame{HandleText(New()), owner, true, paper}, name, origin);
      PutBlockObject(put, BlockFrame{HandleText(New()), owner, true, paper}, "ENDBLK",
                     "AcDbBlockEnd");
    }
    EndSection();
  }

  // The root dictionaries and the layouts.
  void Objects() {
    Section("OBJECTS");
    // All three are taken first, since the root names the other two dictionaries before they are
    // written. Declarators are evaluated left to right: from a next handle of 40 hex they get 40,
    // 41 and 42.
    const AcDbHandle root = New(), groups = New(), layouts = New();
    Put(0, "DICTIONARY");
    Put(5, HandleText(root));
    Put(330, "0");
    Put(100, "AcDbDictionary");
    Put(281, "1");
    Put(3, "ACAD_GROUP");
    Put(350, HandleText(groups));
    Put(3, "ACAD_LAYOUT");
    Put(350, HandleText(layouts));
    Put(0, "DICTIONARY");
    Put(5, HandleText(groups));
    Put(330, HandleText(root));
    Put(100, "AcDbDictionary");
    Put(281, "1");
    Put(0, "DICTIONARY");
    Put(5, HandleText(layouts));
    Put(330, HandleText(root));
    Put(100, "AcDbDictionary");
    Put(281, "1");
    // The entry names and handles here have to agree with those passed to Layout below.
    Put(3, "Layout1");
    Put(350, HandleText(m_paperLayout));
    Put(3, "Model");
    Put(350, HandleText(m_modelLayout));
    Layout(m_modelLayout, layouts, "Model", 0, m_db.modelSpaceId());
    Layout(m_paperLayout, layouts, "Layout1", 1, m_db.paperSpaceId());
    EndSection();
  }

  // Hands out consecutive handles, starting at the database's seed on the first call. The database
  // learns of them only when Build stores m_next as the new seed, so nothing else may draw handles
  // from it in between.
  AcDbHandle New() {
    if (m_next.isNull()) m_next = m_db.handseed();
    AcDbHandle handle = m_next;
    m_next = AcDbHandle(m_next.value() + 1);
    return handle;
  }
  AcDbHandle BlockTableHandle() const { return m_db.blockTableId().handle(); }
  std::string Text(const std::wstring& text) const { return TextCodec(CP_UTF8).Encode(text); }
  // Appends one group as two lines, the code right-aligned in three columns: 5 becomes "  5" and
  // 100 stays "100". The value goes in unchanged, so it must hold no line break, which would throw
  // every later group out of step.
  void Put(int code, std::string_view value) {
    char line[16];
    std::snprintf(line, sizeof line, "%3d\n", code);
    m_out += line;
    m_out += value;
    m_out += '\n';
  }
  void Section(const char* name) {
    Put(0, "SECTION");
    Put(2, name);
  }
  void EndSection() { Put(0, "ENDSEC"); }
  void Variable(const char* name, int code, std::string_view value) {
    Put(9, name);
    Put(code, value);
  }
  // Opens a table and returns its handle as text, for use as the owner of its records; the caller
  // writes the records and the closing ENDTAB.
  std::string Table(const char* name, AcDbHandle handle, std::size_t entries) {
    const std::string text = HandleText(handle);
    Put(0, "TABLE");
    Put(2, name);
    Put(5, text);
    Put(330, "0");
    Put(100, "AcDbSymbolTable");
    Put(70, std::to_string(entries));
    return text;
  }
  // Writes just the part common to the records, leaving the caller to go on with the name and the
  // type's own groups.
  void Record(const char* type, AcDbHandle handle, const std::string& owner, const char* subclass) {
    Put(0, type);
    Put(5, HandleText(handle));
    Put(330, owner);
    Put(100, "AcDbSymbolTableRecord");
    Put(100, subclass);
  }
  void Layout(AcDbHandle handle, AcDbHandle owner, const char* name, int order,
              AcDbObjectId block) {
    Put(0, "LAYOUT");
    Put(5, HandleText(handle));
    Put(330, HandleText(owner));
    Put(100, "AcDbPlotSettings");
    Put(1, "");
    Put(4, "");
    Put(6, "");
    for (int code : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 140, 141}) Put(code, "0.0");
    Put(142, "1.0");
    Put(143, "1.0");
    Put(70, "688");
    Put(72, "0");
    Put(73, "0");
    Put(74, "5");
    Put(7, "");
    Put(75, "16");
    Put(147, "1.0");
    Put(148, "0.0");
    Put(149, "0.0");
    Put(100, "AcDbLayout");
    Put(1, name);
    Put(70, "1");
    Put(71, std::to_string(order));
    Put(10, "0.0");
    Put(20, "0.0");
    Put(11, "420.0");
    Put(21, "297.0");
    Put(12, "0.0");
    Put(22, "0.0");
    Put(32, "0.0");
    Put(14, "0.0");
    Put(24, "0.0");
    Put(34, "0.0");
    Put(15, "0.0");
    Put(25, "0.0");
    Put(35, "0.0");
    Put(146, "0.0");
    Put(13, "0.0");
    Put(23, "0.0");
    Put(33, "0.0");
    Put(16, "1.0");
    Put(26, "0.0");
    Put(36, "0.0");
    Put(17, "0.0");
    Put(27, "1.0");
    Put(37, "0.0");
    Put(76, "0");
    // The way back from the layout to its block record; the record's group 340 points here from
    // the other side.
    Put(330, HandleText(block.handle()));
  }
  // Collects the ids of a table's records that are not erased, in the table's order. A table that
  // cannot be opened gives an empty list, and the caller then writes it without entries.
  std::vector<AcDbObjectId> RecordIds(AcDbObjectId tableId) {
    std::vector<AcDbObjectId> ids;
    AcDbSymbolTable* table = nullptr;
    if (acdbOpenObject(table, tableId, AcDb::kForRead) != Acad::eOk) return ids;
    for (AcDbObjectId id : table->recordIds()) {
      if (!id.isErased()) ids.push_back(id);
    }
    table->close();
    return ids;
  }

  AcDbDatabase& m_db;
  // Null until the first New, afterwards the next handle to give out.
  AcDbHandle m_next;
  AcDbHandle m_modelLayout, m_paperLayout;
  std::string m_out;
};

}  // namespace

FileAttachment* AttachNewDrawing(AcDbDatabase& db, std::string* error) {
  // Build moves the database's seed forward, and that stands even if the parse below fails and
  // null is returned.
  std::string text = Skeleton(db).Build();
  std::optional<Image> image = Image::Parse(std::move(text), "new drawing", error);
  if (!image) return nullptr;
  auto attachment = std::make_unique<FileAttachment>(std::move(*image), TextCodec(CP_UTF8));
  FileAttachment& file = *attachment;
  // Both match what Skeleton writes: objects with handles and subclass markers.
  file.m_handles = true;
  file.m_markers = true;
  const Image& img = file.m_image;
  Names names(db);
  AcDbObjectId block;
  for (const Object& object : img.Objects()) {
    if (img.Type(object) == "BLOCK") {
      std::optional<std::size_t> name = Fields(img, object.first, object.end).Find(2);
      // Remembers the block until its ENDBLK turns up; a BLOCK without a name clears it, so that
      // its ENDBLK is not credited to the block before.
      block = name ? names.Block(file.m_codec.Decode(img.Value(*name))) : AcDbObjectId();
    } else if (img.Type(object) == "ENDBLK" && !block.isNull() && block != db.modelSpaceId() &&
               block != db.paperSpaceId()) {
      // The contents of an ordinary block stand before its ENDBLK. Those of model and paper space
      // belong in the ENTITIES section, so the two are left out.
      file.m_insertAt[block] = object.first;
    }
  }
  SetPlaces(file);
  // Has to wait until the loop above is done, as that walks these objects.
  file.m_image.DropObjects();
  // The frame holds every block record there is now.
  GiveRecords<AcDbBlockTable>(db, file, true);
  // The header holds the database's values already; only later changes are rewritten.
  NoteHeaderValues(file, db);
  // Taken before the move empties attachment; the database owns the object from then on.
  FileAttachment* attached = attachment.get();
  db.setFileAttachment(std::move(attachment));
  return attached;
}

}  // namespace cad::dxf
