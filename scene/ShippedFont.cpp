// Finding the shipped glyph strip, in the working folder and then in the installed data folder.
#include "ShippedFont.h"

#include "Scene.h" // the scene reader, its error and the name its messages start with

#include <filesystem> // the folders and whether the strip is there

namespace fs = std::filesystem;

std::string InstalledDataDir(const std::string& Own, const std::string& DataFromOwn) {
    std::error_code Ignored;
    const fs::path Folder = fs::absolute(fs::path(Own), Ignored).parent_path();
    return (Folder / DataFromOwn).lexically_normal().string();
}

std::string OwnProgramFile() {
    std::error_code Failed;
    const fs::path Own = fs::read_symlink("/proc/self/exe", Failed);
    return Failed ? std::string() : Own.string();
}

std::string FindShippedFont(const std::string& DataDir, const std::string& Hint) {
    const std::string Installed = (fs::path(DataDir) / ShippedFontName).string();
    std::error_code Ignored;
    for (const std::string& Font : {std::string(ShippedFontName), Installed})
        if (fs::exists(Font, Ignored)) return Font;
    throw ESceneError(MessageSourceName() + ": error: no " + ShippedFontName +
                      " in the working folder, nor " + Installed + "; " + Hint);
}

std::string ShippedFontOr(const std::string& DataDir) {
    const std::string Installed = (fs::path(DataDir) / ShippedFontName).string();
    std::error_code Ignored;
    return !fs::exists(ShippedFontName, Ignored) && fs::exists(Installed, Ignored) ? Installed
                                                                                   : ShippedFontName;
}

bool NamesNoFont(const std::string& FileName, std::string_view Text) {
    try {
        const TScene Scene = ReadSceneText(FileName, Text);
        return !Scene.Typeface && Scene.Font == ShippedFontName;
    } catch (const ESceneError&) {
        return false;
    }
}
