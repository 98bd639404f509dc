// Command-line functions and result buffers: acutPrintf, acedGetPoint, acedSSGet, resbuf.
// Implemented by the stand-in host's editor (cad/editor, library cad_editor).
//
// Every prompt reads one input line from the host's console (cad/editor/Console.h): a
// terminal, a script or a test. Common answers, for every acedGetXxx call:
// - RTNORM: a value was entered. RTNONE: Enter alone, where the prompt allows it.
// - RTCAN: Escape, or the run was ended (a failed or finished script); nothing is returned.
// - RTKWORD: one of the keywords set by acedInitGet was entered; acedGetInput gives it.
// - Malformed input gets a message and the prompt again from a person; a script ends.
// The input controls and keywords of acedInitGet hold for the next acedGetXxx call only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cad/sdk/AcDbObject.h"
#include "cad/sdk/AdeskTypes.h"

typedef double ads_real;
typedef ads_real ads_point[3];
typedef ads_real ads_matrix[4][4];
// An entity or a selection set, as the command-line functions pass them.
typedef std::intptr_t ads_name[2];

// Indexes into an ads_point.
enum { X = 0, Y = 1, Z = 2 };

// Result types: what a resbuf holds, and the type codes of acutBuildList.
#define RTNONE 5000     // no value; ends an acutBuildList list
#define RTREAL 5001     // rreal
#define RTPOINT 5002    // rpoint, 2D (z is 0)
#define RTSHORT 5003    // rint
#define RTANG 5004      // rreal, an angle in radians
#define RTSTR 5005      // rstring
#define RTENAME 5006    // rlname, an entity
#define RTPICKS 5007    // rlname, a selection set
#define RTORINT 5008    // rpoint, an orientation
#define RT3DPOINT 5009  // rpoint
#define RTLONG 5010     // rlong
#define RTVOID 5014     // no value
#define RTLB 5016       // list begin, no value
#define RTLE 5017       // list end, no value
#define RTDOTE 5018     // dotted pair, no value
#define RTNIL 5019      // nil, no value
#define RTDXF0 5020     // rstring: DXF group 0, the entity type name ("TEXT")
#define RTT 5021        // true, no value

// Result codes of the command-line functions.
#define RTNORM 5100               // the call succeeded; a value was entered
#define RTERROR (-5001)           // the call failed
#define RTCAN (-5002)             // cancelled (Escape, or the run was ended)
#define RTREJ (-5003)             // the request was refused
#define RTFAIL (-5004)            // the link to the host failed
#define RTKWORD (-5005)           // a keyword was entered
#define RTINPUTTRUNCATED (-5008)  // the answer did not fit the buffer; it was cut

// Input controls of acedInitGet, combinable.
#define RSG_NONULL 0x0001  // Enter alone is refused (asked again)
#define RSG_NOZERO 0x0002  // zero is refused
#define RSG_NONEG 0x0004   // a negative value is refused
#define RSG_NOLIM 0x0008   // no drawing limits check (the host checks none)
#define RSG_GETZ 0x0010    // (points always take x,y,z here)
#define RSG_DASH 0x0020    // draw rubber bands dashed (no effect here)
#define RSG_2D 0x0040      // (no effect here: no prompt asks for a distance)
#define RSG_OTHER 0x0080   // any other input is taken as a keyword (acedGetInput)
#define RSG_DDISTFIRST 0x0100
#define RSG_TRACKUCS 0x0200
#define RSG_NOORTHOZ 0x0400
#define RSG_NOOSNAP 0x0800
#define RSG_NODDIST 0x1000

// A result buffer: one typed value, chained through rbnext.
struct resbuf {
  struct resbuf* rbnext;
  short restype;  // an RTxxx code or a DXF group code
  union ads_u_val {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    ACHAR* rstring;  // owned by the buffer: acutRelRb frees it
    std::intptr_t rlname[2];
    Adesk::Int32 rlong;
    Adesk::Int64 mnInt64;
    struct ads_binary {
      short clen;
      char* buf;
    } rbinary;
    unsigned char ihandle[8];
  } resval;
};

// Prints to the command line with the host's printf semantics: the format and the %s and
// %c arguments are wide (%hs and %S take narrow char* text, %ls wide); %n writes nothing.
// No line break is added. Returns the number of characters printed, or -1 for a format
// that cannot be formatted (nothing is printed then).
extern "C" int acutPrintf(const ACHAR* format, ...);

// Prints the text as it is (no formatting), without a line break. RTNORM; RTERROR for null.
extern "C" int acedPrompt(const ACHAR* text);

// Sets the input controls (RSG_xxx) and the keywords of the next acedGetXxx call.
// keywords: words separated by blanks; a word's capital letters are its short form
// ("Window" accepts W or any longer start of Window; "LOck" accepts LO, LOC, LOCK), in
// any case. Null or empty for none. RTNORM.
extern "C" int acedInitGet(int controls, const ACHAR* keywords);

// Asks for a point: x,y or x,y,z (z 0 when not given), @dx,dy[,dz] from the last point
// entered, distance<angle (degrees) from the origin or @distance<angle from the last
// point. pt, when not null, is the base point a rubber band is drawn from. result
// receives the point (RTNORM); the point becomes the last point. RTNONE for Enter alone.
extern "C" int acedGetPoint(const ads_point pt, const ACHAR* prompt, ads_point result);

// Asks for a number (decimal, optionally signed, with an optional exponent; finite).
extern "C" int acedGetReal(const ACHAR* prompt, ads_real* result);

// Asks for a whole number from -32768 to 32767.
extern "C" int acedGetInt(const ACHAR* prompt, int* result);

// Asks for a text: the whole input line, blanks included (cronly is accepted for the
// SDK's call shape; a line is always one answer), a leading apostrophe too (no
// transparent command starts here). Enter alone gives RTNORM and "".
// Writes at most bufLen characters with the terminating null; a longer answer is cut
// and RTINPUTTRUNCATED returned.
extern "C" int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, std::size_t bufLen);

// Asks for one of the keywords set by acedInitGet; result receives its whole word (as
// written in the keyword list). Any other input is malformed. RTNONE for Enter alone
// (unless RSG_NONULL). bufLen as for acedGetString.
extern "C" int acedGetKword(const ACHAR* prompt, ACHAR* result, std::size_t bufLen);

// The keyword (or, with RSG_OTHER, the whole input) of the last RTKWORD answer.
// RTNORM; RTERROR when the last answer was not RTKWORD. bufLen as for acedGetString.
extern "C" int acedGetInput(ACHAR* result, std::size_t bufLen);

template <std::size_t N>
inline int acedGetString(int cronly, const ACHAR* prompt, ACHAR (&result)[N]) {
  return acedGetString(cronly, prompt, result, N);
}
template <std::size_t N>
inline int acedGetKword(const ACHAR* prompt, ACHAR (&result)[N]) {
  return acedGetKword(prompt, result, N);
}
template <std::size_t N>
inline int acedGetInput(ACHAR (&result)[N]) {
  return acedGetInput(result, N);
}

// Selects entities of the current space (model space when the working database's tile
// mode is on, else paper space), never erased ones, into a new selection set ss.
// mode:
// - null: the user selects through the prompt "Select objects:" with the methods
//   W/Window, C/Crossing, ALL, L/Last, P/Previous, R/Remove, A/Add (keywords in any case,
//   short or whole), points that pick (or start a box when they pick nothing), and Enter
//   to end; pt1 and pt2 are ignored.
// - "X" (all), "W" (window: pt1, pt2 are corners, entities wholly inside), "C" (crossing:
//   entities inside or crossing), "L" (last), "P" (previous): no prompt. A leading "_" is
//   allowed. Other modes give RTERROR.
// filter: null, or a list of RTDXF0 items ("TEXT", "LINE", "LWPOLYLINE", "INSERT", or
// several names separated by commas; case is ignored); an entity is taken when its type
// matches any of them. Any other item in the filter gives RTERROR.
// Returns RTNORM with a set of at least one entity, RTERROR when nothing was selected
// (ss is then not a set), RTCAN when cancelled. Members keep their selection order:
// picks in the order picked; Window, Crossing and All add in the drawing's order.
extern "C" int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2,
                         const struct resbuf* filter, ads_name ss);

// The number of members of a set: RTNORM, or RTERROR for a name that is not a set.
extern "C" int acedSSLength(const ads_name ss, long* len);
int acedSSLength(const ads_name ss, Adesk::Int32* len);

// The entity at index i (0 based) of a set: RTNORM, or RTERROR for a bad set or index.
extern "C" int acedSSName(const ads_name ss, long i, ads_name entres);

// Releases a set: RTNORM, or RTERROR for a name that is not a set.
extern "C" int acedSSFree(const ads_name ss);

// The object id of an entity name from acedSSName: eOk, or eInvalidInput (id set null).
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& objId, const ads_name ename);
// The entity name of an object id: eOk, or eNullObjectId.
Acad::ErrorStatus acdbGetAdsName(ads_name& ename, AcDbObjectId objId);

// Builds a chain of result buffers from pairs of a type code and a value, ended by
// RTNONE (or 0). Value by type: strings (RTSTR, RTDXF0 and DXF string groups) const
// ACHAR*, copied; RTREAL, RTANG and DXF real groups double; RTPOINT, RT3DPOINT, RTORINT
// and DXF point groups an ads_point; RTSHORT and DXF short groups int; RTLONG and DXF
// 32-bit groups Adesk::Int32; RTENAME, RTPICKS an ads_name; RTLB, RTLE, RTDOTE, RTNIL,
// RTT, RTVOID nothing. Returns null (building nothing) for an unknown type code or a
// null string. Release the chain with acutRelRb.
extern "C" struct resbuf* acutBuildList(int rtype, ...);

// A new result buffer of that type, value zero, not chained; release with acutRelRb.
extern "C" struct resbuf* acutNewRb(int rtype);

// Releases a chain of result buffers and the strings they hold. Null is allowed. RTNORM.
extern "C" int acutRelRb(struct resbuf* rb);
