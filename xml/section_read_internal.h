// SPDX-License-Identifier: MIT
// Purpose: the export's read of the six sections as a state machine over SAX2 events, driven by its own parse or by the import's load.
#pragma once

#include "report/error.h"
#include "text/codepage.h"
#include "xml/service_document.h"
#include "xml/xml_support.h"

#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/SAX2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Only for xml/xml_section_reader.cpp and xml/service_document_load.cpp.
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

struct SectionName {
    const char* seq;
    SectionEntries ServiceSections::*entries;
    ValuesKept SectionValuesKept::*kept;
};

constexpr std::array<SectionName, 6> kSections{{
    {"MATERIAS", &ServiceSections::materias, &SectionValuesKept::materias},
    {"PROFESORES", &ServiceSections::profesores, &SectionValuesKept::profesores},
    {"AULAS", &ServiceSections::aulas, &SectionValuesKept::aulas},
    {"GRUPOS", &ServiceSections::grupos, &SectionValuesKept::grupos},
    {"ASIGNATURAS", &ServiceSections::asignaturas, &SectionValuesKept::asignaturas},
    {"TRAMOS", &ServiceSections::tramos, &SectionValuesKept::tramos},
}};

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
                         const SectionValuesKept& kept = {}, SectionHandOff* handOff = nullptr)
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

    void stop(xmlParserCtxtPtr context)
    {
        m_stopped = true;
        if (m_onFailure == OnFailure::EndRead)
            return;
        xmlStopParser(context);
        if (context != m_document)
            xmlStopParser(m_document);
    }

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
        ++m_depth;
        if (m_document->dict != m_namesDictionary)
            internNames();
        if (attributes.withDefaults > 0) {
            const bool inherited = preserving();
            if (const bool space = spaceOf(attributes, inherited); space != inherited)
                m_spaceChanges.emplace_back(m_depth, space);
        }
        // Each element decides its own state from its parent's, which is always the latest
        // element one level up; so the state needs no stack.
        switch (m_depth) {
        case kRoot:
            m_rootMatches = m_servicio.names(localname, uri);
            break;
        case kOutputPart:
            m_inOutputPart = m_rootMatches && m_salidas.names(localname, uri);
            break;
        case kSection:
            m_section = m_inOutputPart && m_listasal.names(localname, uri) ? sectionFor(attributes) : nullptr;
            break;
        case kEntry:
            m_inEntry = m_section != nullptr && m_listasal.names(localname, uri);
            if (m_inEntry) {
                m_section->beginEntry();
                m_position = 0;
            }
            break;
        case kValue:
            if (m_inEntry && m_salida.names(localname, uri))
                startValue(attributes.find(m_dato));
            break;
        default:
            break;
        }
    }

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

private:
    void beginTextRun(const void* source)
    {
        m_inRun = true;
        m_runContext = source;
        m_runStart = m_valueText.size();
        m_runLength = 0;
        m_runBlank = true;
    }

    [[noreturn]] void refuseLongText() const
    {
        xml::throwUnreadable(m_file, line(),
                             "un texto del documento pasa de " + std::to_string(kMaxTextBytes) +
                                 " bytes, más de lo que se lee");
    }

    void anyCharacters(const void* source, const xmlChar* text, int length)
    {
        const std::string_view piece(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
        if (source != m_document)
            countExpanded(piece.size());
        if (!m_inRun || source != m_runContext) {
            endTextRun();
            beginTextRun(source);
        }
        // The document's tree refuses a text node past this size; so does this read, in or
        // out of a value.
        m_runLength += piece.size();
        if (m_runLength > kMaxTextBytes)
            refuseLongText();
        if (!m_keepValue)
            return;
        if (m_runBlank && piece.find_first_not_of(" \t\n\r") != std::string_view::npos)
            m_runBlank = false;
        m_valueText.append(piece);
    }

public:

    void cdata(const void* source, const xmlChar* text, int length)
    {
        ++m_events;
        endTextRun();
        if (source != m_document)
            countExpanded(static_cast<std::size_t>(length));
        if (m_keepValue)
            m_valueText.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    }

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
    void reference(const void* source, const xmlChar* name)
    {
        if (!contentCameSinceLookup(source)) {
            if (const xmlEntity* entity = xmlGetDocEntity(m_document->myDoc, name))
                replayEntity(entity, 0);
        }
        referenceEnds(name);
    }

    // The parser looks an entity up before it parses the content of a reference to it.
    xmlEntityPtr entity(xmlParserCtxtPtr context, const xmlChar* name,
                        xmlEntityPtr (*lookUp)(void*, const xmlChar*) = &xmlSAX2GetEntity)
    {
        if (m_stopped) {
            // Each context that would expand one more entity after the read ended stops too,
            // so that nested contents are not parsed on for nothing.
            if (m_onFailure == OnFailure::StopParser) {
                xmlStopParser(context);
                return nullptr;
            }
            return lookUp(context, name);
        }
        noteLookup(context);
        return lookUp(context, name);
    }

private:
    void referenceEnds(const xmlChar* name)
    {
        ++m_events;
        endTextRun();
        if (!m_inValue)
            return;
        const xmlEntity* entity = xmlGetDocEntity(m_document->myDoc, name);
        checkReadable(entity, name);
    }

    // Per parser context, the count of events when it last looked an entity up. Contexts nest,
    // so the entries form a stack: a reference drops its own and those of its content's contexts.
    void noteLookup(const void* source)
    {
        std::erase_if(m_lookups, [&](const auto& lookup) { return lookup.first == source; });
        m_lookups.emplace_back(source, m_events);
    }

    bool contentCameSinceLookup(const void* source)
    {
        for (std::size_t i = m_lookups.size(); i-- > 0;) {
            if (m_lookups[i].first == source) {
                const bool came = m_events > m_lookups[i].second;
                m_lookups.resize(i);
                return came;
            }
        }
        return true; // no lookup of its own: the parser gave whatever there was
    }

    // The events the parser gives for an internal entity's content, from the tree it kept of it.
    void replayEntity(const xmlEntity* entity, int depth)
    {
        if (entity->etype != XML_INTERNAL_GENERAL_ENTITY)
            return; // not loaded: the reference itself says so
        if (depth >= kMaxEntityDepth)
            xml::throwUnreadable(m_file, line(), "las entidades están anidadas demasiado hondo");
        if (entity->children == nullptr) {
            if (entity->content != nullptr && entity->content[0] != 0)
                xml::throwUnreadable(m_file, line(),
                                     "el contenido de la entidad \"" + std::string(reinterpret_cast<const char*>(entity->name))
                                         + "\" no se pudo leer de nuevo");
            return;
        }
        replayNodes(entity->children, entity, depth);
    }

    void replayNodes(const xmlNode* node, const void* source, int depth)
    {
        for (; node != nullptr && !m_stopped; node = node->next) {
            switch (node->type) {
            case XML_TEXT_NODE:
                characters(source, node->content, xmlStrlen(node->content));
                break;
            case XML_CDATA_SECTION_NODE:
                cdata(source, node->content, xmlStrlen(node->content));
                break;
            case XML_ELEMENT_NODE:
                startElement(source, node->name, nullptr, Attributes{nullptr, 0, 0});
                replayNodes(node->children, source, depth);
                endElement(source);
                break;
            case XML_ENTITY_REF_NODE:
                if (const xmlEntity* inner = xmlGetDocEntity(m_document->myDoc, node->name))
                    replayEntity(inner, depth + 1);
                referenceEnds(node->name);
                break;
            default:
                otherNode();
                break;
            }
        }
    }

    void internNames()
    {
        // Without a DTD a reference can only be to a character or a predefined entity: the
        // parser refuses any other, and those it accepts are always readable.
        m_declaresEntities = m_document->myDoc == nullptr || m_document->myDoc->intSubset != nullptr
                          || m_document->myDoc->extSubset != nullptr;
        m_namesDictionary = m_document->dict;
        for (InternedName* name : {&m_servicio, &m_salidas, &m_listasal, &m_salida, &m_dato, &m_seq})
            name->interned = m_namesDictionary != nullptr
                ? xmlDictLookup(m_namesDictionary, reinterpret_cast<const xmlChar*>(name->text), -1)
                : nullptr;
    }

    int line() const { return m_document != nullptr ? xmlSAX2GetLineNumber(m_document) : 0; }

    // Whether xml:space="preserve" holds for the innermost open element.
    bool preserving() const { return !m_spaceChanges.empty() && m_spaceChanges.back().second; }

    static std::string_view rawValue(const xmlChar* const* attribute)
    {
        return {reinterpret_cast<const char*>(attribute[3]), static_cast<std::size_t>(attribute[4] - attribute[3])};
    }

    bool spaceOf(Attributes attributes, bool inherited) const
    {
        for (int i = 0; i < attributes.withDefaults; ++i) {
            const xmlChar* const* attribute = attributes.items + 5 * i;
            if (attribute[2] == nullptr || std::strcmp(reinterpret_cast<const char*>(attribute[0]), "space") != 0 ||
                !xmlStrEqual(attribute[2], XML_XML_NAMESPACE))
                continue;
            const std::string_view value = rawValue(attribute);
            if (value == "preserve")
                return true;
            if (value == "default")
                return false;
        }
        return inherited;
    }

    SectionEntries* sectionFor(Attributes attributes)
    {
        const xmlChar* const* seq = attributes.find(m_seq);
        if (seq == nullptr)
            return nullptr;
        const std::string_view value = attributeValue(seq);
        m_handing = false;
        for (const SectionName& section : kSections) {
            if (value == section.seq) {
                SectionEntries& entries = m_sections.*section.entries;
                entries.markPresent();
                m_sectionKept = &(m_kept.*section.kept);
                m_sectionMember = section.entries;
                m_handing = m_handOff != nullptr && m_handOff->takes(section.entries);
                return &entries;
            }
        }
        return nullptr;
    }

    // The entries read so far go to the hand-off; the section stays present, empty.
    void handOff()
    {
        if (m_section->entryCount() == 0)
            return;
        SectionEntries block = std::move(*m_section);
        *m_section = SectionEntries();
        m_section->markPresent();
        m_handOff->take(m_sectionMember, std::move(block));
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

    void decodeReferences(std::string_view text, std::string& out, int depth)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t amp = text.find('&', i);
            out.append(text.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
            if (amp == std::string_view::npos)
                return;
            const std::size_t semicolon = text.find(';', amp);
            if (semicolon == std::string_view::npos) {
                out.append(text.substr(amp)); // not a reference: the parser would have refused it
                return;
            }
            const std::string name(text.substr(amp + 1, semicolon - amp - 1));
            i = semicolon + 1;
            if (!name.empty() && name[0] == '#') {
                appendCharacterReference(name, out);
                continue;
            }
            const xmlEntity* entity = xmlGetDocEntity(m_document->myDoc, reinterpret_cast<const xmlChar*>(name.c_str()));
            checkReadable(entity, reinterpret_cast<const xmlChar*>(name.c_str()));
            if (depth >= kMaxEntityDepth)
                xml::throwUnreadable(m_file, line(), "las entidades están anidadas demasiado hondo");
            const std::string_view content =
                entity->content != nullptr ? reinterpret_cast<const char*>(entity->content) : "";
            if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
                countExpanded(content.size());
                out.append(content);
            } else {
                const std::size_t before = out.size();
                decodeReferences(content, out, depth + 1);
                countExpanded(out.size() - before);
            }
        }
    }

    static void appendCharacterReference(const std::string& reference, std::string& out)
    {
        const bool hex = reference.size() > 1 && (reference[1] == 'x' || reference[1] == 'X');
        const char* digits = reference.c_str() + (hex ? 2 : 1);
        char* end = nullptr;
        const unsigned long code = std::strtoul(digits, &end, hex ? 16 : 10);
        xmlChar utf8[8];
        if (*digits == 0 || *end != 0 || code > 0x10FFFF) {
            out.append("&").append(reference).append(";");
            return;
        }
        const int length = xmlCopyCharMultiByte(utf8, static_cast<int>(code));
        out.append(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(std::max(length, 0)));
    }

    // An external or undeclared entity is never loaded: the read stops rather than read it as empty.
    void checkReadable(const xmlEntity* entity, const xmlChar* name) const
    {
        const std::string text = reinterpret_cast<const char*>(name);
        if (entity == nullptr) {
            xml::throwUnreadable(m_file, line(),
                                 "la entidad \"" + text +
                                     "\" no está declarada en el documento (una DTD externa no se carga)");
        }
        if (entity->etype != XML_INTERNAL_GENERAL_ENTITY && entity->etype != XML_INTERNAL_PREDEFINED_ENTITY) {
            xml::throwUnreadable(m_file, line(),
                                 "la entidad externa \"" + text +
                                     "\" no se carga: un documento de servicio no puede traer contenido de fuera");
        }
    }

    void countExpanded(std::size_t bytes)
    {
        m_expanded += bytes;
        if (m_expanded > kMaxExpandedBytes) {
            xml::throwUnreadable(m_file, line(),
                                 "las entidades se expanden a más de " + std::to_string(kMaxExpandedBytes) +
                                     " bytes de texto");
        }
    }

    void endTextRun()
    {
        if (!m_inRun)
            return;
        m_inRun = false;
        if (m_inValue && m_runBlank && !preserving())
            m_valueText.resize(m_runStart);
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

    const std::filesystem::path& m_file;
    OnFailure m_onFailure;
    xmlParserCtxtPtr m_document = nullptr;
    std::uint64_t m_events = 0;
    std::vector<std::pair<const void*, std::uint64_t>> m_lookups;
    xml::ParseErrors m_errors;
    std::exception_ptr m_failure;
    bool m_stopped = false;
    ServiceSections m_sections;
    SectionValuesKept m_kept;
    std::size_t m_expanded = 0;

    InternedName m_servicio{"SERVICIO"}, m_salidas{"SALIDAS"}, m_listasal{"listasal"}, m_salida{"salida"};
    InternedName m_dato{"dato"}, m_seq{"seq"}; // attributes
    xmlDictPtr m_namesDictionary = nullptr; // where they are interned
    bool m_declaresEntities = true;          // whether the document has a DTD

    int m_depth = -1;
    // The open elements whose xml:space changes what holds: their depth, and whether it is "preserve".
    std::vector<std::pair<int, bool>> m_spaceChanges;
    bool m_rootMatches = false;
    bool m_inOutputPart = false;
    SectionHandOff* m_handOff;
    SectionEntries* m_section = nullptr;
    SectionEntries ServiceSections::*m_sectionMember = nullptr; // where m_section lies
    bool m_handing = false;                                     // whether m_section goes to m_handOff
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
