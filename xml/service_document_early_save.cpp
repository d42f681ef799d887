// SPDX-License-Identifier: MIT
// Purpose: the streaming import's early save: the result written while its document is read, committed once it matches.
#include "xml/service_document.h"

#include "outcome/error.h"
#include "xml/result_names.h"
#include "xml/service_document_internal.h"
#include "xml/xml_content_writer.h"
#include "xml/xml_support.h"
#include "platform/atomic_file.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstring>
#include <memory>
#include <optional>

namespace enlazio {

namespace {

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

} // namespace

namespace service_document_internal {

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
    xmlNodePtr output = xmlNewDocNode(copy.get(), nullptr, xmlText(result_names::kOutputPart), nullptr);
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

} // namespace service_document_internal

using namespace service_document_internal;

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

} // namespace enlazio
