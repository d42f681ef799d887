// SPDX-License-Identifier: MIT
// Purpose: the service document's safe load, whole or without its output part, telling the early save where it starts.
#include "xml/service_document.h"

#include "report/error.h"
#include "xml/service_document_internal.h"
#include "xml/xml_support.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace enlazio {

using namespace service_document_internal;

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

} // namespace enlazio
