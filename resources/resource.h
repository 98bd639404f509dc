// Resource ids of the module: the palette dialog and its controls.
#pragma once

#define IDD_MAINDLG 100

// The same number as the dialog does not clash: dialog templates and the controls inside a dialog
// are looked up separately.
#define IDC_PAD 100
#define IDC_INPUT 101
#define IDC_EQUALS 102
#define IDC_EXPAND 103
#define IDC_PAD_MULTIPLY 104
#define IDC_PAD_REBAR 105
#define IDC_PAD_CLASSSUM 106
#define IDC_PAD_SUM 107
#define IDC_PAD_HPB 108
#define IDC_PAD_HRB 109
#define IDC_PAD_AL 110
#define IDC_PAD_DC 111
#define IDC_PAD_GN 112
#define IDC_PAD_STB 113
#define IDC_PAD_SDOS 114
#define IDC_PAD_DOT 115
#define IDC_PAD_CLR 116
#define IDC_PAD_SPL 117
#define IDC_PAD_SPLT 118
#define IDC_PAD_SPLD 119
#define IDC_PAD_SPLB 120
#define IDC_PAD_GLL 121
#define IDC_PAD_PICKLINE 122
#define IDC_HEIGHT 123
// The ids 130 to 135 have no gaps, three for output and three for arrangement.
#define IDC_OUT_NEW 130
#define IDC_OUT_MODIFY 131
#define IDC_OUT_AUTO 132
#define IDC_ARR_X 133
#define IDC_ARR_Y 134
#define IDC_ARR_AUTO 135
#define IDC_DECIMALS 140
