// SPDX-License-Identifier: MIT
// Purpose: the export's read of the service document: one streaming pass that keeps only the six sections' values.
#include "outcome/error.h"
#include "xml/section_read.h"
#include "xml/service_document.h"
#include "xml/xml_support.h"

#include <libxml/SAX2.h>

#include <memory>

namespace enlazio {

// libxml2's SAX2 events, without building any node: the parser's own pass over the file is
// most of the cost, and nothing is kept but the values. Entity references are not
// substituted by the parser (that would also load external entities); libxml2 hands the
// content of an internal entity to the same callbacks, from a parser context of its own,
// and then reports the reference itself.

namespace {

using namespace section_read_internal;

SectionRead& readOf(void* context)
{
    return *static_cast<SectionRead*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

template <typename Event>
void guarded(void* context, Event&& event)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    section_read_internal::guarded(readOf(context), parser, [&](SectionRead& read) { event(read, parser); });
}

void onStartElement(void* context, const xmlChar* localname, const xmlChar* /*prefix*/, const xmlChar* uri,
                    int /*namespaceCount*/, const xmlChar** /*namespaces*/, int attributeCount, int defaultedCount,
                    const xmlChar** attributes)
{
    guarded(context, [&](SectionRead& read, xmlParserCtxtPtr parser) {
        read.startElement(parser, localname, uri, Attributes{attributes, attributeCount - defaultedCount, attributeCount});
    });
}

void onEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    guarded(context, [](SectionRead& read, xmlParserCtxtPtr parser) { read.endElement(parser); });
}

void onCharacters(void* context, const xmlChar* text, int length)
{
    guarded(context, [&](SectionRead& read, xmlParserCtxtPtr parser) { read.characters(parser, text, length); });
}

void onCdata(void* context, const xmlChar* text, int length)
{
    guarded(context, [&](SectionRead& read, xmlParserCtxtPtr parser) { read.cdata(parser, text, length); });
}

void onComment(void* context, const xmlChar*)
{
    guarded(context, [](SectionRead& read, xmlParserCtxtPtr) { read.otherNode(); });
}

void onProcessingInstruction(void* context, const xmlChar*, const xmlChar*)
{
    guarded(context, [](SectionRead& read, xmlParserCtxtPtr) { read.otherNode(); });
}

void onReference(void* context, const xmlChar* name)
{
    guarded(context, [&](SectionRead& read, xmlParserCtxtPtr parser) { read.reference(parser, name); });
}

xmlEntityPtr onGetEntity(void* context, const xmlChar* name)
{
    return readOf(context).entity(static_cast<xmlParserCtxtPtr>(context), name);
}

void onError(void* context, xmlErrorPtr error)
{
    SectionRead& read = readOf(context);
    read.errors().record(error);
    if (read.errors().failed() && !read.stopped())
        read.stop(static_cast<xmlParserCtxtPtr>(context));
}

} // namespace

ServiceSections readServiceSections(const std::filesystem::path& file)
{
    xml::InputFile input(file);
    SectionRead read(file);
    xml::GlobalErrorCapture capture(read.errors());

    // The default SAX2 handlers keep the document's DTD (its entities) and nothing else.
    xmlSAXHandler sax;
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = &onStartElement;
    sax.endElementNs = &onEndElement;
    sax.characters = &onCharacters;
    sax.ignorableWhitespace = &onCharacters;
    sax.cdataBlock = &onCdata;
    sax.comment = &onComment;
    sax.processingInstruction = &onProcessingInstruction;
    sax.reference = &onReference;
    sax.getEntity = &onGetEntity;
    sax.serror = &onError;

    std::unique_ptr<xmlParserCtxt, xml::ParserDeleter> parser(xmlCreateIOParserCtxt(
        &sax, nullptr, &xml::InputFile::read, &xml::InputFile::close, &input, XML_CHAR_ENCODING_NONE));
    if (!parser)
        throw Error(ErrorCode::Internal, "No se pudo preparar el analizador XML");
    xmlCtxtUseOptions(parser.get(), xml::kSafeParseOptions);
    parser->_private = &read;
    read.attach(parser.get());

    xmlParseDocument(parser.get());
    read.rethrowFailure();
    if (read.errors().failed() || !parser->wellFormed)
        xml::throwParseError(file, read.errors(), input);
    return read.takeSections();
}

} // namespace enlazio
