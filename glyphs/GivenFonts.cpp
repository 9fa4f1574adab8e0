// Fonts by family from a table the program fills with font files: the family lookup where there is no
// fontconfig (the web player, whose page hands it the fonts' bytes).
#include "GivenFonts.h"
#include "Glyphs.h"

#include <algorithm> // std::find_if, std::sort
#include <utility>   // std::move of the names

namespace {

struct TGivenFont {
    std::string Family, File;
};

// The fonts given, in the order given. One table for the process: a show reads its faces whole when it
// is opened, so the table only needs to hold them for that open.
std::vector<TGivenFont>& Given() {
    static std::vector<TGivenFont> Fonts;
    return Fonts;
}

std::string Lower(std::string Text) {
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Text;
}

} // namespace

void GiveFont(std::string Family, std::string File) {
    Given().push_back({std::move(Family), std::move(File)});
}

void ForgetGivenFonts() { Given().clear(); }

std::vector<std::string> InstalledFamilies() {
    std::vector<std::string> Families;
    for (const TGivenFont& Font : Given()) Families.push_back(Font.Family);
    std::sort(Families.begin(), Families.end());
    Families.erase(std::unique(Families.begin(), Families.end()), Families.end());
    return Families;
}

TFontFace TFontFace::FromFamily(const std::string& Family) {
    const auto Found = std::find_if(Given().begin(), Given().end(), [&Family](const TGivenFont& Font) {
        return Lower(Font.Family) == Lower(Family);
    });
    if (Found == Given().end()) {
        std::string Names;
        for (const std::string& Name : InstalledFamilies())
            Names += (Names.empty() ? "\"" : ", \"") + Name + "\"";
        throw EFontError("no font was given for the family \"" + Family + "\"" +
                         (Names.empty() ? "; none was given at all" : "; the fonts given are " + Names));
    }
    TFontFace Face = FromFile(Found->File);
    Face.FName = Found->Family;
    return Face;
}

TSystemFallback::TSystemFallback() = default;
TSystemFallback::~TSystemFallback() = default;

// Without fontconfig the fonts given stand for the installed ones: the first given that has the character.
const TFontFace* TSystemFallback::Find(char32_t Character) {
    for (const std::unique_ptr<TFontFace>& Face : FOpened)
        if (Face->HasGlyph(Character)) return Face.get();
    for (const TGivenFont& Font : Given()) {
        if (std::find(FFiles.begin(), FFiles.end(), Font.File) != FFiles.end()) continue;
        try {
            auto Face = std::make_unique<TFontFace>(TFontFace::FromFile(Font.File));
            FFiles.push_back(Font.File);
            FOpened.push_back(std::move(Face));
            if (FOpened.back()->HasGlyph(Character)) return FOpened.back().get();
        } catch (const EFontError&) {
            // A file given that FreeType cannot read: the next one.
        }
    }
    return nullptr;
}
