// SPDX-License-Identifier: MIT
// Purpose: the numbers shared by enlazio.rc and the Win32 view: icons, accelerators, controls, commands.
#pragma once

#define IDI_ENLAZIO 1
#define IDI_GLYPH_OK 101
#define IDI_GLYPH_CLOSE 102
#define IDR_ACCELERATORS 201

#define IDC_BEXPORTAR 1001
#define IDC_BIMPORTAR 1002
#define IDC_BCLOSE 1003
#define IDC_BUTTON1 1004
#define IDM_HELP_TOPIC 1101
