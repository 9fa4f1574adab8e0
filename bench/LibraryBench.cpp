// A frame through the library's C interface beside the exporter's frame of the same show, opaque and with
// its background transparent, written whole (the default) and only where it changed, and the copy into the
// caller's buffer on its own: the whole café sign played from its start, timed per frame. Then how the
// cost grows: a show of 70 lines beside the same show ten times over (700 lines, on ten times the
// canvas), and one show a thread on 1 and 8 threads. With --lines-scene N it prints the show of N lines
// instead, for bench/lines.sh to export.
#include "kelvra/kelvra.h"      // the C interface, through the shared library
#include "library/Canvas.h"     // the copy alone, compiled in from the library's source
#include "tools/render/Stage.h" // the exporter's stage and loop

#include <benchmark/benchmark.h> // the registry, the timed loop and main

#include <algorithm> // the smallest and largest of the repetitions
#include <cstdio>    // the scene of --lines-scene on stdout
#include <cstring>   // the option's name
#include <filesystem> // the café sign's folder, which its font is found from
#include <fstream>    // the café sign's text, made transparent
#include <iterator>   // the text read whole
#include <string>     // the transparent scene's text
#include <vector>     // the caller's buffer

#ifndef KELVRA_CAFE_SCENE
#error "KELVRA_CAFE_SCENE names the café sign's scene"
#endif
#ifndef KELVRA_ASSETS
#error "KELVRA_ASSETS names the folder of the shipped glyph strip"
#endif

namespace {

// The seconds per frame of a run that drew Frames frames in every iteration.
void CountFrames(benchmark::State& State, int64_t Frames) {
    State.counters["frames"] = double(Frames);
    State.counters["per_frame"] = benchmark::Counter(
        double(Frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The exporter's frame before its encoder: one TShow::Frame on its stage, and with Copied the changed
// pixels copied into the encoder's picture as its WebP and PNG writers copy them (made opaque, 0xFFRRGGBB).
void ExporterFrame(benchmark::State& State) {
    Stage::TStage Exporter(ReadScene(KELVRA_CAFE_SCENE), 60);
    const int32_t Width = Exporter.Width();
    std::vector<uint32_t> Picture(size_t(Width) * Exporter.Height());
    const Stage::TSeen Copy = [&](int64_t, const TDirectDrawSurface& Back, std::span<const TRect> Changed) {
        for (const TRect& R : Changed)
            for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
                const uint32_t* From = Back.Bits() + size_t(Y) * Width;
                uint32_t* To = Picture.data() + size_t(Y) * Width;
                for (int32_t X = R.Left; X < R.Right; ++X) To[X] = 0xFF000000u | From[X];
            }
    };
    int64_t Frames = 0;
    for (auto _ : State) {
        Frames = Exporter.Play(Stage::DefaultSeed, 0, State.range(0) ? Copy : Stage::TSeen());
        benchmark::DoNotOptimize(Picture.data());
    }
    CountFrames(State, Frames);
}

// The same show through kelvra_show_draw into the caller's buffer; opening is left out of the time. With
// transparent, the scene's background is "transparent": the show is played over black and over white and
// each changed pixel solved from the two. With changed, only the pixels that changed are written
// (KELVRA_FRAME_CHANGED_ONLY), else the whole frame (kelvra_show_frame).
void LibraryFrame(benchmark::State& State) {
    const std::filesystem::path Path = KELVRA_CAFE_SCENE;
    std::ifstream File(Path);
    const std::string Transparent =
        "background = \"transparent\"\n" + std::string(std::istreambuf_iterator<char>(File), {});
    const std::string Folder = Path.parent_path().string();
    int64_t Frames = 0;
    for (auto _ : State) {
        State.PauseTiming();
        kelvra_show* Show = State.range(0) ? kelvra_show_open_text(Transparent.c_str(), Folder.c_str(), nullptr)
                                           : kelvra_show_open_file(KELVRA_CAFE_SCENE, nullptr);
        if (!Show) return State.SkipWithError(kelvra_last_error());
        const int Width = kelvra_show_width(Show), Height = kelvra_show_height(Show);
        std::vector<uint8_t> Rgba(size_t(Width) * Height * 4);
        State.ResumeTiming();
        const unsigned Flags = State.range(1) ? KELVRA_FRAME_CHANGED_ONLY : 0;
        for (Frames = 0; !kelvra_show_ended(Show); ++Frames)
            kelvra_show_draw(Show, Rgba.data(), Width, Height, Width * 4, Flags);
        benchmark::DoNotOptimize(Rgba.data());
        State.PauseTiming();
        kelvra_show_free(Show);
        State.ResumeTiming();
    }
    CountFrames(State, Frames);
}

// The copy of one frame from the back surface into the caller's buffer, the part the interface adds.
void CopyFrame(benchmark::State& State) {
    const TScene Scene = ReadScene(KELVRA_CAFE_SCENE);
    TDirectDraw Device;
    TDirectDrawSurface Back(Device);
    Back.SetSize(Scene.Width, Scene.Height);
    Back.Fill(0x123456);
    std::vector<uint8_t> Rgba(size_t(Scene.Width) * Scene.Height * 4);
    const bool Bgra = State.range(0) != 0;
    for (auto _ : State) {
        const TRect Whole{0, 0, Scene.Width, Scene.Height};
        kelvra::CopyRects(Back.Bits(), Scene.Width, std::span(&Whole, 1), Rgba.data(), Scene.Width * 4, Bgra,
                          false);
        benchmark::DoNotOptimize(Rgba.data());
    }
    CountFrames(State, 1);
}

// A show of Lines lines of 30 letters in the shipped strip, eight to a row on a canvas 4096 pixels wide and
// as tall as its rows: 70 lines in turn, one every 0.1 s, each with an effect that brings it in and one
// that takes it away, and from 70 lines on the same 70 again below, each starting with its first. Ten
// times the lines are ten times the letters on show in every frame, on ten times the canvas, for the
// same show's length.
std::string LinesScene(int32_t Lines) {
    // The moves are left out: a letter falls one pixel a frame, one letter after another, which would make
    // the show as long as its lowest line is far down.
    static constexpr const char* In[] = {"typewriter", "fade in", "grow in", "shrink in", "random reveal"};
    static constexpr const char* Out[] = {"fade out", "shrink away", "grow away", "random hide"};
    constexpr int32_t Columns = 8, Column = 512, Row = 36;
    std::string Toml = "width = " + std::to_string(Columns * Column) +
                       "\nheight = " + std::to_string((Lines + Columns - 1) / Columns * Row + 8) +
                       "\nfont = \"Font.bmp\"\n";
    for (int32_t I = 0; I < Lines; ++I) {
        const int32_t K = I % 70;
        std::string Text = "Line " + std::to_string(K) + ": Kelvra shows its letters";
        Text.resize(30, '!');
        Toml += "\n[[line]]\nx = " + std::to_string(16 + I % Columns * Column) +
                "\ny = " + std::to_string(4 + I / Columns * Row) + "\ntext = \"" + Text + "\"\neffect = \"" +
                In[K % 5] + "\"\nthen = \"" + Out[K % 4] + "\"\nat = " + std::to_string(K / 10) + "." +
                std::to_string(K % 10) + "\n";
    }
    return Toml;
}

// The whole show of range(0) lines through the C interface, written whole (the default) or, with
// range(1), only where it changed; opening it is left out of the time.
void LinesShow(benchmark::State& State) {
    const std::string Toml = LinesScene(int32_t(State.range(0)));
    const unsigned Flags = State.range(1) ? KELVRA_FRAME_CHANGED_ONLY : 0;
    int64_t Frames = 0;
    for (auto _ : State) {
        State.PauseTiming();
        kelvra_show* Show = kelvra_show_open_text(Toml.c_str(), KELVRA_ASSETS, nullptr);
        if (!Show) return State.SkipWithError(kelvra_last_error());
        const int Width = kelvra_show_width(Show), Height = kelvra_show_height(Show);
        std::vector<uint8_t> Rgba(size_t(Width) * Height * 4);
        State.ResumeTiming();
        for (Frames = 0; !kelvra_show_ended(Show); ++Frames)
            kelvra_show_draw(Show, Rgba.data(), Width, Height, Width * 4, Flags);
        benchmark::DoNotOptimize(Rgba.data());
        State.PauseTiming();
        kelvra_show_free(Show);
        State.ResumeTiming();
    }
    State.counters["letters"] = double(State.range(0)) * 30;
    CountFrames(State, Frames);
}

// One café sign on each thread, played over and over, a frame an iteration, only the changed pixels
// written (a whole frame's copy is the memory's speed, which eight threads share, not the shows'): the
// frames of all threads a second of real time, beside one thread's, tell how far the shows keep out of
// each other's way.
void ShowPerThread(benchmark::State& State) {
    kelvra_show* Show = nullptr;
    std::vector<uint8_t> Rgba;
    int Width = 0, Height = 0;
    for (auto _ : State) {
        if (!Show || kelvra_show_ended(Show)) {
            kelvra_show_free(Show);
            Show = kelvra_show_open_file(KELVRA_CAFE_SCENE, nullptr);
            if (!Show) return State.SkipWithError(kelvra_last_error());
            Width = kelvra_show_width(Show), Height = kelvra_show_height(Show);
            Rgba.resize(size_t(Width) * Height * 4);
        }
        kelvra_show_draw(Show, Rgba.data(), Width, Height, Width * 4, KELVRA_FRAME_CHANGED_ONLY);
        benchmark::DoNotOptimize(Rgba.data());
    }
    kelvra_show_free(Show);
    State.SetItemsProcessed(State.iterations());
}

// The ends of the repetitions, reported beside their mean and median.
double Smallest(const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); }
double Largest(const std::vector<double>& V) { return *std::max_element(V.begin(), V.end()); }

BENCHMARK(ExporterFrame)->ArgName("copied")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryFrame)
    ->ArgNames({"transparent", "changed"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CopyFrame)->ArgName("bgra")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LinesShow)
    ->ArgNames({"lines", "changed"})
    ->ArgsProduct({{70, 700}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Smallest)
    ->ComputeStatistics("max", Largest);
BENCHMARK(ShowPerThread)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Smallest)
    ->ComputeStatistics("max", Largest);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--lines-scene") == 0) {
        std::fputs(LinesScene(std::stoi(argv[2])).c_str(), stdout);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
