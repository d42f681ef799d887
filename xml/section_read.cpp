// SPDX-License-Identifier: MIT
// Purpose: the section read's events met once an entry or more rarely: the envelope, the sections, entities, xml:space.
#include "xml/section_read.h"

#include "outcome/error.h"

#include <algorithm>
#include <cstdlib>

namespace enlazio::section_read_internal {

void SectionRead::stop(xmlParserCtxtPtr context)
{
    m_stopped = true;
    if (m_onFailure == OnFailure::EndRead)
        return;
    xmlStopParser(context);
    if (context != m_document)
        xmlStopParser(m_document);
}

void SectionRead::startOtherElement(const xmlChar* localname, const xmlChar* uri, Attributes attributes)
{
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

void SectionRead::refuseLongText() const
{
    xml::throwUnreadable(m_file, line(),
                         "un texto del documento pasa de " + std::to_string(kMaxTextBytes) +
                             " bytes, más de lo que se lee");
}

void SectionRead::anyCharacters(const void* source, const xmlChar* text, int length)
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

void SectionRead::cdata(const void* source, const xmlChar* text, int length)
{
    ++m_events;
    endTextRun();
    if (source != m_document)
        countExpanded(static_cast<std::size_t>(length));
    if (m_keepValue)
        m_valueText.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

void SectionRead::reference(const void* source, const xmlChar* name)
{
    if (!contentCameSinceLookup(source)) {
        if (const xmlEntity* entity = xmlGetDocEntity(m_document->myDoc, name))
            replayEntity(entity, 0);
    }
    referenceEnds(name);
}

xmlEntityPtr SectionRead::entity(xmlParserCtxtPtr context, const xmlChar* name,
                                 xmlEntityPtr (*lookUp)(void*, const xmlChar*))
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

void SectionRead::referenceEnds(const xmlChar* name)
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
void SectionRead::noteLookup(const void* source)
{
    std::erase_if(m_lookups, [&](const auto& lookup) { return lookup.first == source; });
    m_lookups.emplace_back(source, m_events);
}

bool SectionRead::contentCameSinceLookup(const void* source)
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
void SectionRead::replayEntity(const xmlEntity* entity, int depth)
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

void SectionRead::replayNodes(const xmlNode* node, const void* source, int depth)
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

void SectionRead::internNames()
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

int SectionRead::line() const
{
    return m_document != nullptr ? xmlSAX2GetLineNumber(m_document) : 0;
}

bool SectionRead::spaceOf(Attributes attributes, bool inherited) const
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

SectionEntries* SectionRead::sectionFor(Attributes attributes)
{
    const xmlChar* const* seq = attributes.find(m_seq);
    if (seq == nullptr)
        return nullptr;
    const std::string_view value = attributeValue(seq);
    m_handing = false;
    for (const Table table : kExportedTables) {
        if (value == tableModel(table).section) {
            SectionEntries& entries = m_sections[table];
            entries.markPresent();
            m_sectionKept = &m_kept[table];
            m_sectionTable = table;
            m_handing = m_handOff != nullptr && m_handOff->takes(table);
            return &entries;
        }
    }
    return nullptr;
}

// The entries read so far go to the hand-off; the section stays present, empty.
void SectionRead::handOff()
{
    if (m_section->entryCount() == 0)
        return;
    SectionEntries block = std::move(*m_section);
    *m_section = SectionEntries();
    m_section->markPresent();
    m_handOff->take(m_sectionTable, std::move(block));
}

namespace {

void appendCharacterReference(const std::string& reference, std::string& out)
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

} // namespace

void SectionRead::decodeReferences(std::string_view text, std::string& out, int depth)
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

// An external or undeclared entity is never loaded: the read stops rather than read it as empty.
void SectionRead::checkReadable(const xmlEntity* entity, const xmlChar* name) const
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

void SectionRead::countExpanded(std::size_t bytes)
{
    m_expanded += bytes;
    if (m_expanded > kMaxExpandedBytes) {
        xml::throwUnreadable(m_file, line(),
                             "las entidades se expanden a más de " + std::to_string(kMaxExpandedBytes) +
                                 " bytes de texto");
    }
}

} // namespace enlazio::section_read_internal
