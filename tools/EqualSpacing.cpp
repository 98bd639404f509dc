#include "tools/EqualSpacing.h"

void Split() {}
void SplitText() {}
void SplitDot() {}
void SplitBlock() {}
