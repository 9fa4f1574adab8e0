// Scenes set in fonts, played through the engine: right-to-left typing, real edges over any background, and
// the letters' places on several rows.
#include "scene/Scene.h"
#include "scene/Transparency.h" // the two plays of a transparent frame, and the pixel solved from them

#include "support/TestSupport.h" // the scratch directory

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::min, std::max
#include <fstream>   // writes the scene files
#include <string>    // scene texts

namespace {

const std::string Hebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
const std::string DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TScene Scene(const std::string& Toml) {
    std::ofstream("scene.toml", std::ios::binary) << Toml;
    return ReadScene("scene.toml");
}

std::string Font(const std::string& File, const std::string& Colour, int32_t Size = 40) {
    return "[font]\nfile = \"" + File + "\"\nsize = " + std::to_string(Size) + "\ncolor = \"" + Colour +
           "\"\n";
}

// One show of a scene's line 0, frame after frame, over the scene's background.
struct TPlay {
    THeadlessDXDraw DXDraw{345};
    TDirectDrawSurface Back{DXDraw.FDevice};
    TScene Played;
    TKelvraLines Lines;
    explicit TPlay(TScene S) : Played(std::move(S)), Lines(MakeLines(DXDraw, Played)) {
        Back.SetSize(Played.Width, Played.Height);
        AddSceneLine(Lines, Played.Lines[0]);
    }
    void Frame() {
        Back.Fill(Played.Background);
        Lines.Update(Back);
    }
    // The box of the pixels other than the background, empty when there are none.
    TRect Inked() const {
        TRect Box{Back.Width(), Back.Height(), 0, 0};
        for (int32_t Y = 0; Y < Back.Height(); ++Y)
            for (int32_t X = 0; X < Back.Width(); ++X)
                if (Back.Pixel(X, Y) != Played.Background)
                    Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                           std::max(Box.Bottom, Y + 1)};
        return Box.Empty() ? TRect{} : Box;
    }
};

class TypeScene : public testing::Test {
protected:
    TScratchDir Scratch;
};

// A Hebrew line is typed from the right: its first letter, the rightmost, shows first, and each letter
// after it stands left of the one before.
TEST_F(TypeScene, TypesARightToLeftLineFromTheRight) {
    TPlay Play(Scene(Font(Hebrew, "#ffffff") +
                     "[[line]]\nx = 100\ny = 40\ntext = \"שלום עולם\"\neffect = \"typewriter\"\n"));
    const TLinePlaces& Places = *Play.Played.Lines[0].Places;
    int32_t Shown = 0, Left = INT32_MAX;
    for (int Frame = 0; Frame < 200 && Play.Lines.FCount > 0; ++Frame) {
        Play.Frame();
        const TRect Ink = Play.Inked();
        if (Ink.Empty()) continue;
        if (Shown == 0) {
            // Only the first letter: within its picture, the rightmost of the line.
            const TLetterPlace& First = Places.Letters[0];
            EXPECT_GE(Ink.Left, 100 + First.Left);
            EXPECT_LE(Ink.Right, 100 + First.Left + First.Picture.Width());
            for (const TLetterPlace& Other : Places.Letters)
                if (!Other.Picture.Empty()) {
                    EXPECT_LE(Other.Left, First.Left);
                }
        }
        if (Ink.Left < Left) ++Shown;
        EXPECT_LE(Ink.Left, Left) << "frame " << Frame << ": the line grows to the left";
        Left = Ink.Left;
    }
    EXPECT_EQ(Shown, 8) << "each of the eight letters widened the line leftwards in its turn";
}

// Over a transparent background a letter's smoothed edge is partly covered, and its colour, once the
// background is taken out, is the letter's own: never a dark, opaque fringe.
TEST_F(TypeScene, LeavesEdgesPartlyCoveredInTheLettersColourOverTransparency) {
    const TScene Transparent = Scene("background = \"transparent\"\n" + Font(DejaVu, "#ffd080") +
                                     "[[line]]\nx = 20\ny = 40\ntext = \"Sway\"\neffect = \"typewriter\"\n");
    TPlay OverBlack(OverGround(Transparent, OverBlackGround)),
        OverWhite(OverGround(Transparent, OverWhiteGround));
    for (int Frame = 0; Frame < 100 && OverBlack.Lines.FCount > 0; ++Frame) {
        OverBlack.Frame();
        OverWhite.Frame();
    }
    int32_t Partly = 0, Whole = 0;
    for (int32_t Y = 0; Y < 345; ++Y)
        for (int32_t X = 0; X < 673; ++X) {
            const uint32_t Pixel = Unmixed(OverBlack.Back.Pixel(X, Y), OverWhite.Back.Pixel(X, Y));
            const uint32_t Hidden = Pixel >> 24;
            if (Hidden == 255) continue;
            (Hidden == 0 ? Whole : Partly) += 1;
            // Faint pixels solve to a coarse colour: only those of some coverage are held to it.
            if (Hidden > 200) continue;
            for (int Shift : {16, 8, 0})
                EXPECT_NEAR(int(Pixel >> Shift & 0xFF), int(0xFFD080u >> Shift & 0xFF), 24)
                    << "at " << X << ", " << Y << " coverage " << 255 - Hidden;
        }
    EXPECT_GT(Whole, 100);
    EXPECT_GT(Partly, 100) << "smoothed edges";
}

// Black letters on white: the ink is black where the glyph covers a pixel wholly, greys at its edges, and a
// fade multiplies into the coverage: half-way in, no pixel is as dark as the letter.
TEST_F(TypeScene, DrawsBlackOnWhiteAndFadesThroughGrey) {
    TPlay Play(Scene("background = \"#ffffff\"\n" + Font(DejaVu, "#000000") +
                     "[[line]]\nx = 20\ny = 40\ntext = \"Ink\"\neffect = \"fade in\"\n"));
    // The first letter waits four frames and then steps 10 a frame: after 16 frames it stands at 120 of 250.
    for (int Frame = 0; Frame < 16; ++Frame) Play.Frame();
    uint32_t Darkest = 255;
    for (int32_t Y = 0; Y < 345; ++Y)
        for (int32_t X = 0; X < 673; ++X) Darkest = std::min(Darkest, Play.Back.Pixel(X, Y) & 0xFF);
    EXPECT_GT(Darkest, 100u);
    EXPECT_LT(Darkest, 160u);
    for (int Frame = 0; Frame < 200 && Play.Lines.FCount > 0; ++Frame) Play.Frame();
    int32_t Black = 0, Grey = 0;
    for (int32_t Y = 0; Y < 345; ++Y)
        for (int32_t X = 0; X < 673; ++X) {
            const uint32_t P = Play.Back.Pixel(X, Y);
            ASSERT_TRUE((P >> 16 & 0xFF) == (P & 0xFF) && (P >> 8 & 0xFF) == (P & 0xFF))
                << "grey at " << X << ", " << Y;
            Black += P == 0;
            Grey += P != 0 && P != 0xFFFFFF;
        }
    EXPECT_GT(Black, 100);
    EXPECT_GT(Grey, 50);
}

// A colour glyph fades as a letter of outlines does: the fade multiplies into its palette colours, and it
// ends in them, not in the line's colour. The small COLR font's "A" is a red square under a green one.
TEST_F(TypeScene, FadesAColourGlyphInItsPaletteColours) {
    TPlay Play(Scene(Font(KELVRA_COLOUR_FONT, "#ffffff") +
                     "[[line]]\nx = 20\ny = 40\ntext = \"A\"\neffect = \"fade in\"\n"));
    const TSceneLine& Line = Play.Played.Lines[0];
    const TLetterPlace& A = Line.Places->Letters[0];
    const auto Pixel = [&](double X, double Y) {
        return Play.Back.Pixel(Line.X + A.Left + int32_t(X * A.Picture.Width()),
                               Line.Y + A.Top + int32_t(Y * A.Picture.Height()));
    };
    // The letter waits four frames and then steps 10 a frame: after 16 frames it stands at 120 of 250.
    for (int Frame = 0; Frame < 16; ++Frame) Play.Frame();
    const uint32_t Inner = Pixel(0.5, 0.5), Outer = Pixel(0.1, 0.1);
    EXPECT_EQ(Inner & 0xFF00FF, 0u) << "green alone, half-way";
    EXPECT_NEAR(int(Inner >> 8 & 0xFF), 120, 8);
    EXPECT_EQ(Outer & 0x00FFFF, 0u) << "red alone, half-way";
    EXPECT_NEAR(int(Outer >> 16 & 0xFF), 120, 8);
    // The last frame that shows it: at full strength.
    uint32_t LastInner = 0, LastOuter = 0;
    for (int Frame = 0; Frame < 100 && Play.Lines.FCount > 0; ++Frame) {
        Play.Frame();
        if (Play.Lines.FCount > 0) LastInner = Pixel(0.5, 0.5), LastOuter = Pixel(0.1, 0.1);
    }
    EXPECT_EQ(LastInner, 0x00FF00u);
    EXPECT_EQ(LastOuter, 0xFF0000u);
}

// Every kind of effect plays a line of letters of different widths on two rows to its end, and those that
// end with the line shown leave each letter at its place.
TEST_F(TypeScene, PlaysEveryEffectOnLettersOfTheirOwnWidthsOnTwoRows) {
    for (const TEffectKind& Kind : AllEffectKinds()) {
        SCOPED_TRACE(Kind.Name);
        TPlay Play(Scene(Font(DejaVu, "#ffffff", 30) +
                         "[[line]]\nx = 336\ny = 60\nalign = \"center\"\ntext = \"Wide W\\nnarrow il\"\n"
                         "effect = \"" +
                         Kind.Name + "\"\n"));
        const TSceneLine& Line = Play.Played.Lines[0];
        for (int Frame = 0; Frame < 5000 && Play.Lines.FCount > 0; ++Frame) Play.Frame();
        EXPECT_EQ(Play.Lines.FCount, 0);
        const TRect Last = Play.Inked();
        if (Kind.Code > 8) {
            EXPECT_TRUE(Last.Empty()) << "the kinds that take a line away end with nothing drawn";
            continue;
        }
        // The frame in which the effect ends shows every letter where the layout put it.
        int32_t Left = INT32_MAX, Top = INT32_MAX, Right = INT32_MIN, Bottom = INT32_MIN;
        for (const TLetterPlace& Letter : Line.Places->Letters) {
            if (Letter.Picture.Empty()) continue;
            Left = std::min(Left, Line.X + Letter.Left);
            Top = std::min(Top, Line.Y + Letter.Top);
            Right = std::max(Right, Line.X + Letter.Left + Letter.Picture.Width());
            Bottom = std::max(Bottom, Line.Y + Letter.Top + Letter.Picture.Height());
        }
        EXPECT_EQ(Last, (TRect{Left, Top, Right, Bottom}));
        EXPECT_GT(Bottom - Top, 50) << "two rows";
        EXPECT_NEAR((Left + Right) / 2.0, 336, 3) << "centred on x";
    }
}

// The scene names every font file its letters are drawn from, each once, as a watch on it needs them: its
// font's, a named font's found by family, a fallback family's, as fontconfig found them, and an installed
// font's found for a character no font of the scene has.
TEST_F(TypeScene, NamesEveryFontFileItsLettersAreDrawnFrom) {
    const TScene Named =
        Scene(Font(DejaVu, "#ffffff") + "fallback = [\"WenQuanYi Micro Hei\"]\n" +
              "[fonts.mono]\nfamily = \"DejaVu Sans Mono\"\n[fonts.again]\nfile = \"" + DejaVu + "\"\n" +
              "[[line]]\nx = 10\ny = 10\ntext = \"Title 日本\"\neffect = \"typewriter\"\n"
              "[[line]]\nx = 10\ny = 80\ntext = \"mono\"\neffect = \"typewriter\"\nfont = \"mono\"\n"
              "[[line]]\nx = 10\ny = 150\ntext = \"again\"\neffect = \"typewriter\"\nfont = \"again\"\n");
    const std::string Folder = KELVRA_DEJAVU_DIR;
    const std::string Cjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    EXPECT_EQ(Named.FontFiles, (std::vector<std::string>{DejaVu, Folder + "/DejaVuSansMono.ttf", Cjk}));
    const TScene Found =
        Scene(Font(DejaVu, "#ffffff") + "[[line]]\nx = 10\ny = 10\ntext = \"Title 日本\"\neffect = 1\n");
    EXPECT_EQ(Found.FontFiles, (std::vector<std::string>{DejaVu, Cjk}));
}

// A title and a subtitle in two families and sizes: each line's letters are set in its own font, and both
// fonts' pictures lie in the scene's one atlas.
TEST_F(TypeScene, SetsEachLineInTheFontItNames) {
    const TScene Named =
        Scene(Font(DejaVu, "#ffffff", 48) +
              "[fonts.small]\nfamily = \"WenQuanYi Micro Hei\"\nsize = 20\ncolor = \"#80c0ff\"\n"
              "[[line]]\nx = 10\ny = 10\ntext = \"Title\"\neffect = \"typewriter\"\n"
              "[[line]]\nx = 10\ny = 80\ntext = \"Title 日本\"\neffect = \"typewriter\"\nfont = \"small\"\n");
    const TLetterPlace& Big = Named.Lines[0].Places->Letters[0];
    const TLetterPlace& Small = Named.Lines[1].Places->Letters[0];
    EXPECT_GT(Big.Picture.Height(), 2 * Small.Picture.Height()) << "the T of each size";
    EXPECT_FALSE(Named.Lines[1].Places->Letters[6].Picture.Empty())
        << "the subtitle's font has the ideographs";
    const TPixelImage& Atlas = *Named.Typeface->Atlas;
    EXPECT_EQ(Atlas.Pixels[std::size_t(Small.Picture.Top + Small.Picture.Height() / 2) * Atlas.Width +
                           Small.Picture.Left + Small.Picture.Width() / 2] &
                  0xFFFFFF,
              0x80C0FFu)
        << "the subtitle's colour in the middle of its T";
}

} // namespace
