/*
 * Widens the prompt once, then asks in a loop and keeps only the values whose request returned
 * RTNORM.
 */
#include "drawing/AskNumbers.h"

#include "cad/sdk/Arx.h"
#include "common/TextHelpers.h"

std::vector<double> AskNumbers(const std::string& prompt, int count) {
  std::vector<double> numbers;
  const std::wstring widePrompt = NarrowToWide(prompt);
  for (int i = 0; i < count; ++i) {
    ads_real value = 0.0;
    if (acedGetReal(widePrompt.c_str(), &value) == RTNORM) numbers.push_back(value);
  }
  return numbers;
}
