#include "host/DocData.h"

#include <cstdio>
#include <cstdlib>

#include "cad/sdk/Arx.h"
#include "common/TextHelpers.h"

namespace {

// Registers with the document manager when the module is loaded and unregisters when it
// is unloaded, dropping every record with it.
AcApDataManager<CDocData> g_docDataManager;

}  // namespace

void CDocData::RecordInput(const std::string& text) {
  if (!m_inputHistory.empty() && m_inputHistory.back() == text) return;
  m_inputHistory.push_back(text);
}

std::string CDocData::LastInput() const {
  return m_inputHistory.empty() ? std::string() : m_inputHistory.back();
}

void CDocData::SetTextHeightText(const std::string& text) {
  m_textHeight = std::atof(NumberChars(text).c_str());
}

std::string CDocData::TextHeightText() const {
  // "%lf" of the largest double needs 316 characters with its decimals.
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%lf", m_textHeight);
  if (length <= 0) return std::string();
  std::string text(buffer, static_cast<std::size_t>(length));
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

CDocData& CurrentDocData() { return g_docDataManager.docData(); }
