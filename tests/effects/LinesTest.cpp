// The line manager: loading the strip and its metrics, adding lines, the frame's passes and clearing.
#include "effects/KelvraUnit.h"

#include "support/TestSupport.h" // generated strips, FIFOs, sockets, the scratch directory, a headless component

#include <gtest/gtest.h> // the test framework

#include <functional> // each case makes its own file

namespace {

// PrintTo makes the framework show a failing row by its name instead of dumping its bytes;
// LetterWidth and LetterHeight are the expected results, Width and Height the size of the strip
// that is written.
struct TMetricsCase {
    const char* Name;
    int32_t Width, Height;
    int32_t LetterWidth, LetterHeight;
    friend void PrintTo(const TMetricsCase& C, std::ostream* Out) { *Out << C.Name; }
};

class StripMetrics : public testing::TestWithParam<TMetricsCase> {};

// The division is whole-number and the height is taken over unchanged, so 2235 columns give 2235 /
// 222 = 10 with 15 columns to spare. The strip's colour plays no part. The area height comes from
// the component, not from the strip, which is why 200 is expected in each row.
TEST_P(StripMetrics, CellWidthIsTheWidthDividedBy222) {
    const TMetricsCase& C = GetParam();
    TScratchDir Scratch;
    WriteFile("Font.bmp", MakeBmp(C.Width, C.Height, [](int32_t, int32_t) { return 0x123456u; }));
    THeadlessDXDraw DXDraw(200);
    TKelvraLines Lines(DXDraw);
    EXPECT_EQ(Lines.Context().LetterWidth, C.LetterWidth);
    EXPECT_EQ(Lines.Context().LetterHeight, C.LetterHeight);
    EXPECT_EQ(Lines.Context().AreaHeight, 200);
    EXPECT_EQ(Lines.FCount, 0);
}

// The last row is one column short of a pixel per cell: 221 / 222 = 0. Construction still succeeds
// with a letter width of 0, and the height of 7 is kept.
const TMetricsCase MetricsCases[] = {
    {"Exact", 2220, 32, 10, 32},
    {"FifteenSpareColumns", 2235, 32, 10, 32},
    {"NarrowerThanTheCells", 221, 7, 0, 7},
};
INSTANTIATE_TEST_SUITE_P(Strips, StripMetrics, testing::ValuesIn(MetricsCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The cells start at byte 33, so 222 of them reach byte 254 and byte 255 would be cell 222,
// beginning at column 222 × 10 = 2220. With 15 spare columns the strip is 2235 wide, so columns
// 2220 to 2229 exist and are copied. No Update is needed, as the line's surface is filled when the
// line is added.
TEST(StripLookup, Byte255ShowsTheColumnsBeyondTheLastCell) {
    TScratchDir Scratch;
    WriteTestStrip(10, 4, 15);
    THeadlessDXDraw DXDraw(TestAreaHeight);
    TKelvraLines Lines(DXDraw);
    Lines.Add(0, 0, "\xFF", 1, 0);
    const TDirectDrawSurface& Cell = *Lines.FList[0]->FSurface;
    for (int32_t X = 0; X < 10; ++X) EXPECT_EQ(Cell.Pixel(X, 3), GlyphPixel(255, 3, X));
}

// Without spare columns the strip ends at column 2219, just where byte 255 would begin. The line
// is accepted all the same and its cell stays blank.
TEST(StripLookup, Byte255IsBlankOnAnExactStrip) {
    TScratchDir Scratch;
    WriteTestStrip(10, 4);
    THeadlessDXDraw DXDraw(TestAreaHeight);
    TKelvraLines Lines(DXDraw);
    Lines.Add(0, 0, "\xFF", 1, 0);
    EXPECT_EQ(LitPixels(*Lines.FList[0]->FSurface), 0);
}

// Expects the construction to fail with exactly Message.
template <class TException>
void ExpectConstructionFails(TCustomDXDraw& DXDraw, const std::string& Message,
                             const std::string& FontFileName = "Font.bmp") {
    // An exception of another type than TException is not caught here; it leaves the helper and
    // fails the calling test. FAIL returns from this helper only, so the caller goes on with its
    // next statement.
    try {
        TKelvraLines Lines(DXDraw, FontFileName);
        FAIL() << "construction must fail";
    } catch (const TException& Error) {
        // Comparing with a std::string compares the characters; two C strings under EXPECT_EQ
        // would compare addresses.
        EXPECT_EQ(Error.what(), Message);
    }
}

// A directory that bears the strip's name must give the same engine error as no file at all. The
// missing file has to be tried first, because the directory then takes its name.
TEST(LinesConstruction, WithoutFontBmpFailsWithTheEngineError) {
    TScratchDir Scratch;
    THeadlessDXDraw DXDraw(123);
    ExpectConstructionFails<TKelvraExc>(DXDraw, "Error! Cannot load file \"Font.bmp\"");
    std::filesystem::create_directory("Font.bmp");
    ExpectConstructionFails<TKelvraExc>(DXDraw, "Error! Cannot load file \"Font.bmp\"");
}

// The strip is 444 wide, so its letters are 444 / 222 = 2 wide. The two failing constructions use
// the same component while Lines is alive, so the last checks would catch metrics written to a
// shared place before the failure.
TEST(LinesConstruction, LoadsTheStripItIsGivenAndNamesItWhenItIsMissing) {
    TScratchDir Scratch;
    std::filesystem::create_directory("Strips");
    WriteFile("Strips/Small.bmp", MakeBmp(444, 3, [](int32_t, int32_t) { return 0x123456u; }));
    THeadlessDXDraw DXDraw(TestAreaHeight);
    TKelvraLines Lines(DXDraw, "Strips/Small.bmp");
    EXPECT_EQ(Lines.Context().LetterWidth, 2);
    EXPECT_EQ(Lines.Context().LetterHeight, 3);
    ExpectConstructionFails<TKelvraExc>(DXDraw, "Error! Cannot load file \"Other.bmp\"", "Other.bmp");
    ExpectConstructionFails<TKelvraExc>(DXDraw, "Error! Cannot load file \"Strips\"", "Strips");
    EXPECT_EQ(Lines.Context().LetterWidth, 2) << "a failed construction leaves a live manager as it was";
    EXPECT_EQ(Lines.Context().LetterHeight, 3);
}

// A strip made in memory (a font rendered at load) sets the letter size of its own manager only: a manager
// on a strip file beside it keeps its own, and each one's lines are as wide and high as its letters.
TEST(LinesConstruction, AStripInMemorySetsItsOwnManagersLetterSizeOnly) {
    TScratchDir Scratch;
    WriteTestStrip(10, 4);
    THeadlessDXDraw DXDraw(150);
    TKelvraLines FromFile(DXDraw);
    // The image is 3 × 222 = 666 pixels wide and 5 high, with one colour value per pixel; the
    // vector's size has to match width times height.
    const TPixelImage Strip{3 * GlyphCells, 5, std::vector<uint32_t>(3 * GlyphCells * 5, 0x00FF8000u)};
    TKelvraLines InMemory(DXDraw, Strip);
    EXPECT_EQ(InMemory.Context().LetterWidth, 3);
    EXPECT_EQ(InMemory.Context().LetterHeight, 5);
    EXPECT_EQ(InMemory.Context().AreaHeight, 150);
    EXPECT_EQ(FromFile.Context().LetterWidth, 10);
    EXPECT_EQ(FromFile.Context().LetterHeight, 4);
    // Both lines are added after both managers exist. Two letters give surfaces of 2 × 10 by 4 and
    // 2 × 3 by 5, so a size mixed up between the managers shows in both dimensions.
    FromFile.Add(0, 0, "ab", 1, 0);
    InMemory.Add(0, 0, "ab", 1, 0);
    EXPECT_EQ(FromFile.FList[0]->FSurface->Width(), 20);
    EXPECT_EQ(FromFile.FList[0]->FSurface->Height(), 4);
    EXPECT_EQ(InMemory.FList[0]->FSurface->Width(), 6);
    EXPECT_EQ(InMemory.FList[0]->FSurface->Height(), 5);
}

class NotAPlainFont : public testing::TestWithParam<TFontFileCase> {};

// The strip is opened once, and what was opened is what is checked and read: anything but a regular file
// gets the loader's own refusal, which names the cause, and nothing waits or reads without end.
TEST_P(NotAPlainFont, FailsWithTheLoadersMessageAndReleasesTheFontSurface) {
    TScratchDir Scratch;
    GetParam().Make();
    THeadlessDXDraw DXDraw(TestAreaHeight);
    ExpectConstructionFails<EDirectDrawSurfaceError>(DXDraw, std::string("Cannot load \"Font.bmp\": ") +
                                                                 GetParam().Cause);
    // The constructor threw, so no manager's destructor ran: a count of 0 means the surface was
    // given back while the exception was on its way out.
    EXPECT_EQ(DXDraw.FDevice.SurfaceCount(), 0) << "the font surface is released";
}

INSTANTIATE_TEST_SUITE_P(Files, NotAPlainFont, testing::ValuesIn(NotPlainFontFiles),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Four bytes are enough for the BM mark but not for the header. The file exists and opens, so the
// error is the surface's own type with the loader's text, not the engine's "Cannot load file".
TEST(LinesConstruction, AnUnreadableFilePassesThePlatformErrorThrough) {
    TScratchDir Scratch;
    WriteFile("Font.bmp", {'B', 'M', 0, 0});
    THeadlessDXDraw DXDraw(TestAreaHeight);
    ExpectConstructionFails<EDirectDrawSurfaceError>(
        DXDraw, "Cannot load \"Font.bmp\": the file ends inside the BMP header");
    EXPECT_EQ(DXDraw.FDevice.SurfaceCount(), 0) << "the font surface is released";
}

// The strip is present and valid, which leaves the missing device as the one cause of the failure.
// DDraw has to be cleared before the manager is constructed.
TEST(LinesConstruction, WithoutADeviceFailsWithoutHarm) {
    TScratchDir Scratch;
    WriteTestStrip(2, 2);
    THeadlessDXDraw DXDraw(TestAreaHeight);
    DXDraw.DDraw = nullptr;
    ExpectConstructionFails<TKelvraExc>(DXDraw, "Error! Cannot create a TDirectDrawSurface");
}

using LinesTest = TLinesFixture;

// AddAt inserts before the line at the index, and an index equal to the count appends. The Y
// values go from 1, 2 to 0, 1, 2, then 0, 1, 2, 3, and at last 9 goes in at index 2, giving 0, 1,
// 9, 2, 3.
TEST_F(LinesTest, AddAtPutsTheLineAtItsPositionAndCountsIt) {
    Lines->Add(0, 1, "a", 1, 0);
    Lines->Add(0, 2, "a", 1, 0);
    Lines->AddAt(0, 0, 0, "a", 1, 0);
    Lines->AddAt(3, 0, 3, "a", 1, 0);
    Lines->AddAt(2, 0, 9, "a", 1, 0);
    EXPECT_EQ(Ys(), (std::vector<int32_t>{0, 1, 9, 2, 3}));
    EXPECT_EQ(Lines->FCount, 5);
    const TKelvra& First = *Lines->FList[0];
    EXPECT_TRUE(First.FActive);
    EXPECT_EQ(First.FEffect, 1);
    EXPECT_EQ(First.FText, "a");
}

// Later means later in the list, not added later: "b" is added second but inserted at index 0, so
// "a" is drawn last and covers it. Five frames are needed because the typewriter shows its first
// letter in frame 5.
TEST_F(LinesTest, ALaterLineIsDrawnOverAnEarlierOne) {
    Lines->Add(5, 5, "a", 1, 0);
    Lines->AddAt(0, 5, 5, "b", 1, 0);
    for (int32_t Frame = 1; Frame <= 5; ++Frame) Lines->Update(Target);
    EXPECT_EQ(Target.Pixel(5, 5), GlyphPixel('a', 0, 0));
}

struct TBadAddCase {
    const char* Name;
    // The test's list holds one line when this is used, so -1, 0 and 1 are accepted and 2 is the
    // first index past the end.
    int32_t Index;
    std::string Text;
    uint8_t Effect, NextEffect;
    const char* Message;
    friend void PrintTo(const TBadAddCase& C, std::ostream* Out) { *Out << C.Name; }
};

// LinesTest supplies the manager and the target, and WithParamInterface adds the table's rows to a
// fixture that is not itself parameterised.
class BadAdd : public LinesTest, public testing::WithParamInterface<TBadAddCase> {};

// A refused AddAt must have no effect at all. One line is already there, so a wrongly inserted,
// lost or moved line would show in the Y values, and a stale count beside them.
TEST_P(BadAdd, FailsAndLeavesListAndCountUnchanged) {
    const TBadAddCase& C = GetParam();
    Lines->Add(0, 7, "a", 1, 0);
    // Counted after the first Add, so that line's own surface is included and any surplus after
    // the failure belongs to the refused line.
    const int32_t SurfacesBefore = DXDraw.FDevice.SurfaceCount();
    try {
        Lines->AddAt(C.Index, 0, 0, C.Text, C.Effect, C.NextEffect);
        FAIL() << "AddAt must fail";
    } catch (const TKelvraExc& Error) {
        EXPECT_STREQ(Error.what(), C.Message);
    }
    EXPECT_EQ(Ys(), std::vector<int32_t>{7});
    EXPECT_EQ(Lines->FCount, 1);
    EXPECT_EQ(DXDraw.FDevice.SurfaceCount(), SurfacesBefore) << "the new effect is released";
}

// Each row is wrong in one respect only, so its message shows which check refused it. The codes 0,
// 3, 13 and 255 stand for below the range, the gap inside it, just above it and the largest byte.
// A next effect of 0 is valid and means that no line follows.
const TBadAddCase BadAdds[] = {
    {"CodeZero", -1, "a", 0, 0, "Error! Unknown effect code 0"},
    {"CodeThree", -1, "a", 3, 0, "Error! Unknown effect code 3"},
    {"Code13", 0, "a", 13, 0, "Error! Unknown effect code 13"},
    {"Code255", 1, "a", 255, 0, "Error! Unknown effect code 255"},
    // A successor is refused where its code is given, not when the line ends.
    {"NextCodeThree", -1, "a", 1, 3, "Error! Unknown next effect code 3"},
    {"NextCode13", 0, "a", 1, 13, "Error! Unknown next effect code 13"},
    {"NextCode255", 1, "a", 1, 255, "Error! Unknown next effect code 255"},
    {"IndexPastTheEnd", 2, "a", 1, 0, "Error! List index out of bounds (2)"},
    {"IndexBelowMinusOne", -2, "a", 1, 0, "Error! List index out of bounds (-2)"},
    {"EmptyText", -1, "", 1, 0, "Error! A line needs at least one letter"},
};
INSTANTIATE_TEST_SUITE_P(Cases, BadAdd, testing::ValuesIn(BadAdds),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The field is open to anyone: a successor code that never went through AddAt still fails when the line
// ends, after the finished line has been released.
TEST_F(LinesTest, AnUnknownSuccessorSetAfterAddAtFailsInUpdate) {
    Lines->Add(0, 0, "a", 1, 0);
    Lines->FList[0]->FNextEffect = 13;
    // A one-letter typewriter line ends in frame 5, so four frames pass quietly and the fifth has
    // to start the successor.
    for (int32_t Frame = 1; Frame <= 4; ++Frame) Lines->Update(Target);
    try {
        Lines->Update(Target);
        FAIL() << "the frame in which the line ends must fail";
    } catch (const TKelvraExc& Error) {
        EXPECT_STREQ(Error.what(), "Error! Unknown effect code 13");
    }
    // The finished line is gone although its successor could not be made, and list and count
    // agree, so the manager stays usable after the exception.
    EXPECT_TRUE(Lines->FList.empty());
    EXPECT_EQ(Lines->FCount, 0);
    EXPECT_EQ(DXDraw.FDevice.SurfaceCount(), 2) << "only the font surface and the target remain";
}

// The failure is set up after the first Add, since that line needs a surface of its own. The
// surface's exception reaches the caller in its own type.
TEST_F(LinesTest, AFailingSurfaceLeavesListAndCountUnchanged) {
    Lines->Add(0, 7, "a", 1, 0);
    DXDraw.FDevice.FailAllocation(1);
    EXPECT_THROW(Lines->Add(0, 0, "abc", 1, 0), EDirectDrawSurfaceError);
    EXPECT_EQ(Ys(), std::vector<int32_t>{7});
    EXPECT_EQ(Lines->FCount, 1);
}

// The target is filled with 3 beforehand to show that Update does not clear it: a caller who wants
// an empty frame has to clear the target.
TEST_F(LinesTest, UpdateOnAnEmptyListDrawsNothing) {
    Target.Fill(3);
    Lines->Update(Target);
    EXPECT_EQ(Target.Pixel(0, 0), 3u);
    EXPECT_EQ(Lines->FCount, 0);
}

// At five frames a letter, "ab" ends in frame 10 and "abc" in frame 15. Both are still there after
// frame 9; frame 10 removes the first and must leave the second in the list.
TEST_F(LinesTest, AFinishedLineWithoutSuccessorLeaves) {
    Lines->Add(0, 0, "ab", 1, 0);
    Lines->Add(0, 10, "abc", 1, 0);
    for (int32_t Frame = 1; Frame <= 9; ++Frame) Lines->Update(Target);
    EXPECT_EQ(Lines->FCount, 2);
    Lines->Update(Target);
    EXPECT_EQ(Ys(), std::vector<int32_t>{10});
    EXPECT_EQ(Lines->FCount, 1);
}

// Both outer lines end in frame 10, while the six-letter line between them runs to frame 30. Two
// replacements in one frame must therefore keep the order and leave the middle line alone. Each
// successor takes over the position and text of the line it follows.
TEST_F(LinesTest, SuccessorsTakeTheirPlaceAndAreFirstDrawnInTheNextFrame) {
    Lines->Add(3, 0, "ab", 1, 1);
    Lines->Add(3, 10, "abcdef", 1, 0);
    Lines->Add(4, 20, "ba", 1, 1);
    for (int32_t Frame = 1; Frame <= 10; ++Frame) Lines->Update(Target);
    ASSERT_EQ(Ys(), (std::vector<int32_t>{0, 10, 20}));
    EXPECT_EQ(Lines->FCount, 3);
    for (size_t I : {size_t(0), size_t(2)}) {
        const TKelvra& Successor = *Lines->FList[I];
        EXPECT_EQ(Successor.FNextEffect, 0) << "a successor has none of its own";
        EXPECT_EQ(Successor.FLetters[0].Counter, 0) << "not drawn in the frame it was started";
        EXPECT_EQ(Successor.FX, I == 0 ? 3 : 4);
        EXPECT_EQ(Successor.FText, I == 0 ? "ab" : "ba");
    }
    Lines->Update(Target);
    // The counter goes up by one with each frame the waiting letter is drawn, so 1 proves that
    // frame 11 was the successor's first.
    EXPECT_EQ(Lines->FList[0]->FLetters[0].Counter, 1);
}

// The first line has a successor code, yet clearing starts none: it drops the lines without
// treating them as finished.
TEST_F(LinesTest, ClearReleasesEveryLine) {
    Lines->Add(0, 0, "a", 1, 1);
    Lines->Add(0, 0, "b", 1, 0);
    Lines->Clear();
    EXPECT_EQ(Lines->FCount, 0);
    EXPECT_TRUE(Lines->FList.empty());
    EXPECT_EQ(DXDraw.FDevice.SurfaceCount(), 2) << "only the font surface and the target remain";
    Lines->Update(Target);
    EXPECT_EQ(LitPixels(Target), 0);
}

// Two managers in one process, each on its own strip and area: each line is cut from its own manager's
// strip and set up with its own area, whichever manager was made last.
TEST(LinesContext, EachManagerKeepsItsOwnMetrics) {
    TScratchDir Scratch;
    WriteTestStrip(2, 3);
    // WriteTestStrip writes to Font.bmp, so the first strip has to be renamed before the second is
    // written over it.
    std::filesystem::rename("Font.bmp", "Small.bmp");
    WriteTestStrip(5, 7);
    THeadlessDXDraw SmallDXDraw(40), LargeDXDraw(90);
    TKelvraLines Small(SmallDXDraw, "Small.bmp");
    TKelvraLines Large(LargeDXDraw);
    // Small gets its line after Large was constructed, so metrics shared between managers would
    // give it letters 5 wide instead of 2.
    Small.Add(0, 10, "ab", 7, 0);
    Large.Add(0, 10, "ab", 7, 0);
    const TKelvra& SmallLine = *Small.FList[0];
    const TKelvra& LargeLine = *Large.FList[0];
    EXPECT_EQ(SmallLine.FSurface->Width(), 4);
    EXPECT_EQ(SmallLine.FSurface->Height(), 3);
    // Column 2 is where the second letter begins in cells 2 wide, so this pixel is the first
    // column of "b" in its bottom row.
    EXPECT_EQ(SmallLine.FSurface->Pixel(2, 2), GlyphPixel('b', 2, 0));
    EXPECT_EQ(LargeLine.FSurface->Width(), 10);
    EXPECT_EQ(LargeLine.FSurface->Pixel(5, 6), GlyphPixel('b', 6, 0));
    // The rise-in starts a letter's height below its own area.
    EXPECT_EQ(SmallLine.FLetters[0].Value, 40 + 3);
    EXPECT_EQ(LargeLine.FLetters[0].Value, 90 + 7);
}

} // namespace
