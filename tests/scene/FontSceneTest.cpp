// Scenes drawn from TrueType/OpenType fonts: good ones through the engine, bad ones with their exact
// messages, and one frame for frame against the strip fontstrip writes for its font.
#include "scene/Scene.h"

#include "support/TestSupport.h" // the scratch directory, a headless drawing component, test strips

#include <gtest/gtest.h> // the test framework

#include <QProcess> // runs fontstrip
#include <QString>  // the characters of Windows-1251 codes

#include "scene/Cp1251.h" // the characters of the strip's codes

#include <cerrno>     // program_invocation_short_name, which starts messages that belong to no file
#include <cmath>      // std::sqrt of the likeness of two colours
#include <cstring>    // std::memcmp of two frames
#include <filesystem> // the font files' paths
#include <fstream>    // writes the scene files
#include <optional>   // a row's single colour
#include <string>     // scene texts and messages

namespace {

// Writes small TOML scenes, reads them with ReadScene and checks either what comes out or the
// exact text of the refusal. Good scenes are checked at two stages: the letters' pictures in the
// atlas, then the pixels the engine leaves after playing the line to its end. The tables hold the
// inputs and the expected values, and the parameterised tests run one row each. Files are named
// relatively, so a TScratchDir must stand before the first one is written. The strings the tables
// are built from must be defined above them, because objects in one file are initialised from top
// to bottom.
const std::string DejaVuDir = KELVRA_DEJAVU_DIR;
const std::string Mono = DejaVuDir + "/DejaVuSansMono.ttf";
// Hebrew letters and no Latin ones.

void WriteText(const std::filesystem::path& Path, const std::string& Text) {
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file. ReadScene on the next line of a test therefore finds the whole text. Binary mode
    // keeps the bytes as given.
    std::ofstream(Path, std::ios::binary) << Text;
}

// Returns the text of the ESceneError that ReadScene throws. An accepted scene records a failure
// and yields an empty string, which then differs from the expected message too. An exception that
// is not an ESceneError is not caught here and reaches the test framework.
std::string Refusal(const std::string& FileName, const TFontRequest& Font = {}) {
    try {
        ReadScene(FileName, Font);
        // ADD_FAILURE rather than FAIL, because FAIL returns without a value and so can stand only
        // in functions returning void.
        ADD_FAILURE() << "the scene must be refused";
    } catch (const ESceneError& Error) {
        return Error.what();
    }
    return "";
}

// How alike two colours are in hue, whatever their brightness: 1 for the same direction in RGB.
double Likeness(uint32_t A, uint32_t B) {
    // The shift binds tighter than the mask, so this is (P >> Shift) & 0xFF. Channels are widened
    // to double before they are multiplied and summed.
    const auto Channel = [](uint32_t P, int Shift) { return double(P >> Shift & 0xFF); };
    double Dot = 0, LengthA = 0, LengthB = 0;
    for (int Shift : {16, 8, 0}) {
        Dot += Channel(A, Shift) * Channel(B, Shift);
        LengthA += Channel(A, Shift) * Channel(A, Shift);
        LengthB += Channel(B, Shift) * Channel(B, Shift);
    }
    // The cosine of the angle between the two colours. 0xFF0000 and 0x800000 give 32640 /
    // sqrt(65025 * 16384) = 1, while 0xFF0000 and 0x0000FF give 0. Black has length 0 and makes
    // this 0 / 0, a NaN, and every greater-than comparison with a NaN fails.
    return Dot / std::sqrt(LengthA * LengthB);
}

// One letter's picture, cut from its scene's atlas: 0xAARRGGBB, the colour scaled by the coverage A.
struct TCell {
    int32_t Width = 0, Height = 0;
    // Row by row from the top, Width pixels to a row, which is the order At computes its index by.
    // At does no range check, so X and Y must lie within the cell.
    std::vector<uint32_t> Pixels;
    uint32_t At(int32_t X, int32_t Y) const { return Pixels[std::size_t(Y) * Width + X]; }
    // The brightest pixel of a row, by its channels' sum.
    uint32_t Brightest(int32_t Y) const {
        // Starting from 0, a row without ink answers black. As the colours are scaled by coverage,
        // the brightest pixel is the one nearest to full coverage, where rounding has disturbed
        // the hue least. Of equally bright pixels the leftmost stays, since only a greater sum
        // replaces it.
        uint32_t Best = 0;
        for (int32_t X = 0; X < Width; ++X) {
            const uint32_t P = At(X, Y) & 0xFFFFFF;
            const auto Sum = [](uint32_t Q) { return (Q >> 16 & 0xFF) + (Q >> 8 & 0xFF) + (Q & 0xFF); };
            if (Sum(P) > Sum(Best)) Best = P;
        }
        return Best;
    }
};

// Copies the pixels out, so that pictures from different atlases can be compared whatever place
// each was given. Right and Bottom are exclusive, and the rectangle must lie inside the atlas,
// because the index is not checked.
TCell PictureOf(const TPixelImage& Atlas, const TRect& Picture) {
    TCell Result{Picture.Width(), Picture.Height(), {}};
    for (int32_t Y = Picture.Top; Y < Picture.Bottom; ++Y)
        for (int32_t X = Picture.Left; X < Picture.Right; ++X)
            Result.Pixels.push_back(Atlas.Pixels[std::size_t(Y) * Atlas.Width + X]);
    return Result;
}

// The row of a font's baseline at a size: its ascent, as the rows of a text are set.
int32_t BaselineRow(const std::string& FontFile, int32_t Size) {
    const TFontFace Face = TFontFace::FromFile(FontFile);
    // A scene's size is the height of the letters, so it is first turned into the face's own pixel
    // size, and the ascent is taken at that. The fractional ascent is then rounded to the nearest
    // whole row.
    return static_cast<int32_t>(std::lround(Face.Ascent(Face.PixelSizeForHeight(Size))));
}

// How many characters a UTF-8 text holds.
std::size_t CharacterCount(const std::string& Utf8) {
    std::size_t Count = 0;
    // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 are those that begin a
    // character. For é, bytes C3 A9, C3 counts and A9 does not. These are code points and not
    // grapheme clusters: an e followed by a combining accent counts as 2, though it is set as one
    // letter.
    for (const char C : Utf8) Count += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    return Count;
}

struct TGoodScene {
    const char* Name;
    std::string Toml;
    // Spaces count as letters, and a base letter with its combining mark counts once. The row
    // LatinAccentsAsMarks has 4 for the first word, a space, 4 and a comma for the second, a space
    // and 6 for the third: 17.
    std::size_t Letters;               // of line 0: its grapheme clusters
    // Both count from 0. The probe must be a letter with ink, since a space has an empty picture
    // and the test stops at it.
    std::size_t ProbeLine, ProbeIndex; // a letter whose picture is looked at
    bool SitsOnBaseline;               // the probe has no descender
    std::optional<uint32_t> Colour;    // the probe's single colour, or none for a gradient
    TGlyphColours Gradient;            // the probe's gradient, when it has no single colour
};

// The test framework prints a parameter through this operator, so a failing row shows its short
// name.
std::ostream& operator<<(std::ostream& Out, const TGoodScene& Case) { return Out << Case.Name; }

std::string Line(const std::string& Text, int32_t Y = 0, const std::string& Extra = "") {
    return "[[line]]\nx = 8\ny = " + std::to_string(Y) + "\ntext = \"" + Text + "\"\neffect = \"typewriter\"\n" +
           Extra;
}

// clang-format off
const TGoodScene GoodScenes[] = {
    // The é and the ë are written as a letter and a combining mark: each pair is one letter.
    {"LatinAccentsAsMarks",
     "[font]\nfile = \"" + Mono + "\"\ncolor = \"#40e0d0\"\n" + Line("Cafe\\u0301 Noe\\u0308l, Zu\\u0308rich"),
     17, 0, 5, true, 0x40E0D0, {}},
    {"Greek", "[font]\nfamily = \"DejaVu Sans\"\nsize = 40\ncolor = \"#ffd080\"\n" + Line("Ελληνικά"),
     8, 0, 0, true, 0xFFD080, {}},
    {"Cyrillic", "[font]\nfamily = \"DejaVu Sans Mono\"\n" + Line("Привет, мир"),
     11, 0, 0, true, std::nullopt, ShippedColours},
    {"Cjk", "[font]\nfamily = \"WenQuanYi Micro Hei\"\nsize = 48\ncolor = \"#ffffff\"\n" + Line("日本語のテキスト"),
     8, 0, 0, false, 0xFFFFFF, {}},
    {"LineColour", "[font]\nfile = \"" + Mono + "\"\ncolor = \"#ff8000\"\n" + Line("AB") + Line("BA", 40, "color = \"#00c0ff\"\n"),
     2, 1, 1, true, 0x00C0FF, {}},
    {"Gradient", "[font]\nfile = \"" + Mono + "\"\nsize = 64\ncolor = [\"#ff0000\", \"#0000ff\"]\n" + Line("HI"),
     2, 0, 0, true, std::nullopt, {0xFF0000, 0x0000FF}},
    // Right to left, and letters a font has no cell-sized room for: once refused, now set.
    {"Hebrew", "[font]\nfamily = \"DejaVu Sans\"\ncolor = \"#ffffff\"\n" + Line("Shalom שלום"),
     11, 0, 8, true, 0xFFFFFF, {}},
    {"Black", "[font]\nfamily = \"DejaVu Sans\"\ncolor = \"#000000\"\n" + Line("Ink"),
     3, 0, 0, true, 0x000000, {}},
};
// clang-format on

class GoodFontScene : public testing::TestWithParam<TGoodScene> {
protected:
    // A member, so it is made before the test's body writes its first file. The framework builds a
    // new fixture for each row, and so each row gets a scratch folder of its own.
    TScratchDir Scratch;
};

// Works in three steps on one probe letter: its colours in the atlas, its height against the
// baseline, and then the whole probe line as the engine leaves it on a surface. The first two look
// at the atlas alone, so a failure only in the last points at the drawing or the placing.
TEST_P(GoodFontScene, SetsEachLetterAndDrawsItThroughTheEngine) {
    const TGoodScene& Case = GetParam();
    WriteText("scene.toml", Case.Toml);
    const TScene Scene = ReadScene("scene.toml");
    // Fatal, because the rest of the test dereferences both pointers.
    ASSERT_TRUE(Scene.Typeface && Scene.Typeface->Atlas);
    for (const TSceneLine& Line : Scene.Lines) {
        ASSERT_TRUE(Line.Places);
        EXPECT_EQ(Line.Text, Line.Places->Text);
    }
    EXPECT_EQ(Scene.Lines[0].Places->Letters.size(), Case.Letters);
    const TPixelImage& Atlas = *Scene.Typeface->Atlas;

    // The probe's picture: its colours, and its ink down to the baseline and not below.
    const TSceneLine& Probe = Scene.Lines[Case.ProbeLine];
    const TLetterPlace& Place = Probe.Places->Letters.at(Case.ProbeIndex);
    // With an empty picture the colour loop would check nothing, and the gradient branch would ask
    // for row -1.
    ASSERT_FALSE(Place.Picture.Empty());
    const TCell Cell = PictureOf(Atlas, Place.Picture);
    // A single colour is tested in two ways. At least one pixel must be the colour itself at
    // coverage 255, as 0xFF40E0D0 is for 0x40E0D0, and no channel of any pixel may exceed the
    // colour's, since coverage can only scale it down. For black this means that every pixel's
    // colour is 0, and the full pixel is 0xFF000000.
    if (Case.Colour) {
        bool Full = false;
        for (uint32_t P : Cell.Pixels) {
            Full = Full || P == (0xFF000000 | *Case.Colour);
            for (int Shift : {16, 8, 0}) EXPECT_LE(P >> Shift & 0xFF, *Case.Colour >> Shift & 0xFF);
        }
        EXPECT_TRUE(Full) << "no pixel of the glyph shows its colour at full coverage";
    } else {
        // The outermost rows need not hold the gradient's end colours exactly, so each is only
        // required to be nearer in hue to its own end than to the other. This would catch a
        // gradient drawn upside down or in one colour.
        const uint32_t Top = Cell.Brightest(0);
        const uint32_t Bottom = Cell.Brightest(Cell.Height - 1);
        EXPECT_GT(Likeness(Top, Case.Gradient.Top), Likeness(Top, Case.Gradient.Bottom));
        EXPECT_GT(Likeness(Bottom, Case.Gradient.Bottom), Likeness(Bottom, Case.Gradient.Top));
    }
    if (Case.SitsOnBaseline) {
        // The place's top plus the picture's height is the row just below the last inked one. With
        // a baseline of 29, a top of 5 and a height of 24 give 29 and pass, as does a height of
        // 25. One row more is allowed for ink that reaches partly into the row below the baseline.
        const int32_t Baseline = BaselineRow(Scene.Font, Scene.Typeface->Size);
        EXPECT_GE(Place.Top + Cell.Height, Baseline);
        EXPECT_LE(Place.Top + Cell.Height, Baseline + 1);
    }

    // Typed out to the end by the engine over black, each letter that no other overlaps shows its picture
    // at its place: over black a covered pixel is its colour scaled by its coverage.
    THeadlessDXDraw DXDraw(345);
    TDirectDrawSurface Back(DXDraw.FDevice);
    Back.SetSize(673, 345);
    TKelvraLines Lines = MakeLines(DXDraw, Scene);
    // Only the probe's line is added, so no other line of the scene can draw over the pixels
    // compared below.
    AddSceneLine(Lines, Probe);
    // FCount falls to 0 once the line has finished, which ends the loop. The bound of 1000 frames
    // keeps a line that never finishes from hanging the test, and the assertion after the loop
    // reports it. There is no fill after the last Update, so the surface still holds the finished
    // line.
    for (int Frame = 0; Frame < 1000 && Lines.FCount > 0; ++Frame) {
        Back.Fill(0);
        Lines.Update(Back);
    }
    ASSERT_EQ(Lines.FCount, 0);
    const auto& Letters = Probe.Places->Letters;
    // Edges are half-open, so letters that only touch do not overlap: a picture 10 wide at left 0
    // and another at left 10 fail the test 10 < 0 + 10. Pictures that do overlap are left out,
    // because a shared pixel mixes two letters and equals neither picture.
    const auto Overlap = [](const TLetterPlace& A, const TLetterPlace& B) {
        return A.Left < B.Left + B.Picture.Width() && B.Left < A.Left + A.Picture.Width() &&
               A.Top < B.Top + B.Picture.Height() && B.Top < A.Top + A.Picture.Height();
    };
    int32_t Checked = 0;
    for (std::size_t K = 0; K < Letters.size(); ++K) {
        if (Letters[K].Picture.Empty()) continue;
        bool Alone = true;
        for (std::size_t J = 0; J < Letters.size(); ++J)
            Alone = Alone && (J == K || Letters[J].Picture.Empty() || !Overlap(Letters[K], Letters[J]));
        if (!Alone) continue;
        ++Checked;
        const TCell Letter = PictureOf(Atlas, Letters[K].Picture);
        for (int32_t Y = 0; Y < Letter.Height; ++Y)
            for (int32_t X = 0; X < Letter.Width; ++X)
                ASSERT_EQ(Back.Pixel(Probe.X + Letters[K].Left + X, Probe.Y + Letters[K].Top + Y),
                          Letter.At(X, Y) & 0xFFFFFF)
                    << "letter " << K << " at " << X << ", " << Y;
    }
    // Without this the test would pass with nothing compared if all the letters overlapped or were
    // blank.
    EXPECT_GT(Checked, 0);
}

// The framework takes only letters, digits and underscores in these names and needs them unique,
// so each row's Name has to follow that.
INSTANTIATE_TEST_SUITE_P(Scenes, GoodFontScene, testing::ValuesIn(GoodScenes),
                         [](const testing::TestParamInfo<TGoodScene>& Info) { return std::string(Info.param.Name); });

// The second scene adds an accented capital, descenders and a tall bar, which widen the range of
// heights in the font's letters. The H must keep its pixels and its top row all the same. Pixels
// are compared and not rectangles, since the H may lie elsewhere in the larger atlas.
TEST(FontScene, ALettersPictureStaysTheSameWhenTheSceneGainsLetters) {
    TScratchDir Scratch;
    WriteText("one.toml", "[font]\nfile = \"" + Mono + "\"\n" + Line("H"));
    WriteText("more.toml",
              "[font]\nfile = \"" + Mono + "\"\n" + Line("ÉgjqpH|") + Line("H", 40) + Line("Hjq", 80));
    const TScene One = ReadScene("one.toml"), More = ReadScene("more.toml");
    const TLetterPlace& Alone = One.Lines[0].Places->Letters[0];
    const TLetterPlace& Among = More.Lines[2].Places->Letters[0];
    EXPECT_EQ(PictureOf(*One.Typeface->Atlas, Alone.Picture).Pixels,
              PictureOf(*More.Typeface->Atlas, Among.Picture).Pixels);
    EXPECT_EQ(Alone.Top, Among.Top);
}

TEST(FontScene, UseFontDrawsTheBuiltInScenesTextsInAFamilyAndBackInTheStrip) {
    TScratchDir Scratch;
    WriteTestStrip(2, 2);
    TScene Scene = ReadBuiltInScene();
    // A copy made before the first switch. Both switches are measured against it: the letters
    // against the original Source, and the way back to the strip against the original Text.
    const TScene Shipped = Scene;
    UseFont(Scene, TFontRequest{"DejaVu Sans Mono", 24, TGlyphColours{0xFFFFFF, 0xFFFFFF}});
    ASSERT_TRUE(Scene.Typeface && Scene.Typeface->Atlas);
    // The family name must resolve to the very file that Mono names.
    EXPECT_EQ(Scene.Font, Mono);
    EXPECT_EQ(Scene.Typeface->Size, 24);
    for (std::size_t I = 0; I < Scene.Lines.size(); ++I) {
        ASSERT_TRUE(Scene.Lines[I].Places);
        EXPECT_EQ(Scene.Lines[I].Places->Letters.size(), CharacterCount(Shipped.Lines[I].Source));
    }
    // Going back to a strip must drop the typeface and every line's places, and bring back each
    // line's Text as it was before the first switch.
    UseFont(Scene, TFontRequest{"Font.bmp"});
    EXPECT_FALSE(Scene.Typeface);
    for (const TSceneLine& Line : Scene.Lines) EXPECT_FALSE(Line.Places);
    for (std::size_t I = 0; I < Scene.Lines.size(); ++I) EXPECT_EQ(Scene.Lines[I].Text, Shipped.Lines[I].Text);
}

// The guides' scenes in fonts, read where they lie in the tree: every line's letters have their cells.
TEST(FontScene, TheExampleScenesInFrenchAndJapaneseLoad) {
    for (const char* Name : {"patisserie.toml", "teahouse.toml"}) {
        SCOPED_TRACE(Name);
        const TScene Scene = ReadScene(std::string(KELVRA_EXAMPLE_SCENES) + "/" + Name);
        ASSERT_TRUE(Scene.Typeface && Scene.Typeface->Atlas);
        for (const TSceneLine& Line : Scene.Lines) {
            ASSERT_TRUE(Line.Places);
            // Equal only while the example texts hold no combining marks or other clusters of
            // several code points, as CharacterCount counts code points and Letters holds one
            // entry per cluster.
            EXPECT_EQ(Line.Places->Letters.size(), CharacterCount(Line.Source)) << Line.Source;
        }
    }
}

// The strip fontstrip writes for a font, played from its file, and the same strip rendered in memory from
// the font's Windows-1251 characters: every frame the same, pixel for pixel. The strip path is the one
// glyph strips always took, whatever sets a [font]'s lines.
TEST(FontScene, PlaysFrameForFrameAsTheStripFontstripWritesForItsFont) {
    TScratchDir Scratch;
    QProcess Tool;
    Tool.start(QStringLiteral(FONTSTRIP_EXE), {"--font", QString::fromStdString(Mono), "--size", "32", "--color",
                                                "#ffe0a0,#d04020", "--output", "Mono32.bmp"});
    // False also when the program could not be started, so the exit code is read only after a real
    // run.
    ASSERT_TRUE(Tool.waitForFinished());
    ASSERT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();

    const TFontFace Face = TFontFace::FromFile(Mono);
    std::vector<TStripCell> Cells;
    std::vector<char32_t> Drawn;
    // A cell's position stands for its code, counted from 33, so code 65 is cell 32. Each code
    // must therefore add a cell, blank or not, or all later characters would move to the wrong
    // code.
    for (int Code = 33; Code < 33 + GlyphCells; ++Code) {
        std::u32string Character;
        try {
            Character = QString::fromStdString(FromCp1251(std::string(1, char(Code)))).toStdU32String();
        } catch (const std::exception&) {
            // A code Windows-1251 leaves unassigned: its cell stays blank, as fontstrip leaves it.
        }
        // Character is still empty when the conversion threw, so its size is tested before its
        // first element is read. A character that the face lacks becomes 0 as well, the mark for a
        // blank cell.
        const char32_t C = Character.size() == 1 && Face.HasGlyph(Character[0]) ? Character[0] : 0;
        Cells.push_back({C, TGlyphColours{0xFFE0A0, 0xD04020}});
        // Only characters that are really drawn take part in the layout. The size 32 and the two
        // colours must match the arguments given to fontstrip above, or the two strips would
        // differ.
        if (C) Drawn.push_back(C);
    }
    const TPixelImage Strip = RenderStrip(Face, FontLayout(Face, 32, Drawn), Cells);

    // Texts that Windows-1251 holds, so that the strip can show them.
    WriteText("strip.toml",
              "font = \"Mono32.bmp\"\n"
              "[[line]]\nx = 8\ny = 8\ntext = \"Привет, Zurich!\"\neffect = \"typewriter\"\n"
              "[[line]]\nx = 8\ny = 60\ntext = \"Ёлка № 5 — «Ёж»\"\neffect = \"fade in\"\n"
              "then = \"fade out\"\nat = 0.1\n"
              "[[line]]\nx = 40\ny = 120\ntext = \"Добавить\"\neffect = \"drop in\"\nat = 0.2\n"
              "[[line]]\nx = 40\ny = 200\ntext = \"[Omega] {ъ}\"\neffect = \"grow in\"\nat = 0.3\n");
    const TScene Scene = ReadScene("strip.toml");
    // One side of the comparison, with a device, a surface and lines of its own, so that neither
    // side can affect the other's pixels. The order of the members matters: Back and Lines are
    // built from DXDraw, which must be declared first.
    struct TPlayed {
        THeadlessDXDraw DXDraw{345};
        TDirectDrawSurface Back{DXDraw.FDevice};
        TKelvraLines Lines;
        explicit TPlayed(const TPixelImage& Strip) : Lines(DXDraw, Strip) { Back.SetSize(673, 345); }
        explicit TPlayed(const std::string& File) : Lines(DXDraw, File) { Back.SetSize(673, 345); }
    } FromMemory(Strip), FromFile(Scene.Font);
    ASSERT_EQ(FromMemory.Lines.Context().LetterWidth, FromFile.Lines.Context().LetterWidth);

    TScenePlayer Player(Scene, 60);
    int64_t Inked = 0;
    // Both conditions are needed: no line is running before the first one starts, nor perhaps in a
    // gap between two, so FCount alone could end the loop early. The bound of 2000 frames stops a
    // scene that never ends.
    for (int Frame = 1; Frame <= 2000 && (!Player.AllStarted() || FromFile.Lines.FCount > 0); ++Frame) {
        // NextFrame is asked once a frame and its answer goes to both sides, so that the same
        // lines start in the same frame on each.
        for (const std::size_t I : Player.NextFrame())
            for (TPlayed* Played : {&FromMemory, &FromFile}) AddSceneLine(Played->Lines, Scene.Lines[I]);
        for (TPlayed* Played : {&FromMemory, &FromFile}) {
            Played->Back.Fill(0);
            Played->Lines.Update(Played->Back);
        }
        // Compares whole frames, 673 * 345 pixels of 4 bytes, 928740 bytes in all. It is fatal, so
        // the first frame that differs is the one reported.
        ASSERT_EQ(std::memcmp(FromMemory.Back.Bits(), FromFile.Back.Bits(), 673 * 345 * sizeof(uint32_t)), 0)
            << "frame " << Frame;
        Inked += !FromFile.Back.Filled();
    }
    // The loop watches only the side played from the file, so the other side's end is checked
    // here.
    EXPECT_EQ(FromMemory.Lines.FCount, 0);
    EXPECT_GT(Inked, 100) << "the frames compared must show letters";
}

struct TBadScene {
    // The text is written as scene.toml, and this is why the messages begin with that name. A
    // message is compared whole: place, wording, the quoted source line and the marker under it.
    const char* Name;
    std::string Text;
    std::string Message;
};

std::ostream& operator<<(std::ostream& Out, const TBadScene& Case) { return Out << Case.Name; }

// Gives Count consecutive code points as UTF-8. From 0x4E00 with 200 it is U+4E00 to U+4EC7, all
// distinct, so that each needs a picture of its own in the atlas.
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
    {"ColourNotHex", MonoFont + "color = \"orange\"\n" + Hi,
     "scene.toml:3:9: error: the colour \"orange\" is not of the form #rrggbb, as in \"#ffd080\"\n"
     "    3 | color = \"orange\"\n"
     "      |         ^~~~~~~~"},
    {"ColourShort", MonoFont + "color = \"#fff\"\n" + Hi,
     "scene.toml:3:9: error: the colour \"#fff\" is not of the form #rrggbb, as in \"#ffd080\"\n"
     "    3 | color = \"#fff\"\n"
     "      |         ^~~~~~"},
    {"GradientOfThree", MonoFont + "color = [\"#ffffff\", \"#808080\", \"#404040\"]\n" + Hi,
     "scene.toml:3:9: error: \"color\" holds 3 colours; a gradient is two, from the letters' top to their bottom\n"
     "    3 | color = [\"#ffffff\", \"#808080\", \"#404040\"]\n"
     "      |         ^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"},
    {"ColourNotAString", MonoFont + "color = 16777215\n" + Hi,
     "scene.toml:3:9: error: a colour must be a string \"#rrggbb\", and \"color\" one colour or an array of two, "
     "not an integer\n"
     "    3 | color = 16777215\n"
     "      |         ^~~~~~~~"},
    // A character of the private use area, which no installed font draws; 日 and 東 are found in another.
    {"MissingGlyph", MonoFont + Line("Hi 日本 \\uE000"),
     "scene.toml:6:15: error: no installed font has a glyph for the character \"\uE000\" (U+E000), nor has the font "
     "file \"" + Mono + "\"\n"
     "    6 | text = \"Hi 日本 \\uE000\"\n"
     "      |               ^~~~~~"},
    {"MissingGlyphInAFamily", "[font]\nfamily = \"DejaVu Sans\"\n" + Line("ok") + Line("Tokyo 東京\uE000", 40),
     "scene.toml:11:17: error: no installed font has a glyph for the character \"\uE000\" (U+E000), nor has the "
     "font \"DejaVu Sans\"\n"
     "   11 | text = \"Tokyo 東京\uE000\"\n"
     "      |                 ^"},
    // Control characters are refused with a font as with a strip, and the first problem in a text is told.
    {"ControlCharacter", MonoFont + Line("Zu\\u0308rich\\t!"),
     "scene.toml:6:21: error: control character U+0009 (tab) in the text; a line's text holds only characters "
     "that can be drawn\n"
     "    6 | text = \"Zu\\u0308rich\\t!\"\n"
     "      |                     ^~"},
    {"RightToLeftBeforeAControl", MonoFont + Line("aש\\t"),
     "scene.toml:6:11: error: control character U+0009 (tab) in the text; a line's text holds only characters "
     "that can be drawn\n"
     "    6 | text = \"aש\\t\"\n"
     "      |           ^~"},
    {"ControlBeforeARightToLeftCharacter", MonoFont + Line("a\\bש"),
     "scene.toml:6:10: error: control character U+0008 in the text; a line's text holds only characters that "
     "can be drawn\n"
     "    6 | text = \"a\\bש\"\n"
     "      |          ^~"},
    {"UnknownAlign", MonoFont + Line("Hi", 0, "align = \"centre\"\n"),
     "scene.toml:8:9: error: unknown alignment \"centre\"; did you mean \"center\"?\n"
     "    8 | align = \"centre\"\n"
     "      |         ^~~~~~~~"},
    {"WrapNotAbove0", MonoFont + Line("Hi", 0, "wrap = 0\n"),
     "scene.toml:8:8: error: \"wrap\" is 0; a line is wrapped at 1 to 1048576 pixels\n"
     "    8 | wrap = 0\n"
     "      |        ^"},
    {"LineHeightTooSmall", MonoFont + "line_height = 0.2\n" + Hi,
     "scene.toml:3:15: error: \"line_height\" is 0.2; rows stand 0.5 to 10 times the size apart\n"
     "    3 | line_height = 0.2\n"
     "      |               ^~~"},
    {"AlignWithAStrip", "font = \"Font.bmp\"\n" + Line("Hi", 0, "align = \"right\"\n"),
     "scene.toml:7:9: error: a line's \"align\" needs a TrueType or OpenType font (a [font] table): a glyph strip "
     "sets its letters in cells of one size, one row\n"
     "    7 | align = \"right\"\n"
     "      |         ^~~~~~~"},
    // Glyph pictures of 512 pixels fill the atlas after some sixty ideographs.
    {"AtlasFull", "[font]\nfamily = \"WenQuanYi Micro Hei\"\nsize = 512\n" + Line(Characters(0x4E00, 200)),
     "scene.toml:3:8: error: at size 512 the scene's glyph pictures need more than the 4096 × 4096 pixels "
     "(16777216) of the glyph atlas; use a smaller size or fewer distinct letters\n"
     "    3 | size = 512\n"
     "      |        ^~~"},
    {"ShadowColourBad", MonoFont + "shadow = [2, 2]\nshadow_color = \"#0000008\"\n" + Hi,
     "scene.toml:4:16: error: the colour \"#0000008\" is not of the form #rrggbb or #rrggbbaa, as in \"#00000080\"\n"
     "    4 | shadow_color = \"#0000008\"\n"
     "      |                ^~~~~~~~~~"},
    {"ShadowNotAPair", MonoFont + "shadow = 3\n" + Hi,
     "scene.toml:3:10: error: \"shadow\" must be [dx, dy], two whole numbers of pixels, as in [3, 3]\n"
     "    3 | shadow = 3\n"
     "      |          ^"},
    {"OutlineNegative", MonoFont + "outline = -1\n" + Hi,
     "scene.toml:3:11: error: \"outline\" is -1; it is 0 to 64 pixels\n"
     "    3 | outline = -1\n"
     "      |           ^~"},
    {"UnknownFontName", MonoFont + "[fonts.title]\nfamily = \"DejaVu Sans\"\n" + Line("Hi", 0, "font = \"titel\"\n"),
     "scene.toml:10:8: error: no font is named \"titel\"; did you mean \"title\"?\n"
     "   10 | font = \"titel\"\n"
     "      |        ^~~~~~~"},
    {"FontNameWithoutNamedFonts", MonoFont + Line("Hi", 0, "font = \"title\"\n"),
     "scene.toml:8:8: error: no font is named \"title\"; a [fonts.title] table names one\n"
     "    8 | font = \"title\"\n"
     "      |        ^~~~~~~"},
    {"NamedFontNotFound", MonoFont + "[fonts.title]\nfamily = \"DejaVu Sanz\"\n" + Line("Hi", 0, "font = \"title\"\n"),
     "scene.toml:4:10: error: no installed font family is named \"DejaVu Sanz\"; the nearest are \"DejaVu Sans\", "
     "\"DejaVu Sans Mono\" and \"WenQuanYi Micro Hei\"\n"
     "    4 | family = \"DejaVu Sanz\"\n"
     "      |          ^~~~~~~~~~~~~"},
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
    // Made for every row, though only FileIsAFifo names it. Opening a FIFO that has no writer can
    // block, so that row also shows that the refusal comes without waiting for one.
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
    {"MissingGlyphAtItsPlace", Line("Ok") + Line("日本\uE000", 40), {"DejaVu Sans"},
     "scene.toml:9:11: error: no installed font has a glyph for the character \"\uE000\" (U+E000), nor has the "
     "font \"DejaVu Sans\"\n"
     "    9 | text = \"日本\uE000\"\n"
     "      |           ^"},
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
