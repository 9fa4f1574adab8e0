// What the web module calls beside libkelvra's C interface: the fonts a page gives by family.
#include "glyphs/GivenFonts.h" // the family table that stands in for fontconfig

#include <emscripten.h> // EMSCRIPTEN_KEEPALIVE: exported, though nothing in C++ calls them

extern "C" {

// Makes the font file at path (in the module's file system) the one of family, for the shows opened next.
EMSCRIPTEN_KEEPALIVE void kelvra_web_give_font(const char* family, const char* path) { GiveFont(family, path); }

// Empties the family table once a show has read its fonts.
EMSCRIPTEN_KEEPALIVE void kelvra_web_forget_fonts() { ForgetGivenFonts(); }
}
