// The pixel layer's draws one at a time, each beside SDL2 doing the same and beside memcpy of its bytes.
#include "Bench.h"

#include <benchmark/benchmark.h> // the benchmark registry and its timed loop

#include <algorithm> // std::max_element over the script's texts
#include <cstring>   // memcpy and memset, the floor
#include <memory>    // the line manager that prepares a whole line
#include <utility>   // std::as_const, the read-only view of the floor's source

#ifdef KELVRA_HAVE_SDL2
#include "SdlReplay.h" // SDL views of the same surfaces
#endif

namespace {

// Where each draw lands on the back surface: well inside it, so that nothing is clipped.
constexpr int32_t CellX = 320, CellY = 160;
const TRect GrownCell{300, 120, 300 + 78, 120 + 94};
const TRect ShrunkCell{300, 120, 300 + 4, 120 + 10};
constexpr int32_t LineX = 8, LineY = 160;
constexpr int32_t BlendAlpha = 128;
// "Ж", a glyph with many lit pixels and many gaps, as the bench's single letter.
constexpr uint8_t CellCode = 0xC6;

// The shipped glyph strip, the longest script line as the engine prepares it, and the back surface.
struct TAssets {
    THeadlessDXDraw DXDraw{AreaRows}; // declared first, so that it goes last
    std::unique_ptr<TKelvraLines> Lines;
    TDirectDrawSurface Font{DXDraw.FDevice};
    TDirectDrawSurface Back{DXDraw.FDevice};
    TDirectDrawSurface Spare{DXDraw.FDevice}; // where the floor's copies come from
    // The floor's view of the back surface's pixels, taken once: writing through it leaves the surface's
    // account of its writes alone, so that the floor is memcpy and memset and nothing more.
    uint32_t* BackPixels = nullptr;
    TRect Cell, LineRect;

    TAssets() : Lines(std::make_unique<TKelvraLines>(DXDraw)) {
        Font.LoadFromFile("Font.bmp");
        Back.SetSize(AreaWidth, AreaRows);
        Spare.SetSize(AreaWidth, AreaRows);
        Spare.Fill(0x204060);
        BackPixels = Back.Bits();
        const int32_t Glyph = CellCode - 33;
        const TKelvraContext& Metrics = Lines->Context();
        Cell = {Glyph * Metrics.LetterWidth, 0, (Glyph + 1) * Metrics.LetterWidth, Metrics.LetterHeight};
        const auto& Texts = Script();
        const auto Longest = std::max_element(Texts.begin(), Texts.end(), [](const auto& A, const auto& B) {
            return A.Text.size() < B.Text.size();
        });
        Lines->Add(0, 0, Longest->Text, 1, 0);
        LineRect = {0, 0, Line().Width(), Line().Height()};
    }
    const TDirectDrawSurface& Line() const { return *Lines->List().front()->FSurface; }
};

TAssets& Assets() {
    static TAssets Made;
    return Made;
}

// The floor of a draw into R: the same rows of bytes copied with memcpy.
void CopyRows(const TRect& R) {
    TAssets& A = Assets();
    const uint32_t* From = std::as_const(A.Spare).Bits();
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
        std::memcpy(A.BackPixels + Y * AreaWidth + R.Left, From + Y * AreaWidth + R.Left,
                    static_cast<size_t>(R.Width()) * sizeof(uint32_t));
}

int64_t Bytes(const TRect& R) { return int64_t(R.Width()) * R.Height() * int64_t(sizeof(uint32_t)); }

// Registers Key + "/" + Side: Work once per iteration, counted as Bytes of destination.
template <class TWork> void Side(const std::string& Key, const char* Side, int64_t Bytes, TWork Work) {
    benchmark::RegisterBenchmark((Key + "/" + Side).c_str(), [Work, Bytes](benchmark::State& State) {
        Work(); // untimed: makes SDL's views on first use and warms the caches
        for (auto _ : State) {
            Work();
            benchmark::ClobberMemory();
        }
        State.SetBytesProcessed(State.iterations() * Bytes);
    });
}

#ifdef KELVRA_HAVE_SDL2
// SDL's own back surface, and views of the strip and the line: the font twice, once keyed only and once
// also blended at half strength, so that no benchmark changes another's blit mode.
struct TSdlAssets {
    TSdlView Back{AreaWidth, AreaRows};
    TSdlView Font{Assets().Font};
    TSdlView BlendFont{Assets().Font};
    TSdlView Line{Assets().Line()};
    SDL_Rect Cell = ToSdl(Assets().Cell);
    TSdlAssets() {
        SDL_SetSurfaceAlphaMod(BlendFont.Get(), BlendAlpha);
        SDL_SetSurfaceBlendMode(BlendFont.Get(), SDL_BLENDMODE_BLEND);
    }
};

TSdlAssets& Sdl() {
    static TSdlAssets Made;
    return Made;
}

void SdlPoint(SDL_Surface* Source, SDL_Rect Src, int32_t X, int32_t Y) {
    SDL_Rect Dest{X, Y, 0, 0};
    SDL_BlitSurface(Source, &Src, Sdl().Back.Get(), &Dest);
}

void SdlScaled(SDL_Surface* Source, SDL_Rect Src, const TRect& To) {
    SDL_Rect Dest = ToSdl(To);
    SDL_BlitScaled(Source, &Src, Sdl().Back.Get(), &Dest);
}
#endif

} // namespace

void RegisterDrawBenchmarks() {
    // Made now, so that the sizes of the shipped strip's cells and of its longest line are known.
    const TAssets& Made = Assets();
    const TRect CellAt{CellX, CellY, CellX + Made.Cell.Width(), CellY + Made.Cell.Height()};
    const TRect LineAt{LineX, LineY, LineX + Made.LineRect.Width(), LineY + Made.LineRect.Height()};
    const std::string CellSize = std::to_string(CellAt.Width()) + " × " + std::to_string(CellAt.Height());
    const std::string LineSize = std::to_string(LineAt.Width()) + " × " + std::to_string(LineAt.Height());

    AddSummaryRow("PointCell", "colour-keyed point draw, " + CellSize + " cell");
    Side("PointCell", "ours", Bytes(CellAt), [] {
        TAssets& A = Assets();
        A.Back.Draw(CellX, CellY, A.Cell, &A.Font, true);
    });
    Side("PointCell", "floor", Bytes(CellAt), [CellAt] { CopyRows(CellAt); });

    AddSummaryRow("PointLine", "colour-keyed point draw, " + LineSize + " line");
    Side("PointLine", "ours", Bytes(LineAt), [] {
        TAssets& A = Assets();
        A.Back.Draw(LineX, LineY, A.LineRect, &A.Line(), true);
    });
    Side("PointLine", "floor", Bytes(LineAt), [LineAt] { CopyRows(LineAt); });

    AddSummaryRow("StretchUp", "scaled draw, cell enlarged to " + std::to_string(GrownCell.Width()) + " × " +
                                   std::to_string(GrownCell.Height()));
    Side("StretchUp", "ours", Bytes(GrownCell), [] {
        TAssets& A = Assets();
        A.Back.StretchDraw(GrownCell, A.Cell, &A.Font, true);
    });
    Side("StretchUp", "floor", Bytes(GrownCell), [] { CopyRows(GrownCell); });

    AddSummaryRow("StretchDown", "scaled draw, cell reduced to " + std::to_string(ShrunkCell.Width()) +
                                     " × " + std::to_string(ShrunkCell.Height()));
    Side("StretchDown", "ours", Bytes(ShrunkCell), [] {
        TAssets& A = Assets();
        A.Back.StretchDraw(ShrunkCell, A.Cell, &A.Font, true);
    });
    Side("StretchDown", "floor", Bytes(ShrunkCell), [] { CopyRows(ShrunkCell); });

    AddSummaryRow("BlendCell", "blended draw, " + CellSize + " cell at alpha " + std::to_string(BlendAlpha));
    Side("BlendCell", "ours", Bytes(CellAt), [CellAt] {
        TAssets& A = Assets();
        A.Back.DrawAlpha(CellAt, A.Cell, &A.Font, true, BlendAlpha);
    });
    Side("BlendCell", "floor", Bytes(CellAt), [CellAt] { CopyRows(CellAt); });

    const TRect Area{0, 0, AreaWidth, AreaRows};
    AddSummaryRow("Fill", "fill of the 673 × 345 back surface");
    // The writable pixels count as changed, so each fill clears the whole surface, not what the last one
    // left.
    Side("Fill", "ours", Bytes(Area), [] {
        TDirectDrawSurface& Back = Assets().Back;
        Back.Bits();
        Back.Fill(0);
    });
    Side("Fill", "floor", Bytes(Area),
         [Area] { std::memset(Assets().BackPixels, 0, static_cast<size_t>(Bytes(Area))); });

#ifdef KELVRA_HAVE_SDL2
    Side("PointCell", "sdl2", Bytes(CellAt), [] { SdlPoint(Sdl().Font.Get(), Sdl().Cell, CellX, CellY); });
    Side("PointLine", "sdl2", Bytes(LineAt),
         [] { SdlPoint(Sdl().Line.Get(), ToSdl(Assets().LineRect), LineX, LineY); });
    Side("StretchUp", "sdl2", Bytes(GrownCell), [] { SdlScaled(Sdl().Font.Get(), Sdl().Cell, GrownCell); });
    Side("StretchDown", "sdl2", Bytes(ShrunkCell),
         [] { SdlScaled(Sdl().Font.Get(), Sdl().Cell, ShrunkCell); });
    Side("BlendCell", "sdl2", Bytes(CellAt),
         [] { SdlPoint(Sdl().BlendFont.Get(), Sdl().Cell, CellX, CellY); });
    Side("Fill", "sdl2", Bytes(Area), [] { SDL_FillRect(Sdl().Back.Get(), nullptr, 0); });
#endif
}
