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
#define HELP_CONTEXT_BACKUP_SOURCE 171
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

// The date groups of the Move and Backup dialogs (first row, second row):
// month, day, year, hour, minute, and the AM/PM pair.
#define IDC_DATE1_MONTH 1010
#define IDC_DATE1_DAY 1015
#define IDC_DATE1_YEAR 1020
#define IDC_DATE1_HOUR 1025
#define IDC_DATE1_MINUTE 1030
#define IDC_DATE1_AM 1033
#define IDC_DATE1_PM 1034
#define IDC_DATE2_MONTH 1035
#define IDC_DATE2_DAY 1040
#define IDC_DATE2_YEAR 1045
#define IDC_DATE2_HOUR 1050
#define IDC_DATE2_MINUTE 1055
#define IDC_DATE2_AM 1060
#define IDC_DATE2_PM 1065
// ... and of the Purge dialog.
#define IDC_PURGE_DATE1_MONTH 940
#define IDC_PURGE_DATE1_DAY 950
#define IDC_PURGE_DATE1_YEAR 960
#define IDC_PURGE_DATE1_HOUR 901
#define IDC_PURGE_DATE1_MINUTE 902
#define IDC_PURGE_DATE1_AM 970
#define IDC_PURGE_DATE1_PM 980
#define IDC_PURGE_DATE2_MONTH 945
#define IDC_PURGE_DATE2_DAY 955
#define IDC_PURGE_DATE2_YEAR 965
#define IDC_PURGE_DATE2_HOUR 903
#define IDC_PURGE_DATE2_MINUTE 904
#define IDC_PURGE_DATE2_AM 975
#define IDC_PURGE_DATE2_PM 985
// The path being scanned in the preview's scanning window.
#define IDC_SCANNING_PATH 416

// The Cancel button of the status windows and of REPLACEDISK (command 15).
#define IDC_CANCEL 15

// Purge Status (PRGINFO)
#define IDC_PURGE_SEARCHING 101
#define IDC_PURGE_PATH 910
#define IDC_PURGE_COUNT_LABEL 315
#define IDC_PURGE_COUNT 409
#define IDC_PURGE_LIST_LABEL 352
#define IDC_PURGE_LIST 324

// DIRVIEW: the Navigate dialog; PASTE: its question about a chosen file.
#define IDC_NAV_FILENAME 650
#define IDC_NAV_DIRECTORY 675
#define IDC_NAV_NETWORK 690
#define IDC_NAV_FILES 670
#define IDC_NAV_DIRECTORIES 655
#define IDC_NAV_OK 680
#define IDC_NAV_CANCEL 15
#define IDC_NAV_HELP 110
#define IDC_PASTE_QUESTION 306
#define IDC_PASTE_FILENAME 302
#define IDC_PASTE_EXTENSION 304

// VRWNOTLIST: the exclusion list; VRWHATNOT: one exclusion.
#define IDC_WNOT_LIST 398
#define IDC_WNOT_ADD 60
#define IDC_WNOT_DELETE 65
#define IDC_WNOT_EDIT 71
#define IDC_WNOT_OK 20
#define IDC_WNOT_HELP 110
#define IDC_WHATNOT_PATTERN 430
#define IDC_WHATNOT_EXCLUDE 445
#define IDC_WHATNOT_COMMENT 410
#define IDC_WHATNOT_OK 20
#define IDC_WHATNOT_CANCEL 15
#define IDC_WHATNOT_HELP 110

// The wrong-diskette dialog (REPLACEDISK), and the disk number field of the
// backup's status window that the diskette request fills in.
#define IDC_REPLACE_MESSAGE 306
#define IDC_REPLACE_RETRY 359
#define IDC_REPLACE_PURGE 360
#define IDC_BACKUP_DISK_NUMBER 325

// The Backup utility. VRSTRTBU: the backup dialog.
#define IDC_BU_SOURCES 369
#define IDC_BU_ADD 60
#define IDC_BU_DELETE 65
#define IDC_BU_EDIT 71
#define IDC_BU_SELECT_ALL 25
#define IDC_BU_UNSELECT_ALL 50
#define IDC_BU_DESTINATION_BUTTON 313
#define IDC_BU_DESTINATION 314
#define IDC_BU_FULL 1220
#define IDC_BU_INCREMENTAL 1210
#define IDC_BU_SUBDIRECTORIES 405
#define IDC_BU_VERIFY 404
#define IDC_BU_EXCLUSIONS 406
#define IDC_BU_COMPRESS 373
#define IDC_BU_SPLIT 1240
#define IDC_BU_PURGE 1250
#define IDC_BU_RECREATE 368
#define IDC_BU_DEFINE_EXCLUSIONS 130
#define IDC_BU_DISK 357
#define IDC_BU_RESET_DISK 358
#define IDC_BU_START 10
#define IDC_BU_PREVIEW 417
#define IDC_BU_OK 20
#define IDC_BU_HELP 110
// VRSTSRC: one source entry.
#define IDC_SRC_BUTTON 370
#define IDC_SRC_PATH 371
#define IDC_SRC_OK 20
#define IDC_SRC_HELP 301
// VRDSKDSPLY: the backup's status window (325 above is its disk number).
#define IDC_BS_DISK_LABEL 315
#define IDC_BS_NEWER 327
#define IDC_BS_OLDER 367
#define IDC_BS_CHECKING 344
#define IDC_BS_SOURCE 331
#define IDC_BS_DEST 332
#define IDC_BS_SIZE 334
#define IDC_BS_COPIED 337
#define IDC_BS_FILES 339
#define IDC_BS_BYTES 372
#define IDC_BS_LIST 350
// VRBUPVDLG: the preview's result.
#define IDC_PV_FILES 127
#define IDC_PV_BYTES 129
#define IDC_PV_PLAIN_360 117
#define IDC_PV_PLAIN_720 118
#define IDC_PV_PLAIN_1200 119
#define IDC_PV_PLAIN_1440 121
#define IDC_PV_PACKED_360 122
#define IDC_PV_PACKED_720 123
#define IDC_PV_PACKED_1200 124
#define IDC_PV_PACKED_1440 126
#define IDC_PV_OK 20
// VRBUCMPLTE: the completion report.
#define IDC_BC_FILES 411
#define IDC_BC_BYTES 412
#define IDC_BC_STORED 413
#define IDC_BC_RATIO 414
#define IDC_BC_OK 20

// The Purge utility. VRPURGE: the purge dialog (its date groups are the
// IDC_PURGE_DATE ids above).
#define IDC_PU_PATH 910
#define IDC_PU_PATH_BUTTON 178
#define IDC_PU_SUBDIRECTORIES 990
#define IDC_PU_VERIFY 995
#define IDC_PU_DATES 123
#define IDC_PU_START 10
#define IDC_PU_HELP 110
#define IDC_PU_PREVIEW 417

// RESTORE: the Restore Utility dialog. The configurations of the last backup
// and its destination above the marker 957 (the short form); the
// user-defined source, target and their check box below it.
#define IDC_REST_CONFIGS 315
#define IDC_REST_SELECTED 336
#define IDC_REST_SOURCE 341
#define IDC_REST_MARKER 957
#define IDC_REST_USER_SOURCE 347
#define IDC_REST_USER_TARGET 348
#define IDC_REST_BROWSE_SOURCE 322
#define IDC_REST_BROWSE_TARGET 346
#define IDC_REST_SUBDIRS 329
#define IDC_REST_START 10
#define IDC_REST_SELECT_ALL 25
#define IDC_REST_UNSELECT_ALL 50
#define IDC_REST_USER_DEFINED 55
#define IDC_REST_HELP 110

// DISPLAYREST: the Restore Status window.
#define IDC_RS_FROM 755
#define IDC_RS_TO 760
#define IDC_RS_ACTIVITY 775
#define IDC_RS_PATH 765
#define IDC_RS_SECOND 780
#define IDC_RS_OTHER_PATH 770
#define IDC_RS_SIZE 338
#define IDC_RS_BYTES 342
#define IDC_RS_FILES 343
#define IDC_RS_TOTAL 349
#define IDC_RS_LIST 354

// VRRESTCMPLTE: the completion of a restore or a move.
#define IDC_RC_FILES 411
#define IDC_RC_BYTES 412
#define IDC_RC_BYTES_LABEL 106
#define IDC_RC_OK 20

// The Move utility. VRMOVE: the move dialog (its date groups are the
// IDC_DATE ids above).
#define IDC_MV_SOURCE 1105
#define IDC_MV_SOURCE_BUTTON 1115
#define IDC_MV_DEST 1110
#define IDC_MV_DEST_BUTTON 1120
#define IDC_MV_SUBDIRECTORIES 1000
#define IDC_MV_VERIFY 1005
#define IDC_MV_DELETE_EMPTY 1123
#define IDC_MV_RECREATE 1007
#define IDC_MV_START 10
#define IDC_MV_HELP 110
#define IDC_MV_PREVIEW 417
// MOVESTAT: the move's status window.
#define IDC_MS_SOURCE 1125
#define IDC_MS_DEST 1130
#define IDC_MS_SIZE 1135
#define IDC_MS_COPIED 1140
#define IDC_MS_BYTES 1145
#define IDC_MS_FILES 1150
#define IDC_MS_LIST 323
