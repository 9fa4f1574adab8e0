// Fonts by family name: the installed families and the file of a family's regular face, from fontconfig.
#include "Glyphs.h"

#include <fontconfig/fontconfig.h> // the system's list of installed fonts

#include <algorithm> // std::sort, std::partial_sort, std::min, std::max
#include <cstdlib>   // std::abs of a style's distance from the regular one
#include <mutex>     // fontconfig is set up once per process
#include <numeric>   // std::iota of an edit distance's first row
#include <utility>   // the pairs of a family's distance and place

namespace {

// How many installed families a message about an unknown one names.
constexpr std::size_t SuggestedFamilies = 3;
// How much of an unknown family's name is compared with the installed ones, beyond the longest of them:
// a name longer than every family by this much is far from all of them alike, and the edit distance
// costs the product of the two lengths.
constexpr std::size_t ComparedBeyondLongest = 8;
// How much of a family's name a message quotes.
constexpr std::size_t QuotedName = 64;

// The current configuration, loaded once; fontconfig keeps it for the process's life.
FcConfig* Config() {
    static std::once_flag Once;
    std::call_once(Once, [] { FcInit(); });
    return FcConfigGetCurrent();
}

// Fontconfig's sets and patterns, released with the object that holds them.
struct TFontSet {
    FcFontSet* Set;
    ~TFontSet() {
        if (Set) FcFontSetDestroy(Set);
    }
};
struct TPattern {
    FcPattern* Pattern;
    ~TPattern() { FcPatternDestroy(Pattern); }
};
struct TObjectSet {
    FcObjectSet* Objects;
    ~TObjectSet() { FcObjectSetDestroy(Objects); }
};

std::string Lower(std::string Text) {
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Text;
}

// Edits (insert, delete, replace) from A to B.
std::size_t Distance(const std::string& A, const std::string& B) {
    std::vector<std::size_t> Row(B.size() + 1);
    std::iota(Row.begin(), Row.end(), std::size_t(0));
    for (std::size_t I = 1; I <= A.size(); ++I) {
        std::size_t Diagonal = Row[0];
        Row[0] = I;
        for (std::size_t J = 1; J <= B.size(); ++J) {
            const std::size_t Above = Row[J];
            Row[J] = std::min({Row[J] + 1, Row[J - 1] + 1, Diagonal + (A[I - 1] == B[J - 1] ? 0 : 1)});
            Diagonal = Above;
        }
    }
    return Row[B.size()];
}

// `"A", "B" and "C"`.
std::string NameList(const std::vector<std::string>& Names) {
    std::string List;
    for (std::size_t I = 0; I < Names.size(); ++I)
        List += (I == 0 ? "" : I + 1 == Names.size() ? " and " : ", ") + ("\"" + Names[I] + "\"");
    return List;
}

// Name in double quotes, cut short after QuotedName characters: a message does not grow with the name.
std::string Quoted(const std::string& Name) {
    std::size_t Characters = 0;
    for (std::size_t I = 0; I < Name.size(); ++I)
        if ((static_cast<unsigned char>(Name[I]) & 0xC0) != 0x80 && ++Characters > QuotedName)
            return "\"" + Name.substr(0, I) + "...\"";
    return "\"" + Name + "\"";
}

// How far a face's style is from the family's regular, upright, normal-width face: 0 for that one.
int StyleDistance(FcPattern* Font) {
    int Weight = FC_WEIGHT_REGULAR, Slant = FC_SLANT_ROMAN, Width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(Font, FC_WEIGHT, 0, &Weight);
    FcPatternGetInteger(Font, FC_SLANT, 0, &Slant);
    FcPatternGetInteger(Font, FC_WIDTH, 0, &Width);
    return 1000 * (Slant != FC_SLANT_ROMAN) + 10 * std::abs(Width - FC_WIDTH_NORMAL) +
           std::abs(Weight - FC_WEIGHT_REGULAR);
}

} // namespace

std::vector<std::string> NearestFamilies(const std::string& Family,
                                         const std::vector<std::string>& Installed) {
    std::size_t Longest = 0;
    for (const std::string& Name : Installed) Longest = std::max(Longest, Name.size());
    const std::string Wanted = Lower(Family.substr(0, Longest + ComparedBeyondLongest));
    // Each distance once, then the nearest first; ties keep fontconfig's order, which is sorted by name.
    std::vector<std::pair<std::size_t, std::size_t>> Ranked; // distance, index
    Ranked.reserve(Installed.size());
    for (std::size_t I = 0; I < Installed.size(); ++I)
        Ranked.emplace_back(Distance(Wanted, Lower(Installed[I])), I);
    const std::size_t Count = std::min(Ranked.size(), SuggestedFamilies);
    std::partial_sort(Ranked.begin(), Ranked.begin() + static_cast<std::ptrdiff_t>(Count), Ranked.end());
    std::vector<std::string> Nearest;
    for (std::size_t K = 0; K < Count; ++K) Nearest.push_back(Installed[Ranked[K].second]);
    return Nearest;
}

std::vector<std::string> InstalledFamilies() {
    const TPattern Any{FcPatternCreate()};
    const TObjectSet Objects{FcObjectSetBuild(FC_FAMILY, nullptr)};
    const TFontSet Fonts{FcFontList(Config(), Any.Pattern, Objects.Objects)};
    std::vector<std::string> Families;
    for (int I = 0; Fonts.Set && I < Fonts.Set->nfont; ++I) {
        FcChar8* Name = nullptr;
        for (int N = 0; FcPatternGetString(Fonts.Set->fonts[I], FC_FAMILY, N, &Name) == FcResultMatch; ++N)
            Families.emplace_back(reinterpret_cast<const char*>(Name));
    }
    std::sort(Families.begin(), Families.end());
    Families.erase(std::unique(Families.begin(), Families.end()), Families.end());
    return Families;
}

TFontFace TFontFace::FromFamily(const std::string& Family) {
    const std::vector<std::string> Installed = InstalledFamilies();
    const std::string Lowered = Lower(Family);
    const auto Found = std::find_if(Installed.begin(), Installed.end(),
                                    [&Lowered](const std::string& Name) { return Lower(Name) == Lowered; });
    if (Found == Installed.end())
        throw EFontError("no installed font family is named " + Quoted(Family) +
                         (Installed.empty()
                              ? "; fontconfig knows of no fonts at all"
                              : "; the nearest are " + NameList(NearestFamilies(Family, Installed))));

    // The family's faces, and among them the one nearest the regular style; ties go to the first file name.
    const TPattern Wanted{FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, Found->c_str(), nullptr)};
    const TObjectSet Objects{FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr)};
    const TFontSet Faces{FcFontList(Config(), Wanted.Pattern, Objects.Objects)};
    FcPattern* Best = nullptr;
    std::string BestFile;
    for (int I = 0; Faces.Set && I < Faces.Set->nfont; ++I) {
        FcPattern* Face = Faces.Set->fonts[I];
        FcChar8* File = nullptr;
        if (FcPatternGetString(Face, FC_FILE, 0, &File) != FcResultMatch) continue;
        const std::string Name(reinterpret_cast<const char*>(File));
        if (!Best || StyleDistance(Face) < StyleDistance(Best) ||
            (StyleDistance(Face) == StyleDistance(Best) && Name < BestFile)) {
            Best = Face;
            BestFile = Name;
        }
    }
    if (!Best) throw EFontError("fontconfig names no file for the family \"" + *Found + "\"");
    int Index = 0;
    FcPatternGetInteger(Best, FC_INDEX, 0, &Index);
    TFontFace Face = FromFile(BestFile, Index);
    Face.FName = *Found;
    return Face;
}

TSystemFallback::TSystemFallback() = default;
TSystemFallback::~TSystemFallback() = default;

const TFontFace* TSystemFallback::Find(char32_t Character) {
    for (const std::unique_ptr<TFontFace>& Face : FOpened)
        if (Face->HasGlyph(Character)) return Face.get();
    FcCharSet* Wanted = FcCharSetCreate();
    FcCharSetAddChar(Wanted, FcChar32(Character));
    const TPattern Pattern{FcPatternBuild(nullptr, FC_CHARSET, FcTypeCharSet, Wanted, nullptr)};
    FcCharSetDestroy(Wanted);
    FcConfigSubstitute(Config(), Pattern.Pattern, FcMatchPattern);
    FcDefaultSubstitute(Pattern.Pattern);
    FcResult Result = FcResultNoMatch;
    const TFontSet Sorted{FcFontSort(Config(), Pattern.Pattern, FcFalse, nullptr, &Result)};
    for (int I = 0; Sorted.Set && I < Sorted.Set->nfont; ++I) {
        FcPattern* Font = Sorted.Set->fonts[I];
        FcCharSet* Has = nullptr;
        FcChar8* File = nullptr;
        int Index = 0;
        if (FcPatternGetCharSet(Font, FC_CHARSET, 0, &Has) != FcResultMatch ||
            !FcCharSetHasChar(Has, FcChar32(Character)) ||
            FcPatternGetString(Font, FC_FILE, 0, &File) != FcResultMatch)
            continue;
        FcPatternGetInteger(Font, FC_INDEX, 0, &Index);
        const std::string Key =
            std::string(reinterpret_cast<const char*>(File)) + ":" + std::to_string(Index);
        if (std::find(FFiles.begin(), FFiles.end(), Key) != FFiles.end()) continue;
        try {
            auto Face =
                std::make_unique<TFontFace>(TFontFace::FromFile(reinterpret_cast<const char*>(File), Index));
            if (!Face->HasGlyph(Character)) continue;
            FFiles.push_back(Key);
            FOpened.push_back(std::move(Face));
            return FOpened.back().get();
        } catch (const EFontError&) {
            // A file fontconfig knows of but FreeType cannot read: the next one.
        }
    }
    return nullptr;
}
