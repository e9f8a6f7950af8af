// The installer's program-wide state and the small services every part of it
// uses: string loading, message boxes, dialogs, the progress dialog, the
// message pump. One instance, one thread.
#pragma once

#include "platform/win/windows.h"

inline constexpr int SETUP_PATH_SIZE = 66;  // 65 characters and the terminator
inline constexpr int DISK_PATH_SIZE = 130;  // the insert-disk dialog takes up to 128 characters
inline constexpr int TMP_SIZE = 129;        // bufTmp: 128 characters and the terminator

extern HINSTANCE hInstWS;
extern HWND hwndWS;                        // the hidden main window
extern char szSetupPath[SETUP_PATH_SIZE];  // destination directory typed by the user
extern char szDiskPath[DISK_PATH_SIZE];    // where the distribution diskette's files are
extern char szSetupInf[DISK_PATH_SIZE];    // the directory the installer started in
extern const char szCaption[];             // "Setup Application"
extern BOOL fMono;                         // the display has two colours
extern int capsScreen;                     // the display's raster capabilities
extern int dxChar, dyChar;                 // the system font's average character size
extern BOOL fExit;
extern LPCSTR pErrMsg;                     // the text the file-copy error dialog shows
extern char bufTmp[TMP_SIZE];

int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
BOOL AppInit(HINSTANCE instance, HINSTANCE previous);
LRESULT CALLBACK APPWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Command of the main window that asks whether to stop the installation.
inline constexpr int CMD_STOP = 7;

// String id into buffer (at most 128 characters; null: bufTmp); returns the buffer.
LPSTR WSLOADSZ(UINT id, LPSTR buffer);
// A system-modal warning with caption string 433: a Yes/No question (TRUE for
// Yes; No is the default), or a plain message.
BOOL FNERRORMSG(UINT id);
void FNOKMSGBOX(UINT id);
// Runs the modal dialog of the numbered template; 0 when it cannot be made.
int fDialog(int template_id, HWND owner, DLGPROC proc);
// Centres the dialog (a third from the top), applies the script's texts and
// enables the main window when it owns the dialog.
void WSDLGINIT(HWND dialog);
void WSSTARTWAIT();
void WSENDWAIT();
// Dispatches every pending message; FALSE once the quit message has been seen.
BOOL WSYIELD();

// The progress dialog (template 400): a gauge and four status lines.
inline constexpr int ID_GAUGE = 401;
inline constexpr int ID_STATUS1 = 4001;
inline constexpr int ID_STATUS2 = 4002;
inline constexpr int ID_STATUS3 = 4003;
inline constexpr int ID_STATUS4 = 4004;
HWND PROOPEN(HWND owner, int template_id);
BOOL PROCLOSE();
BOOL PROSETTEXT(int id, LPCSTR text);
BOOL ProPrintf(int id, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
BOOL PROSETBARRANGE(int n);
BOOL PROSETBARPOS(int n);
BOOL PRODELTAPOS(int n);
BOOL PROCLEAR(HWND dialog);
HWND progress_dialog();  // the open progress dialog, or null

// Window classes of the progress dialog: the gauge and the status text.
BOOL register_gauge_classes(HINSTANCE instance);
inline constexpr UINT PRO_SETRANGE = WM_USER;      // wParam: the range
inline constexpr UINT PRO_SETPOS = WM_USER + 2;    // wParam: the position
inline constexpr UINT PRO_DELTAPOS = WM_USER + 4;  // wParam: added to the position

// The destination dialog (template 11); TRUE with szSetupPath set, FALSE when
// the user cancelled and confirmed.
BOOL CALLBACK wsInstallDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Destroys the progress dialog whatever its open count (a confirmed stop).
void close_progress_now();
// The pump's memory of the quit message, cleared at start-up.
void reset_yield();
