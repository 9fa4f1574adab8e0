// UTF-8 to Windows-1251 through glibc's iconv.
#include "Cp1251.h"

#include <iconv.h> // the converter

#include <memory>    // closes the converter however the conversion ends
#include <stdexcept> // conversion failures
#include <vector>    // the output buffer

std::string ToCp1251(const std::string& Utf8) {
    iconv_t Handle = iconv_open("WINDOWS-1251", "UTF-8");
    if (Handle == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("Windows-1251 is not available");
    const std::unique_ptr<void, int (*)(iconv_t)> Closer(Handle, iconv_close);

    // Every UTF-8 character takes at least one byte and becomes exactly one.
    std::string In = Utf8;
    std::vector<char> Out(In.size());
    char* InPtr = In.data();
    size_t InLeft = In.size();
    char* OutPtr = Out.data();
    size_t OutLeft = Out.size();
    if (iconv(Handle, &InPtr, &InLeft, &OutPtr, &OutLeft) == static_cast<size_t>(-1))
        throw std::runtime_error("\"" + Utf8 + "\" has a character without a Windows-1251 code");
    return std::string(Out.data(), OutPtr);
}
