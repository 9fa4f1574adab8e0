// The one headless show: its plays, its frames and the length of a show played by itself.
#include "HeadlessShow.h"

#include "Transparency.h"                   // a transparent show's two grounds and the frame solved from them
#include "platform/surfaces/DrawnChanges.h" // where a play's frame differs, from its draws

#include <algorithm> // std::max of the closing second's frames
#include <cmath>     // std::lround of the rate, std::ceil of a day's frames
#include <exception> // a failed frame of one play, thrown once the other has drawn its frame
#include <stdexcept> // std::invalid_argument of a bad rate

// One play of the scene on a device of its own: its back surface, its random source and the show.
struct THeadlessShow::TPlay {
    TPlay(const TScene& Scene, double Rate)
        : DXDraw(Scene.Height), Back(DXDraw.FDevice), Show(std::make_unique<TShow>(DXDraw, Scene, Rate)) {
        Back.SetSize(Scene.Width, Scene.Height);
        Show->Lines().SetRandom(&Random);
    }
    // Declared first, so that the surfaces made on its device go before it.
    THeadlessDXDraw DXDraw;
    TDirectDrawSurface Back;
    TDrawnChanges Changes{Back};
    // Declared before the show whose lines draw from it.
    TSeededRandom Random{DefaultShowSeed};
    std::unique_ptr<TShow> Show;
};

THeadlessShow::THeadlessShow(const TScene& Scene, double Rate, bool Transparent, TSolvedForm Form)
    : FBlack(std::make_unique<TPlay>(Transparent ? OverGround(Scene, OverBlackGround) : Scene, Rate)),
      FTypeface(Scene.Typeface), FSolvedDXDraw(Scene.Height), FSolved(FSolvedDXDraw.FDevice), FForm(Form),
      FRate(Rate) {
    if (Transparent) {
        FWhite = std::make_unique<TPlay>(OverGround(Scene, OverWhiteGround), Rate);
        FSolved.SetSize(Scene.Width, Scene.Height);
    }
    Start();
}

THeadlessShow::~THeadlessShow() = default;

int32_t THeadlessShow::Width() const { return FBlack->Back.Width(); }
int32_t THeadlessShow::Height() const { return FBlack->Back.Height(); }
const TScene& THeadlessShow::Scene() const { return FBlack->Show->Scene(); }
const TScenePlayer& THeadlessShow::Player() const { return *FBlack->Show->Player(); }
const TKelvraContext& THeadlessShow::Context() const { return FBlack->Show->Lines().Context(); }
TShow& THeadlessShow::Played() { return *FBlack->Show; }
const TShow& THeadlessShow::Played() const { return *FBlack->Show; }

void THeadlessShow::SetSeed(uint32_t Seed) {
    FSeed = Seed;
    for (TPlay* Play : {FBlack.get(), FWhite.get()})
        if (Play) Play->Random = TSeededRandom(Seed);
}

void THeadlessShow::SetRate(double Rate) {
    // Both players are made before either is changed: a bad rate leaves the show as it was.
    TScenePlayer Black(Scene(), Rate);
    std::optional<TScenePlayer> White;
    if (FWhite) White.emplace(FWhite->Show->Scene(), Rate);
    FBlack->Show->SetPlayer(std::move(Black));
    if (FWhite) FWhite->Show->SetPlayer(std::move(*White));
    FRate = Rate;
    Start();
}

void THeadlessShow::Start() {
    for (TPlay* Play : {FBlack.get(), FWhite.get()})
        if (Play) {
            Play->Random = TSeededRandom(FSeed);
            Play->Show->Start();
        }
    FFrame = 0;
    FWhole = true;
}

void THeadlessShow::Frame() {
    std::exception_ptr Failure;
    for (TPlay* Play : {FBlack.get(), FWhite.get()}) {
        if (!Play) continue;
        try {
            Play->Show->Frame(Play->Back);
        } catch (...) {
            if (!Failure) Failure = std::current_exception();
        }
    }
    ++FFrame;
    const std::span<const TRect> Black = FBlack->Changes.Take();
    if (FWhite)
        JoinChanges(Black, FWhite->Changes.Take(), FChanged);
    else
        FChanged.assign(Black.begin(), Black.end());
    // Whatever the last play left on the canvas is drawn over: the first frame is new everywhere.
    if (FWhole) {
        FChanged.assign(1, TRect{0, 0, Width(), Height()});
        FWhole = false;
    }
    if (FWhite) Unmix(FBlack->Back, FWhite->Back, FChanged, static_cast<uint32_t>(FForm), FSolved.Bits());
    if (Failure) std::rethrow_exception(Failure);
}

void THeadlessShow::Seek(int64_t Target) {
    if (Target < FFrame || Target == 0) Start();
    while (FFrame < Target) Frame();
    // The caller's picture of the frame before is not this one's.
    FWhole = true;
}

bool THeadlessShow::Ended() const { return FBlack->Show->Ended(); }

void THeadlessShow::AddLine(const TSceneLine& Line) {
    // Checked by the first play; the second, made alike, takes what the first took.
    FBlack->Show->Add(Line);
    if (FWhite) FWhite->Show->Add(Line);
}

void THeadlessShow::AddText(TSceneLine Line) {
    std::optional<TSceneTypeface> Typeface = FTypeface;
    if (EncodeAddedText(Line, Scene(), Typeface, Context()))
        for (TPlay* Play : {FBlack.get(), FWhite.get()})
            if (Play) Play->Show->Lines().ReplaceAtlas(*Typeface->Atlas);
    FTypeface = std::move(Typeface);
    AddLine(Line);
}

void THeadlessShow::Clear() {
    for (TPlay* Play : {FBlack.get(), FWhite.get()})
        if (Play) Play->Show->Lines().Clear();
}

const TDirectDrawSurface& THeadlessShow::Canvas() const { return FWhite ? FSolved : FBlack->Back; }

int64_t LengthBound(const TScenePlayer& Player) {
    int64_t Last = 1;
    for (std::size_t I = 0; I < Player.Scene().Lines.size(); ++I) Last = std::max(Last, Player.StartFrame(I));
    return Last + static_cast<int64_t>(std::ceil(MaxLineTime * Player.Rate()));
}

int64_t DefaultLength(THeadlessShow& Show, const std::function<void(int64_t Frame)>& Counted) {
    if (const std::optional<int64_t> Length = Show.Played().LengthFrames()) return *Length;
    // A transparent show's two plays end alike: it is counted on one of its own, at half the cost.
    if (Show.Transparent()) {
        THeadlessShow Alone(Show.Scene(), Show.Rate());
        Alone.SetSeed(Show.Seed());
        return DefaultLength(Alone, Counted);
    }
    const int64_t Second = std::max<int64_t>(1, std::lround(Show.Rate()));
    const int64_t Bound = LengthBound(Show.Player());
    // A show whose lines left are all held for ever has come to rest: nothing it draws will change.
    const auto Over = [&] { return Show.Ended() || Show.Played().AtRest(); };
    Show.Start();
    do {
        Show.Frame();
        if (Counted) Counted(Show.FrameNumber());
    } while (!Over() && Show.FrameNumber() < Bound);
    if (!Over()) throw TEndless{Show.FrameNumber()};
    return Show.FrameNumber() + Second;
}
