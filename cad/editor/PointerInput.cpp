/*
 * Keeps the current pointer request and a pointer to the active selection in globals that the
 * scoped objects replace and put back, so these objects must be destroyed in reverse order of
 * creation.
 */
#include "cad/editor/PointerInput.h"

namespace cad::editor {
namespace {

PointerRequest g_request;
const std::vector<AcDbObjectId> kNoSelection;
const std::vector<AcDbObjectId>* g_selection = &kNoSelection;

}  // namespace

PointerRequest CurrentPointerRequest() { return g_request; }

ScopedPointerRequest::ScopedPointerRequest(PointerWanted wanted, const AcGePoint3d& from)
    : m_previous(g_request) {
  g_request = PointerRequest{wanted, from};
}

ScopedPointerRequest::~ScopedPointerRequest() { g_request = m_previous; }

const std::vector<AcDbObjectId>& ActiveSelection() { return *g_selection; }

ScopedActiveSelection::ScopedActiveSelection(const std::vector<AcDbObjectId>& ids)
    : m_previous(g_selection) {
  // Keeps the address, not a copy: ids must outlive this object, and later changes to it show at
  // once.
  g_selection = &ids;
}

ScopedActiveSelection::~ScopedActiveSelection() { g_selection = m_previous; }

}  // namespace cad::editor
