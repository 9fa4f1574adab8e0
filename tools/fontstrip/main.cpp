// fontstrip: renders the Windows-1251 codes 33..255 of a font into the demo's glyph strip BMP, through the
// renderer the scene reader uses for fonts.
#include "glyphs/Glyphs.h"    // the font by file or family, its layouts and the renderer
#include "tools/GlyphStrip.h" // the strip's cells, and whether a strip shows letters

#include <QCommandLineParser> // the command line options
#include <QCoreApplication>   // the command line in the system's encoding
#include <QFile>              // the local form of file names
#include <QImage>             // the strip, for the BMP writer
#include <QImageWriter>       // saves as BMP and says why when it cannot
#include <QRegularExpression> // parses the --cell value

#include <algorithm> // std::min, std::max
#include <cmath>     // std::floor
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
// Glyphs are measured at this size and scaled, since unhinted outlines scale linearly.
constexpr double ReferencePixelSize = 100.0;

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Every message goes to stderr under the tool's name, as GNU tools write them: an error for what stops
// the tool, a warning for what it goes on past.
void ReportError(const QString& Message) {
    std::fprintf(stderr, "fontstrip: error: %s\n", qPrintable(Message));
}
void ReportWarning(const QString& Message) {
    std::fprintf(stderr, "fontstrip: warning: %s\n", qPrintable(Message));
}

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
    std::optional<char32_t> Unicode; // empty: unassigned in the code page, or no glyph in the font
};

// How the cells are laid out: fitted to a cell size given (the shipped strip's way), or from the font's
// own metrics at a size, as a scene's font is.
struct TOptions {
    QString FontPath;
    QString Family;
    QSize Cell;
    double PixelSize = 0; // fitted: 0 for the largest size at which every glyph fits its cell
    int32_t Size = 0;     // from the font's metrics: the cell height; 0 for a fitted strip
    TGlyphColours Colours = ShippedColours;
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
    Parser.addVersionOption();
    const QCommandLineOption Font(QStringLiteral("font"), QStringLiteral("The font file (TTF, OTF, TTC)."),
                                  QStringLiteral("file"));
    const QCommandLineOption Family(QStringLiteral("family"),
                                    QStringLiteral("An installed font family, found through fontconfig."),
                                    QStringLiteral("name"));
    const QCommandLineOption Size(
        QStringLiteral("size"),
        QStringLiteral("Cells N pixels high (%1 to %2), as wide as the widest character, glyphs placed from "
                       "the font's ascent and descent: the cells a scene's [font] of that size gets.")
            .arg(MinFontSize)
            .arg(MaxFontSize),
        QStringLiteral("N"));
    const QCommandLineOption Cell(QStringLiteral("cell"),
                                  QStringLiteral("Cells of WxH with every glyph fitted in (default 16x32)."),
                                  QStringLiteral("WxH"));
    const QCommandLineOption Pixel(QStringLiteral("pixel-size"),
                                   QStringLiteral("With --cell, the font's pixel size (default: the largest "
                                                  "that fits)."),
                                   QStringLiteral("N"));
    const QCommandLineOption Colour(QStringLiteral("color"),
                                    QStringLiteral("The letters' colour, #rrggbb, or a gradient from top to "
                                                   "bottom, #rrggbb,#rrggbb (default #fff4aa,#e6320a)."),
                                    QStringLiteral("colour"));
    const QCommandLineOption Output(QStringLiteral("output"), QStringLiteral("The BMP file to write."),
                                    QStringLiteral("file"));
    Parser.addOptions({Font, Family, Size, Cell, Pixel, Colour, Output});
    if (!Parser.parse(App.arguments())) {
        ReportError(Parser.errorText());
        return std::nullopt;
    }
    if (Parser.isSet(QStringLiteral("help"))) Parser.showHelp(0);
    if (Parser.isSet(QStringLiteral("version"))) Parser.showVersion();
    if (!Parser.positionalArguments().isEmpty()) {
        ReportError(QStringLiteral("unexpected argument \"%1\"").arg(Parser.positionalArguments().first()));
        return std::nullopt;
    }

    TOptions Options;
    Options.FontPath = Parser.value(Font);
    Options.Family = Parser.value(Family);
    Options.OutputPath = Parser.value(Output);
    if (Options.FontPath.isEmpty() == Options.Family.isEmpty() || Options.OutputPath.isEmpty()) {
        ReportError(QStringLiteral("--output and one of --font and --family are required (see --help)"));
        return std::nullopt;
    }
    if (Parser.isSet(Colour)) {
        const std::optional<TGlyphColours> Colours = ParseColours(Parser.value(Colour).toStdString());
        if (!Colours) {
            ReportError(
                QStringLiteral("bad --color value \"%1\": expected #rrggbb or #rrggbb,#rrggbb, not black")
                    .arg(Parser.value(Colour)));
            return std::nullopt;
        }
        Options.Colours = *Colours;
    }
    if (Parser.isSet(Size)) {
        if (Parser.isSet(Cell) || Parser.isSet(Pixel)) {
            ReportError(
                QStringLiteral("--size sets the cells from the font's metrics: it goes without --cell and "
                               "--pixel-size"));
            return std::nullopt;
        }
        bool Ok = false;
        Options.Size = Parser.value(Size).toInt(&Ok);
        if (!Ok || Options.Size < MinFontSize || Options.Size > MaxFontSize) {
            ReportError(QStringLiteral("bad --size value \"%1\": expected a whole number of pixels, %2 to %3")
                            .arg(Parser.value(Size))
                            .arg(MinFontSize)
                            .arg(MaxFontSize));
            return std::nullopt;
        }
        return Options;
    }
    const QString CellText = Parser.isSet(Cell) ? Parser.value(Cell) : QStringLiteral("16x32");
    const std::optional<QSize> CellSize = ParseCell(CellText);
    if (!CellSize) {
        ReportError(QStringLiteral("bad --cell value \"%1\": expected WxH, each side %2 to %3 pixels")
                        .arg(CellText)
                        .arg(MinCellSide)
                        .arg(MaxCellSide));
        return std::nullopt;
    }
    Options.Cell = *CellSize;
    if (Parser.isSet(Pixel)) {
        bool Ok = false;
        Options.PixelSize = Parser.value(Pixel).toDouble(&Ok);
        if (!Ok || !(Options.PixelSize > 0) || Options.PixelSize > 4 * MaxCellSide) {
            ReportError(QStringLiteral("bad --pixel-size value \"%1\": expected a positive number up to %2")
                            .arg(Parser.value(Pixel))
                            .arg(4 * MaxCellSide));
            return std::nullopt;
        }
    }
    return Options;
}

// A control character (U+007F, DEL, is the one among the codes drawn) has no glyph by nature.
bool IsControl(char32_t Unicode) { return Unicode < 0x20 || (Unicode >= 0x7F && Unicode <= 0x9F); }

// Every cell's character, reporting unassigned codes and characters the font lacks. A control
// character's cell stays blank without a word: there is nothing to draw and nothing to fix.
std::vector<TCell> CollectCells(const TFontFace& Font, TCp1251Decoder& Decoder) {
    std::vector<TCell> Cells(GlyphCount);
    for (int K = 0; K < GlyphCount; ++K) {
        TCell& C = Cells[K];
        C.Code = FirstCode + K;
        C.Unicode = Decoder.Decode(C.Code);
        if (!C.Unicode) {
            ReportWarning(QStringLiteral("code 0x%1 is unassigned in Windows-1251; its cell stays blank")
                              .arg(Hex(C.Code, 2)));
        } else if (IsControl(*C.Unicode)) {
            C.Unicode.reset();
        } else if (!Font.HasGlyph(*C.Unicode)) {
            ReportWarning(QStringLiteral("the font has no glyph for %1; its cell stays blank")
                              .arg(CodeName(C.Code, *C.Unicode)));
            C.Unicode.reset();
        }
    }
    return Cells;
}

std::vector<char32_t> Characters(const std::vector<TCell>& Cells) {
    std::vector<char32_t> Characters;
    for (const TCell& C : Cells)
        if (C.Unicode) Characters.push_back(*C.Unicode);
    return Characters;
}

// The ink of every glyph at the reference size: the widest one and the band between the highest top and
// the lowest bottom.
struct TInk {
    double MaxWidth = 0;
    double Top = 0;    // above the baseline: negative
    double Bottom = 0; // below the baseline: positive
};

TInk MeasureInk(const TFontFace& Font, const std::vector<char32_t>& Characters) {
    TInk Ink;
    for (char32_t C : Characters) {
        const std::optional<TGlyphInk> Box = Font.Ink(C, ReferencePixelSize);
        if (!Box) continue;
        Ink.MaxWidth = std::max(Ink.MaxWidth, Box->Right - Box->Left);
        Ink.Top = std::min(Ink.Top, Box->Top);
        Ink.Bottom = std::max(Ink.Bottom, Box->Bottom);
    }
    return Ink;
}

// A whole-pixel offset inside [Low, High] near Ideal keeps edges crisp; when the glyph is too big for
// the range, the exact centre keeps the clipping even on both sides.
double Place(double Ideal, double Low, double High) {
    return Low <= High ? std::clamp(std::round(Ideal), Low, High) : Ideal;
}

// The fitted layout: the largest whole pixel size at which every glyph fits inside its cell's margin
// (or the size asked), one baseline with the band of all glyphs' ink centred in the cell, each glyph's ink
// centred across it, and the colours spread over that band, so the whole range shows on the glyphs.
TStripLayout FittedLayout(const TInk& Ink, QSize Cell, double AskedPixelSize) {
    const double Room = std::min((Cell.width() - 2 * Margin) / Ink.MaxWidth,
                                 (Cell.height() - 2 * Margin) / (Ink.Bottom - Ink.Top));
    TStripLayout Layout;
    Layout.CellWidth = Cell.width();
    Layout.CellHeight = Cell.height();
    Layout.PixelSize = AskedPixelSize > 0 ? AskedPixelSize : std::max(1.0, std::floor(Room * ReferencePixelSize));
    const double Scale = Layout.PixelSize / ReferencePixelSize;
    const double Top = Ink.Top * Scale, Bottom = Ink.Bottom * Scale;
    Layout.Baseline =
        Place((Cell.height() - (Bottom - Top)) / 2 - Top, Margin - Top, Cell.height() - Margin - Bottom);
    Layout.CentreInk = true;
    Layout.Margin = Margin;
    Layout.GradientTop = Layout.Baseline + Top;
    Layout.GradientBottom = Layout.Baseline + Bottom;
    return Layout;
}

// Reports the glyphs too big for their cell in a fitted layout: what spills out is clipped.
void ReportSpills(const TFontFace& Font, const std::vector<TCell>& Cells, const TStripLayout& Layout) {
    // The tolerance absorbs rounding in the scaled outline of a glyph that fits exactly.
    constexpr double Tolerance = 1e-6;
    for (const TCell& C : Cells) {
        if (!C.Unicode) continue;
        const std::optional<TGlyphInk> Box = Font.Ink(*C.Unicode, Layout.PixelSize);
        if (!Box) continue;
        if (Box->Right - Box->Left > Layout.CellWidth - 2 * Margin + Tolerance ||
            Layout.Baseline + Box->Top < Margin - Tolerance ||
            Layout.Baseline + Box->Bottom > Layout.CellHeight - Margin + Tolerance)
            ReportWarning(
                QStringLiteral("the glyph for %1 does not fit its cell with a %2-pixel gap at pixel size %3; "
                               "what spills out of the cell is clipped")
                    .arg(CodeName(C.Code, *C.Unicode))
                    .arg(Margin)
                    .arg(Layout.PixelSize));
    }
}

// The font the options name, or nothing once it has said why it cannot be had.
std::optional<TFontFace> OpenFont(const TOptions& Options) {
    try {
        if (!Options.Family.isEmpty()) return TFontFace::FromFamily(Options.Family.toStdString());
        return TFontFace::FromFile(QFile::encodeName(Options.FontPath).toStdString());
    } catch (const EFontError& Error) {
        ReportError(QString::fromStdString(Error.what()));
        return std::nullopt;
    }
}

// The strip as a 24-bit picture: it has no alpha, black is its transparent colour.
QImage ToImage(const TPixelImage& Strip) {
    QImage Image(Strip.Width, Strip.Height, QImage::Format_RGB32);
    for (int32_t Y = 0; Y < Strip.Height; ++Y)
        std::copy_n(Strip.Pixels.data() + static_cast<std::size_t>(Y) * Strip.Width, Strip.Width,
                    reinterpret_cast<uint32_t*>(Image.scanLine(Y)));
    return Image.convertToFormat(QImage::Format_RGB888);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fontstrip"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVRA_VERSION));

    const std::optional<TOptions> Options = ParseOptions(App);
    if (!Options) return ExitUsage;
    const std::optional<TFontFace> Font = OpenFont(*Options);
    if (!Font) return ExitFailure;
    TCp1251Decoder Decoder;
    if (!Decoder.Valid()) {
        ReportError(QStringLiteral("iconv has no Windows-1251 converter"));
        return ExitFailure;
    }

    const std::vector<TCell> Cells = CollectCells(*Font, Decoder);
    const std::vector<char32_t> Drawn = Characters(Cells);
    const TInk Ink = MeasureInk(*Font, Drawn);
    if (Ink.MaxWidth <= 0) {
        ReportError(QStringLiteral("\"%1\" has no visible glyph for any code")
                        .arg(QString::fromStdString(Font->Name())));
        return ExitFailure;
    }
    std::vector<TStripCell> StripCells;
    for (const TCell& C : Cells) StripCells.push_back({C.Unicode.value_or(0), Options->Colours});
    TStripLayout Layout;
    TPixelImage Strip;
    try {
        Layout =
            Options->Size > 0 ? FontLayout(*Font, Options->Size, Drawn) : FittedLayout(Ink, Options->Cell, Options->PixelSize);
        if (Options->Size == 0) ReportSpills(*Font, Cells, Layout);
        Strip = RenderStrip(*Font, Layout, StripCells);
    } catch (const EFontError& Error) {
        ReportError(QString::fromStdString(Error.what()));
        return ExitFailure;
    }
    QImageWriter Writer(Options->OutputPath, "bmp");
    if (!Writer.write(ToImage(Strip))) {
        ReportError(QStringLiteral("cannot write \"%1\": %2").arg(Options->OutputPath, Writer.errorString()));
        return ExitFailure;
    }
    std::printf("fontstrip: wrote %s, %d x %d pixels, %d cells of %d x %d, pixel size %g\n",
                qPrintable(Options->OutputPath), Strip.Width, Strip.Height, CellCount, Layout.CellWidth,
                Layout.CellHeight, Layout.PixelSize);
    return 0;
}
