// SPDX-License-Identifier: MIT
// Purpose: a dBase header and its field descriptors read and checked, and what its bytes name: version, code page.
#include "dbase/dbf_format.h"

#include "dbase/dbf_reader_internal.h"
#include "outcome/error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace enlazio::dbf {

namespace reader_internal {

[[noreturn]] void throwFormat(const std::string& label, const std::string& detail)
{
    throw Error(ErrorCode::TableFormat, "La tabla " + label + " no es válida: " + detail);
}

[[noreturn]] void throwTruncated(const std::string& label, const std::string& detail)
{
    throw Error(ErrorCode::TableFormat, "La tabla " + label + " está truncada: " + detail);
}

} // namespace reader_internal

using namespace reader_internal;

std::string hexByte(std::uint8_t value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", value);
    return buf;
}

namespace {

std::optional<Flavor> flavorOf(std::uint8_t version)
{
    switch (version) {
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0xF5: return Flavor::Dbase;
    case 0x04:
    case 0x8C: return Flavor::Level7;
    case 0x30:
    case 0x31:
    case 0x32: return Flavor::VisualFoxPro;
    default: return std::nullopt;
    }
}

// Width a field of this type must have where it is stored in binary.
int binaryWidth(Flavor flavor, char type)
{
    if (flavor == Flavor::Level7) {
        switch (type) {
        case 'I':
        case '+': return 4;
        case 'O':
        case '@': return 8;
        default: return 0;
        }
    }
    if (flavor == Flavor::VisualFoxPro) {
        switch (type) {
        case 'I': return 4;
        case 'B':
        case 'O':
        case 'Y':
        case 'T': return 8;
        default: return 0;
        }
    }
    return 0;
}

} // namespace

std::string versionName(std::uint8_t version)
{
    switch (version) {
    case 0x02: return "dBase II";
    case 0x03: return "dBase III+/IV sin memo";
    case 0x83: return "dBase III+ con memo";
    case 0x8B: return "dBase IV con memo";
    case 0x04: return "dBase 7 sin memo";
    case 0x8C: return "dBase 7 con memo";
    case 0x30: return "Visual FoxPro";
    case 0x31: return "Visual FoxPro con autoincremento";
    case 0x32: return "Visual FoxPro con varchar";
    case 0xF5: return "FoxPro 2 con memo";
    default: return "desconocida";
    }
}

std::optional<CodePage> driverCodePageOf(std::uint8_t languageDriver, std::string_view level7DriverName)
{
    // Level 7 leaves byte 29 at 0 and names its driver instead ("DB437US0").
    if (languageDriver == 0 && !level7DriverName.empty())
        return driverNameCodePage(level7DriverName);
    return languageDriverCodePage(languageDriver);
}

CodePage codePageOf(std::uint8_t languageDriver, std::string_view level7DriverName)
{
    const std::optional<CodePage> named = driverCodePageOf(languageDriver, level7DriverName);
    return named && codePageAvailable(*named) ? *named : kAnsiCodePage;
}

Header parseHeader(const std::vector<std::uint8_t>& bytes, std::uint64_t fileSize,
                   const std::string& label, std::optional<CodePage> codePage)
{
    if (fileSize < kHeaderSize || bytes.size() < kHeaderSize)
        throwTruncated(label, "tiene " + std::to_string(fileSize)
                                  + " bytes, menos que los 32 de una cabecera dBase");
    Header h;
    h.version = bytes[0];
    if (h.version == 0x02)
        throwFormat(label, "es una tabla de dBase II (versión 0x02), que no se puede leer; se leen "
                           "dBase III+, IV, 5 y 7, FoxPro 2 y Visual FoxPro");
    auto flavor = flavorOf(h.version);
    if (!flavor)
        throwFormat(label, "la versión " + hexByte(h.version)
                               + " es desconocida; se leen 0x03, 0x83, 0x8B, 0x04, 0x8C, 0x30, 0x31, "
                                 "0x32 y 0xF5");
    h.flavor = *flavor;
    h.recordCount = le32(&bytes[kRecordCountOffset]);
    h.headerLength = le16(&bytes[kHeaderLengthOffset]);
    h.recordLength = le16(&bytes[kRecordLengthOffset]);
    h.languageDriver = bytes[kLanguageDriverOffset];

    const bool level7 = h.flavor == Flavor::Level7;
    const std::size_t base = level7 ? kLevel7HeaderSize : kHeaderSize;
    const std::size_t descriptorSize = level7 ? kLevel7FieldDescriptorSize : kFieldDescriptorSize;
    if (fileSize < base || bytes.size() < base)
        throwTruncated(label, "tiene " + std::to_string(fileSize) + " bytes, menos que los "
                                  + std::to_string(base) + " de su cabecera");
    if (h.headerLength < base)
        throwFormat(label, "la cabecera dice medir " + std::to_string(h.headerLength)
                               + " bytes, menos que los " + std::to_string(base) + " de su parte fija");
    if (h.headerLength > fileSize)
        throwTruncated(label, "la cabecera dice medir " + std::to_string(h.headerLength)
                                  + " bytes y el archivo tiene " + std::to_string(fileSize));
    if (bytes.size() < h.headerLength)
        throwTruncated(label, "no se pudo leer la cabecera entera");
    if (h.recordLength == 0)
        throwFormat(label, "la cabecera da a los registros una longitud de 0 bytes");

    if (level7) {
        const char* name = reinterpret_cast<const char*>(&bytes[kLevel7DriverNameOffset]);
        h.driverName.assign(name, strnlen(name, 32));
    }
    h.driverCodePage = driverCodePageOf(h.languageDriver, h.driverName);
    h.codePage = codePage ? *codePage : codePageOf(h.languageDriver, h.driverName);

    // Descriptors run up to the 0x0D terminator; a few writers leave it out, so the
    // header length bounds them as well. Visual FoxPro puts a 263-byte backlink after
    // the terminator, inside the header length.
    for (std::size_t pos = base; pos + descriptorSize <= h.headerLength; pos += descriptorSize) {
        const std::uint8_t* d = &bytes[pos];
        if (d[0] == kHeaderTerminator || d[0] == 0)
            break;
        Field f;
        const std::size_t nameSize = level7 ? kLevel7FieldNameSize : kFieldNameSize;
        const char* name = reinterpret_cast<const char*>(d);
        f.name.assign(name, strnlen(name, nameSize));
        if (level7) {
            f.type = static_cast<char>(d[32]);
            f.width = d[33];
            f.decimals = d[34];
        } else {
            f.type = static_cast<char>(d[11]);
            f.width = d[16];
            f.decimals = d[17];
            if (h.flavor == Flavor::VisualFoxPro)
                f.flags = d[18];
        }
        h.fields.push_back(std::move(f));
    }

    // FoxPro and Clipper keep character fields wider than 255 with the decimals byte as
    // the high byte of the width; Excel leaves a decimals byte that means nothing. Only
    // the header's record length tells the two apart.
    std::size_t plain = 1, extended = 1;
    for (const Field& f : h.fields) {
        plain += static_cast<std::size_t>(f.width);
        extended += static_cast<std::size_t>(f.width) + (f.type == 'C' && !level7 ? 256u * f.decimals : 0u);
    }
    if (extended != plain && extended == h.recordLength) {
        for (Field& f : h.fields)
            if (f.type == 'C') {
                f.width += 256 * f.decimals;
                f.decimals = 0;
            }
        plain = extended;
    }

    // Fields that fill less of a record than its length leave bytes that nobody reads: a
    // header length that cuts a field off, or a width made smaller, would shift every value.
    if (plain < h.recordLength)
        throwFormat(label, "la cabecera da a los registros " + std::to_string(h.recordLength)
                               + " bytes y sus campos solo ocupan " + std::to_string(plain));

    std::size_t offset = 1;
    for (Field& f : h.fields) {
        f.offset = offset;
        offset += static_cast<std::size_t>(f.width);
        const int binary = binaryWidth(h.flavor, f.type);
        if (binary != 0 && f.width != binary)
            // The name is bytes in the table's code page; the message is UTF-8.
            throwFormat(label, "el campo '" + codePageToUtf8(f.name, h.codePage) + "' de tipo " + std::string(1, f.type) + " mide "
                                   + std::to_string(f.width) + " bytes y debe medir "
                                   + std::to_string(binary));
    }
    // Records are laid out by the field widths when the header's record length is too
    // short for them (a known writer's fault: off by one).
    h.recordStride = std::max<std::size_t>(h.recordLength, plain);

    const std::uint64_t needed =
        static_cast<std::uint64_t>(h.headerLength) + static_cast<std::uint64_t>(h.recordCount) * h.recordStride;
    if (needed > fileSize)
        throwTruncated(label, "la cabecera indica " + std::to_string(h.recordCount) + " registros de "
                                  + std::to_string(h.recordStride) + " bytes tras " + std::to_string(h.headerLength)
                                  + " bytes de cabecera, " + std::to_string(needed) + " bytes en total, y el archivo tiene "
                                  + std::to_string(fileSize));

    if (h.flavor == Flavor::VisualFoxPro) {
        for (std::size_t i = 0; i < h.fields.size(); ++i)
            if (h.fields[i].type == '0' && h.fields[i].name == "_NullFlags")
                h.nullFlagsField = static_cast<int>(i);
        if (h.nullFlagsField >= 0) {
            const int bits = 8 * h.fields[static_cast<std::size_t>(h.nullFlagsField)].width;
            int next = 0;
            for (Field& f : h.fields) {
                if ((f.type == 'V' || f.type == 'Q') && next < bits)
                    f.lengthBit = next++;
                if ((f.flags & 0x02) != 0 && next < bits)
                    f.nullBit = next++;
            }
        }
    }
    return h;
}

} // namespace enlazio::dbf
