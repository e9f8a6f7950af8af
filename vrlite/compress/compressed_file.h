// The compressed file of a backup: one per source file, under the name a
// plain copy would have, holding a 10-byte signature and then the source's
// bytes as one implode stream (binary literals, 1024-byte dictionary). There
// is no other header: no length, name, stamp or checksum; the file itself
// carries the source's stamp and attributes.
//
// A compressed file that does not fit on a diskette is cut, at whatever byte
// the diskette filled, into fragments of the same path on consecutive
// diskettes; only the first begins with the signature, and joined in diskette
// order they give the file back. The markers of the diskettes record the cut
// (first diskette, next diskette; 0 on the diskette of the last fragment).
#pragma once

#include <cstddef>

inline constexpr std::size_t SIGNATURE_SIZE = 10;
// "SZVRL" and five bytes of our own.
inline constexpr unsigned char COMPRESSED_SIGNATURE[SIGNATURE_SIZE] = {0x53, 0x5A, 0x56, 0x52, 0x4C,
                                                                       0x06, 0x57, 0x13, 0x40, 0x36};

// The stream's literal mode and dictionary size.
inline constexpr unsigned COMPRESSION_TYPE = 0;     // binary
inline constexpr unsigned DICTIONARY_SIZE = 1024;

// 1 when the file at path begins with the signature, 0 otherwise (also when
// it cannot be opened or is shorter than the signature). A plain copy of a
// file that itself begins with those ten bytes is taken for compressed too.
int is_compressed_file(const char* path);

// What compressed_file_kind says of a backup file.
inline constexpr int FILE_PLAIN = 0;        // shorter than the signature, or other bytes
inline constexpr int FILE_COMPRESSED = 1;   // it begins with the signature
inline constexpr int FILE_UNREADABLE = -1;  // it could not be opened or read: nothing is known of it
// The same test as is_compressed_file, telling a file that cannot be read
// from a plain one: a restore must not take a compressed file it failed to
// look at for a plain copy.
int compressed_file_kind(const char* path);
