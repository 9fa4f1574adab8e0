// Reading scene files: toml++ parses, this checks every key and value in file order and turns the first
// problem into a message that points at it.
#include "Scene.h"

#include "Alphabet.h"    // texts to bytes, for a glyph strip or a font; the strip of a font
#include "Diagnostics.h" // messages that point into the file, suggestions for misspelt words
#include "platform/surfaces/RegularFile.h" // the bounded read that never blocks on a FIFO or a device

#include <toml++/toml.h> // the TOML parser

#include <algorithm>  // std::sort of a table's entries into file order
#include <array>      // the known keys
#include <cctype>     // std::isxdigit of a background's digits
#include <cerrno>     // program_invocation_short_name, for messages that belong to no file
#include <charconv>   // std::to_chars of times in messages
#include <cmath>      // std::isfinite of a time; std::floor of one written whole
#include <cstdio>     // std::snprintf of a code point
#include <cstdlib>    // std::strtod, where a time is written without to_chars
#include <filesystem> // the font's path next to the scene file
#include <limits>     // the 32-bit range of positions
#include <map>        // where each named font is described
#include <optional>   // a text's first control character, when it has one
#include <tuple>      // a shadow's offset taken apart
#include <utility>    // the pairs of the escape and control tables

// The built-in scene's bytes, compiled in from scene/BuiltIn.toml (the generated BuiltInScene.cpp).
std::string_view BuiltInSceneText();

namespace {

constexpr const char* BuiltInFile = ":/scene/BuiltIn.toml";
constexpr const char* DefaultFont = "Font.bmp";
// toml++ builds the tables of a dotted key one inside the other and takes them apart recursively, so a
// key of some ten thousand parts overflows the stack. Scene keys are two deep: a line of the file with
// more dots than this outside strings and comments is refused before it is parsed.
constexpr std::size_t MaxDotsOnALine = 256;

constexpr std::array<std::string_view, 7> SceneKeys{"font",       "fonts",  "width", "height",
                                                    "background", "length", "line"};
constexpr std::array<std::string_view, 12> LineKeys{"x",    "y",     "text",  "effect", "then",  "at",
                                                    "hold", "until", "color", "font",   "align", "wrap"};
constexpr std::array<std::string_view, 3> EffectKeys{"name", "duration", "ease"};
constexpr std::array<std::string_view, 11> FontKeys{
    "family",  "file",          "size",   "color",        "line_height", "fallback",
    "outline", "outline_color", "shadow", "shadow_color", "shadow_blur"};
// The widest an outline and a shadow's blur may be, and the farthest a shadow may fall, in pixels.
constexpr double MaxOutline = 64, MaxShadowBlur = 64;
constexpr int64_t MaxShadowOffset = 256;
// The widest a line may be wrapped at, and the rows a font's line height may set apart.
constexpr int64_t MaxWrap = 1 << 20;
constexpr double MinLineHeight = 0.5, MaxLineHeight = 10;
constexpr std::array<std::string_view, 4> RequiredLineKeys{"x", "y", "text", "effect"};

TSourceSpot SpotOf(const toml::source_region& Region) {
    const bool OneLine = Region.end.line == Region.begin.line && Region.end.column > Region.begin.column;
    return {Region.begin.line, Region.begin.column, OneLine ? Region.end.column - Region.begin.column : 1};
}

// A string of the file that is not closed: its opening quotes, one or three, at Offset.
struct TOpenString {
    std::size_t Offset;
    std::string_view Quotes;
};

// The first string that is not closed: a basic or literal string still open at the end of its line, or a
// multi-line one at the end of the file. Comments and closed strings, escapes and all, are passed over.
std::optional<TOpenString> UnclosedString(std::string_view Text) {
    std::size_t I = 0;
    while (I < Text.size()) {
        const char C = Text[I];
        if (C == '#') {
            I = Text.find('\n', I);
            if (I == std::string_view::npos) break;
            continue;
        }
        if (C != '"' && C != '\'') {
            ++I;
            continue;
        }
        const std::string_view Three = C == '"' ? "\"\"\"" : "'''";
        const std::string_view Quotes = Text.substr(I, 3) == Three ? Three : Three.substr(0, 1);
        const bool OneLine = Quotes.size() == 1;
        const std::size_t Open = I;
        I += Quotes.size();
        bool Closed = false;
        while (I < Text.size() && !Closed) {
            if (OneLine && Text[I] == '\n') break;
            if (C == '"' && Text[I] == '\\') {
                // An escape takes the character after it, but not the end of a one-line string's line.
                if (OneLine && I + 1 < Text.size() && Text[I + 1] == '\n') break;
                I += 2;
            } else if (Text.substr(I, Quotes.size()) == Quotes) {
                I += Quotes.size();
                Closed = true;
                // Up to two more quotes right after a multi-line string's close belong to the string.
                for (int Extra = 0; !OneLine && Extra < 2 && I < Text.size() && Text[I] == C; ++Extra) ++I;
            } else {
                ++I;
            }
        }
        if (!Closed) return TOpenString{Open, Quotes};
    }
    return std::nullopt;
}

std::string TypeName(const toml::node& Node) {
    switch (Node.type()) {
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a floating-point number";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::table:
        return "a table";
    default:
        return "nothing";
    }
}

// The shortest text that reads back as Value.
std::string Number(double Value) {
    char Digits[32];
#if __cpp_lib_to_chars >= 201611L
    const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
    return std::string(Digits, End);
#else
    // The web build's C++ library has no floating-point to_chars: the fewest significant digits that read
    // back, and whole numbers in full as to_chars writes them.
    if (Value == std::floor(Value) && std::fabs(Value) < 1e15) {
        std::snprintf(Digits, sizeof Digits, "%.0f", Value);
        return Digits;
    }
    for (int Precision = 1; Precision < 17; ++Precision) {
        std::snprintf(Digits, sizeof Digits, "%.*g", Precision, Value);
        if (std::strtod(Digits, nullptr) == Value) return Digits;
    }
    std::snprintf(Digits, sizeof Digits, "%.17g", Value);
    return Digits;
#endif
}

// "a, b and c", each quoted.
std::string QuotedList(std::span<const std::string_view> Words) {
    std::string List;
    for (std::size_t I = 0; I < Words.size(); ++I)
        List += (I == 0 ? "" : I + 1 == Words.size() ? " and " : ", ") + Quoted(Words[I]);
    return List;
}

std::vector<std::string_view> EffectNames() {
    std::vector<std::string_view> Names;
    for (const TEffectKind& Kind : AllEffectKinds()) Names.push_back(Kind.Name);
    return Names;
}

// The codes of the table of effect kinds, runs of three or more written as ranges: "1, 2 and 4 to 12".
std::string EffectCodes() {
    std::vector<std::string> Parts;
    const std::span<const TEffectKind> Kinds = AllEffectKinds();
    for (std::size_t I = 0; I < Kinds.size();) {
        std::size_t End = I + 1;
        while (End < Kinds.size() && Kinds[End].Code == Kinds[End - 1].Code + 1) ++End;
        if (End - I >= 3) {
            Parts.push_back(std::to_string(Kinds[I].Code) + " to " + std::to_string(Kinds[End - 1].Code));
        } else {
            for (std::size_t K = I; K < End; ++K) Parts.push_back(std::to_string(Kinds[K].Code));
        }
        I = End;
    }
    std::string List;
    for (std::size_t I = 0; I < Parts.size(); ++I)
        List += (I == 0 ? "" : I + 1 == Parts.size() ? " and " : ", ") + Parts[I];
    return List;
}

// A character of a text that is refused, and where it stands: how many characters come before it.
struct TTextCharacter {
    std::string Bytes; // UTF-8
    char32_t CodePoint;
    std::size_t Index;
};

// The names of the control characters that a text most often holds by mistake.
constexpr std::pair<char32_t, std::string_view> ControlNames[] = {
    {0x00, "null"}, {0x09, "tab"}, {0x0A, "line feed"}, {0x0D, "carriage return"}, {0x7F, "delete"}};

// The first control character of a text (C0, DEL or C1): it has no glyph, and the engine would draw it as
// a blank. With Rows, a line feed starts a row and is no such character.
std::optional<TTextCharacter> FirstControl(std::string_view Utf8, bool Rows = false) {
    std::size_t Index = 0;
    for (std::size_t I = 0; I < Utf8.size(); I = CharacterEnd(Utf8, I), ++Index) {
        const auto Lead = static_cast<unsigned char>(Utf8[I]);
        if (Rows && Lead == '\n') continue;
        if (Lead < 0x20 || Lead == 0x7F) return TTextCharacter{std::string(1, Utf8[I]), Lead, Index};
        // C1 controls, U+0080 to U+009F, are 0xC2 and then 0x80 to 0x9F in UTF-8.
        const unsigned char Next = I + 1 < Utf8.size() ? static_cast<unsigned char>(Utf8[I + 1]) : 0;
        if (Lead == 0xC2 && Next >= 0x80 && Next <= 0x9F)
            return TTextCharacter{std::string(Utf8.substr(I, 2)), Next, Index};
    }
    return std::nullopt;
}

std::string ControlCause(const TTextCharacter& Control) {
    char Code[16];
    std::snprintf(Code, sizeof Code, "U+%04X", static_cast<unsigned>(Control.CodePoint));
    std::string Name;
    for (const auto& [CodePoint, Known] : ControlNames)
        if (CodePoint == Control.CodePoint) Name = " (" + std::string(Known) + ")";
    return "control character " + std::string(Code) + Name +
           " in the text; a line's text holds only characters that can be drawn";
}

// The one-letter escapes of a basic string and the code points they stand for.
constexpr std::pair<char, char32_t> ShortEscapes[] = {{'b', 0x08}, {'t', 0x09}, {'n', 0x0A}, {'f', 0x0C},
                                                      {'r', 0x0D}, {'"', 0x22}, {'\\', 0x5C}};

// Walks the characters of a string value as they stand in the file, from its opening quotes. toml++
// gives the place of the whole value only; escapes, a multi-line string's first newline and its
// line-ending backslashes move the characters after them.
class TStringWalk {
public:
    TStringWalk(std::string_view Text, std::size_t Opening) : FText(Text), FAt(Opening) {
        FBasic = CharAt(FAt) == '"';
        FMulti = Text.substr(FAt, 3) == "\"\"\"" || Text.substr(FAt, 3) == "'''";
        FAt += FMulti ? 3 : 1;
        if (FMulti && CharAt(FAt) == '\r') ++FAt;
        if (FMulti && CharAt(FAt) == '\n') ++FAt;
        SkipLineEnds();
    }
    std::size_t At() const { return FAt; }
    // Past one character of the value, and past any line-ending backslash after it.
    void Next() {
        if (IsEscape())
            FAt += EscapeLength();
        else if (CharAt(FAt) == '\r' && CharAt(FAt + 1) == '\n')
            FAt += 2;
        else
            FAt = CharacterEnd(FText, FAt);
        SkipLineEnds();
    }
    // An escape here (\t, \uXXXX, \UXXXXXXXX, ...): its code point, or -1.
    long EscapedCodePoint() const {
        if (!IsEscape()) return -1;
        if (EscapeLength() == 2) {
            for (const auto& [Letter, Code] : ShortEscapes)
                if (CharAt(FAt + 1) == Letter) return long(Code);
            return -1;
        }
        const std::string_view Hex = FText.substr(FAt + 2, EscapeLength() - 2);
        unsigned long Code = 0;
        const auto [End, Error] = std::from_chars(Hex.data(), Hex.data() + Hex.size(), Code, 16);
        return Error == std::errc() && End == Hex.data() + Hex.size() ? long(Code) : -1;
    }
    std::size_t EscapeLength() const { return CharAt(FAt + 1) == 'u' ? 6 : CharAt(FAt + 1) == 'U' ? 10 : 2; }

private:
    char CharAt(std::size_t I) const { return I < FText.size() ? FText[I] : '\0'; }
    bool IsEscape() const { return FBasic && CharAt(FAt) == '\\'; }
    bool IsBlank(std::size_t I) const { return CharAt(I) == ' ' || CharAt(I) == '\t'; }
    bool IsNewLine(std::size_t I) const { return CharAt(I) == '\r' || CharAt(I) == '\n'; }
    // A backslash that ends a line of a multi-line basic string takes the blanks and newlines after it.
    void SkipLineEnds() {
        while (FBasic && FMulti && CharAt(FAt) == '\\') {
            std::size_t After = FAt + 1;
            while (IsBlank(After)) ++After;
            if (!IsNewLine(After)) return;
            while (IsBlank(After) || IsNewLine(After)) ++After;
            FAt = After;
        }
    }

    std::string_view FText;
    std::size_t FAt;
    bool FBasic = false, FMulti = false;
};

TTextCharacter TextCharacter(const ETextProblem& Bad) { return {Bad.Character, Bad.CodePoint, Bad.Index}; }

// Where a refused character of a string value stands in the file; the whole string when the walk does not
// land on it.
TSourceSpot CharacterSpot(const TSourceText& Source, const toml::source_region& Region,
                          const TTextCharacter& Bad) {
    TStringWalk Walk(Source.Text(), Source.Offset(Region.begin.line, Region.begin.column));
    for (std::size_t K = 0; K < Bad.Index && Walk.At() < Source.Text().size(); ++K) Walk.Next();
    TSourceSpot Spot = Source.SpotOf(Walk.At());
    if (Source.Text().substr(Walk.At(), Bad.Bytes.size()) == Bad.Bytes) return Spot;
    if (Walk.EscapedCodePoint() == long(Bad.CodePoint)) {
        Spot.Length = static_cast<uint32_t>(Walk.EscapeLength());
        return Spot;
    }
    return SpotOf(Region);
}

// A table's entries in the order they stand in the file: toml++ keeps them sorted by key.
std::vector<std::pair<const toml::key*, const toml::node*>> InFileOrder(const toml::table& Table) {
    std::vector<std::pair<const toml::key*, const toml::node*>> Entries;
    for (const auto& [Key, Node] : Table) Entries.emplace_back(&Key, &Node);
    std::sort(Entries.begin(), Entries.end(), [](const auto& A, const auto& B) {
        const toml::source_position& PA = A.first->source().begin;
        const toml::source_position& PB = B.first->source().begin;
        return PA.line != PB.line ? PA.line < PB.line : PA.column < PB.column;
    });
    return Entries;
}

// What loading a font once tells: the loader's message when it does not load, else its letters' size.
struct TFontCheck {
    std::string Problem;
    int64_t LetterWidth = 0, LetterHeight = 0;
};

// The strip is loaded on a device of its own, which goes away with it.
TFontCheck CheckFontFile(const std::string& FontFile) {
    TDirectDraw Scratch;
    TDirectDrawSurface Strip(Scratch);
    try {
        Strip.LoadFromFile(FontFile);
    } catch (const EDirectDrawSurfaceError& Error) {
        return {Error.what()};
    }
    return {"", Strip.Width() / GlyphCells, Strip.Height()};
}

// Why a text of Letters letters of Font is refused, or "" when its line's surface stays within bounds. The
// product is taken in 64 bits: letters up to the file's size, cells up to the loader's bound.
std::string SurfaceProblem(std::size_t Letters, const TFontCheck& Font) {
    const int64_t Pixels = int64_t(Letters) * Font.LetterWidth * Font.LetterHeight;
    if (Pixels <= MaxLinePixels) return "";
    const int64_t Most = MaxLinePixels / (Font.LetterWidth * Font.LetterHeight);
    return "the text has " + std::to_string(Letters) + " letters; with letters of " +
           std::to_string(Font.LetterWidth) + " × " + std::to_string(Font.LetterHeight) +
           " pixels its line would take " + std::to_string(Pixels) + " pixels, more than the " +
           std::to_string(MaxLinePixels) + " a line may take (at most " + std::to_string(Most) +
           " letters with this font)";
}

// The name messages of no file start with on this thread while a TMessageSource lives; null: the program's.
thread_local const char* MessageSource = nullptr;

// The name a program's own messages start with, as GNU tools print it; a library's own while it reads.
std::string ProgramName() { return MessageSource ? MessageSource : program_invocation_short_name; }

// Whether Name ends in the extension of a TrueType or OpenType font file or collection, in any case.
bool NamesFontFile(const std::string& Name) {
    std::string Extension = std::filesystem::path(Name).extension().string();
    for (char& C : Extension)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Extension == ".ttf" || Extension == ".otf" || Extension == ".ttc" || Extension == ".otc";
}

// Where a font's table names the font and gives its size, for the problems found when it is loaded.
struct TFontSpots {
    TSourceSpot Name, Size;
};

// Reads one scene's text; the font is named, not loaded.
class TSceneReader {
public:
    TSceneReader(std::string FileName, std::string_view Text)
        : FSource(std::move(FileName), Text),
          FFolder(std::filesystem::path(FSource.FileName()).parent_path()) {}

    // Reads the scene, with Given's font in place of the scene's own unless Given names none, and turns
    // its texts into bytes for that font.
    TScene Read(const TFontRequest& Given = {}) {
        CheckDots();
        const toml::table Root = Parse();
        TScene Scene;
        Scene.FileName = FSource.FileName();
        Scene.Font = DefaultFont;
        // Known before the lines are read, so that their texts are checked in file order.
        FStrip = Given.Name.empty() ? !Root["font"].is_table() : NamesGlyphStrip(Given);
        for (const auto& [Key, Node] : InFileOrder(Root)) {
            const std::string_view Name = Key->str();
            if (Name == "font")
                ReadFont(*Node, Scene);
            else if (Name == "fonts")
                ReadFonts(*Node, Scene);
            else if (Name == "width")
                Scene.Width = Side(Name, *Node, "wide");
            else if (Name == "height")
                Scene.Height = Side(Name, *Node, "high");
            else if (Name == "background")
                ReadBackground(*Node, Scene);
            else if (Name == "length")
                Scene.Length = Seconds(Name, *Node, "a show's length is");
            else if (Name == "line")
                Scene.Lines = ReadLines(*Node);
            else
                UnknownKey(*Key, SceneKeys, "",
                           "a scene has font, fonts, width, height, background, length and [[line]] tables");
        }
        if (Scene.Lines.empty()) FSource.Fail({}, "the scene has no lines; add a [[line]] table");
        CheckFontNames(Scene);
        if (!Given.Name.empty()) UseGiven(Scene, Given);
        return Scene;
    }

    // Renders the strip of the scene's TrueType/OpenType font; a problem is shown where the font is
    // described, or at the first use of the character that has no glyph.
    TFontCheck LoadTypeface(TScene& Scene) const {
        try {
            Scene.FontFiles = LayOutLines(*Scene.Typeface, Scene.Font, Scene.Fonts, Scene.Lines);
            Scene.Font = Scene.FontFiles.front();
        } catch (const ETextProblem& Bad) {
            FSource.Fail(CharacterSpot(FSource, FTextRegions.at(Bad.Line), TextCharacter(Bad)), Bad.what());
        } catch (const ETypefaceProblem& Problem) {
            if (!Problem.FontName.empty()) {
                const TFontSpots& Spots = FNamedSpots.at(Problem.FontName);
                FSource.Fail(Problem.Part == ETypefaceProblem::Font ? Spots.Name : Spots.Size,
                             Problem.what());
            }
            if (FGiven) throw ESceneError(ProgramName() + ": error: " + Problem.what());
            FSource.Fail(Problem.Part == ETypefaceProblem::Font ? FFontNameSpot : FFontSizeSpot, Problem.what());
        }
        // A font's lines have no surfaces of their own: their letters are drawn from the atlas.
        return {};
    }

    // Loads the scene's font once; a problem is shown at its `font` key, or for the whole file when the
    // scene names none.
    TFontCheck CheckFont(TScene& Scene) const {
        if (Scene.Typeface) return LoadTypeface(Scene);
        const TFontCheck Font = CheckFontFile(Scene.Font);
        if (!Font.Problem.empty()) FSource.Fail(FFontSpot, Font.Problem);
        Scene.FontFiles = {Scene.Font};
        CheckSurfaces(Scene, Font);
        return Font;
    }

    // Refuses, at its text, the first line whose surface would be too large with Font's letters.
    void CheckSurfaces(const TScene& Scene, const TFontCheck& Font) const {
        for (std::size_t I = 0; I < Scene.Lines.size(); ++I) {
            const std::string Problem = SurfaceProblem(Scene.Lines[I].Text.size(), Font);
            if (!Problem.empty()) FSource.Fail(FTextSpots.at(I), Problem);
        }
    }

    // A warning, at its x or y, for each line whose letters lie wholly or partly outside the canvas once
    // its effects have ended. Every effect leaves its line at its own x and y: the moves end there, the
    // others never leave it, and those that take the letters away are judged where the letters stood. A
    // line may well start outside: a drop-in comes from above the area.
    std::vector<std::string> Warnings(const TScene& Scene, const TFontCheck& Font) const {
        std::vector<std::string> Found;
        for (std::size_t I = 0; I < Scene.Lines.size(); ++I) {
            const TSceneLine& Line = Scene.Lines[I];
            const std::optional<TWideRect> Box = LettersBox(Line, Font);
            if (!Box) continue;
            const bool BesideX = Box->Right <= 0 || Box->Left >= Scene.Width;
            const bool BesideY = Box->Bottom <= 0 || Box->Top >= Scene.Height;
            const bool PastX = Box->Left < 0 || Box->Right > Scene.Width;
            const bool PastY = Box->Top < 0 || Box->Bottom > Scene.Height;
            if (!PastX && !PastY) continue;
            const std::string Area =
                std::to_string(Scene.Width) + " × " + std::to_string(Scene.Height) + " drawing area";
            const std::string Where = ", at x " + std::to_string(Box->Left) + " to " +
                                      std::to_string(Box->Right - 1) + " and y " + std::to_string(Box->Top) +
                                      " to " + std::to_string(Box->Bottom - 1) +
                                      ": every effect ends with its line at its x and y";
            if (BesideX || BesideY) {
                Found.push_back(FSource.Warning(BesideX ? FPlaceSpots.at(I).X : FPlaceSpots.at(I).Y,
                                                "the line ends wholly outside the " + Area + Where));
                continue;
            }
            const std::string Edge = Box->Left < 0              ? "left"
                                     : Box->Right > Scene.Width ? "right"
                                     : Box->Top < 0             ? "top"
                                                                : "bottom";
            Found.push_back(
                FSource.Warning(PastX ? FPlaceSpots.at(I).X : FPlaceSpots.at(I).Y,
                                "the line runs past the " + Edge + " edge of the " + Area + Where));
        }
        return Found;
    }

    // Where a line's letters stand once its effects have ended: a strip's cells side by side, a font's
    // pictures where the layout put them; nothing for a line with no ink.
    static std::optional<TWideRect> LettersBox(const TSceneLine& Line, const TFontCheck& Font) {
        if (!Line.Places)
            return TWideRect{Line.X, Line.Y, Line.X + int64_t(Line.Text.size()) * Font.LetterWidth,
                             Line.Y + Font.LetterHeight};
        std::optional<TWideRect> Box;
        for (const TLetterPlace& Letter : Line.Places->Letters) {
            if (Letter.Picture.Empty()) continue;
            const TWideRect R{int64_t(Line.X) + Letter.Left, int64_t(Line.Y) + Letter.Top,
                              int64_t(Line.X) + Letter.Left + Letter.Picture.Width(),
                              int64_t(Line.Y) + Letter.Top + Letter.Picture.Height()};
            Box = Box ? TWideRect{std::min(Box->Left, R.Left), std::min(Box->Top, R.Top),
                                  std::max(Box->Right, R.Right), std::max(Box->Bottom, R.Bottom)}
                      : R;
        }
        return Box;
    }

private:
    void CheckDots() const {
        const std::string_view Text = FSource.Text();
        std::size_t Dots = 0;
        char Quote = 0;
        bool Comment = false;
        for (std::size_t I = 0; I < Text.size(); ++I) {
            const char C = Text[I];
            if (C == '\n') {
                Dots = 0;
                Quote = 0;
                Comment = false;
            } else if (Comment) {
                continue;
            } else if (Quote) {
                if (Quote == '"' && C == '\\' && I + 1 < Text.size() && Text[I + 1] != '\n')
                    ++I;
                else if (C == Quote)
                    Quote = 0;
            } else if (C == '"' || C == '\'') {
                Quote = C;
            } else if (C == '#') {
                Comment = true;
            } else if (C == '.' && ++Dots > MaxDotsOnALine) {
                FSource.Fail(FSource.SpotOf(I), "more than " + std::to_string(MaxDotsOnALine) +
                                                    " dots outside strings on one line; keys nested this "
                                                    "deep are refused");
            }
        }
    }

    toml::table Parse() const {
        try {
            return toml::parse(FSource.Text(), std::string_view(FSource.FileName()));
        } catch (const toml::parse_error& Error) {
            // "Error while parsing string: ..." reads as "while parsing string: ..." after "error: ".
            std::string Cause(Error.description());
            if (Cause.rfind("Error while", 0) == 0) Cause.erase(0, 6);
            if (!Cause.empty() && Cause[0] >= 'A' && Cause[0] <= 'Z') Cause[0] = char(Cause[0] - 'A' + 'a');
            // A string left open makes the parser stumble where it ends, over the line's end or the
            // file's: the place to point at is where it opens.
            const std::size_t At = FSource.Offset(Error.source().begin.line, Error.source().begin.column);
            if (const std::optional<TOpenString> Open = UnclosedString(FSource.Text());
                Open && Open->Offset <= At) {
                TSourceSpot Spot = FSource.SpotOf(Open->Offset);
                Spot.Length = static_cast<uint32_t>(Open->Quotes.size());
                FSource.Fail(Spot, "the string is not closed: its closing " + std::string(Open->Quotes) +
                                       " is missing before the end of the " +
                                       (Open->Quotes.size() == 1 ? "line" : "file"));
            }
            FSource.Fail(SpotOf(Error.source()), Cause);
        }
    }

    // A glyph strip's file name, or a [font] table.
    void ReadFont(const toml::node& Node, TScene& Scene) {
        FFontSpot = FFontNameSpot = FFontSizeSpot = SpotOf(Node.source());
        if (const toml::table* Table = Node.as_table()) return ReadFontTable(*Table, Scene);
        const toml::value<std::string>* Name = Node.as_string();
        if (!Name)
            WrongType(Node, "\"font\" must be a glyph strip's file name or a [font] table of a TrueType or "
                            "OpenType font");
        Scene.Font = (FFolder / Name->get()).string();
    }

    void ReadFontTable(const toml::table& Table, TScene& Scene) {
        TFontSpots Spots{FFontNameSpot, FFontSizeSpot};
        Scene.Typeface = ReadTypeface(Table, Scene.Font, Spots, "the font");
        FFontNameSpot = Spots.Name;
        FFontSizeSpot = Spots.Size;
    }

    // [fonts.NAME] tables: fonts that lines name with `font = "NAME"`.
    void ReadFonts(const toml::node& Node, TScene& Scene) {
        const toml::table* Table = Node.as_table();
        if (!Table) WrongType(Node, "\"fonts\" must hold tables of fonts, [fonts.NAME]");
        for (const auto& [Key, Font] : InFileOrder(*Table)) {
            const toml::table* Described = Font->as_table();
            if (!Described)
                WrongType(*Font, "a named font must be a table, [fonts." + std::string(Key->str()) + "]");
            TFontSpots Spots{SpotOf(Font->source()), SpotOf(Font->source())};
            std::string File;
            TSceneTypeface Typeface = ReadTypeface(*Described, File, Spots, "the font " + Quoted(Key->str()));
            Typeface.File = File;
            FNamedSpots[std::string(Key->str())] = Spots;
            Scene.Fonts[std::string(Key->str())] = std::move(Typeface);
        }
    }

    // A font's table: family or file, size, colours, line height. A file goes to File, joined to the scene
    // file's folder; Spots take the places of its name and size.
    TSceneTypeface ReadTypeface(const toml::table& Table, std::string& File, TFontSpots& Spots,
                                const std::string& What) {
        TSceneTypeface Typeface;
        const toml::key* Named = nullptr;
        for (const auto& [Key, Node] : InFileOrder(Table)) {
            const std::string_view Name = Key->str();
            if ((Name == "family" || Name == "file") && Named)
                FSource.Fail(SpotOf(Key->source()),
                             "\"family\" and \"file\" both name " + What + "; give one of them");
            if (Name == "family") {
                Typeface.Family = NonEmptyString(Name, *Node);
                Named = Key;
            } else if (Name == "file") {
                File = (FFolder / NonEmptyString(Name, *Node)).string();
                Named = Key;
            } else if (Name == "size") {
                Typeface.Size = FontSize(*Node);
                Spots.Size = SpotOf(Node->source());
                continue;
            } else if (Name == "color") {
                Typeface.Colours = Colours(*Node);
                continue;
            } else if (Name == "line_height") {
                Typeface.LineHeight = LineHeight(*Node);
                continue;
            } else if (Name == "fallback") {
                Typeface.Fallback = Families(*Node);
                continue;
            } else if (Name == "outline") {
                Typeface.Outline = Pixels(Name, *Node, MaxOutline);
                continue;
            } else if (Name == "outline_color") {
                Typeface.OutlineColour = Colour(*Node);
                continue;
            } else if (Name == "shadow") {
                Typeface.Shadow = true;
                std::tie(Typeface.ShadowX, Typeface.ShadowY) = Offset(*Node);
                continue;
            } else if (Name == "shadow_color") {
                Typeface.ShadowColour = ShadowColour(*Node);
                continue;
            } else if (Name == "shadow_blur") {
                Typeface.ShadowBlur = Pixels(Name, *Node, MaxShadowBlur);
                continue;
            } else {
                UnknownKey(
                    *Key, FontKeys, " in " + What,
                    "a font has family or file, size, color, line_height, fallback, outline, outline_color, "
                    "shadow, shadow_color and shadow_blur");
            }
            Spots.Name = SpotOf(Node->source());
        }
        if (!Named)
            Fail(Table, What + " needs \"family\" (an installed font family) or \"file\" (a TrueType or "
                               "OpenType font file)");
        return Typeface;
    }

    // Every line's `font` names a [fonts.NAME].
    void CheckFontNames(const TScene& Scene) const {
        std::vector<std::string_view> Names;
        for (const auto& [Name, Font] : Scene.Fonts) Names.push_back(Name);
        for (std::size_t I = 0; I < Scene.Lines.size(); ++I) {
            const std::string& Name = Scene.Lines[I].FontName;
            if (Name.empty() || Scene.Fonts.count(Name)) continue;
            const std::string_view Suggestion = Nearest(Name, Names);
            FSource.Fail(FLineFontSpots.at(I),
                         "no font is named " + Quoted(Name) +
                             (Names.empty()        ? "; a [fonts." + Name + "] table names one"
                              : Suggestion.empty() ? "; the named fonts are " + QuotedList(Names)
                                                   : "; did you mean " + Quoted(Suggestion) + "?"));
        }
    }

    std::string NonEmptyString(std::string_view Name, const toml::node& Node) const {
        const toml::value<std::string>* Value = Node.as_string();
        if (!Value) WrongType(Node, Quoted(Name) + " must be a string");
        if (Value->get().empty()) Fail(Node, Quoted(Name) + " is empty");
        return Value->get();
    }

    int32_t FontSize(const toml::node& Node) const {
        const toml::value<int64_t>* Value = Node.as_integer();
        if (!Value) WrongType(Node, "\"size\" must be an integer number of pixels");
        if (Value->get() < MinFontSize || Value->get() > MaxFontSize)
            Fail(Node, "\"size\" is " + std::to_string(Value->get()) + "; a font's size, the height of its letters, "
                       "is " + std::to_string(MinFontSize) + " to " + std::to_string(MaxFontSize) + " pixels");
        return static_cast<int32_t>(Value->get());
    }

    // A width in pixels, 0 to Most.
    double Pixels(std::string_view Name, const toml::node& Node, double Most) const {
        if (!Node.is_number()) WrongType(Node, Quoted(Name) + " must be a number of pixels");
        const double Value =
            Node.is_integer() ? double(Node.as_integer()->get()) : Node.as_floating_point()->get();
        if (!(Value >= 0 && Value <= Most))
            Fail(Node, Quoted(Name) + " is " + Number(Value) + "; it is 0 to " + Number(Most) + " pixels");
        return Value;
    }

    // A shadow's [dx, dy] in whole pixels.
    std::pair<int32_t, int32_t> Offset(const toml::node& Node) const {
        const toml::array* Pair = Node.as_array();
        const auto Whole = [](const toml::node* N) { return N && N->is_integer(); };
        if (!Pair || Pair->size() != 2 || !Whole(Pair->get(0)) || !Whole(Pair->get(1)))
            Fail(Node, "\"shadow\" must be [dx, dy], two whole numbers of pixels, as in [3, 3]");
        const int64_t X = Pair->get(0)->as_integer()->get(), Y = Pair->get(1)->as_integer()->get();
        if (std::max(std::abs(X), std::abs(Y)) > MaxShadowOffset)
            Fail(Node, "\"shadow\" falls " + std::to_string(std::max(std::abs(X), std::abs(Y))) +
                           " pixels away; a shadow falls at most " + std::to_string(MaxShadowOffset));
        return {int32_t(X), int32_t(Y)};
    }

    // "#rrggbb", or "#rrggbbaa" with its opacity: 0xAARRGGBB.
    uint32_t ShadowColour(const toml::node& Node) const {
        const toml::value<std::string>* Value = Node.as_string();
        if (Value && Value->get().size() == 9 && Value->get()[0] == '#') {
            const std::optional<uint32_t> Rgb = ParseColour(Value->get().substr(0, 7));
            const std::optional<uint32_t> A = ParseColour("#0000" + Value->get().substr(7));
            if (Rgb && A) return *A << 24 | *Rgb;
        }
        if (Value && Value->get().size() == 7) return 0xFF000000 | Colour(Node);
        if (!Value) WrongType(Node, "a shadow's colour must be a string \"#rrggbb\" or \"#rrggbbaa\"");
        Fail(Node, "the colour " + Quoted(Value->get()) +
                       " is not of the form #rrggbb or #rrggbbaa, as in \"#00000080\"");
    }

    // A font's fallback: installed families, in the order they are asked for glyphs.
    std::vector<std::string> Families(const toml::node& Node) const {
        const toml::array* List = Node.as_array();
        if (!List)
            WrongType(Node,
                      "\"fallback\" must be an array of installed families, [\"Noto Sans CJK JP\", ...]");
        std::vector<std::string> Names;
        for (const toml::node& Family : *List) Names.push_back(NonEmptyString("fallback", Family));
        return Names;
    }

    double LineHeight(const toml::node& Node) const {
        if (!Node.is_number())
            WrongType(Node, "\"line_height\" must be a number, the rows apart in multiples of the size");
        const double Value =
            Node.is_integer() ? double(Node.as_integer()->get()) : Node.as_floating_point()->get();
        if (!(Value >= MinLineHeight && Value <= MaxLineHeight))
            Fail(Node, "\"line_height\" is " + Number(Value) + "; rows stand " + Number(MinLineHeight) +
                           " to " + Number(MaxLineHeight) + " times the size apart");
        return Value;
    }

    // "#rrggbb", or two of them for a gradient from the letters' top to their bottom.
    TGlyphColours Colours(const toml::node& Node) const {
        if (const toml::array* Pair = Node.as_array()) {
            if (Pair->size() != 2)
                Fail(Node, "\"color\" holds " + std::to_string(Pair->size()) +
                               " colours; a gradient is two, from the letters' top to their bottom");
            return {Colour(*Pair->get(0)), Colour(*Pair->get(1))};
        }
        const uint32_t Only = Colour(Node);
        return {Only, Only};
    }

    uint32_t Colour(const toml::node& Node) const {
        const toml::value<std::string>* Value = Node.as_string();
        if (!Value)
            WrongType(Node, "a colour must be a string \"#rrggbb\", and \"color\" one colour or an array of two");
        const std::optional<uint32_t> Parsed = ParseColour(Value->get());
        if (!Parsed)
            Fail(Node,
                 "the colour " + Quoted(Value->get()) + " is not of the form #rrggbb, as in \"#ffd080\"");
        return *Parsed;
    }

    // A font given in the scene's place: the scene's own font and the places that describe it are gone.
    void UseGiven(TScene& Scene, const TFontRequest& Given) {
        FGiven = true;
        FFontSpot = FFontNameSpot = FFontSizeSpot = {};
        Scene.Typeface.reset();
        Scene.Font = Given.Name;
        if (NamesGlyphStrip(Given)) return;
        TSceneTypeface Typeface;
        Typeface.Size = Given.Size;
        Typeface.Colours = Given.Colours.value_or(ShippedColours);
        if (!NamesFontFile(Given.Name)) {
            Typeface.Family = Given.Name;
            Scene.Font.clear();
        }
        Scene.Typeface = std::move(Typeface);
    }

    // A side of the canvas: Name is "width" or "height", Way how it is measured ("wide", "high").
    int32_t Side(std::string_view Name, const toml::node& Node, std::string_view Way) const {
        const toml::value<int64_t>* Value = Node.as_integer();
        if (!Value) WrongType(Node, Quoted(Name) + " must be an integer number of pixels");
        if (Value->get() < MinCanvasSide || Value->get() > MaxCanvasSide)
            Fail(Node, Quoted(Name) + " is " + std::to_string(Value->get()) + "; the canvas is " +
                           std::to_string(MinCanvasSide) + " to " + std::to_string(MaxCanvasSide) +
                           " pixels " + std::string(Way));
        return static_cast<int32_t>(Value->get());
    }

    // "#rrggbb", the colour every frame is cleared to, or "transparent": cleared to black for drawing, and
    // left transparent by the output formats that can.
    void ReadBackground(const toml::node& Node, TScene& Scene) const {
        const toml::value<std::string>* Value = Node.as_string();
        constexpr const char* Forms = "\"#rrggbb\" (six hexadecimal digits) or \"transparent\"";
        if (!Value) WrongType(Node, "\"background\" must be a string, " + std::string(Forms));
        const std::string& Text = Value->get();
        if (Text == "transparent") {
            Scene.Background = 0;
            Scene.Transparent = true;
            return;
        }
        uint32_t Colour = 0;
        const char* Digits = Text.data() + 1;
        const char* End = Text.data() + Text.size();
        const bool Hex = Text.size() == 7 && Text[0] == '#' && std::all_of(Digits, End, [](char C) {
                             return std::isxdigit(static_cast<unsigned char>(C));
                         });
        if (!Hex || std::from_chars(Digits, End, Colour, 16).ptr != End)
            Fail(Node, "\"background\" is " + Quoted(Text) + "; a background is " + Forms);
        Scene.Background = Colour;
        Scene.Transparent = false;
    }

    std::vector<TSceneLine> ReadLines(const toml::node& Node) {
        const toml::array* Array = Node.as_array();
        if (!Array) WrongType(Node, "\"line\" must be an array of tables ([[line]])");
        if (Array->empty()) Fail(Node, "the scene has no lines; \"line\" is empty");
        std::vector<TSceneLine> Lines;
        for (const toml::node& Element : *Array) {
            const toml::table* Table = Element.as_table();
            if (!Table) WrongType(Element, "a line must be a table");
            Lines.push_back(ReadLine(*Table));
        }
        return Lines;
    }

    TSceneLine ReadLine(const toml::table& Table) {
        TSceneLine Line;
        std::vector<std::string_view> Seen;
        // A line stays for a hold or until a time: the second of the two given is refused.
        const toml::node* StaysBy = nullptr;
        for (const auto& [Key, Node] : InFileOrder(Table)) {
            const std::string_view Name = Key->str();
            if (Name == "x")
                Line.X = Position(Name, *Node);
            else if (Name == "y")
                Line.Y = Position(Name, *Node);
            else if (Name == "text")
                Text(*Node, Line);
            else if (Name == "effect")
                Line.Effect = TimedEffect(Name, *Node, false, Line.Duration, Line.Ease);
            else if (Name == "then")
                Line.NextEffect = TimedEffect(Name, *Node, true, Line.NextDuration, Line.NextEase);
            else if (Name == "at")
                Line.At = Time(*Node);
            else if (Name == "hold" || Name == "until") {
                if (StaysBy)
                    Fail(*Node, "\"hold\" and \"until\" both say how long the line stays; give one of them");
                StaysBy = Node;
                if (Name == "hold")
                    Line.Hold = HoldOf(*Node);
                else
                    Line.Until = Seconds(Name, *Node, "a time from the show's start is");
            } else if (Name == "color")
                Line.Colours = LineColours(*Node);
            else if (Name == "font")
                Line.FontName = LineFont(*Node);
            else if (Name == "align")
                Line.Align = Align(*Node);
            else if (Name == "wrap")
                Line.Wrap = Wrap(*Node);
            else
                UnknownKey(
                    *Key, LineKeys, " in a line",
                    "a line has x, y, text, effect, then, at, hold, until, color, font, align and wrap");
            Seen.push_back(Name);
        }
        for (const std::string_view Required : RequiredLineKeys)
            if (std::find(Seen.begin(), Seen.end(), Required) == Seen.end())
                Fail(Table, "missing key " + Quoted(Required) + " in this line");
        FLineFontSpots.push_back(Table["font"] ? SpotOf(Table["font"].node()->source()) : TSourceSpot{});
        FTextSpots.push_back(SpotOf(Table["text"].node()->source()));
        FTextRegions.push_back(Table["text"].node()->source());
        FPlaceSpots.push_back({SpotOf(Table["x"].node()->source()), SpotOf(Table["y"].node()->source())});
        return Line;
    }

    int32_t Position(std::string_view Name, const toml::node& Node) const {
        const toml::value<int64_t>* Value = Node.as_integer();
        if (!Value) WrongType(Node, Quoted(Name) + " must be an integer");
        constexpr int64_t Least = std::numeric_limits<int32_t>::min();
        constexpr int64_t Most = std::numeric_limits<int32_t>::max();
        if (Value->get() < Least || Value->get() > Most)
            Fail(Node, Quoted(Name) + " is " + std::to_string(Value->get()) + ", outside the 32-bit range " +
                           std::to_string(Least) + " to " + std::to_string(Most));
        return static_cast<int32_t>(Value->get());
    }

    // The text as written, and with a glyph strip its Windows-1251 bytes; a font's alphabet is made once
    // every text has been read.
    void Text(const toml::node& Node, TSceneLine& Line) const {
        const toml::value<std::string>* Value = Node.as_string();
        if (!Value) WrongType(Node, "\"text\" must be a string");
        if (Value->get().empty()) Fail(Node, "the text is empty; a line needs at least one letter");
        Line.Source = Value->get();
        const std::optional<TTextCharacter> Control = FirstControl(Line.Source, !FStrip);
        if (FStrip) {
            try {
                Line.Text = EncodeCp1251(Line.Source, 0);
            } catch (const ETextProblem& Bad) {
                // The first problem in the text is the one told; a C1 control has no code either.
                if (!Control || Bad.Index < Control->Index)
                    FSource.Fail(CharacterSpot(FSource, Node.source(), TextCharacter(Bad)), Bad.what());
            }
        }
        if (Control) FSource.Fail(CharacterSpot(FSource, Node.source(), *Control), ControlCause(*Control));
    }

    // Refuses what only a font that is not a glyph strip can do.
    void NeedsFont(const toml::node& Node, std::string_view Key) const {
        if (FStrip)
            Fail(Node, "a line's " + Quoted(Key) +
                           " needs a TrueType or OpenType font (a [font] table): a glyph "
                           "strip sets its letters in cells of one size, one row");
    }

    std::string LineFont(const toml::node& Node) const {
        const toml::value<std::string>* Value = Node.as_string();
        if (!Value) WrongType(Node, "a line's \"font\" must be the name of a [fonts.NAME] table");
        NeedsFont(Node, "font");
        if (Value->get().empty()) Fail(Node, "a line's \"font\" is empty; it names a [fonts.NAME] table");
        return Value->get();
    }

    TAlign Align(const toml::node& Node) const {
        const toml::value<std::string>* Value = Node.as_string();
        if (!Value) WrongType(Node, "\"align\" must be \"left\", \"center\" or \"right\"");
        const std::string& Name = Value->get();
        constexpr std::array<std::string_view, 3> Names{"left", "center", "right"};
        for (std::size_t K = 0; K < Names.size(); ++K)
            if (Name == Names[K]) {
                NeedsFont(Node, "align");
                return std::array{TAlign::Left, TAlign::Centre, TAlign::Right}[K];
            }
        const std::string_view Suggestion = Nearest(Name, Names);
        Fail(Node, "unknown alignment " + Quoted(Name) +
                       (Suggestion.empty() ? "; a line is aligned \"left\", \"center\" or \"right\""
                                           : "; did you mean " + Quoted(Suggestion) + "?"));
    }

    int32_t Wrap(const toml::node& Node) const {
        const toml::value<int64_t>* Value = Node.as_integer();
        if (!Value) WrongType(Node, "\"wrap\" must be an integer number of pixels");
        if (Value->get() <= 0 || Value->get() > MaxWrap)
            Fail(Node, "\"wrap\" is " + std::to_string(Value->get()) + "; a line is wrapped at 1 to " +
                           std::to_string(MaxWrap) + " pixels");
        NeedsFont(Node, "wrap");
        return static_cast<int32_t>(Value->get());
    }

    // A line's own colours, which only a font that is not a glyph strip can draw.
    TGlyphColours LineColours(const toml::node& Node) const {
        if (FStrip)
            Fail(Node, "a line's \"color\" needs a TrueType or OpenType font (a [font] table): a glyph strip "
                       "draws its letters in its own pixels' colours");
        return Colours(Node);
    }

    // An effect's name or code; a successor may also be 0, no successor.
    uint8_t Effect(std::string_view Name, const toml::node& Node, bool Successor) const {
        if (const toml::value<std::string>* Value = Node.as_string()) {
            if (const TEffectKind* Kind = FindEffectKind(std::string_view(Value->get()))) return Kind->Code;
            Fail(Node, UnknownEffect(Value->get()));
        }
        const toml::value<int64_t>* Code = Node.as_integer();
        if (!Code) WrongType(Node, Quoted(Name) + " must be an effect's name or code");
        if (Successor && Code->get() == 0) return 0;
        if (Code->get() > 0 && Code->get() <= 255)
            if (const TEffectKind* Kind = FindEffectKind(static_cast<uint8_t>(Code->get())))
                return Kind->Code;
        Fail(Node, "no effect has code " + std::to_string(Code->get()) + "; the codes are " + EffectCodes() +
                       (Successor ? ", or 0 for none" : ""));
    }

    // An effect's name or code, or a table of its name, duration and ease.
    uint8_t TimedEffect(std::string_view Name, const toml::node& Node, bool Successor,
                        std::optional<double>& Duration, TEase& Ease) const {
        const toml::table* Table = Node.as_table();
        if (!Table) return Effect(Name, Node, Successor);
        uint8_t Code = 0;
        bool Named = false;
        for (const auto& [Key, Value] : InFileOrder(*Table)) {
            const std::string_view Part = Key->str();
            if (Part == "name") {
                Code = Effect(Name, *Value, Successor);
                Named = true;
            } else if (Part == "duration") {
                Duration = Seconds(Part, *Value, "an effect's duration is", true);
            } else if (Part == "ease") {
                Ease = EaseOf(*Value);
            } else {
                UnknownKey(*Key, EffectKeys, " in an effect",
                           "an effect's table has name, duration and ease");
            }
        }
        if (!Named)
            Fail(Node, "missing key \"name\" in this effect, as in { name = \"fade in\", duration = 1 }");
        return Code;
    }

    TEase EaseOf(const toml::node& Node) const {
        const toml::value<std::string>* Value = Node.as_string();
        if (!Value) WrongType(Node, "\"ease\" must be an ease's name");
        if (const std::optional<TEase> Ease = FindEase(Value->get())) return *Ease;
        const std::string_view Suggestion = Nearest(Value->get(), EaseNames());
        Fail(Node, "unknown ease " + Quoted(Value->get()) +
                       (Suggestion.empty() ? "; the eases are " + QuotedList(EaseNames())
                                           : "; did you mean " + Quoted(Suggestion) + "?"));
    }

    // A number of seconds from 0 (above it, if Above) to MaxLineTime; Range names what key Name gives,
    // as in "a show's length is" (0 to 86400 seconds).
    double Seconds(std::string_view Name, const toml::node& Node, const std::string& Range,
                   bool Above = false) const {
        const double Value = SecondsOf(Node, Quoted(Name));
        if (!std::isfinite(Value) || Value < 0 || (Above && Value == 0) || Value > MaxLineTime)
            Fail(Node, Quoted(Name) + " is " + Number(Value) + "; " + Range +
                           (Above ? " above 0 and at most " : " 0 to ") + Number(MaxLineTime) +
                           " seconds (a day)");
        return Value;
    }

    // A hold: 0 or more seconds, or inf for as long as the show runs.
    double HoldOf(const toml::node& Node) const {
        const double Value = SecondsOf(Node, "\"hold\"");
        if (std::isnan(Value) || Value < 0)
            Fail(Node, "\"hold\" is " + Number(Value) +
                           "; a hold is 0 or more seconds, or inf for as long as the show runs");
        return Value;
    }

    double SecondsOf(const toml::node& Node, const std::string& Name) const {
        if (!Node.is_number()) WrongType(Node, Name + " must be a number of seconds");
        return Node.is_integer() ? double(Node.as_integer()->get()) : Node.as_floating_point()->get();
    }

    double Time(const toml::node& Node) const {
        if (!Node.is_number()) WrongType(Node, "\"at\" must be a number of seconds");
        const double Seconds =
            Node.is_integer() ? double(Node.as_integer()->get()) : Node.as_floating_point()->get();
        if (!std::isfinite(Seconds))
            Fail(Node, "\"at\" is " + Number(Seconds) + "; a line's time must be a finite number of seconds");
        if (Seconds < 0) Fail(Node, "\"at\" is " + Number(Seconds) + "; a line's time cannot be negative");
        if (Seconds > MaxLineTime)
            Fail(Node, "\"at\" is " + Number(Seconds) + "; a line's time is at most " + Number(MaxLineTime) +
                           " seconds (a day)");
        return Seconds;
    }

    void UnknownKey(const toml::key& Key, std::span<const std::string_view> Known, const std::string& Where,
                    const std::string& Keys) const {
        const std::string_view Suggestion = Nearest(Key.str(), Known);
        FSource.Fail(SpotOf(Key.source()),
                     "unknown key " + Quoted(Key.str()) + Where +
                         (Suggestion.empty() ? "; " + Keys : "; did you mean " + Quoted(Suggestion) + "?"));
    }

    [[noreturn]] void WrongType(const toml::node& Node, const std::string& Wanted) const {
        Fail(Node, Wanted + ", not " + TypeName(Node));
    }

    [[noreturn]] void Fail(const toml::node& Node, const std::string& Cause) const {
        FSource.Fail(SpotOf(Node.source()), Cause);
    }

    TSourceText FSource;
    std::filesystem::path FFolder;
    TSourceSpot FFontSpot;               // where the font is named; no place while the scene names none
    TSourceSpot FFontNameSpot;           // a [font]'s family or file, else the font as FFontSpot
    TSourceSpot FFontSizeSpot;           // a [font]'s size, else the font as FFontSpot
    bool FGiven = false;                 // the font was given in the scene's place
    bool FStrip = true;                  // the letters come from a glyph strip, in Windows-1251
    std::vector<TSourceSpot> FTextSpots; // where each line's text stands, for problems found with the font
    std::vector<TSourceSpot> FLineFontSpots;       // where each line names its font, if it does
    std::map<std::string, TFontSpots> FNamedSpots; // where each [fonts.NAME] is named and sized
    std::vector<toml::source_region> FTextRegions; // the same, for finding a character in the text
    struct TPlaceSpots {
        TSourceSpot X, Y;
    };
    std::vector<TPlaceSpots> FPlaceSpots; // where each line's x and y stand, for its warnings
};

} // namespace

bool NamesGlyphStrip(const TFontRequest& Request) {
    if (NamesFontFile(Request.Name)) return false;
    std::error_code Error;
    return Request.Name.find_first_of("/.") != std::string::npos ||
           std::filesystem::exists(Request.Name, Error);
}

std::string UnknownEffect(std::string_view Name) {
    const std::vector<std::string_view> Names = EffectNames();
    const std::string_view Suggestion = Nearest(Name, Names);
    return "unknown effect " + Quoted(Name) +
           (Suggestion.empty() ? "; the effects are " + QuotedList(Names)
                               : "; did you mean " + Quoted(Suggestion) + "?");
}

TScene ReadScene(const std::string& FileName, const std::string& FontFile) {
    return ReadScene(FileName, TFontRequest{FontFile});
}

std::string MessageSourceName() { return ProgramName(); }

TMessageSource::TMessageSource(const char* Name) : FPrevious(MessageSource) { MessageSource = Name; }
TMessageSource::~TMessageSource() { MessageSource = FPrevious; }

TScene ReadScene(const std::string& FileName, const TFontRequest& Font) {
    const TFileBytes File = ReadRegularFile(FileName, MaxSceneFileSize);
    if (File.Problem != TFileProblem::None)
        throw ESceneError(FileName + ": error: cannot read the scene: " + File.Cause);
    return ReadSceneText(
        FileName, std::string_view(reinterpret_cast<const char*>(File.Bytes.data()), File.Bytes.size()),
        Font);
}

TScene ReadSceneText(const std::string& FileName, std::string_view Text, const TFontRequest& Font) {
    TSceneReader Reader(FileName, Text);
    TScene Scene = Reader.Read(Font);
    if (Font.Name.empty() || Scene.Typeface) {
        const TFontCheck Checked = Reader.CheckFont(Scene);
        Scene.Warnings = Reader.Warnings(Scene, Checked);
        return Scene;
    }
    const TFontCheck Strip = CheckFontFile(Font.Name);
    if (!Strip.Problem.empty()) throw ESceneError(ProgramName() + ": error: " + Strip.Problem);
    Reader.CheckSurfaces(Scene, Strip);
    Scene.Warnings = Reader.Warnings(Scene, Strip);
    return Scene;
}

TScene ReadSceneText(const std::string& FileName, std::string_view Text) {
    return TSceneReader(FileName, Text).Read();
}

TScene ReadBuiltInScene() { return ReadSceneText(BuiltInFile, BuiltInSceneText()); }

namespace {

// "FILE: error: line N: cause": without the file at hand, the line is named by its number.
[[noreturn]] void LineFailed(const TScene& Scene, std::size_t Line, const std::string& Cause) {
    throw ESceneError(Scene.FileName + ": error: line " + std::to_string(Line + 1) + ": " + Cause);
}

void CheckLineSurfaces(const TScene& Scene, const TFontCheck& Font) {
    for (std::size_t I = 0; I < Scene.Lines.size(); ++I) {
        const std::string Problem = SurfaceProblem(Scene.Lines[I].Text.size(), Font);
        if (!Problem.empty()) LineFailed(Scene, I, Problem);
    }
}

// Scene's texts set in Typeface, read from File unless it names a family: every line laid out anew.
void DrawTexts(TScene& Scene, TSceneTypeface Typeface, const std::string& File) {
    try {
        Scene.FontFiles = LayOutLines(Typeface, File, Scene.Fonts, Scene.Lines);
        Scene.Font = Scene.FontFiles.front();
    } catch (const ETextProblem& Bad) {
        LineFailed(Scene, Bad.Line, Bad.what());
    } catch (const ETypefaceProblem& Problem) {
        throw ESceneError(ProgramName() + ": error: " + Problem.what());
    }
    Scene.Typeface = std::move(Typeface);
}

// Scene's texts drawn anew in the font Request names, not a glyph strip.
void UseTypeface(TScene& Scene, const TFontRequest& Request) {
    TSceneTypeface Typeface;
    Typeface.Size = Request.Size;
    Typeface.Colours = Request.Colours.value_or(ShippedColours);
    if (!NamesFontFile(Request.Name)) Typeface.Family = Request.Name;
    DrawTexts(Scene, std::move(Typeface), Request.Name);
}

// Scene's texts in Windows-1251 again, for a glyph strip; lines of their own colours are refused.
void UseStripTexts(TScene& Scene, const std::string& FontFile) {
    for (std::size_t I = 0; I < Scene.Lines.size(); ++I) {
        const TSceneLine& Line = Scene.Lines[I];
        if (Line.Colours)
            LineFailed(Scene, I, "a line's \"color\" needs a TrueType or OpenType font: the glyph strip " +
                                     Quoted(FontFile) + " draws its letters in its own pixels' colours");
        if (!Line.FontName.empty())
            LineFailed(Scene, I,
                       "the line's \"font\" needs a TrueType or OpenType font in the scene's place: the "
                       "glyph strip " +
                           Quoted(FontFile) + " draws every line");
        if (Line.Align != TAlign::Left || Line.Wrap != 0 || Line.Source.find('\n') != std::string::npos)
            LineFailed(Scene, I,
                       "the line's rows and alignment need a TrueType or OpenType font: the glyph strip " +
                           Quoted(FontFile) + " sets its letters in cells of one size, one row");
    }
    try {
        EncodeCp1251(Scene.Lines);
    } catch (const ETextProblem& Bad) {
        LineFailed(Scene, Bad.Line, Bad.what());
    }
    Scene.Typeface.reset();
    for (TSceneLine& Line : Scene.Lines) Line.Places.reset();
}

} // namespace

void UseFont(TScene& Scene, const std::string& FontFile) {
    const TFontCheck Font = CheckFontFile(FontFile);
    if (!Font.Problem.empty()) throw ESceneError(ProgramName() + ": error: " + Font.Problem);
    TScene Drawn = Scene;
    if (Drawn.Typeface) UseStripTexts(Drawn, FontFile);
    CheckLineSurfaces(Drawn, Font);
    Drawn.Font = FontFile;
    Drawn.FontFiles = {FontFile};
    Scene = std::move(Drawn);
}

void UseSceneFont(TScene& Scene) {
    if (!Scene.Typeface) return UseFont(Scene, Scene.Font);
    TScene Drawn = Scene;
    DrawTexts(Drawn, *Scene.Typeface, Scene.Font);
    Scene = std::move(Drawn);
}

void UseFont(TScene& Scene, const TFontRequest& Font) {
    if (NamesGlyphStrip(Font)) return UseFont(Scene, Font.Name);
    TScene Drawn = Scene;
    UseTypeface(Drawn, Font);
    Scene = std::move(Drawn);
}

// The manager is returned as it is made: it can be neither copied nor moved.
TKelvraLines MakeLines(TCustomDXDraw& DXDraw, const TScene& Scene) {
    if (!Scene.Typeface) return TKelvraLines(DXDraw, Scene.Font);
    if (!Scene.Typeface->Atlas)
        throw ESceneError(Scene.FileName + ": error: the scene's font has not been loaded (see UseFont)");
    return TKelvraLines(DXDraw, *Scene.Typeface->Atlas, TKelvraLines::TPictures::Atlas);
}

namespace {

// A font's text set in the show's fonts: letters new to the atlas put after its pictures, which stay where
// they lie for the lines running.
bool EncodeTypefaceText(TSceneLine& Line, const TScene& Scene, std::optional<TSceneTypeface>& Typeface) {
    if (!Line.FontName.empty() && !Scene.Fonts.count(Line.FontName))
        throw ESceneError("no font is named " + Quoted(Line.FontName));
    std::vector<TSceneLine> Alone{Line};
    TSceneTypeface Grown = *Typeface;
    try {
        LayOutLines(Grown, Scene.Font, Scene.Fonts, Alone, Typeface->Pictures.get());
    } catch (const ETextProblem& Bad) {
        throw ESceneError(Bad.what());
    } catch (const ETypefaceProblem& Problem) {
        throw ESceneError(Problem.what());
    }
    Line.Text = Alone.front().Text;
    Line.Places = Alone.front().Places;
    const bool New = !Typeface->Pictures || Grown.Pictures->Count() != Typeface->Pictures->Count();
    if (New) Typeface = std::move(Grown);
    return New;
}

} // namespace

bool EncodeAddedText(TSceneLine& Line, const TScene& Scene, std::optional<TSceneTypeface>& Typeface,
                     const TKelvraContext& Metrics) {
    if (Line.Source.empty()) throw ESceneError("the text is empty; a line needs at least one letter");
    const std::optional<TTextCharacter> Control = FirstControl(Line.Source, Typeface.has_value());
    bool Grown = false;
    if (!Typeface) {
        try {
            Line.Text = EncodeCp1251(Line.Source, 0);
        } catch (const ETextProblem& Bad) {
            // The first problem in the text is the one told, as the reader tells it.
            if (!Control || Bad.Index < Control->Index) throw ESceneError(Bad.what());
        }
    } else if (!Control) {
        Grown = EncodeTypefaceText(Line, Scene, Typeface);
    }
    if (Control) throw ESceneError(ControlCause(*Control));
    // A font's letters are drawn from the atlas: a line of them has no surface of its own to bound.
    const std::string Problem =
        Typeface ? "" : SurfaceProblem(Line.Text.size(), {"", Metrics.LetterWidth, Metrics.LetterHeight});
    if (!Problem.empty()) throw ESceneError(Problem);
    return Grown;
}

std::string ESceneError::Summary() const {
    const std::string Message = what();
    return Message.substr(0, Message.find('\n'));
}
