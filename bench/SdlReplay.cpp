// SDL views of our surfaces and the replay of a recorded frame through SDL's blitter.
#include "SdlReplay.h"

#include <algorithm> // std::min
#include <stdexcept> // SDL's failures

namespace {

SDL_Surface* OrThrow(SDL_Surface* Surface) {
    if (!Surface) throw std::runtime_error(SDL_GetError());
    return Surface;
}

// Every copy of the engine skips the colour key 0.
SDL_Surface* Keyed(SDL_Surface* Surface) {
    SDL_SetColorKey(Surface, SDL_TRUE, 0);
    return Surface;
}

} // namespace

TSdlView::TSdlView(const TDirectDrawSurface& Surface)
    : FSurface(Keyed(OrThrow(SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint32_t*>(Surface.Bits()), Surface.Width(), Surface.Height(), 32,
          Surface.Width() * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888)))) {}

TSdlView::TSdlView(int32_t Width, int32_t Height)
    : FSurface(Keyed(OrThrow(SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, SDL_PIXELFORMAT_RGB888)))) {
}

TSdlView::~TSdlView() { SDL_FreeSurface(FSurface); }

SDL_Rect ToSdl(const TRect& R) { return {R.Left, R.Top, R.Width(), R.Height()}; }

TSdlFrame::TSdlFrame(const std::vector<TDrawCall>& Calls) : FBack(AreaWidth, AreaRows) {
    for (const TDrawCall& Call : Calls) {
        if (!Call.Transparent) throw std::runtime_error("the engine made a draw without the colour key");
        // A blend at no strength draws nothing, in the pixel layer as here.
        if (Call.Kind == TDrawCall::TKind::Alpha && Call.Alpha <= 0) continue;
        std::unique_ptr<TSdlView>& View = FViews[Call.Source];
        if (!View) View = std::make_unique<TSdlView>(*Call.Source);
        FCalls.push_back({Call.Kind, View->Get(), ToSdl(Call.Src), ToSdl(Call.Dest),
                          static_cast<Uint8>(std::min(Call.Alpha, 255))});
    }
}

void TSdlFrame::Run() {
    SDL_Surface* Back = FBack.Get();
    SDL_FillRect(Back, nullptr, 0);
    for (const TCall& Call : FCalls) {
        // SDL clips the rectangles it is given in place.
        SDL_Rect Src = Call.Src, Dest = Call.Dest;
        // One source may be copied in one draw and blended in the next: SDL keeps the mode on the source,
        // and remaps it only when the mode changes.
        const bool Blend = Call.Kind == TDrawCall::TKind::Alpha;
        SDL_SetSurfaceAlphaMod(Call.Source, Blend ? Call.Alpha : 255);
        SDL_SetSurfaceBlendMode(Call.Source, Blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        if (Call.Kind == TDrawCall::TKind::Point)
            SDL_BlitSurface(Call.Source, &Src, Back, &Dest);
        else
            SDL_BlitScaled(Call.Source, &Src, Back, &Dest);
    }
}
