// Dialogs with a short form: the template is laid out at full size and a
// tiny static control, the marker, stands at the corner up to which the
// short form reaches.
#pragma once

#include "platform/win/windows.h"

// collapse non-zero: shrinks the dialog to the marker's corner, disabling
// the controls that fall outside (the marker among them) and keeping the
// full size as the marker's text ("%05u %05u"); zero: gives the dialog back
// the size kept in the marker and enables those controls again.
void resize_at_marker(int collapse, HWND dialog, HWND marker);
