// Captions: SubRip (.srt) and WebVTT (.vtt) files read into cues, and the scene made of them, each cue a
// line (a line a row) that enters at its start and leaves by its end; with WebVTT's inline times, each
// word at its own time, the word being spoken in its own colour.
#pragma once

#include "scene/Scene.h" // the scene the captions become

#include <cstdint> // sizes of the canvas
#include <string>  // file names and texts
#include <vector>  // the cues, their rows and words

// A run of a cue's text that enters at its own time: a word, or the words between two inline times.
struct TCueWord {
    double At = 0;    // seconds from the start
    std::string Text; // UTF-8, without its tags; the spaces around it belong to neither word
};

// One cue: its times, and its rows of words in reading order. Without inline times every word of the cue
// is at its start.
struct TCue {
    double Start = 0, End = 0;
    std::vector<std::vector<TCueWord>> Rows;
    int32_t Line = 0; // where its timing stands in the file, from 1
    bool WordTimed = false;
};

// Reads Name's cues, SubRip or WebVTT by its ending (.srt, .vtt in any case). Tags (<i>, <c.name>,
// <v Name>, SubRip's {\an8}) are taken out and the common character references decoded; WebVTT's header
// text, its cue settings (placement) and its NOTE, STYLE and REGION blocks are read past and ignored.
// Throws Media::EInputError, "NAME:LINE: error: cause" for a malformed cue or one that ends before it
// starts.
std::vector<TCue> ReadCaptions(const std::string& Name);
// The same from Text as if read from Name: for the tests.
std::vector<TCue> ReadCaptionsText(const std::string& Name, const std::string& Text);

// How the captions look: a style scene's canvas, font, background and first line (its place, effects
// and colour; its text is not shown), and the active colour of the word being spoken.
struct TCaptionStyle {
    std::string FileName; // the style scene's, or "" for the default style
    std::string Text;     // the style scene as TOML
};

// Makes the scene of Cues in Style (Style.FileName "" for the default: DejaVu Sans in white with an outline
// or a dark shadow, a twentieth of the canvas's height, centred a twelfth of it above the bottom, fading in
// and out, the word being spoken in yellow). Width and Height give the canvas of a style that gives none (0:
// the style's own, or 1280 × 720). The scene's font is loaded. Throws ESceneError for a bad style and
// Media::EInputError for captions it cannot show. The scene's Warnings name a cue wider than the canvas
// at its line of CaptionsName.
TScene CaptionScene(const std::string& CaptionsName, const std::vector<TCue>& Cues,
                    const TCaptionStyle& Style, int32_t Width, int32_t Height, double Rate);
// The style scene Name, read whole. Throws ESceneError.
TCaptionStyle ReadCaptionStyle(const std::string& Name);
