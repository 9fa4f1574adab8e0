// The PNG frame writer: frame_00001.png and on, in a temporary folder beside the output's, which takes
// the output's name once every frame is in.
#include "Writers.h" // the writer's interface

#include <QImage>        // the frame in the PNG writer's format
#include <QImageWriter>  // writes a frame, and says why when it cannot
#include <QString>       // file names for Qt
#include <QTemporaryDir> // the folder the frames are written into

#include <sys/stat.h> // umask: the folder gets the permissions of one made by mkdir

#include <filesystem>   // the output folder: whether it is there, and the rename
#include <system_error> // the rename's error

namespace {

namespace fs = std::filesystem;

class TPngWriter final : public TFrameWriter {
public:
    TPngWriter(const std::string& Output, const Timing::TSampleClock& Clock, int32_t Width, int32_t Height,
               bool Transparent)
        : TFrameWriter(Clock, Width, Height), FName(Output), FFolder(fs::path(Output).parent_path()),
          FTemporary(QString::fromStdString(TemporaryName(FFolder))),
          // An opaque show's frames have no alpha channel.
          FImage(Width, Height, Transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32),
          FDigits(std::max<int>(5, static_cast<int>(std::to_string(Clock.Samples()).size()))) {
        std::error_code Error;
        // A folder already there is taken only when it is empty: the frames replace nothing of anyone's.
        if (fs::exists(FFolder, Error) && !(fs::is_directory(FFolder, Error) && fs::is_empty(FFolder, Error)))
            Fail("the folder exists and is not empty; name a new or empty one");
        if (!FTemporary.isValid()) Fail("cannot write: " + FTemporary.errorString().toStdString());
    }

    void Finish() override {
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
    void AddSample(int64_t K, const TDirectDrawSurface& Back, std::span<const TRect> Changed) override {
        for (const TRect& R : Changed)
            for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
                const uint32_t* From = Back.Bits() + static_cast<size_t>(Y) * Width();
                auto* To = reinterpret_cast<QRgb*>(FImage.scanLine(Y));
                // RGB32 wants its unused top byte set, ARGB32 the alpha.
                for (int32_t X = R.Left; X < R.Right; ++X) To[X] = Argb(From[X]);
            }
        std::string Number = std::to_string(K);
        Number.insert(0, static_cast<size_t>(std::max<int>(0, FDigits - static_cast<int>(Number.size()))),
                      '0');
        const QString File = FTemporary.filePath(QString::fromStdString("frame_" + Number + ".png"));
        QImageWriter Writer(File, "png");
        if (!Writer.write(FImage))
            Fail("cannot write frame " + std::to_string(K) + ": " + Writer.errorString().toStdString());
    }

    // A hidden folder beside the output's, so that the rename stays on one file system.
    static std::string TemporaryName(const fs::path& Folder) {
        const fs::path Parent = Folder.has_parent_path() ? Folder.parent_path() : fs::path(".");
        return (Parent / ("." + Folder.filename().string() + "-XXXXXX")).string();
    }
    [[noreturn]] void Fail(const std::string& Cause) const {
        throw EOutputError(FName + ": error: " + Cause);
    }

    std::string FName;
    fs::path FFolder; // the output's name without its closing "/"
    QTemporaryDir FTemporary;
    QImage FImage; // the frame so far: only what changed is copied in
    int FDigits;   // of every frame number, so that the names sort in order
};

} // namespace

std::unique_ptr<TFrameWriter> MakePngWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                            int32_t Width, int32_t Height, bool Transparent) {
    return std::make_unique<TPngWriter>(Output, Clock, Width, Height, Transparent);
}
