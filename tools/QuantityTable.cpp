#include "tools/QuantityTable.h"

void QuantityTable() {}
