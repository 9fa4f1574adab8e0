// A file written beside its output that takes the output's name only once it is whole: with Linux's
// O_TMPFILE it has no name at all until then, so that a run killed on the way leaves nothing.
#pragma once

#include <string> // the output's name and the temporary file's path

// ".NAME-" and Letters, beside the output NAME: the form of the hidden names of unfinished outputs.
std::string HiddenBeside(const std::string& Output, const std::string& Letters);

class TTemporaryFile {
public:
    // Opens the file for reading and writing in Output's folder: unnamed where the file system has
    // O_TMPFILE, else under a hidden name ".NAME-XXXXXX" beside it. Throws EOutputError "OUT: error:
    // cannot write: cause" when it cannot, or when Output is a folder.
    explicit TTemporaryFile(const std::string& Output);
    // Closes the file; one that was not committed is gone with it.
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    int Descriptor() const { return FDescriptor; }
    // A path that opens the same file, for a library that opens its output by name (FFmpeg): the
    // descriptor's link in /proc, or the hidden name.
    const std::string& Path() const { return FPath; }
    // Gives the file Output's name, replacing what was there, with the permissions of a file made by
    // open (0666 less the umask). Throws EOutputError.
    void Commit();

private:
    [[noreturn]] void Fail(int Error) const;

    std::string FOutput;
    std::string FPath;
    int FDescriptor = -1;
    bool FUnnamed = false; // made with O_TMPFILE
    bool FCommitted = false;
};
