#include "tools/LineLength.h"

void GetLineLen() {}
