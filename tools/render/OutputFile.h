// An output file written under a temporary name in its folder and renamed to its own once complete.
#pragma once

#include "Writers.h" // EOutputError

#include <QSaveFile> // the temporary file and the rename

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
    [[noreturn]] void Fail() const;

    std::string FName;
    QSaveFile FFile;
    // Qt's own buffer loses the system's reason when its late write fails ("Unknown error"): the file is
    // opened unbuffered, and this buffer keeps a GIF's many small writes from becoming as many calls.
    std::vector<char> FBuffer;
};
