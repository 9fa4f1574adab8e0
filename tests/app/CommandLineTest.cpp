// The command line of kelvra-demo: what each one ends with or plays, read before any application object.
#include "app/CommandLine.h"

#include "scene/ShippedFont.h"   // where the installed Font.bmp is looked for
#include "support/TestSupport.h" // the scratch directory, glyph strips and files written into it

#include <gtest/gtest.h> // the test framework

#include <cerrno>     // program_invocation_short_name, which starts the reader's messages of no file
#include <filesystem> // the fonts beside the scenes
#include <fstream>    // the scene files
#include <string>     // arguments and messages
#include <vector>     // the arguments of a case

namespace {

const std::string Try = "\nTry 'kelvra-demo --help' for more information.\n";
const std::string Program = program_invocation_short_name;
// A font of fonts-dejavu-core, which the build needs; the family fontconfig finds it by.
const std::string Mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct TCommandLine {
    const char* Name;
    std::vector<const char*> Arguments; // after the program's name
    int Status;                         // -1: the window opens
    std::string Output;                 // all of it; the help's start
    // When the window opens: what it plays.
    std::string SceneFile = ":/scene/BuiltIn.toml", Font = "Font.bmp", FontFile = "";
    bool AutoPlay = false, Loop = false, Watch = false;
    double Rate = 0;
    bool FullScreen = false;
};

std::ostream& operator<<(std::ostream& Out, const TCommandLine& Case) { return Out << Case.Name; }

class CommandLine : public testing::TestWithParam<TCommandLine> {
protected:
    // A scene and a font beside it, a broken scene and a second font; no Font.bmp in the working folder.
    CommandLine() {
        std::filesystem::create_directory("show");
        WriteTestStrip(2, 2);
        std::filesystem::copy_file("Font.bmp", "Small.bmp");
        std::filesystem::rename("Font.bmp", "show/Font.bmp");
        std::ofstream("show/scene.toml")
            << "font = 'Font.bmp'\n[[line]]\nx = 0\ny = 0\ntext = 'a'\neffect = 1\n";
        std::ofstream("show/bad.toml") << "[[line]]\nx = 0\n";
        std::ofstream("nofont.toml") << "[[line]]\nx = 0\ny = 0\ntext = 'a'\neffect = 1\n";
    }
    TScratchDir Scratch;
};

TEST_P(CommandLine, EndsWithItsMessageOrPlaysWhatItNames) {
    const TCommandLine& Case = GetParam();
    QStringList Arguments{QStringLiteral("/usr/bin/kelvra-demo")};
    for (const char* Argument : Case.Arguments) Arguments << QString::fromUtf8(Argument);
    const TProgramStart Start = ReadCommandLine(Arguments);
    if (Case.Status >= 0) {
        ASSERT_EQ(Start.ExitStatus, Case.Status);
        // The help is checked by its start; every other text whole.
        const bool Help = Case.Output.rfind("Usage:", 0) == 0;
        EXPECT_EQ(Help ? Start.Output.substr(0, Case.Output.size()) : Start.Output, Case.Output);
        return;
    }
    ASSERT_EQ(Start.ExitStatus, std::nullopt) << Start.Output;
    EXPECT_EQ(Start.Scene.FileName, Case.SceneFile);
    EXPECT_EQ(Start.Scene.Font, Case.Font);
    EXPECT_EQ(Start.Play.FontFile, Case.FontFile);
    EXPECT_EQ(Start.Play.AutoPlay, Case.AutoPlay);
    EXPECT_EQ(Start.Play.Loop, Case.Loop);
    EXPECT_EQ(Start.Play.Watch, Case.Watch);
    EXPECT_EQ(Start.Play.Rate, Case.Rate);
    EXPECT_EQ(Start.Play.FullScreen, Case.FullScreen);
}

const std::string RateRange = "': expected a number above 0, up to 1000" + Try;
// Where the program looks for the shipped Font.bmp after the working folder: beside its own file, as the
// build installs the two.
const std::string InstalledFontBmp = InstalledDataDir(OwnProgramFile(), KELVRA_DATA_FROM_BIN) + "/Font.bmp";

// clang-format off
const TCommandLine Cases[] = {
    // Without options, the seven lines; their Font.bmp is missing, which only "Создать" tells.
    {"NoOptions", {}, -1, ""},
    {"QtsOwnOptionsAreLetThrough", {"-platform", "offscreen", "-style=fusion", "-reverse"}, -1, ""},
    {"Scene", {"--scene", "show/scene.toml"}, -1, "", "show/scene.toml", "show/Font.bmp"},
    {"SceneWithAnotherFont", {"--scene=show/scene.toml", "--font", "Small.bmp"}, -1, "", "show/scene.toml",
     "Small.bmp", "Small.bmp"},
    {"BuiltInSceneWithAnotherFont", {"--font", "Small.bmp"}, -1, "", ":/scene/BuiltIn.toml", "Small.bmp",
     "Small.bmp"},
    {"EveryOption", {"--scene", "show/scene.toml", "--autoplay", "--loop", "--watch"}, -1, "",
     "show/scene.toml", "show/Font.bmp", "", true, true, true},
    {"LoopPlaysByItself", {"--scene", "show/scene.toml", "--loop"}, -1, "", "show/scene.toml", "show/Font.bmp",
     "", true, true},
    {"FullScreenPlaysByItself", {"--scene", "show/scene.toml", "--fullscreen"}, -1, "", "show/scene.toml",
     "show/Font.bmp", "", true, false, false, 0, true},
    {"FullScreenInALoop", {"--fullscreen", "--loop", "--scene", "show/scene.toml"}, -1, "", "show/scene.toml",
     "show/Font.bmp", "", true, true, false, 0, true},

    // A font that is not a strip, by file or by family: the scene is drawn from the file it names.
    {"SceneInAFontFile", {"--scene", "show/scene.toml", "--font", Mono.c_str(), "--font-size", "20", "--color",
     "#ffffff,#80c0ff"}, -1, "", "show/scene.toml", Mono, Mono},
    {"BuiltInSceneInAFamily", {"--font", "DejaVu Sans Mono"}, -1, "", ":/scene/BuiltIn.toml", Mono,
     "DejaVu Sans Mono"},

    {"Rate", {"--rate", "30"}, -1, "", ":/scene/BuiltIn.toml", "Font.bmp", "", false, false, false, 30},
    {"FractionalRateOfASelfPlayingScene", {"--scene", "show/scene.toml", "--autoplay", "--rate=59.94"}, -1, "",
     "show/scene.toml", "show/Font.bmp", "", true, false, false, 59.94},
    {"TheHighestRate", {"--rate", "1000"}, -1, "", ":/scene/BuiltIn.toml", "Font.bmp", "", false, false, false,
     1000},
    {"RateZero", {"--rate", "0"}, 2, "kelvra-demo: error: bad --rate value '0" + RateRange},
    {"NegativeRate", {"--rate=-60"}, 2, "kelvra-demo: error: bad --rate value '-60" + RateRange},
    {"RateAboveTheHighest", {"--rate", "1000.5"}, 2, "kelvra-demo: error: bad --rate value '1000.5" + RateRange},
    {"RateNotANumber", {"--rate", "fast"}, 2, "kelvra-demo: error: bad --rate value 'fast" + RateRange},
    {"RateNaN", {"--rate", "nan"}, 2, "kelvra-demo: error: bad --rate value 'nan" + RateRange},
    {"RateWithAUnit", {"--rate", "60Hz"}, 2, "kelvra-demo: error: bad --rate value '60Hz" + RateRange},
    {"Help", {"--help"}, 0, "Usage: kelvra-demo [options]\nAnimated text effects"},
    {"ShortHelpAmongOthers", {"--autoplay", "-h"}, 0, "Usage: kelvra-demo [options]\n"},
    {"Version", {"--version"}, 0, "kelvra-demo 1.0.0\n"},

    {"UnknownOption", {"--scnee", "show/scene.toml"}, 2, "kelvra-demo: error: unknown option 'scnee'" + Try},
    {"MissingValue", {"--scene"}, 2, "kelvra-demo: error: missing value after '--scene'" + Try},
    {"EmptyFileName", {"--font="}, 2, "kelvra-demo: error: --font needs a file name" + Try},
    {"AnArgument", {"show/scene.toml"}, 2,
     "kelvra-demo: error: unexpected argument 'show/scene.toml' (a scene is given with --scene FILE)" + Try},
    {"FontSizeOfAStrip", {"--font", "Small.bmp", "--font-size", "20"}, 2,
     "kelvra-demo: error: --font-size and --color apply to a --font that is a TrueType/OpenType file or a family; a "
     "glyph strip's pixels carry their own size and colours" + Try},
    {"ColourWithoutAFont", {"--color", "#ffffff"}, 2,
     "kelvra-demo: error: --font-size and --color apply to a --font that is a TrueType/OpenType file or a family; a "
     "glyph strip's pixels carry their own size and colours" + Try},
    {"FontSizeOutOfRange", {"--font", "DejaVu Sans Mono", "--font-size", "600"}, 2,
     "kelvra-demo: error: bad --font-size value '600': expected a whole number from 8 to 512" + Try},
    {"BadColour", {"--font", "DejaVu Sans Mono", "--color", "red"}, 2,
     "kelvra-demo: error: bad --color value 'red': expected #rrggbb or #rrggbb,#rrggbb" + Try},
    {"WatchWithoutAScene", {"--watch"}, 2,
     "kelvra-demo: error: --watch needs --scene FILE: the built-in scene has no file" + Try},
    {"FullScreenWithoutAScene", {"--fullscreen", "--loop"}, 2,
     "kelvra-demo: error: --fullscreen needs --scene FILE: a sign plays a scene of yours" + Try},

    // The reader's own messages, whole.
    {"BadScene", {"--scene", "show/bad.toml"}, 2,
     "show/bad.toml:1:1: error: missing key \"y\" in this line\n    1 | [[line]]\n      | ^~~~~~~~\n"},
    {"MissingScene", {"--scene", "none.toml", "--autoplay"}, 2,
     "none.toml: error: cannot read the scene: no such file\n"},
    {"BadFont", {"--scene", "show/scene.toml", "--font", "none.bmp"}, 2,
     Program + ": error: Cannot load \"none.bmp\": no such file\n"},
    {"FontFileThatIsNone", {"--scene", "show/scene.toml", "--font", "show/scene.toml.ttf"}, 2,
     Program + ": error: cannot load the font file \"show/scene.toml.ttf\": no such file\n"},
    // Nobody may be there to close a box: a show that starts by itself has its font checked first.
    {"SelfPlayingBuiltInSceneWithoutFontBmp", {"--autoplay"}, 2,
     Program + ": error: Cannot load \"Font.bmp\": no such file\n"},
    // A scene that names no font, with no Font.bmp where one is looked for: both places named, as
    // kelvra-render and the library name them (before: "nofont.toml: error: Cannot load "Font.bmp"").
    {"SceneWithoutAFontNorAShippedOne", {"--scene", "nofont.toml"}, 2,
     Program + ": error: no Font.bmp in the working folder, nor " + InstalledFontBmp +
         "; name a glyph strip with --font FILE\n"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Program, CommandLine, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A warning does not end the program: it is printed on stderr, and the window opens.
TEST(CommandLineWarning, IsPrintedAndTheSceneIsPlayed) {
    TScratchDir Scratch;
    WriteTestStrip(2, 2);
    std::ofstream("outside.toml") << "[[line]]\nx = 700\ny = 0\ntext = 'a'\neffect = 1\n";
    testing::internal::CaptureStderr();
    const TProgramStart Start = ReadCommandLine({"kelvra-demo", "--scene", "outside.toml", "--autoplay"});
    const std::string Printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Start.ExitStatus, std::nullopt) << Start.Output;
    EXPECT_EQ(Start.Scene.Lines.size(), 1u);
    EXPECT_EQ(Printed, "outside.toml:2:5: warning: the line ends wholly outside the 673 × 345 drawing area, "
                       "at x 700 to 701 and y 0 to 1: every effect ends with its line at its x and y\n"
                       "    2 | x = 700\n"
                       "      |     ^~~\n");
}

} // namespace
