// The PNG frame writer: frame_00001.png and on, in a temporary folder beside the output's, which takes
// the output's name once every frame is in. Frames are independent: they are encoded on a thread for each
// core the run may use, up to FramesInFlight, while the show plays on, and written to their files in
// order, every write checked.
#include "Pipeline.h"      // the cores, and the frames in flight whatever their number
#include "TemporaryFile.h" // the hidden name beside the output's
#include "Writers.h"       // the writer's interface

#include <QString>       // file names for Qt
#include <QTemporaryDir> // the folder the frames are written into

#include <libdeflate.h> // the frame's deflate stream, and the chunks' check sums

#include <fcntl.h>    // open: each frame's file
#include <sys/file.h> // flock: the mark of a run still writing into its temporary folder
#include <sys/stat.h> // umask: the folder gets the permissions of one made by mkdir
#include <unistd.h>   // write and close

#include <algorithm>          // std::min of the threads
#include <array>              // a chunk's type
#include <cerrno>             // the system's reason for a failed write
#include <condition_variable> // a thread waits for a frame to encode
#include <cstring>            // std::strerror
#include <deque>              // the frames waiting and being encoded, oldest first
#include <filesystem>         // the output folder: whether it is there, and the rename
#include <future>             // a frame's bytes, once its thread has encoded them
#include <memory>             // the compressor of each thread
#include <mutex>              // the frames waiting, shared with the threads
#include <new>                // a compressor that cannot be had
#include <optional>           // a thread's encoder, made with its first frame
#include <stdexcept>          // a frame that does not compress
#include <system_error>       // the rename's error
#include <thread>             // the encoding threads
#include <vector>             // pixels and bytes

namespace {

namespace fs = std::filesystem;

// libdeflate's level 6, the rows without filters: on the built-in show's frames, mostly black with a few
// letters, the files come out a seventh smaller than Qt's writer made them (zlib's level 6, with libpng's
// choice of filter for each row) in under a quarter of its time on one core, and faster than zlib's
// fastest level, whose files are almost a third larger.
constexpr int CompressionLevel = 6;

using TPixels = std::vector<uint32_t>; // a frame, 0x00RRGGBB, row after row
using TBytes = std::vector<unsigned char>;

struct TCompressorDelete {
    void operator()(libdeflate_compressor* Compressor) const { libdeflate_free_compressor(Compressor); }
};
using TCompressor = std::unique_ptr<libdeflate_compressor, TCompressorDelete>;

void AppendBig(TBytes& Out, uint32_t Value) {
    for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(static_cast<unsigned char>(Value >> Shift));
}

// Appends the chunk of Type whose data is Out's bytes from Start on, which Out already holds, 8 bytes
// after the room left for the chunk's length and type.
void CloseChunk(TBytes& Out, size_t Start, const std::array<char, 4>& Type) {
    const size_t Length = Out.size() - Start - 8;
    for (int I = 0; I < 4; ++I) Out[Start + I] = static_cast<unsigned char>(Length >> (24 - 8 * I));
    std::memcpy(Out.data() + Start + 4, Type.data(), 4);
    // The check sum covers the type and the data.
    AppendBig(Out, libdeflate_crc32(0, Out.data() + Start + 4, Length + 4));
}

// An encoding thread's own: the compressor, and the frame's rows as the file holds them, each its
// filter type (0, none), then R, G, B of each pixel, and its alpha when the show is transparent.
class TPngEncoder {
public:
    TPngEncoder(int32_t Width, int32_t Height, bool Alpha)
        : FWidth(Width), FHeight(Height), FAlpha(Alpha),
          FRowBytes(1 + (Alpha ? 4 : 3) * static_cast<size_t>(Width)),
          FCompressor(libdeflate_alloc_compressor(CompressionLevel)), FRows(FRowBytes * Height) {
        if (!FCompressor) throw std::bad_alloc();
    }

    // The frame as a PNG file's bytes: the signature, the header, one chunk of image data, the end; in Out,
    // whose room is taken again.
    TBytes Encode(const TPixels& Pixels, TBytes Out) {
        for (int32_t Y = 0; Y < FHeight; ++Y) {
            unsigned char* To = FRows.data() + static_cast<size_t>(Y) * FRowBytes;
            *To++ = 0;
            const uint32_t* From = Pixels.data() + static_cast<size_t>(Y) * FWidth;
            if (FAlpha)
                for (int32_t X = 0; X < FWidth; ++X, To += 4) {
                    const uint32_t P = Argb(From[X]);
                    To[0] = static_cast<unsigned char>(P >> 16);
                    To[1] = static_cast<unsigned char>(P >> 8);
                    To[2] = static_cast<unsigned char>(P);
                    To[3] = static_cast<unsigned char>(P >> 24);
                }
            else
                for (int32_t X = 0; X < FWidth; ++X, To += 3) {
                    To[0] = static_cast<unsigned char>(From[X] >> 16);
                    To[1] = static_cast<unsigned char>(From[X] >> 8);
                    To[2] = static_cast<unsigned char>(From[X]);
                }
        }
        static constexpr unsigned char Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        const size_t Bound = libdeflate_zlib_compress_bound(FCompressor.get(), FRows.size());
        Out.assign(Signature, Signature + sizeof Signature);
        Out.reserve(sizeof Signature + 25 + 12 + Bound + 12);

        size_t Start = Out.size();
        Out.resize(Start + 8);
        AppendBig(Out, static_cast<uint32_t>(FWidth));
        AppendBig(Out, static_cast<uint32_t>(FHeight));
        // 8 bits a channel, RGB or RGBA; deflate, the five filter types, not interlaced.
        Out.insert(Out.end(), {8, static_cast<unsigned char>(FAlpha ? 6 : 2), 0, 0, 0});
        CloseChunk(Out, Start, {'I', 'H', 'D', 'R'});

        Start = Out.size();
        Out.resize(Start + 8 + Bound);
        const size_t Deflated = libdeflate_zlib_compress(FCompressor.get(), FRows.data(), FRows.size(),
                                                         Out.data() + Start + 8, Bound);
        // 0 is libdeflate's word for a stream that did not fit the bound it gave: never a frame's bytes.
        if (Deflated == 0) throw std::runtime_error("libdeflate could not compress a frame");
        Out.resize(Start + 8 + Deflated);
        CloseChunk(Out, Start, {'I', 'D', 'A', 'T'});

        Start = Out.size();
        Out.resize(Start + 8);
        CloseChunk(Out, Start, {'I', 'E', 'N', 'D'});
        return Out;
    }

private:
    int32_t FWidth, FHeight;
    bool FAlpha;
    size_t FRowBytes;
    TCompressor FCompressor;
    TBytes FRows;
};

// A thread for each core this run may use, up to the frames in flight: each thread holds a frame's rows
// and its encoded bytes, so that more threads would hold more frames (4.4 GB at 4096 × 4096 on 15 cores).
size_t Threads() { return std::min(static_cast<size_t>(UsableCores()), FramesInFlight); }

// A frame encoded: its file's bytes, and its pixels back, to be taken again for a frame to come with the
// bytes' room. A frame at 4096 × 3176 is 52 MB: the C library maps so large a block anew for each
// allocation, and the kernel then gives it page by page, which took two fifths of the time at that size.
struct TEncoded {
    TBytes Bytes;
    std::unique_ptr<TPixels> Pixels;
};

// Threads that encode the frames handed to them, each frame to its future. Dropped, it lets the threads
// finish the frame each is on and forgets the rest.
class TEncoders {
public:
    TEncoders(size_t Count, int32_t Width, int32_t Height, bool Alpha)
        : FWidth(Width), FHeight(Height), FAlpha(Alpha) {
        for (size_t I = 0; I < Count; ++I) FThreads.emplace_back([this](std::stop_token Stop) { Run(Stop); });
    }
    ~TEncoders() {
        for (std::jthread& Thread : FThreads) Thread.request_stop();
        FWork.notify_all();
    }

    // Pixels into a file's bytes, written in Room.
    std::future<TEncoded> Encode(std::unique_ptr<TPixels> Pixels, TBytes Room) {
        // A thread makes its compressor with its first frame: one that cannot be had fails that frame.
        TTask Task([this, Pixels = std::move(Pixels),
                    Room = std::move(Room)](std::optional<TPngEncoder>& Encoder) mutable {
            if (!Encoder) Encoder.emplace(FWidth, FHeight, FAlpha);
            TBytes Bytes = Encoder->Encode(*Pixels, std::move(Room));
            return TEncoded{std::move(Bytes), std::move(Pixels)};
        });
        std::future<TEncoded> Encoded = Task.get_future();
        {
            const std::lock_guard Lock(FMutex);
            FWaiting.push_back(std::move(Task));
        }
        FWork.notify_one();
        return Encoded;
    }

private:
    using TTask = std::packaged_task<TEncoded(std::optional<TPngEncoder>&)>;

    void Run(const std::stop_token& Stop) {
        std::optional<TPngEncoder> Encoder;
        for (;;) {
            TTask Task;
            {
                std::unique_lock Lock(FMutex);
                if (!FWork.wait(Lock, Stop, [this] { return !FWaiting.empty(); }) || Stop.stop_requested())
                    return;
                Task = std::move(FWaiting.front());
                FWaiting.pop_front();
            }
            Task(Encoder);
        }
    }

    int32_t FWidth, FHeight; // of every frame
    bool FAlpha;             // whether the files keep the frames' alpha
    std::mutex FMutex;
    std::condition_variable_any FWork;
    std::deque<TTask> FWaiting;
    // Last, so that the threads stop and are joined before the rest goes.
    std::vector<std::jthread> FThreads;
};

class TPngWriter final : public TFrameWriter {
public:
    TPngWriter(const std::string& Output, const Timing::TSampleClock& Clock, int32_t Width, int32_t Height,
               bool Transparent)
        : TFrameWriter(Clock, Width, Height), FName(Output), FFolder(fs::path(Output).parent_path()),
          // Beside the output's, so that the rename stays on one file system.
          FTemporary(QString::fromStdString(HiddenBeside(FFolder.string(), "XXXXXX"))),
          FEncoders(Threads(), Width, Height, Transparent),
          FDigits(std::max<int>(5, static_cast<int>(std::to_string(Clock.Samples()).size()))) {
        std::error_code Error;
        // A folder already there is taken only when it is empty: the frames replace nothing of anyone's.
        if (fs::exists(FFolder, Error) && !fs::is_directory(FFolder, Error))
            Fail("cannot write: Not a directory");
        if (fs::exists(FFolder, Error) && !fs::is_empty(FFolder, Error))
            Fail("the folder exists and is not empty; name a new or empty one");
        if (!FTemporary.isValid()) Fail("cannot write: " + FTemporary.errorString().toStdString());
        FLock = LockedFolder(FTemporary.path().toStdString());
        if (FLock < 0) Fail(std::string("cannot write: ") + std::strerror(errno));
        RemoveDeadRuns(FFolder);
    }
    ~TPngWriter() override {
        if (FLock >= 0) close(FLock);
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
        std::unique_ptr<TPixels> Pixels =
            FSpare.empty() ? std::make_unique<TPixels>() : std::move(FSpare.back().Pixels);
        TBytes Room = FSpare.empty() ? TBytes() : std::move(FSpare.back().Bytes);
        if (!FSpare.empty()) FSpare.pop_back();
        Pixels->assign(Back.Bits(), Back.Bits() + TPixels::size_type(Width()) * Height());
        FEncoding.push_back(FEncoders.Encode(std::move(Pixels), std::move(Room)));
        if (FEncoding.size() >= FramesInFlight) WriteOldest();
    }

    // The oldest frame, K, once encoded, into its own file; its pixels and bytes are then kept for another.
    void WriteOldest() {
        FSpare.push_back(FEncoding.front().get());
        FEncoding.pop_front();
        const TBytes& Bytes = FSpare.back().Bytes;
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

    // The folder's descriptor, holding an exclusive lock on it for as long as it is open: the mark of a
    // run that is still writing into it. -1 when it cannot be had.
    static int LockedFolder(const std::string& Path) {
        const int Fd = open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) != 0) {
            close(Fd);
            return -1;
        }
        return Fd;
    }

    // A run killed on its way (SIGKILL, a crash, a power cut) leaves its hidden folder of frames: the next
    // run into the same output removes those of runs that are gone, whose lock went with them. A folder
    // that holds anything but frames is not one of ours, and is left.
    static void RemoveDeadRuns(const fs::path& Folder) {
        const fs::path Parent = Folder.has_parent_path() ? Folder.parent_path() : fs::path(".");
        const std::string Prefix = "." + Folder.filename().string() + "-";
        std::error_code Error;
        for (const fs::directory_entry& Entry : fs::directory_iterator(Parent, Error)) {
            const std::string Name = Entry.path().filename().string();
            if (Name.size() != Prefix.size() + 6 || Name.rfind(Prefix, 0) != 0 || !Entry.is_directory(Error))
                continue;
            const int Lock = LockedFolder(Entry.path().string());
            if (Lock < 0) continue; // a run that is still writing
            std::vector<fs::path> Frames;
            bool OnlyFrames = true;
            for (const fs::directory_entry& File : fs::directory_iterator(Entry.path(), Error)) {
                const std::string FileName = File.path().filename().string();
                OnlyFrames &= FileName.rfind("frame_", 0) == 0 && File.path().extension() == ".png";
                Frames.push_back(File.path());
            }
            if (OnlyFrames && !Error) {
                for (const fs::path& Frame : Frames) fs::remove(Frame, Error);
                fs::remove(Entry.path(), Error);
            }
            close(Lock);
        }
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
    int FLock = -1; // the temporary folder, locked while this run writes into it
    TEncoders FEncoders;
    int FDigits;      // of every frame number, so that the names sort in order
    int64_t FWritten = 0;
    std::deque<std::future<TEncoded>> FEncoding;
    // Frames written, whose pixels and bytes' room the next frames take.
    std::vector<TEncoded> FSpare;
};

} // namespace

std::unique_ptr<TFrameWriter> MakePngWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                            int32_t Width, int32_t Height, bool Transparent) {
    return std::make_unique<TPngWriter>(Output, Clock, Width, Height, Transparent);
}
