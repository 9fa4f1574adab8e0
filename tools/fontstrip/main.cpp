// fontstrip: renders the Windows-1251 codes 33..255 of a font file into the demo's glyph strip BMP.
#include "platform/surfaces/RegularFile.h" // reads the font file: regular files only, once, with a bound
#include "tools/GlyphStrip.h"              // the strip's cells, and whether a strip shows letters
#include "tools/HeadlessGui.h"             // Qt Gui without a platform's warnings

#include <QByteArray>         // the font file's bytes for QRawFont
#include <QCommandLineParser> // the command line options
#include <QFile>              // the local form of the font file's name
#include <QImage>             // the strip and the per-glyph coverage mask
#include <QImageWriter>       // saves as BMP and says why when it cannot
#include <QPainter>           // fills the glyph outlines with anti-aliasing
#include <QPainterPath>       // a glyph's outline
#include <QRawFont>           // loads the font file directly, without registering it
#include <QRegularExpression> // parses the --cell value

#include <algorithm> // std::clamp, std::min, std::max
#include <cmath>     // std::floor, std::round, std::lround
#include <cstdio>    // std::fprintf to stderr and stdout
#include <iconv.h>   // glibc's Windows-1251 decoder
#include <optional>  // codes the code page leaves unassigned
#include <vector>    // the cells of the strip

namespace {

constexpr int FirstCode = 33;
constexpr int CellCount = StripCells; // codes 33..254
// Code 255 (я) has no cell, but shows the columns right of the last cell: the strip carries its glyph
// there, one cell wide, which leaves the cell width (width div 222) as it is.
constexpr int GlyphCount = CellCount + 1;
// The largest cell side accepted: below 222, so the extra glyph of code 255 never widens the cells.
constexpr int MaxCellSide = 221;
// A glyph keeps this many blank pixels to every cell edge, so neighbouring cells never touch.
constexpr int Margin = 1;
// The narrowest cell leaves one pixel for the glyph between its margins.
constexpr int MinCellSide = 2 * Margin + 1;
// The output check: even the narrowest strip written gives letters at least one pixel wide, so the tool
// never writes a strip that shows no letters and never has to warn of one.
static_assert(StripShowsLetters(MinCellSide * GlyphCount), "the narrowest strip must show letters");
// Outlines are measured once at this size and scaled, since unhinted outlines scale linearly.
constexpr double ReferencePixelSize = 100.0;
// Coverage below this (of 255) would be a near-black speck the demo draws as a dark dot: it stays background.
constexpr int MinCoverage = 32;

// The largest font file read: beyond the biggest font collections, and a bound on what a file that yields
// without end can cost.
constexpr size_t MaxFontFileSize = size_t(256) << 20;

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Every message, error or warning, goes to stderr under the tool's name.
void Report(const QString& Message) { std::fprintf(stderr, "fontstrip: %s\n", qPrintable(Message)); }

QString Hex(uint Value, int Digits) {
    return QString::number(Value, 16).toUpper().rightJustified(Digits, u'0');
}

QString CodeName(int Code, char32_t Unicode) {
    return QStringLiteral("code 0x%1 (U+%2)").arg(Hex(Code, 2), Hex(Unicode, 4));
}

// Decodes single Windows-1251 bytes through glibc's iconv, so the table is the system's, not ours.
class TCp1251Decoder {
public:
    TCp1251Decoder() : FHandle(iconv_open("UTF-32LE", "WINDOWS-1251")) {}
    ~TCp1251Decoder() {
        if (Valid()) iconv_close(FHandle);
    }
    TCp1251Decoder(const TCp1251Decoder&) = delete;
    TCp1251Decoder& operator=(const TCp1251Decoder&) = delete;

    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // The Unicode character of a code, or nothing when the code page does not assign one.
    std::optional<char32_t> Decode(int Code) {
        char In = static_cast<char>(Code);
        unsigned char Out[4] = {};
        char* InPtr = &In;
        char* OutPtr = reinterpret_cast<char*>(Out);
        size_t InLeft = 1, OutLeft = sizeof Out;
        // Reset the shift state so that a failed byte cannot affect the next one.
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        if (iconv(FHandle, &InPtr, &InLeft, &OutPtr, &OutLeft) == static_cast<size_t>(-1) || OutLeft != 0)
            return std::nullopt;
        return char32_t(Out[0]) | char32_t(Out[1]) << 8 | char32_t(Out[2]) << 16 | char32_t(Out[3]) << 24;
    }

private:
    iconv_t FHandle;
};

struct TCell {
    int Code = 0;
    std::optional<char32_t> Unicode; // empty: unassigned in the code page
    QPainterPath Outline;            // at the reference size, origin on the baseline; empty: blank cell
};

struct TOptions {
    QString FontPath;
    QSize Cell;
    double PixelSize = 0; // 0: the largest size at which every glyph fits its cell
    QString OutputPath;
};

std::optional<QSize> ParseCell(const QString& Text) {
    static const QRegularExpression Pattern(QStringLiteral("^(\\d{1,4})[xX](\\d{1,4})$"));
    const QRegularExpressionMatch Match = Pattern.match(Text);
    if (!Match.hasMatch()) return std::nullopt;
    const QSize Cell(Match.captured(1).toInt(), Match.captured(2).toInt());
    if (Cell.width() < MinCellSide || Cell.height() < MinCellSide || Cell.width() > MaxCellSide ||
        Cell.height() > MaxCellSide)
        return std::nullopt;
    return Cell;
}

// Fills the options from the command line, or says what is wrong and returns nothing.
std::optional<TOptions> ParseOptions(const QCoreApplication& App) {
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        QStringLiteral("Renders the Windows-1251 codes 33..255 of a font into a one-row glyph strip BMP."));
    Parser.addHelpOption();
    const QCommandLineOption Font(QStringLiteral("font"), QStringLiteral("The font file (TTF, OTF)."),
                                  QStringLiteral("file"));
    const QCommandLineOption Cell(QStringLiteral("cell"), QStringLiteral("Cell size, WxH (default 16x32)."),
                                  QStringLiteral("WxH"), QStringLiteral("16x32"));
    const QCommandLineOption Pixel(QStringLiteral("pixel-size"),
                                   QStringLiteral("Font pixel size (default: the largest that fits)."),
                                   QStringLiteral("N"));
    const QCommandLineOption Output(QStringLiteral("output"), QStringLiteral("The BMP file to write."),
                                    QStringLiteral("file"));
    Parser.addOptions({Font, Cell, Pixel, Output});
    if (!Parser.parse(App.arguments())) {
        Report(Parser.errorText());
        return std::nullopt;
    }
    if (Parser.isSet(QStringLiteral("help"))) Parser.showHelp(0);
    if (!Parser.positionalArguments().isEmpty()) {
        Report(QStringLiteral("unexpected argument \"%1\"").arg(Parser.positionalArguments().first()));
        return std::nullopt;
    }

    TOptions Options;
    Options.FontPath = Parser.value(Font);
    Options.OutputPath = Parser.value(Output);
    if (Options.FontPath.isEmpty() || Options.OutputPath.isEmpty()) {
        Report(QStringLiteral("both --font and --output are required (see --help)"));
        return std::nullopt;
    }
    const std::optional<QSize> CellSize = ParseCell(Parser.value(Cell));
    if (!CellSize) {
        Report(QStringLiteral("bad --cell value \"%1\": expected WxH, each side %2 to %3 pixels")
                   .arg(Parser.value(Cell))
                   .arg(MinCellSide)
                   .arg(MaxCellSide));
        return std::nullopt;
    }
    Options.Cell = *CellSize;
    if (Parser.isSet(Pixel)) {
        bool Ok = false;
        Options.PixelSize = Parser.value(Pixel).toDouble(&Ok);
        if (!Ok || !(Options.PixelSize > 0) || Options.PixelSize > 4 * MaxCellSide) {
            Report(QStringLiteral("bad --pixel-size value \"%1\": expected a positive number up to %2")
                       .arg(Parser.value(Pixel))
                       .arg(4 * MaxCellSide));
            return std::nullopt;
        }
    }
    return Options;
}

// Reads every cell's character and outline, reporting unassigned codes and characters the font lacks.
std::vector<TCell> CollectCells(const QRawFont& Font, TCp1251Decoder& Decoder) {
    std::vector<TCell> Cells(GlyphCount);
    for (int K = 0; K < GlyphCount; ++K) {
        TCell& C = Cells[K];
        C.Code = FirstCode + K;
        C.Unicode = Decoder.Decode(C.Code);
        if (!C.Unicode) {
            Report(QStringLiteral("code 0x%1 is unassigned in Windows-1251; its cell stays blank")
                       .arg(Hex(C.Code, 2)));
            continue;
        }
        const QString Text = QString::fromUcs4(&*C.Unicode, 1);
        const QList<quint32> Indexes = Font.glyphIndexesForString(Text);
        if (!Font.supportsCharacter(*C.Unicode) || Indexes.size() != 1 || Indexes.first() == 0) {
            Report(QStringLiteral("the font has no glyph for %1; its cell stays blank")
                       .arg(CodeName(C.Code, *C.Unicode)));
            continue;
        }
        C.Outline = Font.pathForGlyph(Indexes.first());
    }
    return Cells;
}

// The ink of every glyph: the widest one and the band between the highest top and the lowest bottom.
struct TInk {
    double MaxWidth = 0;
    double Top = 0;    // above the baseline: negative
    double Bottom = 0; // below the baseline: positive
};

TInk MeasureInk(const std::vector<TCell>& Cells) {
    TInk Ink;
    for (const TCell& C : Cells) {
        if (C.Outline.isEmpty()) continue;
        const QRectF Box = C.Outline.boundingRect();
        Ink.MaxWidth = std::max(Ink.MaxWidth, Box.width());
        Ink.Top = std::min(Ink.Top, Box.top());
        Ink.Bottom = std::max(Ink.Bottom, Box.bottom());
    }
    return Ink;
}

// The largest whole pixel size at which every glyph fits inside its cell's margin.
double FittingPixelSize(const TInk& Ink, QSize Cell) {
    const double Room = std::min((Cell.width() - 2 * Margin) / Ink.MaxWidth,
                                 (Cell.height() - 2 * Margin) / (Ink.Bottom - Ink.Top));
    return std::max(1.0, std::floor(Room * ReferencePixelSize));
}

// A whole-pixel offset inside [Low, High] near Ideal keeps edges crisp; when the glyph is too big for
// the range, the exact centre keeps the clipping even on both sides.
double Place(double Ideal, double Low, double High) {
    return Low <= High ? std::clamp(std::round(Ideal), Low, High) : Ideal;
}

// The colour at a row: light gold at the top of the ink band to orange-red at its bottom. Spanning the
// band rather than the cell keeps the whole range of colours on the glyphs.
QRgb GradientAt(int Y, double BandTop, double BandBottom) {
    const double T = std::clamp((Y + 0.5 - BandTop) / (BandBottom - BandTop), 0.0, 1.0);
    const auto Mix = [T](int From, int To) { return int(std::lround(From + (To - From) * T)); };
    return qRgb(Mix(255, 230), Mix(244, 50), Mix(170, 10));
}

// Draws the glyphs into the strip and reports those too big for their cell at this size.
QImage RenderStrip(const std::vector<TCell>& Cells, const TInk& Ink, QSize Cell, double PixelSize) {
    QImage Strip(Cell.width() * GlyphCount, Cell.height(), QImage::Format_RGB32);
    Strip.fill(0);
    const double Scale = PixelSize / ReferencePixelSize;
    const double Top = Ink.Top * Scale, Bottom = Ink.Bottom * Scale;
    // One baseline for every glyph, with the band of all glyphs' ink centred in the cell.
    const double Baseline =
        Place((Cell.height() - (Bottom - Top)) / 2 - Top, Margin - Top, Cell.height() - Margin - Bottom);

    QImage Mask(Cell, QImage::Format_ARGB32_Premultiplied);
    for (int K = 0; K < GlyphCount; ++K) {
        const TCell& C = Cells[K];
        if (C.Outline.isEmpty()) continue;
        const QRectF Box(C.Outline.boundingRect().topLeft() * Scale, C.Outline.boundingRect().size() * Scale);
        const double Left = Place((Cell.width() - Box.width()) / 2 - Box.left(), Margin - Box.left(),
                                  Cell.width() - Margin - Box.right());
        // The tolerance absorbs rounding in the scaled outline of a glyph that fits exactly.
        constexpr double Tolerance = 1e-6;
        if (Box.width() > Cell.width() - 2 * Margin + Tolerance || Baseline + Top < Margin - Tolerance ||
            Baseline + Bottom > Cell.height() - Margin + Tolerance)
            Report(
                QStringLiteral("the glyph for %1 does not fit its cell with a %2-pixel gap at pixel size %3; "
                               "what spills out of the cell is clipped")
                    .arg(CodeName(C.Code, *C.Unicode))
                    .arg(Margin)
                    .arg(PixelSize));

        // The mask is the cell itself, so whatever would spill out is clipped away.
        Mask.fill(Qt::transparent);
        QPainter Painter(&Mask);
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.translate(Left, Baseline);
        Painter.scale(Scale, Scale);
        Painter.fillPath(C.Outline, Qt::white);
        Painter.end();

        // Colour = gradient × coverage, so the edges fade towards black but never reach it.
        for (int Y = 0; Y < Cell.height(); ++Y) {
            const QRgb Colour = GradientAt(Y, Baseline + Top, Baseline + Bottom);
            const auto* In = reinterpret_cast<const QRgb*>(Mask.constScanLine(Y));
            auto* Out = reinterpret_cast<QRgb*>(Strip.scanLine(Y)) + K * Cell.width();
            for (int X = 0; X < Cell.width(); ++X) {
                const int Coverage = qAlpha(In[X]);
                if (Coverage < MinCoverage) continue;
                const auto Shade = [Coverage](int Channel) { return (Channel * Coverage + 127) / 255; };
                Out[X] = qRgb(Shade(qRed(Colour)), Shade(qGreen(Colour)), Shade(qBlue(Colour)));
            }
        }
    }
    return Strip;
}

// The font file's bytes, or nothing once it has said why they cannot be had. The file is read here, not
// by QRawFont, which would open a FIFO and wait, or read a device without end.
std::optional<QByteArray> ReadFontFile(const QString& Path) {
    const TFileBytes File = ReadRegularFile(QFile::encodeName(Path).toStdString(), MaxFontFileSize);
    if (File.Problem != TFileProblem::None) {
        Report(QStringLiteral("cannot load the font file \"%1\": %2")
                   .arg(Path, QString::fromStdString(File.Cause)));
        return std::nullopt;
    }
    return QByteArray(reinterpret_cast<const char*>(File.Bytes.data()),
                      static_cast<qsizetype>(File.Bytes.size()));
}

} // namespace

int main(int argc, char* argv[]) {
    // QRawFont needs a platform plugin; the offscreen one lets the tool run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    THeadlessGuiApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fontstrip"));

    const std::optional<TOptions> Options = ParseOptions(App);
    if (!Options) return ExitUsage;

    const std::optional<QByteArray> FontData = ReadFontFile(Options->FontPath);
    if (!FontData) return ExitFailure;
    const QRawFont Font(*FontData, ReferencePixelSize, QFont::PreferNoHinting);
    if (!Font.isValid()) {
        Report(QStringLiteral("\"%1\" is not a font file Qt can read").arg(Options->FontPath));
        return ExitFailure;
    }
    TCp1251Decoder Decoder;
    if (!Decoder.Valid()) {
        Report(QStringLiteral("iconv has no Windows-1251 converter"));
        return ExitFailure;
    }

    const std::vector<TCell> Cells = CollectCells(Font, Decoder);
    const TInk Ink = MeasureInk(Cells);
    if (Ink.MaxWidth <= 0) {
        Report(QStringLiteral("\"%1\" has no visible glyph for any code").arg(Options->FontPath));
        return ExitFailure;
    }
    const double PixelSize =
        Options->PixelSize > 0 ? Options->PixelSize : FittingPixelSize(Ink, Options->Cell);
    // 24 bits per pixel: the strip has no alpha, black is its transparent colour.
    const QImage Strip =
        RenderStrip(Cells, Ink, Options->Cell, PixelSize).convertToFormat(QImage::Format_RGB888);

    QImageWriter Writer(Options->OutputPath, "bmp");
    if (!Writer.write(Strip)) {
        Report(QStringLiteral("cannot write \"%1\": %2").arg(Options->OutputPath, Writer.errorString()));
        return ExitFailure;
    }
    std::printf("fontstrip: wrote %s, %d x %d pixels, %d cells of %d x %d, pixel size %g\n",
                qPrintable(Options->OutputPath), Strip.width(), Strip.height(), CellCount,
                Options->Cell.width(), Options->Cell.height(), PixelSize);
    return 0;
}
