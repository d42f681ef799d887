// SPDX-License-Identifier: MIT
// Purpose: elements written straight into a saved document, byte for byte as libxml2's tree save writes them.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct _xmlCharEncodingHandler; // libxml/encoding.h

namespace enlazio::xml {

// What libxml2's save (xmlsave, no formatting) makes of elements, attributes and texts in
// one output encoding, worked out once per save so that large content costs a table look-up
// per byte: texts escaped as the save escapes them (& < > and carriage return in texts; the
// same plus " tab and line feed in attribute values), then converted by the encoding's own
// libxml2 converter, with a character reference for what the encoding lacks.
//
// Exact only for encodings whose bytes for a character do not depend on the characters
// before it; exact() tells, from the converter's own output, and when it is false nothing
// may be written with this (the caller builds nodes instead).
class XmlContentEncoder {
public:
    // encoding: a name libxml2 knows (the save's). emptyAsPair: empty elements written
    // <a></a> instead of <a/>, as the save does for XHTML documents.
    XmlContentEncoder(const std::string& encoding, bool emptyAsPair);
    XmlContentEncoder(const XmlContentEncoder&) = delete;
    XmlContentEncoder& operator=(const XmlContentEncoder&) = delete;

    bool exact() const { return m_exact; }

    // Markup (names, fixed attribute values) given in UTF-8, converted and not escaped.
    std::string markup(std::string_view utf8) const;
    // Pieces of an element with at most one attribute: "<name attribute=\"" (or "<name"
    // without attribute), "\">", "</name>", and the end of the element when it stays empty.
    std::string startTag(std::string_view name, std::string_view attribute) const;
    std::string startTagEnd(bool hasAttribute) const;
    std::string endTag(std::string_view name) const;
    std::string emptyEnd(std::string_view name, bool hasAttribute) const;

    // 8-bit (Windows-1252) text escaped and converted, appended to out. The caller has
    // refused control characters that XML cannot hold (see requireSavableText).
    void appendText(std::string& out, std::string_view ansi) const { append(out, ansi, m_text); }
    void appendAttributeValue(std::string& out, std::string_view ansi) const { append(out, ansi, m_attribute); }

private:
    // What one byte becomes; 28 bytes hold the longest, a character reference in UCS-4.
    struct Piece {
        unsigned char size = 0;
        char bytes[31] {};
    };
    using Table = std::array<Piece, 256>;

    static void append(std::string& out, std::string_view ansi, const Table& table);

    struct HandlerCloser {
        void operator()(_xmlCharEncodingHandler* handler) const;
    };
    std::unique_ptr<_xmlCharEncodingHandler, HandlerCloser> m_handler;
    bool m_emptyAsPair = false;
    bool m_exact = false;
    Table m_text {};
    Table m_attribute {};
};

// Bytes gathered and handed on in large blocks.
class XmlContentWriter {
public:
    using Sink = std::function<void(const char* data, std::size_t size)>;

    XmlContentWriter(const XmlContentEncoder& encoder, Sink sink);
    XmlContentWriter(const XmlContentWriter&) = delete;
    XmlContentWriter& operator=(const XmlContentWriter&) = delete;

    const XmlContentEncoder& encoder() const { return m_encoder; }
    // Bytes already in the output encoding.
    void put(std::string_view encoded)
    {
        m_buffer.append(encoded);
        if (m_buffer.size() >= kBlock)
            flush();
    }
    void putText(std::string_view ansi)
    {
        m_encoder.appendText(m_buffer, ansi);
        if (m_buffer.size() >= kBlock)
            flush();
    }
    void putAttributeValue(std::string_view ansi)
    {
        m_encoder.appendAttributeValue(m_buffer, ansi);
        if (m_buffer.size() >= kBlock)
            flush();
    }
    void flush();

    // What is handed on at a time (the import's benchmark writes its floor in the same blocks).
    static constexpr std::size_t kBlock = 1 << 20;

private:
    const XmlContentEncoder& m_encoder;
    Sink m_sink;
    std::string m_buffer;
};

} // namespace enlazio::xml
