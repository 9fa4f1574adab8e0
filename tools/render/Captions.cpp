// Captions read from SubRip and WebVTT, and the scene made of them in a style scene's look.
#include "Captions.h"

#include "Media.h" // EInputError

#include "platform/surfaces/RegularFile.h" // the files read whole, with a bound
#include "scene/HeadlessShow.h"            // the letters' width, measured on the loaded scene

#include <toml++/toml.h> // the style scene's tables, and the captions' scene written out

#include <algorithm>   // std::clamp of the default size, std::min and std::max of the ink
#include <cctype>      // digits of times
#include <climits>     // the ink's extent before any letter
#include <cmath>       // std::lround of places
#include <cstdio>      // times in messages
#include <optional>    // a time that is not one
#include <sstream>     // the scene's text
#include <string_view> // the lines read

namespace {

// The largest caption file read: a feature film's are a few hundred kilobytes.
constexpr std::size_t MaxCaptionFileSize = 16 << 20;

// Whether the build's scenes have hold and until (the times a line stays between its effects).
template <class TLine> constexpr bool HasUntil = requires(TLine Line) { Line.Until; };

[[noreturn]] void Fail(const std::string& Name, int32_t Line, const std::string& Cause) {
    throw Media::EInputError(Name + ":" + std::to_string(Line) + ": error: " + Cause);
}

std::string_view Trim(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
    return S;
}

// "[H:]MM:SS.mmm" (SubRip: "H:MM:SS,mmm", a comma or a full stop) in seconds, or none.
std::optional<double> ParseTime(std::string_view T) {
    std::vector<int64_t> Fields;
    int64_t Millis = -1;
    std::size_t I = 0;
    for (;;) {
        const std::size_t From = I;
        int64_t Value = 0;
        while (I < T.size() && std::isdigit(static_cast<unsigned char>(T[I])) && I - From < 10)
            Value = Value * 10 + (T[I++] - '0');
        if (I == From) return std::nullopt;
        Fields.push_back(Value);
        if (I == T.size()) return std::nullopt;
        if (T[I] == ':') {
            ++I;
            continue;
        }
        if (T[I] != '.' && T[I] != ',') return std::nullopt;
        const std::size_t Start = ++I;
        Millis = 0;
        while (I < T.size() && std::isdigit(static_cast<unsigned char>(T[I])))
            Millis = Millis * 10 + (T[I++] - '0');
        if (I - Start != 3 || I != T.size()) return std::nullopt;
        break;
    }
    if (Fields.size() < 2 || Fields.size() > 3) return std::nullopt;
    const int64_t Hours = Fields.size() == 3 ? Fields[0] : 0, Minutes = Fields[Fields.size() - 2],
                  Seconds = Fields.back();
    if (Minutes > 59 || Seconds > 59) return std::nullopt;
    return double(Hours * 3600 + Minutes * 60 + Seconds) + double(Millis) / 1000;
}

std::string TimeText(double Seconds) {
    const auto Millis = static_cast<int64_t>(std::llround(Seconds * 1000));
    char Text[32];
    std::snprintf(Text, sizeof Text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(Millis / 3600000),
                  static_cast<long long>(Millis / 60000 % 60), static_cast<long long>(Millis / 1000 % 60),
                  static_cast<long long>(Millis % 1000));
    return Text;
}

// A character reference's text, or none for one not known.
std::optional<std::string> Reference(std::string_view Name) {
    if (Name == "amp") return "&";
    if (Name == "lt") return "<";
    if (Name == "gt") return ">";
    if (Name == "quot") return "\"";
    if (Name == "apos") return "'";
    if (Name == "nbsp") return " ";
    if (Name == "lrm" || Name == "rlm") return "";
    return std::nullopt;
}

class TReader {
public:
    TReader(std::string Name, const std::string& Text, bool WebVtt)
        : FName(std::move(Name)), FWebVtt(WebVtt) {
        std::size_t From = 0;
        while (From <= Text.size()) {
            const std::size_t End = std::min(Text.find('\n', From), Text.size());
            std::string Line = Text.substr(From, End - From);
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            FLines.push_back(std::move(Line));
            From = End + 1;
        }
        if (!FLines.empty() && FLines[0].rfind("\xEF\xBB\xBF", 0) == 0) FLines[0].erase(0, 3);
    }

    std::vector<TCue> Read() {
        std::size_t I = 0;
        if (FWebVtt) {
            const std::string& First = FLines[0];
            if (First.rfind("WEBVTT", 0) != 0 || (First.size() > 6 && First[6] != ' ' && First[6] != '\t'))
                Fail(FName, 1, "a WebVTT file starts with \"WEBVTT\"");
            // The header's own lines, up to the first blank one.
            while (I < FLines.size() && !Trim(FLines[I]).empty()) ++I;
        }
        while (I < FLines.size()) {
            if (Trim(FLines[I]).empty()) {
                ++I;
                continue;
            }
            const std::size_t Block = I;
            while (I < FLines.size() && !Trim(FLines[I]).empty()) ++I;
            ReadBlock(Block, I);
        }
        if (FCues.empty()) throw Media::EInputError(FName + ": error: has no cues");
        return std::move(FCues);
    }

private:
    // The lines First to Last (not included): a cue, or in WebVTT a note, style or region to read past.
    void ReadBlock(std::size_t First, std::size_t Last) {
        const std::string_view Head = Trim(FLines[First]);
        if (FWebVtt && (Head.rfind("NOTE", 0) == 0 || Head == "STYLE" || Head == "REGION")) return;
        std::size_t Timing = First;
        // An identifier (SubRip's number) before the timing.
        if (Head.find("-->") == std::string_view::npos) ++Timing;
        if (Timing >= Last || FLines[Timing].find("-->") == std::string::npos)
            Fail(FName, int32_t(std::min(Timing, Last - 1) + 1),
                 std::string("expected a cue's timing, as ") +
                     (FWebVtt ? "00:00:01.000 --> 00:00:04.000" : "00:00:01,000 --> 00:00:04,000") +
                     ", not \"" + std::string(Trim(FLines[std::min(Timing, Last - 1)])) + "\"");
        const int32_t LineNumber = int32_t(Timing + 1);
        const std::string& Line = FLines[Timing];
        const std::size_t Arrow = Line.find("-->");
        const std::string_view Left = Trim(std::string_view(Line).substr(0, Arrow));
        std::string_view Right = Trim(std::string_view(Line).substr(Arrow + 3));
        // WebVTT's cue settings follow the end time: its placement is not used.
        const std::size_t Space = Right.find_first_of(" \t");
        if (Space != std::string_view::npos) Right = Right.substr(0, Space);
        const std::optional<double> Start = ParseTime(Left), End = ParseTime(Right);
        if (!Start || !End)
            Fail(FName, LineNumber,
                 "malformed cue timing \"" + std::string(Trim(Line)) + "\": expected " +
                     (FWebVtt ? "[HH:]MM:SS.mmm --> [HH:]MM:SS.mmm" : "HH:MM:SS,mmm --> HH:MM:SS,mmm"));
        if (*End < *Start)
            Fail(FName, LineNumber,
                 "the cue ends (" + TimeText(*End) + ") before it starts (" + TimeText(*Start) + ")");
        TCue Cue{*Start, *End, {}, LineNumber};
        double At = *Start;
        for (std::size_t Row = Timing + 1; Row < Last; ++Row) {
            std::vector<TCueWord> Words = ReadRow(FLines[Row], int32_t(Row + 1), Cue, At);
            if (!Words.empty()) Cue.Rows.push_back(std::move(Words));
        }
        if (!Cue.Rows.empty()) FCues.push_back(std::move(Cue));
    }

    // A row's words, its tags out and its references decoded; an inline time (WebVTT) gives the words
    // after it their time.
    std::vector<TCueWord> ReadRow(const std::string& Row, int32_t LineNumber, TCue& Cue, double& At) {
        std::vector<TCueWord> Words;
        std::string Word;
        const auto EndWord = [&] {
            if (!Word.empty()) Words.push_back({At, std::move(Word)});
            Word.clear();
        };
        for (std::size_t I = 0; I < Row.size();) {
            const char C = Row[I];
            if (C == '<') {
                const std::size_t Close = Row.find('>', I);
                if (Close == std::string::npos) break;
                const std::string_view Tag(Row.data() + I + 1, Close - I - 1);
                if (FWebVtt && !Tag.empty() && std::isdigit(static_cast<unsigned char>(Tag[0]))) {
                    const std::optional<double> Time = ParseTime(Tag);
                    if (!Time) Fail(FName, LineNumber, "malformed inline time <" + std::string(Tag) + ">");
                    if (*Time < Cue.Start || *Time > Cue.End)
                        Fail(FName, LineNumber,
                             "inline time " + TimeText(*Time) + " outside its cue (" + TimeText(Cue.Start) +
                                 " --> " + TimeText(Cue.End) + ")");
                    if (*Time < At)
                        Fail(FName, LineNumber,
                             "inline time " + TimeText(*Time) + " before the one before it");
                    EndWord();
                    At = *Time;
                    Cue.WordTimed = true;
                }
                I = Close + 1;
            } else if (!FWebVtt && C == '{' && I + 1 < Row.size() && Row[I + 1] == '\\') {
                // A SubRip override such as {\an8}.
                const std::size_t Close = Row.find('}', I);
                I = Close == std::string::npos ? Row.size() : Close + 1;
            } else if (C == '&') {
                const std::size_t Semi = Row.find(';', I);
                const std::optional<std::string> Text =
                    Semi == std::string::npos || Semi - I > 8
                        ? std::nullopt
                        : Reference(std::string_view(Row).substr(I + 1, Semi - I - 1));
                if (!Text) {
                    Word += C;
                    ++I;
                    continue;
                }
                for (const char T : *Text) T == ' ' ? EndWord() : void(Word += T);
                I = Semi + 1;
            } else if (C == ' ' || C == '\t') {
                EndWord();
                ++I;
            } else {
                Word += C;
                ++I;
            }
        }
        EndWord();
        return Words;
    }

    std::string FName;
    bool FWebVtt;
    std::vector<std::string> FLines;
    std::vector<TCue> FCues;
};

bool EndsWith(const std::string& Name, std::string_view End) {
    if (Name.size() < End.size()) return false;
    for (std::size_t I = 0; I < End.size(); ++I)
        if (std::tolower(static_cast<unsigned char>(Name[Name.size() - End.size() + I])) != End[I])
            return false;
    return true;
}

// Whether the build's fonts draw an outline and a shadow with each letter.
template <class TFace> constexpr bool HasOutline = requires(TFace Face) { Face.Outline; };

// The default style on a canvas of Width × Height: DejaVu Sans in white, a twentieth of the height, with
// a black outline and a soft shadow where the fonts draw them (else the captions get a dark copy of each
// line beneath it, TStyleParts::Shadow).
std::string DefaultStyle(int32_t Width, int32_t Height) {
    const int32_t Size = std::clamp<int32_t>(int32_t(std::lround(Height / 20.0)), MinFontSize, MaxFontSize);
    std::ostringstream Text;
    Text << "width = " << Width << "\nheight = " << Height << "\nbackground = \"transparent\"\n\n"
         << "[font]\nfamily = \"DejaVu Sans\"\nsize = " << Size << "\ncolor = \"#ffffff\"\n";
    if constexpr (HasOutline<TSceneTypeface>)
        Text << "outline = " << std::max(1.5, Size / 18.0) << "\noutline_color = \"#000000\"\nshadow = ["
             << std::max(1, Size / 16) << ", " << std::max(1, Size / 16)
             << "]\nshadow_color = \"#00000080\"\n";
    Text << "\n"
         << "[[line]]\nx = " << Width / 2 << "\ny = " << Height - Height / 12 - Size
         << "\ntext = \"caption\"\n";
    if constexpr (HasUntil<TSceneLine>)
        Text << "effect = { name = \"fade in\", duration = 0.2 }\nthen = { name = \"fade out\", duration = "
                "0.2 }\n";
    else
        Text << "effect = \"fade in\"\nthen = \"fade out\"\n";
    Text << "active_color = \"#ffd24a\"\n";
    return Text.str();
}

// The seconds an effect of a style's line takes, when its table gives them.
double DurationOf(const toml::node* Effect) {
    if (const toml::table* Table = Effect ? Effect->as_table() : nullptr)
        if (const std::optional<double> Duration = (*Table)["duration"].value<double>()) return *Duration;
    return 0;
}

// What a style scene gives the captions: the scene's tables less its lines, its first line as the
// template of every caption line, and the active colour.
struct TStyleParts {
    toml::table Scene;
    toml::table Template;
    std::string Active; // "" for none
    bool Shadow = false;
    int32_t Width = 0, Height = 0, Size = DefaultFontSize;
    double LineHeight = 1.2; // rows apart, in multiples of Size
};

// Reads Style: checks it as a scene (the active colour, which scenes do not know, taken out first, its
// line kept so that the lines of messages hold) and takes its parts apart.
TStyleParts TakeApart(const TCaptionStyle& Style) {
    const std::string Name = Style.FileName.empty() ? "the default caption style" : Style.FileName;
    std::string Checked = Style.Text;
    TStyleParts Parts;
    toml::table Table;
    try {
        Table = toml::parse(Style.Text, Name);
    } catch (const toml::parse_error&) {
        ReadSceneText(Name, Style.Text); // says where, in the reader's form
        throw;
    }
    const toml::array* Lines = Table["line"].as_array();
    if (Lines && !Lines->empty() && Lines->front().is_table()) {
        toml::table& First = *Table["line"].as_array()->front().as_table();
        if (const toml::node* Active = First.get("active_color")) {
            const std::optional<std::string> Colour = Active->value<std::string>();
            const auto Line = std::size_t(Active->source().begin.line);
            if (!Colour || !ParseColours(*Colour) || Active->source().end.line != Active->source().begin.line)
                throw ESceneError(Name + ":" + std::to_string(Line) +
                                  ": error: active_color is a colour, \"#rrggbb\"");
            Parts.Active = *Colour;
            // The key's line becomes a comment: the scene reader knows no such key.
            std::size_t From = 0;
            for (std::size_t L = 1; L < Line; ++L) From = Checked.find('\n', From) + 1;
            Checked.insert(From, "#");
            First.erase("active_color");
        }
    }
    TScene Scene = ReadSceneText(Name, Checked);
    if (!Parts.Active.empty() && !Scene.Typeface)
        throw ESceneError(
            Name +
            ": error: active_color needs a [font] table: a glyph strip's letters carry their own colours");
    Parts.Width = Scene.Width;
    Parts.Height = Scene.Height;
    Parts.Size = Scene.Typeface ? Scene.Typeface->Size : DefaultFontSize;
    Parts.Template = *Table["line"].as_array()->front().as_table();
    for (const char* Key : {"text", "at", "hold", "until", "align"}) Parts.Template.erase(Key);
    Table.erase("line");
    Table.erase("length");
    Parts.Scene = std::move(Table);
    Parts.Shadow = Style.FileName.empty() && !HasOutline<TSceneTypeface>;
    Parts.LineHeight = Parts.Scene["font"]["line_height"].value_or(1.2);
    return Parts;
}

// One caption line of the scene: the template's effects and colour at (X, Y) with Text, from At to Until.
toml::table CaptionLine(const TStyleParts& Parts, int64_t X, int64_t Y, const std::string& Text, double At,
                        double Until, const std::string& Colour, bool Instant, double Rate) {
    toml::table Line = Parts.Template;
    Line.insert_or_assign("x", X);
    Line.insert_or_assign("y", Y);
    Line.insert_or_assign("text", Text);
    Line.insert_or_assign("at", At);
    if (!Colour.empty()) Line.insert_or_assign("color", Colour);
    if constexpr (HasUntil<TSceneLine>) {
        // A word already spoken comes back in its own colour at once: its entrance takes one frame.
        if (Instant)
            Line.insert_or_assign("effect", toml::table{{"name", "typewriter"}, {"duration", 1 / Rate}});
        // A cue shorter than its two effects has them both shortened alike, so that it still leaves by
        // its end, each taking a frame at least.
        const double In = DurationOf(Line.get("effect")), Out = DurationOf(Line.get("then"));
        const double Share =
            In + Out > Until - At && In + Out > 0 ? std::max(0.0, Until - At) / (In + Out) : 1;
        if (Share < 1)
            for (const char* Key : {"effect", "then"})
                if (toml::table* Effect = Line.get(Key) ? Line.get(Key)->as_table() : nullptr)
                    Effect->insert_or_assign("duration", std::max(1 / Rate, DurationOf(Effect) * Share));
        // It leaves by Until: its exit starts so long before.
        Line.insert_or_assign("until", std::max(At, Until - DurationOf(Line.get("then"))));
    }
    return Line;
}

std::string Joined(const std::vector<TCueWord>& Words) {
    std::string Row;
    for (const TCueWord& W : Words) Row += (Row.empty() ? "" : " ") + W.Text;
    return Row;
}

// Where a caption row's letters stand, from its line's x: its ink from InkLeft, InkWidth wide, and each
// word's line's x (the cue's words, when they have their own times).
struct TRowMeasure {
    int64_t InkLeft = 0, InkWidth = 0;
    std::vector<int64_t> WordX;
};

// Whether the build's scene lines carry their letters' places from a layout (letters of their own
// widths), or stand in cells as wide as the font's widest letter.
template <class TLine> constexpr bool HasPlaces = requires(TLine Line) { Line.Places->Letters; };

int64_t Letters(const std::string& Text) {
    int64_t Count = 0;
    for (const unsigned char C : Text) Count += (C & 0xC0) != 0x80;
    return Count;
}

// The rows' measures from the measuring scene (see SceneText): each row's line, then each of its words'
// lines when the cue is word-timed, in the cues' order.
template <class TLine>
std::vector<TRowMeasure> Measure(const std::vector<TCue>& Cues, const std::vector<TLine>& Lines,
                                 int32_t LetterWidth) {
    std::vector<TRowMeasure> Rows;
    std::size_t Next = 0;
    for (const TCue& Cue : Cues)
        for (const std::vector<TCueWord>& Words : Cue.Rows) {
            TRowMeasure Row;
            const TLine& Whole = Lines.at(Next++);
            if constexpr (HasPlaces<TLine>) {
                // The ink's extent from the letters' pictures, and each word's first letter's place in the
                // row less its place in the word alone: the word's line then draws just where the row's
                // letters would.
                int64_t Left = INT64_MAX, Right = INT64_MIN;
                std::vector<int64_t> Starts;
                bool Blank = true;
                for (std::size_t I = 0; I < Whole.Places->Letters.size(); ++I) {
                    const auto& L = Whole.Places->Letters[I];
                    const bool Ink = Whole.Places->Text[I] != ' ';
                    if (Ink && Blank) Starts.push_back(L.Left);
                    Blank = !Ink;
                    if (!Ink) continue;
                    Left = std::min<int64_t>(Left, L.Left);
                    Right = std::max<int64_t>(Right, int64_t(L.Left) + (L.Picture.Right - L.Picture.Left));
                }
                Row.InkLeft = Left == INT64_MAX ? 0 : Left;
                Row.InkWidth = Left == INT64_MAX ? 0 : Right - Left;
                if (Cue.WordTimed)
                    for (std::size_t W = 0; W < Words.size(); ++W) {
                        const TLine& Alone = Lines.at(Next++);
                        int64_t Own = 0;
                        for (std::size_t I = 0; I < Alone.Places->Letters.size(); ++I)
                            if (Alone.Places->Text[I] != ' ') {
                                Own = Alone.Places->Letters[I].Left;
                                break;
                            }
                        Row.WordX.push_back((W < Starts.size() ? Starts[W] : 0) - Own);
                    }
            } else {
                // Letters in cells LetterWidth wide, one a character: a word stands after the characters
                // before it.
                Row.InkWidth = Letters(Whole.Source) * LetterWidth;
                int64_t Before = 0;
                if (Cue.WordTimed)
                    for (const TCueWord& W : Words) {
                        Row.WordX.push_back(Before * LetterWidth);
                        Before += Letters(W.Text) + 1;
                        ++Next;
                    }
            }
            Rows.push_back(std::move(Row));
        }
    return Rows;
}

// The captions' scene in text, its rows placed as Rows measures them; without measures, the measuring
// scene, whose lines are each row and each of its timed words, to be measured once loaded.
std::string SceneText(const std::vector<TCue>& Cues, const TStyleParts& Parts,
                      const std::vector<TRowMeasure>* Rows, double Rate) {
    toml::table Scene = Parts.Scene;
    toml::array Lines;
    const int64_t X = Parts.Template["x"].value_or<int64_t>(0), Y = Parts.Template["y"].value_or<int64_t>(0);
    const int64_t RowHeight = std::lround(Parts.Size * Parts.LineHeight),
                  Offset = std::max<int64_t>(1, Parts.Size / 16);
    std::size_t RowIndex = 0;
    for (const TCue& Cue : Cues) {
        const auto Count = int64_t(Cue.Rows.size());
        for (int64_t R = 0; R < Count; ++R) {
            const std::vector<TCueWord>& Words = Cue.Rows[size_t(R)];
            const std::string Row = Joined(Words);
            if (!Rows) {
                Lines.push_back(CaptionLine(Parts, 0, 0, Row, Cue.Start, Cue.End, "", false, Rate));
                if (Cue.WordTimed)
                    for (const TCueWord& W : Words)
                        Lines.push_back(
                            CaptionLine(Parts, 0, 0, W.Text, Cue.Start, Cue.End, "", false, Rate));
                continue;
            }
            const TRowMeasure& Measured = Rows->at(RowIndex++);
            // The row's ink centred on the style's x.
            const int64_t Pen = X - Measured.InkWidth / 2 - Measured.InkLeft,
                          Top = Y - (Count - 1 - R) * RowHeight;
            // Whole rows, or each word at its place in its row.
            std::vector<std::pair<int64_t, const TCueWord*>> Placed;
            const TCueWord Whole{Cue.Start, Row};
            if (!Cue.WordTimed)
                Placed.push_back({Pen, &Whole});
            else
                for (std::size_t W = 0; W < Words.size(); ++W)
                    Placed.push_back({Pen + Measured.WordX.at(W), &Words[W]});
            for (std::size_t I = 0; I < Placed.size(); ++I) {
                const auto& [At, Word] = Placed[I];
                if (Parts.Shadow)
                    Lines.push_back(CaptionLine(Parts, At + Offset, Top + Offset, Word->Text, Word->At,
                                                Cue.End, "#101010", false, Rate));
                // The word being spoken, until the next word's time (the cue's end for the last).
                double Next = Cue.End;
                for (const auto& Row2 : Cue.Rows)
                    for (const TCueWord& Other : Row2)
                        if (Other.At > Word->At) Next = std::min(Next, Other.At);
                if (!Cue.WordTimed || Parts.Active.empty() || Next >= Cue.End) {
                    Lines.push_back(CaptionLine(Parts, At, Top, Word->Text, Word->At, Cue.End,
                                                Cue.WordTimed && !Parts.Active.empty() ? Parts.Active : "",
                                                false, Rate));
                    continue;
                }
                toml::table Spoken = CaptionLine(Parts, At, Top, Word->Text, Word->At, Next + 1 / Rate,
                                                 Parts.Active, false, Rate);
                Spoken.erase("then");
                if constexpr (HasUntil<TSceneLine>) Spoken.insert_or_assign("until", Next + 1 / Rate);
                Lines.push_back(std::move(Spoken));
                Lines.push_back(CaptionLine(Parts, At, Top, Word->Text, Next, Cue.End, "", true, Rate));
            }
        }
    }
    Scene.insert_or_assign("line", std::move(Lines));
    std::ostringstream Text;
    Text << toml::toml_formatter(Scene);
    return Text.str();
}

// The scene read from Text and its font loaded; a caption it cannot show is the captions' fault.
TScene Loaded(const std::string& Name, const std::string& Text) {
    TScene Scene = ReadSceneText(Name, Text);
    UseSceneFont(Scene);
    return Scene;
}

} // namespace

std::vector<TCue> ReadCaptionsText(const std::string& Name, const std::string& Text) {
    const bool WebVtt = EndsWith(Name, ".vtt");
    if (!WebVtt && !EndsWith(Name, ".srt"))
        throw Media::EInputError(Name + ": error: captions are SubRip (NAME.srt) or WebVTT (NAME.vtt)");
    return TReader(Name, Text, WebVtt).Read();
}

std::vector<TCue> ReadCaptions(const std::string& Name) {
    const TFileBytes File = ReadRegularFile(Name, MaxCaptionFileSize);
    if (File.Problem != TFileProblem::None)
        throw Media::EInputError(Name + ": error: cannot read: " + File.Cause);
    return ReadCaptionsText(Name, std::string(File.Bytes.begin(), File.Bytes.end()));
}

TCaptionStyle ReadCaptionStyle(const std::string& Name) {
    const TFileBytes File = ReadRegularFile(Name, MaxSceneFileSize);
    if (File.Problem != TFileProblem::None) ReadScene(Name); // says why, as for a scene
    return {Name, std::string(File.Bytes.begin(), File.Bytes.end())};
}

TScene CaptionScene(const std::string& CaptionsName, const std::vector<TCue>& Cues,
                    const TCaptionStyle& Style, int32_t Width, int32_t Height, double Rate) {
    TCaptionStyle Used = Style;
    if (Used.FileName.empty()) Used.Text = DefaultStyle(Width ? Width : 1280, Height ? Height : 720);
    TStyleParts Parts = TakeApart(Used);
    // A style without a canvas of its own takes the one given.
    if (!Parts.Scene.contains("width") && !Parts.Scene.contains("height") && Width && Height) {
        Parts.Scene.insert_or_assign("width", Width);
        Parts.Scene.insert_or_assign("height", Height);
    }
    const std::string Name = Used.FileName.empty() ? "captions" : Used.FileName;
    try {
        // The rows and words measured as the font sets them, then placed for good.
        const TScene First = Loaded(Name, SceneText(Cues, Parts, nullptr, Rate));
        const int32_t LetterWidth = THeadlessShow(First, Rate).Context().LetterWidth;
        const std::vector<TRowMeasure> Rows = Measure(Cues, First.Lines, LetterWidth);
        TScene Scene = Loaded(Name, SceneText(Cues, Parts, &Rows, Rate));
        // The reader's warnings would name lines of the made scene: a row wider than the canvas is told at
        // its cue instead.
        Scene.Warnings.clear();
        std::size_t Row = 0;
        for (const TCue& Cue : Cues) {
            int64_t Widest = 0;
            for (std::size_t R = 0; R < Cue.Rows.size(); ++R)
                Widest = std::max(Widest, Rows.at(Row++).InkWidth);
            if (Widest > Scene.Width)
                Scene.Warnings.push_back(CaptionsName + ":" + std::to_string(Cue.Line) +
                                         ": warning: the cue is " + std::to_string(Widest) +
                                         " pixels wide, wider than the canvas's " +
                                         std::to_string(Scene.Width) + ": break it into rows");
        }
        return Scene;
    } catch (const ESceneError& Error) {
        const std::string Summary = Error.Summary();
        const std::size_t Cause = Summary.find("error: ");
        throw Media::EInputError("kelvra-render: error: the captions cannot be shown in " +
                                 (Used.FileName.empty() ? std::string("the default style") : Used.FileName) +
                                 ": " + (Cause == std::string::npos ? Summary : Summary.substr(Cause + 7)));
    }
}
