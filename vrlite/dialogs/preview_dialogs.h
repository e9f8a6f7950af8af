// The preview's two windows, shared by the previews of Backup, Purge and
// Move: the modeless scanning window (VRPREVIEW with BUPREVIEW), whose
// Cancel stops the count, and the result (VRBUPVDLG with BUPVWDLG), which
// shows previewTotals and the diskettes they would need.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

// Creates the scanning window owned by owner; caption null keeps
// "Vorlane Backup Preview". Null when it cannot be made.
HWND create_scanning_window(HWND owner, const char* caption);
BOOL CALLBACK BUPREVIEW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the result of a preview modally over owner with that caption;
// "Preview Aborted" instead when cancelFlag is set.
void show_preview_result(HWND owner, const char* caption);
BOOL CALLBACK BUPVWDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The diskettes a preview's totals need, in the order 360K, 720K, 1.2M,
// 1.44M, without compression (plain) and with (packed).
struct DiskEstimate {
  std::uint32_t plain[4];
  std::uint32_t packed[4];
};
DiskEstimate estimate_disks(std::uint16_t files, std::uint32_t bytes);
