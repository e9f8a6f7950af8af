// System metrics, system colours and the screen's device capabilities, from
// the machine's screen size (a VGA-style colour display at 96 dots per inch).
#include "platform/win/internal.h"

using namespace win::detail;

// Answers three kinds of query by index: system metrics, system colours and device capabilities.
// The screen's width and height are read from the shared kernel() state on each call, so the
// metrics and capabilities built on them follow it; the other answers are constants. The functions
// change nothing and can be called in any order. An index without a case gives 0.
int GetSystemMetrics(int index) {
  auto& k = kernel();
  switch (index) {
    case SM_CXSCREEN: return k.screen_width;
    case SM_CYSCREEN: return k.screen_height;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXBORDER: case SM_CYBORDER: return kBorderWidth;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return kDlgFrameWidth;
    case SM_CXFRAME: case SM_CYFRAME: return kFrameWidth;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return kMenuHeight;
    case SM_CXFULLSCREEN: return k.screen_width;
    case SM_CYFULLSCREEN: return k.screen_height - kCaptionHeight;
    case SM_MOUSEPRESENT: return 1;
    case SM_CXMIN: return 100;
    // Title bar plus top and bottom frame, so a window of minimum height has no client area left.
    // SM_CYMINTRACK below uses the same sum.
    case SM_CYMIN: return kCaptionHeight + 2 * kFrameWidth;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMINTRACK: return 100;
    case SM_CYMINTRACK: return kCaptionHeight + 2 * kFrameWidth;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 72;
    case SM_CMOUSEBUTTONS: return 2;
    default: return 0;
  }
}

// An unknown index returns 0, which is also RGB(0, 0, 0), so a caller cannot tell it from black.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(192, 192, 192);
    case COLOR_BACKGROUND: return RGB(0, 128, 128);
    case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
    case COLOR_INACTIVECAPTION: return RGB(255, 255, 255);
    case COLOR_MENU: return RGB(255, 255, 255);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(192, 192, 192);
    case COLOR_INACTIVEBORDER: return RGB(192, 192, 192);
    case COLOR_APPWORKSPACE: return RGB(255, 255, 232);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    default: return 0;
  }
}

// The device context is ignored: a memory context gets the same answers as the screen.
int GetDeviceCaps(HDC, int index) {
  auto& k = kernel();
  switch (index) {
    case DRIVERVERSION: return 0x0300;
    case TECHNOLOGY: return 1;  // raster display
    // 25.4 mm per inch over 96 dots is 254 / 960. Multiplying first keeps the integer division
    // from giving 0: 640 * 254 / 960 = 169.
    case HORZSIZE: return k.screen_width * 254 / 960;  // millimetres at 96 dpi
    case VERTSIZE: return k.screen_height * 254 / 960;
    case HORZRES: return k.screen_width;
    case VERTRES: return k.screen_height;
    case BITSPIXEL: return 1;
    // Four planes of one bit make 2^4 = 16 colours, so BITSPIXEL, PLANES and NUMCOLORS must change
    // together.
    case PLANES: return 4;
    case NUMBRUSHES: return -1;
    case NUMPENS: return 80;
    case NUMFONTS: return 0;
    case NUMCOLORS: return 16;
    case ASPECTX: case ASPECTY: return 36;
    // The diagonal of the 36 by 36 pixel aspect: sqrt(36 * 36 * 2) is about 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_STRETCHBLT;
    case SIZEPALETTE: case NUMRESERVED: case COLORRES: return 0;
    default: return 0;
  }
}
