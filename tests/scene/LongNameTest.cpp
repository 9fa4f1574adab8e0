// Names far longer than any installed family: the suggestion of the nearest ones does work bounded by
// the installed names, and the refusal quotes the name cut short, as every other message of the reader.
#include "glyphs/Glyphs.h" // the nearest installed families
#include "scene/Scene.h"   // the reader and its file limit

#include "support/TestSupport.h" // the scratch directory

#include <gtest/gtest.h> // the test framework

#include <fstream> // writes the scene file
#include <string>  // names and messages
#include <vector>  // the installed names

namespace {

struct TNearestCase {
    const char* Name;
    std::string Family;
    std::vector<std::string> Installed;
    std::vector<std::string> Nearest;
};

std::ostream& operator<<(std::ostream& Out, const TNearestCase& Case) { return Out << Case.Name; }

const std::vector<std::string> Three{"DejaVu Sans", "DejaVu Sans Mono", "WenQuanYi Micro Hei"};

// A million letters, and as many installed names as a large system has: comparing the whole name with
// every one of them, once per comparison of a sort, took hours.
std::vector<std::string> ManyFamilies() {
    std::vector<std::string> Names;
    for (int I = 0; I < 3000; ++I) Names.push_back("Family Number " + std::to_string(I) + " Condensed Bold");
    Names.push_back("Qqqq");
    return Names;
}

// clang-format off
const TNearestCase NearestCases[] = {
    {"OneSlip", "DejaVu Sanz", Three, {"DejaVu Sans", "DejaVu Sans Mono", "WenQuanYi Micro Hei"}},
    {"CaseIgnored", "wenquanyi micro hai", Three, {"WenQuanYi Micro Hei", "DejaVu Sans Mono", "DejaVu Sans"}},
    {"TiesInInstalledOrder", "Ab", {"Ax", "Ay", "Az", "Aw"}, {"Ax", "Ay", "Az"}},
    {"FewerThanThree", "Mono", {"Mono Sans"}, {"Mono Sans"}},
    {"NoneInstalled", "Mono", {}, {}},
    {"MillionLettersAgainstThousands", std::string(1000000, 'Q'), ManyFamilies(), {"Qqqq", "Family Number 0 Condensed Bold", "Family Number 1 Condensed Bold"}},
};
// clang-format on

class NearestFamily : public testing::TestWithParam<TNearestCase> {};

TEST_P(NearestFamily, NamesTheNearestInstalledFamiliesFirst) {
    EXPECT_EQ(NearestFamilies(GetParam().Family, GetParam().Installed), GetParam().Nearest);
}

INSTANTIATE_TEST_SUITE_P(Names, NearestFamily, testing::ValuesIn(NearestCases),
                         [](const testing::TestParamInfo<TNearestCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// A scene just within the file limit that names a family of a million letters is refused at the name,
// the name quoted short.
TEST(LongFamilyName, IsRefusedWithTheNameCutShort) {
    const TScratchDir Scratch;
    const std::string Head = "[font]\nfamily = \"";
    const std::string Tail = "\"\n[[line]]\nx = 0\ny = 0\ntext = \"Hi\"\neffect = \"typewriter\"\n";
    const std::string Name(MaxSceneFileSize - Head.size() - Tail.size(), 'X');
    std::ofstream("scene.toml", std::ios::binary) << Head << Name << Tail;
    try {
        ReadScene("scene.toml", TFontRequest{});
        ADD_FAILURE() << "the scene must be refused";
    } catch (const ESceneError& Error) {
        EXPECT_EQ(Error.Summary(), "scene.toml:2:10: error: no installed font family is named \"" +
                                       std::string(64, 'X') +
                                       "...\"; the nearest are \"DejaVu Sans\", \"DejaVu Sans Mono\" and "
                                       "\"WenQuanYi Micro Hei\"");
    }
}

} // namespace
