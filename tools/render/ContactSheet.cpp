// The effect pictures and their contact sheet.
#include "ContactSheet.h"

#include "PictureScript.h" // the rows, the frames taken and the crops
#include "Stage.h"         // the stage each line plays on
#include "Writers.h"       // EOutputError

#include <QColor>       // the sheet's background and text
#include <QFont>        // the labels' size
#include <QImage>       // the frames and the sheet
#include <QImageWriter> // writes them as PNG, and says why when it cannot
#include <QPainter>     // lays out the sheet and writes its labels
#include <QSaveFile>    // each picture written whole or not at all

#include <algorithm> // std::find of a frame among those taken, std::max of the sheet's extent
#include <string>    // file names
#include <vector>    // the frames of a row and the rows of the sheet

namespace {

using PictureScript::TRow;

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
    int64_t Frame;
    QImage Image;
};
struct TStrip {
    const TRow* Row;
    std::vector<TShot> Shots;
};

// Each line is played twice, as a scene of one line: once to learn how long it lasts, then again to take
// the frames.
TStrip TakeStrip(const std::string& FontFile, uint32_t Seed, const TRow& Row) {
    Stage::TStage Stage(TScene{.FileName = Row.Name,
                               .Font = FontFile,
                               .Lines = {TSceneLine{Row.X, Row.Y, Row.Text, Row.Code, 0, {}}}},
                        60);
    const int64_t Last = Stage.Play(Seed, 0, nullptr);
    const std::vector<int32_t> Wanted = PictureScript::Frames(static_cast<int32_t>(Last));
    const TRect Crop = PictureScript::Crop(Row, Stage.Context());
    TStrip Strip{&Row, {}};
    Stage.Play(Seed, 0, [&](int64_t Frame, const TDirectDrawSurface& Back, std::span<const TRect>) {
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
    // DejaVu Sans by name, which the build's packages bring: the default family is whichever sans-serif
    // font fontconfig prefers among those installed, and the sheet would change with them.
    QFont Font(QStringLiteral("DejaVu Sans"));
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
    QSaveFile File(QString::fromStdString(Path.string()));
    QImageWriter Writer(&File, "png");
    // Quality 0 is the PNG writer's strongest compression; PNG stays lossless whatever it is.
    Writer.setQuality(0);
    const bool Written = File.open(QIODevice::WriteOnly) && Writer.write(Image);
    if (!Written || !File.commit())
        throw EOutputError(
            Path.string() + ": error: cannot write: " +
            (Written || File.error() != QFileDevice::NoError ? File.errorString() : Writer.errorString())
                .toStdString());
}

} // namespace

void WriteContactSheet(const std::string& FontFile, uint32_t Seed, const std::filesystem::path& Out) {
    std::error_code Error;
    std::filesystem::create_directories(Out, Error);
    if (Error) throw EOutputError(Out.string() + ": error: cannot make the folder: " + Error.message());
    std::vector<TStrip> Strips;
    for (const TRow& Row : PictureScript::Rows) {
        Strips.push_back(TakeStrip(FontFile, Seed, Row));
        for (const TShot& Shot : Strips.back().Shots)
            Save(Shot.Image, Out / (std::string(Row.Name) + "-" + std::to_string(Shot.Frame) + ".png"));
    }
    Save(ContactSheet(Strips), Out / "effects.png");
}
