// Ordering selections by position, so that the n-th members of several selections mean
// the same place. The order follows the arrangement mode of the current drawing's settings,
// read at each call:
// - by X: ascending x of m_position (left to right);
// - by Y: descending y of m_position (top to bottom);
// - auto: by X when the selection spans further along X than along Y, else by Y (equal
//   spans, one member).
// Coordinates compare exactly; members with equal keys come in no defined order.
#pragma once

#include <vector>

#include "common/RadixSort.h"
#include "drawing/SelectedEntity.h"

// Each orders its sequence in place and returns true when the order is by X, false when
// by Y. An empty sequence is left alone and gives false.
bool OrderTexts(CDTextArray& seq);
bool OrderLines(CLineArray& seq);
bool OrderDots(CDotArray& seq);
bool OrderBlocks(CBlockArray& seq);

// The order OrderTexts would give seq, without moving a member: order[i].m_place is the
// member that comes i-th (order[i].m_key is of no use outside). Moving a million texts
// costs more than reading them where they are. Returns what OrderTexts returns; an empty
// sequence gives an empty order.
bool OrderOfTexts(const CDTextArray& seq, std::vector<CSortKey>& order);
// The same for a column of texts: the order OrderTexts would give the texts it was read
// from.
bool OrderOfColumn(const CTextColumn& column, std::vector<CSortKey>& order);
