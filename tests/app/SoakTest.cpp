// The window over a long run: 200,000 frames with a seeded random sequence of presses of its three buttons.
#include "app/Main.h"

#include "support/BoxCloser.h"   // closes the wait messages the presses open
#include "support/TestSupport.h" // the scratch working directory

#include <QTest> // real clicks

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::count_if, std::max
#include <iostream>  // the run's figures
#include <random>    // the seeded sequence of presses

namespace {

constexpr int32_t SoakFrames = 200'000;
constexpr int32_t FramesPerPress = 40; // on average
constexpr uint32_t Seed = 20261222;

const QString WaitMessage = "Дождитель окончания отрисовки всех строк или нажмите \"Очистить\"!";

// The count matches the list, every listed line is running, and the device holds the back surface, the font
// surface and one surface per line, and nothing else.
testing::AssertionResult Consistent(const TForm1& Form) {
    const int32_t Surfaces = Form.DXDraw->DDraw->SurfaceCount();
    if (!Form.Lines()) {
        if (Surfaces == 1) return testing::AssertionSuccess();
        return testing::AssertionFailure() << Surfaces << " surfaces without a line manager";
    }
    const auto& List = Form.Lines()->FList;
    const auto Listed = static_cast<int32_t>(List.size());
    const auto Running = static_cast<int32_t>(
        std::count_if(List.begin(), List.end(), [](const auto& Effect) { return Effect->FActive; }));
    if (Form.Lines()->FCount == Listed && Running == Listed && Surfaces == 2 + Listed)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "FCount " << Form.Lines()->FCount << ", " << Listed << " listed, "
                                       << Running << " running, " << Surfaces << " surfaces";
}

TEST(Soak, RandomPressesOverTwoHundredThousandFramesKeepTheLinesConsistent) {
    TScratchDir Scratch;
    std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp");
    TForm1 Form;
    // Frames come from the test, one call of the frame handler each, not from the clock.
    Form.DXTimer->SetEnabled(false);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));

    QPushButton* const Buttons[] = {Form.Button1, Form.Button2, Form.Button3};
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<int32_t> PressNow(1, FramesPerPress), Which(0, 2);
    int32_t Presses[3] = {}, WaitMessages = 0, FramesWithLines = 0;
    size_t MostLines = 0;
    for (int32_t Frame = 1; Frame <= SoakFrames; ++Frame) {
        if (PressNow(Random) == 1) {
            const int32_t Button = Which(Random);
            ++Presses[Button];
            for (const TBoxSeen& Box :
                 ClosingBoxes([&] { QTest::mouseClick(Buttons[Button], Qt::LeftButton); })) {
                ASSERT_EQ(Box.Text, WaitMessage) << "before frame " << Frame;
                ++WaitMessages;
            }
            ASSERT_TRUE(Consistent(Form))
                << "after a press of Button" << Button + 1 << " before frame " << Frame;
        }
        Form.DXTimerTimer(Form.DXTimer, 16);
        ASSERT_TRUE(Consistent(Form)) << "after frame " << Frame;
        if (Form.Lines() && !Form.Lines()->FList.empty()) {
            ++FramesWithLines;
            MostLines = std::max(MostLines, Form.Lines()->FList.size());
        }
    }
    std::cout << "soak: " << SoakFrames << " frames, presses " << Presses[0] << " / " << Presses[1] << " / "
              << Presses[2] << " (Button1 / Button2 / Button3), " << WaitMessages << " wait messages, "
              << FramesWithLines << " frames with lines, at most " << MostLines << " lines at once\n";
    // The sequence must have reached the wait message, that is played the script to its last line.
    EXPECT_GT(WaitMessages, 0);
    Form.close();
    EXPECT_EQ(Form.Lines(), nullptr);
    EXPECT_EQ(Form.DXDraw->DDraw->SurfaceCount(), 1) << "closing releases every line and the font surface";
}

} // namespace
