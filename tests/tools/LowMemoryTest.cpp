// kelvra-render on the largest canvas under a limit on its address space (as `ulimit -v` sets it): every
// format either writes its file or ends with status 1 and says that memory ran out, naming no library's
// raw words, never a crash; and leaves nothing behind when it fails.
#include "support/TestSupport.h" // the scratch directory, and whether the build is sanitized

#include <gtest/gtest.h> // the test framework

#include <QProcess> // runs the tool, with the limit set in the child

#include <sys/resource.h> // setrlimit of the child's address space

#include <filesystem> // what the run left in its folder
#include <fstream>    // the scene
#include <string>     // messages
#include <vector>     // the folder's entries

namespace {

namespace fs = std::filesystem;

// The largest canvas, two lines, a handful of frames; the shipped strip is named before it.
constexpr const char* BigScene = R"(width = 4096
height = 4096
[[line]]
x = 100
y = 100
text = "Hello big world"
effect = "fade in"
then = "random hide"
at = 0
[[line]]
x = 2000
y = 3000
text = "Another line"
effect = "grow in"
at = 0.2
)";

struct TLimitCase {
    const char* Name;
    const char* Output;
    long KiB; // of address space, as ulimit -v counts
};

std::ostream& operator<<(std::ostream& Out, const TLimitCase& Case) { return Out << Case.Name; }

// Before: a GIF at 450 MB ended in SIGSEGV inside libimagequant; at 300 MB with "std::bad_alloc"; an MP4
// with "Generic error in an external library", a WebM with "Invalid argument". At 250 MB, room to start
// but none for the canvas's surfaces, every format ended with the engine's own "Surface cannot be made".
const TLimitCase LimitCases[] = {
    {"GifAt450MB", "big.gif", 450000},   {"GifAt300MB", "big.gif", 300000},
    {"WebPAt300MB", "big.webp", 300000}, {"Mp4At450MB", "big.mp4", 450000},
    {"WebMAt450MB", "big.webm", 450000}, {"PngFramesAt450MB", "big/", 450000},
    {"GifAt250MB", "big.gif", 250000},   {"Mp4At250MB", "big.mp4", 250000},
};

class LowMemory : public testing::TestWithParam<TLimitCase> {
protected:
    TScratchDir Scratch;
};

TEST_P(LowMemory, WritesTheFileOrSaysMemoryRanOut) {
    if (SanitizedBuild) GTEST_SKIP() << "a sanitized build cannot run under a limit on its address space";
    std::ofstream("big.toml") << "font = \"" << KELVRA_FONT_BMP << "\"\n" << BigScene;
    const fs::path Scene = fs::absolute("big.toml");
    fs::create_directory("out");
    QProcess Tool;
    Tool.setWorkingDirectory("out");
    const rlim_t Bytes = rlim_t(GetParam().KiB) * 1024;
    Tool.setChildProcessModifier([Bytes] {
        const rlimit Limit{Bytes, Bytes};
        setrlimit(RLIMIT_AS, &Limit);
    });
    Tool.start(QStringLiteral(RENDER_EXE),
               {QString::fromStdString(Scene.string()), "-o", GetParam().Output, "--frames", "20"});
    ASSERT_TRUE(Tool.waitForFinished(240000));
    const std::string Errors = Tool.readAllStandardError().toStdString();
    ASSERT_EQ(Tool.exitStatus(), QProcess::NormalExit) << "the tool crashed: " << Errors;
    std::vector<std::string> Left;
    for (const fs::directory_entry& Entry : fs::directory_iterator("out"))
        Left.push_back(Entry.path().filename());
    if (Tool.exitCode() == 0) {
        EXPECT_EQ(Left, std::vector<std::string>{fs::path(GetParam().Output).parent_path().empty()
                                                     ? GetParam().Output
                                                     : fs::path(GetParam().Output).parent_path().string()});
        return;
    }
    EXPECT_EQ(Tool.exitCode(), 1) << Errors;
    EXPECT_NE(Errors.find("out of memory"), std::string::npos) << Errors;
    EXPECT_EQ(Errors.find("std::"), std::string::npos) << Errors;
    EXPECT_EQ(Left, std::vector<std::string>{}) << "a failed run leaves nothing";
}

INSTANTIATE_TEST_SUITE_P(Formats, LowMemory, testing::ValuesIn(LimitCases),
                         [](const testing::TestParamInfo<TLimitCase>& Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace
