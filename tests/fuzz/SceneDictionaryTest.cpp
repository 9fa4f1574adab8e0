// The fuzz dictionary of scene files (fuzz/scene.dict) against the scene reader: its words are the reader's.
#include "scene/Scene.h"

#include <gtest/gtest.h> // the test framework

#include <toml++/toml.h> // whether a bare word is one of TOML's own values

#include <fstream> // the dictionary, read line by line
#include <string>  // words and scenes
#include <vector>  // the dictionary's words

namespace {

// The dictionary's words, unquoted: "word" or name="word", with libFuzzer's escapes \\, \" and \xNN.
std::vector<std::string> DictionaryWords() {
    std::ifstream File(KELVRA_SCENE_DICT);
    EXPECT_TRUE(File) << KELVRA_SCENE_DICT;
    std::vector<std::string> Words;
    for (std::string Line; std::getline(File, Line);) {
        const std::size_t Open = Line.find('"'), Close = Line.rfind('"');
        if (Line.empty() || Line[0] == '#' || Open == std::string::npos || Close == Open) continue;
        std::string Word;
        for (std::size_t I = Open + 1; I < Close; ++I) {
            if (Line[I] == '\\' && Line[I + 1] == 'x') {
                Word += static_cast<char>(std::stoi(Line.substr(I + 2, 2), nullptr, 16));
                I += 3;
            } else {
                if (Line[I] == '\\') ++I;
                Word += Line[I];
            }
        }
        Words.push_back(Word);
    }
    return Words;
}

// A word as keys are written: small letters and underscores, from a letter on.
bool BareWord(const std::string& Word) {
    return !Word.empty() && Word[0] != '_' &&
           Word.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos;
}

// The tables a key may stand in, each a scene whose one gap (@) takes a key and its value: the scene's,
// a line's (before and after its effect), an effect's, a font's, and a line set in a font.
const std::string Line = "[[line]]\nx = 0\ny = 0\ntext = \"Hi\"\n";
const std::vector<std::string> Tables = {
    "@\n" + Line + "effect = \"typewriter\"\n",
    Line + "@\n",
    Line + "effect = \"typewriter\"\n@\n",
    Line + "effect = { name = \"typewriter\", @ }\n",
    "[font]\nfamily = \"DejaVu Sans\"\n@\n" + Line + "effect = \"typewriter\"\n",
    "[font]\nfamily = \"DejaVu Sans\"\n" + Line + "effect = \"typewriter\"\n@\n",
};

// What the reader says of the scene Table with Entry in its gap: "" when it reads it.
std::string Reading(const std::string& Table, const std::string& Entry) {
    std::string Scene = Table;
    Scene.replace(Scene.find('@'), 1, Entry);
    try {
        ReadSceneText("scene.toml", Scene);
    } catch (const ESceneError& Error) {
        return Error.what();
    }
    return "";
}

// A key of some table: in one of them at least the reader does not call it unknown, whatever it says of
// its value.
bool ReaderKey(const std::string& Word) {
    for (const std::string& Table : Tables)
        if (Reading(Table, Word + " = 0").find("unknown key \"" + Word + "\"") == std::string::npos)
            return true;
    return false;
}

// A string the reader knows by name: an effect's, an ease's, an alignment's or a background's.
bool ReaderName(const std::string& Name) {
    const std::string Quoted = " = \"" + Name + "\"";
    return Reading(Tables[1], "effect" + Quoted).empty() || Reading(Tables[3], "ease" + Quoted).empty() ||
           Reading(Tables[5], "align" + Quoted).empty() || Reading(Tables[0], "background" + Quoted).empty();
}

// A value known by name: a string the reader knows, or one of TOML's own (true, inf, ...).
bool ReaderValue(const std::string& Word) {
    if (ReaderName(Word)) return true;
    try {
        return toml::parse("v = " + Word).contains("v");
    } catch (const toml::parse_error&) {
        return false;
    }
}

TEST(SceneDictionary, TellsAKeyFromAWordTheReaderDoesNotKnow) {
    EXPECT_TRUE(ReaderKey("shadow_blur"));
    EXPECT_TRUE(ReaderKey("line_height"));
    EXPECT_TRUE(ReaderKey("ease"));
    EXPECT_FALSE(ReaderKey("blur"));
    EXPECT_FALSE(ReaderValue("blur"));
    EXPECT_TRUE(ReaderValue("ease-out"));
    EXPECT_TRUE(ReaderName("random hide"));
    EXPECT_TRUE(ReaderName("center"));
    EXPECT_TRUE(ReaderName("transparent"));
    EXPECT_FALSE(ReaderName("middle"));
    EXPECT_TRUE(ReaderValue("inf"));
}

// Every bare word is a key of some table or a value the reader knows by name: a word it knows nowhere
// only leads the fuzzer to the message of an unknown key.
TEST(SceneDictionary, BareWordsAreKeysOrValuesOfTheReader) {
    for (const std::string& Word : DictionaryWords()) {
        if (!BareWord(Word)) continue;
        EXPECT_TRUE(ReaderKey(Word) || ReaderValue(Word)) << "\"" << Word << "\" is no key the reader knows";
    }
}

// Every quoted word in small letters ("fade in", "left") is a name the reader knows.
TEST(SceneDictionary, QuotedWordsAreNamesTheReaderKnows) {
    for (const std::string& Word : DictionaryWords()) {
        const std::string Inner = Word.size() > 2 ? Word.substr(1, Word.size() - 2) : "";
        if (Word.front() != '"' || Word.back() != '"' || Inner.empty() ||
            Inner.find_first_not_of("abcdefghijklmnopqrstuvwxyz -") != std::string::npos)
            continue;
        EXPECT_TRUE(ReaderName(Inner)) << Word << " is no name the reader knows";
    }
}

// Every `key = value` is read as a scene reads it in one of the tables: the values are of the forms the
// reader takes.
TEST(SceneDictionary, KeysWithValuesAreRead) {
    int Entries = 0;
    for (const std::string& Word : DictionaryWords()) {
        const std::size_t Equals = Word.find(" = ");
        if (Equals == std::string::npos || !BareWord(Word.substr(0, Equals))) continue;
        ++Entries;
        std::string Messages;
        for (const std::string& Table : Tables) {
            const std::string Message = Reading(Table, Word);
            if (Message.empty()) {
                Messages.clear();
                break;
            }
            Messages += Message + "\n";
        }
        EXPECT_EQ(Messages, "") << Word;
    }
    EXPECT_GT(Entries, 0) << "the dictionary holds no key with its value";
}

} // namespace
