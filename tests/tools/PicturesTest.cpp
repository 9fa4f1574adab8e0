// Tests of kelvra-render --contact-sheet: every frame it writes is the engine's frame of the same line,
// seed and number.
#include "support/TestSupport.h" // the scratch directory, generated strips, the headless drawing component
#include "tools/render/PictureScript.h" // the lines, the frames and the crops the tool uses
#include "tools/render/Stage.h"         // the seed the tool uses

#include <gtest/gtest.h> // the test framework

#include <QFile>         // the sheets' bytes
#include <QImage>        // reads the tool's PNG files
#include <QProcess>      // runs the tool, with a fontconfig set-up of its own
#include <QTemporaryDir> // a working directory without Font.bmp

#include <filesystem> // the tool's output folder
#include <fstream>    // the fontconfig set-ups
#include <map>        // the frames written of a row, by number
#include <ostream>    // PrintTo
#include <sstream>    // the description of a difference
#include <string>     // file names
#include <vector>     // the cases and the frame numbers

namespace {

namespace fs = std::filesystem;
using PictureScript::TRow;

struct TRun {
    int ExitCode;
    QString Errors;
};

TRun RunTool(const QString& WorkDir, const QStringList& Arguments) {
    QProcess Tool;
    Tool.setWorkingDirectory(WorkDir);
    Tool.start(QStringLiteral(RENDER_EXE), Arguments);
    EXPECT_TRUE(Tool.waitForFinished()) << "kelvra-render did not finish";
    EXPECT_EQ(Tool.exitStatus(), QProcess::NormalExit) << "kelvra-render crashed";
    return {Tool.exitCode(), QString::fromLocal8Bit(Tool.readAllStandardError())};
}

// One run of the tool for the whole program, in a scratch directory holding the shipped Font.bmp. The
// scratch directory is also the working directory of the replays, which load the same Font.bmp.
struct TToolRun {
    TToolRun() {
        fs::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp");
        Result = RunTool(QString::fromStdString(Scratch.Path().string()), {"--contact-sheet", "out"});
    }
    TScratchDir Scratch;
    TRun Result{};
    fs::path Out() const { return Scratch.Path() / "out"; }
};
const TToolRun& ToolRun() {
    static const TToolRun Run;
    return Run;
}

// The frames written of Row: the files <name>-<frame>.png.
std::map<int32_t, fs::path> FramesWritten(const TRow& Row) {
    std::map<int32_t, fs::path> Frames;
    const std::string Stem = std::string(Row.Name) + "-";
    for (const fs::directory_entry& Entry : fs::directory_iterator(ToolRun().Out())) {
        const std::string File = Entry.path().filename().string();
        if (File.rfind(Stem, 0) != 0 || Entry.path().extension() != ".png") continue;
        const std::string Number = File.substr(Stem.size(), File.size() - Stem.size() - 4);
        if (Number.empty() || Number.find_first_not_of("0123456789") != std::string::npos) continue;
        Frames[std::stoi(Number)] = Entry.path();
    }
    return Frames;
}

// How Picture, taken at Crop, differs from the whole back surface: a pixel of its own that is not the
// engine's, or a lit pixel of the engine's that the crop left out. Empty if none.
std::string Difference(const QImage& Picture, const TDirectDrawSurface& Back, const TRect& Crop) {
    if (Picture.width() != Crop.Width() || Picture.height() != Crop.Height())
        return "picture of " + std::to_string(Picture.width()) + " x " + std::to_string(Picture.height()) +
               ", crop of " + std::to_string(Crop.Width()) + " x " + std::to_string(Crop.Height());
    for (int32_t Y = 0; Y < Back.Height(); ++Y)
        for (int32_t X = 0; X < Back.Width(); ++X) {
            const bool Inside = X >= Crop.Left && X < Crop.Right && Y >= Crop.Top && Y < Crop.Bottom;
            // PNG has no use for the top byte: the colour alone is compared.
            const uint32_t Seen = Inside ? Picture.pixel(X - Crop.Left, Y - Crop.Top) & 0x00FFFFFFu : 0;
            if (Seen != Back.Pixel(X, Y)) {
                std::ostringstream Out;
                Out << "area pixel (" << X << ", " << Y << "): engine " << std::hex << Back.Pixel(X, Y)
                    << ", picture " << Seen << (Inside ? "" : " (outside the crop)");
                return Out.str();
            }
        }
    return {};
}

struct TRowCase {
    const TRow* Row;
    friend void PrintTo(const TRowCase& C, std::ostream* Out) { *Out << C.Row->Name; }
};
std::vector<TRowCase> RowCases() {
    std::vector<TRowCase> Cases;
    for (const TRow& Row : PictureScript::Rows) Cases.push_back({&Row});
    return Cases;
}

class PicturesRow : public testing::TestWithParam<TRowCase> {};

} // namespace

TEST(PicturesTool, WritesTheContactSheet) {
    ASSERT_EQ(ToolRun().Result.ExitCode, 0) << ToolRun().Result.Errors.toStdString();
    const QImage Sheet(QString::fromStdString((ToolRun().Out() / "effects.png").string()));
    EXPECT_FALSE(Sheet.isNull()) << "no readable effects.png";
    EXPECT_FALSE(ToolRun().Result.Errors.contains(QLatin1String("warning")))
        << ToolRun().Result.Errors.toStdString();
}

// The sheet's labels are in one family whichever sans-serif font the machine prefers: made under two
// fontconfig set-ups that differ in that preference alone, the sheets are the same bytes.
TEST(PicturesTool, WritesTheSameSheetWhicheverSansSerifTheMachinePrefers) {
    TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp");
    std::vector<QByteArray> Sheets;
    for (const char* Preferred : {"DejaVu Sans", "Noto Sans"}) {
        const fs::path Config = Scratch.Path() / (std::string(Preferred) + ".conf");
        std::ofstream(Config)
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig><include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"
               "<alias binding=\"strong\"><family>sans-serif</family><prefer><family>"
            << Preferred << "</family></prefer></alias></fontconfig>\n";
        QProcess Tool;
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(QStringLiteral("FONTCONFIG_FILE"), QString::fromStdString(Config.string()));
        Tool.setProcessEnvironment(Environment);
        Tool.setWorkingDirectory(QString::fromStdString(Scratch.Path().string()));
        Tool.start(QStringLiteral(RENDER_EXE), {"--contact-sheet", Preferred});
        ASSERT_TRUE(Tool.waitForFinished());
        ASSERT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();
        QFile Sheet(QString::fromStdString((Scratch.Path() / Preferred / "effects.png").string()));
        ASSERT_TRUE(Sheet.open(QIODevice::ReadOnly));
        Sheets.push_back(Sheet.readAll());
    }
    EXPECT_TRUE(Sheets[0] == Sheets[1]) << "the sheets differ with the sans-serif font preferred";
}

// The engine loads a strip narrower than its 222 cells with letters 0 pixels wide, and the pictures show
// nothing: the tool does its work all the same, and says why they are empty.
TEST(PicturesTool, WarnsThatAStripNarrowerThan222PixelsShowsNoLetters) {
    TScratchDir Scratch;
    WriteFile("Font.bmp", MakeBmp(221, 7, [](int32_t, int32_t) { return 0xFFFFFFu; }));
    const TRun Run = RunTool(QString::fromStdString(Scratch.Path().string()), {"--contact-sheet", "out"});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();
    EXPECT_TRUE(Run.Errors.contains(QLatin1String("kelvra-render: Font.bmp: warning: ")) &&
                Run.Errors.contains(QLatin1String("shows no letters")))
        << Run.Errors.toStdString();
}

// The replay is the window's frame: fill with 0, one Update, on a line manager of its own.
TEST_P(PicturesRow, EachFrameWrittenIsTheEnginesFrameOfTheSameLine) {
    const TRow& Row = *GetParam().Row;
    ASSERT_EQ(ToolRun().Result.ExitCode, 0) << ToolRun().Result.Errors.toStdString();
    const std::map<int32_t, fs::path> Written = FramesWritten(Row);
    ASSERT_FALSE(Written.empty()) << "no frames of " << Row.Name;

    THeadlessDXDraw DXDraw(PictureScript::BackHeight);
    TDirectDrawSurface Back(DXDraw.FDevice);
    Back.SetSize(PictureScript::BackWidth, PictureScript::BackHeight);
    TKelvraLines Lines(DXDraw);
    const Stage::TSeededPlay Seeded(Lines, Stage::DefaultSeed);
    Lines.Add(Row.X, Row.Y, Row.Text, Row.Code, 0);
    int32_t Last = 0;
    while (Lines.FCount != 0) {
        ASSERT_LT(Last, 100000) << "the line never ended";
        Back.Fill(0);
        Lines.Update(Back);
        const auto It = Written.find(++Last);
        if (It == Written.end()) continue;
        const QImage Picture(QString::fromStdString(It->second.string()));
        ASSERT_FALSE(Picture.isNull()) << "cannot read " << It->second;
        EXPECT_EQ(Difference(Picture, Back, PictureScript::Crop(Row, Lines.Context())), "")
            << "frame " << Last;
    }

    std::vector<int32_t> Numbers;
    for (const auto& [Frame, Path] : Written) Numbers.push_back(Frame);
    EXPECT_EQ(Numbers, PictureScript::Frames(Last)) << "the line lasted " << Last << " frames";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PicturesRow, testing::ValuesIn(RowCases()),
                         [](const testing::TestParamInfo<TRowCase>& Info) {
                             std::string Name = Info.param.Row->Name;
                             for (char& C : Name)
                                 if (C == '-') C = '_';
                             return Name;
                         });

struct TFailureCase {
    const char* Name;
    QStringList Arguments;
    int ExitCode;
    const char* Message;
    friend void PrintTo(const TFailureCase& C, std::ostream* Out) { *Out << C.Name; }
};

class PicturesFailure : public testing::TestWithParam<TFailureCase> {};

// Both in a directory without Font.bmp: a bad option is refused before the strip is looked for, and a
// missing strip is bad input, reported as the scene reader reports it.
TEST_P(PicturesFailure, StopsWithAMessageAndWritesNothing) {
    const TFailureCase& C = GetParam();
    QTemporaryDir Empty;
    ASSERT_TRUE(Empty.isValid());
    const TRun Run = RunTool(Empty.path(), C.Arguments);
    EXPECT_EQ(Run.ExitCode, C.ExitCode);
    EXPECT_TRUE(Run.Errors.contains(QString::fromUtf8(C.Message))) << Run.Errors.toStdString();
    EXPECT_TRUE(fs::is_empty(Empty.path().toStdString())) << "the tool left files behind";
}

INSTANTIATE_TEST_SUITE_P(
    Tool, PicturesFailure,
    testing::Values(TFailureCase{"NoFontBmp",
                                 {"--contact-sheet", "out"},
                                 2,
                                 "kelvra-render: error: no Font.bmp in the working folder, nor "},
                    TFailureCase{"UnknownOption",
                                 {"--contact-sheet", "out", "--out", "x"},
                                 2,
                                 "kelvra-render: error: Unknown option 'out'."}),
    [](const testing::TestParamInfo<TFailureCase>& Info) { return std::string(Info.param.Name); });
