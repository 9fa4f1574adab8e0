// Failure injection: pixel allocations that fail while the line manager adds a line, starts a successor or
// loads its strip, and while the window builds its lines or runs its frames.
#include "app/Main.h"           // the window
#include "effects/KelvraUnit.h" // the line manager

#include "support/BoxCloser.h"   // closes the error boxes and tells what they showed
#include "support/TestSupport.h" // generated strips, the scratch directory and a headless drawing component

#include <QTest> // real clicks

#include <gtest/gtest.h> // the test framework

namespace {

const char* const CannotBeMade = "Surface cannot be made";

class LinesFailure : public TLinesFixture {
protected:
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> Result;
        for (const auto& Effect : Lines->FList) Result.push_back(Effect->FEffect);
        return Result;
    }
    // The font surface, the target and one surface per line live on the device, and nothing else.
    testing::AssertionResult NothingElseOnTheDevice() const {
        const int32_t Expected = 2 + static_cast<int32_t>(Lines->FList.size());
        if (DXDraw.FDevice.SurfaceCount() == Expected &&
            Lines->FCount == static_cast<int32_t>(Lines->FList.size()))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << DXDraw.FDevice.SurfaceCount() << " surfaces for "
                                           << Lines->FList.size() << " lines, FCount " << Lines->FCount;
    }
};

struct TAddCase {
    const char* Name;
    int32_t Index;
    friend void PrintTo(const TAddCase& C, std::ostream* Out) { *Out << C.Name; }
};

class FailingAddAt : public LinesFailure, public testing::WithParamInterface<TAddCase> {};

TEST_P(FailingAddAt, LeavesListAndCountAsTheyWereAndReleasesTheNewLine) {
    Lines->Add(0, 1, "a", 1, 0);
    Lines->Add(0, 2, "b", 1, 0);
    DXDraw.FDevice.FailAllocation(1);
    try {
        Lines->AddAt(GetParam().Index, 0, 9, "abc", 1, 0);
        ADD_FAILURE() << "AddAt must fail";
    } catch (const EDirectDrawSurfaceError& Error) {
        EXPECT_STREQ(Error.what(), CannotBeMade);
    }
    EXPECT_EQ(Ys(), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(NothingElseOnTheDevice());

    Lines->AddAt(GetParam().Index, 0, 9, "abc", 1, 0);
    EXPECT_EQ(Lines->FCount, 3) << "the next AddAt succeeds";
    EXPECT_TRUE(NothingElseOnTheDevice());
}

const TAddCase AddCases[] = {{"Append", -1}, {"First", 0}, {"Middle", 1}, {"AtTheEnd", 2}};
INSTANTIATE_TEST_SUITE_P(Positions, FailingAddAt, testing::ValuesIn(AddCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Three typewriter lines that all finish in frame 10, each followed by a random hide (code 12). The retiring
// pass starts their successors from the highest position down; the FailOn-th of them fails.
struct TSuccessorCase {
    const char* Name;
    int32_t FailOn;
    std::vector<int32_t> YsAfterFailure, CodesAfterFailure;
    bool FirstLineDrawnAgain; // the finished line at y 0 is still listed and is drawn in the next frame
    std::vector<int32_t> YsAfterNextFrame;
    friend void PrintTo(const TSuccessorCase& C, std::ostream* Out) { *Out << C.Name; }
};

class FailingSuccessor : public LinesFailure, public testing::WithParamInterface<TSuccessorCase> {};

TEST_P(FailingSuccessor, ReleasesTheFinishedLineEndsThePassAndTheNextFrameRetiresTheRest) {
    const TSuccessorCase& C = GetParam();
    Lines->Add(0, 0, "ab", 1, 12);
    Lines->Add(0, 10, "cd", 1, 12);
    Lines->Add(0, 20, "ef", 1, 12);
    for (int32_t Frame = 1; Frame <= 9; ++Frame) Lines->Update(Target);
    ASSERT_EQ(Codes(), (std::vector<int32_t>{1, 1, 1}));

    DXDraw.FDevice.FailAllocation(C.FailOn);
    try {
        Lines->Update(Target);
        ADD_FAILURE() << "the frame must pass the error on";
    } catch (const EDirectDrawSurfaceError& Error) {
        EXPECT_STREQ(Error.what(), CannotBeMade);
    }
    EXPECT_EQ(Ys(), C.YsAfterFailure);
    EXPECT_EQ(Codes(), C.CodesAfterFailure);
    EXPECT_TRUE(NothingElseOnTheDevice()) << "the finished line and its failed successor are released";

    Target.Fill(0);
    Lines->Update(Target);
    EXPECT_EQ(Target.Pixel(0, 0) != 0, C.FirstLineDrawnAgain)
        << "a finished line left listed is drawn once more";
    EXPECT_EQ(Ys(), C.YsAfterNextFrame);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{12, 12})) << "every finished line is retired";
    EXPECT_TRUE(NothingElseOnTheDevice());
}

const TSuccessorCase SuccessorCases[] = {
    {"FirstStarted", 1, {0, 10}, {1, 1}, true, {0, 10}},
    {"SecondStarted", 2, {0, 20}, {1, 12}, true, {0, 20}},
    {"LastStarted", 3, {10, 20}, {12, 12}, false, {10, 20}},
};
INSTANTIATE_TEST_SUITE_P(Successors, FailingSuccessor, testing::ValuesIn(SuccessorCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Cells of 295 pixels, the widest a strip within the loader's bounds gives: a text of a few million letters
// is wider than 32 bits can count, and cannot have a surface.
constexpr int32_t WideCell = 295;

struct TTooWideCase {
    const char* Name;
    int64_t Width; // the smallest text width in pixels of the row, rounded up to whole letters
    friend void PrintTo(const TTooWideCase& C, std::ostream* Out) { *Out << C.Name; }
};

class TooWideText : public testing::TestWithParam<TTooWideCase> {
protected:
    TooWideText() : Target(DXDraw.FDevice) {
        WriteTestStrip(WideCell, 1);
        Lines = std::make_unique<TKelvraLines>(DXDraw);
        Lines->Add(0, 7, "a", 1, 0);
    }
    std::string Text() const { return std::string((GetParam().Width + WideCell - 1) / WideCell, 'a'); }

    TScratchDir Scratch;
    THeadlessDXDraw DXDraw{TestAreaHeight};
    std::unique_ptr<TKelvraLines> Lines;
    TDirectDrawSurface Target;
};

TEST_P(TooWideText, CannotHaveASurfaceAndAddAtLeavesTheListAsItWas) {
    const int32_t SurfacesBefore = DXDraw.FDevice.SurfaceCount();
    try {
        Lines->Add(0, 0, Text(), 1, 0);
        ADD_FAILURE() << "AddAt must fail";
    } catch (const EDirectDrawSurfaceError& Error) {
        EXPECT_STREQ(Error.what(), CannotBeMade);
    }
    ASSERT_EQ(Lines->FList.size(), 1u);
    EXPECT_EQ(Lines->FList[0]->FY, 7);
    EXPECT_EQ(Lines->FCount, 1);
    EXPECT_EQ(DXDraw.FDevice.SurfaceCount(), SurfacesBefore) << "the new line is released";

    // SetText alone: the text is kept and the surface holds no pixels, as when memory runs out.
    TKelvraPrint Effect(&DXDraw.FDevice, Lines->Context());
    Effect.SetText("ab");
    EXPECT_THROW(Effect.SetText(Text()), EDirectDrawSurfaceError);
    EXPECT_EQ(Effect.FText.size(), Text().size());
    EXPECT_FALSE(Effect.FSurface->HasPixels());
}

const TTooWideCase TooWideCases[] = {
    {"OnePastTheLargestWidth", int64_t(INT32_MAX) + 1},
    // 32 bits would count this width as 244 pixels: a narrow surface with letters drawn over each other.
    {"WrappingToANarrowWidth", int64_t(1) << 32},
};
INSTANTIATE_TEST_SUITE_P(Widths, TooWideText, testing::ValuesIn(TooWideCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(FailingConstruction, AFontSurfaceThatCannotBeMadeLeavesNoManagerAndTheLiveOneAsItWas) {
    TScratchDir Scratch;
    WriteTestStrip(7, 8);
    THeadlessDXDraw LiveDXDraw(99);
    const TKelvraLines Live(LiveDXDraw);
    WriteTestStrip(3, 4);
    THeadlessDXDraw DXDraw(123);
    DXDraw.FDevice.FailAllocation(1);
    try {
        TKelvraLines Lines(DXDraw);
        ADD_FAILURE() << "the construction must fail";
    } catch (const EDirectDrawSurfaceError& Error) {
        EXPECT_STREQ(Error.what(), CannotBeMade);
    }
    EXPECT_EQ(DXDraw.FDevice.SurfaceCount(), 0) << "the font surface is released";
    EXPECT_EQ(Live.Context().LetterWidth, 7);
    EXPECT_EQ(Live.Context().LetterHeight, 8);
    EXPECT_EQ(Live.Context().AreaHeight, 99);

    TKelvraLines Lines(DXDraw);
    EXPECT_EQ(Lines.Context().LetterWidth, 3) << "the next construction succeeds";
    EXPECT_EQ(Lines.Context().AreaHeight, 123);
    EXPECT_EQ(Live.Context().LetterWidth, 7) << "and sets its own metrics only";
}

// The window, with frames driven by the tests and every box closed by them.
class WindowFailure : public testing::Test {
protected:
    WindowFailure() {
        std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp");
        Form.DXTimer->SetEnabled(false);
        Form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    std::vector<TBoxSeen> Click(QPushButton* Button) {
        return ClosingBoxes([&] { QTest::mouseClick(Button, Qt::LeftButton); });
    }
    // Frames as the frame timer runs them: an exception that leaves one is shown in a box.
    std::vector<TBoxSeen> TimerFrames(int32_t Count) {
        return ClosingBoxes([&] {
            for (int32_t I = 0; I < Count; ++I) Form.DXTimer->OnTimer(Form.DXTimer, 16);
        });
    }
    TDirectDraw& Device() { return *Form.DXDraw->DDraw; }
    static void ExpectTheSurfaceErrorBox(const std::vector<TBoxSeen>& Boxes) {
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
        EXPECT_EQ(Boxes[0].Title, TForm1::Title);
        EXPECT_EQ(Boxes[0].Text, "Surface cannot be made.") << "a full stop is appended";
    }

    TScratchDir Scratch;
    TForm1 Form;
};

struct TCreateCase {
    const char* Name;
    int32_t FailOn; // 1: the font surface, 2: the surface of script line 0
    bool ManagerRemains;
    friend void PrintTo(const TCreateCase& C, std::ostream* Out) { *Out << C.Name; }
};

class WindowFailingCreate : public WindowFailure, public testing::WithParamInterface<TCreateCase> {};

TEST_P(WindowFailingCreate, ShowsTheErrorAndTheProgramGoesOn) {
    Device().FailAllocation(GetParam().FailOn);
    ExpectTheSurfaceErrorBox(Click(Form.Button1));
    ASSERT_EQ(Form.Lines() != nullptr, GetParam().ManagerRemains);
    if (Form.Lines()) {
        EXPECT_EQ(Form.Lines()->FCount, 0);
    }
    EXPECT_FALSE(Form.Button3->isEnabled());
    EXPECT_TRUE(TimerFrames(3).empty());
    EXPECT_EQ(LitPixels(Form.DXDraw->Surface()), 0);

    EXPECT_TRUE(Click(Form.Button1).empty());
    ASSERT_NE(Form.Lines(), nullptr);
    EXPECT_EQ(Form.Lines()->FCount, 1);
    EXPECT_TRUE(Form.Button3->isEnabled());
    EXPECT_TRUE(TimerFrames(100).empty());
    EXPECT_GT(LitPixels(Form.DXDraw->Surface()), 0) << "the next frames show line 0";
}

const TCreateCase CreateCases[] = {{"FontSurface", 1, false}, {"FirstLinesSurface", 2, true}};
INSTANTIATE_TEST_SUITE_P(Allocations, WindowFailingCreate, testing::ValuesIn(CreateCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WindowFailure, AFailingSuccessorInAFrameShowsTheErrorAndTheFramesGoOn) {
    ASSERT_TRUE(Click(Form.Button1).empty());
    // Frames allocate nothing but the surfaces of successors: the first allocation is line 0's successor.
    Device().FailAllocation(1);
    std::vector<TBoxSeen> Boxes;
    for (int32_t Frame = 0; Frame < 10000 && Boxes.empty(); ++Frame) Boxes = TimerFrames(1);
    ExpectTheSurfaceErrorBox(Boxes);
    EXPECT_EQ(Form.Lines()->FCount, 0) << "the finished line is released";
    EXPECT_TRUE(Form.Lines()->FList.empty());
    EXPECT_EQ(Device().SurfaceCount(), 2) << "only the back surface and the font surface remain";

    EXPECT_TRUE(Click(Form.Button3).empty());
    EXPECT_TRUE(TimerFrames(100).empty());
    EXPECT_EQ(Form.Lines()->FCount, 1);
    EXPECT_GT(LitPixels(Form.DXDraw->Surface()), 0) << "the next line is drawn";
}

} // namespace
