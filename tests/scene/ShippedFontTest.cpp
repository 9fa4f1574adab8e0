// Where a scene that names no font finds the shipped Font.bmp: the working folder first, then the data
// folder installed beside the program or the library, and where it looked when it is in neither.
#include "scene/ShippedFont.h" // the places under test
#include "scene/Scene.h"       // the reader's error and the name its messages start with

#include "support/TestSupport.h" // the scratch directory

#include <gtest/gtest.h> // the test framework

#include <filesystem> // the folders the strip is put in
#include <fstream>    // the strips, which need only be there

namespace {

namespace fs = std::filesystem;

// Where a Font.bmp lies before the look, and which one is found.
struct TPlaceCase {
    const char* Name;
    bool InWorkingFolder, Installed;
    bool FindsInstalled;
    friend void PrintTo(const TPlaceCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TPlaceCase PlaceCases[] = {
    {"WorkingFolderOnly", true, false, false},
    {"WorkingFolderBeforeTheInstalledOne", true, true, false},
    {"InstalledOnly", false, true, true},
};

class ShippedFont : public testing::TestWithParam<TPlaceCase> {
protected:
    ShippedFont() {
        fs::create_directories("usr/bin");
        fs::create_directories("usr/share/kelvra-demo");
    }
    // The data folder as the program usr/bin/kelvra-demo sees it.
    std::string DataDir() const { return InstalledDataDir("usr/bin/kelvra-demo", "../share/kelvra-demo"); }
    TScratchDir Scratch;
};

TEST_P(ShippedFont, IsTheWorkingFoldersElseTheInstalledOne) {
    const TPlaceCase& C = GetParam();
    if (C.InWorkingFolder) std::ofstream("Font.bmp") << "BM";
    if (C.Installed) std::ofstream("usr/share/kelvra-demo/Font.bmp") << "BM";
    const std::string Installed = (Scratch.Path() / "usr/share/kelvra-demo/Font.bmp").string();
    EXPECT_EQ(DataDir(), (Scratch.Path() / "usr/share/kelvra-demo").string());
    EXPECT_EQ(FindShippedFont(DataDir(), "hint"), C.FindsInstalled ? Installed : "Font.bmp");
    EXPECT_EQ(ShippedFontOr(DataDir()), C.FindsInstalled ? Installed : "Font.bmp");
}

INSTANTIATE_TEST_SUITE_P(Table, ShippedFont, testing::ValuesIn(PlaceCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// In neither place: the window is left to report the working folder's as it always has, the others say
// where they looked, in the words of whoever reads the scene.
TEST_F(ShippedFont, InNeitherPlaceIsRefusedNamingBoth) {
    EXPECT_EQ(ShippedFontOr(DataDir()), "Font.bmp");
    const TMessageSource Source("kelvra");
    try {
        FindShippedFont(DataDir(), "give the show a font");
        ADD_FAILURE() << "nothing thrown";
    } catch (const ESceneError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "kelvra: error: no Font.bmp in the working folder, nor " +
                      (Scratch.Path() / "usr/share/kelvra-demo/Font.bmp").string() +
                      "; give the show a font");
    }
}

} // namespace
