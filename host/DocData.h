// The calculator settings of one open drawing, kept in memory only: created with the
// defaults on first use, dropped when the drawing is about to close.
#pragma once

#include <cstdint>
#include <list>
#include <string>

// The output modes, by the values m_outputMode stores: new texts, modify selected texts,
// automatic.
enum class OutputMode : std::int32_t { kNew = 0, kModify = 1, kAuto = 2 };
// The arrangement modes, by the values m_arrangeMode stores: by X, by Y, automatic.
enum class ArrangeMode : std::int32_t { kByX = 0, kByY = 1, kAuto = 2 };

class CDocData {
 public:
  // Appends `text` to the input history unless it equals the last entry byte for byte.
  void RecordInput(const std::string& text);
  // The last entry of the input history; empty when nothing was recorded.
  std::string LastInput() const;

  // `text` is the narrow content of the text height box: its number characters are read
  // as far as they form a number (atof), 0 when they form none. Never fails.
  void SetTextHeightText(const std::string& text);
  // The text height for the height box: six decimals with trailing zeros and a trailing
  // point removed ("2.5", "3", "0").
  std::string TextHeightText() const;

  // The modes as their types. The fields keep the integers the palette's radio buttons
  // give; a stored value outside 0 to 2 reads as none of the named modes.
  OutputMode GetOutputMode() const { return static_cast<OutputMode>(m_outputMode); }
  void SetOutputMode(OutputMode mode) { m_outputMode = static_cast<std::int32_t>(mode); }
  ArrangeMode GetArrangeMode() const { return static_cast<ArrangeMode>(m_arrangeMode); }
  void SetArrangeMode(ArrangeMode mode) { m_arrangeMode = static_cast<std::int32_t>(mode); }

  // An OutputMode.
  std::int32_t m_outputMode = static_cast<std::int32_t>(OutputMode::kModify);
  // An ArrangeMode.
  std::int32_t m_arrangeMode = static_cast<std::int32_t>(ArrangeMode::kAuto);
  // Decimal places of the numbers written into the drawing; the palette offers 0 to 5.
  std::int32_t m_decimalPlaces = 1;
  // Height of new result texts; 0 means no fixed height.
  double m_textHeight = 0.0;
  // Inputs the palette has run, oldest first; no two neighbours are equal.
  std::list<std::string> m_inputHistory;
};

// The record of the host's current drawing, created with the defaults when it has none.
// The reference stays valid until that drawing closes; call again for each use, so that
// a switch of drawings switches records.
CDocData& CurrentDocData();

// The current drawing's output mode and arrangement mode.
inline OutputMode CurrentOutputMode() { return CurrentDocData().GetOutputMode(); }
inline ArrangeMode CurrentArrangeMode() { return CurrentDocData().GetArrangeMode(); }
