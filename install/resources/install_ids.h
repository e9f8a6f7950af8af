// Template numbers and control ids shared by the installer's resource script
// and its code. Only #define lines: the resource compiler reads this file too.
#pragma once

// Dialog templates.
#define DLG_DESTINATION 11
#define DLG_INSERTDISK 16
#define DLG_COPYERROR 19
#define DLG_PROGRESS 400

// The destination dialog.
#define IDC_DEST_PATH 200
#define IDC_DEST_TEXT 201

// The insert-disk dialog.
#define IDC_DISK_PATH 11
#define IDC_DISK_LABEL 12

// The file-copy error box.
#define IDC_ERROR_EXIT 4
#define IDC_ERROR_RETRY 5
#define IDC_ERROR_IGNORE 6
#define IDC_ERROR_TEXT 100

// The progress dialog.
#define IDC_PRO_GAUGE 401
#define IDC_PRO_STATUS1 4001
#define IDC_PRO_STATUS2 4002
#define IDC_PRO_STATUS3 4003
#define IDC_PRO_STATUS4 4004
#define IDC_PRO_F3 402
