// Scenes drawn from TrueType/OpenType fonts: good ones through the engine, bad ones with their exact
// messages, and one frame for frame against the strip fontstrip writes for its font.
#include "scene/Scene.h"

#include "support/TestSupport.h" // the scratch directory, a headless drawing component, test strips

#include <gtest/gtest.h> // the test framework

#include <QProcess> // runs fontstrip

#include <cerrno>     // program_invocation_short_name, which starts messages that belong to no file
#include <cmath>      // std::sqrt of the likeness of two colours
#include <cstring>    // std::memcmp of two frames
#include <filesystem> // the font files' paths
#include <fstream>    // writes the scene files
#include <optional>   // a row's single colour
#include <string>     // scene texts and messages

namespace {

const std::string DejaVuDir = KELVRA_DEJAVU_DIR;
const std::string Mono = DejaVuDir + "/DejaVuSansMono.ttf";
// Hebrew letters and no Latin ones.
const std::string NotoHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";

void WriteText(const std::filesystem::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

std::string Refusal(const std::string& FileName, const TFontRequest& Font = {}) {
    try {
        ReadScene(FileName, Font);
        ADD_FAILURE() << "the scene must be refused";
    } catch (const ESceneError& Error) {
        return Error.what();
    }
    return "";
}

// The characters a line's bytes stand for in its scene's alphabet; U'?' for a byte of no cell.
std::u32string Decoded(const TScene& Scene, const TSceneLine& Line) {
    std::u32string Text;
    for (const char Byte : Line.Text) {
        const auto Code = static_cast<unsigned char>(Byte);
        const std::size_t Cell = Code - 33u;
        Text += Code == ' ' ? U' ' : Cell < Scene.Typeface->Cells.size() ? Scene.Typeface->Cells[Cell].Character : U'?';
    }
    return Text;
}

// How alike two colours are in hue, whatever their brightness: 1 for the same direction in RGB.
double Likeness(uint32_t A, uint32_t B) {
    const auto Channel = [](uint32_t P, int Shift) { return double(P >> Shift & 0xFF); };
    double Dot = 0, LengthA = 0, LengthB = 0;
    for (int Shift : {16, 8, 0}) {
        Dot += Channel(A, Shift) * Channel(B, Shift);
        LengthA += Channel(A, Shift) * Channel(A, Shift);
        LengthB += Channel(B, Shift) * Channel(B, Shift);
    }
    return Dot / std::sqrt(LengthA * LengthB);
}

// One cell of a strip, as a picture of its own.
struct TCell {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int32_t X, int32_t Y) const { return Pixels[std::size_t(Y) * Width + X]; }
    // The brightest pixel of a row, by its channels' sum.
    uint32_t Brightest(int32_t Y) const {
        uint32_t Best = 0;
        for (int32_t X = 0; X < Width; ++X) {
            const uint32_t P = At(X, Y);
            const auto Sum = [](uint32_t Q) { return (Q >> 16 & 0xFF) + (Q >> 8 & 0xFF) + (Q & 0xFF); };
            if (Sum(P) > Sum(Best)) Best = P;
        }
        return Best;
    }
    std::optional<int32_t> FirstInkedRow() const {
        for (int32_t Y = 0; Y < Height; ++Y)
            if (Brightest(Y) != 0) return Y;
        return std::nullopt;
    }
    std::optional<int32_t> LastInkedRow() const {
        for (int32_t Y = Height - 1; Y >= 0; --Y)
            if (Brightest(Y) != 0) return Y;
        return std::nullopt;
    }
};

TCell CellOf(const TPixelImage& Strip, std::size_t Cell) {
    TCell Result{Strip.Width / GlyphCells, Strip.Height, {}};
    for (int32_t Y = 0; Y < Result.Height; ++Y)
        for (int32_t X = 0; X < Result.Width; ++X)
            Result.Pixels.push_back(Strip.Pixels[std::size_t(Y) * Strip.Width + Cell * Result.Width + X]);
    return Result;
}

// The rows a baseline-sitting glyph may end on: the baseline from the font's ascent at the size, and
// the row above it (an outline that ends exactly on the baseline covers no pixel below it).
int32_t BaselineRow(const std::string& FontFile, int32_t Size) {
    const TFontFace Face = TFontFace::FromFile(FontFile);
    return static_cast<int32_t>(std::lround(Face.Ascent(Face.PixelSizeForHeight(Size))));
}

struct TGoodScene {
    const char* Name;
    std::string Toml;
    std::u32string Cells; // the characters of the cells, in order of first use
    std::u32string FirstText; // line 0 after NFC
    std::size_t ProbeLine, ProbeIndex; // a letter whose cell is looked at
    bool SitsOnBaseline;               // the probe has no descender
    std::optional<uint32_t> Colour;    // the probe's single colour, or none for a gradient
    TGlyphColours Gradient;            // the probe's gradient, when it has no single colour
};

std::ostream& operator<<(std::ostream& Out, const TGoodScene& Case) { return Out << Case.Name; }

std::string Line(const std::string& Text, int32_t Y = 0, const std::string& Extra = "") {
    return "[[line]]\nx = 8\ny = " + std::to_string(Y) + "\ntext = \"" + Text + "\"\neffect = \"typewriter\"\n" +
           Extra;
}

// clang-format off
const TGoodScene GoodScenes[] = {
    // The é and the ë are written as a letter and a combining mark: NFC makes each one letter.
    {"LatinAccentsInNfc",
     "[font]\nfile = \"" + Mono + "\"\ncolor = \"#40e0d0\"\n" + Line("Cafe\\u0301 Noe\\u0308l, Zu\\u0308rich"),
     U"CaféNoël,Zürich", U"Café Noël, Zürich", 0, 5, true, 0x40E0D0, {}},
    {"Greek", "[font]\nfamily = \"DejaVu Sans\"\nsize = 40\ncolor = \"#ffd080\"\n" + Line("Ελληνικά"),
     U"Εληνικά", U"Ελληνικά", 0, 0, true, 0xFFD080, {}},
    {"Cyrillic", "[font]\nfamily = \"DejaVu Sans Mono\"\n" + Line("Привет, мир"),
     U"Привет,м", U"Привет, мир", 0, 0, true, std::nullopt, ShippedColours},
    {"Cjk", "[font]\nfamily = \"WenQuanYi Micro Hei\"\nsize = 48\ncolor = \"#ffffff\"\n" + Line("日本語のテキスト"),
     U"日本語のテキスト", U"日本語のテキスト", 0, 0, false, 0xFFFFFF, {}},
    // The same letters in another colour are other cells.
    {"LineColour", "[font]\nfile = \"" + Mono + "\"\ncolor = \"#ff8000\"\n" + Line("AB") + Line("BA", 40, "color = \"#00c0ff\"\n"),
     U"ABBA", U"AB", 1, 1, true, 0x00C0FF, {}},
    {"Gradient", "[font]\nfile = \"" + Mono + "\"\nsize = 64\ncolor = [\"#ff0000\", \"#0000ff\"]\n" + Line("HI"),
     U"HI", U"HI", 0, 0, true, std::nullopt, {0xFF0000, 0x0000FF}},
};
// clang-format on

class GoodFontScene : public testing::TestWithParam<TGoodScene> {
protected:
    TScratchDir Scratch;
};

TEST_P(GoodFontScene, GivesEachCharacterACellAndDrawsItThroughTheEngine) {
    const TGoodScene& Case = GetParam();
    WriteText("scene.toml", Case.Toml);
    const TScene Scene = ReadScene("scene.toml");
    ASSERT_TRUE(Scene.Typeface && Scene.Typeface->Strip);

    std::u32string Cells;
    for (const TStripCell& Cell : Scene.Typeface->Cells) Cells += Cell.Character;
    EXPECT_EQ(Cells, Case.Cells);
    EXPECT_EQ(Decoded(Scene, Scene.Lines[0]), Case.FirstText);
    const TPixelImage& Strip = *Scene.Typeface->Strip;
    EXPECT_EQ(Strip.Height, Scene.Typeface->Size);
    EXPECT_EQ(Strip.Width % GlyphCells, 0);

    // The probe's cell: its colours, and its ink down to the baseline and not below.
    const TSceneLine& Probe = Scene.Lines[Case.ProbeLine];
    const std::size_t CellIndex = static_cast<unsigned char>(Probe.Text[Case.ProbeIndex]) - 33u;
    const TCell Cell = CellOf(Strip, CellIndex);
    ASSERT_TRUE(Cell.FirstInkedRow());
    if (Case.Colour) {
        bool Full = false;
        for (uint32_t P : Cell.Pixels) {
            Full = Full || P == *Case.Colour;
            for (int Shift : {16, 8, 0}) EXPECT_LE(P >> Shift & 0xFF, *Case.Colour >> Shift & 0xFF);
        }
        EXPECT_TRUE(Full) << "no pixel of the glyph shows its colour at full coverage";
    } else {
        const uint32_t Top = Cell.Brightest(*Cell.FirstInkedRow());
        const uint32_t Bottom = Cell.Brightest(*Cell.LastInkedRow());
        EXPECT_GT(Likeness(Top, Case.Gradient.Top), Likeness(Top, Case.Gradient.Bottom));
        EXPECT_GT(Likeness(Bottom, Case.Gradient.Bottom), Likeness(Bottom, Case.Gradient.Top));
    }
    if (Case.SitsOnBaseline) {
        const int32_t Baseline = BaselineRow(Scene.Font, Scene.Typeface->Size);
        EXPECT_GE(*Cell.LastInkedRow(), Baseline - 1);
        EXPECT_LE(*Cell.LastInkedRow(), Baseline);
    }

    // Typed out to the end by the engine, the line shows its letters' cells one after another.
    THeadlessDXDraw DXDraw(345);
    TDirectDrawSurface Back(DXDraw.FDevice);
    Back.SetSize(673, 345);
    TKelvraLines Lines = MakeLines(DXDraw, Scene);
    EXPECT_EQ(Lines.Context().LetterWidth, Cell.Width);
    AddSceneLine(Lines, Probe);
    // The typewriter's last frame, drawn by the Update that retires it, shows the whole line.
    for (int Frame = 0; Frame < 1000 && Lines.FCount > 0; ++Frame) {
        Back.Fill(0);
        Lines.Update(Back);
    }
    ASSERT_EQ(Lines.FCount, 0);
    for (std::size_t K = 0; K < Probe.Text.size(); ++K) {
        if (Probe.Text[K] == ' ') continue;
        const TCell Letter = CellOf(Strip, static_cast<unsigned char>(Probe.Text[K]) - 33u);
        for (int32_t Y = 0; Y < Letter.Height; ++Y)
            for (int32_t X = 0; X < Letter.Width; ++X)
                ASSERT_EQ(Back.Pixel(Probe.X + int32_t(K) * Letter.Width + X, Probe.Y + Y), Letter.At(X, Y))
                    << "letter " << K << " at " << X << ", " << Y;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoodFontScene, testing::ValuesIn(GoodScenes),
                         [](const testing::TestParamInfo<TGoodScene>& Info) { return std::string(Info.param.Name); });

TEST(FontScene, ACellStaysTheSameWhenTheSceneGainsLetters) {
    TScratchDir Scratch;
    WriteText("one.toml", "[font]\nfile = \"" + Mono + "\"\n" + Line("H"));
    WriteText("more.toml", "[font]\nfile = \"" + Mono + "\"\n" + Line("ÉgjqpH|"));
    const TScene One = ReadScene("one.toml"), More = ReadScene("more.toml");
    EXPECT_EQ(CellOf(*One.Typeface->Strip, 0).Pixels, CellOf(*More.Typeface->Strip, 5).Pixels);
}

TEST(FontScene, UseFontDrawsTheBuiltInScenesTextsInAFamilyAndBackInTheStrip) {
    TScratchDir Scratch;
    WriteTestStrip(2, 2);
    TScene Scene = ReadBuiltInScene();
    const TScene Shipped = Scene;
    UseFont(Scene, TFontRequest{"DejaVu Sans Mono", 24, TGlyphColours{0xFFFFFF, 0xFFFFFF}});
    ASSERT_TRUE(Scene.Typeface && Scene.Typeface->Strip);
    EXPECT_EQ(Scene.Font, Mono);
    EXPECT_EQ(Scene.Typeface->Strip->Height, 24);
    for (std::size_t I = 0; I < Scene.Lines.size(); ++I)
        EXPECT_EQ(QString::fromStdU32String(Decoded(Scene, Scene.Lines[I])).toStdString(), Shipped.Lines[I].Source);
    UseFont(Scene, TFontRequest{"Font.bmp"});
    EXPECT_FALSE(Scene.Typeface);
    for (std::size_t I = 0; I < Scene.Lines.size(); ++I) EXPECT_EQ(Scene.Lines[I].Text, Shipped.Lines[I].Text);
}

// The guides' scenes in fonts, read where they lie in the tree: every line's letters have their cells.
TEST(FontScene, TheExampleScenesInFrenchAndJapaneseLoad) {
    for (const char* Name : {"patisserie.toml", "teahouse.toml"}) {
        SCOPED_TRACE(Name);
        const TScene Scene = ReadScene(std::string(KELVRA_EXAMPLE_SCENES) + "/" + Name);
        ASSERT_TRUE(Scene.Typeface && Scene.Typeface->Strip);
        for (const TSceneLine& Line : Scene.Lines)
            EXPECT_EQ(QString::fromStdU32String(Decoded(Scene, Line)).toStdString(), Line.Source);
    }
}

// A scene from a font, and the same scene from the strip fontstrip writes for that font, family and size:
// every frame the same, pixel for pixel.
TEST(FontScene, PlaysFrameForFrameAsTheStripFontstripWritesForItsFont) {
    TScratchDir Scratch;
    QProcess Tool;
    Tool.start(QStringLiteral(FONTSTRIP_EXE), {"--font", QString::fromStdString(Mono), "--size", "32", "--color",
                                                "#ffe0a0,#d04020", "--output", "Mono32.bmp"});
    ASSERT_TRUE(Tool.waitForFinished());
    ASSERT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();

    // Texts that Windows-1251 holds, so that the strip can show them too.
    const std::string Lines = "[[line]]\nx = 8\ny = 8\ntext = \"Привет, Zurich!\"\neffect = \"typewriter\"\n"
                              "[[line]]\nx = 8\ny = 60\ntext = \"Ёлка № 5 — «Ёж»\"\neffect = \"fade in\"\n"
                              "then = \"fade out\"\nat = 0.1\n"
                              "[[line]]\nx = 40\ny = 120\ntext = \"Добавить\"\neffect = \"drop in\"\nat = 0.2\n"
                              "[[line]]\nx = 40\ny = 200\ntext = \"[Omega] {ъ}\"\neffect = \"grow in\"\nat = 0.3\n";
    WriteText("font.toml", "[font]\nfile = \"" + Mono + "\"\nsize = 32\ncolor = [\"#ffe0a0\", \"#d04020\"]\n" + Lines);
    WriteText("strip.toml", "font = \"Mono32.bmp\"\n" + Lines);

    // Each played by itself as the window and the exporter play a scene.
    struct TPlayed {
        THeadlessDXDraw DXDraw{345};
        TDirectDrawSurface Back{DXDraw.FDevice};
        TShow Show;
        explicit TPlayed(const TScene& Scene) : Show(DXDraw, Scene, 60) {
            Back.SetSize(673, 345);
            Show.Start();
        }
    } FromFont(ReadScene("font.toml")), FromStrip(ReadScene("strip.toml"));
    ASSERT_EQ(FromFont.Show.Lines().Context().LetterWidth, FromStrip.Show.Lines().Context().LetterWidth);

    int64_t Inked = 0;
    for (int Frame = 1; Frame <= 2000 && !FromFont.Show.Ended(); ++Frame) {
        FromFont.Show.Frame(FromFont.Back);
        FromStrip.Show.Frame(FromStrip.Back);
        ASSERT_EQ(std::memcmp(FromFont.Back.Bits(), FromStrip.Back.Bits(), 673 * 345 * sizeof(uint32_t)), 0)
            << "frame " << Frame;
        Inked += !FromFont.Back.Filled();
    }
    EXPECT_TRUE(FromStrip.Show.Ended());
    EXPECT_GT(Inked, 100) << "the frames compared must show letters";
}

struct TBadScene {
    const char* Name;
    std::string Text;
    std::string Message;
};

std::ostream& operator<<(std::ostream& Out, const TBadScene& Case) { return Out << Case.Name; }

std::string Characters(char32_t From, std::size_t Count) {
    std::u32string Text;
    for (std::size_t I = 0; I < Count; ++I) Text += char32_t(From + I);
    return QString::fromStdU32String(Text).toStdString();
}

const std::string Hi = Line("Hi");
const std::string MonoFont = "[font]\nfile = \"" + Mono + "\"\n";

// clang-format off
const TBadScene BadScenes[] = {
    {"UnknownFamily", "[font]\nfamily = \"DejaVu Sanz\"\n" + Hi,
     "scene.toml:2:10: error: no installed font family is named \"DejaVu Sanz\"; the nearest are \"DejaVu Sans\", "
     "\"DejaVu Sans Mono\" and \"WenQuanYi Micro Hei\"\n"
     "    2 | family = \"DejaVu Sanz\"\n"
     "      |          ^~~~~~~~~~~~~"},
    {"MissingFile", "[font]\nfile = \"NoSuch.ttf\"\n" + Hi,
     "scene.toml:2:8: error: cannot load the font file \"NoSuch.ttf\": no such file\n"
     "    2 | file = \"NoSuch.ttf\"\n"
     "      |        ^~~~~~~~~~~~"},
    {"FileIsAFifo", "[font]\nfile = \"Pipe.ttf\"\n" + Hi,
     "scene.toml:2:8: error: cannot load the font file \"Pipe.ttf\": it is a FIFO, not a regular file\n"
     "    2 | file = \"Pipe.ttf\"\n"
     "      |        ^~~~~~~~~~"},
    {"FileIsADevice", "[font]\nfile = \"/dev/zero\"\n" + Hi,
     "scene.toml:2:8: error: cannot load the font file \"/dev/zero\": it is a character device, not a regular file\n"
     "    2 | file = \"/dev/zero\"\n"
     "      |        ^~~~~~~~~~~"},
    {"FileTooLarge", "[font]\nfile = \"/proc/self/pagemap\"\n" + Hi,
     "scene.toml:2:8: error: cannot load the font file \"/proc/self/pagemap\": it holds more than 268435456 bytes\n"
     "    2 | file = \"/proc/self/pagemap\"\n"
     "      |        ^~~~~~~~~~~~~~~~~~~~"},
    {"FileIsNoFont", "[font]\nfile = \"scene.toml\"\n" + Hi,
     "scene.toml:2:8: error: \"scene.toml\" is not a font file FreeType can read\n"
     "    2 | file = \"scene.toml\"\n"
     "      |        ^~~~~~~~~~~~"},
    {"FamilyAndFile", "[font]\nfamily = \"DejaVu Sans\"\nfile = \"x.ttf\"\n" + Hi,
     "scene.toml:3:1: error: \"family\" and \"file\" both name the font; give one of them\n"
     "    3 | file = \"x.ttf\"\n"
     "      | ^~~~"},
    {"NeitherFamilyNorFile", "[font]\nsize = 20\n" + Hi,
     "scene.toml:1:1: error: the font needs \"family\" (an installed font family) or \"file\" (a TrueType or "
     "OpenType font file)\n"
     "    1 | [font]\n"
     "      | ^~~~~~"},
    {"UnknownFontKey", MonoFont + "colour = \"#ffffff\"\n" + Hi,
     "scene.toml:3:1: error: unknown key \"colour\" in the font; did you mean \"color\"?\n"
     "    3 | colour = \"#ffffff\"\n"
     "      | ^~~~~~"},
    {"SizeTooSmall", MonoFont + "size = 7\n" + Hi,
     "scene.toml:3:8: error: \"size\" is 7; a font's size, the height of its letters, is 8 to 512 pixels\n"
     "    3 | size = 7\n"
     "      |        ^"},
    {"SizeTooLarge", MonoFont + "size = 513\n" + Hi,
     "scene.toml:3:8: error: \"size\" is 513; a font's size, the height of its letters, is 8 to 512 pixels\n"
     "    3 | size = 513\n"
     "      |        ^~~"},
    {"SizeNotAnInteger", MonoFont + "size = \"32\"\n" + Hi,
     "scene.toml:3:8: error: \"size\" must be an integer number of pixels, not a string\n"
     "    3 | size = \"32\"\n"
     "      |        ^~~~"},
    {"StripTooLargeAtSize512", MonoFont + "size = 512\n" + Hi,
     "scene.toml:3:8: error: at size 512 a strip of 222 cells of 265 × 512 pixels would have 30120960 pixels, "
     "more than the 16777216 (2^24) a glyph strip may have; choose a smaller size\n"
     "    3 | size = 512\n"
     "      |        ^~~"},
    {"ColourNotHex", MonoFont + "color = \"orange\"\n" + Hi,
     "scene.toml:3:9: error: the colour \"orange\" is not of the form #rrggbb, as in \"#ffd080\"\n"
     "    3 | color = \"orange\"\n"
     "      |         ^~~~~~~~"},
    {"ColourShort", MonoFont + "color = \"#fff\"\n" + Hi,
     "scene.toml:3:9: error: the colour \"#fff\" is not of the form #rrggbb, as in \"#ffd080\"\n"
     "    3 | color = \"#fff\"\n"
     "      |         ^~~~~~"},
    {"ColourBlack", MonoFont + "color = \"#000000\"\n" + Hi,
     "scene.toml:3:9: error: the colour \"#000000\" is black, the transparent colour: letters in it would not show\n"
     "    3 | color = \"#000000\"\n"
     "      |         ^~~~~~~~~"},
    {"GradientOfThree", MonoFont + "color = [\"#ffffff\", \"#808080\", \"#404040\"]\n" + Hi,
     "scene.toml:3:9: error: \"color\" holds 3 colours; a gradient is two, from the letters' top to their bottom\n"
     "    3 | color = [\"#ffffff\", \"#808080\", \"#404040\"]\n"
     "      |         ^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"},
    {"ColourNotAString", MonoFont + "color = 16777215\n" + Hi,
     "scene.toml:3:9: error: a colour must be a string \"#rrggbb\", and \"color\" one colour or an array of two, "
     "not an integer\n"
     "    3 | color = 16777215\n"
     "      |         ^~~~~~~~"},
    {"MissingGlyph", MonoFont + Line("Hi 日本"),
     "scene.toml:6:12: error: the font file \"" + Mono + "\" has no glyph for the character \"日\" (U+65E5)\n"
     "    6 | text = \"Hi 日本\"\n"
     "      |            ^"},
    // A character of ASCII is named in the same quoted form as any other.
    {"MissingAsciiGlyph", "[font]\nfile = \"" + NotoHebrew + "\"\n" + Line("Hi"),
     "scene.toml:6:9: error: the font file \"" + NotoHebrew + "\" has no glyph for the character \"H\" (U+0048)\n"
     "    6 | text = \"Hi\"\n"
     "      |         ^"},
    {"MissingGlyphInAFamily", "[font]\nfamily = \"DejaVu Sans\"\n" + Line("ok") + Line("Tokyo 東京", 40),
     "scene.toml:11:15: error: the font \"DejaVu Sans\" has no glyph for the character \"東\" (U+6771)\n"
     "   11 | text = \"Tokyo 東京\"\n"
     "      |               ^"},
    {"RightToLeft", MonoFont + Line("Shalom שלום"),
     "scene.toml:6:16: error: the character \"ש\" (U+05E9) is written right to left; lines are drawn left to "
     "right, one character a letter, so it would be drawn in the wrong order\n"
     "    6 | text = \"Shalom שלום\"\n"
     "      |                ^"},
    {"Arabic", MonoFont + Line("سلام"),
     "scene.toml:6:9: error: the character \"س\" (U+0633) is written right to left; lines are drawn left to "
     "right, one character a letter, so it would be drawn in the wrong order\n"
     "    6 | text = \"سلام\"\n"
     "      |         ^"},
    {"MarkLeftAfterNfc", MonoFont + Line("ae\\u0338b"),
     "scene.toml:6:11: error: the character \"\u0338\" (U+0338) is a combining mark that NFC does not join with the "
     "character before it into one; one character is one letter here, so it would be drawn apart\n"
     "    6 | text = \"ae\\u0338b\"\n"
     "      |           ^~~~~~"},
    {"Joiner", MonoFont + Line("a\\u200Db"),
     "scene.toml:6:10: error: the character \"\u200D\" (U+200D) joins or shapes the characters around it and has no "
     "letter of its own; one character is one letter here, so it would not do its work\n"
     "    6 | text = \"a\\u200Db\"\n"
     "      |          ^~~~~~"},
    // Control characters are refused with a font as with a strip, and the first problem in a text is told.
    {"ControlCharacter", MonoFont + Line("Zu\\u0308rich\\t!"),
     "scene.toml:6:21: error: control character U+0009 (tab) in the text; a line's text holds only characters "
     "that can be drawn\n"
     "    6 | text = \"Zu\\u0308rich\\t!\"\n"
     "      |                     ^~"},
    {"RightToLeftBeforeAControl", MonoFont + Line("aש\\t"),
     "scene.toml:6:10: error: the character \"ש\" (U+05E9) is written right to left; lines are drawn left to "
     "right, one character a letter, so it would be drawn in the wrong order\n"
     "    6 | text = \"aש\\t\"\n"
     "      |          ^"},
    {"ControlBeforeARightToLeftCharacter", MonoFont + Line("a\\bש"),
     "scene.toml:6:10: error: control character U+0008 in the text; a line's text holds only characters that "
     "can be drawn\n"
     "    6 | text = \"a\\bש\"\n"
     "      |          ^~"},
    {"TooManyCharacters", "[font]\nfamily = \"WenQuanYi Micro Hei\"\n" + Line(Characters(0x4E00, 200)) +
                              Line(Characters(0x4E00 + 190, 40), 60),
     "scene.toml:11:41: error: the scene uses 230 distinct characters, more than the 222 cells of a glyph strip; \""
         + Characters(0x4E00 + 222, 1) + "\" (U+4EDE) is the first that does not fit\n"
     "   11 | text = \"" + Characters(0x4E00 + 190, 40) + "\"\n"
     "      |                                         ^"},
    {"LineColourWithAStrip", "font = \"Font.bmp\"\n" + Line("Hi", 0, "color = \"#ffffff\"\n"),
     "scene.toml:7:9: error: a line's \"color\" needs a TrueType or OpenType font (a [font] table): a glyph "
     "strip draws its letters in its own pixels' colours\n"
     "    7 | color = \"#ffffff\"\n"
     "      |         ^~~~~~~~~"},
    {"StripCharacterOutsideWindows1251", Line("日本"),
     "scene.toml:4:9: error: the character \"日\" (U+65E5) has no Windows-1251 code; a glyph strip holds "
     "Windows-1251 only: to show it, give the scene a [font] table with a family that has it\n"
     "    4 | text = \"日本\"\n"
     "      |         ^"},
};
// clang-format on

class BadFontScene : public testing::TestWithParam<TBadScene> {
protected:
    TScratchDir Scratch;
};

TEST_P(BadFontScene, IsRefusedWithItsMessage) {
    WriteTestStrip(2, 2);
    MakeFifo("Pipe.ttf");
    WriteText("scene.toml", GetParam().Text);
    EXPECT_EQ(Refusal("scene.toml"), GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(Scenes, BadFontScene, testing::ValuesIn(BadScenes),
                         [](const testing::TestParamInfo<TBadScene>& Info) { return std::string(Info.param.Name); });

struct TBadGiven {
    const char* Name;
    std::string Scene;
    TFontRequest Font;
    std::string Message;
};

std::ostream& operator<<(std::ostream& Out, const TBadGiven& Case) { return Out << Case.Name; }

// clang-format off
const TBadGiven BadGivenFonts[] = {
    {"UnknownFamily", Hi, {"Nimbus Sans"},
     std::string(program_invocation_short_name) + ": error: no installed font family is named \"Nimbus Sans\"; "
     "the nearest are \"DejaVu Sans\", \"DejaVu Sans Mono\" and \"WenQuanYi Micro Hei\""},
    {"MissingFile", Hi, {"NoSuch.otf"},
     std::string(program_invocation_short_name) + ": error: cannot load the font file \"NoSuch.otf\": no such file"},
    {"MissingGlyphAtItsPlace", Line("Ok") + Line("日本", 40), {"DejaVu Sans"},
     "scene.toml:9:9: error: the font \"DejaVu Sans\" has no glyph for the character \"日\" (U+65E5)\n"
     "    9 | text = \"日本\"\n"
     "      |         ^"},
    {"LineColourWithAStripGiven", "[font]\nfamily = \"DejaVu Sans\"\n" + Line("Hi", 0, "color = \"#ffffff\"\n"),
     {"Font.bmp"},
     "scene.toml:8:9: error: a line's \"color\" needs a TrueType or OpenType font (a [font] table): a glyph "
     "strip draws its letters in its own pixels' colours\n"
     "    8 | color = \"#ffffff\"\n"
     "      |         ^~~~~~~~~"},
};
// clang-format on

class BadGivenFont : public testing::TestWithParam<TBadGiven> {
protected:
    TScratchDir Scratch;
};

TEST_P(BadGivenFont, IsRefusedWithItsMessage) {
    WriteTestStrip(2, 2);
    WriteText("scene.toml", GetParam().Scene);
    EXPECT_EQ(Refusal("scene.toml", GetParam().Font), GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(Fonts, BadGivenFont, testing::ValuesIn(BadGivenFonts),
                         [](const testing::TestParamInfo<TBadGiven>& Info) { return std::string(Info.param.Name); });

} // namespace
