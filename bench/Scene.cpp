// The scratch directory, the script read from the window, the draw recorder and the held script lines.
#include "Scene.h"

#include "app/Main.h" // the real window, whose script the benchmarks play

#include <algorithm> // std::copy, putting the letter records back
#include <array>     // the table of busiest frames
#include <cstdlib>   // mkdtemp
#include <stdexcept> // a line that never reaches its busiest frame

TScratchDir::TScratchDir(const std::filesystem::path& FontBmp) : FOld(std::filesystem::current_path()) {
    std::string Template = (std::filesystem::temp_directory_path() / "kelvra-bench-XXXXXX").string();
    if (!mkdtemp(Template.data())) throw std::runtime_error("cannot make a scratch directory");
    FPath = Template;
    std::filesystem::copy_file(FontBmp, FPath / "Font.bmp");
    std::filesystem::current_path(FPath);
}

TScratchDir::~TScratchDir() {
    std::filesystem::current_path(FOld);
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
}

std::vector<TScriptLine> ReadScript() {
    TForm1 Form;
    // The device is made on the first showing; the script needs the device only, not a screen.
    Form.DXDraw->Initialize();
    Form.Button1Click(Form.Button1);
    for (int32_t Press = 1; Press < TForm1::ScriptLength; ++Press) Form.Button3Click(Form.Button3);
    std::vector<TScriptLine> Script;
    for (const auto& Line : Form.Lines()->List())
        Script.push_back({Line->X(), Line->Y(), Line->Text(), Line->Effect(), Line->NextEffect()});
    return Script;
}

namespace {

std::vector<TDrawCall>* Recording = nullptr;

} // namespace

TDrawRecorder::TDrawRecorder() { Recording = &FCalls; }
TDrawRecorder::~TDrawRecorder() { Recording = nullptr; }

// The linker sends every call of the three draws made from another object file (the engine's) to
// __wrap_<symbol>, and __real_<symbol> to the draw itself. A member function takes its object first.
extern "C" {
void __real__ZN18TDirectDrawSurface4DrawEiiRK5TRectPKS_b(TDirectDrawSurface*, int32_t, int32_t, const TRect&,
                                                         const TDirectDrawSurface*, bool);
void __real__ZN18TDirectDrawSurface11StretchDrawERK5TRectS2_PKS_b(TDirectDrawSurface*, const TRect&,
                                                                  const TRect&, const TDirectDrawSurface*,
                                                                  bool);
void __real__ZN18TDirectDrawSurface9DrawAlphaERK5TRectS2_PKS_bi(TDirectDrawSurface*, const TRect&,
                                                                const TRect&, const TDirectDrawSurface*, bool,
                                                                int32_t);

void __wrap__ZN18TDirectDrawSurface4DrawEiiRK5TRectPKS_b(TDirectDrawSurface* Target, int32_t X, int32_t Y,
                                                         const TRect& Src, const TDirectDrawSurface* Source,
                                                         bool Transparent) {
    if (Recording)
        Recording->push_back({TDrawCall::TKind::Point,
                              {X, Y, X + Src.Width(), Y + Src.Height()},
                              Src,
                              Source,
                              Transparent,
                              255});
    __real__ZN18TDirectDrawSurface4DrawEiiRK5TRectPKS_b(Target, X, Y, Src, Source, Transparent);
}

void __wrap__ZN18TDirectDrawSurface11StretchDrawERK5TRectS2_PKS_b(TDirectDrawSurface* Target,
                                                                  const TRect& Dest, const TRect& Src,
                                                                  const TDirectDrawSurface* Source,
                                                                  bool Transparent) {
    if (Recording) Recording->push_back({TDrawCall::TKind::Stretch, Dest, Src, Source, Transparent, 255});
    __real__ZN18TDirectDrawSurface11StretchDrawERK5TRectS2_PKS_b(Target, Dest, Src, Source, Transparent);
}

void __wrap__ZN18TDirectDrawSurface9DrawAlphaERK5TRectS2_PKS_bi(TDirectDrawSurface* Target, const TRect& Dest,
                                                                const TRect& Src,
                                                                const TDirectDrawSurface* Source,
                                                                bool Transparent, int32_t Alpha) {
    if (Recording) Recording->push_back({TDrawCall::TKind::Alpha, Dest, Src, Source, Transparent, Alpha});
    __real__ZN18TDirectDrawSurface9DrawAlphaERK5TRectS2_PKS_bi(Target, Dest, Src, Source, Transparent, Alpha);
}
}

namespace {

// Which of a script line's two effects, and which of its frames, draws the most: the frame is the one
// after which Reached first holds of the letter records.
struct TBusiest {
    bool Successor; // the line's second effect rather than its first
    bool (*Reached)(const TLetterDataArray& Letters);
};

bool FirstFrame(const TLetterDataArray&) { return true; }

// The scale kinds' last step before full size or nothing.
constexpr int32_t LastScaleStep = 31;

const std::array<TBusiest, 7> Busiest{{
    // Drop in: every letter at rest but the last, one pixel above its place; 36 whole cells.
    {false, [](const TLetterDataArray& L) { return L.back().Value == L.back().Target - 1; }},
    // Grow in: 38 letters at rest and the last one step short of full size, scaled to 14 × 30.
    {false, [](const TLetterDataArray& L) { return L.back().Value == LastScaleStep; }},
    // Shrink in: 40 letters at rest and the last at its first step, a cell scaled up to 78 × 94.
    {false, [](const TLetterDataArray& L) { return L.back().Value == 1; }},
    // Random hide, whose first frame draws all 32 letters; the typewriter draws at most 31 before it ends.
    {true, FirstFrame},
    // Shrink away, whose first frame scales all 24 letters at full size; the reveal only copies them.
    {true, FirstFrame},
    // Fade out, whose first frame blends all 17 letters; the fade in copies the letters already in.
    {true, FirstFrame},
    // Grow away: the first letter at its last step, 78 × 94, over the other 12 scaled at full size.
    {true, [](const TLetterDataArray& L) { return L.front().Value == LastScaleStep; }},
}};

// Runs Effect up to its busiest frame and returns its letter records from just before that frame.
TLetterDataArray BeforeBusiest(TKelvra& Effect, const TBusiest& Phase, TDirectDrawSurface& Scratch) {
    TLetterDataArray Before;
    do {
        if (!Effect.Active()) throw std::runtime_error("a script line never reaches its busiest frame");
        Before = Effect.Letters();
        Effect.Draw(Scratch);
    } while (!Phase.Reached(Effect.Letters()));
    if (!Effect.Active()) throw std::runtime_error("a script line ends in its busiest frame");
    return Before;
}

} // namespace

TScriptScene::TScriptScene(const std::vector<TScriptLine>& Script, const std::vector<size_t>& Lines)
    : FShow(FDXDraw, TScene{.FileName = "bench", .Font = "Font.bmp"}), FBack(FDXDraw.FDevice) {
    if (Script.size() != Busiest.size()) throw std::runtime_error("the script no longer has seven lines");
    FBack.SetSize(AreaWidth, AreaRows);
    TDirectDrawSurface Scratch(FDXDraw.FDevice);
    Scratch.SetSize(AreaWidth, AreaRows);
    // Each script line's busiest frame is found once, on its first copy, and serves every later copy.
    std::vector<TLetterDataArray> Befores(Script.size());
    for (const size_t Index : Lines) {
        const TScriptLine& Line = Script.at(Index);
        const TBusiest& Phase = Busiest[Index];
        // No successor: a held line never finishes, and nothing may start in its place.
        FShow.Lines().Add(Line.X, Line.Y, Line.Text, Phase.Successor ? Line.Successor : Line.Effect, 0);
        TKelvra& Effect = *FShow.Lines().FList.back();
        if (Befores[Index].empty()) Befores[Index] = BeforeBusiest(Effect, Phase, Scratch);
        FHeld.push_back({&Effect, Befores[Index]});
    }
    Rewind();
}

void TScriptScene::Rewind() {
    for (THeldLine& Line : FHeld) {
        std::copy(Line.Before.begin(), Line.Before.end(), Line.Effect->FLetters.begin());
        Line.Effect->SetActive(true);
    }
}

void TScriptScene::Frame() { FShow.Frame(FBack); }

void TScriptScene::Update() { FShow.Lines().Update(FBack); }

bool TScriptScene::AllRunning() const { return FShow.Lines().Count() == static_cast<int32_t>(FHeld.size()); }

std::vector<TDrawCall> TScriptScene::Record() {
    Rewind();
    TDrawRecorder Recorder;
    Frame();
    Rewind();
    return std::move(Recorder.FCalls);
}
