// libFuzzer target: any bytes through the scene reader, the path every scene file takes.
#include "scene/Scene.h" // the reader, its limits and the player of what it accepts

#include <cmath>   // std::isfinite of an accepted time
#include <cstdio>  // the report before a deliberate crash
#include <cstdlib> // std::abort

namespace {

// However long the input, a message holds a cut source line and cut quotations.
constexpr std::size_t MaxMessage = 4096;

[[noreturn]] void Fault(const char* What) {
    std::fprintf(stderr, "fault: %s\n", What);
    std::abort();
}

void CheckAccepted(const TScene& Scene) {
    if (Scene.Lines.empty()) Fault("a scene without lines was accepted");
    for (const TSceneLine& Line : Scene.Lines) {
        if (Line.Text.empty()) Fault("an empty text was accepted");
        if (!FindEffectKind(Line.Effect)) Fault("an effect without a kind was accepted");
        if (Line.NextEffect != 0 && !FindEffectKind(Line.NextEffect)) Fault("a successor without a kind");
        if (Line.At && !(std::isfinite(*Line.At) && *Line.At >= 0 && *Line.At <= MaxLineTime))
            Fault("a time outside 0 to a day was accepted");
    }
    // Every timed line starts after the start, at any rate a display may have; a line without a time is
    // left to a button ("Создать" adds line 0 itself), never to the player.
    const TScenePlayer Player(Scene, 360);
    for (std::size_t I = 0; I < Scene.Lines.size(); ++I) {
        if (Scene.Lines[I].At && Player.StartFrame(I) < 1) Fault("a start before frame 1");
        if (!Scene.Lines[I].At && Player.StartFrame(I) != 0) Fault("a line without a time due in a frame");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > MaxSceneFileSize) return -1;
    try {
        CheckAccepted(
            ReadSceneText("fuzz.toml", std::string_view(reinterpret_cast<const char*>(Data), Size)));
    } catch (const ESceneError& Error) {
        const std::string_view Message = Error.what();
        if (Message.substr(0, 10) != "fuzz.toml:") Fault("a message that does not name the file");
        if (Message.size() > MaxMessage) Fault("a message that grows with the input");
    }
    return 0;
}
