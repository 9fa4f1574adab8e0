// The command line of kelvra-demo: the options, their help, and the scene and font they name.
#include "CommandLine.h"

#include "platform/surfaces/RegularFile.h" // a scene file read once to see whether it names a font
#include "scene/ShippedFont.h" // the shipped Font.bmp, where kelvra-render and the library find it

#include <QCommandLineParser> // the options
#include <QFile>              // file names in the system's encoding
#include <QFileInfo>          // the program's name from its path

#include <iostream> // the scene's warnings, which do not end the program

namespace {

const QString Description =
    QStringLiteral("Animated text effects, drawn letter by letter. Without options, the window's\n"
                   "buttons walk through the seven built-in lines.");

// Options of every Qt program, handled by the application object after this parser: the ones that take a
// value, then the flags.
const char* const QtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "geometry", "qwindowicon",        "qwindowtitle",  "session", "display",
    "style",    "stylesheet",         "qmljsdebugger"};
const char* const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

struct TParser {
    QCommandLineParser Parser;
    QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays this help.")};
    QCommandLineOption Version{QStringLiteral("version"), QStringLiteral("Displays the version.")};
    QCommandLineOption Scene{QStringLiteral("scene"),
                             QStringLiteral("Plays the scene FILE, a TOML file of lines, in place of the "
                                            "built-in lines."),
                             QStringLiteral("FILE")};
    QCommandLineOption Font{QStringLiteral("font"),
                            QStringLiteral("Draws with FONT in place of the scene's font: a glyph strip "
                                           "(.bmp), a TrueType/OpenType file (.ttf, .otf, .ttc) or an "
                                           "installed font family."),
                            QStringLiteral("FONT")};
    QCommandLineOption FontSize{QStringLiteral("font-size"),
                                QStringLiteral("The letters' height in pixels of a --font that is not a glyph "
                                               "strip, %1 to %2 (default %3).")
                                    .arg(MinFontSize)
                                    .arg(MaxFontSize)
                                    .arg(DefaultFontSize),
                                QStringLiteral("N")};
    QCommandLineOption Colour{QStringLiteral("color"),
                              QStringLiteral("The letters' colour of a --font that is not a glyph strip: "
                                             "#rrggbb, or a gradient from top to bottom, #rrggbb,#rrggbb."),
                              QStringLiteral("COLOUR")};
    QCommandLineOption AutoPlay{QStringLiteral("autoplay"),
                                QStringLiteral("Plays the scene by itself: presses \"Создать\" at start and "
                                               "starts every line that has a time (at) at it.")};
    QCommandLineOption Loop{QStringLiteral("loop"),
                            QStringLiteral("Plays the scene by itself over and over: once every line has "
                                           "ended, or its length has played, from its beginning again. "
                                           "Implies --autoplay.")};
    QCommandLineOption Rate{QStringLiteral("rate"),
                            QStringLiteral("Paces the frames at HZ a second in place of the screen's refresh "
                                           "rate: every effect and every line's time run at that rate."),
                            QStringLiteral("HZ")};
    QCommandLineOption FullScreen{
        QStringLiteral("fullscreen"),
        QStringLiteral("Plays the scene by itself as a sign on the whole screen: the "
                       "canvas alone, scaled to fit, without buttons or pointer. "
                       "Esc or Q ends it. Needs --scene; takes --loop.")};
    QCommandLineOption Watch{QStringLiteral("watch"),
                             QStringLiteral("Reloads the scene file and its fonts when they change, and "
                                            "plays the scene again from its beginning. Needs --scene.")};

    TParser() {
        // Qt's options are words after a single dash: -platform is no bundle of -p, -l, -a, ...
        Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        Parser.setApplicationDescription(Description);
        Parser.addOptions(
            {Help, Version, Scene, Font, FontSize, Colour, AutoPlay, Loop, Rate, FullScreen, Watch});
        for (const char* Name : QtValueOptions)
            AddHidden(QCommandLineOption(Name, {}, QStringLiteral("value")));
        for (const char* Name : QtFlags) AddHidden(QCommandLineOption(Name));
    }
    void AddHidden(QCommandLineOption Option) {
        Option.setFlags(QCommandLineOption::HiddenFromHelp);
        Parser.addOption(Option);
    }
};

std::string Utf8(const QString& Text) { return Text.toStdString(); }

TProgramStart Exit(int Status, const std::string& Output) { return {Status, Output, {}, {}}; }

// "PROGRAM: error: cause", as the program's other errors and the other tools' begin, and where to learn
// more, as GNU tools say it.
TProgramStart BadUsage(const QString& Program, const QString& Cause) {
    return Exit(BadUsageStatus,
                Utf8(Program + QStringLiteral(": error: ") + Cause + QStringLiteral("\nTry '") + Program +
                     QStringLiteral(" --help' for more information.\n")));
}

// Qt's "Unknown option 'x'." in the form of the messages around it.
QString Cause(QString Error) {
    if (Error.endsWith(QLatin1Char('.'))) Error.chop(1);
    if (!Error.isEmpty()) Error[0] = Error[0].toLower();
    return Error;
}

// The parser names the program only through the application object, which does not exist yet.
std::string HelpText(const QCommandLineParser& Parser, const QString& Program) {
    const QString Text = Parser.helpText();
    return Utf8(QStringLiteral("Usage: ") + Program + QStringLiteral(" [options]") +
                Text.mid(Text.indexOf(QLatin1Char('\n'))) +
                QStringLiteral("\nQt's own options, such as -platform NAME, are accepted too.\n"));
}

std::string FileName(const QString& Name) { return QFile::encodeName(Name).toStdString(); }

// The size and colours of a --font that is not a glyph strip, into Play; why they are wrong, or "".
QString ReadFontLook(const TParser& Options, TPlayOptions& Play) {
    const QCommandLineParser& Parser = Options.Parser;
    if (!Parser.isSet(Options.FontSize) && !Parser.isSet(Options.Colour)) return {};
    if (Play.FontFile.empty() || NamesGlyphStrip(Play.Font()))
        return QStringLiteral("--font-size and --color apply to a --font that is a TrueType/OpenType file or "
                              "a family; a glyph strip's pixels carry their own size and colours");
    if (Parser.isSet(Options.FontSize)) {
        bool Ok = false;
        Play.FontSize = Parser.value(Options.FontSize).toInt(&Ok);
        if (!Ok || Play.FontSize < MinFontSize || Play.FontSize > MaxFontSize)
            return QStringLiteral("bad --font-size value '%1': expected a whole number from %2 to %3")
                .arg(Parser.value(Options.FontSize))
                .arg(MinFontSize)
                .arg(MaxFontSize);
    }
    if (Parser.isSet(Options.Colour)) {
        Play.FontColours = ParseColours(Utf8(Parser.value(Options.Colour)), true);
        if (!Play.FontColours)
            return QStringLiteral("bad --color value '%1': expected #rrggbb or #rrggbb,#rrggbb")
                .arg(Parser.value(Options.Colour));
    }
    return {};
}

// The highest --rate: far above any screen's, and a frame period the timer still counts in nanoseconds.
constexpr double MaxRate = 1000;

// The value of --rate, or none when it is no number above 0 and up to MaxRate.
std::optional<double> RateOf(const QString& Text) {
    bool Ok = false;
    const double Value = Text.toDouble(&Ok);
    if (!Ok || !(Value > 0) || Value > MaxRate) return std::nullopt;
    return Value;
}

// The folder the program's data is installed in, as seen from its own file.
std::string DataDir() { return InstalledDataDir(OwnProgramFile(), KELVRA_DATA_FROM_BIN); }

// The shipped Font.bmp as the window finds it: in the working folder, else installed with the program.
std::string ShippedFont() { return ShippedFontOr(DataDir()); }

// The scene the options name, checked with its font; one that names no font, and the built-in one, are
// drawn from the shipped Font.bmp. Throws ESceneError.
TScene SceneOf(const TParser& Options, const TPlayOptions& Play) {
    if (Options.Parser.isSet(Options.Scene)) {
        const std::string File = FileName(Options.Parser.value(Options.Scene));
        const TFileBytes Bytes = ReadRegularFile(File, MaxSceneFileSize);
        const bool NoFont =
            Play.FontFile.empty() && Bytes.Problem == TFileProblem::None &&
            NamesNoFont(File, {reinterpret_cast<const char*>(Bytes.Bytes.data()), Bytes.Bytes.size()});
        // Only an installed strip is given in the scene's place: else the scene's own messages stand. A
        // scene of the user's that finds no strip in either place is told where both are, as kelvra-render
        // and the library tell it.
        const std::string Shipped =
            NoFont ? FindShippedFont(DataDir(), "name a glyph strip with --font FILE") : ShippedFontName;
        return ReadScene(File, Shipped != ShippedFontName ? TFontRequest{Shipped} : Play.Font());
    }
    TScene Scene = ReadBuiltInScene();
    Scene.Font = ShippedFont();
    // A show that starts by itself checks its font before the window opens, as one given by name is.
    if (!Play.FontFile.empty() || Play.AutoPlay)
        UseFont(Scene, Play.FontFile.empty() ? TFontRequest{Scene.Font} : Play.Font());
    return Scene;
}

} // namespace

TProgramStart ReadCommandLine(const QStringList& Arguments) {
    TParser Options;
    QCommandLineParser& Parser = Options.Parser;
    const QString Program =
        Arguments.isEmpty() ? QStringLiteral("kelvra-demo") : QFileInfo(Arguments[0]).fileName();
    if (!Parser.parse(Arguments)) return BadUsage(Program, Cause(Parser.errorText()));
    if (Parser.isSet(Options.Help)) return Exit(0, HelpText(Parser, Program));
    if (Parser.isSet(Options.Version)) return Exit(0, Utf8(Program) + " " KELVRA_VERSION "\n");
    if (!Parser.positionalArguments().isEmpty())
        return BadUsage(Program,
                        QStringLiteral("unexpected argument '%1' (a scene is given with --scene FILE)")
                            .arg(Parser.positionalArguments().first()));
    for (const QCommandLineOption* Named : {&Options.Scene, &Options.Font})
        if (Parser.isSet(*Named) && Parser.value(*Named).isEmpty())
            return BadUsage(Program, QStringLiteral("--%1 needs a file name").arg(Named->names().first()));
    if (Parser.isSet(Options.Watch) && !Parser.isSet(Options.Scene))
        return BadUsage(Program,
                        QStringLiteral("--watch needs --scene FILE: the built-in scene has no file"));
    if (Parser.isSet(Options.FullScreen) && !Parser.isSet(Options.Scene))
        return BadUsage(Program,
                        QStringLiteral("--fullscreen needs --scene FILE: a sign plays a scene of yours"));

    std::optional<double> Rate;
    if (Parser.isSet(Options.Rate)) {
        Rate = RateOf(Parser.value(Options.Rate));
        if (!Rate)
            return BadUsage(Program,
                            QStringLiteral("bad --rate value '%1': expected a number above 0, up to %2")
                                .arg(Parser.value(Options.Rate))
                                .arg(MaxRate));
    }

    TProgramStart Start;
    Start.Play.Rate = Rate.value_or(0);
    Start.Play.Loop = Parser.isSet(Options.Loop);
    Start.Play.FullScreen = Parser.isSet(Options.FullScreen);
    Start.Play.AutoPlay = Start.Play.Loop || Start.Play.FullScreen || Parser.isSet(Options.AutoPlay);
    Start.Play.Watch = Parser.isSet(Options.Watch);
    if (Parser.isSet(Options.Font)) Start.Play.FontFile = FileName(Parser.value(Options.Font));
    if (const QString Problem = ReadFontLook(Options, Start.Play); !Problem.isEmpty()) return BadUsage(Program, Problem);
    try {
        Start.Scene = SceneOf(Options, Start.Play);
    } catch (const ESceneError& Error) {
        return Exit(BadUsageStatus, std::string(Error.what()) + "\n");
    }
    for (const std::string& Warning : Start.Scene.Warnings) std::cerr << Warning << '\n';
    return Start;
}
