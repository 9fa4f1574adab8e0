// kelvra-render: plays a scene with the engine alone, as the window plays it by itself, and writes it as
// an animated WebP, a GIF, numbered PNG frames or a video; or writes the effect pictures and their contact
// sheet.
#include "ContactSheet.h" // --contact-sheet
#include "Progress.h"     // the progress line on a terminal
#include "Stage.h"        // the stage, the seeded picks and the frame loop
#include "Writers.h"      // the output formats

#include "platform/surfaces/RegularFile.h" // a scene file read once more, to see whether it names a font
#include "scene/ShippedFont.h"             // the shipped Font.bmp, where the window and the library find it
#include "tools/GlyphStrip.h"              // the warning for a strip that shows no letters
#include "tools/HeadlessGui.h"             // the contact sheet's Qt Gui, without a platform's warnings

#include <QCommandLineParser> // the command line

#include <climits>     // the largest seed and frame count
#include <csignal>     // an interrupted run removes its temporary file before it ends
#include <cstdio>      // messages on stderr
#include <memory>      // owns the writer
#include <new>         // std::bad_alloc, told as "out of memory"
#include <string>      // names and messages
#include <string_view> // the scene's text
#include <system_error> // a thread that cannot be started
#include <type_traits> // whole numbers and others parsed alike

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
    int64_t Frames = 0; // 0: until every line has ended, and a second more
    bool Transparent = false;
};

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

TOptions ParseOptions(const QCoreApplication& App) {
    QCommandLineParser Parser;
    Parser.setApplicationDescription(QStringLiteral(
        "Plays a scene as the window plays it by itself and writes it, frame for frame, as an animated WebP, "
        "a GIF, numbered PNG frames or an MP4 or WebM video, chosen by the output's name."));
    Parser.addHelpOption();
    Parser.addVersionOption();
    Parser.addPositionalArgument(
        QStringLiteral("scene"),
        QStringLiteral("The scene file (TOML); without one, or with -, the built-in one."),
        QStringLiteral("[SCENE]"));
    const QCommandLineOption Output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("NAME.webp, NAME.gif, NAME.mp4, NAME.webm, or NAME/ for PNG frames."),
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
        QStringLiteral("The frames written (default: until every line has ended, and a second more)."),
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
        QStringLiteral("Leaves the background transparent: WebP, PNG and WebM keep each pixel's alpha, a GIF "
                       "the pixels that show nothing; an MP4 has none."));
    Parser.addOptions({Output, Scene, Rate, Seed, Frames, Fps, Font, FontSize, Colour, Sheet, Transparent});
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
        Options.Font.Colours = ParseColours(Parser.value(Colour).toStdString());
        if (!Options.Font.Colours)
            throw TUsageError{"bad --color \"" + Parser.value(Colour).toStdString() +
                              "\": expected #rrggbb or #rrggbb,#rrggbb, not black"};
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
    return ::NamesNoFont(FileName, std::string_view(reinterpret_cast<const char*>(File.Bytes.data()), File.Bytes.size()));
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

void Render(const TOptions& Options) {
    const TScene Scene = SceneOf(Options);
    for (const std::string& Warning : Scene.Warnings) std::fprintf(stderr, "%s\n", Warning.c_str());
    const bool Transparent = Options.Transparent || Scene.Transparent;
    Stage::TStage Stage(Scene, Options.Rate, Transparent);
    // Letters 0 pixels wide: the strip is narrower than its cells, and every frame will be empty.
    if (Stage.Context().LetterWidth == 0)
        std::fprintf(stderr, "kelvra-render: %s\n", NarrowStripWarning(Scene.Font).c_str());
    if (!Options.ContactSheet.empty())
        return WriteContactSheet(Scene.Font, Options.Seed, Options.ContactSheet);

    // One line on a terminal: the count of the show's frames, if it is counted, then the frames written.
    TProgress Progress(Options.Frames);
    const int64_t Frames = Options.Frames != 0 ? Options.Frames : Length(Stage, Options.Seed, Progress);
    const std::unique_ptr<TFrameWriter> Writer = MakeWriter(
        *FormatOf(Options.Output), Options.Output,
        {Options.Rate, Frames, Options.Fps, Stage.Width(), Stage.Height(), Scene.Background, Transparent});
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
        std::fprintf(stderr, "kelvra-render: error: %s\nTry 'kelvra-render --help' for more.\n",
                     Error.Message.c_str());
        return ExitUsage;
    } catch (const ESceneError& Error) {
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
