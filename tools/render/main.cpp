// kelvra-render: plays a scene with the engine alone, as the window plays it by itself, and writes it as
// an animated WebP, a GIF, numbered PNG frames or a video; or writes the effect pictures and their contact
// sheet.
#include "Captions.h"     // --captions and --style: the scene made of a caption file
#include "ContactSheet.h" // --contact-sheet
#include "Footage.h"      // --over: the video the show is laid over
#include "Progress.h"     // the progress line on a terminal
#include "Soundtrack.h"   // --audio, or the footage's own sound
#include "Stage.h"        // the stage, the seeded picks and the frame loop
#include "VideoModule.h"  // the footage and the sound, opened in the video module
#include "Writers.h"      // the output formats

#include "platform/surfaces/RegularFile.h" // a scene file read once more, to see whether it names a font
#include "platform/surfaces/Surfaces.h"    // a surface that cannot be made, which is memory run out
#include "scene/ShippedFont.h"             // the shipped Font.bmp, where the window and the library find it
#include "tools/GlyphStrip.h"              // the warning for a strip that shows no letters
#include "tools/HeadlessGui.h"             // the contact sheet's Qt Gui, without a platform's warnings

#include <QCommandLineParser> // the command line

#include <toml++/toml.h> // whether a scene gives its canvas's size

#include <chrono>      // the seconds the run took, in the summary
#include <climits>     // the largest seed and frame count
#include <cmath>       // std::llround of the footage's frames at the rate
#include <csignal>     // an interrupted run removes its temporary file before it ends
#include <cstdio>      // messages on stderr
#include <filesystem>  // the output's size, in the summary
#include <memory>      // owns the writer
#include <new>         // std::bad_alloc, told as "out of memory"
#include <string>      // names and messages
#include <string_view> // the scene's text
#include <system_error> // a thread that cannot be started
#include <type_traits> // whole numbers and others parsed alike
#include <utility>     // an option that only a video takes, with its reason

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
// The highest rate accepted: beyond any display's, and a bound on the frames a show can ask for.
constexpr double MaxRate = 1000;
constexpr int64_t MaxFrames = INT32_MAX;

struct TOptions {
    std::string Scene; // empty: the built-in one
    TFontRequest Font; // no name: the scene's
    std::string Output;
    std::string ContactSheet;
    double Rate = 60;
    double Fps = 0; // 0: every frame, a GIF's at most 50 a second
    uint32_t Seed = Stage::DefaultSeed;
    int64_t Frames = 0; // 0: the scene's length, or until every line has ended and a second more
    bool Transparent = false;
    bool RateGiven = false;
    int Quality = -1;              // -1: the encoder's default
    int32_t Width = 0, Height = 0; // --size; 0: the canvas's or the footage's
    std::string Audio;             // --audio
    std::string Over;              // --over
    std::string Captions;          // --captions
    std::string Style;             // --style
};

// The largest side --size takes: H.264's and ProRes's limits lie beyond it, and a 8K picture is within.
constexpr int32_t MaxSizeSide = 8192;

// A bad command line: the message, without the program's name.
struct TUsageError {
    std::string Message;
};

// Set by a signal that ends the run while the output is being written: the frame loop stops on it and
// unwinds, which removes the temporary file. Before that, a signal ends the program as usual.
volatile std::sig_atomic_t Interrupted = 0;
struct TInterrupted {};

void OnSignal(int Signal) { Interrupted = Signal; }

// The value of a numeric option, Low to High; a rate or a number of pictures a second must be above 0.
template <class T>
T Number(const QCommandLineParser& Parser, const QCommandLineOption& Option, T Low, T High) {
    constexpr bool Whole = std::is_integral_v<T>;
    const QString Text = Parser.value(Option);
    bool Ok = false;
    const double Value = Whole ? double(Text.toLongLong(&Ok)) : Text.toDouble(&Ok);
    if (Ok && Value >= double(Low) && Value <= double(High) && (Whole || Value > 0))
        return static_cast<T>(Value);
    const std::string Range =
        Whole ? "a whole number from " + std::to_string(Low) + " to " + std::to_string(High)
              : "a number above 0, up to " + QString::number(High).toStdString();
    throw TUsageError{"bad --" + Option.names().constLast().toStdString() + " value \"" + Text.toStdString() +
                      "\": expected " + Range};
}

// The options that only a video takes, and their bounds by format.
void CheckVideoOptions(const QCommandLineParser& Parser, TOptions& Options) {
    const TFormat Format = *FormatOf(Options.Output);
    const TQuality* Quality = QualityOf(Format);
    const bool Video = Quality != nullptr;
    // --size of captions alone is their canvas's, which any format takes.
    const bool CaptionCanvas =
        Parser.isSet(QStringLiteral("captions")) && !Parser.isSet(QStringLiteral("over"));
    // Each with the reason the other formats have none of it.
    constexpr std::pair<const char*, const char*> VideoOnly[] = {
        {"quality",
         "an animated WebP and PNG frames are lossless, and a GIF keeps each picture's colours in a "
         "palette of its own: they have no encoder's quality to set"},
        {"size", "an animated WebP, a GIF or PNG frames are written at the canvas's size"},
        {"audio", "an animated WebP, a GIF or PNG frames have no sound"},
        {"over", "an animated WebP, a GIF or PNG frames are not laid over footage"}};
    for (const auto& [Name, Reason] : VideoOnly)
        if (Parser.isSet(QString::fromLatin1(Name)) && !Video &&
            !(CaptionCanvas && std::string(Name) == "size"))
            throw TUsageError{std::string("--") + Name +
                              " applies to a video (NAME.mp4, NAME.webm or NAME.mov); " + Reason};
    if (Parser.isSet(QStringLiteral("quality"))) {
        const QString Text = Parser.value(QStringLiteral("quality"));
        bool Ok = false;
        Options.Quality = Text.toInt(&Ok);
        if (!Ok || Options.Quality < Quality->Low || Options.Quality > Quality->High)
            throw TUsageError{"bad --quality \"" + Text.toStdString() + "\": expected a whole number from " +
                              std::to_string(Quality->Low) + " to " + std::to_string(Quality->High) + ", " +
                              Quality->Meaning};
    }
    if (!Options.Over.empty() &&
        (Parser.isSet(QStringLiteral("frames")) || Parser.isSet(QStringLiteral("fps"))))
        throw TUsageError{"--over takes the video's length and rate: leave out --frames and --fps"};
    if (!Options.Over.empty() && Options.Transparent)
        throw TUsageError{"--over lays the show over the video: --transparent has nothing to leave out"};
}

TOptions ParseOptions(const QCoreApplication& App) {
    QCommandLineParser Parser;
    Parser.setApplicationDescription(QStringLiteral(
        "Plays a scene as the window plays it by itself and writes it, frame for frame, as an animated WebP, "
        "a GIF, numbered PNG frames or an MP4, WebM or MOV (ProRes) video, chosen by the output's name."));
    Parser.addHelpOption();
    Parser.addVersionOption();
    Parser.addPositionalArgument(
        QStringLiteral("scene"),
        QStringLiteral("The scene file (TOML); without one, or with -, the built-in one."),
        QStringLiteral("[SCENE]"));
    const QCommandLineOption Output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("NAME.webp, NAME.gif, NAME.mp4, NAME.webm, NAME.mov, or NAME/ for PNG frames."),
        QStringLiteral("file"));
    const QCommandLineOption Scene(QStringLiteral("scene"), QStringLiteral("The scene file, as SCENE."),
                                   QStringLiteral("file"));
    const QCommandLineOption Rate(QStringLiteral("rate"),
                                  QStringLiteral("The refresh rate the frames are counted at (default 60)."),
                                  QStringLiteral("hz"));
    const QCommandLineOption Seed(
        QStringLiteral("seed"),
        QStringLiteral("Seeds the random effects (default %1).").arg(Stage::DefaultSeed),
        QStringLiteral("n"));
    const QCommandLineOption Frames(
        QStringLiteral("frames"),
        QStringLiteral("The frames written (default: the scene's length, or until every line has ended and a "
                       "second more)."),
        QStringLiteral("n"));
    const QCommandLineOption Font(
        QStringLiteral("font"),
        QStringLiteral("In the scene's place: a glyph strip (.bmp), a TrueType/OpenType file (.ttf, .otf, "
                       ".ttc) or an installed font family."),
        QStringLiteral("font"));
    const QCommandLineOption FontSize(
        QStringLiteral("font-size"),
        QStringLiteral("The letters' height in pixels of a --font that is not a glyph strip, %1 to %2 "
                       "(default %3).")
            .arg(MinFontSize)
            .arg(MaxFontSize)
            .arg(DefaultFontSize),
        QStringLiteral("n"));
    const QCommandLineOption Colour(
        QStringLiteral("color"),
        QStringLiteral("The letters' colour of a --font that is not a glyph strip: #rrggbb, or a gradient "
                       "from top to bottom, #rrggbb,#rrggbb."),
        QStringLiteral("colour"));
    const QCommandLineOption Sheet(
        QStringLiteral("contact-sheet"),
        QStringLiteral(
            "Writes a line of every effect kind as PNG frames and their sheet effects.png into dir."),
        QStringLiteral("dir"));
    const QCommandLineOption Fps(
        QStringLiteral("fps"),
        QStringLiteral(
            "Pictures a second in the file, in real time (default: every frame; a GIF 50 at most)."),
        QStringLiteral("n"));
    const QCommandLineOption Transparent(
        QStringLiteral("transparent"),
        QStringLiteral("Leaves the background transparent: WebP, PNG, WebM and MOV (ProRes 4444) keep each "
                       "pixel's alpha, a GIF the pixels that show nothing; an MP4 has none."));
    const QCommandLineOption Quality(
        QStringLiteral("quality"),
        QStringLiteral("A video's quality, the encoder's own number: MP4 x264's CRF 0-51 (default 18), WebM "
                       "libvpx's CRF 0-63 (default 24), MOV prores_ks's quantiser 1-64 (default: the "
                       "profile's data rate); lower is better."),
        QStringLiteral("n"));
    const QCommandLineOption Size(QStringLiteral("size"),
                                  QStringLiteral("A video's pictures scaled to W x H pixels, both even."),
                                  QStringLiteral("WxH"));
    const QCommandLineOption Audio(
        QStringLiteral("audio"),
        QStringLiteral("A video's sound from a file: copied when the container takes its codec, else AAC "
                       "(MP4, MOV) or Opus (WebM); cut or padded with silence to the pictures' length."),
        QStringLiteral("file"));
    const QCommandLineOption Over(
        QStringLiteral("over"),
        QStringLiteral("Lays the show over a video's pictures: the output has its size, rate, length and "
                       "sound (unless --audio)."),
        QStringLiteral("video"));
    const QCommandLineOption Captions(
        QStringLiteral("captions"),
        QStringLiteral("Makes the scene of a caption file, SubRip (.srt) or WebVTT (.vtt, with its inline "
                       "times word by word): each cue a line at its time, centred near the bottom."),
        QStringLiteral("file"));
    const QCommandLineOption Style(
        QStringLiteral("style"),
        QStringLiteral("The captions' look: a scene whose canvas, font and first line (place, effects, "
                       "colour, active_color) the captions take."),
        QStringLiteral("file"));
    Parser.addOptions({Output, Scene, Rate, Seed, Frames, Fps, Font, FontSize, Colour, Sheet, Transparent,
                       Quality, Size, Audio, Over, Captions, Style});
    if (!Parser.parse(App.arguments())) throw TUsageError{Parser.errorText().toStdString()};
    if (Parser.isSet(QStringLiteral("help"))) Parser.showHelp(0);
    // The parser prints the help with Qt's own options, and ends the program, only from process().
    if (Parser.isSet(QStringLiteral("help-all"))) Parser.process(App);
    if (Parser.isSet(QStringLiteral("version"))) Parser.showVersion();

    TOptions Options;
    const QStringList Positional = Parser.positionalArguments();
    if (Positional.size() > 1 || (Positional.size() == 1 && Parser.isSet(Scene)))
        throw TUsageError{"one scene at most"};
    Options.Scene = (Positional.isEmpty() ? Parser.value(Scene) : Positional.first()).toStdString();
    if (Options.Scene == "-") Options.Scene.clear();
    Options.Font.Name = Parser.value(Font).toStdString();
    if (Parser.isSet(FontSize))
        Options.Font.Size = Number<int32_t>(Parser, FontSize, MinFontSize, MaxFontSize);
    if (Parser.isSet(Colour)) {
        Options.Font.Colours = ParseColours(Parser.value(Colour).toStdString(), true);
        if (!Options.Font.Colours)
            throw TUsageError{"bad --color \"" + Parser.value(Colour).toStdString() +
                              "\": expected #rrggbb or #rrggbb,#rrggbb"};
    }
    if ((Parser.isSet(FontSize) || Parser.isSet(Colour)) &&
        (Options.Font.Name.empty() || NamesGlyphStrip(Options.Font)))
        throw TUsageError{"--font-size and --color apply to a --font that is a TrueType/OpenType file or "
                          "a family; a glyph strip's pixels carry their own size and colours"};
    Options.Output = Parser.value(Output).toStdString();
    Options.ContactSheet = Parser.value(Sheet).toStdString();
    if (Parser.isSet(Rate)) Options.Rate = Number<double>(Parser, Rate, 0, MaxRate);
    if (Parser.isSet(Seed)) Options.Seed = Number<uint32_t>(Parser, Seed, 0, UINT32_MAX);
    if (Parser.isSet(Frames)) Options.Frames = Number<int64_t>(Parser, Frames, 1, MaxFrames);
    if (Parser.isSet(Fps)) Options.Fps = Number<double>(Parser, Fps, 0, MaxRate);
    Options.Transparent = Parser.isSet(Transparent);
    Options.RateGiven = Parser.isSet(Rate);
    Options.Audio = Parser.value(Audio).toStdString();
    Options.Over = Parser.value(Over).toStdString();
    Options.Captions = Parser.value(Captions).toStdString();
    Options.Style = Parser.value(Style).toStdString();
    if (!Options.Style.empty() && Options.Captions.empty())
        throw TUsageError{"--style gives the look of --captions: name a caption file with --captions"};
    if (!Options.Captions.empty() && (!Options.Scene.empty() || Parser.isSet(Font) || Parser.isSet(Sheet)))
        throw TUsageError{"--captions makes the scene: give its look with --style FILE.toml, not a scene, "
                          "--font or --contact-sheet"};
    if (Parser.isSet(Size)) {
        const QStringList Sides = Parser.value(Size).toLower().split(QLatin1Char('x'));
        bool WideOk = false, HighOk = false;
        if (Sides.size() == 2) {
            Options.Width = Sides[0].toInt(&WideOk);
            Options.Height = Sides[1].toInt(&HighOk);
        }
        if (!WideOk || !HighOk || Options.Width < 2 || Options.Height < 2 || Options.Width > MaxSizeSide ||
            Options.Height > MaxSizeSide || Options.Width % 2 || Options.Height % 2)
            throw TUsageError{"bad --size \"" + Parser.value(Size).toStdString() +
                              "\": expected WxH, two even numbers from 2 to " + std::to_string(MaxSizeSide)};
    }

    if (Parser.isSet(Sheet)) {
        if (Parser.isSet(Output) || !Options.Scene.empty() || Parser.isSet(Rate) || Parser.isSet(Frames) ||
            Parser.isSet(Fps) || Options.Transparent)
            throw TUsageError{
                "--contact-sheet takes no scene, --output, --rate, --frames, --fps or --transparent"};
    } else if (Options.Output.empty()) {
        throw TUsageError{"no output: name one with -o (see --help)"};
    } else if (!FormatOf(Options.Output)) {
        throw TUsageError{"cannot tell the format of \"" + Options.Output + "\": name " + FormatsInWords};
    } else if (Options.Fps > Options.Rate) {
        // A file has no more pictures than the show has frames: more asked for cannot be had.
        throw TUsageError{"--fps " + QString::number(Options.Fps).toStdString() + " is above --rate " +
                          QString::number(Options.Rate).toStdString() +
                          ": a file has at most a picture a frame; leave --fps out for every frame"};
    } else if (*FormatOf(Options.Output) == TFormat::Gif && Options.Fps > Timing::GifMaxFps) {
        // Browsers play a delay below 2 hundredths of a second as 10.
        throw TUsageError{"a GIF plays at most 50 pictures a second in real time"};
    }
    if (!Parser.isSet(Sheet)) CheckVideoOptions(Parser, Options);
    return Options;
}

// The glyph strip of a scene that names none, when --font names none either: Font.bmp in the working
// folder, as the window reads it, else the one installed with the program. Throws ESceneError.
std::string DefaultFont() {
    return FindShippedFont(InstalledDataDir(OwnProgramFile(), KELVRA_DATA_FROM_BIN),
                           "name a glyph strip with --font FILE");
}

// Whether the scene file names no font of its own. A scene that cannot be read is left to ReadScene,
// which says why.
bool NamesNoFont(const std::string& FileName) {
    const TFileBytes File = ReadRegularFile(FileName, MaxSceneFileSize);
    if (File.Problem != TFileProblem::None) return false;
    return ::NamesNoFont(
        FileName, std::string_view(reinterpret_cast<const char*>(File.Bytes.data()), File.Bytes.size()));
}

// The scene to play, its font loaded once to see that it loads. Throws ESceneError.
TScene SceneOf(const TOptions& Options) {
    if (!Options.Scene.empty())
        return ReadScene(Options.Scene, Options.Font.Name.empty() && NamesNoFont(Options.Scene)
                                            ? TFontRequest{DefaultFont()}
                                            : Options.Font);
    TScene Scene = ReadBuiltInScene();
    UseFont(Scene, Options.Font.Name.empty() ? TFontRequest{DefaultFont()} : Options.Font);
    return Scene;
}

// The show's length, counted by playing it, with the count on Progress while it runs.
int64_t Length(Stage::TStage& Stage, uint32_t Seed, TProgress& Progress) {
    Progress.Restart(Stage::LengthBound(Stage.Player()), "counting the show's frames: frame", "of at most");
    try {
        return Stage::DefaultLength(Stage, Seed, [&](int64_t Frame) { Progress.Done(Frame); });
    } catch (const Stage::TEndless& Endless) {
        throw ESceneError(
            Stage.Player().Scene().FileName + ": error: stopped counting the show's frames at " +
            std::to_string(Endless.Counted) + ", a day at " + QString::number(Stage.Rate()).toStdString() +
            " Hz after its last line starts, and it has not ended; give its length with "
            "--frames N");
    }
}

// Whether a scene file gives its canvas's size (the built-in scene does not): a scene that does not takes
// the footage's, or the --size given.
bool GivesSize(const std::string& FileName) {
    if (FileName.empty()) return false;
    const TFileBytes File = ReadRegularFile(FileName, MaxSceneFileSize);
    if (File.Problem != TFileProblem::None) return true;
    try {
        const toml::table Table = toml::parse(
            std::string_view(reinterpret_cast<const char*>(File.Bytes.data()), File.Bytes.size()));
        return Table.contains("width") || Table.contains("height");
    } catch (const toml::parse_error&) {
        // The scene was read already: this cannot fail, but a size is then as the scene has it.
        return true;
    }
}

// The sizes of the summary's file: a folder of PNG frames counts them all.
uintmax_t SizeOf(const std::string& Output) {
    std::error_code Error;
    if (!std::filesystem::is_directory(Output, Error)) return std::filesystem::file_size(Output, Error);
    uintmax_t Total = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Output, Error))
        Total += Entry.is_regular_file(Error) ? Entry.file_size(Error) : 0;
    return Total;
}

// The closing summary on stderr, terminal or not: what was written, how long it plays, its size, and
// the seconds it took.
void Summarise(const std::string& Output, int64_t Pictures, double Seconds, double Taken) {
    const double Bytes = double(SizeOf(Output));
    const bool Mega = Bytes >= 1e6;
    std::fprintf(stderr, "kelvra-render: wrote %s: %lld frames, %.2f s, %.*f %s, in %.2f s\n", Output.c_str(),
                 static_cast<long long>(Pictures), Seconds, Mega ? 1 : 0, Mega ? Bytes / 1e6 : Bytes / 1e3,
                 Mega ? "MB" : "kB", Taken);
}

void Render(const TOptions& Options) {
    const auto Started = std::chrono::steady_clock::now();
    // The inputs are opened before anything plays, so that a bad one is told at once.
    // Both are opened in the video module, which FFmpeg's libraries come with.
    const std::shared_ptr<TFootage> Footage = Options.Over.empty() ? nullptr : OpenFootage(Options.Over);
    std::shared_ptr<TSoundtrack> Sound;
    if (!Options.Audio.empty())
        Sound = OpenSoundtrack(Options.Audio);
    else if (Footage && Footage->HasSound())
        Sound = OpenSoundtrack(Footage->Name());
    std::vector<TCue> Cues;
    if (!Options.Captions.empty()) Cues = ReadCaptions(Options.Captions);
    const TCaptionStyle Style = Options.Style.empty() ? TCaptionStyle{} : ReadCaptionStyle(Options.Style);
    TScene Scene = Options.Captions.empty() ? SceneOf(Options) : TScene{};
    if (!Options.Captions.empty()) {
        // The canvas: the style's own, else the footage's or --size, else 1280 × 720.
        const int32_t W = Options.Width ? Options.Width
                          : Footage     ? Footage->Width()
                                        : 0,
                      H = Options.Height ? Options.Height
                          : Footage      ? Footage->Height()
                                         : 0;
        const double CountedAt = Footage && !Options.RateGiven ? av_q2d(Footage->Rate()) : Options.Rate;
        Scene = CaptionScene(Options.Captions, Cues, Style, std::min(W, MaxCanvasSide),
                             std::min(H, MaxCanvasSide), CountedAt);
    } else if (Footage && !GivesSize(Options.Scene)) {
        Scene.Width = std::min(MaxCanvasSide, Options.Width ? Options.Width : Footage->Width());
        Scene.Height = std::min(MaxCanvasSide, Options.Height ? Options.Height : Footage->Height());
    }
    for (const std::string& Warning : Scene.Warnings) std::fprintf(stderr, "%s\n", Warning.c_str());
    double Rate = Options.Rate, Fps = Options.Fps;
    int64_t Frames = Options.Frames;
    if (Footage) {
        // The video's pictures are the file's: the show is counted at its rate, or at a --rate above it.
        Fps = av_q2d(Footage->Rate());
        if (!Options.RateGiven) Rate = Fps;
        if (Rate < Fps)
            throw TUsageError{"--rate " + QString::number(Rate).toStdString() + " is below the rate of " +
                              Footage->Name() + ", " + QString::number(Fps).toStdString() +
                              " pictures a second: leave --rate out to count the show at it"};
        Frames = std::max<int64_t>(1, std::llround(double(Footage->Pictures()) * Rate / Fps));
    }
    // Over footage the show's background is left out, so that the footage shows through it.
    const bool Transparent = Footage || Options.Transparent || Scene.Transparent;
    Stage::TStage Stage(Scene, Rate, Transparent);
    // Letters 0 pixels wide: the strip is narrower than its cells, and every frame will be empty.
    if (!Scene.Typeface && Stage.Context().LetterWidth == 0)
        std::fprintf(stderr, "kelvra-render: %s\n", NarrowStripWarning(Scene.Font).c_str());
    if (!Options.ContactSheet.empty())
        return WriteContactSheet(Scene.Font, Options.Seed, Options.ContactSheet);

    // One line on a terminal: the count of the show's frames, if it is counted, then the frames written.
    TProgress Progress(Options.Frames);
    if (Frames == 0) Frames = Length(Stage, Options.Seed, Progress);
    const std::unique_ptr<TFrameWriter> Writer =
        MakeWriter(*FormatOf(Options.Output), Options.Output,
                   {Rate, Frames, Fps, Stage.Width(), Stage.Height(), Scene.Background, Transparent},
                   {Options.Quality, Options.Width, Options.Height, Sound.get(), Footage.get()});
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(Signal, OnSignal);
    Progress.Restart(Frames);
    const Stage::TSeen Write = [&](int64_t Frame, const TDirectDrawSurface& Back,
                                   std::span<const TRect> Changed) {
        if (Interrupted) throw TInterrupted{};
        Writer->Add(Frame, Back, Changed);
        Progress.Done(Frame);
    };
    Stage.Play(Options.Seed, Frames, Write);
    Writer->Finish();
    Progress.End();
    Summarise(Options.Output, Writer->Written(), double(Frames) / Rate,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count());
}

} // namespace

int main(int argc, char** argv) {
    // Only the contact sheet's labels need Qt Gui's fonts, and with them a platform plugin, which on some
    // systems has something to say on stderr: the animations are made with Qt Core alone.
    auto App = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvra-render"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVRA_VERSION));

    try {
        const TOptions Options = ParseOptions(*App);
        if (!Options.ContactSheet.empty()) {
            App.reset();
            // The sheet only draws into images: it never needs a screen.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            App = std::make_unique<THeadlessGuiApplication>(argc, argv);
        }
        Render(Options);
    } catch (const TUsageError& Error) {
        std::fprintf(stderr, "kelvra-render: error: %s\nTry 'kelvra-render --help' for more information.\n",
                     Error.Message.c_str());
        return ExitUsage;
    } catch (const ESceneError& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        return ExitUsage;
    } catch (const Media::EInputError& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        return ExitUsage;
    } catch (const EOutputError& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        return ExitFailure;
    } catch (const TInterrupted&) {
        // The temporary file is gone; end as the signal would have ended the program.
        std::signal(Interrupted, SIG_DFL);
        std::raise(Interrupted);
        return ExitFailure;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kelvra-render: error: out of memory\n");
        return ExitFailure;
    } catch (const EDirectDrawSurfaceError& Error) {
        // A surface whose pixels cannot be had is memory that ran out; the engine's own words for it are
        // the window's message box.
        if (Error.what() == std::string_view(SurfaceCannotBeMade))
            std::fprintf(stderr, "kelvra-render: error: out of memory\n");
        else
            std::fprintf(stderr, "kelvra-render: error: %s\n", Error.what());
        return ExitFailure;
    } catch (const std::system_error& Error) {
        // A thread that cannot be started: the system has no memory for its stack, or no more threads.
        if (Error.code() == std::errc::resource_unavailable_try_again)
            std::fprintf(stderr, "kelvra-render: error: out of memory or threads: cannot start a thread\n");
        else
            std::fprintf(stderr, "kelvra-render: error: %s\n", Error.what());
        return ExitFailure;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "kelvra-render: error: %s\n", Error.what());
        return ExitFailure;
    }
    return 0;
}
