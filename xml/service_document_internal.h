// SPDX-License-Identifier: MIT
// Purpose: what the service document's load, edits, save and early save share: its tree and the save's plumbing.
#pragma once

#include "xml/service_document.h"

#include "outcome/error.h"
#include "platform/atomic_file.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Only for the files of the service document (xml/service_document_*.cpp).
namespace service_document_internal {

inline xmlNodePtr toXml(XmlNode* node)
{
    return reinterpret_cast<xmlNodePtr>(node);
}

inline XmlNode* fromXml(xmlNodePtr node)
{
    return reinterpret_cast<XmlNode*>(node);
}

inline const xmlChar* xmlText(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

inline std::string nodeName(const xmlNode* node)
{
    return node != nullptr && node->name != nullptr ? reinterpret_cast<const char*>(node->name) : std::string();
}

// The node as an element; otherwise Error(XmlStructure) naming the operation.
xmlNodePtr requireElement(XmlNode* node, const char* operation);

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

[[noreturn]] void throwWriteError(const std::filesystem::path& target, const std::string& reason);

// The encoding a save writes: the declared one, or UTF-8 when none was declared or when a
// declared one would hide the result from its readers (the result then declares UTF-8).
std::string saveEncodingOf(const std::string& declared);

// Empty elements as xmlsave writes them: <a></a> in a document it takes for XHTML (from its
// DOCTYPE) or when asked for globally, <a/> otherwise.
bool emptyAsPair(xmlDocPtr doc);

std::string declaredEncodingOf(const xmlDoc* doc);

void refuseSource(const std::filesystem::path& target, const std::filesystem::path& source);

// The whole tree through `output`. Characters the encoding lacks come out as character
// references. No reformatting: what the import keeps is written as it was loaded, blanks included.
void saveTree(xmlDocPtr doc, const std::string& encoding, SaveOutput& output, const std::filesystem::path& target);

void commit(platform::ReplacingFile& temporary, const std::filesystem::path& target);

// A comment no document holds: 128 random bits.
std::string markerText();

// The marker as the save writes it.
std::string commentOf(const std::string& marker);

// A marker comment, last child of parent; the caller unlinks and frees it.
xmlNodePtr addMarker(xmlDocPtr doc, xmlNodePtr parent, const std::string& marker);

// The start of the import's save as the parser enters the old output part (see SaveStart);
// none when it cannot be told.
std::optional<SaveStart> saveStartOf(xmlDocPtr doc, const xmlParserCtxt& parser);

} // namespace service_document_internal

} // namespace enlazio
