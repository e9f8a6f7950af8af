// Command and control ids shared by vrlite's resource script and its code.
// Only #define lines: the resource compiler reads this file too.
#pragma once

// Main window: menu commands and the six picture buttons.
#define IDM_BACKUP 172
#define IDM_RESTORE 140
#define IDM_PURGE 170
#define IDM_MOVE 176
#define IDM_EXIT 125
#define IDM_HELP 110
#define IDM_OTHER_PRODUCTS 111
#define IDM_HELP_ON_HELP 135
#define IDM_ABOUT 120

// AboutBox
#define IDC_ABOUT_OK 20

// Help context numbers of vrlite.hlp.
#define HELP_CONTEXT_NAVIGATE 100
#define HELP_CONTEXT_MAIN 110
#define HELP_CONTEXT_EXCLUSIONS 120
#define HELP_CONTEXT_BACKUP 170
#define HELP_CONTEXT_RESTORE 150
#define HELP_CONTEXT_PURGE 200
#define HELP_CONTEXT_MOVE 280

// String ids of the main window's panel.
#define IDS_NOTICE 8
#define IDS_LAST_BACKUP 10

// PWORD: the network password.
#define IDC_PWORD_PROMPT 190
#define IDC_PWORD_FIELD 185
#define IDC_PWORD_OK 20
