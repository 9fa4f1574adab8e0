// The line manager: the glyph strip, the list of running effects and the frame's two passes.
#include "KelvraUnit.h"

#include "KelvraRandom.h" // the standard generator each manager starts with

#include <algorithm> // std::all_of of the lines at rest

TKelvraLines::TKelvraLines(TCustomDXDraw& DXDraw, const std::string& FontFileName)
    : FDDraw(&DXDraw.DDraw), FStandardRandom(MakeStandardRandom()) {
    FContext.AreaHeight = DXDraw.Height();
    FContext.Random = FStandardRandom.get();
    // Read once, and the bytes read are the ones loaded: a name checked and then opened again could lead
    // to another file by then. A missing file or a directory is the manager's own error; anything else
    // that cannot be read is the loader's, below.
    const TFileBytes Font = ReadBmpFile(FontFileName);
    if (Font.Problem == TFileProblem::Missing || Font.Problem == TFileProblem::Directory)
        Error("Cannot load file \"" + FontFileName + "\"");
    // Without a device (its set-up failed) there is nothing to make the font surface on.
    if (!*FDDraw) Error("Cannot create a TDirectDrawSurface");
    FFontSurface = std::make_shared<TDirectDrawSurface>(**FDDraw);
    FFontSurface->LoadFromFile(FontFileName, Font);
    FContext.LetterWidth = FFontSurface->Width() / GlyphCells;
    FContext.LetterHeight = FFontSurface->Height();
}

TKelvraLines::TKelvraLines(TCustomDXDraw& DXDraw, const TPixelImage& Pictures, TPictures Kind)
    : FDDraw(&DXDraw.DDraw), FAtlas(Kind == TPictures::Atlas), FStandardRandom(MakeStandardRandom()) {
    FContext.AreaHeight = DXDraw.Height();
    FContext.Random = FStandardRandom.get();
    if (!*FDDraw) Error("Cannot create a TDirectDrawSurface");
    FFontSurface = std::make_shared<TDirectDrawSurface>(**FDDraw);
    // An atlas's letters have sizes of their own, given with their lines: no metrics follow from it.
    if (FAtlas) {
        FFontSurface->LoadCoverage(Pictures);
        return;
    }
    FFontSurface->LoadFromPixels(Pictures);
    FContext.LetterWidth = FFontSurface->Width() / GlyphCells;
    FContext.LetterHeight = FFontSurface->Height();
}

void TKelvraLines::ReplaceStrip(const TPixelImage& Strip) {
    if (Strip.Width != FFontSurface->Width() || Strip.Height != FFontSurface->Height())
        Error("A glyph strip of another size cannot replace the one loaded");
    auto Replaced = std::make_shared<TDirectDrawSurface>(**FDDraw);
    Replaced->LoadFromPixels(Strip);
    FFontSurface = std::move(Replaced);
}

void TKelvraLines::ReplaceAtlas(const TPixelImage& Atlas) {
    if (!FAtlas) Error("An atlas cannot replace a glyph strip");
    if (Atlas.Width < FFontSurface->Width() || Atlas.Height < FFontSurface->Height())
        Error("An atlas smaller than the one loaded cannot replace it");
    // In place: the lines running draw from this surface, and their pictures lie where they lay.
    FFontSurface->LoadCoverage(Atlas);
}

void TKelvraLines::SetRandom(TRandomGenerator* Generator) {
    FContext.Random = Generator ? Generator : FStandardRandom.get();
}

// Effects go before the font surface, and both before the device they were made on.
TKelvraLines::~TKelvraLines() { Clear(); }

void TKelvraLines::AddAt(int32_t Index, int32_t X, int32_t Y, const std::string& Text, uint8_t Effect,
                         uint8_t NextEffect) {
    AddAt(Index, X, Y, Text, Effect, NextEffect, TLineTime{});
}

void TKelvraLines::AddAt(int32_t Index, int32_t X, int32_t Y, const std::string& Text, uint8_t Effect,
                         uint8_t NextEffect, const TLineTime& Time,
                         std::shared_ptr<const TLinePlaces> Places) {
    if (Index < -1 || Index > static_cast<int32_t>(FList.size()))
        Error("List index out of bounds (" + std::to_string(Index) + ")");
    const TEffectKind* Kind = FindEffectKind(Effect);
    if (!Kind) Error("Unknown effect code " + std::to_string(Effect));
    // Refused here, where it is given, rather than when the line ends and its successor would start.
    if (NextEffect != 0 && !FindEffectKind(NextEffect))
        Error("Unknown next effect code " + std::to_string(NextEffect));
    // Every kind keeps its state in the letter records, and tests the last one for its end.
    if (Text.empty()) Error("A line needs at least one letter");
    if (FAtlas != bool(Places))
        Error(FAtlas ? "A line of a font needs the places of its letters"
                     : "A glyph strip's line has no places");
    if (Places && (Places->Text != Text || Places->Letters.size() != Text.size()))
        Error("A line's places do not match its letters");

    // Until the effect is in the list it is owned here, and released if any step of its set-up fails.
    std::unique_ptr<TKelvra> NewEffect = Kind->Make(*FDDraw, FContext);
    NewEffect->SetX(X);
    NewEffect->SetY(Y);
    if (Places) NewEffect->SetPlaces(std::move(Places), FFontSurface.get());
    NewEffect->SetText(Text);
    NewEffect->Prepare(FFontSurface);
    NewEffect->SetEffect(Effect);
    NewEffect->SetNextEffect(NextEffect);
    NewEffect->SetTime(Time);
    FList.insert(Index == -1 ? FList.end() : FList.begin() + Index, std::move(NewEffect));
    ++FCount;
}

void TKelvraLines::Add(int32_t X, int32_t Y, const std::string& Text, uint8_t Effect, uint8_t NextEffect) {
    AddAt(-1, X, Y, Text, Effect, NextEffect);
}

void TKelvraLines::Update(TDirectDrawSurface& Surface) {
    // A line whose effect has ended and that stays draws what the effect left, as in its last frame.
    for (const auto& Effect : FList) {
        Effect->Draw(Surface);
        ++Effect->FLife;
    }
    // From the end down, so that a successor put in its predecessor's place shifts no position still to
    // be visited. A successor is first drawn by the next Update.
    for (int32_t I = static_cast<int32_t>(FList.size()) - 1; I >= 0; --I) {
        if (FList[I]->FActive || FList[I]->Stays()) continue;
        const std::unique_ptr<TKelvra> Finished = std::move(FList[I]);
        FList.erase(FList.begin() + I);
        --FCount;
        if (Finished->FNextEffect == 0) continue;
        TLineTime Next;
        Next.Pace = Finished->FTime.NextPace;
        AddAt(I, Finished->FX, Finished->FY, Finished->FText, Finished->FNextEffect, 0, Next,
              Finished->FPlaces);
    }
}

bool TKelvraLines::AtRest() const {
    return std::all_of(FList.begin(), FList.end(), [](const auto& Effect) { return Effect->HeldForEver(); });
}

void TKelvraLines::Clear() {
    while (!FList.empty()) FList.pop_back();
    FCount = 0;
}

void TKelvraLines::Error(const std::string& Text) { throw TKelvraExc("Error! " + Text); }
