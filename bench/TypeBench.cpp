// Typesetting's costs beside what they replace, in one run: opening a scene of 200 distinct characters set
// by the typesetter, beside what opening a font's scene cost when its characters went into a glyph strip's
// cells; and the built-in show's seven lines played in DejaVu Sans, beside the same show from the strip.
#include "glyphs/Glyphs.h" // the strip renderer of the old way of opening a font's scene
#include "scene/Scene.h"   // the reader and the show

#include <benchmark/benchmark.h> // the benchmark registry and its timed loop

#include <cstdio>     // std::remove of the scene file
#include <filesystem> // the scene file in the temporary folder
#include <fstream>    // writes it
#include <string>     // the scene's text
#include <vector>     // the strip's cells

#ifndef KELVRA_FONT_BMP
#error "KELVRA_FONT_BMP names the shipped glyph strip"
#endif

namespace {

// 200 distinct letters DejaVu Sans has: Latin, Latin-1's accented ones, Cyrillic and Greek.
std::u32string DistinctLetters() {
    std::u32string Text;
    const auto Add = [&Text](char32_t From, char32_t To) {
        for (char32_t C = From; C <= To && Text.size() < 200; ++C)
            if (C != U'\u00D7' && C != U'\u00F7' && C != U'\u03A2') Text += C;
    };
    Add(U'A', U'Z');
    Add(U'a', U'z');
    Add(U'\u0410', U'\u044F');
    Add(U'\u0391', U'\u03A9');
    Add(U'\u03B1', U'\u03C9');
    Add(U'\u00C0', U'\u00FF');
    return Text;
}

std::string Utf8(const std::u32string& Text) {
    std::string Bytes;
    for (const char32_t C : Text) {
        if (C < 0x80) {
            Bytes += char(C);
        } else if (C < 0x800) {
            Bytes += char(0xC0 | C >> 6), Bytes += char(0x80 | (C & 0x3F));
        } else {
            Bytes += char(0xE0 | C >> 12), Bytes += char(0x80 | (C >> 6 & 0x3F)),
                Bytes += char(0x80 | (C & 0x3F));
        }
    }
    return Bytes;
}

const std::string SceneText = "[font]\nfamily = \"DejaVu Sans\"\n[[line]]\nx = 0\ny = 0\ntext = \"" +
                              Utf8(DistinctLetters()) + "\"\neffect = 1\n";

// The whole read of the scene: the file, the font found and opened, every letter shaped and drawn into
// the atlas.
void OpenShaped(benchmark::State& State) {
    const std::filesystem::path File = std::filesystem::temp_directory_path() / "kelvra-type-bench.toml";
    std::ofstream(File) << SceneText;
    for (auto _ : State) benchmark::DoNotOptimize(ReadScene(File.string()));
    std::remove(File.c_str());
}

// What the same open cost before letters were set: the scene read, the family found and opened, and the
// 222 cells of the strip laid out and rendered from the scene's characters.
void OpenAsAStrip(benchmark::State& State) {
    const std::u32string Letters = DistinctLetters();
    for (auto _ : State) {
        benchmark::DoNotOptimize(ReadSceneText("kelvra-type-bench.toml", SceneText));
        const TFontFace Face = TFontFace::FromFamily("DejaVu Sans");
        std::vector<TStripCell> Cells;
        std::vector<char32_t> Characters{U' '};
        for (const char32_t C : Letters) Cells.push_back({C, ShippedColours}), Characters.push_back(C);
        Cells.resize(GlyphCells);
        benchmark::DoNotOptimize(RenderStrip(Face, FontLayout(Face, DefaultFontSize, Characters), Cells));
    }
}

// The built-in show with all its seven lines added at once, played for Frames frames: from the glyph
// strip, or set in DejaVu Sans at the strip's height.
constexpr int Frames = 600;

void PlayBuiltIn(benchmark::State& State, bool Typeset) {
    TScene Scene = ReadBuiltInScene();
    UseFont(Scene, Typeset ? TFontRequest{"DejaVu Sans", DefaultFontSize} : TFontRequest{KELVRA_FONT_BMP});
    THeadlessDXDraw DXDraw(Scene.Height);
    TDirectDrawSurface Back(DXDraw.FDevice);
    Back.SetSize(Scene.Width, Scene.Height);
    TShow Show(DXDraw, Scene);
    for (auto _ : State) {
        Show.Start();
        for (std::size_t I = 1; I < Scene.Lines.size(); ++I) Show.Add(Scene.Lines[I]);
        for (int Frame = 0; Frame < Frames; ++Frame) Show.Frame(Back);
        benchmark::DoNotOptimize(Back.Bits());
    }
    State.SetItemsProcessed(State.iterations() * Frames);
}

void PlayFromTheStrip(benchmark::State& State) { PlayBuiltIn(State, false); }
void PlayInDejaVuSans(benchmark::State& State) { PlayBuiltIn(State, true); }

} // namespace

BENCHMARK(OpenAsAStrip)->Name("Type/Open200/AsAStrip")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenShaped)->Name("Type/Open200/Shaped")->Unit(benchmark::kMillisecond);
BENCHMARK(PlayFromTheStrip)->Name("Type/BuiltIn600Frames/Strip")->Unit(benchmark::kMillisecond);
BENCHMARK(PlayInDejaVuSans)->Name("Type/BuiltIn600Frames/DejaVuSans")->Unit(benchmark::kMillisecond);
