// SPDX-License-Identifier: MIT
// Purpose: the service document as a tree for the import: load safely, rewrite, save atomically.
#include "xml/service_document.h"

#include "text/codepage.h"
#include "report/error.h"
#include "xml/xml_content_writer.h"
#include "xml/xml_support.h"
#include "platform/atomic_file.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <system_error>
#include <unordered_set>


namespace enlazio {

struct ServiceDocument::Impl {
    xmlDocPtr doc = nullptr;
    std::filesystem::path source;
    // Elements created and not yet appended, and subtrees removed from the tree: the
    // caller may still hold them, so they live as long as the document.
    std::unordered_set<xmlNodePtr> detached;

    ~Impl()
    {
        // Freed before the document: their names may live in the document's dictionary.
        for (xmlNodePtr node : detached)
            xmlFreeNode(node);
        if (doc != nullptr)
            xmlFreeDoc(doc);
    }
};

namespace {

xmlNodePtr toXml(XmlNode* node)
{
    return reinterpret_cast<xmlNodePtr>(node);
}

XmlNode* fromXml(xmlNodePtr node)
{
    return reinterpret_cast<XmlNode*>(node);
}

const xmlChar* xmlText(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string nodeName(const xmlNode* node)
{
    return node != nullptr && node->name != nullptr ? reinterpret_cast<const char*>(node->name) : std::string();
}

// Appends rather than "<" + name: GCC 12 warns falsely (-Wrestrict) on that form.
std::string tagOf(const xmlNode* node)
{
    std::string tag("<");
    tag += nodeName(node);
    tag += '>';
    return tag;
}

xmlNodePtr requireElement(XmlNode* node, const char* operation)
{
    xmlNodePtr element = toXml(node);
    if (element == nullptr || element->type != XML_ELEMENT_NODE) {
        throw Error(ErrorCode::XmlStructure,
                    std::string("Documento de servicio: ") + operation + " necesita un elemento y no lo tiene");
    }
    return element;
}

void requireValidName(std::string_view name, const char* what)
{
    // The import names the same few elements and attributes over and over: the last
    // names found valid are not checked again.
    thread_local std::array<std::string, 4> known;
    thread_local std::size_t nextKnown = 0;
    for (const std::string& valid : known)
        if (!valid.empty() && valid == name)
            return;
    const std::string text(name);
    if (text.empty() || text.find('\0') != std::string::npos || xmlValidateName(xmlText(text), 0) != 0) {
        throw Error(ErrorCode::Internal, std::string("Nombre de ") + what + " no válido en XML: \"" + text + "\"");
    }
    known[nextKnown++ % known.size()] = text;
}

// 8-bit text to UTF-8 for the tree, refused when XML cannot hold it (see isSavableText).
// `where` names the place for the message, and is only asked when there is one to give.
template <typename Where>
std::string ansiToXmlText(std::string_view ansi, Where where)
{
    if (!xml::isSavableText(ansi))
        xml::throwUnsavableText(ansi, where());
    return codePageToUtf8(ansi);
}

// What a load keeps beside the parser: the errors, and for a load that leaves out the
// output part, where the parse stands and libxml2's own tree builders.
struct LoadState {
    xml::ParseErrors errors;
    xmlSAXHandler builders {};
    int depth = 0;           // open elements kept in the tree: the root is 1
    int skipped = 0;         // open elements inside the output part left out, itself included
    bool outputPartSeen = false;
    const std::function<void(SaveStart)>* onOutputPart = nullptr;
};

std::optional<SaveStart> saveStartOf(xmlDocPtr doc, const xmlParserCtxt& parser);

void parseErrorHandler(void* context, xmlErrorPtr error)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<LoadState*>(parser->_private)->errors.record(error);
}

LoadState& stateOf(void* context)
{
    return *static_cast<LoadState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// The tree builders, called for everything but the content of the first SALIDAS under the
// root. The parser checks that content as always; only no node is made of it.
void startElementLeavingOut(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                            int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                            const xmlChar** attributes)
{
    LoadState& state = stateOf(context);
    if (state.skipped > 0) {
        ++state.skipped;
        return;
    }
    state.builders.startElementNs(context, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                                  defaultedCount, attributes);
    ++state.depth;
    if (state.depth == 2 && !state.outputPartSeen && prefix == nullptr && uri == nullptr
        && std::strcmp(reinterpret_cast<const char*>(localname), "SALIDAS") == 0) {
        state.outputPartSeen = true;
        state.skipped = 1;
        if (state.onOutputPart != nullptr && *state.onOutputPart) {
            // Nothing may leave a libxml2 callback by an exception; without a start the
            // result is simply written once the whole document is read.
            try {
                auto* parser = static_cast<xmlParserCtxtPtr>(context);
                if (std::optional<SaveStart> start = saveStartOf(parser->myDoc, *parser))
                    (*state.onOutputPart)(std::move(*start));
            } catch (...) {
            }
        }
    }
}

void endElementLeavingOut(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    LoadState& state = stateOf(context);
    if (state.skipped > 1) {
        --state.skipped;
        return;
    }
    state.skipped = 0; // the output part's own end, or an element kept
    --state.depth;
    state.builders.endElementNs(context, localname, prefix, uri);
}

void charactersLeavingOut(void* context, const xmlChar* text, int length)
{
    if (stateOf(context).skipped == 0)
        stateOf(context).builders.characters(context, text, length);
}

void blanksLeavingOut(void* context, const xmlChar* text, int length)
{
    if (stateOf(context).skipped == 0)
        stateOf(context).builders.ignorableWhitespace(context, text, length);
}

void cdataLeavingOut(void* context, const xmlChar* text, int length)
{
    if (stateOf(context).skipped == 0)
        stateOf(context).builders.cdataBlock(context, text, length);
}

void referenceLeavingOut(void* context, const xmlChar* name)
{
    if (stateOf(context).skipped == 0)
        stateOf(context).builders.reference(context, name);
}

void commentLeavingOut(void* context, const xmlChar* text)
{
    if (stateOf(context).skipped == 0)
        stateOf(context).builders.comment(context, text);
}

void instructionLeavingOut(void* context, const xmlChar* target, const xmlChar* data)
{
    if (stateOf(context).skipped == 0)
        stateOf(context).builders.processingInstruction(context, target, data);
}

// libxml2's output callbacks: the bytes go to `before` (the replacing file, or elsewhere
// when a save is only compared or kept). With a marker (bytes in the output encoding), the
// bytes from the marker on are kept apart instead: the marker itself left out, what follows
// it in `tail`, so that other content can be written in its place.
struct SaveOutput {
    using Sink = std::function<bool(std::string_view)>;

    SaveOutput(platform::ReplacingFile& output, std::string encodedMarker)
        : file(&output), marker(std::move(encodedMarker)),
          before([&output](std::string_view bytes) { return output.write(bytes.data(), bytes.size()); })
    {
    }
    SaveOutput(Sink sink, std::string encodedMarker) : marker(std::move(encodedMarker)), before(std::move(sink)) {}

    // The file's first failure; empty while none (or without a file).
    std::string failure() const { return file != nullptr ? file->reason() : std::string(); }

    platform::ReplacingFile* file = nullptr;
    std::string marker;
    Sink before;
    std::string pending; // written bytes that may end with the start of the marker
    std::string tail;
    bool markerSeen = false;

    static int write(void* context, const char* buffer, int length)
    {
        auto* self = static_cast<SaveOutput*>(context);
        if (length <= 0)
            return 0;
        return self->take(std::string_view(buffer, static_cast<std::size_t>(length))) ? length : -1;
    }

    static int close(void*) { return 0; } // the file is committed or dropped by its owner

private:
    bool take(std::string_view bytes)
    {
        if (marker.empty())
            return before(bytes);
        if (markerSeen) {
            tail.append(bytes);
            return true;
        }
        pending.append(bytes);
        const std::size_t at = pending.find(marker);
        if (at != std::string::npos) {
            markerSeen = true;
            tail.assign(pending, at + marker.size());
            const bool written = before(std::string_view(pending).substr(0, at));
            pending.clear();
            return written;
        }
        // All but what could still be the start of the marker goes on to the file.
        const std::size_t ready = pending.size() - std::min(pending.size(), marker.size() - 1);
        const bool written = before(std::string_view(pending).substr(0, ready));
        pending.erase(0, ready);
        return written;
    }
};

// Whether a document written in this encoding can be read again. A reader has to find the
// XML declaration first, and some encodings libxml2 writes (UTF-7, for one) hide it from
// every reader; a small document saved and parsed back tells.
bool readsBack(const std::string& encoding)
{
    xml::ParseErrors ignored;
    xml::GlobalErrorCapture capture(ignored);
    xmlDocPtr probe = xmlNewDoc(xmlText("1.0"));
    xmlDocSetRootElement(probe, xmlNewDocNode(probe, nullptr, xmlText("SERVICIO"), xmlText("a")));
    xmlBufferPtr buffer = xmlBufferCreate();
    bool ok = false;
    if (xmlSaveCtxtPtr saver = xmlSaveToBuffer(buffer, encoding.c_str(), 0)) {
        const bool written = xmlSaveDoc(saver, probe) >= 0;
        if (xmlSaveClose(saver) >= 0 && written) {
            xmlDocPtr again = xmlReadMemory(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                            xmlBufferLength(buffer), nullptr, nullptr, xml::kSafeParseOptions);
            const xmlNode* root = xmlDocGetRootElement(again);
            ok = root != nullptr && nodeName(root) == "SERVICIO" && !ignored.failed();
            xmlFreeDoc(again);
        }
    }
    xmlBufferFree(buffer);
    xmlFreeDoc(probe);
    return ok;
}

[[noreturn]] void throwWriteError(const std::filesystem::path& target, const std::string& reason)
{
    throw Error(ErrorCode::XmlWrite, "No se pudo guardar el documento \"" + xml::displayPath(target) + "\": " + reason);
}

} // namespace

ServiceDocument ServiceDocument::load(const std::filesystem::path& file)
{
    return loadDocument(file, false, {});
}

ServiceDocument ServiceDocument::loadWithoutOutputPart(const std::filesystem::path& file,
                                                       const std::function<void(SaveStart)>& onOutputPart)
{
    return loadDocument(file, true, onOutputPart);
}

ServiceDocument ServiceDocument::loadDocument(const std::filesystem::path& file, bool leaveOutOutputPart,
                                              const std::function<void(SaveStart)>& onOutputPart)
{
    xml::InputFile input(file);
    LoadState state;
    xml::GlobalErrorCapture capture(state.errors);
    std::unique_ptr<xmlParserCtxt, xml::ParserDeleter> parser(xmlNewParserCtxt());
    if (!parser)
        throw Error(ErrorCode::Internal, "No se pudo preparar el analizador XML");
    parser->_private = &state;
    parser->sax->serror = &parseErrorHandler;
    if (leaveOutOutputPart) {
        state.onOutputPart = &onOutputPart;
        state.builders = *parser->sax;
        parser->sax->startElementNs = &startElementLeavingOut;
        parser->sax->endElementNs = &endElementLeavingOut;
        parser->sax->characters = &charactersLeavingOut;
        // One callback for both, as libxml2's own builders have it when blanks are kept: the
        // parser then skips its test of which blanks are ignorable (per run of blanks).
        parser->sax->ignorableWhitespace = state.builders.ignorableWhitespace == state.builders.characters
            ? &charactersLeavingOut
            : &blanksLeavingOut;
        parser->sax->cdataBlock = &cdataLeavingOut;
        parser->sax->reference = &referenceLeavingOut;
        parser->sax->comment = &commentLeavingOut;
        parser->sax->processingInstruction = &instructionLeavingOut;
    }

    const std::string url = xml::displayPath(file);
    xmlDocPtr doc = xmlCtxtReadIO(parser.get(), &xml::InputFile::read, &xml::InputFile::close, &input, url.c_str(),
                                  nullptr, xml::kSafeParseOptions);
    if (doc == nullptr || state.errors.failed() || input.readError() != 0) {
        if (doc != nullptr)
            xmlFreeDoc(doc);
        xml::throwParseError(file, state.errors, input);
    }

    ServiceDocument document;
    document.m_impl = std::make_unique<Impl>();
    document.m_impl->doc = doc;
    document.m_impl->source = file;
    return document;
}

ServiceDocument::ServiceDocument(ServiceDocument&&) noexcept = default;
ServiceDocument& ServiceDocument::operator=(ServiceDocument&&) noexcept = default;
ServiceDocument::~ServiceDocument() = default;

XmlNode* ServiceDocument::documentElement() const
{
    return fromXml(xmlDocGetRootElement(m_impl->doc));
}

XmlNode* ServiceDocument::selectSingleChild(XmlNode* parent, std::string_view name) const
{
    xmlNodePtr element = toXml(parent);
    if (element == nullptr)
        return nullptr;
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        // Like the XPath step "SALIDAS": an element of exactly that name, in no namespace.
        if (child->type == XML_ELEMENT_NODE && child->ns == nullptr && nodeName(child) == name)
            return fromXml(child);
    }
    return nullptr;
}

void ServiceDocument::removeChild(XmlNode* parent, XmlNode* child)
{
    xmlNodePtr element = requireElement(parent, "quitar un nodo");
    xmlNodePtr node = toXml(child);
    if (node == nullptr || node->parent != element) {
        throw Error(ErrorCode::XmlStructure,
                    "Documento de servicio: el nodo que se quiere quitar no es hijo de <" + nodeName(element) + ">");
    }
    xmlUnlinkNode(node);
    m_impl->detached.insert(node);
}

XmlNode* ServiceDocument::createElement(std::string_view name)
{
    requireValidName(name, "elemento");
    const std::string text(name);
    xmlNodePtr node = xmlNewDocNode(m_impl->doc, nullptr, xmlText(text), nullptr);
    if (node == nullptr)
        throw Error(ErrorCode::Internal, "Sin memoria para crear el elemento <" + text + ">");
    m_impl->detached.insert(node);
    return fromXml(node);
}

void ServiceDocument::setAttribute(XmlNode* element, std::string_view name, std::string_view ansiValue)
{
    xmlNodePtr node = requireElement(element, "poner un atributo");
    requireValidName(name, "atributo");
    const std::string attributeName(name);
    const std::string value =
        ansiToXmlText(ansiValue, [&] { return "el atributo " + attributeName + " de <" + nodeName(node) + ">"; });
    // xmlSetProp stores the value as literal text; the writer escapes it.
    if (xmlSetProp(node, xmlText(attributeName), xmlText(value)) == nullptr)
        throw Error(ErrorCode::Internal, "Sin memoria para el atributo " + attributeName);
}

void ServiceDocument::setText(XmlNode* element, std::string_view ansiText)
{
    xmlNodePtr node = requireElement(element, "poner un texto");
    const std::string text = ansiToXmlText(ansiText, [&] { return tagOf(node); });
    // Not xmlNodeSetContent with the text: it would read '&' as the start of an entity reference.
    xmlNodeSetContent(node, nullptr);
    if (text.empty())
        return;
    xmlNodePtr textNode = xmlNewDocTextLen(node->doc, xmlText(text), static_cast<int>(text.size()));
    if (textNode == nullptr || xmlAddChild(node, textNode) == nullptr) {
        xmlFreeNode(textNode);
        throw Error(ErrorCode::Internal, "Sin memoria para el texto de <" + nodeName(node) + ">");
    }
}

void ServiceDocument::appendChild(XmlNode* parent, XmlNode* child)
{
    xmlNodePtr element = requireElement(parent, "añadir un nodo");
    xmlNodePtr node = requireElement(child, "añadir un nodo");
    for (xmlNodePtr ancestor = element; ancestor != nullptr; ancestor = ancestor->parent) {
        if (ancestor == node) {
            throw Error(ErrorCode::XmlStructure,
                        "Documento de servicio: <" + nodeName(node) + "> no puede ir dentro de sí mismo");
        }
    }
    if (node->doc != element->doc)
        throw Error(ErrorCode::XmlStructure, "Documento de servicio: el nodo es de otro documento");
    xmlUnlinkNode(node);
    if (xmlAddChild(element, node) == nullptr)
        throw Error(ErrorCode::Internal, "No se pudo añadir <" + nodeName(node) + "> a <" + nodeName(element) + ">");
    m_impl->detached.erase(node);
}

namespace {

// The encoding a save writes: the declared one, or UTF-8 when none was declared or when a
// declared one would hide the result from its readers (the result then declares UTF-8).
std::string saveEncodingOf(const std::string& declared)
{
    return declared.empty() || !readsBack(declared) ? std::string("UTF-8") : declared;
}

// Empty elements as xmlsave writes them: <a></a> in a document it takes for XHTML (from its
// DOCTYPE) or when asked for globally, <a/> otherwise.
bool emptyAsPair(xmlDocPtr doc)
{
    const xmlDtd* dtd = xmlGetIntSubset(doc);
    return xmlSaveNoEmptyTags != 0 || (dtd != nullptr && xmlIsXHTML(dtd->SystemID, dtd->ExternalID) > 0);
}

void refuseSource(const std::filesystem::path& target, const std::filesystem::path& source)
{
    std::error_code ec;
    if (std::filesystem::equivalent(target, source, ec))
        throwWriteError(target, "es el documento de origen, que no se modifica");
}

void requireOpened(const platform::ReplacingFile& temporary, const std::filesystem::path& target)
{
    if (!temporary.opened())
        throwWriteError(target, "no se puede crear un archivo en su carpeta: " + temporary.reason());
}

// The whole tree through `output`. Characters the encoding lacks come out as character
// references. No reformatting: what the import keeps is written as it was loaded, blanks included.
void saveTree(xmlDocPtr doc, const std::string& encoding, SaveOutput& output, const std::filesystem::path& target)
{
    xml::ParseErrors libxmlErrors;
    xml::GlobalErrorCapture capture(libxmlErrors);
    xmlSaveCtxtPtr saver = xmlSaveToIO(&SaveOutput::write, &SaveOutput::close, &output, encoding.c_str(), 0);
    if (saver == nullptr)
        throwWriteError(target, "la codificación \"" + encoding + "\" no está disponible");
    const long written = xmlSaveDoc(saver, doc);
    const int closed = xmlSaveClose(saver);
    if (written < 0 || closed < 0 || !output.failure().empty()) {
        throwWriteError(target, !output.failure().empty() ? output.failure()
                                : libxmlErrors.failed() ? libxmlErrors.reason()
                                                        : std::string("libxml2 no pudo escribir el documento"));
    }
}

void commit(platform::ReplacingFile& temporary, const std::filesystem::path& target)
{
    if (!temporary.commit())
        throwWriteError(target, temporary.reason());
}

// A comment no document holds: 128 random bits.
std::string markerText()
{
    std::random_device random;
    char text[64];
    std::snprintf(text, sizeof text, "enlazio-%08x%08x%08x%08x", random(), random(), random(), random());
    return text;
}

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

std::string declaredEncodingOf(const xmlDoc* doc)
{
    return doc->encoding != nullptr ? reinterpret_cast<const char*>(doc->encoding) : std::string();
}

// The marker as the save writes it; appended rather than "<!--" + marker, on which GCC 12 warns falsely (-Wrestrict).
std::string commentOf(const std::string& marker)
{
    std::string comment("<!--");
    comment += marker;
    comment += "-->";
    return comment;
}

// A marker comment, last child of parent; the caller unlinks and frees it.
xmlNodePtr addMarker(xmlDocPtr doc, xmlNodePtr parent, const std::string& marker)
{
    xmlNodePtr markerNode = xmlNewDocComment(doc, xmlText(marker));
    if (markerNode == nullptr || xmlAddChild(parent, markerNode) == nullptr) {
        xmlFreeNode(markerNode);
        throw Error(ErrorCode::Internal, "Sin memoria para guardar el documento");
    }
    return markerNode;
}

// Worked out on a copy of what the parser has built so far, which ends with the old output
// part just opened as the root's last child: that part replaced as the import replaces it,
// and the copy saved up to the new part's content.
std::optional<SaveStart> saveStartOf(xmlDocPtr doc, const xmlParserCtxt& parser)
{
    std::unique_ptr<xmlDoc, DocFree> copy(doc != nullptr ? xmlCopyDoc(doc, 1) : nullptr);
    xmlNodePtr root = copy ? xmlDocGetRootElement(copy.get()) : nullptr;
    if (root == nullptr || root->last == nullptr || root->last->type != XML_ELEMENT_NODE)
        return std::nullopt;
    xmlNodePtr old = root->last;
    // The blanks that follow the old part are not read yet: most documents end their last
    // child's line before the root's end tag, so a line break is taken where one preceded it.
    const bool lineBreak = old->prev != nullptr && old->prev->type == XML_TEXT_NODE && old->prev->content != nullptr
        && std::strchr(reinterpret_cast<const char*>(old->prev->content), '\n') != nullptr;
    xmlUnlinkNode(old);
    xmlFreeNode(old);
    if (lineBreak) {
        xmlNodePtr text = xmlNewDocText(copy.get(), xmlText("\n"));
        if (text == nullptr || xmlAddChild(root, text) == nullptr) {
            xmlFreeNode(text);
            return std::nullopt;
        }
    }
    xmlNodePtr output = xmlNewDocNode(copy.get(), nullptr, xmlText("SALIDAS"), nullptr);
    if (output == nullptr || xmlAddChild(root, output) == nullptr) {
        xmlFreeNode(output);
        return std::nullopt;
    }
    // The declared encoding reaches the tree only at the document's end (xmlSAX2EndDocument).
    if (copy->encoding == nullptr) {
        const xmlChar* declared = parser.encoding;
        if (declared == nullptr && parser.inputNr > 0 && parser.inputTab[0] != nullptr)
            declared = parser.inputTab[0]->encoding;
        if (declared != nullptr)
            copy->encoding = xmlStrdup(declared);
    }
    SaveStart start;
    start.encoding = saveEncodingOf(declaredEncodingOf(copy.get()));
    start.emptyAsPair = emptyAsPair(copy.get());
    auto encoder = std::make_shared<xml::XmlContentEncoder>(start.encoding, start.emptyAsPair);
    if (!encoder->exact())
        return std::nullopt;
    start.encoder = std::move(encoder);
    const std::string marker = markerText();
    addMarker(copy.get(), output, marker);
    SaveOutput saved([&start](std::string_view bytes) { start.bytes.append(bytes); return true; },
                     start.encoder->markup(commentOf(marker)));
    xml::ParseErrors ignored;
    xml::GlobalErrorCapture capture(ignored);
    xmlSaveCtxtPtr saver = xmlSaveToIO(&SaveOutput::write, &SaveOutput::close, &saved, start.encoding.c_str(), 0);
    if (saver == nullptr)
        return std::nullopt;
    const long written = xmlSaveDoc(saver, copy.get());
    if (xmlSaveClose(saver) < 0 || written < 0 || !saved.markerSeen)
        return std::nullopt;
    start.tail = std::move(saved.tail);
    return start;
}

} // namespace

struct EarlySave::Impl {
    std::filesystem::path target;
    SaveStart start;
    std::unique_ptr<platform::ReplacingFile> file; // none once anything failed
};

EarlySave::EarlySave(const std::filesystem::path& target, SaveStart start) : m_impl(std::make_unique<Impl>())
{
    m_impl->target = target;
    m_impl->start = std::move(start);
}

EarlySave::~EarlySave() = default;

bool EarlySave::write(const std::function<void(xml::XmlContentWriter&)>& appendContent)
{
    struct WriteFailed {};
    Impl& early = *m_impl;
    if (!early.start.encoder || !early.start.encoder->exact())
        return false;
    try {
        early.file = std::make_unique<platform::ReplacingFile>(early.target);
        platform::ReplacingFile& file = *early.file;
        if (!file.opened() || !file.write(early.start.bytes.data(), early.start.bytes.size()))
            throw WriteFailed {};
        xml::XmlContentWriter writer(*early.start.encoder, [&file](const char* data, std::size_t size) {
            if (!file.write(data, size))
                throw WriteFailed {};
        });
        appendContent(writer);
        writer.flush();
        // The tail too, so that a commit that finds it as expected has nothing to write.
        if (!file.write(early.start.tail.data(), early.start.tail.size()))
            throw WriteFailed {};
        // To the disk now, while the document is still being read, so that the commit
        // at its end has nothing left to flush.
        if (!file.sync())
            throw WriteFailed {};
    } catch (...) {
        early.file.reset();
        return false;
    }
    return true;
}

void ServiceDocument::save(const std::filesystem::path& target) const
{
    refuseSource(target, m_impl->source);
    const std::string encoding = saveEncodingOf(declaredEncoding());
    platform::ReplacingFile temporary(target);
    requireOpened(temporary, target);
    SaveOutput output(temporary, {});
    saveTree(m_impl->doc, encoding, output, target);
    commit(temporary, target);
}

bool ServiceDocument::appendsExactly() const
{
    return xml::XmlContentEncoder(saveEncodingOf(declaredEncoding()), emptyAsPair(m_impl->doc)).exact();
}

void ServiceDocument::saveAppending(const std::filesystem::path& target, XmlNode* element,
                                    const std::function<void(xml::XmlContentWriter&)>& appendContent)
{
    xmlNodePtr parent = requireElement(element, "añadir contenido al guardar");
    refuseSource(target, m_impl->source);
    const std::string encoding = saveEncodingOf(declaredEncoding());
    const xml::XmlContentEncoder encoder(encoding, emptyAsPair(m_impl->doc));
    if (!encoder.exact())
        throw Error(ErrorCode::Internal, "Documento de servicio: su codificación no admite escribir el contenido aparte");

    // The tree is saved with a marker where the content goes: what comes before it is
    // written to the file at once, what comes after it is kept until the content is written.
    const std::string marker = markerText();
    xmlNodePtr markerNode = addMarker(m_impl->doc, parent, marker);
    platform::ReplacingFile temporary(target);
    SaveOutput output(temporary, encoder.markup(commentOf(marker)));
    try {
        requireOpened(temporary, target);
        saveTree(m_impl->doc, encoding, output, target);
    } catch (...) {
        xmlUnlinkNode(markerNode);
        xmlFreeNode(markerNode);
        throw;
    }
    xmlUnlinkNode(markerNode);
    xmlFreeNode(markerNode);
    if (!output.markerSeen)
        throw Error(ErrorCode::Internal, "Documento de servicio: el elemento que recibe el contenido no se guardó");

    xml::XmlContentWriter writer(encoder, [&](const char* data, std::size_t size) {
        if (!temporary.write(data, size))
            throwWriteError(target, temporary.reason());
    });
    appendContent(writer);
    writer.flush();
    if (!temporary.write(output.tail.data(), output.tail.size()))
        throwWriteError(target, temporary.reason());
    commit(temporary, target);
}

bool ServiceDocument::finishEarlySave(EarlySave& early, const std::filesystem::path& target, XmlNode* element)
{
    xmlNodePtr parent = requireElement(element, "añadir contenido al guardar");
    refuseSource(target, m_impl->source);
    EarlySave::Impl& written = *early.m_impl;
    if (!written.file || written.target != target || saveEncodingOf(declaredEncoding()) != written.start.encoding
        || emptyAsPair(m_impl->doc) != written.start.emptyAsPair) {
        written.file.reset();
        return false;
    }
    // The tree saved as saveAppending saves it, its bytes before the content compared with
    // those written early instead of written again.
    const std::string& expected = written.start.bytes;
    std::size_t compared = 0;
    bool same = true;
    const std::string marker = markerText();
    xmlNodePtr markerNode = addMarker(m_impl->doc, parent, marker);
    SaveOutput output(
        [&](std::string_view bytes) {
            same = same && compared <= expected.size() && expected.compare(compared, bytes.size(), bytes) == 0;
            compared += bytes.size();
            return true;
        },
        written.start.encoder->markup(commentOf(marker)));
    try {
        saveTree(m_impl->doc, written.start.encoding, output, target);
    } catch (...) {
        xmlUnlinkNode(markerNode);
        xmlFreeNode(markerNode);
        written.file.reset();
        throw;
    }
    xmlUnlinkNode(markerNode);
    xmlFreeNode(markerNode);
    // Something besides blanks after the old output part (a comment after the root, say)
    // changes the tail: the early file then ends wrongly, and the result is saved again.
    if (!output.markerSeen || !same || compared != expected.size() || output.tail != written.start.tail) {
        written.file.reset();
        return false;
    }
    commit(*written.file, target);
    return true;
}

std::string ServiceDocument::declaredEncoding() const
{
    return declaredEncodingOf(m_impl->doc);
}

} // namespace enlazio
