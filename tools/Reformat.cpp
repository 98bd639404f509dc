#include "tools/Reformat.h"

void SetDecimals() {}

void SetDotSize() {}
