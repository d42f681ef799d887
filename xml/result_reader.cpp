// SPDX-License-Identifier: MIT
// Purpose: the streaming read of a result document: libxml2's SAX2 events straight into its sections and activities.
#include "xml/result_reader.h"

#include "outcome/error.h"
#include "platform/file_system.h"
#include "xml/result_names.h"
#include "xml/xml_encodings.h"
#include "xml/xml_support.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace enlazio {
namespace {

namespace fs = std::filesystem;
namespace names = result_names;

// The file read in large blocks through the file system, handed to the parser in the
// pieces it asks for (4 KB each).
class BlockInput {
public:
    static constexpr std::size_t kBlock = 1 << 20;

    explicit BlockInput(const fs::path& file)
    {
        // Its encoding must be known before the first byte is parsed.
        xml::registerEncodings();
        const std::string opening = "No se puede abrir el documento \"" + xml::displayPath(file) + "\": ";
        if (platform::isFolder(file))
            throw Error(ErrorCode::FileNotFound, opening + "es una carpeta, no un archivo");
        platform::IoError error;
        m_file = platform::fileSystem().open(file, platform::OpenMode::ReadShared, error);
        if (!m_file)
            throw Error(ErrorCode::FileNotFound, opening + error.reason);
        const std::optional<std::uint64_t> size = m_file->size();
        if (!size)
            throw Error(ErrorCode::FileNotFound, opening + m_file->lastError());
        m_size = *size;
    }

    static int read(void* context, char* buffer, int length)
    {
        auto* self = static_cast<BlockInput*>(context);
        if (self->m_readError)
            return -1;
        if (length <= 0)
            return 0;
        if (self->m_next == self->m_end && !self->nextBlock())
            return self->m_readError ? -1 : 0;
        const std::size_t given = std::min(static_cast<std::size_t>(length), self->m_end - self->m_next);
        std::memcpy(buffer, self->m_block.get() + self->m_next, given);
        self->m_next += given;
        self->m_handed += given;
        return static_cast<int>(given);
    }
    static int close(void*) { return 0; } // the destructor closes

    std::uint64_t size() const { return m_size; }
    std::uint64_t remaining() const { return m_size - m_handed; }
    const std::optional<std::string>& readError() const { return m_readError; }

private:
    bool nextBlock()
    {
        const std::uint64_t left = m_size - m_read;
        if (left == 0)
            return false;
        if (!m_block)
            m_block = std::make_unique<char[]>(kBlock);
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
        if (!m_file->readAt(m_read, m_block.get(), piece)) {
            const std::string reason = m_file->lastError();
            m_readError = reason.empty() ? "el archivo se acortó mientras se leía" : reason;
            return false;
        }
        m_read += piece;
        m_next = 0;
        m_end = piece;
        return true;
    }

    std::unique_ptr<platform::File> m_file;
    std::uint64_t m_size = 0, m_read = 0, m_handed = 0;
    std::unique_ptr<char[]> m_block;
    std::size_t m_next = 0, m_end = 0;
    std::optional<std::string> m_readError;
};

// A name of the result, looked up in the parser's dictionary, which hands element and
// attribute names from there: the same name comes as the same pointer.
struct Name {
    const char* text;
    const xmlChar* interned = nullptr;

    bool is(const xmlChar* name) const
    {
        return name == interned
            || (static_cast<char>(name[0]) == text[0] && std::strcmp(reinterpret_cast<const char*>(name), text) == 0);
    }
};

std::string_view textOf(const xmlChar* text, int length)
{
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)};
}

// SAX2's attributes: five pointers each (local name, prefix, URI, value, end). Those a DTD
// adds by default come last and are passed over, as the document's tree leaves them out.
std::optional<std::string_view> attribute(const xmlChar** attributes, int written, const Name& name)
{
    for (int i = 0; i < written; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        if (a[2] == nullptr && name.is(a[0]))
            return std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
    }
    return std::nullopt;
}

// What a value's text goes to.
enum class Target : std::uint8_t { None, Centre, Year, Employee, TakingOffice, Activity };

// The read's state over the events: each element decides its own state from its parent's,
// which is always the latest element one level up.
class ResultRead {
public:
    // libxml2's own bound for a text node without XML_PARSE_HUGE, for each value read.
    static constexpr std::size_t kMaxTextBytes = XML_MAX_TEXT_LENGTH;
    // The smallest activity entry the import writes, every value empty, takes more bytes:
    // what is left of the file bounds the activities to come.
    static constexpr std::uint64_t kSmallestActivityBytes = 200;

    ResultRead(const fs::path& file, const BlockInput& input)
        : m_file(file), m_source(input), m_numbering(m_result.texts)
    {
    }

    void attach(xmlParserCtxtPtr parser)
    {
        m_parser = parser;
        for (Name* name : {&m_root, &m_inputPart, &m_input, &m_outputPart, &m_status, &m_section, &m_value, &m_seq,
                           &m_dato})
            name->interned = parser->dict != nullptr
                ? xmlDictLookup(parser->dict, reinterpret_cast<const xmlChar*>(name->text), -1)
                : nullptr;
    }

    xml::ParseErrors& errors() { return m_errors; }
    bool stopped() const { return m_stopped; }
    void stop()
    {
        m_stopped = true;
        xmlStopParser(m_parser);
    }
    void fail(std::exception_ptr failure)
    {
        if (!m_failure)
            m_failure = std::move(failure);
        stop();
    }
    void rethrowFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }
    bool wrongRoot() const { return m_wrongRoot; }

    void startElement(const xmlChar* name, const xmlChar* uri, const xmlChar** attributes, int written)
    {
        ++m_depth;
        if (m_target != Target::None)
            return; // an element inside a value: only its text counts, as in the value's content
        const bool plain = uri == nullptr; // nothing of a result is in a namespace
        switch (m_depth) {
        case 0:
            if (!plain || !m_root.is(name))
                refuseRoot(name, plain);
            break;
        case 1:
            m_inInputs = plain && !m_inputsSeen && m_inputPart.is(name);
            m_inputsSeen = m_inputsSeen || m_inInputs;
            m_inOutput = plain && !m_found && m_outputPart.is(name);
            if (m_inOutput)
                beginOutputPart();
            break;
        case 2:
            m_inStatus = m_inOutput && plain && m_status.is(name);
            m_inSection = m_inOutput && plain && m_section.is(name)
                && attribute(attributes, written, m_seq).value_or("").starts_with(names::kTeacherPrefix);
            if (m_inSection)
                beginSection();
            else if (m_inInputs && plain && m_input.is(name))
                startInput(attribute(attributes, written, m_dato));
            break;
        case 3:
            m_inActivity = false;
            if (!plain)
                break;
            if (m_inStatus && m_value.is(name))
                m_hasStatus = m_hasStatus || attribute(attributes, written, m_dato) == datoName(Dato::CnError);
            else if (m_inSection && m_value.is(name))
                startTeacherValue(attribute(attributes, written, m_dato));
            else if (m_inSection && m_section.is(name)
                     && attribute(attributes, written, m_seq).value_or("").starts_with(names::kActivityPrefix))
                beginActivity();
            break;
        case 4:
            if (m_inActivity && plain && m_value.is(name))
                startActivityValue(attribute(attributes, written, m_dato));
            break;
        default:
            break;
        }
    }

    void endElement()
    {
        if (m_target != Target::None) {
            if (m_depth == m_targetDepth)
                finishValue();
        } else if (m_depth == 2 && m_inSection) {
            ResultActivities::Section& section = m_result.sections.back();
            section.activityCount = m_result.activities.size() - section.firstActivity;
            m_inSection = false;
        } else if (m_depth == 1) {
            if (m_inOutput)
                endOutputPart();
            m_inInputs = m_inOutput = m_inStatus = false;
        }
        --m_depth;
    }

    void characters(const xmlChar* text, int length)
    {
        if (m_target == Target::None)
            return;
        if (m_text.size() + static_cast<std::size_t>(length) > kMaxTextBytes)
            refuse("un texto del resultado pasa de " + std::to_string(kMaxTextBytes) + " bytes, más de lo que se lee");
        m_text.append(textOf(text, length));
    }

    [[noreturn]] void refuseDeclaredEntity(const xmlChar* name) const
    {
        refuse("declara la entidad \"" + std::string(reinterpret_cast<const char*>(name))
               + "\", y un resultado no trae entidades: no se lee");
    }
    [[noreturn]] void refuseReference(const xmlChar* name) const
    {
        refuse("la entidad \"" + std::string(reinterpret_cast<const char*>(name))
               + "\" no está declarada en el documento (una DTD externa no se carga)");
    }

    ResultActivities take()
    {
        if (!m_found)
            notAResult("no tiene, bajo su raíz, un " + std::string(names::kOutputPart) + " con el estado "
                       + names::kStatus + " y su " + std::string(datoName(Dato::CnError)));
        return std::move(m_result);
    }

    [[noreturn]] void notAResult(const std::string& why) const
    {
        throw Error(ErrorCode::XmlStructure, "El documento \"" + xml::displayPath(m_file)
                                                 + "\" no es el resultado de una importación: " + why);
    }
    const std::string& rootFound() const { return m_rootFound; }

private:
    [[noreturn]] void refuse(const std::string& why) const
    {
        xml::throwUnreadable(m_file, m_parser != nullptr ? xmlSAX2GetLineNumber(m_parser) : 0, why);
    }

    // Not a result: no need to read further, only to say what the root is.
    void refuseRoot(const xmlChar* name, bool plain)
    {
        std::string found = reinterpret_cast<const char*>(name);
        if (found.size() > 60) { // at a character's start: names are UTF-8 by now
            std::size_t cut = 60;
            while (cut > 0 && (static_cast<unsigned char>(found[cut]) & 0xC0) == 0x80)
                --cut;
            found = found.substr(0, cut) + "…";
        }
        m_rootFound = "<" + found + ">" + (plain ? "" : " en un espacio de nombres");
        m_wrongRoot = true;
        stop();
    }

    void beginOutputPart()
    {
        m_hasStatus = false;
        m_sectionsBefore = m_result.sections.size();
        m_activitiesBefore = m_result.activities.size();
    }

    // The first output part with the status is the result's; what another one held is dropped.
    void endOutputPart()
    {
        if (m_hasStatus) {
            m_found = true;
            return;
        }
        m_result.sections.resize(m_sectionsBefore);
        m_result.activities.resize(m_activitiesBefore);
    }

    void beginSection()
    {
        m_result.sections.push_back({0, 0, m_result.activities.size(), 0});
        m_sectionValues = 0;
    }

    void beginActivity()
    {
        std::vector<ResultActivities::Activity>& activities = m_result.activities;
        if (activities.size() >= std::numeric_limits<std::uint32_t>::max())
            refuse("tiene más actividades de las que se leen");
        if (!m_reserved) {
            // Once: the activities the rest of the file can hold, so that the store is not
            // copied as it grows (pages reserved and never written cost no memory).
            m_reserved = true;
            activities.reserve(activities.size() + m_source.remaining() / kSmallestActivityBytes + 1);
        }
        activities.push_back({});
        m_inActivity = true;
        m_activityValues = 0;
        m_position = 0;
    }

    void startInput(std::optional<std::string_view> dato)
    {
        if (dato == names::kCentre && !m_centreSeen) {
            m_centreSeen = true;
            collect(Target::Centre);
        } else if (dato == names::kYear && !m_yearSeen) {
            m_yearSeen = true;
            collect(Target::Year);
        }
    }

    void startTeacherValue(std::optional<std::string_view> dato)
    {
        for (const Dato which : {Dato::XEmpleado, Dato::FTomapos}) {
            const unsigned bit = which == Dato::XEmpleado ? 1u : 2u;
            if (dato == datoName(which) && (m_sectionValues & bit) == 0) {
                m_sectionValues |= bit;
                collect(which == Dato::XEmpleado ? Target::Employee : Target::TakingOffice);
            }
        }
    }

    // Each value by its name, the first of a name counting; the import writes them in order,
    // so the value at a position is most often the one of that position.
    void startActivityValue(std::optional<std::string_view> dato)
    {
        const std::size_t position = m_position++;
        if (!dato)
            return;
        std::size_t which = position;
        if (which >= 6 || *dato != datoName(kActivityValues[which])) {
            which = 0;
            while (which < 6 && *dato != datoName(kActivityValues[which]))
                ++which;
        }
        if (which == 6 || (m_activityValues & (1u << which)) != 0)
            return;
        m_activityValues |= 1u << which;
        m_activityValue = which;
        collect(Target::Activity);
    }

    void collect(Target target)
    {
        m_target = target;
        m_targetDepth = m_depth;
        m_text.clear();
    }

    void finishValue()
    {
        const Target target = std::exchange(m_target, Target::None);
        if (target == Target::Centre || target == Target::Year) {
            // Trimmed as the chosen document's own are read (ServiceDocument::inputValue).
            const std::size_t first = m_text.find_first_not_of(" \t\r\n");
            const std::size_t last = m_text.find_last_not_of(" \t\r\n");
            (target == Target::Centre ? m_result.centre : m_result.year) =
                first == std::string::npos ? std::string() : m_text.substr(first, last - first + 1);
            return;
        }
        if (m_result.texts.size() >= TextNumbering<std::string>::kMaxTexts)
            refuse("tiene más textos distintos de los que se leen");
        const std::uint32_t number = m_numbering.number(m_text);
        if (target == Target::Employee)
            m_result.sections.back().employee = number;
        else if (target == Target::TakingOffice)
            m_result.sections.back().takingOffice = number;
        else
            m_result.activities.back().value[m_activityValue] = number;
    }

    const fs::path& m_file;
    const BlockInput& m_source;
    xmlParserCtxtPtr m_parser = nullptr;
    xml::ParseErrors m_errors;
    std::exception_ptr m_failure;
    bool m_stopped = false;

    Name m_root{names::kRoot}, m_inputPart{names::kInputPart}, m_input{names::kInput},
        m_outputPart{names::kOutputPart}, m_status{names::kStatus}, m_section{names::kSection},
        m_value{names::kValue}, m_seq{names::kSeq}, m_dato{names::kDato};

    ResultActivities m_result;
    TextNumbering<std::string> m_numbering;
    bool m_reserved = false;

    int m_depth = -1; // of the latest element started: the root 0
    bool m_wrongRoot = false;
    std::string m_rootFound;
    bool m_inputsSeen = false, m_inInputs = false, m_centreSeen = false, m_yearSeen = false;
    bool m_found = false; // the result's output part read whole
    bool m_inOutput = false, m_hasStatus = false;
    std::size_t m_sectionsBefore = 0, m_activitiesBefore = 0;
    bool m_inStatus = false, m_inSection = false, m_inActivity = false;
    unsigned m_sectionValues = 0, m_activityValues = 0; // which values came, a bit each
    std::size_t m_position = 0;                         // of the next value in the activity
    std::size_t m_activityValue = 0;                    // which one is being read

    Target m_target = Target::None;
    int m_targetDepth = 0;
    std::string m_text; // UTF-8, reused from value to value
};

ResultRead& readOf(void* context)
{
    return *static_cast<ResultRead*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// No exception may cross libxml2's frames: a failure waits until the parser has returned.
template <typename Event>
void guarded(void* context, Event&& event)
{
    ResultRead& read = readOf(context);
    if (read.stopped())
        return;
    try {
        event(read);
    } catch (...) {
        read.fail(std::current_exception());
    }
}

void onStartElement(void* context, const xmlChar* localname, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
                    int attributeCount, int defaultedCount, const xmlChar** attributes)
{
    guarded(context, [&](ResultRead& read) {
        read.startElement(localname, uri, attributes, attributeCount - defaultedCount);
    });
}

void onEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    guarded(context, [](ResultRead& read) { read.endElement(); });
}

void onCharacters(void* context, const xmlChar* text, int length)
{
    guarded(context, [&](ResultRead& read) { read.characters(text, length); });
}

// A result declares no entity: its content is all in it. The parser is stopped at the
// first declaration, before anything could refer to it.
void onEntityDeclaration(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    guarded(context, [&](ResultRead& read) { read.refuseDeclaredEntity(name); });
}

void onUnparsedEntityDeclaration(void* context, const xmlChar* name, const xmlChar*, const xmlChar*, const xmlChar*)
{
    guarded(context, [&](ResultRead& read) { read.refuseDeclaredEntity(name); });
}

// Only the five predefined ones are known; an unknown one the parser lets through (the
// document names an external DTD that is never loaded) would lose its text.
xmlEntityPtr onGetEntity(void*, const xmlChar* name)
{
    return xmlGetPredefinedEntity(name);
}

void onReference(void* context, const xmlChar* name)
{
    guarded(context, [&](ResultRead& read) { read.refuseReference(name); });
}

void onError(void* context, xmlErrorPtr error)
{
    ResultRead& read = readOf(context);
    read.errors().record(error);
    if (read.errors().failed() && !read.stopped())
        read.stop();
}

} // namespace

ResultActivities readEarlierResult(const fs::path& file)
{
    BlockInput input(file);
    ResultRead read(file, input);
    xml::GlobalErrorCapture capture(read.errors());

    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &onStartElement;
    sax.endElementNs = &onEndElement;
    sax.characters = &onCharacters;
    sax.ignorableWhitespace = &onCharacters;
    sax.cdataBlock = &onCharacters;
    sax.entityDecl = &onEntityDeclaration;
    sax.unparsedEntityDecl = &onUnparsedEntityDeclaration;
    sax.getEntity = &onGetEntity;
    sax.reference = &onReference;
    sax.serror = &onError;

    std::unique_ptr<xmlParserCtxt, xml::ParserDeleter> parser(xmlCreateIOParserCtxt(
        &sax, nullptr, &BlockInput::read, &BlockInput::close, &input, XML_CHAR_ENCODING_NONE));
    if (!parser)
        throw Error(ErrorCode::Internal, "No se pudo preparar el analizador XML");
    xmlCtxtUseOptions(parser.get(), xml::kSafeParseOptions);
    parser->_private = &read;
    read.attach(parser.get());

    xmlParseDocument(parser.get());
    if (input.readError())
        xml::throwUnreadable(file, 0, *input.readError());
    if (input.size() == 0)
        xml::throwParseError(file, 0, "el archivo está vacío");
    read.rethrowFailure();
    if (read.wrongRoot())
        read.notAResult("su elemento raíz es " + read.rootFound() + ", no <" + names::kRoot + ">");
    if (read.errors().failed())
        xml::throwParseError(file, read.errors().line(), read.errors().reason());
    if (!parser->wellFormed)
        xml::throwParseError(file, 0, "el analizador XML se detuvo sin dar el motivo");
    return read.take();
}

} // namespace enlazio
