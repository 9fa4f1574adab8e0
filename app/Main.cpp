// The demonstration window: its layout and its handlers.
#include "Main.h"

#include "platform/surfaces/RegularFile.h"     // a scene file read again for the fonts it names
#include "platform/widgets/DXDrawAccessible.h" // what a screen reader reads of the drawing area
#include "scene/Cp1251.h"                      // the lines' texts in UTF-8 for assistive technology

#include <QCloseEvent>      // FormClose runs when the window is closed
#include <QFileInfo>        // the scene file's name without its folder, for the status line
#include <QGuiApplication>  // the screen a window opens on, before it is shown
#include <QIcon>            // the window's icon
#include <QImage>           // the icon's pictures
#include <QLabel>           // the text of a message box, wrapped to the window's width
#include <QLayout>          // the height of a message box whose text is wrapped
#include <QLoggingCategory> // the first frame of a reloaded scene, for measurements of the reload
#include <QPainter>         // renders the icon's pictures
#include <QScreen>          // the room a large canvas must fit into
#include <QShortcut>        // Esc and Q end a sign
#include <QShowEvent>       // a message box is placed once it is shown
#include <QStringList>      // the running lines' texts
#include <QSvgRenderer>     // the icon is an SVG

#include <algorithm> // std::min and std::max of the layout
#include <cstdint>   // the products of a canvas scaled to fit
#include <iostream>  // a failed reload's message and a reloaded scene's warnings on stderr
#include <optional>  // the rate of a self-playing show, none for one the buttons walk
#include <utility>   // std::exchange of the pending "Создать"
#include <vector>    // the files a watch watches

Q_LOGGING_CATEGORY(lcScene, "kelvra.scene", QtWarningMsg)

const QString TForm1::Title = QStringLiteral("Kelvra: эффекты текста");

namespace {

// What a watch on Scene watches: the scene file and every font file its letters are drawn from, and
// Also.
std::vector<std::string> WatchedFiles(const TScene& Scene, std::vector<std::string> Also = {}) {
    std::vector<std::string> Files{Scene.FileName, Scene.Font};
    Files.insert(Files.end(), Scene.FontFiles.begin(), Scene.FontFiles.end());
    Files.insert(Files.end(), Also.begin(), Also.end());
    std::erase(Files, std::string());
    return Files;
}

// The font files that the scene file FileName names by file, read without loading them (the scene's own
// font only when Font gives none in its place); none when it does not read as a scene. A save that names
// a font file which is not there yet does not load, and the watch on these sees the file come.
std::vector<std::string> NamedFontFiles(const std::string& FileName, const TFontRequest& Font) {
    const TFileBytes File = ReadRegularFile(FileName, MaxSceneFileSize);
    if (File.Problem != TFileProblem::None) return {};
    try {
        const TScene Named = ReadSceneText(
            FileName, std::string_view(reinterpret_cast<const char*>(File.Bytes.data()), File.Bytes.size()));
        std::vector<std::string> Files;
        if (Font.Name.empty()) Files.push_back(Named.Font);
        for (const auto& [Name, Typeface] : Named.Fonts) Files.push_back(Typeface.File);
        return Files;
    } catch (const ESceneError&) {
        return {};
    }
}

const QString WaitMessage =
    QStringLiteral("Дождитель окончания отрисовки всех строк или нажмите \"Очистить\"!");

// The project's icon, rendered from the SVG embedded in the program at the sizes that title bars, task
// switchers and docks ask for: it shows without an icon theme, an installed copy or Qt's SVG plugins.
QIcon ProgramIcon() {
    QSvgRenderer Renderer(QStringLiteral(":/kelvra-demo.svg"));
    QIcon Icon;
    for (const int Size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage Picture(Size, Size, QImage::Format_ARGB32_Premultiplied);
        Picture.fill(Qt::transparent);
        QPainter Painter(&Picture);
        Renderer.render(&Painter);
        Painter.end();
        Icon.addPixmap(QPixmap::fromImage(Picture));
    }
    return Icon;
}

// The built-in window around its 673 × 345 drawing area, which other canvases are laid out as: the area
// 16 pixels in from the window's top and left edges, the bevel 8 pixels around it, the buttons' row 7
// below the bevel, the window 20 pixels right of the area and 93 below it.
constexpr int AreaMargin = 16, BevelMargin = 8, ButtonsGap = 7, RightMargin = 20, BottomMargin = 93;
// The buttons' row, 369 pixels from the window's left edge to the last button's right, with the bevel's
// margin beside it: a narrower canvas leaves the window this wide, its area in the middle.
constexpr int ButtonsRight = 369, LeastWidth = ButtonsRight + BevelMargin;
// Where the built-in window opens.
const QPoint WindowPlace(192, 107);
// Room left on the screen for the title bar and the frame that the window manager adds.
constexpr int TitleRoom = 48, FrameRoom = 16;
// The drawing area of a scene that names no canvas. A canvas no larger is shown at its own size and its
// window opens where the built-in one does, whatever the screen, as the built-in window always has.
constexpr int BuiltInWidth = DefaultCanvasWidth, BuiltInHeight = DefaultCanvasHeight;

// The status line's text for a failed reload: the message's first line, its file named without the
// folder so that the place and the cause come first.
QString StatusLine(const ESceneError& Error, const std::string& FileName) {
    std::string Summary = Error.Summary();
    const std::string Base = QFileInfo(QString::fromStdString(FileName)).fileName().toStdString();
    if (Summary.rfind(FileName + ":", 0) == 0) Summary.replace(0, FileName.size(), Base);
    return QString::fromStdString(Summary);
}

// A plain message box centred on the screen of the window it speaks for, as a box without a parent is, and
// no wider than that window: a text whose line would be wider is wrapped to the window's width, so that a
// narrow canvas's box keeps its whole text without standing wider than the window.
class TWindowBox final : public QMessageBox {
public:
    TWindowBox(Icon BoxIcon, const QString& Caption, const QString& Text, QWidget& Window)
        : QMessageBox(BoxIcon, Caption, Text, QMessageBox::Ok), FWindow(Window) {}

protected:
    void showEvent(QShowEvent* Event) override {
        // Qt sizes the box for the screen; what is then too wide for the window is wrapped to its width.
        QMessageBox::showEvent(Event);
        const int Room = FWindow.width();
        if (width() > Room) {
            FWrapped = true;
            if (auto* Label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) Label->setWordWrap(true);
            setFixedSize(Room, layout()->totalHeightForWidth(Room));
        }
        // move() places the frame, as the window manager draws it around the box.
        QRect Place = frameGeometry();
        Place.moveCenter(FWindow.screen()->availableGeometry().center());
        move(Place.topLeft());
    }
    // The box sizes itself again for the screen on every change of its layout, unwrapping its text: once
    // wrapped to the window, it keeps that size.
    bool event(QEvent* Event) override {
        if (FWrapped && Event->type() == QEvent::LayoutRequest) return QDialog::event(Event);
        return QMessageBox::event(Event);
    }

private:
    QWidget& FWindow;
    bool FWrapped = false;
};

QPushButton* MakeButton(QWidget* Parent, const QString& Caption, int X, int Y, int Width) {
    auto* Button = new QPushButton(Caption, Parent);
    Button->setGeometry(X, Y, Width, 25);
    // Space presses a focused button anyway; Enter does so only for auto-default buttons, which outside a
    // dialog Qt does not make by itself.
    Button->setAutoDefault(true);
    return Button;
}

// Canvas scaled evenly, up or down, to the largest size within Room. In whole numbers, so that the side
// that limits the scale fills its room exactly.
QSize FittedSize(QSize Canvas, QSize Room) {
    const int64_t MostWidth = std::max(1, Room.width()), MostHeight = std::max(1, Room.height());
    const int64_t Width = Canvas.width(), Height = Canvas.height();
    // The smaller of the two scales, MostWidth / Width and MostHeight / Height.
    if (MostWidth * Height <= MostHeight * Width)
        return {int(MostWidth), int(std::max<int64_t>(1, Height * MostWidth / Width))};
    return {int(std::max<int64_t>(1, Width * MostHeight / Height)), int(MostHeight)};
}

// The size a canvas is shown at: its own, or scaled down evenly until the window around it fits Room.
QSize ShownSize(QSize Canvas, const QRect& Room) {
    const QSize Most(Room.width() - FrameRoom - AreaMargin - RightMargin,
                     Room.height() - TitleRoom - AreaMargin - BottomMargin);
    if ((Canvas.width() <= Most.width() && Canvas.height() <= Most.height()) ||
        (Canvas.width() <= BuiltInWidth && Canvas.height() <= BuiltInHeight))
        return Canvas;
    return FittedSize(Canvas, Most);
}

} // namespace

TForm1::TForm1(QWidget* Parent) : TForm1(ReadBuiltInScene(), {}, Parent) {}

TForm1::TForm1(TScene Scene, TPlayOptions Play, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FScene(std::move(Scene)), FPlay(std::move(Play)) {
    setWindowTitle(Title);
    setWindowIcon(ProgramIcon());
    QFont Small = font();
    Small.setPixelSize(11);
    setFont(Small);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TDXDrawAccessible::Install();
    DXDraw = new TDXDraw(this, FScene.Width, FScene.Height, FScene.Background);
    DXDraw->setFocusPolicy(Qt::StrongFocus);
    DXDraw->OnInitializeError = [this](const std::exception& Error) {
        // Without a device nothing is ever drawn: a self-playing show does not wait for one.
        FPendingCreate = TPendingCreate::None;
        ShowException(Error);
    };
    Button1 = MakeButton(this, QStringLiteral("Создать"), 8, 0, 75);
    Button2 = MakeButton(this, QStringLiteral("Очистить"), 96, 0, 75);
    Button3 = MakeButton(this, QStringLiteral("Добавить следующую строку"), 192, 0, 177);
    Button3->setEnabled(false);
    setTabOrder(DXDraw, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    // The drawing area comes first in the tab order but takes no keys and shows no focus: Space or Enter
    // at start is meant for "Создать".
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, [this] { Press([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Press([this] { Button2Click(Button2); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { Press([this] { Button3Click(Button3); }); });

    DXTimer = new TDXTimer(this);
    // The demonstration pauses while another window is active. A show that plays by itself, or that is
    // watched while its scene is edited elsewhere, is looked at from another window: it goes on.
    DXTimer->ActiveOnly = !FPlay.AutoPlay && !FPlay.Watch;
    DXTimer->SetFixedRate(FPlay.Rate);
    DXTimer->OnTimer = [this](QObject* Sender, int32_t LagCount) {
        Guarded([&] { DXTimerTimer(Sender, LagCount); });
    };
    if (FPlay.Watch) WatchScene();
    if (FPlay.AutoPlay) MakeAuthoringKeys();
    if (FPlay.FullScreen) MakeSign();
    Arrange();
    FormCreate(this);
    if (FPlay.AutoPlay) FPendingCreate = TPendingCreate::Start;
    DXTimer->SetIdle(!FramesNeeded());
    DXTimer->SetEnabled(true);
}

void TForm1::MakeSign() {
    for (QWidget* Part : std::initializer_list<QWidget*>{Button1, Button2, Button3, Bevel1, StatusText})
        if (Part) Part->hide();
    setAutoFillBackground(true);
    setCursor(Qt::BlankCursor);
    for (const QKeySequence& Key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Q)})
        connect(new QShortcut(Key, this), &QShortcut::activated, this, &QWidget::close);
}

void TForm1::Arrange() {
    if (FPlay.FullScreen)
        LayOutSign();
    else
        LayOut(ShownArea());
}

void TForm1::LayOutSign() {
    // The screen round the canvas is its background.
    QPalette Ground = palette();
    Ground.setColor(QPalette::Window, QColor::fromRgb(FScene.Background));
    setPalette(Ground);
    const QSize Area = FittedSize({FScene.Width, FScene.Height}, size());
    DXDraw->setFixedSize(Area);
    DXDraw->move((width() - Area.width()) / 2, (height() - Area.height()) / 2);
}

void TForm1::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (FPlay.FullScreen) LayOutSign();
}

QSize TForm1::ShownArea() const {
    const QSize Canvas(FScene.Width, FScene.Height);
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen ? ShownSize(Canvas, Screen->availableGeometry()) : Canvas;
}

void TForm1::LayOut(QSize Area) {
    const QSize Window(std::max(Area.width() + AreaMargin + RightMargin, LeastWidth),
                       Area.height() + AreaMargin + BottomMargin);
    // A canvas narrower than the buttons' row stands in the middle of the window.
    const int Left = AreaMargin + (Window.width() - (Area.width() + AreaMargin + RightMargin)) / 2;
    DXDraw->setFixedSize(Area);
    DXDraw->move(Left, AreaMargin);
    Bevel1->setGeometry(Left - BevelMargin, AreaMargin - BevelMargin, Area.width() + 2 * BevelMargin,
                        Area.height() + 2 * BevelMargin);
    const int ButtonsTop = Bevel1->geometry().bottom() + 1 + ButtonsGap;
    for (QPushButton* Button : {Button1, Button2, Button3}) Button->move(Button->x(), ButtonsTop);
    // The status strip lies 36 pixels below the buttons, across the window but for 8 pixels each side.
    if (StatusText) StatusText->setGeometry(8, ButtonsTop + 36, Window.width() - 16, 17);
    setFixedSize(Window);
    // Where the built-in window opens, or as near to it as keeps a larger one on the screen.
    const QScreen* Screen = QGuiApplication::primaryScreen();
    QPoint Place = WindowPlace;
    if (Screen && (Area.width() > BuiltInWidth || Area.height() > BuiltInHeight)) {
        const QRect Room = Screen->availableGeometry();
        Place.setX(std::max(Room.left(), std::min(Place.x(), Room.right() + 1 - FrameRoom - Window.width())));
        Place.setY(
            std::max(Room.top(), std::min(Place.y(), Room.bottom() + 1 - TitleRoom - Window.height())));
    }
    move(Place);
}

// The lines go before the drawing component gives up the device they were made on.
TForm1::~TForm1() { FormClose(this); }

void TForm1::closeEvent(QCloseEvent* Event) {
    FormClose(this);
    QWidget::closeEvent(Event);
}

void TForm1::FormCreate(QObject*) { LineIndex = 0; }

void TForm1::FormClose(QObject*) { Show.reset(); }

void TForm1::DXTimerTimer(QObject*, int32_t) {
    // LagCount is not used: each frame is one step of every animation, however long it took.
    if (!DXDraw->CanDraw() || FPaused) return;
    const TPendingCreate Pending = std::exchange(FPendingCreate, TPendingCreate::None);
    const bool Create = Pending != TPendingCreate::None || LoopDue();
    if (Create) {
        // The lines it replaces are gone even when the new manager cannot be made.
        Show.reset();
        ShowRunningText();
        Button1Click(Button1);
    }
    const size_t Running = Show ? Show->Lines().List().size() : 0;
    if (Show)
        Show->Frame(DXDraw->Surface());
    else
        DXDraw->Surface().Fill(FScene.Background);
    // A line that ended has left the list; a successor took its place with the same text; the player
    // added lines.
    if (Show && Show->Lines().List().size() != Running) ShowRunningText();
    DXDraw->Flip();
    if (Pending == TPendingCreate::Reload) qCDebug(lcScene, "first frame of the reloaded scene");
    if (Pending == TPendingCreate::Start) qCDebug(lcScene, "first frame of the scene");
}

void TForm1::Button1Click(QObject*) {
    Show.reset();
    // A fresh show, whose manager loads the font again: a missing font is reported by every press. A
    // self-playing one starts from its beginning, its timed lines counted at the frame timer's rate; the
    // lines' durations, holds and untils count at it in every show.
    const std::optional<double> Rate = FPlay.AutoPlay ? std::optional<double>(DXTimer->Rate()) : std::nullopt;
    Show = std::make_unique<TShow>(*DXDraw, FScene, Rate, DXTimer->Rate());
    Show->Start();
    Button3->setEnabled(true);
}

void TForm1::Button2Click(QObject*) {
    if (Show) Show->Lines().Clear();
    LineIndex = -1;
}

void TForm1::Button3Click(QObject* Sender) {
    if (!Show) return;
    if (LineIndex >= static_cast<int32_t>(FScene.Lines.size()) - 1) {
        if (Show->Lines().Count() != 0)
            ShowBox(QMessageBox::NoIcon, WaitMessage);
        else
            Button2Click(Sender);
        return;
    }
    ++LineIndex;
    AddScriptLine(LineIndex);
}

void TForm1::AddScriptLine(int32_t Index) { Show->Add(FScene.Lines.at(static_cast<size_t>(Index))); }

void TForm1::MakeStatusText() {
    if (StatusText) return;
    // The strip below the buttons, in the window's font; the layout above it stays as it is.
    StatusText = new QLabel(this);
}

void TForm1::MakeAuthoringKeys() {
    MakeStatusText();
    // Shortcuts, so that they work wherever the focus is; Space and Enter still press the focused button.
    const std::pair<Qt::Key, void (TForm1::*)()> Keys[] = {{Qt::Key_P, &TForm1::PauseClick},
                                                           {Qt::Key_Right, &TForm1::StepClick},
                                                           {Qt::Key_Home, &TForm1::RestartClick}};
    // The handler is captured by a copy of its own: clang before 16 cannot capture a structured binding.
    for (const auto& [Key, Handler] : Keys)
        connect(new QShortcut(QKeySequence(Key), this), &QShortcut::activated, this,
                [this, Run = Handler] { Guarded([&] { (this->*Run)(); }); });
}

void TForm1::PauseClick() {
    FPaused = !FPaused;
    ShowPlayStatus();
}

void TForm1::StepClick() {
    if (!FPaused) return;
    FPaused = false;
    DXTimerTimer(DXTimer, 0);
    FPaused = true;
    ShowPlayStatus();
}

void TForm1::RestartClick() {
    FPendingCreate = TPendingCreate::Start;
    // A paused show is shown at its first frame, and stays paused there.
    if (FPaused) StepClick();
}

void TForm1::ShowPlayStatus() {
    if (!StatusText) return;
    if (!FPaused) return ShowStatus(FReloadProblem);
    const int64_t Frame = Show ? Show->FrameCount() : 0;
    const double Rate = Show ? Show->Rate() : DXTimer->Rate();
    // Frame N is on the screen from (N - 1) / rate seconds after the start, as a line's time counts.
    const double Seconds = Frame > 0 ? double(Frame - 1) / Rate : 0;
    ShowStatus(
        QStringLiteral("Paused at %1 s, frame %2: P goes on, → draws the next frame, Home starts again")
            .arg(Seconds, 0, 'f', 3)
            .arg(Frame));
}

void TForm1::WatchScene() {
    MakeStatusText();
    FWatch = std::make_unique<TSceneWatch>();
    FWatch->OnChange = [this] { Guarded([this] { ReloadScene(); }); };
    FWatch->Watch(WatchedFiles(FScene));
}

bool TForm1::LoopDue() const { return FPlay.Loop && Player() && Show->Ended(); }

void TForm1::ReloadScene() {
    try {
        FScene = ReadScene(FScene.FileName, FPlay.Font());
    } catch (const ESceneError& Error) {
        // No box: it would stop the show until someone closes it.
        std::cerr << Error.what() << '\n';
        FReloadProblem = StatusLine(Error, FScene.FileName);
        ShowPlayStatus();
        FWatch->Watch(WatchedFiles(FScene, NamedFontFiles(FScene.FileName, FPlay.Font())));
        return;
    }
    for (const std::string& Warning : FScene.Warnings) std::cerr << Warning << '\n';
    FReloadProblem.clear();
    ShowPlayStatus();
    // The new scene may have another canvas: the lines on the old one go with it.
    if (DXDraw->AreaWidth() != FScene.Width || DXDraw->AreaHeight() != FScene.Height ||
        DXDraw->Background() != FScene.Background) {
        Show.reset();
        ShowRunningText();
        DXDraw->SetArea(FScene.Width, FScene.Height, FScene.Background);
        Arrange();
    }
    // The new scene may name other fonts.
    FWatch->Watch(WatchedFiles(FScene));
    // From its beginning: the buttons walk from line 0, and once something has been created (always in a
    // self-playing show), the next frame presses "Создать" with the new scene.
    LineIndex = 0;
    if (Show || FPlay.AutoPlay) FPendingCreate = TPendingCreate::Reload;
}

void TForm1::ShowStatus(const QString& Text) {
    // One line: a message too long for the strip keeps its place and cause and loses its end; the tooltip
    // holds it all.
    StatusText->setText(StatusText->fontMetrics().elidedText(Text, Qt::ElideRight, StatusText->width()));
    StatusText->setToolTip(Text);
}

template <class THandler> void TForm1::Press(THandler&& Handler) {
    Guarded(Handler);
    ShowRunningText();
}

template <class THandler> void TForm1::Guarded(THandler&& Handler) {
    try {
        Handler();
    } catch (const std::exception& Error) {
        ShowException(Error);
    }
    // A press may start lines, and a frame may end the last of them.
    DXTimer->SetIdle(!FramesNeeded());
}

// Frames show something new while lines are listed (but for lines that stay for ever), and in one frame
// more once the last has gone: the one that clears what it drew. A self-playing show needs them too while
// timed lines are still to come, and once a looping one has ended, for the frame that starts it again. After
// that the drawing area stays black until a press adds lines.
bool TForm1::FramesNeeded() const {
    if (FPaused) return false;
    // A pending "Создать" waits for the frame in which the drawing component first has its device.
    if (FPendingCreate != TPendingCreate::None) return true;
    if (!DXDraw->CanDraw()) return false;
    // A show at rest, its lines held for ever and no length to count to, would draw the same frame for
    // ever: a sign idles once it stands.
    if (Show && !Show->Lines().List().empty() && Show->AtRest() && !Show->LengthFrames()) return false;
    return (Show && !Show->Lines().List().empty()) || !DXDraw->Surface().Filled() ||
           (Player() && !Player()->AllStarted()) || LoopDue();
}

void TForm1::ShowException(const std::exception& Error) {
    QString Message = QString::fromUtf8(Error.what());
    if (!Message.isEmpty() && Message.back() > QLatin1Char('.')) Message += QLatin1Char('.');
    // Frames stop while the box is open, and go on where they stood once it is closed.
    const bool WasEnabled = DXTimer->Enabled();
    DXTimer->SetEnabled(false);
    ShowBox(QMessageBox::Critical, Message);
    DXTimer->SetEnabled(WasEnabled);
}

void TForm1::ShowBox(QMessageBox::Icon Icon, const QString& Text) {
    TWindowBox Box(Icon, Title, Text, *this);
    Box.setFont(font());
    Box.setWindowIcon(windowIcon());
    Box.exec();
}

void TForm1::ShowRunningText() {
    QStringList Texts;
    if (Show)
        for (const auto& Line : Show->Lines().List())
            Texts << QString::fromStdString(FromCp1251(Line->Text()));
    TDXDrawAccessible::SetShownText(*DXDraw, Texts.join(QLatin1Char('\n')));
}
