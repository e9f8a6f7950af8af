// The exclusion list ("What Not") dialogs: the list of patterns with Add,
// Delete and Edit (VRWNOTLIST with WNOTLIST), and the editor of one pattern
// and its comment (VRWHATNOT with WHATNOT). They change the exclusion list of
// configRoot in place; it reaches vorlane.cfg when the program ends.
#pragma once

#include "platform/win/windows.h"
#include "vrlite/config/config_records.h"

// Shared by the two dialogs.
extern ExclusionEntry* currentExclusion;  // the entry the editor works on
extern short addingExclusion;             // set: the editor adds an entry after currentExclusion
extern short exclusionSelection;          // the line the editor replaces or inserts after (-1 none)
extern HWND exclusionListBox;             // the list of VRWNOTLIST, kept up to date by the editor

// Opens the list dialog over owner.
void edit_exclusions(HWND owner);

BOOL CALLBACK WNOTLIST(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK WHATNOT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
