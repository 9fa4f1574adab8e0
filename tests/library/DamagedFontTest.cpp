// Fonts whose tables are damaged, made from DejaVu Sans: each is refused as damaged, with the cause, by
// every way a font comes in (a scene's [font] table, kelvra-render's --font and the library's font
// argument), never played as a show of blank frames.
#include "kelvra/kelvra.h" // the library's openings

#include "support/TestSupport.h" // the scratch directory

#include <gtest/gtest.h> // the test framework

#include <QProcess> // runs kelvra-render

#include <algorithm>  // std::min of the message's end
#include <cstdint>    // the font's bytes
#include <cstring>    // std::memcmp of a table's tag
#include <filesystem> // the undamaged font copied in
#include <fstream>    // the damaged font and the scene
#include <functional> // each damage and each way in
#include <iterator>   // std::istreambuf_iterator of the font
#include <ostream>    // the names of the cases
#include <string>     // messages
#include <tuple>      // a damage and a way in
#include <vector>     // the font's bytes

namespace {

constexpr const char* DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* Damaged = "Damaged.ttf";

using TBytes = std::vector<unsigned char>;

TBytes ReadBytes(const char* File) {
    std::ifstream In(File, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

uint32_t Big32(const TBytes& Font, std::size_t At) {
    return uint32_t(Font[At]) << 24 | uint32_t(Font[At + 1]) << 16 | uint32_t(Font[At + 2]) << 8 |
           Font[At + 3];
}

// Where the table directory's entry of Tag starts: 16 bytes of tag, check sum, offset and length.
std::size_t EntryOf(const TBytes& Font, const char* Tag) {
    const std::size_t Tables = std::size_t(Font[4]) << 8 | Font[5];
    for (std::size_t I = 0; I < Tables; ++I)
        if (std::memcmp(Font.data() + 12 + 16 * I, Tag, 4) == 0) return 12 + 16 * I;
    ADD_FAILURE() << "DejaVu Sans has no " << Tag << " table";
    return 0;
}
std::size_t TableOf(const TBytes& Font, const char* Tag) { return Big32(Font, EntryOf(Font, Tag) + 8); }

// The horizontal header's fields: ascender at 4, descender at 6, numberOfHMetrics at 34; 36 bytes in all.
constexpr std::size_t HheaSize = 36;

struct TDamage {
    const char* Name;
    std::function<void(TBytes&)> Do;
    const char* Cause;
    friend void PrintTo(const TDamage& D, std::ostream* Out) { *Out << D.Name; }
};

const TDamage Damages[] = {
    {"GlyphTableEntryZeroed",
     [](TBytes& F) { std::fill_n(F.begin() + std::ptrdiff_t(EntryOf(F, "glyf")), 16, 0); },
     "none of its first 256 characters has an outline (its glyph table is missing or empty), so every letter "
     "would be blank"},
    {"NoHorizontalMetrics",
     [](TBytes& F) {
         F[TableOf(F, "hhea") + 34] = 0;
         F[TableOf(F, "hhea") + 35] = 0;
     },
     "its horizontal header (hhea) counts no advance widths, so every letter would be 0 pixels wide"},
    {"AdvancesZeroed",
     [](TBytes& F) {
         const std::size_t Entry = EntryOf(F, "hmtx");
         std::fill_n(F.begin() + std::ptrdiff_t(Big32(F, Entry + 8)), Big32(F, Entry + 12), 0);
     },
     "the advance widths of its first 256 characters (hmtx) are all 0, so every letter would be 0 pixels "
     "wide"},
    {"HorizontalHeaderFlipped",
     [](TBytes& F) {
         for (std::size_t I = 0; I < HheaSize; ++I) F[TableOf(F, "hhea") + I] ^= 0xFF;
     },
     "its ascent and descent, from the baseline up and down, are -1902 and -482 units of its 2048 to the em, "
     "so its letters would stand outside their lines"},
    {"AscentFlippedToAHugeOne", [](TBytes& F) { F[TableOf(F, "hhea") + 4] ^= 0x70; },
     "its ascent and descent, from the baseline up and down, are 30573 and 483 units of its 2048 to the em, "
     "so its letters would be drawn too small to see"},
};

std::string Scene(const std::string& Font) {
    return Font + "[[line]]\nx = 10\ny = 10\ntext = \"Hello\"\neffect = \"typewriter\"\nat = 0\n";
}

// A way a font comes in: the message it gives for Damaged.ttf, or "" when it is taken.
struct TWayIn {
    const char* Name;
    std::function<std::string()> Refusal;
    std::string Start; // of the message: where it points, when it points into a file
    friend void PrintTo(const TWayIn& W, std::ostream* Out) { *Out << W.Name; }
};

std::string Opened(kelvra_show* Show) {
    if (Show) {
        kelvra_show_free(Show);
        return "";
    }
    return kelvra_last_error();
}

const TWayIn WaysIn[] = {
    {"SceneFontTable",
     [] {
         std::ofstream("scene.toml") << Scene("[font]\nfile = \"Damaged.ttf\"\n");
         return Opened(kelvra_show_open_file("scene.toml", nullptr));
     },
     "scene.toml:2:8: "},
    {"RenderFontOption",
     [] {
         std::ofstream("scene.toml") << Scene("");
         QProcess Render;
         Render.start(RENDER_EXE, {"scene.toml", "--font", Damaged, "-o", "out.gif", "--frames", "3"});
         Render.waitForFinished(60000);
         if (Render.exitCode() == 0) return std::string();
         EXPECT_EQ(Render.exitCode(), 2) << "a damaged font is bad input";
         return Render.readAllStandardError().trimmed().toStdString();
     },
     "kelvra-render: "},
    {"LibraryFontArgument", [] { return Opened(kelvra_show_open_builtin(Damaged)); }, ""},
};

class DamagedFont : public testing::TestWithParam<std::tuple<TDamage, TWayIn>> {
protected:
    TScratchDir Scratch;
};

TEST_P(DamagedFont, IsRefusedAsDamagedWithItsCause) {
    const auto& [Damage, Way] = GetParam();
    TBytes Font = ReadBytes(DejaVuSans);
    ASSERT_GT(Font.size(), 12u);
    Damage.Do(Font);
    std::ofstream(Damaged, std::ios::binary)
        .write(reinterpret_cast<const char*>(Font.data()), std::streamsize(Font.size()));
    const std::string Message = Way.Refusal();
    ASSERT_FALSE(Message.empty()) << "the damaged font was taken, and its show would be blank";
    const std::string First = Message.substr(0, Message.find('\n'));
    const std::string Told = "error: the font file \"Damaged.ttf\" is damaged: " + std::string(Damage.Cause);
    EXPECT_EQ(First.substr(0, Way.Start.size()), Way.Start);
    EXPECT_EQ(First.substr(First.size() - std::min(First.size(), Told.size())), Told) << First;
}

INSTANTIATE_TEST_SUITE_P(Fonts, DamagedFont,
                         testing::Combine(testing::ValuesIn(Damages), testing::ValuesIn(WaysIn)),
                         [](const testing::TestParamInfo<std::tuple<TDamage, TWayIn>>& Info) {
                             return std::string(std::get<0>(Info.param).Name) + "Through" +
                                    std::get<1>(Info.param).Name;
                         });

// The undamaged font is taken by every way in: the refusals above are the damage's.
class UndamagedFont : public testing::TestWithParam<TWayIn> {
protected:
    TScratchDir Scratch;
};

TEST_P(UndamagedFont, IsTaken) {
    std::filesystem::copy_file(DejaVuSans, Damaged);
    EXPECT_EQ(GetParam().Refusal(), "");
}

INSTANTIATE_TEST_SUITE_P(Fonts, UndamagedFont, testing::ValuesIn(WaysIn),
                         [](const testing::TestParamInfo<TWayIn>& Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace
