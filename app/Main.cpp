// The demonstration window: its layout, its handlers and the script they play.
#include "Main.h"

#include "Cp1251.h" // the script is written in UTF-8 and drawn in Windows-1251

#include <QCloseEvent> // FormClose runs when the window is closed
#include <QMessageBox> // the wait message and the exception box

const QString TForm1::Title = QStringLiteral("Kelvra: эффекты текста");

namespace {

struct TScriptLine {
    int32_t X, Y;
    uint8_t Effect, Successor;
    const char* Text; // UTF-8
};

// Each line starts with one effect and, when that ends, another takes over the same text and place.
constexpr std::array<TScriptLine, TForm1::ScriptLength> Script{{
    {16, 0, 6, 12, "Kelvra: демонстрация эффектов текста"},       // drop in, then random hide
    {16, 32, 4, 12, "Инструменты: C++20, Qt 6, CMake, GTest."},   // grow in, then random hide
    {16, 64, 5, 12, "Исходники и новости: https://example.org/"}, // shrink in, then random hide
    {16, 96, 1, 12, "Автор: команда разработки Kelvra"},          // typewriter, then random hide
    {64, 128, 8, 9, "Адрес электронной почты:"},                  // random reveal, then shrink away
    {352, 160, 2, 11, "demo@example.org."},                       // fade in, then fade out
    {224, 192, 7, 10, "Декабрь, 2026"},                           // rise in, then grow away
}};

const QString WaitMessage =
    QStringLiteral("Дождитель окончания отрисовки всех строк или нажмите \"Очистить\"!");

QPushButton* MakeButton(QWidget* Parent, const QString& Caption, int X, int Y, int Width) {
    auto* Button = new QPushButton(Caption, Parent);
    Button->setGeometry(X, Y, Width, 25);
    // Space presses a focused button anyway; Enter does so only for auto-default buttons, which outside a
    // dialog Qt does not make by itself.
    Button->setAutoDefault(true);
    return Button;
}

} // namespace

TForm1::TForm1(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    for (int32_t I = 0; I < ScriptLength; ++I) FScriptTexts[I] = ToCp1251(Script[I].Text);

    setWindowTitle(Title);
    QFont Small = font();
    Small.setPixelSize(11);
    setFont(Small);
    move(192, 107);
    setFixedSize(709, 454);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 689, 361);
    DXDraw = new TDXDraw(this);
    DXDraw->move(16, 16);
    DXDraw->setFocusPolicy(Qt::StrongFocus);
    DXDraw->OnInitializeError = [this](const std::exception& Error) { ShowException(Error); };
    Button1 = MakeButton(this, QStringLiteral("Создать"), 8, 376, 75);
    Button2 = MakeButton(this, QStringLiteral("Очистить"), 96, 376, 75);
    Button3 = MakeButton(this, QStringLiteral("Добавить следующую строку"), 192, 376, 177);
    Button3->setEnabled(false);
    setTabOrder(DXDraw, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);

    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(Button2); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(Button3); }); });

    DXTimer = new TDXTimer(this);
    DXTimer->ActiveOnly = true;
    DXTimer->OnTimer = [this](QObject* Sender, int32_t LagCount) {
        Guarded([&] { DXTimerTimer(Sender, LagCount); });
    };
    FormCreate(this);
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
    DXDraw->Surface().Fill(0);
    if (Lines) Lines->Update(DXDraw->Surface());
    DXDraw->Flip();
}

void TForm1::Button1Click(QObject*) {
    Lines.reset();
    Lines = std::make_unique<TKelvraLines>(*DXDraw);
    AddScriptLine(0);
    Button3->setEnabled(true);
}

void TForm1::Button2Click(QObject*) {
    if (Lines) Lines->Clear();
    LineIndex = -1;
}

void TForm1::Button3Click(QObject* Sender) {
    if (!Lines) return;
    if (LineIndex >= ScriptLength - 1) {
        if (Lines->FCount != 0)
            QMessageBox::information(nullptr, Title, WaitMessage);
        else
            Button2Click(Sender);
        return;
    }
    ++LineIndex;
    AddScriptLine(LineIndex);
}

void TForm1::AddScriptLine(int32_t Index) {
    const TScriptLine& Line = Script[Index];
    Lines->Add(Line.X, Line.Y, FScriptTexts[Index], Line.Effect, Line.Successor);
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
// one that clears what it drew. After that the drawing area stays black until a press adds lines.
bool TForm1::FramesNeeded() const {
    if (!DXDraw->CanDraw()) return false;
    return (Lines && !Lines->FList.empty()) || !DXDraw->Surface().Filled();
}

void TForm1::ShowException(const std::exception& Error) {
    QString Message = QString::fromUtf8(Error.what());
    if (!Message.isEmpty() && Message.back() > QLatin1Char('.')) Message += QLatin1Char('.');
    // Frames stop while the box is open, and go on where they stood once it is closed.
    const bool WasEnabled = DXTimer->Enabled();
    DXTimer->SetEnabled(false);
    QMessageBox Box(QMessageBox::Critical, Title, Message, QMessageBox::Ok);
    Box.exec();
    DXTimer->SetEnabled(WasEnabled);
}
