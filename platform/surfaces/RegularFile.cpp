// Reading a regular file whole: open without blocking, check the descriptor, read with a bound.
#include "RegularFile.h"

#include <cerrno>     // the system's error of a failed open or read
#include <cstdint>    // std::uintmax_t, to compare a file's size with the bound
#include <cstring>    // strerror
#include <fcntl.h>    // open and its flags, fcntl
#include <sys/stat.h> // fstat and the file types
#include <unistd.h>   // read, close
#include <utility>    // std::move of a cause

namespace {

// Closes the descriptor however the read ends.
class TDescriptor {
public:
    explicit TDescriptor(int Fd) : FFd(Fd) {}
    ~TDescriptor() {
        if (FFd >= 0) close(FFd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

TFileBytes Refused(TFileProblem Problem, std::string Cause) { return {{}, Problem, std::move(Cause)}; }

TFileBytes TooLarge(std::size_t MaxBytes) {
    return Refused(TFileProblem::TooLarge, "it holds more than " + std::to_string(MaxBytes) + " bytes");
}

std::string SystemError(int Error) { return std::strerror(Error); }

// What a file that is neither regular nor a directory is, in words.
std::string KindOf(mode_t Mode) {
    if (S_ISFIFO(Mode)) return "it is a FIFO, not a regular file";
    if (S_ISSOCK(Mode)) return "it is a socket, not a regular file";
    if (S_ISCHR(Mode)) return "it is a character device, not a regular file";
    if (S_ISBLK(Mode)) return "it is a block device, not a regular file";
    return "it is not a regular file";
}

} // namespace

TFileBytes ReadRegularFile(const std::string& Path, std::size_t MaxBytes) {
    // O_NONBLOCK: opening a FIFO without a writer, or some devices, would otherwise wait for good.
    const TDescriptor File(open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (File.Fd() < 0) {
        const int Error = errno;
        if (Error == ENOENT || Error == ENOTDIR) return Refused(TFileProblem::Missing, "no such file");
        // A socket cannot be opened at all; say what it is rather than "No such device or address".
        struct stat ByName {};
        if (Error == ENXIO && stat(Path.c_str(), &ByName) == 0)
            return Refused(TFileProblem::NotRegular, KindOf(ByName.st_mode));
        return Refused(TFileProblem::Failed, SystemError(Error));
    }
    struct stat Info {};
    if (fstat(File.Fd(), &Info) != 0) return Refused(TFileProblem::Failed, SystemError(errno));
    if (S_ISDIR(Info.st_mode)) return Refused(TFileProblem::Directory, "it is a directory");
    if (!S_ISREG(Info.st_mode)) return Refused(TFileProblem::NotRegular, KindOf(Info.st_mode));
    // A regular file reads as it always does once the flag is gone.
    const int Flags = fcntl(File.Fd(), F_GETFL);
    if (Flags < 0 || fcntl(File.Fd(), F_SETFL, Flags & ~O_NONBLOCK) != 0)
        return Refused(TFileProblem::Failed, SystemError(errno));

    // A size beyond the bound is believed at once; a smaller one is not: files in /proc report 0 and
    // some yield without end.
    if (static_cast<std::uintmax_t>(Info.st_size) > MaxBytes) return TooLarge(MaxBytes);
    // Whole chunks, since some files accept only reads of whole records; reading stops once the bound
    // is passed. Room for the reported size and the chunk that finds the end spares the copies of growth.
    constexpr std::size_t Chunk = 64 * 1024;
    TFileBytes Result;
    Result.Bytes.reserve(static_cast<std::size_t>(Info.st_size) + Chunk);
    std::size_t Done = 0;
    while (Done <= MaxBytes) {
        Result.Bytes.resize(Done + Chunk);
        const ssize_t Got = read(File.Fd(), Result.Bytes.data() + Done, Chunk);
        if (Got < 0 && errno == EINTR) continue;
        if (Got < 0) return Refused(TFileProblem::Failed, "cannot read it: " + SystemError(errno));
        if (Got == 0) break;
        Done += static_cast<std::size_t>(Got);
    }
    if (Done > MaxBytes) return TooLarge(MaxBytes);
    Result.Bytes.resize(Done);
    return Result;
}
