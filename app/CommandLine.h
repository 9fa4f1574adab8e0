// The command line of kelvra-demo, read before the application object exists: --help, --version, bad
// usage and a scene that cannot be played end the program before it needs a display.
#pragma once

#include "Main.h"        // the options the window plays with
#include "scene/Scene.h" // the scene the window plays

#include <QStringList> // the arguments

#include <optional> // the exit status, when the program ends at once
#include <string>   // what it prints then

// Exit status 2: bad usage or a bad scene, as grep and diff have it.
constexpr int BadUsageStatus = 2;

struct TProgramStart {
    // Set when the program ends at once, after printing Output: on stdout with 0, on stderr otherwise.
    std::optional<int> ExitStatus;
    std::string Output;
    // Otherwise what the window plays: the scene given, checked with its font, or the built-in one.
    TScene Scene;
    TPlayOptions Play;
};

// Reads Arguments, the program's name first, and the scene and font they name; prints the scene's
// warnings on stderr, and goes on. Options of Qt's own
// (-platform NAME, -style NAME, ...) are let through for the application object. Without options the
// built-in scene's Font.bmp is not loaded here: "Создать" reports it missing, as it always has.
TProgramStart ReadCommandLine(const QStringList& Arguments);
