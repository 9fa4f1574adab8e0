// The window given a scene other than the built-in one: its buttons walk through that scene's lines.
#include "app/Main.h"

#include "support/BoxCloser.h"   // closes the wait message and tells what it said
#include "support/TestSupport.h" // the scratch directory and a small glyph strip

#include <QTest> // real mouse clicks

#include <gtest/gtest.h> // the test framework

namespace {

TScene Typed(std::vector<std::string> Texts) {
    TScene Scene{"scene.toml", "Font.bmp", {}};
    for (size_t I = 0; I < Texts.size(); ++I) Scene.Lines.push_back({0, 10 * int32_t(I), Texts[I], 1, 0, {}});
    return Scene;
}

class SceneWindow : public testing::Test {
protected:
    void Show(TScene Scene) {
        WriteTestStrip(2, 2);
        Form = std::make_unique<TForm1>(std::move(Scene));
        Form->DXTimer->SetEnabled(false);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    // The texts of the boxes a click opened.
    std::vector<QString> Click(QPushButton* Button) {
        std::vector<QString> Texts;
        for (const TBoxSeen& Box : ClosingBoxes([&] { QTest::mouseClick(Button, Qt::LeftButton); }))
            Texts.push_back(Box.Text);
        return Texts;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> Result;
        for (const auto& Effect : Form->Lines->FList) Result.push_back(Effect->FText);
        return Result;
    }
    void FramesUntilAllEnded() {
        for (int32_t I = 0; I < 1000 && Form->Lines->FCount != 0; ++I) Form->DXTimerTimer(Form->DXTimer, 16);
        ASSERT_EQ(Form->Lines->FCount, 0);
    }

    TScratchDir Scratch;
    std::unique_ptr<TForm1> Form;
};

const QString WaitMessage = "Дождитель окончания отрисовки всех строк или нажмите \"Очистить\"!";

TEST_F(SceneWindow, TheButtonsWalkThroughTheScenesLinesThenWaitAndClear) {
    Show(Typed({"ab", "c"}));
    EXPECT_TRUE(Click(Form->Button1).empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
    EXPECT_TRUE(Click(Form->Button3).empty());
    EXPECT_EQ(Form->LineIndex, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "c"}));
    EXPECT_EQ(Click(Form->Button3), std::vector<QString>{WaitMessage}) << "after the scene's last line";
    EXPECT_EQ(Form->LineIndex, 1);
    FramesUntilAllEnded();
    EXPECT_TRUE(Click(Form->Button3).empty());
    EXPECT_EQ(Form->LineIndex, -1);
    EXPECT_TRUE(Click(Form->Button3).empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
}

TEST_F(SceneWindow, ASceneOfOneLineWaitsAtTheFirstPress) {
    Show(Typed({"ab"}));
    Click(Form->Button1);
    EXPECT_EQ(Click(Form->Button3), std::vector<QString>{WaitMessage});
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
}

} // namespace
