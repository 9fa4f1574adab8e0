// The scene reader: bad scene files with their exact messages, good ones through the engine.
#include "scene/Scene.h"

#include "scene/Cp1251.h"        // the conversion of texts, on its own
#include "support/TestSupport.h" // the scratch directory, files and glyph strips written into it

#include <gtest/gtest.h> // the test framework

#include <sys/stat.h> // mkfifo: a scene file that is no regular file

#include <cerrno>     // program_invocation_short_name, which starts messages that belong to no file
#include <filesystem> // folders beside the scene
#include <fstream>    // writes the scene files, and reads the guides' banner
#include <iterator>   // the banner's text read whole
#include <string>     // texts and messages
#include <vector>     // expected lines

namespace {

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// reader opens the file. Binary mode keeps them exactly as the case spells them, which the rows
// with "\r\n", tabs and UTF-8 letters depend on. An existing file is overwritten, and the tests
// use that to reuse one name. The folder in Path has to exist, so tests with "show/..." create it
// first.
void WriteText(const std::filesystem::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

// What ReadScene throws for FileName, or "" after a failure of the test when it reads.
std::string Refusal(const std::string& FileName, const std::string& FontFile = "") {
    // Only ESceneError counts as a refusal. An exception of another type passes through to gtest,
    // which reports it as a failure of the running test, so a wrong exception type is not mistaken
    // for a wrong message.
    try {
        ReadScene(FileName, FontFile);
        // ADD_FAILURE records the failure and carries on. FAIL() would not compile here, because
        // it returns from the function without a value and this one returns a string.
        ADD_FAILURE() << "the scene must be refused";
    } catch (const ESceneError& Error) {
        // The return type copies the text into a std::string while Error is still alive; the
        // pointer from what() would not outlive the handler.
        return Error.what();
    }
    return "";
}

// What the loader says about a font file, whatever its wording.
std::string LoaderMessage(const std::string& FontFile) {
    // The loader is run on the same path the reader is expected to build, and its text is handed
    // back. Tests can then check where a font message is placed and what prefix it has without
    // fixing the loader's wording. FontFile has to be spelt as the reader resolves it, for example
    // "show/fonts/none.bmp" for a scene in "show", or the two messages could differ in the path
    // they quote. Strip is declared after Device, so it is destroyed first.
    TDirectDraw Device;
    TDirectDrawSurface Strip(Device);
    try {
        Strip.LoadFromFile(FontFile);
    } catch (const EDirectDrawSurfaceError& Error) {
        return Error.what();
    }
    ADD_FAILURE() << FontFile << " loads";
    return "";
}

// std::string(Count, Char) repeats a single character; this repeats a longer part, such as ".a"
// for a dotted key. A Count of 0 or less gives an empty string. In the deeply dotted case "a"
// stands in column 1 and dot number N in column 2 * N, so the first dot over the limit of 256, the
// 257th, is in column 514, as its message says.
std::string Repeat(const std::string& Part, int Count) {
    std::string Result;
    for (int I = 0; I < Count; ++I) Result += Part;
    return Result;
}

// What the message of a character outside Windows-1251 adds after its cause.
#define Cp1251Hint \
    "; a glyph strip holds Windows-1251 only: to show it, give the scene a [font] table with a family that has it"

// Why a control character in a text is refused, after its code point.
const std::string NotDrawn = " in the text; a line's text holds only characters that can be drawn";

// A line with every required key, for the cases about one more key.
const std::string Line = "[[line]]\nx = 16\ny = 0\ntext = \"Hi\"\neffect = \"typewriter\"\n";

// One row of the table of refused scenes. The rows are built from Line, NotDrawn and Repeat, so
// those have to stay above the table: the strings of one source file are initialised in the order
// they are defined, and a row built earlier would read a string not yet constructed.
struct TBadScene {
    // This becomes the last part of the test's name through the lambda given to
    // INSTANTIATE_TEST_SUITE_P. gtest accepts letters, digits and underscores there and requires
    // the names within a suite to differ, so a new row needs a fresh name without spaces or
    // hyphens.
    const char* Name;
    // The file's content as UTF-8. Backslashes are doubled where TOML should see an escape: "\\t"
    // puts a backslash and a t in the file, while "\t" puts a real tab there. The two are separate
    // cases, because the underline is two columns wide for the escape and one for the raw
    // character.
    std::string Text;
    std::string Message; // all of it: the place and cause, the source line and the caret
};

// gtest prints the parameter with this when a case fails or is listed. Writing just the name keeps
// the whole scene and its message out of the output. It has to be in the same namespace as the
// type, so that gtest's printer finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& Out, const TBadScene& Case) { return Out << Case.Name; }

// gtest builds a new fixture object for each row, so a file written by one case does not reach the
// next.
class BadScene : public testing::TestWithParam<TBadScene> {
protected:
    // As a member it is constructed before the test body runs and destroyed after it, so it covers
    // the relative file names the body writes and reads.
    TScratchDir Scratch;
};

TEST_P(BadScene, IsRefusedWithItsMessage) {
    // A strip that loads under the default name rules the font out as a cause. Without it, a row
    // that names no font and should fail for another reason, such as a line without an effect,
    // might be refused for its font instead.
    WriteTestStrip(2, 2);
    WriteText("scene.toml", GetParam().Text);
    // The whole message is compared, so spaces before the caret matter. Columns count characters
    // from 1, not bytes: in text = "Привет ☺" the opening quote is column 8, the six Cyrillic
    // letters are 9 to 14, the space is 15 and the sign is 16, although each Cyrillic letter takes
    // two bytes. A tab is one column too, and the caret line repeats it so that the caret stays
    // under its target however wide the tab is shown.
    EXPECT_EQ(Refusal("scene.toml"), GetParam().Message);
}

// clang-format off
const TBadScene BadScenes[] = {
    {"SyntaxError", "[[line]]\ntext = \"Hi\" x\n",
     "scene.toml:2:13: error: while parsing key-value pair: expected a comment or whitespace, saw 'x'\n"
     "    2 | text = \"Hi\" x\n"
     "      |             ^"},
    // A string left open is shown where it opens, not where the parser stumbles at the end of the line.
    {"UnterminatedString", "font = \"Font.bmp\n",
     "scene.toml:1:8: error: the string is not closed: its closing \" is missing before the end of the line\n"
     "    1 | font = \"Font.bmp\n"
     "      |        ^"},
    {"UnterminatedStringEndingInAnEscapedQuote", "# a \"quote\" in a comment\n" + Line + "then = \"fade out\\\"\n",
     "scene.toml:7:8: error: the string is not closed: its closing \" is missing before the end of the line\n"
     "    7 | then = \"fade out\\\"\n"
     "      |        ^"},
    {"UnterminatedLiteralString", "[[line]]\nx = 16\ny = 0\ntext = 'Hi\neffect = 1\n",
     "scene.toml:4:8: error: the string is not closed: its closing ' is missing before the end of the line\n"
     "    4 | text = 'Hi\n"
     "      |        ^"},
    {"UnterminatedMultiLineString", "[[line]]\nx = 16\ny = 0\ntext = \"\"\"Hi\neffect = 1\n",
     "scene.toml:4:8: error: the string is not closed: its closing \"\"\" is missing before the end of the file\n"
     "    4 | text = \"\"\"Hi\n"
     "      |        ^~~"},
    // A string closed with quotes to spare, and a syntax error after it: the parser's own message stands.
    {"SyntaxErrorAfterClosedStrings", "a = \"\"\"x\"\"\"\"\"\nb = '' c\n",
     "scene.toml:2:8: error: while parsing key-value pair: expected a comment or whitespace, saw 'c'\n"
     "    2 | b = '' c\n"
     "      |        ^"},
    {"RedefinedKey", Line + "x = 17\n",
     "scene.toml:6:5: error: while parsing key-value pair: cannot redefine existing integer 'x'\n"
     "    6 | x = 17\n"
     "      |     ^"},
    {"MissingEffect", "[[line]]\nx = 16\ny = 0\ntext = \"Hi\"\n",
     "scene.toml:1:1: error: missing key \"effect\" in this line\n"
     "    1 | [[line]]\n"
     "      | ^~~~~~~~"},
    {"MissingXInTheSecondLine", Line + "\n[[line]]\ny = 0\ntext = \"Hi\"\neffect = 1\n",
     "scene.toml:7:1: error: missing key \"x\" in this line\n"
     "    7 | [[line]]\n"
     "      | ^~~~~~~~"},
    {"MissingTextInAnInlineLine", "line = [{x = 1, y = 2, effect = 1}]\n",
     "scene.toml:1:9: error: missing key \"text\" in this line\n"
     "    1 | line = [{x = 1, y = 2, effect = 1}]\n"
     "      |         ^~~~~~~~~~~~~~~~~~~~~~~~~~"},
    {"UnknownLineKeyNearAKnownOne", Line + "efect = 4\n",
     "scene.toml:6:1: error: unknown key \"efect\" in a line; did you mean \"effect\"?\n"
     "    6 | efect = 4\n"
     "      | ^~~~~"},
    {"UnknownLineKeyNearNone", Line + "speed = 4\n",
     "scene.toml:6:1: error: unknown key \"speed\" in a line; a line has x, y, text, effect, then, at, hold, until, color, font, align and wrap\n"
     "    6 | speed = 4\n"
     "      | ^~~~~"},
    {"UnknownSceneKeyNearAKnownOne", "[[lines]]\nx = 1\n",
     "scene.toml:1:3: error: unknown key \"lines\"; did you mean \"line\"?\n"
     "    1 | [[lines]]\n"
     "      |   ^~~~~"},
    {"UnknownSceneKeyNearNone", "title = \"Show\"\n" + Line,
     "scene.toml:1:1: error: unknown key \"title\"; a scene has font, fonts, width, height, background, length and "
     "[[line]] tables\n"
     "    1 | title = \"Show\"\n"
     "      | ^~~~~"},
    {"ControlCharactersOfAKeyAreEscaped", Line + "\"a\\nb\" = 1\n",
     "scene.toml:6:1: error: unknown key \"a\\x0Ab\" in a line; a line has x, y, text, effect, then, at, hold, until, color, font, align and wrap\n"
     "    6 | \"a\\nb\" = 1\n"
     "      | ^~~~~~"},
    // toml++ keeps a table's keys sorted: the first problem in the file is the one reported.
    {"FirstProblemInFileOrder", "[[line]]\ny = \"a\"\nx = \"b\"\n",
     "scene.toml:2:5: error: \"y\" must be an integer, not a string\n"
     "    2 | y = \"a\"\n"
     "      |     ^~~"},
    {"XNotAnInteger", "[[line]]\n\tx = 1.5\n",
     "scene.toml:2:6: error: \"x\" must be an integer, not a floating-point number\n"
     "    2 | \tx = 1.5\n"
     "      | \t    ^~~"},
    {"TextNotAString", "[[line]]\ntext = 12\n",
     "scene.toml:2:8: error: \"text\" must be a string, not an integer\n"
     "    2 | text = 12\n"
     "      |        ^~"},
    {"EffectNotANameOrCode", "[[line]]\neffect = true\n",
     "scene.toml:2:10: error: \"effect\" must be an effect's name or code, not a boolean\n"
     "    2 | effect = true\n"
     "      |          ^~~~"},
    {"AtNotANumber", Line + "at = \"soon\"\n",
     "scene.toml:6:6: error: \"at\" must be a number of seconds, not a string\n"
     "    6 | at = \"soon\"\n"
     "      |      ^~~~~~"},
    {"FontNotAString", "font = 3\n" + Line,
     "scene.toml:1:8: error: \"font\" must be a glyph strip's file name or a [font] table of a TrueType or "
     "OpenType font, not an integer\n"
     "    1 | font = 3\n"
     "      |        ^"},
    {"LineATableNotAnArray", "[line]\nx = 1\n",
     "scene.toml:1:1: error: \"line\" must be an array of tables ([[line]]), not a table\n"
     "    1 | [line]\n"
     "      | ^~~~~~"},
    {"LineNotATable", "line = [1]\n",
     "scene.toml:1:9: error: a line must be a table, not an integer\n"
     "    1 | line = [1]\n"
     "      |         ^"},
    {"XAbove32Bits", "[[line]]\nx = 2147483648\n",
     "scene.toml:2:5: error: \"x\" is 2147483648, outside the 32-bit range -2147483648 to 2147483647\n"
     "    2 | x = 2147483648\n"
     "      |     ^~~~~~~~~~"},
    {"YBelow32Bits", "[[line]]\ny = -2147483649\n",
     "scene.toml:2:5: error: \"y\" is -2147483649, outside the 32-bit range -2147483648 to 2147483647\n"
     "    2 | y = -2147483649\n"
     "      |     ^~~~~~~~~~~"},
    {"MisspeltEffect", "[[line]]\neffect = \"typewritter\"\n",
     "scene.toml:2:10: error: unknown effect \"typewritter\"; did you mean \"typewriter\"?\n"
     "    2 | effect = \"typewritter\"\n"
     "      |          ^~~~~~~~~~~~~"},
    {"MisspeltSuccessor", Line + "then = \"Fade-Out\"\n",
     "scene.toml:6:8: error: unknown effect \"Fade-Out\"; did you mean \"fade out\"?\n"
     "    6 | then = \"Fade-Out\"\n"
     "      |        ^~~~~~~~~~"},
    {"UnknownEffectNearNone", "[[line]]\neffect = \"sparkle\"\n",
     "scene.toml:2:10: error: unknown effect \"sparkle\"; the effects are \"typewriter\", \"fade in\", "
     "\"grow in\", \"shrink in\", \"drop in\", \"rise in\", \"random reveal\", \"shrink away\", \"grow away\", "
     "\"fade out\" and \"random hide\"\n"
     "    2 | effect = \"sparkle\"\n"
     "      |          ^~~~~~~~~"},
    {"UnassignedCode", "[[line]]\neffect = 3\n",
     "scene.toml:2:10: error: no effect has code 3; the codes are 1, 2 and 4 to 12\n"
     "    2 | effect = 3\n"
     "      |          ^"},
    {"NoSuccessorIsNoEffect", "[[line]]\neffect = 0\n",
     "scene.toml:2:10: error: no effect has code 0; the codes are 1, 2 and 4 to 12\n"
     "    2 | effect = 0\n"
     "      |          ^"},
    {"SuccessorCodeBeyondAByte", Line + "then = 268\n",
     "scene.toml:6:8: error: no effect has code 268; the codes are 1, 2 and 4 to 12, or 0 for none\n"
     "    6 | then = 268\n"
     "      |        ^~~"},
    {"EmptyText", "[[line]]\ntext = ''\n",
     "scene.toml:2:8: error: the text is empty; a line needs at least one letter\n"
     "    2 | text = ''\n"
     "      |        ^~"},
    {"CharacterWithoutCode", "[[line]]\ntext = \"Привет ☺\"\n",
     "scene.toml:2:16: error: the character \"☺\" (U+263A) has no Windows-1251 code" Cp1251Hint "\n"
     "    2 | text = \"Привет ☺\"\n"
     "      |                ^"},
    {"EscapedCharacterWithoutCode", "[[line]]\ntext = \"\\\\\\\"\\u263A\"\n",
     "scene.toml:2:13: error: the character \"☺\" (U+263A) has no Windows-1251 code" Cp1251Hint "\n"
     "    2 | text = \"\\\\\\\"\\u263A\"\n"
     "      |             ^~~~~~"},
    {"ControlCharacterWithoutCode", "[[line]]\ntext = 'Ж\u0085'\n",
     "scene.toml:2:10: error: control character U+0085" + NotDrawn + "\n"
     "    2 | text = 'Ж\u0085'\n"
     "      |          ^"},
    {"CharacterWithoutCodeAfterALineEndingBackslash", "[[line]]\ntext = \"\"\"\nab\\\n   c☺\"\"\"\n",
     "scene.toml:4:5: error: the character \"☺\" (U+263A) has no Windows-1251 code" Cp1251Hint "\n"
     "    4 |    c☺\"\"\"\n"
     "      |     ^"},
    {"CharacterWithoutCodeInALongLine", "[[line]]\ntext = '" + std::string(300, 'a') + "☺" + std::string(300, 'b') + "'\n",
     "scene.toml:2:309: error: the character \"☺\" (U+263A) has no Windows-1251 code" Cp1251Hint "\n"
     "    2 | ..." + std::string(100, 'a') + "☺" + std::string(99, 'b') + "...\n"
     "      | " + std::string(103, ' ') + "^"},
    // Control characters have no glyph: the engine would draw them as blanks.
    {"RawTab", "[[line]]\ntext = \"a\tb\"\n",
     "scene.toml:2:10: error: control character U+0009 (tab)" + NotDrawn + "\n"
     "    2 | text = \"a\tb\"\n"
     "      |          ^"},
    {"TabInALiteralText", "[[line]]\ntext = '\tb'\n",
     "scene.toml:2:9: error: control character U+0009 (tab)" + NotDrawn + "\n"
     "    2 | text = '\tb'\n"
     "      |         ^"},
    {"EscapedTab", "[[line]]\ntext = \"a\\tb\"\n",
     "scene.toml:2:10: error: control character U+0009 (tab)" + NotDrawn + "\n"
     "    2 | text = \"a\\tb\"\n"
     "      |          ^~"},
    {"EscapedLineFeed", "[[line]]\ntext = \"ab\\n\"\n",
     "scene.toml:2:11: error: control character U+000A (line feed)" + NotDrawn + "\n"
     "    2 | text = \"ab\\n\"\n"
     "      |           ^~"},
    {"EscapedCarriageReturn", "[[line]]\ntext = \"\\r\"\n",
     "scene.toml:2:9: error: control character U+000D (carriage return)" + NotDrawn + "\n"
     "    2 | text = \"\\r\"\n"
     "      |         ^~"},
    {"LineFeedInAMultiLineText", "[[line]]\ntext = \"\"\"\nab\ncd\"\"\"\n",
     "scene.toml:3:3: error: control character U+000A (line feed)" + NotDrawn + "\n"
     "    3 | ab\n"
     "      |   ^"},
    {"EscapedNull", "[[line]]\ntext = \"\\u0000\"\n",
     "scene.toml:2:9: error: control character U+0000 (null)" + NotDrawn + "\n"
     "    2 | text = \"\\u0000\"\n"
     "      |         ^~~~~~"},
    {"EscapedEscape", "[[line]]\ntext = \"Ж\\U0000001B[1m\"\n",
     "scene.toml:2:10: error: control character U+001B" + NotDrawn + "\n"
     "    2 | text = \"Ж\\U0000001B[1m\"\n"
     "      |          ^~~~~~~~~~"},
    {"EscapedDelete", "[[line]]\ntext = \"ok\\u007F\"\n",
     "scene.toml:2:11: error: control character U+007F (delete)" + NotDrawn + "\n"
     "    2 | text = \"ok\\u007F\"\n"
     "      |           ^~~~~~"},
    {"EscapedC1Control", "[[line]]\ntext = \"a\\u009B\"\n",
     "scene.toml:2:10: error: control character U+009B" + NotDrawn + "\n"
     "    2 | text = \"a\\u009B\"\n"
     "      |          ^~~~~~"},
    // The first problem in the text is told, whichever it is.
    {"ControlBeforeACharacterWithoutCode", "[[line]]\ntext = \"\\b☺\"\n",
     "scene.toml:2:9: error: control character U+0008" + NotDrawn + "\n"
     "    2 | text = \"\\b☺\"\n"
     "      |         ^~"},
    {"ControlAfterACharacterWithoutCode", "[[line]]\ntext = \"☺\\t\"\n",
     "scene.toml:2:9: error: the character \"☺\" (U+263A) has no Windows-1251 code" Cp1251Hint "\n"
     "    2 | text = \"☺\\t\"\n"
     "      |         ^"},
    {"ControlInTheSecondLine", Line + "[[line]]\nx = 0\ny = 0\neffect = 1\ntext = \"Hi \\f\"\n",
     "scene.toml:10:12: error: control character U+000C" + NotDrawn + "\n"
     "   10 | text = \"Hi \\f\"\n"
     "      |            ^~"},
    {"NegativeTime", Line + "at = -0.5\n",
     "scene.toml:6:6: error: \"at\" is -0.5; a line's time cannot be negative\n"
     "    6 | at = -0.5\n"
     "      |      ^~~~"},
    {"InfiniteTime", Line + "at = inf\n",
     "scene.toml:6:6: error: \"at\" is inf; a line's time must be a finite number of seconds\n"
     "    6 | at = inf\n"
     "      |      ^~~"},
    {"TimeNotANumber", Line + "at = nan\n",
     "scene.toml:6:6: error: \"at\" is nan; a line's time must be a finite number of seconds\n"
     "    6 | at = nan\n"
     "      |      ^~~"},
    {"TimeAfterADay", Line + "at = 86401\n",
     "scene.toml:6:6: error: \"at\" is 86401; a line's time is at most 86400 seconds (a day)\n"
     "    6 | at = 86401\n"
     "      |      ^~~~~"},
    {"MisspeltCanvasKey", "widht = 320\n" + Line,
     "scene.toml:1:1: error: unknown key \"widht\"; did you mean \"width\"?\n"
     "    1 | widht = 320\n"
     "      | ^~~~~"},
    {"WidthBelowTheLeast", "width = 15\n" + Line,
     "scene.toml:1:9: error: \"width\" is 15; the canvas is 16 to 4096 pixels wide\n"
     "    1 | width = 15\n"
     "      |         ^~"},
    {"WidthAboveTheMost", "width = 4097\n" + Line,
     "scene.toml:1:9: error: \"width\" is 4097; the canvas is 16 to 4096 pixels wide\n"
     "    1 | width = 4097\n"
     "      |         ^~~~"},
    {"NegativeHeight", "height = -345\n" + Line,
     "scene.toml:1:10: error: \"height\" is -345; the canvas is 16 to 4096 pixels high\n"
     "    1 | height = -345\n"
     "      |          ^~~~"},
    // 2^32 + 345 would be 345 if it were cut to 32 bits.
    {"HeightBeyond32Bits", "height = 4294967641\n" + Line,
     "scene.toml:1:10: error: \"height\" is 4294967641; the canvas is 16 to 4096 pixels high\n"
     "    1 | height = 4294967641\n"
     "      |          ^~~~~~~~~~"},
    // One pixel row more than the largest square: 2^24 + 4096 pixels, refused at the side that is too long.
    {"CanvasOverTheMostPixels", "width = 4096\nheight = 4097\n" + Line,
     "scene.toml:2:10: error: \"height\" is 4097; the canvas is 16 to 4096 pixels high\n"
     "    2 | height = 4097\n"
     "      |          ^~~~"},
    {"WidthNotAnInteger", "width = 320.5\n" + Line,
     "scene.toml:1:9: error: \"width\" must be an integer number of pixels, not a floating-point number\n"
     "    1 | width = 320.5\n"
     "      |         ^~~~~"},
    {"HeightAsAString", "height = \"200\"\n" + Line,
     "scene.toml:1:10: error: \"height\" must be an integer number of pixels, not a string\n"
     "    1 | height = \"200\"\n"
     "      |          ^~~~~"},
    {"BackgroundWithoutItsHash", "background = \"204060\"\n" + Line,
     "scene.toml:1:14: error: \"background\" is \"204060\"; a background is \"#rrggbb\" (six hexadecimal "
     "digits) or \"transparent\"\n"
     "    1 | background = \"204060\"\n"
     "      |              ^~~~~~~~"},
    {"BackgroundOfFiveDigits", "background = \"#20406\"\n" + Line,
     "scene.toml:1:14: error: \"background\" is \"#20406\"; a background is \"#rrggbb\" (six hexadecimal "
     "digits) or \"transparent\"\n"
     "    1 | background = \"#20406\"\n"
     "      |              ^~~~~~~~"},
    {"BackgroundWithANonHexDigit", "background = \"#20406g\"\n" + Line,
     "scene.toml:1:14: error: \"background\" is \"#20406g\"; a background is \"#rrggbb\" (six "
     "hexadecimal digits) or \"transparent\"\n"
     "    1 | background = \"#20406g\"\n"
     "      |              ^~~~~~~~~"},
    // from_chars would take a sign; a colour has none.
    {"BackgroundWithASign", "background = \"#-20406\"\n" + Line,
     "scene.toml:1:14: error: \"background\" is \"#-20406\"; a background is \"#rrggbb\" (six "
     "hexadecimal digits) or \"transparent\"\n"
     "    1 | background = \"#-20406\"\n"
     "      |              ^~~~~~~~~"},
    {"BackgroundByName", "background = \"blue\"\n" + Line,
     "scene.toml:1:14: error: \"background\" is \"blue\"; a background is \"#rrggbb\" (six hexadecimal "
     "digits) or \"transparent\"\n"
     "    1 | background = \"blue\"\n"
     "      |              ^~~~~~"},
    {"BackgroundAsANumber", "background = 0x204060\n" + Line,
     "scene.toml:1:14: error: \"background\" must be a string, \"#rrggbb\" (six hexadecimal digits) or "
     "\"transparent\", not an integer\n"
     "    1 | background = 0x204060\n"
     "      |              ^~~~~~~~"},
    {"EmptyFile", "", "scene.toml: error: the scene has no lines; add a [[line]] table"},
    {"OnlyAFont", "font = \"Font.bmp\"\n", "scene.toml: error: the scene has no lines; add a [[line]] table"},
    {"EmptyArrayOfLines", "line = []\n",
     "scene.toml:1:8: error: the scene has no lines; \"line\" is empty\n"
     "    1 | line = []\n"
     "      |        ^~"},
    // The keys of time: a line's hold and until, an effect's duration and ease, the show's length.
    {"NegativeHold", Line + "hold = -1\n",
     "scene.toml:6:8: error: \"hold\" is -1; a hold is 0 or more seconds, or inf for as long as the show runs\n"
     "    6 | hold = -1\n"
     "      |        ^~"},
    {"HoldNotANumber", Line + "hold = nan\n",
     "scene.toml:6:8: error: \"hold\" is nan; a hold is 0 or more seconds, or inf for as long as the show runs\n"
     "    6 | hold = nan\n"
     "      |        ^~~"},
    {"HoldOfMinusInfinity", Line + "hold = -inf\n",
     "scene.toml:6:8: error: \"hold\" is -inf; a hold is 0 or more seconds, or inf for as long as the show runs\n"
     "    6 | hold = -inf\n"
     "      |        ^~~~"},
    {"HoldAsText", Line + "hold = '2s'\n",
     "scene.toml:6:8: error: \"hold\" must be a number of seconds, not a string\n"
     "    6 | hold = '2s'\n"
     "      |        ^~~~"},
    {"HoldWithUntil", Line + "until = 3\nhold = 1\n",
     "scene.toml:7:8: error: \"hold\" and \"until\" both say how long the line stays; give one of them\n"
     "    7 | hold = 1\n"
     "      |        ^"},
    {"UntilBeyondADay", Line + "until = 86400.5\n",
     "scene.toml:6:9: error: \"until\" is 86400.5; a time from the show's start is 0 to 86400 seconds (a day)\n"
     "    6 | until = 86400.5\n"
     "      |         ^~~~~~~"},
    {"NegativeUntil", Line + "until = -0.5\n",
     "scene.toml:6:9: error: \"until\" is -0.5; a time from the show's start is 0 to 86400 seconds (a day)\n"
     "    6 | until = -0.5\n"
     "      |         ^~~~"},
    {"LengthBeyondADay", "length = inf\n" + Line,
     "scene.toml:1:10: error: \"length\" is inf; a show's length is 0 to 86400 seconds (a day)\n"
     "    1 | length = inf\n"
     "      |          ^~~"},
    {"NegativeLength", "length = -3\n" + Line,
     "scene.toml:1:10: error: \"length\" is -3; a show's length is 0 to 86400 seconds (a day)\n"
     "    1 | length = -3\n"
     "      |          ^~"},
    {"ZeroDuration", Line + "then = { name = 'fade out', duration = 0 }\n",
     "scene.toml:6:40: error: \"duration\" is 0; an effect's duration is above 0 and at most 86400 seconds (a "
     "day)\n"
     "    6 | then = { name = 'fade out', duration = 0 }\n"
     "      |                                        ^"},
    {"DurationOverADay", "[[line]]\nx = 16\ny = 0\ntext = 'Hi'\neffect = { name = 'drop in', duration = 1e6 }\n",
     "scene.toml:5:41: error: \"duration\" is 1e+06; an effect's duration is above 0 and at most 86400 seconds "
     "(a day)\n"
     "    5 | effect = { name = 'drop in', duration = 1e6 }\n"
     "      |                                         ^~~"},
    {"UnknownEaseNearAKnownOne", Line + "then = { name = 'fade out', duration = 1, ease = 'ease-inn' }\n",
     "scene.toml:6:50: error: unknown ease \"ease-inn\"; did you mean \"ease-in\"?\n"
     "    6 | then = { name = 'fade out', duration = 1, ease = 'ease-inn' }\n"
     "      |                                                  ^~~~~~~~~~"},
    {"UnknownEaseNearNone", Line + "then = { name = 'fade out', ease = 'bounce' }\n",
     "scene.toml:6:36: error: unknown ease \"bounce\"; the eases are \"linear\", \"ease-in\", \"ease-out\" and "
     "\"ease-in-out\"\n"
     "    6 | then = { name = 'fade out', ease = 'bounce' }\n"
     "      |                                    ^~~~~~~~"},
    {"UnknownKeyOfAnEffect", Line + "then = { name = 'fade out', durration = 1 }\n",
     "scene.toml:6:29: error: unknown key \"durration\" in an effect; did you mean \"duration\"?\n"
     "    6 | then = { name = 'fade out', durration = 1 }\n"
     "      |                             ^~~~~~~~~"},
    {"EffectWithoutAName", Line + "then = { duration = 1 }\n",
     "scene.toml:6:8: error: missing key \"name\" in this effect, as in { name = \"fade in\", duration = 1 }\n"
     "    6 | then = { duration = 1 }\n"
     "      |        ^~~~~~~~~~~~~~~~"},
    {"UnknownEffectInATable", Line + "then = { name = 'fade ot', duration = 1 }\n",
     "scene.toml:6:17: error: unknown effect \"fade ot\"; did you mean \"fade out\"?\n"
     "    6 | then = { name = 'fade ot', duration = 1 }\n"
     "      |                 ^~~~~~~~~"},
    // toml++ nests the tables of a dotted key by recursion; so deep a key would overflow the stack.
    {"DeeplyDottedKey", "a" + Repeat(".a", 300) + " = 1\n",
     "scene.toml:1:514: error: more than 256 dots outside strings on one line; keys nested this deep are "
     "refused\n"
     "    1 | ..." + Repeat(".a", 98) + " = 1\n"
     "      | " + std::string(111, ' ') + "^"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Scenes, BadScene, testing::ValuesIn(BadScenes),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Dots in texts and comments do not count towards the limit of dotted keys.
TEST(SceneReader, ManyDotsInATextOrACommentAreNoKeys) {
    TScratchDir Scratch;
    // The scene is meant to be read in full, so its default font has to load. With letters of 2 ×
    // 2 pixels the long text also stays far below the limit on a line's pixels.
    WriteTestStrip(2, 2);
    // 1000 is well above the 256 dots allowed outside strings on one line, so counting the dots of
    // either the comment or the text would refuse the scene.
    const std::string Dots(1000, '.');
    // The escaped quote between the two runs of dots is the hard part. A scanner that took it for
    // the end of the string would count the second run as dots outside strings and refuse the
    // line.
    WriteText("scene.toml",
              "[[line]] # " + Dots + "\nx = 0\ny = 0\ntext = \"" + Dots + "\\\"" + Dots + "\"\neffect = 1\n");
    // The escape \" becomes one character, so the text holds 1000 + 1 + 1000 = 2001. at(0) throws
    // if no line was read, where [0] would be undefined behaviour.
    EXPECT_EQ(ReadScene("scene.toml").Lines.at(0).Text.size(), 2001u);
}

TEST(SceneReader, RefusesFilesItCannotReadAndSaysWhy) {
    TScratchDir Scratch;
    // With a good default font in place, the refusals below can come from nothing but the scene
    // files themselves.
    WriteTestStrip(2, 2);
    std::filesystem::create_directory("folder.toml");
    // ASSERT stops the test if the FIFO cannot be made; otherwise the check on it would fail with
    // a misleading message about a file that does not exist. Opening a FIFO for reading normally
    // blocks until a writer appears, and there is none here, so a reader that opened it like a
    // plain file would hang the test.
    ASSERT_EQ(mkfifo("fifo.toml", 0600), 0);
    // The 56 bytes of Line, the "# ", the dots and the line feed come to 59 bytes more than
    // MaxSceneFileSize. The excess is a comment, so the scene is valid TOML and its size is the
    // one reason to refuse it.
    WriteText("large.toml", Line + "# " + std::string(MaxSceneFileSize, '.') + "\n");
    // These messages carry the file's name but no line, column or caret, because no text has been
    // read that they could point into.
    EXPECT_EQ(Refusal("none.toml"), "none.toml: error: cannot read the scene: no such file");
    EXPECT_EQ(Refusal("folder.toml"), "folder.toml: error: cannot read the scene: it is a directory");
    EXPECT_EQ(Refusal("fifo.toml"),
              "fifo.toml: error: cannot read the scene: it is a FIFO, not a regular file");
    EXPECT_EQ(Refusal("large.toml"),
              "large.toml: error: cannot read the scene: it holds more than 1048576 bytes");
}

// The font is loaded on a scratch device when the scene is read; the message is the loader's own.
TEST(SceneReader, RefusesAFontThatDoesNotLoadWhereverItIsNamed) {
    TScratchDir Scratch;
    std::filesystem::create_directory("show");
    // The name in the scene is relative to the scene's folder: "fonts/none.bmp" in show/named.toml
    // is looked for as "show/fonts/none.bmp". The place and the caret still refer to the value as
    // written, quotes included, at column 8.
    WriteText("show/named.toml", "font = \"fonts/none.bmp\"\n" + Line);
    EXPECT_EQ(Refusal("show/named.toml"),
              "show/named.toml:1:8: error: " + LoaderMessage("show/fonts/none.bmp") +
                  "\n"
                  "    1 | font = \"fonts/none.bmp\"\n"
                  "      |        ^~~~~~~~~~~~~~~~");
    // A font that is no plain file is refused at once, not waited on.
    MakeFifo("show/fifo.bmp");
    // The strip is now a FIFO without a writer. A loader that simply opened it would wait, so this
    // case hanging, not just failing, is a sign that the check of the file's kind has been lost or
    // comes too late.
    WriteText("show/fifo.toml", "font = \"fifo.bmp\"\n" + Line);
    // rfind with position 0 can match nowhere but at the start, so a result of 0 means the message
    // begins with this text. The source line and caret that follow are left unchecked here.
    EXPECT_EQ(Refusal("show/fifo.toml")
                  .rfind("show/fifo.toml:1:8: error: Cannot load \"show/fifo.bmp\": it is a FIFO, "
                         "not a regular file\n",
                         0),
              0u);
    // No font named: Font.bmp in the working directory, for the whole file.
    WriteText("show/default.toml", Line);
    // An empty file exists but is no glyph strip, so the default font is found and then fails to
    // load.
    WriteFile("Font.bmp", {});
    // No key names this font, so the message has the scene's name without a line or column. The
    // path is "Font.bmp" and not "show/Font.bmp": the default is taken from the working directory,
    // whereas a font the scene names is taken from the scene's folder.
    EXPECT_EQ(Refusal("show/default.toml"), "show/default.toml: error: " + LoaderMessage("Font.bmp"));
    // A font given in the scene's place belongs to no scene: the program's name starts the message.
    EXPECT_EQ(Refusal("show/default.toml", "other.bmp"),
              std::string(program_invocation_short_name) + ": error: " + LoaderMessage("other.bmp"));
}

TEST(SceneReader, TakesTheFontBesideTheSceneOrTheOneGivenInItsPlace) {
    TScratchDir Scratch;
    std::filesystem::create_directories("show/fonts");
    WriteTestStrip(2, 2);
    // WriteTestStrip writes to Font.bmp, so a strip of another name is made by renaming. The move
    // also leaves no Font.bmp behind, so the next read cannot succeed by falling back on the
    // default.
    std::filesystem::rename("Font.bmp", "show/fonts/Small.bmp");
    WriteText("show/scene.toml", "font = \"fonts/Small.bmp\"\n" + Line);
    // Scene.Font holds the path already joined with the scene's folder, ready to open from the
    // working directory, and not the text of the key.
    EXPECT_EQ(ReadScene("show/scene.toml").Font, "show/fonts/Small.bmp");

    WriteText("show/broken.toml", "font = \"fonts/none.bmp\"\n" + Line);
    // A font given by the caller is relative to the working directory and is not joined with
    // "show". The scene's own font does not exist, so this read would throw if it were loaded as
    // well.
    EXPECT_EQ(ReadScene("show/broken.toml", "show/fonts/Small.bmp").Font, "show/fonts/Small.bmp")
        << "the scene's own font is not loaded when another is given";

    WriteText("show/default.toml", Line);
    // The earlier rename took the strip away, so a new one is needed before the default can load.
    WriteTestStrip(2, 2);
    EXPECT_EQ(ReadScene("show/default.toml").Font, "Font.bmp")
        << "the working directory's, as without a scene";
}

TEST(SceneReader, UseFontKeepsTheSceneWhenTheFontDoesNotLoad) {
    TScratchDir Scratch;
    // No strip has been written yet, so the built-in scene has to be readable without loading its
    // font.
    TScene Scene = ReadBuiltInScene();
    // UseFont has to load the new font before it changes the scene. If it stored the name first,
    // the check after this one would find "none.bmp" and the caller would be left with a scene
    // that cannot be drawn.
    EXPECT_THROW(UseFont(Scene, "none.bmp"), ESceneError);
    EXPECT_EQ(Scene.Font, "Font.bmp");
    WriteTestStrip(2, 2);
    std::filesystem::rename("Font.bmp", "Small.bmp");
    // The same scene object is used again after the failed call, which shows that the failure left
    // it usable and that a font that loads does replace the old one.
    UseFont(Scene, "Small.bmp");
    EXPECT_EQ(Scene.Font, "Small.bmp");
}

// A line's own surface holds its text at the font's letter size. With letters of 64 × 64 pixels, 4,096
// letters take the most pixels a line may take; one letter more is refused at its text, whichever font it
// would be drawn with.
TEST(SceneReader, RefusesATextWhoseSurfaceWouldTakeTooManyPixelsWithItsFont) {
    TScratchDir Scratch;
    // The order of these three steps matters, because both strips are written under the name
    // Font.bmp. The 64 × 64 strip is moved away to Big.bmp first, and the 2 × 2 one then becomes
    // the default.
    WriteTestStrip(64, 64);
    std::filesystem::rename("Font.bmp", "Big.bmp");
    WriteTestStrip(2, 2);
    // Line comes first so that the long text belongs to the second line, which tells its number
    // apart from a default of 1. Line takes rows 1 to 5, so the text is on row 10, or on row 11
    // when a font key is put on top; its value starts at column 8.
    const auto SceneOf = [](int Letters) {
        return Line + "[[line]]\nx = 0\ny = 0\neffect = 1\ntext = '" + std::string(Letters, 'a') + "'\n";
    };
    // A letter of 64 × 64 takes 4096 pixels, so 4096 letters take 16777216, exactly the limit, and
    // 4097 take 16781312. The text starts with "error: " because the last check below cuts it at
    // that point.
    const std::string Cause =
        "error: the text has 4097 letters; with letters of 64 × 64 pixels its line would take 16781312 "
        "pixels, more than the 16777216 a line may take (at most 4096 letters with this font)";
    // Keeps the text before the first line feed, which leaves out the excerpt of the very long
    // source line. If there is no line feed, find returns npos and substr returns the whole
    // message.
    const auto Summary = [](const std::string& Message) { return Message.substr(0, Message.find('\n')); };

    WriteText("big.toml", "font = 'Big.bmp'\n" + SceneOf(4096));
    // The limit itself is allowed. Together with the refusal at 4097 below, this catches a
    // comparison that is off by one.
    EXPECT_EQ(ReadScene("big.toml").Lines.at(1).Text.size(), 4096u);
    WriteText("big.toml", "font = 'Big.bmp'\n" + SceneOf(4097));
    EXPECT_EQ(Summary(Refusal("big.toml")), "big.toml:11:8: " + Cause);

    WriteText("small.toml", SceneOf(4097));
    // The same 4097 letters take 4097 * 4 = 16388 pixels with the small strip, so the limit is on
    // pixels and depends on the font, not on the number of letters.
    EXPECT_EQ(ReadScene("small.toml").Lines.at(1).Text.size(), 4097u) << "2 × 2 letters";
    // The size is checked with the font given, not with the scene's default, which would have let
    // this text pass. The cause is still reported at the text, although it is the caller's font
    // that makes it too large.
    EXPECT_EQ(Summary(Refusal("small.toml", "Big.bmp")), "small.toml:10:8: " + Cause) << "a font given";
    TScene Scene = ReadScene("small.toml");
    try {
        // The scene has already been read, and the new font makes one of its texts too large.
        // UseFont therefore has to check the lines as well as load the strip.
        UseFont(Scene, "Big.bmp");
        ADD_FAILURE() << "the font must be refused";
    } catch (const ESceneError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "small.toml: " + Cause.substr(0, 7) + "line 2: " + Cause.substr(7));
    }
    // The refusal came after Big.bmp had loaded, so this checks that the font is not stored until
    // the lines have passed too.
    EXPECT_EQ(Scene.Font, "Font.bmp");
}

// The café scene the guides show, with the shipped strip beside it in the tree: five timed lines, one for
// the button.
TEST(SceneReader, ReadsTheExampleSceneOfTheReadme) {
    const TScene Scene = ReadScene(KELVRA_EXAMPLE_SCENE);
    // ASSERT, because the checks below index the vector and would read past its end if there were
    // fewer lines.
    ASSERT_EQ(Scene.Lines.size(), 6u);
    // At is optional, and a time of 0 is not the same as no time: the first line starts with the
    // show, while the last has no value and waits for the button.
    EXPECT_EQ(Scene.Lines[0].At, 0.0);
    EXPECT_EQ(Scene.Lines[5].At, std::nullopt);
}

// The banner scene of the guides, on a canvas of its own.
TEST(SceneReader, ReadsTheBannerSceneOfTheReadme) {
    std::ifstream File(KELVRA_BANNER_SCENE, std::ios::binary);
    // istreambuf_iterator copies every byte, spaces and line feeds included, where the formatted
    // >> would skip them. The extra parentheses round the first argument are needed: without them
    // the statement would declare a function named Text.
    const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    // The name and the text are passed separately, the name being what messages start with.
    const TScene Scene = ReadSceneText(KELVRA_BANNER_SCENE, Text);
    EXPECT_EQ(Scene.Width, 480);
    EXPECT_EQ(Scene.Height, 96);
    // The colour is stored as 0xRRGGBB with red in the highest byte, so the digits are in the same
    // order as in the "#rrggbb" of the scene.
    EXPECT_EQ(Scene.Background, 0x1C2E4Au);
    EXPECT_EQ(Scene.Lines.size(), 2u);
}

// Every scene of the guides loads where it lies, its font and all, from a working folder without
// Font.bmp, as the guides run them from the top of the tree: one in the shipped strip names it.
TEST(SceneReader, LoadsEveryExampleSceneFromAnyFolder) {
    // The scratch directory is never written to in this test, so a scene that relied on Font.bmp
    // in the working directory would fail here.
    const TScratchDir Scratch;
    int Scenes = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(KELVRA_EXAMPLE_SCENES)) {
        // The iterator gives the folder's entries in no set order and does not descend into
        // subfolders. Other files, such as strips lying beside the scenes, are passed over.
        if (Entry.path().extension() != ".toml") continue;
        ++Scenes;
        // The try is inside the loop so that one scene that is refused is reported with its
        // message and the rest are still read.
        try {
            ReadScene(Entry.path().string());
        } catch (const ESceneError& Error) {
            ADD_FAILURE() << Error.what();
        }
    }
    // Without this count the test would pass if the folder held no scenes, since the loop would
    // have checked nothing.
    EXPECT_GT(Scenes, 0) << "no scenes in " << KELVRA_EXAMPLE_SCENES;
}

// A line whose letters lie wholly or partly outside the drawing area once its effects have ended is
// played, with a warning at its x or y. Every effect ends with the line at its x and y, so that is where it
// is judged, with the font's letters of 16 × 32: "Hi" takes 32 × 32 pixels.
struct TOutsideScene {
    const char* Name;
    // One or more blocks from Placed. They follow Line, which takes rows 1 to 5, so the first
    // block has its x on row 7 and its y on row 8; a block is 6 rows long, which puts the second
    // one's x on row 13. The places in the expected warnings depend on this layout.
    std::string Lines;                 // after a first line inside the area
    std::vector<std::string> Warnings; // all of each
};

std::ostream& operator<<(std::ostream& Out, const TOutsideScene& Case) { return Out << Case.Name; }

class OutsideLine : public testing::TestWithParam<TOutsideScene> {
protected:
    TScratchDir Scratch;
};

TEST_P(OutsideLine, IsPlayedWithAWarningAtItsPlace) {
    // The expected ranges are worked out for this letter size: "Hi" is 2 * 16 = 32 pixels wide and
    // 32 high, so a line at x covers x to x + 31.
    WriteTestStrip(16, 32);
    WriteText("scene.toml", Line + GetParam().Lines);
    const TScene Scene = ReadScene("scene.toml");
    // The scene is still returned with the line in it, so a warning does not drop or move
    // anything.
    EXPECT_EQ(Scene.Lines.at(1).Text, "Hi") << "read, not refused";
    // The vectors are compared whole, so an extra warning, a missing one or another order fails
    // the case. The first line, at 16, 0, is inside the area and must add none.
    EXPECT_EQ(Scene.Warnings, GetParam().Warnings);
}

// The second line of each scene, at X and Y, with Effect and then Then.
std::string Placed(const std::string& X, const std::string& Y, const std::string& Effect = "typewriter",
                   const std::string& Then = "0") {
    // X and Y are strings so that a row can write any number as it should appear in the file.
    // Effect is put in quotes here but Then is not, so Then can be a code such as 0 or a name that
    // brings its own quotes, such as "'random hide'".
    return "[[line]]\nx = " + X + "\ny = " + Y + "\ntext = 'Hi'\neffect = '" + Effect + "'\nthen = " + Then +
           "\n";
}

// For a line without a single pixel in the area. At x = -32 it covers -32 to -1 and is wholly
// outside, while at -31 it covers -31 to 0 and merely runs past the edge. The ranges in the
// messages include both ends. At x = 2147483647 the range ends at 2147483678, which does not fit
// in 32 bits, so the reader has to add in a wider type.
const std::string Outside = "warning: the line ends wholly outside the 673 × 345 drawing area, at ";
const std::string EveryEffectEndsThere = ": every effect ends with its line at its x and y";
// For a line partly inside. On the default canvas the columns are 0 to 672 and the rows 0 to 344,
// so x = 641 still fits, ending at 641 + 31 = 672, whereas x = 672 leaves one column inside and
// ends at 703. In the same way y = 313 ends on row 344 and fits.
std::string PastEdge(const std::string& Edge) {
    return "warning: the line runs past the " + Edge + " edge of the 673 × 345 drawing area, at ";
}

// clang-format off
const TOutsideScene OutsideScenes[] = {
    {"Inside", Placed("16", "40"), {}},
    {"RightEdgeInside", Placed("641", "40"), {}},
    {"LastColumnInside", Placed("672", "40"),
     {"scene.toml:7:5: " + PastEdge("right") + "x 672 to 703 and y 40 to 71" + EveryEffectEndsThere + "\n"
      "    7 | x = 672\n"
      "      |     ^~~"}},
    {"RightOfTheArea", Placed("673", "40"),
     {"scene.toml:7:5: " + Outside + "x 673 to 704 and y 40 to 71" + EveryEffectEndsThere + "\n"
      "    7 | x = 673\n"
      "      |     ^~~"}},
    {"LeftEdgeInside", Placed("0", "40"), {}},
    {"OnePixelInFromTheLeft", Placed("-31", "40"),
     {"scene.toml:7:5: " + PastEdge("left") + "x -31 to 0 and y 40 to 71" + EveryEffectEndsThere + "\n"
      "    7 | x = -31\n"
      "      |     ^~~"}},
    {"LeftOfTheArea", Placed("-32", "40"),
     {"scene.toml:7:5: " + Outside + "x -32 to -1 and y 40 to 71" + EveryEffectEndsThere + "\n"
      "    7 | x = -32\n"
      "      |     ^~~"}},
    {"BottomEdgeInside", Placed("16", "313"), {}},
    {"LastRowInside", Placed("16", "344"),
     {"scene.toml:8:5: " + PastEdge("bottom") + "x 16 to 47 and y 344 to 375" + EveryEffectEndsThere + "\n"
      "    8 | y = 344\n"
      "      |     ^~~"}},
    {"BelowTheArea", Placed("16", "345"),
     {"scene.toml:8:5: " + Outside + "x 16 to 47 and y 345 to 376" + EveryEffectEndsThere + "\n"
      "    8 | y = 345\n"
      "      |     ^~~"}},
    {"OnePixelInFromAbove", Placed("16", "-31"),
     {"scene.toml:8:5: " + PastEdge("top") + "x 16 to 47 and y -31 to 0" + EveryEffectEndsThere + "\n"
      "    8 | y = -31\n"
      "      |     ^~~"}},
    {"AboveTheArea", Placed("16", "-32"),
     {"scene.toml:8:5: " + Outside + "x 16 to 47 and y -32 to -1" + EveryEffectEndsThere + "\n"
      "    8 | y = -32\n"
      "      |     ^~~"}},
    // A drop-in starts above the area whatever its y: only where it ends counts, and that is its y.
    {"DropInEndingInside", Placed("16", "0", "drop in"), {}},
    {"DropInEndingAbove", Placed("16", "-40", "drop in", "'random hide'"),
     {"scene.toml:8:5: " + Outside + "x 16 to 47 and y -40 to -9" + EveryEffectEndsThere + "\n"
      "    8 | y = -40\n"
      "      |     ^~~"}},
    {"RiseInEndingBelow", Placed("16", "400", "rise in"),
     {"scene.toml:8:5: " + Outside + "x 16 to 47 and y 400 to 431" + EveryEffectEndsThere + "\n"
      "    8 | y = 400\n"
      "      |     ^~~"}},
    // One that ends with its letters gone is judged where they stood.
    {"FadeOutOutside", Placed("700", "40", "fade in", "'fade out'"),
     {"scene.toml:7:5: " + Outside + "x 700 to 731 and y 40 to 71" + EveryEffectEndsThere + "\n"
      "    7 | x = 700\n"
      "      |     ^~~"}},
    {"ShrinkAwayInside", Placed("16", "40", "grow in", "'shrink away'"), {}},
    // Outside on both axes: the warning points at x.
    {"FarOffAtThe32BitExtremes", Placed("2147483647", "-2147483648"),
     {"scene.toml:7:5: " + Outside + "x 2147483647 to 2147483678 and y -2147483648 to -2147483617" +
      EveryEffectEndsThere + "\n"
      "    7 | x = 2147483647\n"
      "      |     ^~~~~~~~~~"}},
    {"EachLineOutsideInFileOrder", Placed("16", "345") + Placed("-40", "0"),
     {"scene.toml:8:5: " + Outside + "x 16 to 47 and y 345 to 376" + EveryEffectEndsThere + "\n"
      "    8 | y = 345\n"
      "      |     ^~~",
      "scene.toml:13:5: " + Outside + "x -40 to -9 and y 0 to 31" + EveryEffectEndsThere + "\n"
      "   13 | x = -40\n"
      "      |     ^~~"}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Scenes, OutsideLine, testing::ValuesIn(OutsideScenes),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The letters measured are those of the font the scene is played with, its own or one given in its place.
TEST(SceneReader, WarnsOfALineOutsideWithTheLettersOfTheFontInUse) {
    TScratchDir Scratch;
    WriteTestStrip(2, 2);
    // Both strips are first written as Font.bmp, so the small one has to be moved before the large
    // one is written, or it would be overwritten.
    std::filesystem::rename("Font.bmp", "Small.bmp");
    WriteTestStrip(16, 32);
    // x = -20 is chosen to give a different result with each strip: 16-pixel letters cover -20 to
    // 11 and reach into the area, 2-pixel letters cover -20 to -17 and do not.
    WriteText("scene.toml", Line + Placed("-20", "40"));
    const std::vector<std::string> Past = ReadScene("scene.toml").Warnings;
    // The size is asserted first because the next check reads Past[0].
    ASSERT_EQ(Past.size(), 1u);
    EXPECT_EQ(Past[0].substr(0, Past[0].find('\n')),
              "scene.toml:7:5: " + PastEdge("left") + "x -20 to 11 and y 40 to 71" + EveryEffectEndsThere)
        << "16-pixel letters reach into the area";
    // The same file is read again with another font. The warning changes from past the edge to
    // wholly outside, which shows that the measuring uses the font given and not the scene's
    // default.
    const std::vector<std::string> Warnings = ReadScene("scene.toml", "Small.bmp").Warnings;
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_EQ(Warnings[0].substr(0, Warnings[0].find('\n')),
              "scene.toml:7:5: " + Outside + "x -20 to -17 and y 40 to 41" + EveryEffectEndsThere);
}

// The area a line is judged against is the scene's canvas.
TEST(SceneReader, WarnsOfALineOutsideTheScenesCanvas) {
    TScratchDir Scratch;
    WriteTestStrip(16, 32);
    // On the default 673 × 345 canvas the results would be reversed: the line at x = 700 would be
    // outside and the one at y = 100 inside. Here 700 to 731 fits in a width of 800, and row 100
    // is the first one below a height of 100. The two canvas keys move everything down by two
    // rows, so the second block's y is on row 16.
    WriteText("scene.toml", "width = 800\nheight = 100\n" + Line + Placed("700", "40") + Placed("16", "100"));
    const std::vector<std::string> Warnings = ReadScene("scene.toml").Warnings;
    ASSERT_EQ(Warnings.size(), 1u) << "x 700 is on a canvas 800 wide";
    EXPECT_EQ(Warnings[0],
              "scene.toml:16:5: warning: the line ends wholly outside the 800 × 100 drawing area, at "
              "x 16 to 47 and y 100 to 131" +
                  EveryEffectEndsThere +
                  "\n"
                  "   16 | y = 100\n"
                  "      |     ^~~");
}

TEST(SceneReader, TheSummaryIsTheMessagesFirstLine) {
    TScratchDir Scratch;
    // No strip is written, so the expected message also shows that the wrong type of x is reported
    // before a font is looked for.
    WriteText("scene.toml", "[[line]]\nx = 'a'\n");
    try {
        ReadScene("scene.toml");
        // FAIL() can be used here, unlike in Refusal, because a test body returns void.
        FAIL() << "the scene must be refused";
    } catch (const ESceneError& Error) {
        // The full message goes on with the source line and the caret; Summary() has to stop
        // before the first line feed and leave out the feed itself.
        EXPECT_EQ(Error.Summary(), "scene.toml:2:5: error: \"x\" must be an integer, not a string");
    }
}

// A good scene, and what the engine holds once its lines are added: place, text, effect and successor.
struct TEngineLine {
    // 32 bits wide, so that the extreme values a scene may give, -2147483648 and 2147483647, can
    // be expected unchanged.
    int32_t X, Y;
    std::string Text; // Windows-1251
    // Codes, even where the scene gives a name: 'drop in' is expected as 6 and 'fade out' as 11. A
    // NextEffect of 0 means no successor, whether the key is left out or written as 0.
    uint8_t Effect, NextEffect;
};

struct TGoodScene {
    const char* Name;
    std::string Text;
    // In the order of the file. The two lists of start frames below need an entry for each of
    // these lines, since the test reads them with the same index.
    std::vector<TEngineLine> Lines;
    // The frame before which the player adds each line, at 60 and at 50 frames a second; 0 for a line
    // without a time, which a button adds.
    std::vector<int64_t> StartsAt60, StartsAt50;
};

std::ostream& operator<<(std::ostream& Out, const TGoodScene& Case) { return Out << Case.Name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a testing::Test base of
// its own, and TLinesFixture already has to supply one for TEST_P to accept the class.
class GoodScene : public TLinesFixture, public testing::WithParamInterface<TGoodScene> {};

TEST_P(GoodScene, GivesTheEngineItsLines) {
    WriteText("scene.toml", GetParam().Text);
    const TScene Scene = ReadScene("scene.toml");
    // Every line is added at once, timed or not, because this part checks what the engine holds;
    // the times are checked through the players further down.
    for (const TSceneLine& Line : Scene.Lines) AddSceneLine(*Lines, Line);
    const std::vector<TEngineLine>& Expected = GetParam().Lines;
    // ASSERT, because the loop indexes FList by the expected lines.
    ASSERT_EQ(Lines->FList.size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I) {
        const TKelvra& Effect = *Lines->FList[I];
        EXPECT_EQ(Effect.FX, Expected[I].X) << "line " << I;
        EXPECT_EQ(Effect.FY, Expected[I].Y) << "line " << I;
        EXPECT_EQ(Effect.FText, Expected[I].Text) << "line " << I;
        EXPECT_EQ(Effect.FEffect, Expected[I].Effect) << "line " << I;
        EXPECT_EQ(Effect.FNextEffect, Expected[I].NextEffect) << "line " << I;
    }
    // Two rates show that the frames are worked out from the seconds and not fixed for one rate.
    // At 0.125 seconds, 60 frames a second give floor(7.5 + 0.5) + 1 = 9 and 50 give floor(6.25 +
    // 0.5) + 1 = 7.
    const TScenePlayer At60(Scene, 60), At50(Scene, 50);
    for (size_t I = 0; I < Expected.size(); ++I) {
        // Frames of timed lines count from 1, so even a time of 0.008 seconds, which rounds to 0,
        // gives frame 1 and is told apart from the 0 of a line without a time. at() throws if a
        // row has too few start frames.
        EXPECT_EQ(At60.StartFrame(I), GetParam().StartsAt60.at(I)) << "line " << I;
        EXPECT_EQ(At50.StartFrame(I), GetParam().StartsAt50.at(I)) << "line " << I;
    }
}

// clang-format off
const TGoodScene GoodScenes[] = {
    {"NamesAndCodes",
     "[[line]]\nx = 16\ny = 0\ntext = 'Hi'\neffect = 'drop in'\nthen = 12\n"
     "[[line]]\nx = 352\ny = 160\ntext = 'mail'\neffect = 2\nthen = 'fade out'\n",
     {{16, 0, "Hi", 6, 12}, {352, 160, "mail", 2, 11}}, {0, 0}, {0, 0}},
    {"EveryName",
     [] {
         // This lambda is called on the spot to build the scene's text, one line for each effect
         // name.
         std::string Text;
         // The order has to match the expected lines of this row, whose codes run 1, 2 and then 4
         // to 12. No effect has code 3, so the position in the list is not the code.
         for (const char* Name : {"typewriter", "fade in", "grow in", "shrink in", "drop in", "rise in",
                                  "random reveal", "shrink away", "grow away", "fade out", "random hide"})
             Text += std::string("[[line]]\nx = 0\ny = 0\ntext = 'a'\neffect = '") + Name + "'\n";
         return Text;
     }(),
     {{0, 0, "a", 1, 0}, {0, 0, "a", 2, 0}, {0, 0, "a", 4, 0}, {0, 0, "a", 5, 0}, {0, 0, "a", 6, 0},
      {0, 0, "a", 7, 0}, {0, 0, "a", 8, 0}, {0, 0, "a", 9, 0}, {0, 0, "a", 10, 0}, {0, 0, "a", 11, 0},
      {0, 0, "a", 12, 0}},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"NoSuccessorLeftOutOrZero",
     "[[line]]\nx = 1\ny = 2\ntext = 'a'\neffect = 1\n[[line]]\nx = 3\ny = 4\ntext = 'b'\neffect = 1\nthen = 0\n",
     {{1, 2, "a", 1, 0}, {3, 4, "b", 1, 0}}, {0, 0}, {0, 0}},
    {"ThirtyTwoBitExtremes",
     "[[line]]\nx = -2147483648\ny = 2147483647\ntext = 'a'\neffect = 8\n",
     {{INT32_MIN, INT32_MAX, "a", 8, 0}}, {0}, {0}},
    {"InlineTablesAnyKeyOrderComments",
     "# a show\nline = [\n  {effect = 'grow away', text = 'b', y = -5, x = -7}, # second\n"
     "  {then = 'random hide', at = 2, effect = 'rise in', text = 'c', y = 9, x = 8},\n]\n",
     {{-7, -5, "b", 10, 0}, {8, 9, "c", 7, 12}}, {0, 121}, {0, 101}},
    {"TextsInWindows1251",
     "[[line]]\nx = 0\ny = 0\ntext = \"Ж\\\"я ё\\u2116\"\neffect = 1\n"
     "[[line]]\nx = 0\ny = 0\ntext = '''\nДа\\n'''\neffect = 1\n",
     {{0, 0, "\xC6\"\xFF \xB8\xB9", 1, 0}, {0, 0, "\xC4\xE0\\n", 1, 0}}, {0, 0}, {0, 0}},
    {"CrLfLineEnds",
     "[[line]]\r\nx = 5\r\ny = 6\r\ntext = 'a'\r\neffect = 'typewriter'\r\n",
     {{5, 6, "a", 1, 0}}, {0}, {0}},
    // A time T starts its line before frame floor(T * rate + 0.5) + 1: half a frame rounds up.
    {"Times",
     "[[line]]\nx = 0\ny = 0\ntext = 'a'\neffect = 1\nat = 0.5\n"
     "[[line]]\nx = 0\ny = 0\ntext = 'b'\neffect = 1\nat = 0.125\n"
     "[[line]]\nx = 0\ny = 0\ntext = 'c'\neffect = 1\nat = 0.375\n"
     "[[line]]\nx = 0\ny = 0\ntext = 'd'\neffect = 1\nat = 0.008\n"
     "[[line]]\nx = 0\ny = 0\ntext = 'e'\neffect = 1\nat = 86400\n"
     "[[line]]\nx = 0\ny = 0\ntext = 'f'\neffect = 1\n",
     {{0, 0, "a", 1, 0}, {0, 0, "b", 1, 0}, {0, 0, "c", 1, 0}, {0, 0, "d", 1, 0}, {0, 0, "e", 1, 0},
      {0, 0, "f", 1, 0}},
     {31, 9, 24, 1, 5184001, 0}, {26, 7, 20, 1, 4320001, 0}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Scenes, GoodScene, testing::ValuesIn(GoodScenes),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A line added by hand may come with an empty text, which is the engine's to refuse: converting it must
// not reach iconv with an empty buffer.
TEST(Cp1251, AnEmptyTextConvertsToAnEmptyTextBothWays) {
    EXPECT_EQ(ToCp1251(""), "");
    EXPECT_EQ(FromCp1251(""), "");
}

// The canvas keys of a good scene, and the canvas it gives.
struct TCanvasCase {
    const char* Name;
    // Put directly in front of Line, so it has to end with a line feed unless it is empty. It
    // cannot go after it: in TOML a key below [[line]] belongs to that line and not to the scene.
    std::string Keys; // written above a line
    // The expected size. A side the keys leave out keeps its default, 673 wide or 345 high, so a
    // row that sets neither expects both.
    int32_t Width, Height;
    uint32_t Background;
    // A flag of its own, because the colour alone cannot tell: Background is 0 both for a scene
    // that names no background and for a transparent one.
    bool Transparent;
};

std::ostream& operator<<(std::ostream& Out, const TCanvasCase& Case) { return Out << Case.Name; }

// No scratch directory is needed, since these cases write no files.
class Canvas : public testing::TestWithParam<TCanvasCase> {};

TEST_P(Canvas, IsReadFromTheTopOfTheScene) {
    // "scene.toml" is just the name for messages; no such file is written. One row names Font.bmp
    // and no strip is written for it either, so reading from text must not depend on the font
    // being loaded.
    const TScene Scene = ReadSceneText("scene.toml", GetParam().Keys + Line);
    EXPECT_EQ(Scene.Width, GetParam().Width);
    EXPECT_EQ(Scene.Height, GetParam().Height);
    EXPECT_EQ(Scene.Background, GetParam().Background);
    EXPECT_EQ(Scene.Transparent, GetParam().Transparent);
}

// clang-format off
const TCanvasCase CanvasCases[] = {
    {"NoneIsTheWindowsArea", "", 673, 345, 0, false},
    {"SizeAndColour", "width = 320\nheight = 200\nbackground = \"#204060\"\n", 320, 200, 0x204060, false},
    {"UpperCaseDigits", "background = \"#A0B0CF\"\n", 673, 345, 0xA0B0CF, false},
    {"White", "background = \"#ffffff\"\n", 673, 345, 0xFFFFFF, false},
    {"TheLeastSides", "width = 16\nheight = 16\n", 16, 16, 0, false},
    // 4096 × 4096 is exactly 2^24 pixels, the most a canvas may have.
    {"TheLargestSquare", "width = 4096\nheight = 4096\n", 4096, 4096, 0, false},
    {"ABanner", "width = 4096\nheight = 16\n", 4096, 16, 0, false},
    {"Transparent", "background = \"transparent\"\n", 673, 345, 0, true},
    {"InAnyOrder", "background = \"#010203\"\nheight = 720\nfont = \"Font.bmp\"\nwidth = 1280\n", 1280, 720,
     0x010203, false},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Scenes, Canvas, testing::ValuesIn(CanvasCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
