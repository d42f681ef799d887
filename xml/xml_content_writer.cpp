// SPDX-License-Identifier: MIT
// Purpose: elements written straight into a saved document: the save's escaping and its encoding's converter, per byte.
#include "xml/xml_content_writer.h"

#include "text/codepage.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

namespace enlazio::xml {
namespace {

// xmlsave's escaping of a text node (xmlEscapeContent) and of an attribute value
// (xmlBufAttrSerializeTxtContent, the document having an encoding while it is saved).
std::string_view escapeInText(char c)
{
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '\r': return "&#13;";
    default: return {};
    }
}

std::string_view escapeInAttribute(char c)
{
    switch (c) {
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    case '\t': return "&#9;";
    case '"': return "&quot;";
    default: return escapeInText(c);
    }
}

// The bytes a text may hold once it has been checked: XML 1.0 has no other control characters.
bool savable(unsigned byte)
{
    return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r';
}

// Converts with libxml2's own output routine, the one that writes a character reference
// for a character the encoding lacks. Empty when the converter makes no progress.
std::string convertWith(xmlCharEncodingHandler* handler, std::string_view utf8, bool& failed)
{
    if (utf8.empty())
        return {};
    xmlBufferPtr in = xmlBufferCreateSize(utf8.size() + 1);
    xmlBufferPtr out = xmlBufferCreateSize(utf8.size() * 4 + 64);
    std::string converted;
    if (in != nullptr && out != nullptr
        && xmlBufferAdd(in, reinterpret_cast<const xmlChar*>(utf8.data()), static_cast<int>(utf8.size())) == 0) {
        while (xmlBufferLength(in) > 0) {
            const int before = xmlBufferLength(in);
            xmlCharEncOutFunc(handler, out, in);
            if (xmlBufferLength(in) == before) {
                failed = true;
                break;
            }
        }
        converted.assign(reinterpret_cast<const char*>(xmlBufferContent(out)),
                         static_cast<std::size_t>(xmlBufferLength(out)));
    } else {
        failed = true;
    }
    xmlBufferFree(in);
    xmlBufferFree(out);
    return converted;
}

} // namespace

XmlContentEncoder::XmlContentEncoder(const std::string& encoding, bool emptyAsPair) : m_emptyAsPair(emptyAsPair)
{
    m_handler.reset(xmlFindCharEncodingHandler(encoding.c_str()));
    if (!m_handler)
        return;
    bool failed = false;
    // Each piece from the converter's first state: a converter that keeps one (ISO-2022-JP
    // switching character sets, say) then writes a run of pieces otherwise than the pieces
    // one after another, and the comparison below finds it out.
    auto convertFresh = [&](std::string_view utf8) {
        std::unique_ptr<xmlCharEncodingHandler, HandlerCloser> fresh(xmlFindCharEncodingHandler(encoding.c_str()));
        if (!fresh) {
            failed = true;
            return std::string();
        }
        return convertWith(fresh.get(), utf8, failed);
    };
    std::string whole; // every piece in a row, converted at once below
    std::string pieces;
    auto fill = [&](Table& table, std::string_view (*escape)(char)) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (!savable(byte))
                continue;
            const char c = static_cast<char>(byte);
            const std::string_view escaped = escape(c);
            const std::string utf8 = escaped.empty() ? codePageToUtf8(std::string_view(&c, 1)) : std::string(escaped);
            const std::string bytes = convertFresh(utf8);
            if (bytes.size() > sizeof(Piece::bytes)) {
                failed = true;
                continue;
            }
            table[byte].size = static_cast<unsigned char>(bytes.size());
            std::memcpy(table[byte].bytes, bytes.data(), bytes.size());
            whole += utf8;
            pieces += bytes;
        }
    };
    fill(m_text, &escapeInText);
    fill(m_attribute, &escapeInAttribute);
    const std::string markupSample = "<salida dato=\"X_0\"></salida><listasal/>";
    whole += markupSample;
    pieces += convertFresh(markupSample);
    m_exact = !failed && convertFresh(whole) == pieces && !failed;
}

void XmlContentEncoder::HandlerCloser::operator()(xmlCharEncodingHandler* handler) const
{
    xmlCharEncCloseFunc(handler);
}

std::string XmlContentEncoder::markup(std::string_view utf8) const
{
    bool failed = !m_handler;
    return failed ? std::string() : convertWith(m_handler.get(), utf8, failed);
}

std::string XmlContentEncoder::startTag(std::string_view name, std::string_view attribute) const
{
    std::string tag = "<" + std::string(name);
    if (!attribute.empty())
        tag += " " + std::string(attribute) + "=\"";
    return markup(tag);
}

std::string XmlContentEncoder::startTagEnd(bool hasAttribute) const
{
    return markup(hasAttribute ? "\">" : ">");
}

std::string XmlContentEncoder::endTag(std::string_view name) const
{
    return markup("</" + std::string(name) + ">");
}

std::string XmlContentEncoder::emptyEnd(std::string_view name, bool hasAttribute) const
{
    const std::string close = hasAttribute ? "\"" : "";
    return markup(m_emptyAsPair ? close + "></" + std::string(name) + ">" : close + "/>");
}

void XmlContentEncoder::append(std::string& out, std::string_view ansi, const Table& table)
{
    for (const char c : ansi) {
        const Piece& piece = table[static_cast<unsigned char>(c)];
        out.append(piece.bytes, piece.size);
    }
}

XmlContentWriter::XmlContentWriter(const XmlContentEncoder& encoder, Sink sink)
    : m_encoder(encoder), m_sink(std::move(sink))
{
    m_buffer.reserve(kBlock + 4096);
}

void XmlContentWriter::flush()
{
    if (m_buffer.empty())
        return;
    m_sink(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

} // namespace enlazio::xml
