// Re-formatting selected objects in place: numbers to the decimal places, rebar dots to
// a diameter.
#pragma once

// "sdot": every selected text holding a plain number (digits, at most two points, a sign
// only first) is written again with the current decimal places, in selection order. A
// text that passes the test but reads as no number raises the number error; the texts
// before it stay re-formatted.
void SetDecimals();

// "sdos": asks for an outer diameter D and rebuilds every selected rebar dot as a filled
// disc of that diameter (radius D/4, width D/2) around its centre. Enter or a cancel
// changes nothing; a negative D is refused with a message.
void SetDotSize();
