// The C++ interface's show: the scene's show (TShow), as the window and the exporter play it, on a
// headless canvas of its own, with a random source of its own; a transparent scene's twice, over black and
// over white, as the exporter plays it.
#include "kelvra/kelvra.hpp"

#include "BadArgument.h"          // the failures that are the caller's arguments
#include "Canvas.h"               // the copy into the caller's pixels
#include "platform/surfaces/DrawnChanges.h" // where a frame differs, from its draws
#include "effects/KelvraRandom.h" // the seeded generator each show draws its picks from
#include "scene/Cp1251.h"         // texts given in UTF-8, drawn in Windows-1251
#include "scene/Diagnostics.h"    // a character without a code, quoted as the reader quotes it
#include "scene/Scene.h"          // the scene reader and the show the window and the exporter play
#include "scene/Transparency.h"   // a transparent show's two plays and the frame solved from them

#include <exception>  // a failed frame of one play, thrown once the other has drawn its frame
#include <filesystem> // the folder a scene held as text is read as if from
#include <optional>   // the play over white, in a transparent show only
#include <utility>    // std::move of the scene and the state, std::as_const of the canvas
#include <vector>     // a transparent show's solved frame

namespace kelvra {

namespace {

// The seed of a new show, the exporter's default: the same scene gives the same frames in both.
constexpr uint32_t DefaultSeed = 1251;
// The frame rate the timed lines are counted at, the exporter's default.
constexpr double Rate = 60;

// The code of an effect's name, or 0 for "" where Optional.
uint8_t EffectCode(const std::string& Name, bool Optional) {
    if (Optional && Name.empty()) return 0;
    if (const TEffectKind* Kind = FindEffectKind(std::string_view(Name))) return Kind->Code;
    throw EBadArgument("kelvra: error: " + UnknownEffect(Name));
}

// Runs Work, and gives every failure of the engine and the reader as an Error with its message.
template <class TWork> auto Rethrown(TWork Work) {
    try {
        return Work();
    } catch (const Error&) {
        throw;
    } catch (const ECp1251Error& Failure) {
        throw EBadArgument("kelvra: error: the character " + Quoted(Failure.Character) +
                           " has no Windows-1251 code");
    } catch (const std::exception& Failure) {
        throw Error(Failure.what());
    }
}

// The font Options ask for, as the programs read --font, --font-size and --color into it: the scene
// reader tells a glyph strip, a font file and a family apart and finds the family. Throws EBadArgument.
TFontRequest RequestOf(const FontOptions& Options) {
    TFontRequest Request{Options.Name};
    if (Options.Size == 0 && Options.Colors.empty()) return Request;
    if (Options.Name.empty() || NamesGlyphStrip(Request))
        throw EBadArgument("kelvra: error: a font's size and colours apply to a font that is a TrueType/OpenType "
                           "file or a family; a glyph strip's pixels carry their own size and colours");
    if (Options.Size != 0) {
        if (Options.Size < MinFontSize || Options.Size > MaxFontSize)
            throw EBadArgument("kelvra: error: bad font size " + std::to_string(Options.Size) +
                               ": expected a whole number from " + std::to_string(MinFontSize) + " to " +
                               std::to_string(MaxFontSize));
        Request.Size = Options.Size;
    }
    if (!Options.Colors.empty()) {
        Request.Colours = ParseColours(Options.Colors);
        if (!Request.Colours)
            throw EBadArgument("kelvra: error: bad colours \"" + Options.Colors +
                               "\": expected #rrggbb or #rrggbb,#rrggbb, not black");
    }
    return Request;
}

} // namespace

struct Show::TState {
    // The scene plays by itself from frame 1, as kelvra-render plays it: started, its first line added
    // unless it has a time. A transparent one is played as kelvra-render plays it too: over black, and
    // beside that over white, each line added to both and each pick drawn alike.
    explicit TState(const TScene& Scene)
        : DXDraw(Scene.Height), Back(DXDraw.FDevice), WhiteBack(DXDraw.FDevice),
          Played(DXDraw, Scene.Transparent ? OverGround(Scene, OverBlackGround) : Scene, Rate) {
        Back.SetSize(Scene.Width, Scene.Height);
        Played.Lines().SetRandom(&Random);
        if (Scene.Transparent) {
            WhiteBack.SetSize(Scene.Width, Scene.Height);
            WhiteChanges.emplace(WhiteBack);
            OverWhite.emplace(DXDraw, OverGround(Scene, OverWhiteGround), Rate);
            OverWhite->Lines().SetRandom(&WhiteRandom);
            Solved.resize(size_t(Scene.Width) * size_t(Scene.Height));
        }
        Start();
    }

    int Width() const { return Back.Width(); }
    int Height() const { return Back.Height(); }

    // Work(play, its random source, its surface) for both plays, the one over white only in a transparent
    // show.
    template <class TWork> void EachPlay(TWork Work) {
        Work(Played, Random, Back);
        if (OverWhite) Work(*OverWhite, WhiteRandom, WhiteBack);
    }
    void Start() {
        EachPlay([&](TShow& Play, TSeededRandom& Picks, TDirectDrawSurface&) {
            Picks = TSeededRandom(SeedValue);
            Play.Start();
        });
    }
    // Draws the next frame of both plays, and returns where the canvas changed (valid until the next
    // frame). A play that fails ends its frame there (TShow::Frame); the other draws its frame still, so
    // that the two stay alike, and the first failure is thrown.
    std::span<const TRect> Draw() {
        std::exception_ptr Failure;
        EachPlay([&](TShow& Play, TSeededRandom&, TDirectDrawSurface& Surface) {
            try {
                Play.Frame(Surface);
            } catch (...) {
                if (!Failure) Failure = std::current_exception();
            }
        });
        if (Failure) std::rethrow_exception(Failure);
        if (!OverWhite) return BackChanges.Take();
        JoinChanges(BackChanges.Take(), WhiteChanges->Take(), JoinedChanges);
        // The plays' surfaces count from their first fill, which left them as they were made: the first
        // frame is solved everywhere.
        if (!SolvedOnce) {
            JoinedChanges.assign(1, TRect{0, 0, Width(), Height()});
            SolvedOnce = true;
        }
        Unmix(Back, WhiteBack, JoinedChanges, 0xFF000000u, Solved.data());
        return JoinedChanges;
    }
    // The canvas the caller's pixels are copied from: 0x00RRGGBB, or a transparent show's 0xAARRGGBB.
    const uint32_t* Canvas() const { return OverWhite ? Solved.data() : Back.Bits(); }

    // Declared before the surfaces made on its device, so that it goes last.
    THeadlessDXDraw DXDraw;
    TDirectDrawSurface Back, WhiteBack;
    // Where each surface's frames differ; the play over white's only in a transparent show.
    TDrawnChanges BackChanges{Back};
    std::optional<TDrawnChanges> WhiteChanges;
    std::vector<TRect> JoinedChanges;
    uint32_t SeedValue = DefaultSeed;
    // Declared before the shows whose lines draw from them.
    TSeededRandom Random{DefaultSeed}, WhiteRandom{DefaultSeed};
    TShow Played;
    // A transparent show's play over white, and the frame solved from the two.
    std::optional<TShow> OverWhite;
    std::vector<uint32_t> Solved;
    bool SolvedOnce = false;
    // The buffer the last frame was written into whole or in part, which then held the whole frame; null
    // when the next frame is to be written whole whatever buffer it is given.
    const uint8_t* Written = nullptr;
    int WrittenStride = 0;
    PixelOrder WrittenOrder = PixelOrder::RGBA;
};

Show::Show(std::unique_ptr<TState> State) : FState(std::move(State)) {}
Show::Show(Show&&) noexcept = default;
Show& Show::operator=(Show&&) noexcept = default;
Show::~Show() = default;

Show Show::FromFile(const std::string& ScenePath, const std::string& Font) {
    return FromFile(ScenePath, FontOptions{Font, 0, ""});
}

Show Show::FromFile(const std::string& ScenePath, const FontOptions& Font) {
    const TFontRequest Request = RequestOf(Font);
    return Rethrown([&] { return Show(std::make_unique<TState>(ReadScene(ScenePath, Request))); });
}

Show Show::FromText(const std::string& Toml, const std::string& BaseDir, const std::string& Font) {
    return FromText(Toml, BaseDir, FontOptions{Font, 0, ""});
}

Show Show::FromText(const std::string& Toml, const std::string& BaseDir, const FontOptions& Font) {
    const TFontRequest Request = RequestOf(Font);
    return Rethrown([&] {
        TScene Scene = ReadSceneText((std::filesystem::path(BaseDir) / "<text>").string(), Toml);
        Request.Name.empty() ? UseSceneFont(Scene) : UseFont(Scene, Request);
        return Show(std::make_unique<TState>(std::move(Scene)));
    });
}

Show Show::BuiltIn(const std::string& Font) { return BuiltIn(FontOptions{Font, 0, ""}); }

// As kelvra-render plays it without a scene: the scene's Font.bmp, or the font given in its place.
Show Show::BuiltIn(const FontOptions& Font) {
    const TFontRequest Request = RequestOf(Font);
    return Rethrown([&] {
        TScene Scene = ReadBuiltInScene();
        UseFont(Scene, Request.Name.empty() ? TFontRequest{Scene.Font} : Request);
        return Show(std::make_unique<TState>(std::move(Scene)));
    });
}

int Show::Width() const { return FState->Width(); }
int Show::Height() const { return FState->Height(); }

void Show::Seed(uint32_t Seed) {
    FState->SeedValue = Seed;
    FState->EachPlay([&](TShow&, TSeededRandom& Picks, TDirectDrawSurface&) { Picks = TSeededRandom(Seed); });
}

void Show::Start() {
    Rethrown([&] { FState->Start(); });
}

void Show::Frame(uint8_t* Pixels, int Width, int Height, int Stride, PixelOrder Order) {
    TState& S = *FState;
    if (!Pixels) throw EBadArgument("kelvra: error: the frame's buffer is null");
    if (Width != S.Width() || Height != S.Height())
        throw EBadArgument("kelvra: error: the frame is " + std::to_string(Width) + " × " +
                           std::to_string(Height) + " pixels; the canvas is " + std::to_string(S.Width()) +
                           " × " + std::to_string(S.Height()));
    if (Stride / 4 < Width)
        throw EBadArgument("kelvra: error: a row of " + std::to_string(Width) +
                           " pixels needs a stride of at least " + std::to_string(int64_t(Width) * 4) +
                           " bytes, not " + std::to_string(Stride));
    // Into the buffer of the frame before, only what has changed since; into any other, everything.
    const bool Again = Pixels == S.Written && Stride == S.WrittenStride && Order == S.WrittenOrder;
    S.Written = nullptr;
    const std::span<const TRect> Changed = Rethrown([&] { return S.Draw(); });
    const TRect Whole{0, 0, S.Width(), S.Height()};
    CopyRects(S.Canvas(), S.Width(), Again ? Changed : std::span(&Whole, 1), Pixels, Stride, Order,
              S.OverWhite.has_value());
    S.Written = Pixels, S.WrittenStride = Stride, S.WrittenOrder = Order;
}

void Show::Repaint() { FState->Written = nullptr; }

const uint32_t* Show::Canvas() const { return std::as_const(*FState).Canvas(); }

bool Show::Ended() const { return FState->Played.Ended(); }

void Show::AddLine(int X, int Y, const std::string& Text, const std::string& Effect,
                   const std::string& Then) {
    const uint8_t Code = EffectCode(Effect, false);
    const uint8_t NextCode = EffectCode(Then, true);
    Rethrown([&] {
        const std::string Letters = ToCp1251(Text);
        FState->EachPlay([&](TShow& Play, TSeededRandom&, TDirectDrawSurface&) {
            Play.Lines().Add(X, Y, Letters, Code, NextCode);
        });
    });
}

void Show::Clear() {
    FState->EachPlay([](TShow& Play, TSeededRandom&, TDirectDrawSurface&) { Play.Lines().Clear(); });
}

} // namespace kelvra
