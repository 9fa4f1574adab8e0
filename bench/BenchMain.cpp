// The bench program: runs every benchmark, then prints the summary tables with the ratios to SDL2 and
// to the memset/memcpy floor. Exits non-zero when a benchmark failed its check.
#include "Bench.h"

#include <benchmark/benchmark.h> // the runner and the console reporter the summary extends

#include <QApplication> // the real window, from which the script is read

#include <cstdio>   // the summary's formatted numbers
#include <iostream> // the summary
#include <map>      // the fastest run of each benchmark

#ifndef KELVRA_FONT_BMP
#error "KELVRA_FONT_BMP names the shipped glyph strip"
#endif

namespace {

std::vector<TSummaryRow> Rows;

// Shows every run as the console reporter does, and keeps the fastest of each benchmark's repetitions.
class TSummaryReporter final : public benchmark::ConsoleReporter {
public:
    // Plain text in columns: the output is read in logs and piped into files more than on a terminal.
    TSummaryReporter() : ConsoleReporter(OO_Tabular) {}

    struct TBest {
        double Ns; // real time per iteration
        benchmark::UserCounters Counters;
    };

    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& R : Runs) {
            if (R.error_occurred) FFailed = true;
            if (R.error_occurred || R.run_type != Run::RT_Iteration || R.iterations == 0) continue;
            const double Ns = R.real_accumulated_time * 1e9 / static_cast<double>(R.iterations);
            const auto [It, New] = FBest.try_emplace(R.benchmark_name(), TBest{Ns, R.counters});
            if (!New && Ns < It->second.Ns) It->second = {Ns, R.counters};
        }
        ConsoleReporter::ReportRuns(Runs);
    }

    bool Failed() const { return FFailed; }
    const TBest* Find(const std::string& Name) const {
        const auto It = FBest.find(Name);
        return It == FBest.end() ? nullptr : &It->second;
    }

private:
    std::map<std::string, TBest> FBest;
    bool FFailed = false;
};

std::string Format(const char* Pattern, double Value) {
    char Text[64];
    std::snprintf(Text, sizeof Text, Pattern, Value);
    return Text;
}

std::string Time(const TSummaryReporter::TBest* Run) {
    if (!Run) return "–";
    return Run->Ns < 10'000 ? Format("%.1f ns", Run->Ns) : Format("%.2f µs", Run->Ns / 1000);
}

std::string Ratio(const TSummaryReporter::TBest* Ours, const TSummaryReporter::TBest* Other) {
    return Ours && Other ? Format("%.3f", Ours->Ns / Other->Ns) : "–";
}

void PrintSummary(const TSummaryReporter& Reporter, std::ostream& Out) {
    Out << "\n## Summary: fastest repetition, time per operation\n\n"
        << "| work | ours | SDL2 | floor (memset/memcpy) | ours / SDL2 | ours / floor |\n"
        << "|---|---:|---:|---:|---:|---:|\n";
    for (const TSummaryRow& Row : Rows) {
        const auto* Ours = Reporter.Find(Row.Key + "/ours");
        const auto* Sdl = Reporter.Find(Row.Key + "/sdl2");
        const auto* Floor = Reporter.Find(Row.Key + "/floor");
        if (!Ours && !Sdl && !Floor) continue;
        Out << "| " << Row.Label << " | " << Time(Ours) << " | " << Time(Sdl) << " | " << Time(Floor) << " | "
            << Ratio(Ours, Sdl) << " | " << Ratio(Ours, Floor) << " |\n";
    }
    if (const auto* Frame = Reporter.Find(FrameKey + "/ours"))
        Out << "\nHeap allocations in " << CheckedFrames
            << " steady-state frames of ours: " << Format("%.0f", Frame->Counters.at("allocations"))
            << " (any other number fails the run)\n";

    bool Header = false;
    for (const int32_t Lines : GrowthLines) {
        const auto* Run = Reporter.Find("Growth/" + std::to_string(Lines));
        if (!Run) continue;
        if (!Header)
            Out << "\n| lines (copies of line 0) | letters drawn | Update | per letter | letters / s |\n"
                << "|---:|---:|---:|---:|---:|\n";
        Header = true;
        const double Letters = Run->Counters.at("letters");
        Out << "| " << Lines << " | " << Format("%.0f", Letters) << " | " << Time(Run) << " | "
            << Format("%.1f ns", Run->Ns / Letters) << " | " << Format("%.3g", Letters * 1e9 / Run->Ns)
            << " |\n";
    }
}

} // namespace

void AddSummaryRow(const std::string& Key, const std::string& Label) { Rows.push_back({Key, Label}); }

const std::vector<TScriptLine>& Script() {
    static const std::vector<TScriptLine> Lines = ReadScript();
    return Lines;
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The window is built only to read its script: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    const TScratchDir Scratch(KELVRA_FONT_BMP);

    RegisterDrawBenchmarks();
    RegisterFrameBenchmarks();
    RegisterPaceBenchmarks();
    TSummaryReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    PrintSummary(Reporter, std::cout);
    benchmark::Shutdown();
    return Reporter.Failed() ? 1 : 0;
}
