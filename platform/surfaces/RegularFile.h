// Reads a regular file whole through one descriptor, with a bound on the bytes read.
#pragma once

#include <cstddef> // the bound on the bytes read
#include <string>  // the path and the cause of a failure
#include <vector>  // the bytes read

// Why a file could not be read: the callers tell a missing file or a directory apart from the rest.
enum class TFileProblem { None, Missing, Directory, NotRegular, TooLarge, Failed };

struct TFileBytes {
    std::vector<unsigned char> Bytes;
    TFileProblem Problem = TFileProblem::None;
    std::string Cause; // for a problem: what went wrong, in words ("it is a FIFO", the system's error)
};

// Opens Path once, without blocking (a FIFO or a device must not hold the program), checks the opened
// descriptor rather than the name (which may have been replaced in between) and reads through it. A size
// beyond MaxBytes is refused at once; a smaller one is not trusted: reading goes on until the file ends,
// and a file that yields more than MaxBytes is refused as too large, having been read no more than one
// chunk of 64 KiB beyond them. A failed open or read carries the system's error.
TFileBytes ReadRegularFile(const std::string& Path, std::size_t MaxBytes);
