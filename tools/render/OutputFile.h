// An output file written as a temporary file in its folder and given its own name once complete.
#pragma once

#include "Writers.h" // EOutputError

#include "TemporaryFile.h" // the file without a name until it is whole

#include <cstddef> // byte counts
#include <string>  // the file's name
#include <vector>  // the bytes not yet handed to the system

class TOutputFile {
public:
    // Opens the temporary file; throws EOutputError "NAME: error: cannot write: cause" when it cannot.
    explicit TOutputFile(const std::string& FileName);
    void Write(const void* Bytes, std::size_t Size);
    // Gives the file its name. Dropped without it, the temporary file is removed.
    void Commit();

private:
    void Flush();
    void WriteThrough(const char* Bytes, std::size_t Size);
    [[noreturn]] void Fail(int Error) const;

    std::string FName;
    TTemporaryFile FFile;
    // Keeps a GIF's many small writes from becoming as many calls.
    std::vector<char> FBuffer;
};
