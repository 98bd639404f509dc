#include "tools/TextEdits.h"

void AligLeft() {}
void SwapText() {}
void GetNumber() {}
