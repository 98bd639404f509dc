// The window subset of the Windows API that the module's dialog calls: handles,
// rectangles, logical fonts, the messages of edits, buttons and combo boxes, and the
// window calls. Implemented by the stand-in window system (cad/ui). Included by
// cad/sdk/WinApi.h.
//
// Handles are opaque: a handle that names no live window or font is harmless, every call
// given one does nothing and answers 0 (FALSE, NULL).
#pragma once

#include <cstdint>

#include "cad/sdk/WinApi.h"

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using LONG = std::int32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using LPVOID = void*;
using TCHAR = wchar_t;
using LPTSTR = wchar_t*;
using LPCTSTR = const wchar_t*;

#ifndef _T
#define _T(text) L##text
#endif

struct HWND__;
struct HFONT__;
struct HINSTANCE__;
using HWND = HWND__*;
using HFONT = HFONT__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct POINT {
  LONG x;
  LONG y;
};
using LPPOINT = POINT*;

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
  LONG lfHeight;  // negative: character height in pixels; positive: cell height
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
using LOGFONT = LOGFONTW;
using LPLOGFONT = LOGFONTW*;

inline constexpr LONG FW_NORMAL = 400;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE GB2312_CHARSET = 134;

constexpr WORD LOWORD(UINT_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(UINT_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(UINT low, UINT high) {
  return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr LPARAM MAKELPARAM(UINT low, UINT high) {
  return static_cast<LPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

// Command ids of the standard dialog buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Window messages.
inline constexpr UINT WM_SETTEXT = 0x000C;  // lParam: LPCWSTR
inline constexpr UINT WM_GETTEXT = 0x000D;  // wParam: room, lParam: LPWSTR
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_CLOSE = 0x0010;    // a dialog's close box: cancels it
inline constexpr UINT WM_SETFONT = 0x0030;  // wParam: HFONT, lParam: redraw
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_HELP = 0x0053;  // F1: the window shows its help
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;  // wParam: MAKEWPARAM(id, code), lParam: HWND
inline constexpr UINT WM_USER = 0x0400;

// Edit control messages.
inline constexpr UINT EM_GETSEL = 0x00B0;      // answers MAKELPARAM(start, end)
inline constexpr UINT EM_SETSEL = 0x00B1;      // wParam start, lParam end; -1 start: none
inline constexpr UINT EM_LINESCROLL = 0x00B6;  // wParam: characters to scroll
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_LINEINDEX = 0x00BB;
inline constexpr UINT EM_LINELENGTH = 0x00C1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;  // lParam: LPCWSTR
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Button messages and check states.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

// Combo box messages.
inline constexpr UINT CB_ADDSTRING = 0x0143;  // lParam: LPCWSTR; answers the index
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;  // wParam index, lParam LPWSTR
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr LRESULT CB_ERR = -1;

// Dialog messages: the default push button.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;  // answers MAKELPARAM(id, DC_HASDEFID)
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr UINT DC_HASDEFID = 0x534B;

// Notification codes of WM_COMMAND.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT EN_CHANGE = 0x0300;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// Window and dialog styles.
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_BORDER = 0x00800000u;
inline constexpr DWORD WS_VSCROLL = 0x00200000u;
inline constexpr DWORD WS_HSCROLL = 0x00100000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr DWORD WS_TABSTOP = 0x00010000u;
inline constexpr DWORD DS_3DLOOK = 0x0004u;
inline constexpr DWORD DS_SETFONT = 0x0040u;
inline constexpr DWORD DS_MODALFRAME = 0x0080u;
inline constexpr DWORD DS_CENTER = 0x0800u;

// Edit styles.
inline constexpr DWORD ES_LEFT = 0x0000u;
inline constexpr DWORD ES_MULTILINE = 0x0004u;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
inline constexpr DWORD ES_READONLY = 0x0800u;

// Button styles; the low four bits are the kind.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000u;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001u;
inline constexpr DWORD BS_CHECKBOX = 0x0002u;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003u;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004u;
inline constexpr DWORD BS_GROUPBOX = 0x0007u;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009u;
inline constexpr DWORD BS_TYPEMASK = 0x000Fu;
inline constexpr DWORD BS_NOTIFY = 0x4000u;

// Combo box styles; the low two bits are the kind.
inline constexpr DWORD CBS_SIMPLE = 0x0001u;
inline constexpr DWORD CBS_DROPDOWN = 0x0002u;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003u;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040u;
inline constexpr DWORD CBS_SORT = 0x0100u;

// Static styles.
inline constexpr DWORD SS_LEFT = 0x0000u;

extern "C" {

// Sends the message to the window and answers what its window procedure returns.
LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND hWnd);
HWND GetParent(HWND hWnd);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);

// Rectangles in pixels: the window's in screen coordinates, the client area's with its
// origin at 0, 0.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
// Moves and sizes the window; x, y are screen coordinates for a top-level window and
// client coordinates of the parent for a child.
BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
// Converts a rectangle in dialog units of the dialog's font to pixels.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);

// Answers whether the window was visible before.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL IsWindowVisible(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
// Answers the window that had the focus before.
HWND SetFocus(HWND hWnd);
HWND GetFocus();

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
// Copies at most nMaxCount - 1 characters and a terminator; answers the number copied.
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int GetWindowTextLengthW(HWND hWnd);

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

HFONT CreateFontIndirectW(const LOGFONTW* lplf);
// For a font: copies its LOGFONTW when cbBuffer is large enough; answers the bytes copied.
int GetObjectW(HGDIOBJ h, int cbBuffer, LPVOID lpvObject);
BOOL DeleteObject(HGDIOBJ ho);

// number * numerator / denominator, rounded half away from zero; -1 when the denominator
// is 0 or the result does not fit.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

}  // extern "C"

inline LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(hWnd, msg, wParam, lParam);
}
