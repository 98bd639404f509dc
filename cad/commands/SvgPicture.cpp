/*
 * Turns the current space of a drawing into SVG text, and colour indexes into "#rrggbb".
 * DrawSvgPicture makes a Painter for one picture; its Draw builds an element for each visible
 * entity and collects the frame on the way. Block references lead to DefineBlock, which calls
 * Element again for the contents and stores each block once as a shared definition. The document
 * is put together last, because the definitions and the frame are complete only then. Drawing
 * coordinates are kept as they are except that y changes sign, so everything that writes a y or an
 * angle has to negate it.
 */
#include "cad/commands/SvgPicture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "cad/db/TextDisplay.h"
#include "cad/sdk/AcDbBlockReference.h"
#include "cad/sdk/AcDbLine.h"
#include "cad/sdk/AcDbPolyline.h"
#include "cad/sdk/AcDbSymbolTable.h"
#include "cad/sdk/AcDbText.h"
#include "cad/win/Utf8.h"

namespace cad::commands {
namespace {

constexpr double kPicturePixels = 1600;  // the longer side of the picture
constexpr const char* kMarkColor = "#1e90ff";
// Blocks nested deeper than this are drawn empty, as the host's drawing stops there.
constexpr int kMaxNesting = 32;

std::string Number(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0) return "0";  // no "-0"
  // Ten digits with sign, point and a three-digit exponent take at most 17 characters, so to_chars
  // has room to spare. It writes no terminator, which is why the string is cut at result.ptr.
  char text[32];
  // Ten significant digits: far finer than a picture shows, and no 29.999999999999996.
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
  return std::string(text, result.ptr);
}

std::string Degrees(double radians) { return Number(radians * 180.0 / std::numbers::pi); }

// Text for XML character data and attribute values: markup escaped, characters XML
// does not allow shown as U+FFFD.
std::string Escaped(std::wstring_view text) {
  // The filter works on whole characters and so has to run before the encoding. The markup is then
  // escaped byte by byte, which is sound because no byte of a multibyte UTF-8 sequence equals one
  // of these ASCII characters.
  std::wstring clean;
  for (wchar_t c : text) {
    const bool allowed = c == L'\t' || c == L'\n' || c == L'\r' || (c >= 0x20 && c < 0xD800) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    clean.push_back(allowed ? c : L'\uFFFD');
  }
  std::string out;
  for (char c : cad::win::EncodeUtf8(clean)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string HandleOf(const AcDbObject& object) {
  ACHAR text[32] = {};
  return object.handle().getIntoAsciiBuffer(text, 32) ? Escaped(text) : std::string("?");
}

// Drawing y up becomes SVG y down.
std::string Point(double x, double y) { return Number(x) + " " + Number(-y); }

// Compares x and y only. Boxes that merely touch count as meeting: 0 to 2 and 2 to 5 share the 2.
bool Meets(const AcDbExtents& a, const AcDbExtents& b) {
  return a.minPoint().x <= b.maxPoint().x && b.minPoint().x <= a.maxPoint().x &&
         a.minPoint().y <= b.maxPoint().y && b.minPoint().y <= a.maxPoint().y;
}

// Holds the state of one picture: block definitions and layer colours are worked out on first use
// and kept for later entities. The database and options are held by reference and must outlive the
// painter.
class Painter {
 public:
  Painter(AcDbDatabase& database, const SvgOptions& options)
      : m_database(database), m_options(options) {}

  std::string Draw(SvgCounts& counts) {
    AcDbExtents frame;
    std::string entities;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, m_database.currentSpaceId(), AcDb::kForRead) == Acad::eOk) {
      // The ids are copied, so the space can be closed before its entities are opened.
      const std::vector<AcDbObjectId> ids = space->entityIds();
      space->close();
      for (const AcDbObjectId& id : ids) entities += TopLevel(id, frame, counts);
    }
    // A window replaces the collected frame entirely. Entities that only partly lie in it are
    // drawn whole and cut by the edge of the view.
    if (m_options.window) frame = *m_options.window;
    return Document(frame, entities);
  }

 private:
  std::string TopLevel(const AcDbObjectId& id, AcDbExtents& frame, SvgCounts& counts) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return {};
    std::string element;
    AcDbExtents box;
    // An entity without extents is still drawn in a picture of the whole drawing, but does not
    // widen the frame or get a mark box. With a window it is left out, as there is nothing to
    // compare.
    const bool hasBox = entity->getGeomExtents(box) == Acad::eOk && !box.isEmpty();
    const bool wanted = entity->visibility() == AcDb::kVisible &&
                        (!m_options.window || (hasBox && Meets(box, *m_options.window)));
    if (wanted) {
      const bool marked = m_options.marked.count(id) > 0;
      element = Element(*entity, "#000000", marked ? " highlight" : "", 0);
      // An empty element means a type the picture does not know. Hidden entities and those outside
      // the window never get here and are not counted at all.
      if (element.empty()) {
        ++counts.others;
      } else {
        Count(*entity, counts);
        if (hasBox) {
          frame.addPoint(box.minPoint());
          frame.addPoint(box.maxPoint());
        }
        if (marked && hasBox) element += MarkBox(box);
      }
    }
    entity->close();
    return element;
  }

  // Called for top-level entities only, so the contents of blocks do not add to the totals.
  static void Count(const AcDbEntity& entity, SvgCounts& counts) {
    if (AcDbLine::cast(&entity)) ++counts.lines;
    if (AcDbText::cast(&entity)) ++counts.texts;
    if (AcDbPolyline::cast(&entity)) ++counts.polylines;
    if (AcDbBlockReference::cast(&entity)) ++counts.references;
  }

  // One entity's element; empty for a type the picture leaves out. byBlock is the colour
  // ByBlock stands for here ("currentColor" inside a block).
  std::string Element(const AcDbEntity& entity, const std::string& byBlock, const char* extraClass,
                      int depth) {
    const std::string color = ColorOf(entity, byBlock);
    const std::string common =
        "data-handle=\"" + HandleOf(entity) + "\" data-layer=\"" + Escaped(entity.layer()) + "\"";
    if (const auto* line = AcDbLine::cast(&entity)) {
      // The non-scaling stroke keeps the line one unit wide on the screen, whatever the view box
      // or an enclosing block reference does to the scale.
      return "<line class=\"LINE" + std::string(extraClass) + "\" " + common + " x1=\"" +
             Number(line->startPoint().x) + "\" y1=\"" + Number(-line->startPoint().y) +
             "\" x2=\"" + Number(line->endPoint().x) + "\" y2=\"" + Number(-line->endPoint().y) +
             "\" stroke=\"" + color +
             "\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"/>\n";
    }
    if (const auto* text = AcDbText::cast(&entity)) return Text(*text, color, common, extraClass);
    if (const auto* polyline = AcDbPolyline::cast(&entity))
      return Polyline(*polyline, color, common, extraClass);
    if (const auto* reference = AcDbBlockReference::cast(&entity)) {
      // Must run before the reference is written, since it returns the id to refer to. The extra
      // level of depth is what stops very deep nesting.
      const std::string block = DefineBlock(reference->blockTableRecord(), depth + 1);
      // For a quarter turn the matrix is "0 -1 1 0 0 0": the drawing point (1,0) goes to (0,-1) in
      // SVG, which is (0,1) in the drawing, as it should be.
      const AcGeMatrix3d m = reference->blockTransform();
      // The transform seen with y flipped on both sides.
      const std::string matrix = Number(m.entry[0][0]) + " " + Number(-m.entry[1][0]) + " " +
                                 Number(-m.entry[0][1]) + " " + Number(m.entry[1][1]) + " " +
                                 Number(m.entry[0][3]) + " " + Number(-m.entry[1][3]);
      // The color attribute is what "currentColor" inside the definition resolves to. One shared
      // definition can thus show its ByBlock parts in a different colour for each reference.
      std::string use = "<use class=\"INSERT" + std::string(extraClass) + "\" " + common +
                        " transform=\"matrix(" + matrix + ")\" color=\"" + color + "\"";
      // Without an id the element draws nothing but still carries the handle and layer, and is
      // still counted as a reference.
      if (!block.empty()) use += " href=\"#" + block + "\" xlink:href=\"#" + block + "\"";
      return use + "/>\n";
    }
    return {};
  }

  std::string Text(const AcDbText& text, const std::string& color, const std::string& common,
                   const char* extraClass) {
    const AcDb::TextHorzMode horizontal = text.horizontalMode();
    const AcDb::TextVertMode vertical = text.verticalMode();
    // Left-justified, aligned and fitted texts start at their position on the baseline. Other
    // justifications hang from the alignment point, and drop and anchor below place the text
    // around it.
    const bool fromPosition =
        text.isDefaultAlignment() || horizontal == AcDb::kTextAlign || horizontal == AcDb::kTextFit;
    const AcGePoint3d at = fromPosition ? text.position() : text.alignmentPoint();
    const double height = text.height();
    const bool fitted = horizontal == AcDb::kTextAlign || horizontal == AcDb::kTextFit;
    // How far the baseline lies below the reference point, in the text's frame.
    double drop = 0;
    // With a height of 2.5, middle gives 1.25 and top 2.5. The value becomes the y of the text,
    // which in SVG points down.
    if (horizontal == AcDb::kTextMid || vertical == AcDb::kTextVertMid) drop = height / 2;
    if (vertical == AcDb::kTextTop) drop = height;
    const char* anchor = horizontal == AcDb::kTextCenter || horizontal == AcDb::kTextMid ? "middle"
                         : horizontal == AcDb::kTextRight                                ? "end"
                                                                                         : "start";
    // SVG applies the rightmost step to the text first: width, then slant, then rotation, and the
    // move last. A different order would slant or stretch along the wrong axis. The angles are
    // negated for the flipped y, so a rotation of 90 degrees is written as -90.
    std::string transform =
        "translate(" + Point(at.x, at.y) + ") rotate(" + Degrees(-text.rotation()) + ")";
    if (text.oblique() != 0) transform += " skewX(" + Degrees(-text.oblique()) + ")";
    // A fitted text gets its width from textLength below; a scale on top would change that length.
    if (!fitted && text.widthFactor() != 1)
      transform += " scale(" + Number(text.widthFactor()) + " 1)";
    std::string element = "<text class=\"TEXT" + std::string(extraClass) + "\" " + common +
                          " transform=\"" + transform + "\" y=\"" + Number(drop) +
                          "\" font-size=\"" + Number(height) + "\" fill=\"" + color +
                          "\" text-anchor=\"" + anchor + "\"";
    if (fitted) {
      const double length = text.position().distanceTo(text.alignmentPoint());
      // When both points coincide there is no length to fit, and the text keeps its natural width.
      if (length > 0)
        element += " textLength=\"" + Number(length) + "\" lengthAdjust=\"spacingAndGlyphs\"";
    }
    // The attribute preserve keeps leading and repeated blanks, which XML viewers would otherwise
    // collapse.
    return element + " xml:space=\"preserve\">" +
           Escaped(cad::DisplayedText(text.textStringValue())) + "</text>\n";
  }

  std::string Polyline(const AcDbPolyline& polyline, const std::string& color,
                       const std::string& common, const char* extraClass) {
    const unsigned count = polyline.numVerts();
    // The code below reads the first vertex and width, so a polyline without vertices leaves here.
    // The empty group keeps it from being counted as an unknown type.
    if (count == 0)
      return "<g class=\"LWPOLYLINE" + std::string(extraClass) + "\" " + common + "/>\n";
    std::vector<AcGePoint2d> points(count);
    std::vector<double> bulges(count, 0.0);
    std::vector<std::pair<double, double>> widths(count);
    bool constant = true;
    for (unsigned i = 0; i < count; ++i) {
      polyline.getPointAt(i, points[i]);
      polyline.getBulgeAt(i, bulges[i]);
      polyline.getWidthsAt(i, widths[i].first, widths[i].second);
      // Holds only if every start and end width equals the first start width; the first vertex is
      // also checked against its own end width.
      constant =
          constant && widths[i].first == widths[0].first && widths[i].second == widths[0].first;
    }
    const std::string classes = "LWPOLYLINE" + std::string(extraClass);
    // A rebar dot: two half circles whose width reaches the centre.
    if (polyline.isClosed() && count == 2 && constant && std::abs(bulges[0]) == 1 &&
        bulges[1] == bulges[0]) {
      // Vertices (4,5) and (6,5) with width 2 give a centreline radius of 1. The stroke covers
      // everything from the centre out to 2, so a filled circle of radius 2 at (5,-5) looks the
      // same.
      const double radius = points[0].distanceTo(points[1]) / 2;
      const double width = widths[0].first;
      if (width >= 2 * radius && radius > 0) {
        const double cx = (points[0].x + points[1].x) / 2;
        const double cy = (points[0].y + points[1].y) / 2;
        return "<circle class=\"" + classes + "\" " + common + " cx=\"" + Number(cx) + "\" cy=\"" +
               Number(-cy) + "\" r=\"" + Number(radius + width / 2) + "\" fill=\"" + color +
               "\"/>\n";
      }
    }
    // A closed polyline has one more segment, from the last vertex back to the first; the modulo
    // below finds its end. An open one with a single vertex has no segments.
    const unsigned segments = polyline.isClosed() ? count : count - 1;
    auto segment = [&](unsigned i) {
      const AcGePoint2d& to = points[(i + 1) % count];
      const double bulge = bulges[i];
      // Straight segments have to leave here, as the radius formula divides by the bulge.
      if (bulge == 0 || !std::isfinite(bulge)) return " L " + Point(to.x, to.y);
      const double chord = points[i].distanceTo(to);
      // The bulge is the tangent of a quarter of the arc's angle. A chord of 2 with bulge 1 gives
      // 2 * 2 / 4 = 1, a half circle; a chord of 4 with bulge 0.5 gives 4 * 1.25 / 2 = 2.5. Above
      // 1 the arc exceeds a half circle, which sets the large-arc flag.
      const double radius = chord * (1 + bulge * bulge) / (4 * std::abs(bulge));
      // Counter-clockwise in the drawing is clockwise once y is flipped.
      return " A " + Number(radius) + " " + Number(radius) + " 0 " +
             (std::abs(bulge) > 1 ? "1" : "0") + " " + (bulge > 0 ? "0" : "1") + " " +
             Point(to.x, to.y);
    };
    // The result begins with the quote that closes the attribute before it, so it can only follow
    // an attribute value that is still open. Width 0 becomes a hairline that does not scale.
    auto stroke = [&](double width) {
      return width > 0 ? "\" stroke-width=\"" + Number(width) + "\""
                       : std::string("\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"");
    };
    if (constant) {
      std::string path = "M " + Point(points[0].x, points[0].y);
      for (unsigned i = 0; i < segments; ++i) path += segment(i);
      // The last segment already returns to the start; Z joins the two ends there instead of
      // capping them.
      if (polyline.isClosed()) path += " Z";
      return "<path class=\"" + classes + "\" " + common + " d=\"" + path +
             "\" fill=\"none\" stroke=\"" + color + stroke(widths[0].first) + "/>\n";
    }
    // Widths that change: each segment drawn with the mean of its two widths.
    std::string group =
        "<g class=\"" + classes + "\" " + common + " fill=\"none\" stroke=\"" + color + "\">";
    // Each segment is a path of its own, because one path can have only one stroke width. Fill and
    // colour come from the group. Widths from 0 to 1 give a stroke of 0.5.
    for (unsigned i = 0; i < segments; ++i) {
      group += "<path d=\"M " + Point(points[i].x, points[i].y) + segment(i) +
               stroke((widths[i].first + widths[i].second) / 2) + "/>";
    }
    return group + "</g>\n";
  }

  // The id of the block's definition in <defs>, defined on first use; empty for a block
  // that cannot be opened. A block that contains itself, or nests too deep, is drawn
  // without the reference that closes the loop.
  std::string DefineBlock(const AcDbObjectId& blockId, int depth) {
    if (auto found = m_blockIds.find(blockId); found != m_blockIds.end()) return found->second;
    // m_defining holds the blocks whose contents are being built further up the call chain. If A
    // contains B and B refers to A again, that inner reference gets an empty id and the recursion
    // ends.
    if (m_defining.count(blockId) > 0 || depth > kMaxNesting) return {};
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return {};
    const std::vector<AcDbObjectId> ids = block->entityIds();
    block->close();
    m_defining.insert(blockId);
    std::string contents;
    for (const AcDbObjectId& id : ids) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      // Contents get "currentColor" for ByBlock and no highlight class, since the definition is
      // shared by all references to the block.
      if (entity->visibility() == AcDb::kVisible)
        contents += Element(*entity, "currentColor", "", depth);
      entity->close();
    }
    m_defining.erase(blockId);
    // Named and stored after the contents, when nested blocks have already taken their numbers: if
    // A contains B, B is "block-1" and A "block-2". The nested definition therefore stands beside
    // A's in m_defs, not inside it.
    const std::string name = "block-" + std::to_string(m_blockIds.size() + 1);
    m_blockIds.emplace(blockId, name);
    m_defs += "<g id=\"" + name + "\">\n" + contents + "</g>\n";
    return name;
  }

  // ByBlock takes the colour passed in, ByLayer that of the entity's own layer, and other values
  // go straight to the colour table. A layer is opened once per picture and then read from
  // m_layerColors.
  std::string ColorOf(const AcDbEntity& entity, const std::string& byBlock) {
    const int index = entity.colorIndex();
    if (index == kColorByBlock) return byBlock;
    if (index != kColorByLayer) return ColorOfIndex(index);
    const AcDbObjectId layerId = entity.layerId();
    auto found = m_layerColors.find(layerId);
    if (found == m_layerColors.end()) {
      // Stays in force when the layer cannot be opened, and comes out black.
      int layerColor = 7;
      AcDbLayerTableRecord* layer = nullptr;
      if (acdbOpenObject(layer, layerId, AcDb::kForRead) == Acad::eOk) {
        layerColor = layer->colorIndex();
        layer->close();
      }
      found = m_layerColors.emplace(layerId, ColorOfIndex(layerColor)).first;
    }
    return found->second;
  }

  // A rect starts at its upper left corner, which is the largest y negated. The box from (1,2) to
  // (4,6) gives x 1, y -6, width 3 and height 4.
  static std::string MarkBox(const AcDbExtents& box) {
    return "<rect class=\"mark\" x=\"" + Number(box.minPoint().x) + "\" y=\"" +
           Number(-box.maxPoint().y) + "\" width=\"" + Number(box.maxPoint().x - box.minPoint().x) +
           "\" height=\"" + Number(box.maxPoint().y - box.minPoint().y) +
           "\" fill=\"none\" stroke=\"" + kMarkColor +
           "\" stroke-width=\"1\" stroke-dasharray=\"4 3\" "
           "vector-effect=\"non-scaling-stroke\"/>\n";
  }

  std::string Document(AcDbExtents frame, const std::string& entities) const {
    // Nothing drawn and no window: a unit square stands in, so that the scale below has a size to
    // divide by.
    if (frame.isEmpty()) frame.set(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
    double width = frame.maxPoint().x - frame.minPoint().x;
    double height = frame.maxPoint().y - frame.minPoint().y;
    // A margin of 2 % around the drawing; a point or a line still gets an area.
    const double margin =
        std::max({width, height, 1e-6}) * 0.02 + (width == 0 || height == 0 ? 1 : 0);
    // A frame from (0,0) to (100,50) has a margin of 2, so the view starts at (-2,-52) and
    // measures 104 by 54. At 1600 / 104 pixels per unit the picture becomes 1600 by 831.
    const double left = frame.minPoint().x - margin;
    const double top = -frame.maxPoint().y - margin;
    width += 2 * margin;
    height += 2 * margin;
    const double scale = kPicturePixels / std::max(width, height);
    const std::string box =
        Number(left) + " " + Number(top) + " " + Number(width) + " " + Number(height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg +=
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"" +
        Number(std::max(1.0, std::round(width * scale))) + "\" height=\"" +
        Number(std::max(1.0, std::round(height * scale))) + "\" viewBox=\"" + box +
        "\" font-family=\"'WenQuanYi Micro Hei', sans-serif\" color=\"#000000\">\n";
    // Style rules win over attributes such as stroke and fill, so a marked element needs only the
    // extra class and keeps its own colour in the attribute. Texts and dots are filled shapes and
    // get the mark colour as fill, without an outline.
    svg += "<style>.highlight { stroke: " + std::string(kMarkColor) +
           "; } text.highlight, circle.highlight { fill: " + kMarkColor +
           "; stroke: none; }</style>\n";
    // Comes before the entities, because SVG paints in document order and this would cover them
    // otherwise.
    svg += "<rect class=\"background\" x=\"" + Number(left) + "\" y=\"" + Number(top) +
           "\" width=\"" + Number(width) + "\" height=\"" + Number(height) +
           "\" fill=\"#ffffff\"/>\n";
    svg += "<defs>\n" + m_defs + "</defs>\n";
    svg += "<g id=\"entities\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n" + entities +
           "</g>\n</svg>\n";
    return svg;
  }

  AcDbDatabase& m_database;
  const SvgOptions& m_options;
  // Finished definitions, each appended whole once its block is complete.
  std::string m_defs;
  std::map<AcDbObjectId, std::string> m_blockIds;
  // Only blocks under construction; an id leaves the set when its contents are done and moves to
  // m_blockIds.
  std::set<AcDbObjectId> m_defining;
  std::map<AcDbObjectId, std::string> m_layerColors;
};

std::string Hex(int red, int green, int blue) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  for (int value : {red, green, blue}) {
    // Keeps both digit lookups below within the table: 153 becomes "99", and 255 is the largest
    // value two digits can hold.
    value = std::clamp(value, 0, 255);
    text.push_back(kDigits[value / 16]);
    text.push_back(kDigits[value % 16]);
  }
  return text;
}

}  // namespace

// Indexes 1 to 9 come from a table, 250 to 255 are greys, and the rest are computed from the
// digits of the index. Index 31 has hue 30, value 255 and low 127.5; halfway through the first
// sector green rises to 191.25, which gives "#ffbf80".
std::string ColorOfIndex(int index) {
  constexpr std::array<std::array<int, 3>, 10> kFirst = {
      {{0, 0, 0},
       {255, 0, 0},
       {255, 255, 0},
       {0, 255, 0},
       {0, 255, 255},
       {0, 0, 255},
       {255, 0, 255},
       {0, 0, 0},  // 7: white on a dark screen, black on paper
       {128, 128, 128},
       {192, 192, 192}}};
  constexpr std::array<int, 6> kGreys = {51, 80, 105, 130, 190, 255};
  // Anything outside the palette is drawn like 7, which also keeps the table lookups in range. The
  // entry for 0 is therefore never used.
  if (index < 1 || index > 255) index = 7;
  if (index < 10) return Hex(kFirst[index][0], kFirst[index][1], kFirst[index][2]);
  if (index >= 250) return Hex(kGreys[index - 250], kGreys[index - 250], kGreys[index - 250]);
  // 10 to 249: 24 hues 15 degrees apart, each in five brightnesses, full and half
  // saturated.
  constexpr std::array<double, 5> kValues = {255, 204, 153, 127, 76};
  // The tens choose the hue: 10 to 19 give 0 degrees, 240 to 249 give 345.
  const double hue = (index / 10 - 1) * 15.0;
  // The last digit chooses the shade: 0 and 1 share the brightest value, 8 and 9 the darkest.
  // Within a pair the even index is fully saturated, and the odd one lifts the lowest channel to
  // half the value.
  const double value = kValues[(index % 10) / 2];
  const double low = index % 2 == 0 ? 0 : value / 2;
  const double sector = hue / 60.0;
  const int whole = static_cast<int>(sector);
  const double part = sector - whole;
  // Within a sector of 60 degrees one channel stays at value, one at low, and the third moves
  // between them, upwards in even sectors and downwards in odd ones.
  const double rising = low + (value - low) * part;
  const double falling = value - (value - low) * part;
  double r = 0, g = 0, b = 0;
  switch (whole % 6) {
    case 0:
      r = value;
      g = rising;
      b = low;
      break;
    case 1:
      r = falling;
      g = value;
      b = low;
      break;
    case 2:
      r = low;
      g = value;
      b = rising;
      break;
    case 3:
      r = low;
      g = falling;
      b = value;
      break;
    case 4:
      r = rising;
      g = low;
      b = value;
      break;
    // Sector 5, from 300 degrees on; the largest hue is 345.
    default:
      r = value;
      g = low;
      b = falling;
      break;
  }
  return Hex(static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
             static_cast<int>(std::lround(b)));
}

std::string DrawSvgPicture(AcDbDatabase& database, const SvgOptions& options, SvgCounts& counts) {
  // Clears what the caller's counts held, as the painter only adds to them.
  counts = SvgCounts();
  return Painter(database, options).Draw(counts);
}

}  // namespace cad::commands
