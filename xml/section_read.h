// SPDX-License-Identifier: MIT
// Purpose: the export's read of the six sections as a state machine over SAX2 events, driven by its own parse or by the import's load.
#pragma once

#include "text/codepage.h"
#include "xml/result_names.h"
#include "xml/service_document.h"
#include "xml/xml_support.h"

#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/SAX2.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Only for xml/xml_section_reader.cpp and xml/service_document_load.cpp. The events every
// value passes through (a value's start and end, its text) are inline here; the rest, met
// once an entry or more rarely, is in xml/section_read.cpp.
namespace enlazio::section_read_internal {

// The section queries are XPath name tests: exact names, and no namespace. Each name is also
// looked up in the parser's dictionary, which hands element names from there, so that the
// same name comes as the same pointer and most tests take one comparison.
struct InternedName {
    const char* text;
    const xmlChar* interned = nullptr;

    bool names(const xmlChar* localname, const xmlChar* uri) const { return uri == nullptr && is(localname); }

    // The parser hands names from its dictionary, so a name interned there is found by its
    // pointer; a name from elsewhere is still compared as text, from its first letter on.
    bool is(const xmlChar* name) const
    {
        return name == interned
            || (static_cast<char>(name[0]) == text[0] && std::strcmp(reinterpret_cast<const char*>(name), text) == 0);
    }
};

// Depths of the envelope: SERVICIO 0, SALIDAS 1, section 2, entry 3, value 4.
enum Depth { kRoot = 0, kOutputPart = 1, kSection = 2, kEntry = 3, kValue = 4 };

// Attributes as SAX2 hands them: five pointers each (local name, prefix, URI, value, end).
// Those that the DTD supplies by default come last: the document's tree does not hold
// them, but its xml:space lookup does see them.
struct Attributes {
    const xmlChar** items;
    int count;          // those written in the document
    int withDefaults;   // and those the DTD adds

    const xmlChar* const* find(const InternedName& name) const
    {
        for (int i = 0; i < count; ++i) {
            const xmlChar* const* attribute = items + 5 * i;
            if (attribute[2] == nullptr && name.is(attribute[0]))
                return attribute;
        }
        return nullptr;
    }
};

// What one read keeps, reached from every parser context (the document's and those of
// entity contents) through their _private pointer.
class SectionRead {
public:
    // libxml2's own bound for one text node without XML_PARSE_HUGE, applied to all the text
    // that entity references produce: libxml2 rejects entity loops but not a document that
    // repeats a large entity many times.
    static constexpr std::size_t kMaxExpandedBytes = XML_MAX_TEXT_LENGTH;
    static constexpr std::size_t kMaxTextBytes = XML_MAX_TEXT_LENGTH;
    static constexpr int kMaxEntityDepth = 40;

    // A read of its own stops its parser at the first failure. A read beside the tree that the
    // import loads only ends itself: the document goes on loading, and the failure waits in
    // failure() for whoever asked for the sections.
    enum class OnFailure { StopParser, EndRead };

    // Entries handed off in blocks of this many: small enough that little is left to do
    // once the parse ends, large enough that handing costs nothing against reading.
    static constexpr std::size_t kHandOffEntries = 2048;

    explicit SectionRead(const std::filesystem::path& file, OnFailure onFailure = OnFailure::StopParser,
                         const PerSection<ValuesKept>& kept = {}, SectionHandOff* handOff = nullptr)
        : m_file(file), m_onFailure(onFailure), m_kept(kept), m_handOff(handOff)
    {
    }

    void attach(xmlParserCtxtPtr document) { m_document = document; }
    xml::ParseErrors& errors() { return m_errors; }
    bool stopped() const { return m_stopped; }
    void rethrowFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }
    const std::exception_ptr& failure() const { return m_failure; }
    ServiceSections takeSections() { return std::move(m_sections); }

    // Ends the read at the first failure: no exception may cross libxml2's frames, so it
    // waits here until the parser has returned.
    void fail(xmlParserCtxtPtr context, std::exception_ptr failure)
    {
        if (!m_failure)
            m_failure = std::move(failure);
        stop(context);
    }
    void stop(xmlParserCtxtPtr context);

    // ---- events ----
    // `source` is the parser context an event comes from (or, for content replayed from an
    // entity's tree, that entity): only whether it is the document's own matters.

    void startElement(const void* source, const xmlChar* localname, const xmlChar* uri, Attributes attributes)
    {
        ++m_events;
        endTextRun();
        if (source != m_document)
            return; // an element inside an entity's content only carries text
        if (m_inEntry && m_depth == kEntry && localname == m_salida.interned && uri == nullptr
            && attributes.withDefaults == attributes.count && attributes.count <= 1
            && (attributes.count == 0 || attributes.items[2] == nullptr)) {
            // A value in an entry, with at most a name of its own and nothing in a namespace
            // (so no xml:space): the path nearly every element of a document takes.
            ++m_depth;
            startValue(attributes.count == 1 && m_dato.is(attributes.items[0]) ? attributes.items : nullptr);
            return;
        }
        startOtherElement(localname, uri, attributes);
    }

    void endElement(const void* source)
    {
        ++m_events;
        endTextRun();
        if (source != m_document)
            return;
        if (m_inValue && m_depth == kValue)
            finishValue();
        else if (m_handing && m_section != nullptr && ((m_depth == kEntry && m_inEntry && m_section->entryCount() >= kHandOffEntries)
                               || m_depth == kSection))
            handOff();
        if (!m_spaceChanges.empty() && m_spaceChanges.back().first == m_depth)
            m_spaceChanges.pop_back();
        --m_depth;
    }

    // Character data, white space included, in as many pieces as the parser likes. One run
    // of it is one text node of the document's tree: a run of XML blanks alone is dropped,
    // as the document's default load does, unless xml:space="preserve" holds.
    [[gnu::always_inline]] void characters(const void* source, const xmlChar* text, int length)
    {
        ++m_events;
        // Most text is the document's own and lies outside the values kept: only its size counts.
        if (source == m_document && !m_keepValue) {
            if (!m_inRun || source != m_runContext) {
                endTextRun();
                beginTextRun(source);
            }
            m_runLength += static_cast<std::size_t>(length);
            if (m_runLength > kMaxTextBytes)
                refuseLongText();
            return;
        }
        anyCharacters(source, text, length);
    }

    void cdata(const void* source, const xmlChar* text, int length);

    // Comments and processing instructions carry no text, but they end a text node.
    void otherNode()
    {
        ++m_events;
        endTextRun();
    }

    // Comes after the content of an internal entity, and alone for an entity that is not loaded.
    // The parser hands that content to the callbacks each time, unless it keeps the content as
    // a tree (a load that builds one keeps it from the first reference made outside the part it
    // leaves out): then nothing came since the entity was looked up, and the content is read
    // from that tree, event by event as the parser would have given it.
    void reference(const void* source, const xmlChar* name);

    // The parser looks an entity up before it parses the content of a reference to it.
    xmlEntityPtr entity(xmlParserCtxtPtr context, const xmlChar* name,
                        xmlEntityPtr (*lookUp)(void*, const xmlChar*) = &xmlSAX2GetEntity);

private:
    // The elements around the values: the envelope, the sections, the entries, and a value
    // with more attributes than a name.
    void startOtherElement(const xmlChar* localname, const xmlChar* uri, Attributes attributes);

    void startValue(const xmlChar* const* dato)
    {
        m_inValue = true;
        m_keepValue = m_sectionKept->keeps(m_position);
        m_hasDato = false;
        if (dato == nullptr)
            return;
        // Read also when not kept: what the name refers to may refuse the document.
        const bool kept = m_keepValue && m_sectionKept->datos;
        if (!kept && !(m_declaresEntities && hasReference(dato)))
            return;
        const std::string_view name = attributeValue(dato);
        if (kept) {
            m_hasDato = true;
            m_ansiDato.clear();
            appendUtf8AsCodePage(m_ansiDato, name);
        }
    }

    void finishValue()
    {
        if (m_keepValue) {
            const std::string_view trimmed = xml::trimControlAndSpace(m_valueText);
            m_section->addUtf8Value(m_hasDato ? std::optional<std::string_view>(m_ansiDato) : std::nullopt, trimmed);
        } else {
            m_section->addLeftOutValue();
        }
        ++m_position;
        m_inValue = false;
        m_keepValue = false;
        m_valueText.clear();
    }

    void beginTextRun(const void* source)
    {
        m_inRun = true;
        m_runContext = source;
        m_runStart = m_valueText.size();
        m_runLength = 0;
        m_runBlank = true;
    }

    void endTextRun()
    {
        if (!m_inRun)
            return;
        m_inRun = false;
        if (m_inValue && m_runBlank && !preserving())
            m_valueText.resize(m_runStart);
    }

    // Whether xml:space="preserve" holds for the innermost open element.
    bool preserving() const { return !m_spaceChanges.empty() && m_spaceChanges.back().second; }

    static std::string_view rawValue(const xmlChar* const* attribute)
    {
        return {reinterpret_cast<const char*>(attribute[3]), static_cast<std::size_t>(attribute[4] - attribute[3])};
    }

    static bool hasReference(const xmlChar* const* attribute)
    {
        return std::memchr(attribute[3], '&', static_cast<std::size_t>(attribute[4] - attribute[3])) != nullptr;
    }

    // The value as the tree would hold it. Without entity substitution the parser keeps an
    // entity reference in the value as "&name;" and an ampersand as "&#38;"; only then does
    // the value hold an '&' at all.
    std::string_view attributeValue(const xmlChar* const* attribute)
    {
        const std::string_view raw = rawValue(attribute);
        if (raw.find('&') == std::string_view::npos)
            return raw;
        m_attributeText.clear();
        decodeReferences(raw, m_attributeText, 0);
        return m_attributeText;
    }

    [[noreturn]] void refuseLongText() const;
    void anyCharacters(const void* source, const xmlChar* text, int length);
    void referenceEnds(const xmlChar* name);
    void noteLookup(const void* source);
    bool contentCameSinceLookup(const void* source);
    void replayEntity(const xmlEntity* entity, int depth);
    void replayNodes(const xmlNode* node, const void* source, int depth);
    void internNames();
    int line() const;
    bool spaceOf(Attributes attributes, bool inherited) const;
    SectionEntries* sectionFor(Attributes attributes);
    void handOff();
    void decodeReferences(std::string_view text, std::string& out, int depth);
    void checkReadable(const xmlEntity* entity, const xmlChar* name) const;
    void countExpanded(std::size_t bytes);

    const std::filesystem::path& m_file;
    OnFailure m_onFailure;
    xmlParserCtxtPtr m_document = nullptr;
    std::uint64_t m_events = 0;
    std::vector<std::pair<const void*, std::uint64_t>> m_lookups;
    xml::ParseErrors m_errors;
    std::exception_ptr m_failure;
    bool m_stopped = false;
    ServiceSections m_sections;
    PerSection<ValuesKept> m_kept;
    std::size_t m_expanded = 0;

    InternedName m_servicio{result_names::kRoot}, m_salidas{result_names::kOutputPart},
        m_listasal{result_names::kSection}, m_salida{result_names::kValue};
    InternedName m_dato{result_names::kDato}, m_seq{result_names::kSeq}; // attributes
    xmlDictPtr m_namesDictionary = nullptr; // where they are interned
    bool m_declaresEntities = true;          // whether the document has a DTD

    int m_depth = -1;
    // The open elements whose xml:space changes what holds: their depth, and whether it is "preserve".
    std::vector<std::pair<int, bool>> m_spaceChanges;
    bool m_rootMatches = false;
    bool m_inOutputPart = false;
    SectionHandOff* m_handOff;
    SectionEntries* m_section = nullptr;
    Table m_sectionTable = Table::Subjects; // whose section m_section is
    bool m_handing = false;                 // whether m_section goes to m_handOff
    bool m_inEntry = false;
    const ValuesKept* m_sectionKept = nullptr; // of m_section
    std::size_t m_position = 0;                // of the next value in its entry
    bool m_inValue = false;
    bool m_keepValue = false; // in a value whose text and dato name are kept
    bool m_hasDato = false;
    std::string m_ansiDato;  // reused from value to value: no allocation per value
    std::string m_valueText; // UTF-8, untrimmed
    std::string m_attributeText;

    bool m_inRun = false;
    const void* m_runContext = nullptr;
    std::size_t m_runStart = 0;
    std::size_t m_runLength = 0;
    bool m_runBlank = true;
};

// Runs one event unless the read has ended; whatever it throws ends the read.
template <typename Event>
void guarded(SectionRead& read, xmlParserCtxtPtr parser, Event&& event)
{
    if (read.stopped())
        return;
    try {
        event(read);
    } catch (...) {
        read.fail(parser, std::current_exception());
    }
}

} // namespace enlazio::section_read_internal
