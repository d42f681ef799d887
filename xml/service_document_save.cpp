// SPDX-License-Identifier: MIT
// Purpose: the service document saved whole into a replacing file, or with content appended straight into it.
#include "xml/service_document.h"

#include "outcome/error.h"
#include "xml/result_names.h"
#include "xml/service_document_internal.h"
#include "xml/xml_content_writer.h"
#include "xml/xml_support.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <random>
#include <system_error>

namespace enlazio {

namespace {

using namespace service_document_internal;

// Whether a document written in this encoding can be read again. A reader has to find the
// XML declaration first, and some encodings libxml2 writes (UTF-7, for one) hide it from
// every reader; a small document saved and parsed back tells.
bool readsBack(const std::string& encoding)
{
    // Collects only error-level libxml2 messages raised while the probe is saved and parsed again,
    // so a warning does not reject the encoding.
    xml::ParseErrors ignored;
    xml::GlobalErrorCapture capture(ignored);
    xmlDocPtr probe = xmlNewDoc(xmlText("1.0"));
    xmlDocSetRootElement(probe, xmlNewDocNode(probe, nullptr, xmlText(result_names::kRoot), xmlText("a")));
    xmlBufferPtr buffer = xmlBufferCreate();
    bool ok = false;
    // xmlSaveToBuffer gives null when libxml2 has no converter for the name, and ok then stays
    // false.
    if (xmlSaveCtxtPtr saver = xmlSaveToBuffer(buffer, encoding.c_str(), 0)) {
        const bool written = xmlSaveDoc(saver, probe) >= 0;
        // The buffer is read only after xmlSaveClose, which flushes the converter's output into
        // it; a failed save or close leaves ok false.
        if (xmlSaveClose(saver) >= 0 && written) {
            // No encoding is passed to the parser, so it has to find the encoding from the bytes
            // and the declaration, as a later reader would.
            xmlDocPtr again = xmlReadMemory(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                            xmlBufferLength(buffer), nullptr, nullptr, xml::kSafeParseOptions);
            const xmlNode* root = xmlDocGetRootElement(again);
            // The encoding is readable only if the root comes back with its name and no error was
            // recorded. For example, a UTF-7 probe whose declaration the parser cannot find fails
            // here.
            ok = root != nullptr && nodeName(root) == result_names::kRoot && !ignored.failed();
            xmlFreeDoc(again);
        }
    }
    xmlBufferFree(buffer);
    xmlFreeDoc(probe);
    return ok;
}

// Reports the temporary file's own reason when it could not be created beside the target.
void requireOpened(const platform::ReplacingFile& temporary, const std::filesystem::path& target)
{
    if (!temporary.opened())
        throwWriteError(target, "no se puede crear un archivo en su carpeta: " + temporary.reason());
}

} // namespace

namespace service_document_internal {

[[noreturn]] void throwWriteError(const std::filesystem::path& target, const std::string& reason)
{
    throw Error(ErrorCode::XmlWrite, "No se pudo guardar el documento \"" + xml::displayPath(target) + "\": " + reason);
}

// Runs a full probe on every call. An empty declaration or an encoding that fails the probe gives
// UTF-8: a document declared "UTF-7" is saved as UTF-8.
std::string saveEncodingOf(const std::string& declared)
{
    return declared.empty() || !readsBack(declared) ? std::string("UTF-8") : declared;
}

// Mirrors how the save writes an empty element: as a pair when libxml2's global xmlSaveNoEmptyTags
// is set or the internal subset names an XHTML DTD. The encoder needs the same choice so that its
// empty ends match the save's.
bool emptyAsPair(xmlDocPtr doc)
{
    const xmlDtd* dtd = xmlGetIntSubset(doc);
    return xmlSaveNoEmptyTags != 0 || (dtd != nullptr && xmlIsXHTML(dtd->SystemID, dtd->ExternalID) > 0);
}

void refuseSource(const std::filesystem::path& target, const std::filesystem::path& source)
{
    // Compares file identity through the platform, not path text, so another path to the source is
    // still refused.
    if (platform::sameFile(target, source))
        throwWriteError(target, "es el documento de origen, que no se modifica");
}

void saveTree(xmlDocPtr doc, const std::string& encoding, SaveOutput& output, const std::filesystem::path& target)
{
    xml::ParseErrors libxmlErrors;
    xml::GlobalErrorCapture capture(libxmlErrors);
    // The SaveOutput callbacks receive output as their context. A null saver means libxml2 has no
    // converter for this encoding.
    xmlSaveCtxtPtr saver = xmlSaveToIO(&SaveOutput::write, &SaveOutput::close, &output, encoding.c_str(), 0);
    if (saver == nullptr)
        throwWriteError(target, "la codificación \"" + encoding + "\" no está disponible");
    const long written = xmlSaveDoc(saver, doc);
    // The context is closed even after a failed save, and closing flushes what the converter still
    // holds.
    const int closed = xmlSaveClose(saver);
    if (written < 0 || closed < 0 || !output.failure().empty()) {
        // The reason is chosen in this order: the output's own failure, then libxml2's recorded
        // error, then a generic text.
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

// Four random 32-bit values in hex make it unlikely that the document's own content contains the
// marker text.
std::string markerText()
{
    std::random_device random;
    char text[64];
    std::snprintf(text, sizeof text, "enlazio-%08x%08x%08x%08x", random(), random(), random(), random());
    return text;
}

std::string declaredEncodingOf(const xmlDoc* doc)
{
    // Empty when the document's declaration named no encoding.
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

xmlNodePtr addMarker(xmlDocPtr doc, xmlNodePtr parent, const std::string& marker)
{
    // Appended as the last child, so the content lands after the element's existing children and
    // before its end tag.
    xmlNodePtr markerNode = xmlNewDocComment(doc, xmlText(marker));
    if (markerNode == nullptr || xmlAddChild(parent, markerNode) == nullptr) {
        xmlFreeNode(markerNode);
        throw Error(ErrorCode::Internal, "Sin memoria para guardar el documento");
    }
    return markerNode;
}

} // namespace service_document_internal

using namespace service_document_internal;

void ServiceDocument::save(const std::filesystem::path& target) const
{
    // The source is refused before any temporary file exists. The target is touched only by the
    // commit at the end.
    refuseSource(target, m_impl->source);
    const std::string encoding = saveEncodingOf(declaredEncoding());
    platform::ReplacingFile temporary(target);
    requireOpened(temporary, target);
    // With no marker bytes, the output writes the whole tree straight to the temporary file.
    SaveOutput output(temporary, {});
    saveTree(m_impl->doc, encoding, output, target);
    commit(temporary, target);
}

bool ServiceDocument::appendsExactly() const
{
    // Lets callers learn beforehand whether saveAppending would refuse the encoding, so they can
    // build nodes instead.
    return xml::XmlContentEncoder(saveEncodingOf(declaredEncoding()), emptyAsPair(m_impl->doc)).exact();
}

void ServiceDocument::saveAppending(const std::filesystem::path& target, XmlNode* element,
                                    const std::function<void(xml::XmlContentWriter&)>& appendContent)
{
    xmlNodePtr parent = requireElement(element, "añadir contenido al guardar");
    refuseSource(target, m_impl->source);
    const std::string encoding = saveEncodingOf(declaredEncoding());
    const xml::XmlContentEncoder encoder(encoding, emptyAsPair(m_impl->doc));
    // This check throws before the marker is added, so the tree is left unchanged.
    if (!encoder.exact())
        throw Error(ErrorCode::Internal, "Documento de servicio: su codificación no admite escribir el contenido aparte");

    // The tree is saved with a marker where the content goes: what comes before it is
    // written to the file at once, what comes after it is kept until the content is written.
    const std::string marker = markerText();
    xmlNodePtr markerNode = addMarker(m_impl->doc, parent, marker);
    platform::ReplacingFile temporary(target);
    // The marker's bytes in the output encoding let SaveOutput find it in the converted stream.
    // What precedes the marker goes to the file, and what follows it is held in output.tail.
    SaveOutput output(temporary, encoder.markup(commentOf(marker)));
    try {
        requireOpened(temporary, target);
        saveTree(m_impl->doc, encoding, output, target);
    } catch (...) {
        // The marker is removed from the shared tree on failure, as it is after success below, so
        // the document is left as it was.
        xmlUnlinkNode(markerNode);
        xmlFreeNode(markerNode);
        throw;
    }
    xmlUnlinkNode(markerNode);
    xmlFreeNode(markerNode);
    // False when the marker's bytes never reached the output, for example when the element is not
    // part of the saved tree.
    if (!output.markerSeen)
        throw Error(ErrorCode::Internal, "Documento de servicio: el elemento que recibe el contenido no se guardó");

    xml::XmlContentWriter writer(encoder, [&](const char* data, std::size_t size) {
        if (!temporary.write(data, size))
            throwWriteError(target, temporary.reason());
    });
    appendContent(writer);
    // The last buffered content has to reach the file before the tail, which holds the end tags
    // that close the document.
    writer.flush();
    if (!temporary.write(output.tail.data(), output.tail.size()))
        throwWriteError(target, temporary.reason());
    commit(temporary, target);
}

std::string ServiceDocument::declaredEncoding() const
{
    return declaredEncodingOf(m_impl->doc);
}

} // namespace enlazio
