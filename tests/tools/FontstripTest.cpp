// Tests of the shipped glyph strip assets/Font.bmp and of the fontstrip tool that makes it.
#include <gtest/gtest.h> // the test framework

#include <QFile>              // a font file that is not one, and the local name of a path
#include <QFileInfo>          // whether the tool left an output file behind, whether the font is installed
#include <QImage>             // decodes the strips
#include <QImageReader>       // tells what format a file really is
#include <QProcess>           // runs the tool
#include <QRegularExpression> // the form of the version line
#include <QStringList>        // the lines of the tool's messages
#include <QTemporaryDir>      // a place for the tool's output

#include <algorithm>  // std::max over the channels
#include <cstdlib>    // std::abs of a channel's difference
#include <string>     // the messages expected
#include <sys/stat.h> // mkfifo

namespace {

constexpr int FirstCode = 33;
constexpr int CellCount = 222;
// Code 255 ('я') has no cell, but its glyph stands in the columns right of the last one.
constexpr int GlyphCount = CellCount + 1;
constexpr int CellWidth = 16;
constexpr int CellHeight = 32;
constexpr QSize ShippedCell(CellWidth, CellHeight);
// A glyph pixel must be clearly visible: the demo draws a near-black one as a dark speck.
constexpr int MinGlyphChannel = 16;

const QImage& ShippedStrip() {
    static const QImage Strip = QImage(QStringLiteral(KELVRA_FONT_BMP)).convertToFormat(QImage::Format_RGB32);
    return Strip;
}

// The colour without the alpha byte, which a BMP without alpha decodes as opaque.
QRgb ColourAt(const QImage& Strip, int X, int Y) { return Strip.pixel(X, Y) & 0x00FFFFFFu; }

int InkPixels(const QImage& Strip, QSize Cell, int Code) {
    const int Left = (Code - FirstCode) * Cell.width();
    int Count = 0;
    for (int Y = 0; Y < Cell.height(); ++Y)
        for (int X = Left; X < Left + Cell.width(); ++X) Count += ColourAt(Strip, X, Y) != 0;
    return Count;
}

// The tool's tests render this font; its absence must fail loudly, not skip quietly.
QString TestFont() {
    const QString Font = QStringLiteral(DEJAVU_SANS_MONO);
    EXPECT_TRUE(QFileInfo::exists(Font)) << DEJAVU_SANS_MONO << " is missing: install fonts-dejavu-core";
    return Font;
}

struct TRun {
    int ExitCode;
    QString Errors;
};

TRun RunFontstrip(const QStringList& Arguments) {
    QProcess Tool;
    Tool.start(QStringLiteral(FONTSTRIP_EXE), Arguments);
    EXPECT_TRUE(Tool.waitForFinished()) << "fontstrip did not finish";
    EXPECT_EQ(Tool.exitStatus(), QProcess::NormalExit) << "fontstrip crashed";
    return {Tool.exitCode(), QString::fromLocal8Bit(Tool.readAllStandardError())};
}

} // namespace

TEST(ShippedFontBmp, IsOneRowOf222CellsOf16By32AndTheGlyphOf255) {
    QImageReader Reader(QStringLiteral(KELVRA_FONT_BMP));
    EXPECT_EQ(Reader.format(), "bmp");
    ASSERT_FALSE(ShippedStrip().isNull()) << "cannot read " << KELVRA_FONT_BMP;
    EXPECT_EQ(ShippedStrip().size(), QSize(GlyphCount * CellWidth, CellHeight));
}

TEST(ShippedFontBmp, EachCodeHasItsGlyphOrABlankCell) {
    const QImage& Strip = ShippedStrip();
    ASSERT_EQ(Strip.size(), QSize(GlyphCount * CellWidth, CellHeight));
    // The blank 0x98 between two inked neighbours also catches a strip shifted by one cell.
    const struct {
        int Code;
        bool Inked;
        const char* Name;
    } Cases[] = {
        {0x21, true, "'!', the first cell"},
        {0x97, true, "em dash, before the gap"},
        {0x98, false, "unassigned"},
        {0x99, true, "trade mark, after the gap"},
        {0xC4, true, "'Д'"},
        {0xDF, true, "'Я'"},
        {0xF0, true, "'р'"},
        {0xF3, true, "'у'"},
        {0xF9, true, "'щ'"},
        {0xFE, true, "'ю', the last cell"},
        {0xFF, true, "'я', in the columns right of the last cell"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        if (Case.Inked)
            EXPECT_GT(InkPixels(Strip, ShippedCell, Case.Code), 0);
        else
            EXPECT_EQ(InkPixels(Strip, ShippedCell, Case.Code), 0);
    }
}

TEST(ShippedFontBmp, GlyphsKeepInsideTheirCellsOnExactBlack) {
    const QImage& Strip = ShippedStrip();
    ASSERT_EQ(Strip.size(), QSize(GlyphCount * CellWidth, CellHeight));
    // fontstrip keeps a blank pixel to every cell edge, so ink on an edge means a glyph spilled.
    int InkOnEdges = 0, DimPixels = 0;
    for (int Y = 0; Y < CellHeight; ++Y) {
        for (int X = 0; X < Strip.width(); ++X) {
            const QRgb Colour = ColourAt(Strip, X, Y);
            if (Colour == 0) continue;
            const int Column = X % CellWidth;
            InkOnEdges += Column == 0 || Column == CellWidth - 1 || Y == 0 || Y == CellHeight - 1;
            DimPixels += std::max({qRed(Colour), qGreen(Colour), qBlue(Colour)}) < MinGlyphChannel;
        }
    }
    EXPECT_EQ(InkOnEdges, 0);
    // Anything not exactly black must be clearly a glyph, or the background is not transparent.
    EXPECT_EQ(DimPixels, 0);
}

// The shipped strip came from fontstrip when it drew outlines with Qt's painter; today's FreeType
// renderer, given the options docs/fonts.md gives, makes the same strip but for the shading of the glyphs'
// edges: same size, every glyph in its place, and no pixel off by more than an edge's shade.
TEST(ShippedFontBmp, TodaysFontstripMakesItButForTheShadingOfGlyphEdges) {
    // The most an anti-aliased edge pixel moves between the two renderers (48 measured); a glyph moved
    // by a pixel, or another size or colour, puts full-strength pixels where the other has none.
    constexpr int MaxShade = 64;
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const QString Output = Folder.filePath(QStringLiteral("Font.bmp"));
    const TRun Run = RunFontstrip({"--font", TestFont(), "--cell", "16x32", "--output", Output});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();
    const QImage Made = QImage(Output).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(Made.size(), ShippedStrip().size());
    int Differ = 0, Worst = 0;
    for (int Y = 0; Y < Made.height(); ++Y)
        for (int X = 0; X < Made.width(); ++X) {
            const QRgb A = ColourAt(Made, X, Y), B = ColourAt(ShippedStrip(), X, Y);
            if (A == B) continue;
            ++Differ;
            Worst = std::max({Worst, std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)),
                              std::abs(qBlue(A) - qBlue(B))});
        }
    EXPECT_LE(Worst, MaxShade) << Differ << " pixels differ";
}

TEST(Fontstrip, RefusesBadInputWithANonZeroExit) {
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const QString Output = Folder.filePath(QStringLiteral("Font.bmp"));
    const QString Font = TestFont();
    // Font files that are not plain files: a FIFO without a writer would hold the tool for good, and a
    // device or a file of /proc that reports no size would be read without end.
    const QString Fifo = Folder.filePath(QStringLiteral("Pipe.ttf"));
    ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    const QString Text = Folder.filePath(QStringLiteral("Text.ttf"));
    QFile TextFile(Text);
    ASSERT_TRUE(TextFile.open(QIODevice::WriteOnly) && TextFile.write("not a font") > 0);
    TextFile.close();
    const struct {
        QStringList Arguments;
        std::string Message;
    } Cases[] = {
        {{"--font", Folder.filePath("NoSuchFont.ttf"), "--output", Output},
         "cannot load the font file \"" + Folder.filePath("NoSuchFont.ttf").toStdString() +
             "\": no such file"},
        {{"--font", Folder.path(), "--output", Output}, "it is a directory"},
        {{"--font", Fifo, "--output", Output},
         "\"" + Fifo.toStdString() + "\": it is a FIFO, not a regular file"},
        {{"--font", "/dev/zero", "--output", Output}, "it is a character device, not a regular file"},
        {{"--font", "/proc/self/pagemap", "--output", Output}, "it holds more than 268435456 bytes"},
        // A read that fails is not a file that Qt cannot read.
        {{"--font", "/proc/self/mem", "--output", Output}, "cannot read it: Input/output error"},
        {{"--font", Text, "--output", Output}, "is not a font file FreeType can read"},
        {{"--font", Font, "--cell", "16by32", "--output", Output}, "--cell"},
        {{"--font", Font, "--cell", "0x32", "--output", Output}, "--cell"},
        {{"--font", Font, "--output", Folder.filePath("no/such/folder/Font.bmp")}, "cannot write"},
        {{"--family", "No Such Family Anywhere", "--output", Output}, "no installed font family is named"},
        {{"--family", "DejaVu Sans", "--font", Font, "--output", Output}, "one of --font and --family"},
        {{"--font", Font, "--size", "7", "--output", Output}, "bad --size value \"7\""},
        {{"--font", Font, "--size", "32", "--cell", "16x32", "--output", Output}, "goes without --cell"},
        {{"--font", Font, "--color", "orange", "--output", Output}, "bad --color value \"orange\""},
        {{"--font", Font, "--color", "#000000", "--output", Output}, "not black"},
        {{"--font", Font, "--size", "512", "--output", Output},
         "more than the 16777216 (2^24) a glyph strip may have"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Arguments.join(u' ').toStdString());
        const TRun Run = RunFontstrip(Case.Arguments);
        EXPECT_NE(Run.ExitCode, 0);
        EXPECT_TRUE(Run.Errors.contains(QString::fromStdString(Case.Message))) << Run.Errors.toStdString();
        // In the GNU form of the other tools' messages: the line that tells it is an error line.
        const QStringList Lines = Run.Errors.split(QLatin1Char('\n'));
        const auto Told = std::find_if(Lines.begin(), Lines.end(), [&](const QString& Line) {
            return Line.contains(QString::fromStdString(Case.Message));
        });
        ASSERT_NE(Told, Lines.end()) << Run.Errors.toStdString();
        EXPECT_TRUE(Told->startsWith(QLatin1String("fontstrip: error: "))) << Run.Errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Output));
    }
}

TEST(Fontstrip, RendersAStripOfTheCellSizeAsked) {
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const QString Output = Folder.filePath(QStringLiteral("Small.bmp"));
    const QSize Cell(10, 20);
    const TRun Run = RunFontstrip({"--font", TestFont(), "--cell", "10x20", "--output", Output});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();
    EXPECT_TRUE(Run.Errors.contains(QLatin1String("0x98 is unassigned"))) << Run.Errors.toStdString();
    const QImage Strip = QImage(Output).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(Strip.size(), QSize(GlyphCount * Cell.width(), Cell.height()));
    EXPECT_GT(InkPixels(Strip, Cell, 0x21), 0);
    EXPECT_EQ(InkPixels(Strip, Cell, 0x98), 0);
}

// Where XDG_RUNTIME_DIR is unset (root, a service, CI), every line on stderr is the tool's own.
TEST(Fontstrip, PrintsOnlyItsOwnMessagesWithoutARuntimeFolder) {
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    QProcess Tool;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    Tool.setProcessEnvironment(Environment);
    Tool.start(QStringLiteral(FONTSTRIP_EXE),
               {"--font", TestFont(), "--output", Folder.filePath(QStringLiteral("Font.bmp"))});
    ASSERT_TRUE(Tool.waitForFinished());
    EXPECT_EQ(Tool.exitCode(), 0);
    const QString Errors = QString::fromLocal8Bit(Tool.readAllStandardError());
    EXPECT_TRUE(Errors.contains(QLatin1String("fontstrip: warning: code 0x98 is unassigned")))
        << Errors.toStdString();
    for (const QString& Line : Errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(Line.startsWith(QLatin1String("fontstrip: "))) << Line.toStdString();
}

QImage Strip(const QString& Path) { return QImage(Path).convertToFormat(QImage::Format_RGB32); }

// DEL (0x7F, U+007F) is a control character: no font draws it, so its blank cell is no news worth a
// warning on every run, where a letter the font lacks is.
TEST(Fontstrip, LeavesTheCellOfDelBlankWithoutAWarning) {
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const QString Output = Folder.filePath(QStringLiteral("Font.bmp"));
    const TRun Run = RunFontstrip({"--font", TestFont(), "--output", Output});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();
    EXPECT_FALSE(Run.Errors.contains(QLatin1String("0x7F"))) << Run.Errors.toStdString();
    EXPECT_FALSE(Run.Errors.contains(QLatin1String("U+007F"))) << Run.Errors.toStdString();
    EXPECT_TRUE(Run.Errors.contains(QLatin1String("0x98 is unassigned"))) << Run.Errors.toStdString();
    EXPECT_EQ(InkPixels(Strip(Output), ShippedCell, 0x7F), 0);
}

// --version as the other programs have it: the name and the version on stdout, status 0.
TEST(Fontstrip, VersionPrintsItsNameAndVersion) {
    for (const char* Option : {"--version", "-v"}) {
        QProcess Tool;
        Tool.start(QStringLiteral(FONTSTRIP_EXE), {Option});
        ASSERT_TRUE(Tool.waitForFinished());
        EXPECT_EQ(Tool.exitCode(), 0) << Option;
        const QString Out = QString::fromLocal8Bit(Tool.readAllStandardOutput());
        const QRegularExpression VersionLine(QStringLiteral("^fontstrip \\d+\\.\\d+\\.\\d+\\n$"));
        EXPECT_TRUE(VersionLine.match(Out).hasMatch()) << Option << ": " << Out.toStdString();
        EXPECT_TRUE(Tool.readAllStandardError().isEmpty()) << Option;
    }
}

// Cells as a scene's font gets them: as high as the size, as wide as the widest advance (DejaVu Sans Mono's
// 1233 of 2048 units, at the em that makes its ascent and descent 32 pixels: 16.55), for a family as for
// its file.
TEST(Fontstrip, SizeMakesCellsFromTheFontsMetricsForAFamilyAsForItsFile) {
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const QString ByFamily = Folder.filePath(QStringLiteral("Family.bmp"));
    const QString ByFile = Folder.filePath(QStringLiteral("File.bmp"));
    TRun Run = RunFontstrip({"--family", "DejaVu Sans Mono", "--size", "32", "--output", ByFamily});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();
    Run = RunFontstrip({"--font", TestFont(), "--size", "32", "--output", ByFile});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();
    const QSize Cell(17, 32);
    ASSERT_EQ(Strip(ByFamily).size(), QSize(GlyphCount * Cell.width(), Cell.height()));
    EXPECT_EQ(Strip(ByFamily), Strip(ByFile));
    EXPECT_GT(InkPixels(Strip(ByFile), Cell, 'W'), 0);
}

TEST(Fontstrip, ColorPaintsTheGlyphsInOneColourOrATopToBottomGradient) {
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const QString Green = Folder.filePath(QStringLiteral("Green.bmp"));
    const QString Gradient = Folder.filePath(QStringLiteral("Gradient.bmp"));
    TRun Run = RunFontstrip({"--font", TestFont(), "--size", "40", "--color", "#00ff00", "--output", Green});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();
    Run = RunFontstrip(
        {"--font", TestFont(), "--size", "40", "--color", "#ff0000,#0000ff", "--output", Gradient});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();

    const QImage One = Strip(Green);
    bool Full = false;
    for (int Y = 0; Y < One.height(); ++Y)
        for (int X = 0; X < One.width(); ++X) {
            const QRgb P = ColourAt(One, X, Y);
            ASSERT_EQ(P & 0xFF00FFu, 0u) << "at " << X << ", " << Y;
            Full = Full || P == 0x00FF00u;
        }
    EXPECT_TRUE(Full);

    // The stem of "l" runs from near the top of the cell to the baseline: red above, blue below.
    const QImage Two = Strip(Gradient);
    const int Left = ('l' - FirstCode) * (Two.width() / GlyphCount);
    int Top = -1, Bottom = -1;
    for (int Y = 0; Y < Two.height(); ++Y)
        for (int X = Left; X < Left + Two.width() / GlyphCount; ++X)
            if (ColourAt(Two, X, Y) != 0) {
                if (Top < 0) Top = Y;
                Bottom = Y;
            }
    ASSERT_LT(Top, Bottom);
    const auto Reddest = [&](int Y) {
        int Red = 0, Blue = 0;
        for (int X = Left; X < Left + Two.width() / GlyphCount; ++X) {
            Red = std::max(Red, qRed(ColourAt(Two, X, Y)));
            Blue = std::max(Blue, qBlue(ColourAt(Two, X, Y)));
        }
        return Red - Blue;
    };
    EXPECT_GT(Reddest(Top + 1), 0);
    EXPECT_LT(Reddest(Bottom - 1), 0);
}
