// vorlanel.cfg's first line: the date and time of the last successful backup.
#pragma once

#include "platform/dos/dos.h"

inline constexpr int STAMP_TEXT_SIZE = 80;
// The placeholder line written before the first stamp; a stamp line has the
// same length, so it can be rewritten in place.
inline constexpr char STAMP_PLACEHOLDER[] = "$12345678901234567\n";

// 1 and text = the first line after its "$" (line end included) when that
// line begins with "$"; otherwise 0 and text empty.
int read_backup_stamp(char* text);
// Writes the current date and time as the first line; 1 on success, 0 on failure.
int write_backup_stamp();
// Puts the placeholder line before the file's content; 1 on success, 0 on failure.
int insert_stamp_line();

// "$MM/DD/YY HH:MM am\n" for the given moment (12-hour clock).
void format_stamp_line(const dos::dosdate_t& date, const dos::dostime_t& time, char out[STAMP_TEXT_SIZE]);
