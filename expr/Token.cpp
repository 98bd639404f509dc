/*
 * Flattens a token list into one string, resolving texts and names through the string table
 * current at the call.
 */
#include "expr/Token.h"

#include <locale>
#include <sstream>

#include "expr/StringTable.h"

namespace {

// Writes nothing when no table is current or the index is unknown.
void AppendTableText(std::ostringstream& out, std::uint32_t index) {
  CStringTable* table = CurrentStringTable();
  if (table != nullptr && table->Holds(index)) out << table->Text(index);
}

}  // namespace

std::string DumpTokens(const std::vector<Token>& tokens) {
  std::ostringstream out;
  // Keeps "." as decimal point and digits ungrouped whatever the global locale.
  out.imbue(std::locale::classic());
  for (const Token& token : tokens) {
    if (token.isOperand != 0) {
      if (token.operand.kind == ValueKind::kText) {
        AppendTableText(out, token.operand.text);
      } else {
        // Six significant digits at most: 1234567 comes out as 1.23457e+06.
        out << token.operand.number;
      }
    } else if (token.entry.callKind == kOperator) {
      // Without the cast '+' would print as 43.
      out << static_cast<char>(token.entry.symbol);
    } else if (token.entry.callKind == kVariableReference) {
      AppendTableText(out, static_cast<std::uint32_t>(token.entry.symbol));
    } else {
      out << "[F" << token.entry.callKind << ']';
    }
  }
  return out.str();
}
