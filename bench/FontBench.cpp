// Glyph strips from fonts: rendering 222 cells from a TrueType font at size 32 (what fontstrip pays),
// finding a family through fontconfig, and reading a whole scene of 222 distinct characters with its font.
#include "glyphs/Glyphs.h" // the renderer
#include "scene/Scene.h"   // the reader, for the whole load

#include <benchmark/benchmark.h> // the benchmark registry and its timed loop

#include <QString> // the scene's characters in UTF-8

#include <cstdio>     // std::remove of the scene file
#include <filesystem> // the scene file in the temporary folder
#include <fstream>    // writes it
#include <vector>     // the cells

namespace {

const std::string Mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string Cjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// 222 characters the font has: Latin, Greek and Cyrillic for DejaVu, ideographs for WenQuanYi.
std::vector<TStripCell> Cells(const TFontFace& Face, char32_t From) {
    std::vector<TStripCell> Cells;
    for (char32_t C = From; Cells.size() < 222; ++C)
        if (Face.HasGlyph(C)) Cells.push_back({C, ShippedColours});
    return Cells;
}

void RenderCells(benchmark::State& State, const std::string& File, char32_t From) {
    const TFontFace Face = TFontFace::FromFile(File);
    const std::vector<TStripCell> Drawn = Cells(Face, From);
    std::vector<char32_t> Characters;
    for (const TStripCell& Cell : Drawn) Characters.push_back(Cell.Character);
    for (auto _ : State) {
        const TStripLayout Layout = FontLayout(Face, 32, Characters);
        benchmark::DoNotOptimize(RenderStrip(Face, Layout, Drawn));
    }
}

void StripOfDejaVuSansMono(benchmark::State& State) { RenderCells(State, Mono, U'!'); }
void StripOfWenQuanYi(benchmark::State& State) { RenderCells(State, Cjk, U'\u4E00'); }

void FamilyLookup(benchmark::State& State) {
    for (auto _ : State) benchmark::DoNotOptimize(TFontFace::FromFamily("DejaVu Sans Mono"));
}

// The whole read of a scene in a font by family: the file, the font found and opened, and its letters set
// and drawn into the atlas.
void ReadFontScene(benchmark::State& State) {
    const std::filesystem::path File = std::filesystem::temp_directory_path() / "kelvra-font-bench.toml";
    // 222 letters: Latin, Latin-1's accented ones, Cyrillic and Greek.
    std::u32string Text;
    const auto Add = [&Text](char32_t From, char32_t To) {
        for (char32_t C = From; C <= To && Text.size() < 222; ++C)
            if (C != U'\u00D7' && C != U'\u00F7' && C != U'\u03A2') Text += C;
    };
    Add(U'A', U'Z');
    Add(U'a', U'z');
    Add(U'\u0410', U'\u044F');
    Add(U'\u0391', U'\u03A9');
    Add(U'\u03B1', U'\u03C9');
    Add(U'\u00C0', U'\u00FF');
    std::ofstream(File) << "[font]\nfamily = \"DejaVu Sans Mono\"\n[[line]]\nx = 0\ny = 0\ntext = \""
                        << QString::fromStdU32String(Text).toStdString() << "\"\neffect = 1\n";
    for (auto _ : State) benchmark::DoNotOptimize(ReadScene(File.string()));
    std::remove(File.c_str());
}

} // namespace

BENCHMARK(StripOfDejaVuSansMono)->Name("FontStrip/DejaVuSansMono/32")->Unit(benchmark::kMillisecond);
BENCHMARK(StripOfWenQuanYi)->Name("FontStrip/WenQuanYiMicroHei/32")->Unit(benchmark::kMillisecond);
BENCHMARK(FamilyLookup)->Name("FontStrip/FamilyLookup")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFontScene)->Name("FontStrip/ReadScene222")->Unit(benchmark::kMillisecond);
