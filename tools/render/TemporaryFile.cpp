// Temporary output files: unnamed with O_TMPFILE and named by linkat where the file system has them,
// under a hidden name removed when dropped elsewhere.
#include "TemporaryFile.h"

#include "Writers.h" // EOutputError

#include <fcntl.h>    // open with O_TMPFILE, linkat
#include <sys/stat.h> // stat of the output, fchmod, umask
#include <unistd.h>   // close, fsync, unlink, access

#include <cerrno>     // the system's reasons
#include <cstdio>     // std::rename over the output
#include <cstdlib>    // mkostemp of the hidden name
#include <cstring>    // std::strerror
#include <filesystem> // the output's folder and name
#include <random>     // the hidden name an unnamed file is linked at before it replaces the output

namespace {

namespace fs = std::filesystem;

// The permissions of a file made by open with 0666: what the user's umask leaves of them.
mode_t CreatedMode() {
    const mode_t Mask = umask(0);
    umask(Mask);
    return 0666 & ~Mask;
}

std::string FolderOf(const std::string& Output) {
    const fs::path Path(Output);
    return Path.has_parent_path() ? Path.parent_path().string() : ".";
}

} // namespace

std::string HiddenBeside(const std::string& Output, const std::string& Letters) {
    return (fs::path(FolderOf(Output)) / ("." + fs::path(Output).filename().string() + "-" + Letters))
        .string();
}

TTemporaryFile::TTemporaryFile(const std::string& Output) : FOutput(Output) {
    // Found now, not once the whole show is encoded and the rename fails.
    struct stat Existing;
    if (stat(Output.c_str(), &Existing) == 0 && S_ISDIR(Existing.st_mode)) Fail(EISDIR);
    FDescriptor = open(FolderOf(Output).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (FDescriptor >= 0) {
        // The file is named through its descriptor's link in /proc: without /proc it could not be.
        FPath = "/proc/self/fd/" + std::to_string(FDescriptor);
        if (access(FPath.c_str(), F_OK) == 0) {
            FUnnamed = true;
            return;
        }
        close(FDescriptor);
    }
    // A file system without O_TMPFILE (some network and FUSE ones), or a folder that cannot be written:
    // mkostemp says which.
    FPath = HiddenBeside(Output, "XXXXXX");
    FDescriptor = mkostemp(FPath.data(), O_CLOEXEC);
    if (FDescriptor < 0) Fail(errno);
}

TTemporaryFile::~TTemporaryFile() {
    if (FDescriptor >= 0) close(FDescriptor);
    if (!FUnnamed && !FCommitted) unlink(FPath.c_str());
}

void TTemporaryFile::Commit() {
    // On the disk before it has the name: a crash after the rename never leaves a name on an empty file.
    if (fsync(FDescriptor) != 0) Fail(errno);
    if (!FUnnamed) {
        if (fchmod(FDescriptor, CreatedMode()) != 0 || std::rename(FPath.c_str(), FOutput.c_str()) != 0)
            Fail(errno);
        FCommitted = true;
        return;
    }
    if (linkat(AT_FDCWD, FPath.c_str(), AT_FDCWD, FOutput.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        FCommitted = true;
        return;
    }
    if (errno != EEXIST) Fail(errno);
    // linkat does not replace a file: the file takes a hidden name, and the output's in one rename.
    std::random_device Random;
    constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int Tries = 0; Tries < 100; ++Tries) {
        std::string Six;
        for (int I = 0; I < 6; ++I) Six += Letters[Random() % (sizeof Letters - 1)];
        const std::string Hidden = HiddenBeside(FOutput, Six);
        if (linkat(AT_FDCWD, FPath.c_str(), AT_FDCWD, Hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            Fail(errno);
        }
        if (std::rename(Hidden.c_str(), FOutput.c_str()) != 0) {
            const int Error = errno;
            unlink(Hidden.c_str());
            Fail(Error);
        }
        FCommitted = true;
        return;
    }
    Fail(EEXIST);
}

void TTemporaryFile::Fail(int Error) const {
    throw EOutputError(FOutput + ": error: cannot write: " + std::strerror(Error));
}
