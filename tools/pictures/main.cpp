// kelvra-pictures: plays a line of every effect kind without a window and writes frames of it as PNG files,
// with a contact sheet of them all.
#include "tools/GlyphStrip.h"             // the warning for a strip that shows no letters
#include "tools/pictures/PictureScript.h" // the rows, the seed, the frames taken and the crops

#include "effects/KelvraUnit.h" // the line manager that plays the lines

#include <QColor>          // the sheet's background and text
#include <QFont>           // the labels' size
#include <QGuiApplication> // QPainter's text needs the font database
#include <QImage>          // the frames and the sheet, written as PNG
#include <QPainter>        // lays out the sheet and writes its labels

#include <algorithm>  // std::find of a frame among those taken, std::max of the sheet's extent
#include <exception>  // what the engine and the file system throw
#include <filesystem> // the output folder
#include <iostream>   // usage and errors on stderr
#include <string>     // options, names and file names
#include <vector>     // the frames of a row and the rows of the sheet

namespace {

using PictureScript::TRow;

// The drawing component without a window: a device and the drawing area's height.
class THeadlessDXDraw final : public TCustomDXDraw {
public:
    THeadlessDXDraw() { DDraw = &FDevice; }
    int32_t Height() const override { return PictureScript::BackHeight; }

private:
    TDirectDraw FDevice;
};

// Plays Row's line from its first frame to its last as the window's frame handler does, filling the back
// surface with 0 before each Update, and calls Seen(Frame) after each. Returns the number of frames.
template <class TSeen>
int32_t Play(TKelvraLines& Lines, TDirectDrawSurface& Back, const TRow& Row, TSeen Seen) {
    const PictureScript::TSeededPlay Seeded;
    Lines.Add(Row.X, Row.Y, Row.Text, Row.Code, 0);
    int32_t Frame = 0;
    while (Lines.FCount != 0) {
        Back.Fill(0);
        Lines.Update(Back);
        Seen(++Frame);
    }
    return Frame;
}

QImage CropOf(const TDirectDrawSurface& Back, const TRect& R) {
    QImage Image(R.Width(), R.Height(), QImage::Format_RGB32);
    for (int32_t Y = 0; Y < R.Height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(Y));
        // RGB32 wants its unused top byte set.
        for (int32_t X = 0; X < R.Width(); ++X) Line[X] = 0xFF000000u | Back.Pixel(R.Left + X, R.Top + Y);
    }
    return Image;
}

struct TShot {
    int32_t Frame;
    QImage Image;
};
struct TStrip {
    const TRow* Row;
    std::vector<TShot> Shots;
};

// Each line is played twice: once to learn how long it lasts, then again to take the frames.
TStrip TakeStrip(TKelvraLines& Lines, TDirectDrawSurface& Back, const TRow& Row) {
    const std::vector<int32_t> Wanted = PictureScript::Frames(Play(Lines, Back, Row, [](int32_t) {}));
    const TRect Crop = PictureScript::Crop(Row);
    TStrip Strip{&Row, {}};
    Play(Lines, Back, Row, [&](int32_t Frame) {
        if (std::find(Wanted.begin(), Wanted.end(), Frame) != Wanted.end())
            Strip.Shots.push_back({Frame, CropOf(Back, Crop)});
    });
    return Strip;
}

// One row per kind: its name and code, then its frames left to right, each captioned with its number.
QImage ContactSheet(const std::vector<TStrip>& Strips) {
    constexpr int Pad = 8, LabelWidth = 96, CaptionHeight = 14;
    int Width = 0, Height = Pad;
    for (const TStrip& Strip : Strips) {
        int RowWidth = Pad + LabelWidth;
        for (const TShot& Shot : Strip.Shots) RowWidth += Shot.Image.width() + Pad;
        Width = std::max(Width, RowWidth);
        Height += Strip.Shots.front().Image.height() + CaptionHeight + Pad;
    }
    QImage Sheet(Width, Height, QImage::Format_RGB32);
    Sheet.fill(QColor(48, 48, 48));
    QPainter Painter(&Sheet);
    QFont Font = Painter.font();
    Font.setPixelSize(11);
    Painter.setFont(Font);
    Painter.setPen(QColor(220, 220, 220));
    int Top = Pad;
    for (const TStrip& Strip : Strips) {
        const int FrameHeight = Strip.Shots.front().Image.height();
        const QString Label =
            QString::fromLatin1(Strip.Row->Name).replace(QLatin1Char('-'), QLatin1Char(' '));
        Painter.drawText(QRect(Pad, Top, LabelWidth, FrameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1\ncode %2").arg(Label).arg(Strip.Row->Code));
        int Left = Pad + LabelWidth;
        for (const TShot& Shot : Strip.Shots) {
            Painter.drawImage(Left, Top, Shot.Image);
            Painter.drawText(QRect(Left, Top + FrameHeight, Shot.Image.width(), CaptionHeight),
                             Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("frame %1").arg(Shot.Frame));
            Left += Shot.Image.width() + Pad;
        }
        Top += FrameHeight + CaptionHeight + Pad;
    }
    return Sheet;
}

void Save(const QImage& Image, const std::filesystem::path& Path) {
    // Quality 0 is the PNG writer's strongest compression; PNG stays lossless whatever it is.
    if (!Image.save(QString::fromStdString(Path.string()), "PNG", 0))
        throw std::runtime_error("cannot write " + Path.string());
}

int Usage() {
    std::cerr << "usage: kelvra-pictures [--out DIR]\n"
                 "Plays a line of every effect kind with Font.bmp from the working directory and writes\n"
                 "DIR/<kind>-<frame>.png and the contact sheet DIR/effects.png (DIR defaults to pictures).\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The tool only draws into images: it never needs a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);

    std::filesystem::path Out = "pictures";
    for (int I = 1; I < argc; ++I) {
        const std::string Option = argv[I];
        if (Option == "--out" && I + 1 < argc)
            Out = argv[++I];
        else
            return Usage();
    }

    try {
        THeadlessDXDraw DXDraw;
        TDirectDrawSurface Back(*DXDraw.DDraw);
        Back.SetSize(PictureScript::BackWidth, PictureScript::BackHeight);
        TKelvraLines Lines(DXDraw);
        // Letters 0 pixels wide: the strip is narrower than its cells, and every picture will be empty.
        if (LetterWidth == 0) std::cerr << "kelvra-pictures: " << NarrowStripWarning("Font.bmp") << "\n";
        std::filesystem::create_directories(Out);
        std::vector<TStrip> Strips;
        for (const TRow& Row : PictureScript::Rows) {
            Strips.push_back(TakeStrip(Lines, Back, Row));
            for (const TShot& Shot : Strips.back().Shots)
                Save(Shot.Image, Out / (std::string(Row.Name) + "-" + std::to_string(Shot.Frame) + ".png"));
        }
        Save(ContactSheet(Strips), Out / "effects.png");
    } catch (const std::exception& Error) {
        std::cerr << "kelvra-pictures: " << Error.what() << "\n";
        return 1;
    }
    return 0;
}
