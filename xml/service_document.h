// SPDX-License-Identifier: MIT
// Purpose: the service document: a streaming read of the six sections for the export,
// and the tree (over libxml2) that the import rewrites and saves.
#pragma once

#include "tables/table_model.h"
#include "xml/section_entries.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

namespace xml {
class XmlContentEncoder; // xml/xml_content_writer.h
class XmlContentWriter;
}

// The six sections the export reads, collected in one streaming pass: each table's own.
using ServiceSections = PerSection<SectionEntries>;

// One pass of libxml2's SAX2 parser; no network, no entity substitution, no
// external DTD. Throws Error(XmlParse) naming the file, line and reason when the file is
// not well-formed; Error(FileNotFound) when it cannot be opened. Entities declared in the
// document itself read as their text (at most 10 MB of it in all); a value that refers to
// an external or undeclared entity also stops the read with Error(XmlParse), since that
// content is never loaded. Blank text nodes are left out of a value unless xml:space="preserve".
ServiceSections readServiceSections(const std::filesystem::path& file);

// The document tree for the import run.
class XmlNode; // opaque handle into the tree, owned by its ServiceDocument

// What the import's save of a document writes before the new content of its output part,
// as far as the parser can tell when it enters the old one: everything before that part,
// then the new SALIDAS that the save appends at the end of the root, as if only blanks
// followed the old part (a line break where one preceded it) and nothing followed the root;
// and on the same assumption what the save writes after the new content. In the save's
// encoding.
struct SaveStart {
    std::string bytes;
    std::string tail; // the end tags of SALIDAS and the root, and the end of the document
    std::string encoding;    // the save's
    bool emptyAsPair = false; // empty elements written <a></a>
    std::shared_ptr<const xml::XmlContentEncoder> encoder; // for both, exact()
};

// A result written ahead, while its document is still being read: the start of its save,
// the new content and the expected tail, into a temporary file beside the target, flushed
// to the disk.
// ServiceDocument::finishEarlySave commits it once the whole document is known to save
// with that very start; until then, and when it does not, the target stays as it was.
class EarlySave {
public:
    EarlySave(const std::filesystem::path& target, SaveStart start);
    ~EarlySave();
    EarlySave(const EarlySave&) = delete;
    EarlySave& operator=(const EarlySave&) = delete;

    // False when anything failed or the encoding cannot be written piece by piece: the
    // file is then gone, and its error left for the save that replaces this one to meet
    // in its turn, after the document's own errors.
    bool write(const std::function<void(xml::XmlContentWriter&)>& appendContent);

private:
    friend class ServiceDocument;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Which values of a section a read keeps. Every value is counted in its entry either way,
// and refused for what the read refuses; one left out reads as "" without a dato name, and
// costs neither its text's copy nor its conversion. A section read by position may leave
// out the dato names of the values it keeps too.
struct ValuesKept {
    std::uint64_t positions = ~std::uint64_t{0}; // bit p: the value at position p
    bool later = true;                           // those at position 64 and after
    bool datos = true;                           // the dato names of those kept

    // Only these positions (each below 64).
    static constexpr ValuesKept only(std::initializer_list<std::size_t> kept)
    {
        ValuesKept values{0, false, true};
        for (const std::size_t position : kept)
            values.positions |= std::uint64_t{1} << position;
        return values;
    }
    bool keeps(std::size_t position) const { return position < 64 ? (positions >> position & 1) != 0 : later; }
};

// The six sections as readServiceSections gives them, read by the pass that loads the
// import's tree; or, when that read would refuse the document, its reason instead. `kept`
// is asked by the caller before the load (every value by default) and left as it was.
// Takes the entries of some sections while the load goes on, so that whoever reads them can
// start before the parse ends. Called on the loading thread, with whole entries only, in
// document order: a block every so many entries and one at each end of a section it takes.
class SectionHandOff {
public:
    virtual ~SectionHandOff() = default;
    virtual bool takes(Table section) const = 0;
    virtual void take(Table section, SectionEntries&& entries) = 0;
};

struct CollectedSections {
    ServiceSections sections;
    std::optional<std::string> failure; // readServiceSections' own text
    PerSection<ValuesKept> kept;
    // When given, the sections it takes are handed to it as they are read, and `sections`
    // keeps of them only whether they are present (and what was not handed before a failure).
    SectionHandOff* handOff = nullptr;
};

class ServiceDocument {
public:
    // Throws Error(XmlParse) naming the file, line and reason when not well-formed.
    static ServiceDocument load(const std::filesystem::path& file);
    // The same, for a run that replaces the output part: the first SALIDAS element under
    // the root (no namespace) is read and checked like the rest, but its content is left
    // out of the tree; the element stays, empty. Nothing else differs, so the tree saves
    // the same once that part is replaced, and memory goes to the rest of the document
    // instead of the part that a whole tree of the document spends most of it on.
    // onOutputPart, when given, is told the start of the import's save (see SaveStart) as
    // the parser enters that part, on the loading thread, at most once. With `sections`, the
    // same pass also reads the six sections with the export's rules, every SALIDAS included;
    // a value that read refuses fails only it, never the load.
    static ServiceDocument loadWithoutOutputPart(const std::filesystem::path& file,
                                                 const std::function<void(SaveStart)>& onOutputPart = {},
                                                 CollectedSections* sections = nullptr);
    ServiceDocument(ServiceDocument&&) noexcept;
    ServiceDocument& operator=(ServiceDocument&&) noexcept;
    ~ServiceDocument();

    // Nodes stay valid as long as the document, removed ones included. Misuse (a null
    // node, a child of another parent, an element appended inside itself) throws
    // Error(XmlStructure); nothing here crashes on it.
    XmlNode* documentElement() const;                     // nullptr without root
    XmlNode* selectSingleChild(XmlNode* parent, std::string_view name) const; // first element child of that name, no namespace; nullptr if none
    void removeChild(XmlNode* parent, XmlNode* child);    // child and its subtree leave the tree
    // The text, UTF-8 and trimmed, of the first ENTRADAS/entrada under the root whose dato is
    // `dato` ("D_CENTRO"); "" when there is none.
    std::string inputValue(std::string_view dato) const;
    XmlNode* createElement(std::string_view name);        // not yet in the tree
    // Texts are Windows-1252, stored literally ('&' and '<' are text, escaped on save).
    // A control character other than tab, line feed and carriage return cannot be written
    // in XML 1.0: it throws Error(XmlWrite) rather than leave a document nobody can read.
    void setAttribute(XmlNode* element, std::string_view name, std::string_view ansiValue);
    void setText(XmlNode* element, std::string_view ansiText); // replaces the content, untrimmed; "" leaves it empty
    void appendChild(XmlNode* parent, XmlNode* child);    // becomes the last child (moved if it was in the tree)

    // Whole tree, in the encoding the loaded document declared (UTF-8 when none);
    // characters that encoding lacks as character references. Replaces target atomically
    // (temporary file in the same folder, then rename): on failure an older target stays
    // as it was and no temporary file is left. Refuses to replace the loaded file itself.
    // Throws Error(XmlWrite) naming the target and the reason.
    void save(const std::filesystem::path& target) const;

    // The same save with more content for `element` than its nodes: after its last child,
    // what appendContent writes through the writer it is given, straight into the file, so
    // that large content never becomes nodes. The bytes are those save() writes once that
    // content is appended as nodes; the tree is left as it was. The part of the tree that
    // follows the element is held in memory until the content is written. An exception
    // from appendContent leaves no file behind, an older target as it was.
    // Only where appendsExactly(): the save's encoding converts character by character
    // (not, say, ISO-2022-JP); elsewhere it throws Error(Internal) and writes nothing.
    bool appendsExactly() const;
    void saveAppending(const std::filesystem::path& target, XmlNode* element,
                       const std::function<void(xml::XmlContentWriter&)>& appendContent);

    // Ends an early save as saveAppending would with the same content: true once it is
    // committed, having checked that this save starts and ends with the bytes written
    // early; false, with nothing written and the early file dropped, when it would not
    // (then the caller saves with saveAppending). Throws Error(XmlWrite) as saveAppending does.
    bool finishEarlySave(EarlySave& early, const std::filesystem::path& target, XmlNode* element);

    std::string declaredEncoding() const; // "" when none was declared

private:
    ServiceDocument() = default;
    static ServiceDocument loadDocument(const std::filesystem::path& file, bool leaveOutOutputPart,
                                        const std::function<void(SaveStart)>& onOutputPart,
                                        CollectedSections* sections);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace enlazio
