// A frame through the library's C interface beside the exporter's frame of the same show, opaque and with
// its background transparent, written whole (the default) and only where it changed, and the copy into the
// caller's buffer on its own: the whole café sign played from its start, timed per frame.
#include "kelvra/kelvra.h"      // the C interface, through the shared library
#include "library/Canvas.h"     // the copy alone, compiled in from the library's source
#include "tools/render/Stage.h" // the exporter's stage and loop

#include <benchmark/benchmark.h> // the registry, the timed loop and main

#include <filesystem> // the café sign's folder, which its font is found from
#include <fstream>    // the café sign's text, made transparent
#include <iterator>   // the text read whole
#include <string>     // the transparent scene's text
#include <vector>     // the caller's buffer

#ifndef KELVRA_CAFE_SCENE
#error "KELVRA_CAFE_SCENE names the café sign's scene"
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
    const Stage::TSeen Copy = [&](int64_t, const TDirectDrawSurface& Back, const TChangedRects& Changed) {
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
        kelvra::CopyRects(Back.Bits(), Scene.Width, std::span(&Whole, 1), Rgba.data(), Scene.Width * 4, Bgra, false);
        benchmark::DoNotOptimize(Rgba.data());
    }
    CountFrames(State, 1);
}

BENCHMARK(ExporterFrame)->ArgName("copied")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryFrame)->ArgNames({"transparent", "changed"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(CopyFrame)->ArgName("bgra")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
