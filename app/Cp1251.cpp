// UTF-8 to Windows-1251 and back through glibc's iconv.
#include "Cp1251.h"

#include <iconv.h> // the converter

#include <memory>    // closes the converter however the conversion ends
#include <stdexcept> // conversion failures
#include <vector>    // the output buffer

namespace {

// Converts In from code page From to code page To, where a character takes at most MaxBytes bytes; throws
// Failure when In holds a character that To lacks.
std::string Convert(const char* To, const char* From, const std::string& In, size_t MaxBytes,
                    const std::string& Failure) {
    iconv_t Handle = iconv_open(To, From);
    if (Handle == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string(From) + " to " + To + " is not available");
    const std::unique_ptr<void, int (*)(iconv_t)> Closer(Handle, iconv_close);

    // Every character takes at least one byte of In.
    std::string Source = In;
    std::vector<char> Out(Source.size() * MaxBytes);
    char* InPtr = Source.data();
    size_t InLeft = Source.size();
    char* OutPtr = Out.data();
    size_t OutLeft = Out.size();
    if (iconv(Handle, &InPtr, &InLeft, &OutPtr, &OutLeft) == static_cast<size_t>(-1))
        throw std::runtime_error(Failure);
    return std::string(Out.data(), OutPtr);
}

} // namespace

std::string ToCp1251(const std::string& Utf8) {
    return Convert("WINDOWS-1251", "UTF-8", Utf8, 1,
                   "\"" + Utf8 + "\" has a character without a Windows-1251 code");
}

// The code page's widest characters (the euro sign, the trade mark sign) take three bytes in UTF-8.
std::string FromCp1251(const std::string& Cp1251) {
    return Convert("UTF-8", "WINDOWS-1251", Cp1251, 3,
                   "a text holds a byte that Windows-1251 leaves unassigned");
}
