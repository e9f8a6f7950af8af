// Putting a completely written new file in place of an old one.
#pragma once

// Renames temp to target. The old target is first renamed to kept and only
// removed once temp has its name; if that rename fails the old target gets
// its name back. 1 on success, 0 on failure (temp is then removed).
int replace_file(const char* temp, const char* target, const char* kept);
