// SPDX-License-Identifier: MIT
// Purpose: multi-byte code pages through iconv ("CP932" ...), which converts them as Windows does for valid text.
#include "platform/multi_byte_text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace enlazio::platform {
namespace {

// One descriptor per conversion, closed however the conversion ends.
class Converter {
public:
    Converter(const char* to, const std::string& from)
        : m_cd(iconv_open(to, from.c_str()))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert from " + from + " to " + to);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { iconv_close(m_cd); }

    // Converts all of in, appending to out; at a sequence it cannot convert, appends
    // `replacement` and goes on after `skip` bytes (a whole UTF-8 character on the way out).
    template <typename Skip>
    void convert(std::string_view in, std::string& out, std::string_view replacement, Skip skip)
    {
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t done = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (done != static_cast<std::size_t>(-1) || error == E2BIG)
                continue;
            // EILSEQ: not a character here; EINVAL: cut short at the end.
            out += replacement;
            const std::size_t n = error == EINVAL ? inLeft : std::min(inLeft, skip(std::string_view(inPtr, inLeft)));
            inPtr += n;
            inLeft -= n;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
    }

private:
    iconv_t m_cd;
};

std::string iconvName(unsigned codePage)
{
    return "CP" + std::to_string(codePage);
}

} // namespace

bool hasMultiByteCodePage(unsigned codePage)
{
    iconv_t cd = iconv_open("UTF-8", iconvName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

std::string multiByteToUtf8(unsigned codePage, std::string_view bytes)
{
    Converter converter("UTF-8", iconvName(codePage));
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    converter.convert(bytes, out, "\xEF\xBF\xBD", [](std::string_view) { return std::size_t{1}; });
    return out;
}

std::string utf8ToMultiByte(unsigned codePage, std::string_view utf8)
{
    Converter converter(iconvName(codePage).c_str(), "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    converter.convert(utf8, out, "?", [](std::string_view rest) {
        const unsigned char lead = static_cast<unsigned char>(rest[0]);
        return std::size_t{lead < 0x80 ? 1u : lead < 0xE0 ? 2u : lead < 0xF0 ? 3u : 4u};
    });
    return out;
}

} // namespace enlazio::platform
