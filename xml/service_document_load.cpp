// SPDX-License-Identifier: MIT
// Purpose: the service document's safe load, whole or without its output part, telling the early save where it starts.
#include "xml/service_document.h"

#include "outcome/error.h"
#include "xml/result_names.h"
#include "xml/section_read.h"
#include "xml/service_document_internal.h"
#include "xml/xml_support.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace enlazio {

using namespace service_document_internal;
using section_read_internal::Attributes;
using section_read_internal::SectionRead;

namespace {

// What a load keeps beside the parser: the errors, and for a load that leaves out the
// output part, where the parse stands and libxml2's own tree builders.
struct LoadState {
    xml::ParseErrors errors;
    xmlSAXHandler builders {};
    int depth = 0;           // open elements kept in the tree: the root is 1
    int skipped = 0;         // open elements inside the output part left out, itself included
    bool outputPartSeen = false;
    const std::function<void(SaveStart)>* onOutputPart = nullptr;
    SectionRead* sections = nullptr; // the export's read of the sections, when asked for
    xmlParserCtxtPtr document = nullptr; // the document's own context, not an entity's
    // The handler of blanks outside the output part: the characters' own, or one of its own.
    void (*blanks)(void*, const xmlChar*, int) = nullptr;
};

void parseErrorHandler(void* context, xmlErrorPtr error)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<LoadState*>(parser->_private)->errors.record(error);
}

LoadState& stateOf(void* context)
{
    return *static_cast<LoadState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// Whether an event is left out of the tree. With the sections read alongside, an entity's
// content is always built (it is no part of the tree, only of the entity's declaration): the
// parser then keeps it and hands it to the callbacks once, and the read finds it there.
bool leftOut(void* context)
{
    const LoadState& state = stateOf(context);
    return state.skipped > 0 && (state.sections == nullptr || context == state.document);
}

// Every event of every context (the document's and its entities'), whether or not the tree
// keeps it, also to the export's read when one rides along. Its failure only ends that read.
template <typename Event>
void toSections(void* context, Event&& event)
{
    LoadState& state = stateOf(context);
    if (state.sections != nullptr)
        section_read_internal::guarded(*state.sections, static_cast<xmlParserCtxtPtr>(context), event);
}

void enterOutputPart(void* context);

// The tree builders, called for everything but the content of the first SALIDAS under the
// root. The parser checks that content as always; only no node is made of it.
void startElementLeavingOut(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                            int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                            const xmlChar** attributes)
{
    toSections(context, [&](SectionRead& read) {
        read.startElement(context, localname, uri,
                          Attributes{attributes, attributeCount - defaultedCount, attributeCount});
    });
    LoadState& state = stateOf(context);
    if (state.skipped > 0) {
        if (leftOut(context))
            ++state.skipped;
        else
            state.builders.startElementNs(context, localname, prefix, uri, namespaceCount, namespaces,
                                          attributeCount, defaultedCount, attributes);
        return;
    }
    state.builders.startElementNs(context, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                                  defaultedCount, attributes);
    ++state.depth;
    if (state.depth == 2 && !state.outputPartSeen && prefix == nullptr && uri == nullptr
        && std::strcmp(reinterpret_cast<const char*>(localname), result_names::kOutputPart) == 0) {
        state.outputPartSeen = true;
        state.skipped = 1;
        enterOutputPart(context);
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
    toSections(context, [&](SectionRead& read) { read.endElement(context); });
    LoadState& state = stateOf(context);
    if (state.skipped > 0 && !leftOut(context)) {
        state.builders.endElementNs(context, localname, prefix, uri);
        return;
    }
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
    toSections(context, [&](SectionRead& read) { read.characters(context, text, length); });
    if (!leftOut(context))
        stateOf(context).builders.characters(context, text, length);
}

void blanksLeavingOut(void* context, const xmlChar* text, int length)
{
    toSections(context, [&](SectionRead& read) { read.characters(context, text, length); });
    if (!leftOut(context))
        stateOf(context).builders.ignorableWhitespace(context, text, length);
}

void cdataLeavingOut(void* context, const xmlChar* text, int length)
{
    toSections(context, [&](SectionRead& read) { read.cdata(context, text, length); });
    if (!leftOut(context))
        stateOf(context).builders.cdataBlock(context, text, length);
}

void referenceLeavingOut(void* context, const xmlChar* name)
{
    toSections(context, [&](SectionRead& read) { read.reference(context, name); });
    if (!leftOut(context))
        stateOf(context).builders.reference(context, name);
}

void commentLeavingOut(void* context, const xmlChar* text)
{
    toSections(context, [](SectionRead& read) { read.otherNode(); });
    if (!leftOut(context))
        stateOf(context).builders.comment(context, text);
}

void instructionLeavingOut(void* context, const xmlChar* target, const xmlChar* data)
{
    toSections(context, [](SectionRead& read) { read.otherNode(); });
    if (!leftOut(context))
        stateOf(context).builders.processingInstruction(context, target, data);
}

// Inside the output part, with the sections read alongside, the document's own events go
// straight to the read: most of a service document lies there, and this is where the load
// spends its time. Contents of entities take the general way, which builds them.
void startElementInOutputPart(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                              int namespaceCount, const xmlChar** namespaces, int attributeCount,
                              int defaultedCount, const xmlChar** attributes)
{
    LoadState& state = stateOf(context);
    if (context != state.document) {
        startElementLeavingOut(context, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                               defaultedCount, attributes);
        return;
    }
    section_read_internal::guarded(*state.sections, state.document, [&](SectionRead& read) {
        read.startElement(context, localname, uri, Attributes{attributes, attributeCount - defaultedCount, attributeCount});
    });
    ++state.skipped;
}

void endElementInOutputPart(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    LoadState& state = stateOf(context);
    if (context != state.document || state.skipped == 1) {
        if (context == state.document) {
            // The output part's own end: the general handlers take over again.
            xmlSAXHandler& handlers = *state.document->sax;
            handlers.startElementNs = &startElementLeavingOut;
            handlers.endElementNs = &endElementLeavingOut;
            handlers.characters = &charactersLeavingOut;
            handlers.ignorableWhitespace = state.blanks;
        }
        endElementLeavingOut(context, localname, prefix, uri);
        return;
    }
    section_read_internal::guarded(*state.sections, state.document,
                                   [&](SectionRead& read) { read.endElement(context); });
    --state.skipped;
}

// Text, or blanks where the parser tells them apart: an entity's goes where it would outside.
template <void (*Elsewhere)(void*, const xmlChar*, int)>
void textInOutputPart(void* context, const xmlChar* text, int length)
{
    LoadState& state = stateOf(context);
    if (context != state.document) {
        Elsewhere(context, text, length);
        return;
    }
    section_read_internal::guarded(*state.sections, state.document,
                                   [&](SectionRead& read) { read.characters(context, text, length); });
}

void enterOutputPart(void* context)
{
    LoadState& state = stateOf(context);
    if (state.sections == nullptr || context != state.document)
        return;
    xmlSAXHandler& handlers = *state.document->sax;
    handlers.startElementNs = &startElementInOutputPart;
    handlers.endElementNs = &endElementInOutputPart;
    handlers.characters = &textInOutputPart<&charactersLeavingOut>;
    handlers.ignorableWhitespace = state.blanks == &charactersLeavingOut ? &textInOutputPart<&charactersLeavingOut>
                                                                         : &textInOutputPart<&blanksLeavingOut>;
}

xmlEntityPtr entityLeavingOut(void* context, const xmlChar* name)
{
    LoadState& state = stateOf(context);
    return state.sections->entity(static_cast<xmlParserCtxtPtr>(context), name, state.builders.getEntity);
}

} // namespace

ServiceDocument ServiceDocument::load(const std::filesystem::path& file)
{
    return loadDocument(file, false, {}, nullptr);
}

ServiceDocument ServiceDocument::loadWithoutOutputPart(const std::filesystem::path& file,
                                                       const std::function<void(SaveStart)>& onOutputPart,
                                                       CollectedSections* sections)
{
    return loadDocument(file, true, onOutputPart, sections);
}

ServiceDocument ServiceDocument::loadDocument(const std::filesystem::path& file, bool leaveOutOutputPart,
                                              const std::function<void(SaveStart)>& onOutputPart,
                                              CollectedSections* collected)
{
    xml::InputFile input(file);
    LoadState state;
    std::optional<SectionRead> sectionRead;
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
        state.blanks = state.builders.ignorableWhitespace == state.builders.characters ? &charactersLeavingOut
                                                                                        : &blanksLeavingOut;
        parser->sax->ignorableWhitespace = state.blanks;
        parser->sax->cdataBlock = &cdataLeavingOut;
        parser->sax->reference = &referenceLeavingOut;
        parser->sax->comment = &commentLeavingOut;
        parser->sax->processingInstruction = &instructionLeavingOut;
        if (collected != nullptr) {
            sectionRead.emplace(file, SectionRead::OnFailure::EndRead, collected->kept, collected->handOff);
            sectionRead->attach(parser.get());
            state.sections = &*sectionRead;
            state.document = parser.get();
            parser->sax->getEntity = &entityLeavingOut;
        }
    }

    const std::string url = xml::displayPath(file);
    xmlDocPtr doc = xmlCtxtReadIO(parser.get(), &xml::InputFile::read, &xml::InputFile::close, &input, url.c_str(),
                                  nullptr, xml::kSafeParseOptions);
    if (doc == nullptr || state.errors.failed() || input.readError() != 0) {
        if (doc != nullptr)
            xmlFreeDoc(doc);
        xml::throwParseError(file, state.errors, input);
    }

    if (sectionRead) {
        collected->sections = {};
        collected->failure.reset();
        if (const std::exception_ptr& failure = sectionRead->failure()) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& refusal) {
                collected->failure = refusal.what();
            } catch (...) {
                collected->failure = "error interno desconocido";
            }
        } else {
            collected->sections = sectionRead->takeSections();
        }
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

} // namespace enlazio
