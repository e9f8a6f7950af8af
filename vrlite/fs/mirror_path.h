// The paths of "Recreate Directory Tree Structure on Destination": a source
// entry completed into a source pattern, and the destination extended by the
// source's directory path, so that the copies land below a mirror of it.
#pragma once

// source and destination are 80-byte buffers, changed in place: source
// completed as complete_source_spec does, destination extended by the
// source's directories and ended with a backslash. Examples: C:\DATA\SUB (a
// directory) and A:\ give C:\DATA\SUB\*.* and A:\DATA\SUB\; C:\DATA\*.TXT and
// A:\BACK give A:\BACK\DATA\. Returns the file pattern inside source (the
// text after its last backslash), or null when the source or the
// destination drive is not ready, or a path would pass 79 characters.
const char* mirror_source_path(char* source, char* destination);
