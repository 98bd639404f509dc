/*
 * Turns the controls a DialogDriver reports into a few lines of text. Visible controls that
 * overlap the client area are sorted by top edge, cut into rows and sorted by left edge within
 * each row. Each is then drawn by Draw, with GroupOf supplying the caption label. The pointers in
 * the row lists refer to the one control vector, which has to stay unchanged while the picture is
 * built.
 */
#include "cad/ui/TextPicture.h"

#include <algorithm>

#include "cad/ui/DialogDriver.h"

namespace cad::ui {
namespace {

bool Inside(const RECT& outer, LONG x, LONG y) {
  // Right and bottom edges are exclusive, as usual for a RECT, so a point on the border between
  // two touching boxes belongs to one of them.
  return x >= outer.left && x < outer.right && y >= outer.top && y < outer.bottom;
}

LONG Area(const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); }

// The innermost group box with a caption around the control; NULL when none.
const ControlState* GroupOf(const ControlState& control, const std::vector<ControlState>& all) {
  // Membership is decided by the control's centre, so a control that sticks out of its box a
  // little still counts as inside.
  LONG x = (control.rect.left + control.rect.right) / 2;
  LONG y = (control.rect.top + control.rect.bottom) / 2;
  const ControlState* group = nullptr;
  for (const ControlState& box : all) {
    if (box.kind != ControlKind::kGroupBox || box.text.empty() || !box.visible) continue;
    if (!Inside(box.rect, x, y)) continue;
    // The smallest box wins, which picks the inner one of nested boxes; on equal areas the earlier
    // box stays.
    if (!group || Area(box.rect) < Area(group->rect)) group = &box;
  }
  return group;
}

std::wstring Draw(const ControlState& control) {
  switch (control.kind) {
    case ControlKind::kEdit:
      return L"[" + control.text + L"]";
    case ControlKind::kRadioButton:
      return (control.check == BST_CHECKED ? L"(\u2022)" : L"( )") + control.text;
    case ControlKind::kCheckBox:
      return (control.check == BST_CHECKED ? L"[x]" : L"[ ]") + control.text;
    case ControlKind::kComboBox:
      return L"[" + control.text + L"\u25BE]";
    case ControlKind::kStatic:
      return control.text;
    default:
      return L"[" + control.text + L"]";
  }
}

}  // namespace

std::wstring RenderTextPicture(HWND dialog) {
  DialogDriver driver(dialog);
  if (!driver.Exists()) return {};
  RECT window = driver.WindowRect();
  RECT client = driver.ClientRect();
  std::vector<ControlState> all = driver.Controls();

  std::vector<const ControlState*> shown;
  int below = 0;
  for (const ControlState& control : all) {
    if (!control.visible || control.kind == ControlKind::kGroupBox) continue;
    bool inWindow = control.rect.left < client.right && control.rect.right > client.left &&
                    control.rect.top < client.bottom && control.rect.bottom > client.top;
    if (inWindow)
      shown.push_back(&control);
    else
      ++below;
  }
  // The row cutting below needs this order: a row's first control must be its topmost.
  std::stable_sort(shown.begin(), shown.end(), [](const ControlState* a, const ControlState* b) {
    return a->rect.top < b->rect.top;
  });

  std::wstring picture = L"\u250C\u2500 " + driver.Title() + L" \u2500 " +
                         std::to_wstring(window.right - window.left) + L"\u00D7" +
                         std::to_wstring(window.bottom - window.top) + L" \u2500\n";
  for (std::size_t first = 0; first < shown.size();) {
    // Overlap is measured against the first control alone. With a lead of 10 to 30, a control at
    // top 29 joins the row and one at 30 starts the next.
    const RECT& lead = shown[first]->rect;
    std::size_t end = first + 1;
    while (end < shown.size() && shown[end]->rect.top < lead.bottom) ++end;
    std::vector<const ControlState*> row(shown.begin() + static_cast<std::ptrdiff_t>(first),
                                         shown.begin() + static_cast<std::ptrdiff_t>(end));
    std::stable_sort(row.begin(), row.end(), [](const ControlState* a, const ControlState* b) {
      return a->rect.left < b->rect.left;
    });
    std::wstring line = L"\u2502 ";
    if (row.size() == 1 && row[0]->kind == ControlKind::kEdit && !GroupOf(*row[0], all)) {
      line += row[0]->text;
    } else {
      const ControlState* group = nullptr;
      for (std::size_t i = 0; i < row.size(); ++i) {
        const ControlState* own = GroupOf(*row[i], all);
        if (i > 0) line += own != group ? L"  " : L" ";
        // The caption is written where the group changes, so neighbours in one box share a single
        // label, while a control outside any box resets it.
        if (own && own != group) line += own->text + L": ";
        group = own;
        line += Draw(*row[i]);
      }
    }
    picture += line + L"\n";
    first = end;
  }
  if (below > 0)
    picture += L"\u2514\u2500 folded: " + std::to_wstring(below) +
               (below == 1 ? L" control" : L" controls") + L" below the window's edge \u2500\n";
  else
    picture += L"\u2514\u2500\n";
  return picture;
}

}  // namespace cad::ui
