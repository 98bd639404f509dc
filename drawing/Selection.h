// Selecting drawing objects through the host's object-selection prompt, filtered by
// entity type, and reading them into wrappers.
#pragma once

#include <vector>

#include "cad/sdk/Arx.h"
#include "drawing/SelectedEntity.h"

// The entity types the selection routines filter on.
enum EntityKind {
  kTextKind,      // "TEXT", single-line texts
  kLineKind,      // "LINE"
  kPolylineKind,  // "LWPOLYLINE", lightweight polylines (rebar dots among them)
  kBlockKind,     // "INSERT", block references
};

// The one-item filter of the kind (entity type name, group 0), built on first use and held
// while the module stays loaded. Never null once the host has built it; the caller must
// not release it.
const resbuf* TypeFilter(EntityKind kind);

// Lets the user select objects with every selection method of the host's general prompt,
// only those `filter` lets through (null: all). Returns their ids in selection order;
// members whose id cannot be had are skipped. A cancelled or empty selection gives an
// empty list. The selection set is released before returning.
std::vector<AcDbObjectId> SelectObjectIds(const resbuf* filter);

// Selects objects of the kind and returns, in selection order, the wrappers whose read
// succeeded; the others are dropped without a message (SelectDots keeps only rebar dots).
// Nothing is printed but the host's selection prompt.
CDTextArray SelectTexts();
// SelectTexts read into a column: the same texts in the same order, read alike.
CTextColumn SelectTextColumn();
CLineArray SelectLines();
CDotArray SelectDots();
CBlockArray SelectBlocks();
