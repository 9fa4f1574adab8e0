// The PNG frame writer: frame_00001.png and on, in a temporary folder beside the output's, which takes
// the output's name once every frame is in. Frames are independent: each is encoded on a thread of its
// own while the show plays on, and they are written to their files in order, every write checked.
#include "Stage.h"   // the drawing area's size
#include "Writers.h" // the writer's interface

#include <QString>       // file names for Qt
#include <QTemporaryDir> // the folder the frames are written into

#include <png.h> // the encoder

#include <fcntl.h>    // open: each frame's file
#include <sched.h>    // sched_getaffinity: the cores this run may use
#include <sys/stat.h> // umask: the folder gets the permissions of one made by mkdir
#include <unistd.h>   // write and close

#include <algorithm>    // std::clamp of the threads
#include <cerrno>       // the system's reason for a failed write
#include <csetjmp>      // libpng reports its errors by a long jump
#include <cstdio>       // std::snprintf of libpng's message
#include <cstring>      // std::strerror
#include <deque>        // the frames being encoded, oldest first
#include <filesystem>   // the output folder: whether it is there, and the rename
#include <future>       // a frame encoded on a thread of its own
#include <memory>       // the frame's pixels, shared with the thread that encodes them
#include <stdexcept>    // a frame libpng could not encode
#include <system_error> // the rename's error
#include <vector>       // pixels and bytes

namespace {

namespace fs = std::filesystem;

// zlib's fastest level without filters: on the built-in show's frames, mostly black with a few letters,
// it encodes in a fraction of the time of Qt's writer (level 6 and libpng's choice of filter per row),
// and the files come out about a tenth larger.
constexpr int CompressionLevel = 1;
constexpr int Filter = PNG_FILTER_NONE;
// Room for a frame's file from the start: the built-in show's are 5 to 40 KB.
constexpr size_t OutReserve = 64 * 1024;

using TPixels = std::vector<uint32_t>; // a frame, 0x00RRGGBB, row after row
using TBytes = std::vector<unsigned char>;

// libpng's error, kept for the message, and the way back to the encoder's start.
struct TPngState {
    TBytes* Out = nullptr;
    std::jmp_buf Back;
    char Error[200] = "";
};

void OnPngError(png_structp Png, png_const_charp Message) {
    auto* State = static_cast<TPngState*>(png_get_error_ptr(Png));
    std::snprintf(State->Error, sizeof State->Error, "%s", Message);
    std::longjmp(State->Back, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp Png, png_bytep Bytes, png_size_t Size) {
    auto* State = static_cast<TPngState*>(png_get_error_ptr(Png));
    try {
        State->Out->insert(State->Out->end(), Bytes, Bytes + Size);
    } catch (const std::bad_alloc&) {
        png_error(Png, "out of memory");
    }
}

void NoFlush(png_structp) {}

// The frame as a PNG file's bytes. Only plain data lives between the long jump's start and its end.
bool EncodeInto(const TPixels& Pixels, TPngState& State) {
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &State, OnPngError, OnPngWarning);
    png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
    if (!Info) {
        png_destroy_write_struct(&Png, nullptr);
        std::snprintf(State.Error, sizeof State.Error, "out of memory");
        return false;
    }
    if (setjmp(State.Back)) {
        png_destroy_write_struct(&Png, &Info);
        return false;
    }
    png_set_write_fn(Png, &State, AppendBytes, NoFlush);
    png_set_compression_level(Png, CompressionLevel);
    png_set_filter(Png, PNG_FILTER_TYPE_BASE, Filter);
    png_set_IHDR(Png, Info, Stage::Width, Stage::Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(Png, Info);
    // In memory a pixel 0x00RRGGBB is the bytes B, G, R, 0: libpng turns them round and drops the 0.
    png_set_bgr(Png);
    png_set_filler(Png, 0, PNG_FILLER_AFTER);
    for (int32_t Y = 0; Y < Stage::Height; ++Y) {
        const uint32_t* Row = Pixels.data() + static_cast<size_t>(Y) * Stage::Width;
        png_write_row(Png, reinterpret_cast<png_const_bytep>(Row));
    }
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    return true;
}

TBytes Encode(const std::shared_ptr<const TPixels>& Pixels) {
    TBytes Out;
    Out.reserve(OutReserve);
    TPngState State;
    State.Out = &Out;
    if (!EncodeInto(*Pixels, State))
        throw std::runtime_error(std::string("cannot encode PNG: ") + State.Error);
    return Out;
}

// The cores this run may use (taskset narrows them), a thread for each, and a few frames waiting for
// each so that no thread waits for the next.
size_t Threads() {
    cpu_set_t Cores;
    const int Count = sched_getaffinity(0, sizeof Cores, &Cores) == 0 ? CPU_COUNT(&Cores) : 1;
    return static_cast<size_t>(std::clamp(Count, 1, 16));
}

class TPngWriter final : public TFrameWriter {
public:
    TPngWriter(const std::string& Output, const Timing::TSampleClock& Clock)
        : TFrameWriter(Clock), FName(Output), FFolder(fs::path(Output).parent_path()),
          FTemporary(QString::fromStdString(TemporaryName(FFolder))), FInFlight(2 * Threads()),
          FDigits(std::max<int>(5, static_cast<int>(std::to_string(Clock.Samples()).size()))) {
        std::error_code Error;
        // A folder already there is taken only when it is empty: the frames replace nothing of anyone's.
        if (fs::exists(FFolder, Error) && !(fs::is_directory(FFolder, Error) && fs::is_empty(FFolder, Error)))
            Fail("the folder exists and is not empty; name a new or empty one");
        if (!FTemporary.isValid()) Fail("cannot write: " + FTemporary.errorString().toStdString());
    }

    void Finish() override {
        while (!FEncoding.empty()) WriteOldest();
        // QTemporaryDir makes its folder for its owner alone; a finished one is like any other.
        const mode_t Mask = umask(0);
        umask(Mask);
        std::error_code Error;
        fs::permissions(FTemporary.path().toStdString(), static_cast<fs::perms>(0777 & ~Mask), Error);
        if (!Error) fs::rename(FTemporary.path().toStdString(), FFolder, Error);
        if (Error) Fail("cannot write: " + Error.message());
        FTemporary.setAutoRemove(false);
    }

private:
    // The frame goes to a thread whole: the surface is drawn over while it is encoded.
    void AddSample(int64_t, const TDirectDrawSurface& Back, std::span<const TRect>) override {
        auto Pixels = std::make_shared<TPixels>(Back.Bits(), Back.Bits() + TPixels::size_type(Stage::Width) *
                                                                               Stage::Height);
        FEncoding.push_back(std::async(std::launch::async, Encode, std::shared_ptr<const TPixels>(Pixels)));
        if (FEncoding.size() > FInFlight) WriteOldest();
    }

    // The oldest frame, K, once encoded, into its own file.
    void WriteOldest() {
        const TBytes Bytes = FEncoding.front().get();
        FEncoding.pop_front();
        const int64_t K = ++FWritten;
        const std::string File = FTemporary.filePath(QString::fromStdString(FrameName(K))).toStdString();
        const int Fd = open(File.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd < 0) FailFrame(K, errno);
        for (size_t Done = 0; Done < Bytes.size();) {
            const ssize_t Written = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
            if (Written < 0 && errno == EINTR) continue;
            // A write that wrote nothing and gave no reason leaves the disk's own reason to say.
            if (Written <= 0) {
                const int Reason = Written < 0 ? errno : ENOSPC;
                close(Fd);
                FailFrame(K, Reason);
            }
            Done += static_cast<size_t>(Written);
        }
        // Some file systems report a full disk or a lost connection only when the file is closed.
        if (close(Fd) != 0) FailFrame(K, errno);
    }

    std::string FrameName(int64_t K) const {
        std::string Number = std::to_string(K);
        Number.insert(0, static_cast<size_t>(std::max<int>(0, FDigits - static_cast<int>(Number.size()))),
                      '0');
        return "frame_" + Number + ".png";
    }

    // A hidden folder beside the output's, so that the rename stays on one file system.
    static std::string TemporaryName(const fs::path& Folder) {
        const fs::path Parent = Folder.has_parent_path() ? Folder.parent_path() : fs::path(".");
        return (Parent / ("." + Folder.filename().string() + "-XXXXXX")).string();
    }
    [[noreturn]] void Fail(const std::string& Cause) const {
        throw EOutputError(FName + ": error: " + Cause);
    }
    [[noreturn]] void FailFrame(int64_t K, int Reason) const {
        Fail("cannot write frame " + std::to_string(K) + ": " + std::strerror(Reason));
    }

    std::string FName;
    fs::path FFolder; // the output's name without its closing "/"
    QTemporaryDir FTemporary;
    size_t FInFlight; // frames encoding at most before the oldest is written
    int FDigits;      // of every frame number, so that the names sort in order
    int64_t FWritten = 0;
    // Declared after the folder: a writer dropped on an error waits for its threads, then the folder goes.
    std::deque<std::future<TBytes>> FEncoding;
};

} // namespace

std::unique_ptr<TFrameWriter> MakePngWriter(const std::string& Output, const Timing::TSampleClock& Clock) {
    return std::make_unique<TPngWriter>(Output, Clock);
}
