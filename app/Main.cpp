// The demonstration window: its layout and its handlers.
#include "Main.h"

#include "platform/widgets/DXDrawAccessible.h" // what a screen reader reads of the drawing area
#include "scene/Cp1251.h"                      // the lines' texts in UTF-8 for assistive technology

#include <QCloseEvent>      // FormClose runs when the window is closed
#include <QFileInfo>        // the scene file's name without its folder, for the status line
#include <QIcon>            // the window's icon
#include <QImage>           // the icon's pictures
#include <QLoggingCategory> // the first frame of a reloaded scene, for measurements of the reload
#include <QPainter>         // renders the icon's pictures
#include <QStringList>      // the running lines' texts
#include <QSvgRenderer>     // the icon is an SVG

#include <iostream> // a failed reload's message and a reloaded scene's warnings on stderr
#include <utility>  // std::exchange of the pending "Создать"

Q_LOGGING_CATEGORY(lcScene, "kelvra.scene", QtWarningMsg)

const QString TForm1::Title = QStringLiteral("Kelvra: эффекты текста");

namespace {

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

// The status line's text for a failed reload: the message's first line, its file named without the
// folder so that the place and the cause come first.
QString StatusLine(const ESceneError& Error, const std::string& FileName) {
    std::string Summary = Error.Summary();
    const std::string Base = QFileInfo(QString::fromStdString(FileName)).fileName().toStdString();
    if (Summary.rfind(FileName + ":", 0) == 0) Summary.replace(0, FileName.size(), Base);
    return QString::fromStdString(Summary);
}

QPushButton* MakeButton(QWidget* Parent, const QString& Caption, int X, int Y, int Width) {
    auto* Button = new QPushButton(Caption, Parent);
    Button->setGeometry(X, Y, Width, 25);
    // Space presses a focused button anyway; Enter does so only for auto-default buttons, which outside a
    // dialog Qt does not make by itself.
    Button->setAutoDefault(true);
    return Button;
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
    move(192, 107);
    setFixedSize(709, 454);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 689, 361);
    TDXDrawAccessible::Install();
    DXDraw = new TDXDraw(this);
    DXDraw->move(16, 16);
    DXDraw->setFocusPolicy(Qt::StrongFocus);
    DXDraw->OnInitializeError = [this](const std::exception& Error) {
        // Without a device nothing is ever drawn: a self-playing show does not wait for one.
        FPendingCreate = TPendingCreate::None;
        ShowException(Error);
    };
    Button1 = MakeButton(this, QStringLiteral("Создать"), 8, 376, 75);
    Button2 = MakeButton(this, QStringLiteral("Очистить"), 96, 376, 75);
    Button3 = MakeButton(this, QStringLiteral("Добавить следующую строку"), 192, 376, 177);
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
    DXTimer->OnTimer = [this](QObject* Sender, int32_t LagCount) {
        Guarded([&] { DXTimerTimer(Sender, LagCount); });
    };
    if (FPlay.Watch) WatchScene();
    FormCreate(this);
    if (FPlay.AutoPlay) FPendingCreate = TPendingCreate::Start;
    DXTimer->SetIdle(!FramesNeeded());
    DXTimer->SetEnabled(true);
}

// The lines go before the drawing component gives up the device they were made on.
TForm1::~TForm1() { FormClose(this); }

void TForm1::closeEvent(QCloseEvent* Event) {
    FormClose(this);
    QWidget::closeEvent(Event);
}

void TForm1::FormCreate(QObject*) { LineIndex = 0; }

void TForm1::FormClose(QObject*) { Lines.reset(); }

void TForm1::DXTimerTimer(QObject*, int32_t) {
    // LagCount is not used: each frame is one step of every animation, however long it took.
    if (!DXDraw->CanDraw()) return;
    const TPendingCreate Pending = std::exchange(FPendingCreate, TPendingCreate::None);
    const bool Create = Pending != TPendingCreate::None || LoopDue();
    if (Create) {
        // The lines it replaces are gone even when the new manager cannot be made.
        Lines.reset();
        ShowRunningText();
        Button1Click(Button1);
    }
    const size_t Running = Lines ? Lines->FList.size() : 0;
    DrawSceneFrame(DXDraw->Surface(), Lines.get(), Player.get());
    // A line that ended has left the list; a successor took its place with the same text; the player
    // added lines.
    if (Lines && Lines->FList.size() != Running) ShowRunningText();
    DXDraw->Flip();
    if (Pending == TPendingCreate::Reload) qCDebug(lcScene, "first frame of the reloaded scene");
    if (Pending == TPendingCreate::Start) qCDebug(lcScene, "first frame of the scene");
}

void TForm1::Button1Click(QObject*) {
    Lines.reset();
    Player.reset();
    Lines = MakeLines(*DXDraw, FScene);
    // A self-playing show starts from its beginning: its player adds line 0 in the next frame, or at its
    // time, and the other lines at theirs.
    if (FPlay.AutoPlay)
        Player = std::make_unique<TScenePlayer>(FScene, DXTimer->Rate());
    else
        AddScriptLine(0);
    Button3->setEnabled(true);
}

void TForm1::Button2Click(QObject*) {
    if (Lines) Lines->Clear();
    LineIndex = -1;
}

void TForm1::Button3Click(QObject* Sender) {
    if (!Lines) return;
    if (LineIndex >= static_cast<int32_t>(FScene.Lines.size()) - 1) {
        if (Lines->FCount != 0)
            ShowBox(QMessageBox::NoIcon, WaitMessage);
        else
            Button2Click(Sender);
        return;
    }
    ++LineIndex;
    AddScriptLine(LineIndex);
}

void TForm1::AddScriptLine(int32_t Index) {
    AddSceneLine(*Lines, FScene.Lines.at(static_cast<size_t>(Index)));
}

void TForm1::WatchScene() {
    // The strip below the buttons, in the window's font; the layout above it stays as it is.
    StatusText = new QLabel(this);
    StatusText->setGeometry(8, 412, 693, 17);
    FWatch = std::make_unique<TSceneWatch>();
    FWatch->OnChange = [this] { Guarded([this] { ReloadScene(); }); };
    FWatch->Watch({FScene.FileName, FScene.Font});
}

bool TForm1::LoopDue() const { return FPlay.Loop && Player && Lines && ShowEnded(*Player, Lines.get()); }

void TForm1::ReloadScene() {
    try {
        FScene = ReadScene(FScene.FileName, FPlay.Font());
    } catch (const ESceneError& Error) {
        // No box: it would stop the show until someone closes it.
        std::cerr << Error.what() << '\n';
        ShowStatus(StatusLine(Error, FScene.FileName));
        return;
    }
    for (const std::string& Warning : FScene.Warnings) std::cerr << Warning << '\n';
    ShowStatus({});
    // The new scene may name another font.
    FWatch->Watch({FScene.FileName, FScene.Font});
    // From its beginning: the buttons walk from line 0, and once something has been created (always in a
    // self-playing show), the next frame presses "Создать" with the new scene.
    LineIndex = 0;
    if (Lines || FPlay.AutoPlay) FPendingCreate = TPendingCreate::Reload;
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

// Frames show something new while lines are listed, and in one frame more once the last has gone: the
// one that clears what it drew. A self-playing show needs them too while timed lines are still to come,
// and once a looping one has ended, for the frame that starts it again. After that the drawing area stays
// black until a press adds lines.
bool TForm1::FramesNeeded() const {
    // A pending "Создать" waits for the frame in which the drawing component first has its device.
    if (FPendingCreate != TPendingCreate::None) return true;
    if (!DXDraw->CanDraw()) return false;
    return (Lines && !Lines->FList.empty()) || !DXDraw->Surface().Filled() ||
           (Player && !Player->AllStarted()) || LoopDue();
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
    // Without a parent the box is centred on the screen, and takes the application's font and icon.
    QMessageBox Box(Icon, Title, Text, QMessageBox::Ok);
    Box.setFont(font());
    Box.setWindowIcon(windowIcon());
    Box.exec();
}

void TForm1::ShowRunningText() {
    QStringList Texts;
    if (Lines)
        for (const auto& Line : Lines->FList) Texts << QString::fromStdString(FromCp1251(Line->FText));
    TDXDrawAccessible::SetShownText(*DXDraw, Texts.join(QLatin1Char('\n')));
}
