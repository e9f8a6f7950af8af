// The split copy of a backup with Split Files: a plain file written across as
// many diskettes as it needs, under the same path on each, every fragment
// recorded in the marker of its diskette.
#pragma once

// Copies source_path to dest_path (on a diskette drive), cutting it wherever
// a diskette fills and going on on the next numbered diskette. Each fragment
// gets the source's stamp and attributes and an entry (first_disk, next
// diskette; 0 for the last) in its diskette's marker. Blocks of buffer_size
// bytes go through copyBuffer. 1 when the whole file was written; -1 when not
// (told to the user, except for directories that cannot be made; after a
// cancel the cancel flag stays set). A fragment being written when the copy
// stops is deleted; earlier ones and their entries stay.
int split_copy_file(const char* source_path, const char* dest_path, short first_disk, unsigned buffer_size,
                    unsigned attributes, short purge_before_use);
