// SDL2's software blitter given the pixel layer's work: SDL surfaces over our pixels, and a recorded
// frame replayed through SDL_BlitSurface, SDL_BlitScaled and SDL's alpha-modulated blend.
#pragma once

#include "Scene.h" // surfaces and the recorded draws

#include <SDL.h> // SDL_Surface and the blitter

#include <map>    // one SDL view per source surface
#include <memory> // owns the views
#include <vector> // the replayed calls

// An SDL surface in SDL's name for 0x00RRGGBB, either over a surface's pixels (no copy; SDL only reads a
// source) or with pixels of its own, with the colour key 0 switched on.
class TSdlView {
public:
    explicit TSdlView(const TDirectDrawSurface& Surface);
    TSdlView(int32_t Width, int32_t Height);
    ~TSdlView();
    TSdlView(const TSdlView&) = delete;
    TSdlView& operator=(const TSdlView&) = delete;
    SDL_Surface* Get() const { return FSurface; }

private:
    SDL_Surface* FSurface;
};

SDL_Rect ToSdl(const TRect& R);

// One frame in SDL: its own back surface filled with 0, then the recorded draws in their order.
class TSdlFrame {
public:
    explicit TSdlFrame(const std::vector<TDrawCall>& Calls);
    void Run();

private:
    struct TCall {
        TDrawCall::TKind Kind;
        SDL_Surface* Source;
        SDL_Rect Src, Dest;
        Uint8 Alpha;
    };

    TSdlView FBack;
    std::map<const TDirectDrawSurface*, std::unique_ptr<TSdlView>> FViews;
    std::vector<TCall> FCalls;
};
