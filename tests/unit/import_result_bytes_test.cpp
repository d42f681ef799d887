// SPDX-License-Identifier: MIT
// Purpose: the result written as it streams is byte for byte the tree's save, over many generated documents and tables.
#include "outcome/error.h"
#include "import/result_document.h"
#include "import_fixture.h"
#include "result_document_steps.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace enlazio;
using namespace import_test;

namespace {

using Random = std::mt19937;

std::size_t pick(Random& random, std::size_t count)
{
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

bool chance(Random& random, int percent)
{
    return static_cast<int>(pick(random, 100)) < percent;
}

template <typename T, std::size_t N>
const T& oneOf(Random& random, const T (&items)[N])
{
    return items[pick(random, N)];
}

// How a generated document is written: its declared encoding and the bytes that carry it.
struct DocumentEncoding {
    const char* declared; // nullptr: no encoding in the declaration
    xmltest::Encoding bytes;
    bool asciiOnly;       // characters beyond ASCII only as references
};

const DocumentEncoding kEncodings[] = {
    {nullptr, xmltest::Encoding::Utf8, false},
    {"UTF-8", xmltest::Encoding::Utf8, false},
    {"UTF-8", xmltest::Encoding::Utf8Bom, false},
    {"ISO-8859-1", xmltest::Encoding::Latin1, false},
    {"iso-8859-1", xmltest::Encoding::Latin1, false},
    {"windows-1252", xmltest::Encoding::Windows1252, false},
    {"ISO-8859-15", xmltest::Encoding::Utf8, true},
    {"US-ASCII", xmltest::Encoding::Utf8, true},
    {"UTF-16", xmltest::Encoding::Utf16LeBom, false},
    {"UTF-16", xmltest::Encoding::Utf16BeBom, false},
    // A converter with a state: written through the tree instead, the same bytes all the same.
    {"ISO-2022-JP", xmltest::Encoding::Utf8, true},
    // libxml2 saves UTF-7 as UTF-8 (its declaration would hide it from readers).
    {"UTF-7", xmltest::Encoding::Utf8, true},
};

// Texts as a document may hold them: markup characters, references, accents, the euro sign.
std::string someText(Random& random, bool asciiOnly)
{
    static const char* const kPieces[] = {
        "texto", " ", "\n  ", "\t", "a &amp; b", "&lt;x&gt;", "1 > 0", "comillas \" y '", "&#233;", "&#x20AC;",
        "&#9;", "&#13;", "&#10;", "<![CDATA[<no> & ]]]]><![CDATA[>]]>", "&e;", "&ext;", "<!-- nota -->",
        "<?proc datos?>",
    };
    static const char* const kLiteral[] = {"Año", "Peña", "ü ß"};
    std::string text;
    for (std::size_t n = 1 + pick(random, 3); n > 0; --n)
        text += !asciiOnly && chance(random, 20) ? oneOf(random, kLiteral) : oneOf(random, kPieces);
    return text;
}

std::string someAttributes(Random& random, bool asciiOnly)
{
    static const char* const kAttributes[] = {
        " version=\"2\"", " a='x\"y'", " b=\"&e;\"", " c=\"&#233;&#x9;t\"", " d=\"1&lt;2&gt;&amp;\"",
        " xmlns:p=\"urn:p\" p:e=\"q\"", " f=\"  espacios\n y línea \"", " g=''",
    };
    std::string attributes;
    for (std::size_t n = pick(random, 3); n > 0; --n) {
        std::string attribute = oneOf(random, kAttributes);
        if (asciiOnly && attribute.find("í") != std::string::npos)
            continue;
        if (attributes.find(attribute.substr(0, 3)) == std::string::npos)
            attributes += attribute;
    }
    return attributes;
}

std::string someContent(Random& random, bool asciiOnly, int depth)
{
    std::string content;
    for (std::size_t n = pick(random, 4); n > 0; --n) {
        switch (pick(random, 6)) {
        case 0:
            content += someText(random, asciiOnly);
            break;
        case 1:
            content += "<listasal seq=\"MATERIAS\"><listasal><salida dato=\"X\">" + someText(random, asciiOnly)
                + "</salida></listasal></listasal>";
            break;
        case 2:
            content += "<vacio" + someAttributes(random, asciiOnly) + "/><otro></otro>";
            break;
        case 3:
            content += "<p:dentro xmlns:p=\"urn:p\"><SALIDAS>anidada</SALIDAS></p:dentro>";
            break;
        case 4:
            if (depth < 3)
                content += "<CAB" + someAttributes(random, asciiOnly) + ">" + someContent(random, asciiOnly, depth + 1)
                    + "</CAB>";
            break;
        default:
            content += "\n    ";
        }
    }
    return content;
}

struct GeneratedDocument {
    std::string bytes;
    std::string text; // the UTF-8 text, for the message of a failing case
};

// A service document with the parts the import keeps: declaration, DOCTYPE, comments and
// instructions around the root, attributes and namespaces on it, one to three output parts
// among other children; now and then one without SALIDAS or not well-formed at all.
// outputPartLast: one output part, the root's last child, followed by blanks alone, as in
// the service's own documents.
GeneratedDocument generateDocument(Random& random, bool outputPartLast = false)
{
    const DocumentEncoding& encoding = oneOf(random, kEncodings);
    const bool ascii = encoding.asciiOnly;
    std::string text;
    if (encoding.declared != nullptr || chance(random, 50)) {
        text += "<?xml version=\"1.0\"";
        if (encoding.declared != nullptr)
            text += std::string(" encoding=\"") + encoding.declared + "\"";
        if (chance(random, 30))
            text += chance(random, 50) ? " standalone='yes'" : " standalone=\"no\"";
        text += "?>";
        text += chance(random, 70) ? "\n" : "";
    }
    if (chance(random, 30))
        text += "<!-- antes -->\n<?antes x?>";
    const bool xhtml = chance(random, 10);
    const std::string rootName = xhtml && chance(random, 50) ? "html" : "SERVICIO";
    if (xhtml) {
        text += "<!DOCTYPE " + rootName
            + " PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\" "
              "[<!ENTITY e \"x\"><!ENTITY ext SYSTEM \"no-existe.txt\">]>\n";
    } else if (chance(random, 60)) {
        text += "<!DOCTYPE " + rootName + " [\n  <!ELEMENT " + rootName
            + " ANY>\n  <!ENTITY e \"a&#38;amp;b &#233;\">\n  <!ENTITY ext SYSTEM \"no-existe.txt\">\n"
              "  <!ATTLIST SALIDAS fijo CDATA \"def\" tipo (a|b) #IMPLIED>\n  <!-- en el DTD -->\n"
              "  <?en-dtd x?>\n  <!NOTATION n SYSTEM \"n\">\n]>\n";
    } else {
        // Without a DOCTYPE the references to e and ext would not be well-formed.
        text += "<!DOCTYPE " + rootName + " [<!ENTITY e \"e\"><!ENTITY ext SYSTEM \"no.txt\">]>";
    }
    text += "<" + rootName + someAttributes(random, ascii);
    if (chance(random, 20))
        text += " xmlns:d=\"urn:d\"";
    text += ">";
    const std::size_t outputParts = outputPartLast ? 1 : chance(random, 5) ? 0 : 1 + pick(random, 3);
    text += someContent(random, ascii, 0);
    for (std::size_t part = 0; part < outputParts; ++part) {
        const bool empty = chance(random, 25);
        text += "<SALIDAS" + someAttributes(random, ascii);
        text += empty ? (chance(random, 50) ? "/>" : "></SALIDAS>")
                      : ">" + someContent(random, ascii, 1) + "</SALIDAS>";
        static const char* const kBlanks[] = {"", "\n", "\n\n  ", " ", "\r\n"};
        text += outputPartLast ? oneOf(random, kBlanks) : someContent(random, ascii, 0);
    }
    text += "</" + rootName + ">";
    if (chance(random, 40))
        text += chance(random, 50) ? "\n<!-- despues -->" : "\n<?despues y?>\n";
    if (chance(random, 4))
        text += "<roto>"; // not well-formed: a second root
    text += chance(random, 50) ? "\n" : "";
    return {xmltest::encode(text, encoding.bytes), text};
}

// Tables whose texts hold every byte a text may hold (tab, line feed, carriage return and
// 0x20 to 0xFF), markup characters among them, spread over the values the result takes.
void writeTables(const fs::path& exchange)
{
    std::string bytes = "\t\n\r";
    for (int c = 0x20; c <= 0xFF; ++c)
        bytes += static_cast<char>(c);
    Rows slots;
    Rows soluc;
    for (std::size_t i = 0, hour = 1; i < bytes.size(); i += 18, ++hour) {
        const std::string chunk = bytes.substr(i, 18);
        slots.push_back({"L" + std::to_string(hour), chunk.substr(0, 10), "x" + chunk});
        soluc.push_back({hour % 2 == 0 ? "P1" : "P'2", "1", std::to_string(hour), "MAT", "A1", "1A"});
    }
    soluc.push_back({"P1", "0", "1", "MAT", "A1", "1A"});     // not placed
    soluc.push_back({"P1", "9", "9", "ZZZ", "A9", "9Z"});     // nothing found
    soluc.push_back({"P1", "1", "1", "LEN", "A2", "2B"});     // activity code not beginning with G
    writeTable(exchange, "DIASHORAST", layoutOf(Table::Slots), {"DIHO", "CODDIHO", "DIA"}, slots);
    writeTable(exchange, "ASIGNOMT", layoutOf(Table::Subjects), {"COD", "MATERIA"}, {{"MAT", "G&<>\"'\xE9"}, {"LEN", "x"}});
    writeTable(exchange, "AULAT", layoutOf(Table::Rooms), {"ABREV", "DEPCENTRO"}, {{"A1", "\x80\x81\x8D\x9F\xA0\xFF"}, {"A2", ""}});
    writeTable(exchange, "GRUPOST", layoutOf(Table::Groups), {"ABREV", "UNIDAD"}, {{"1A", "a]]>b"}, {"2B", " \t x"}});
    writeTable(exchange, "ASIGT", layoutOf(Table::Assignments), {"CASIG", "CGRUP", "MATERIA"}, {{"MAT", "1A", "\"&amp;\""}});
    writeTable(exchange, "PROFT", layoutOf(Table::Teachers), {"ABREV", "X_EMPLEADO", "F_TOMAPOS"},
               {{"P1", "E<1>", "2024-01-01"}, {"P'2", "\xD1\xF1", ""}, {"P3", "sin", "actividad"}});
    writeTable(exchange, "SOLUC", solucLayout(SolucKind::Numeric), kSolucColumns, soluc);
}

// What a run gives: the result's bytes, or the error's code and text; never both.
struct Outcome {
    std::string bytes;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

template <typename Run>
Outcome outcomeOf(const fs::path& result, Run run)
{
    Outcome outcome;
    std::error_code ignored;
    fs::remove(result, ignored);
    try {
        run();
        outcome.bytes = readFile(result);
    } catch (const Error& error) {
        outcome.error = std::to_string(static_cast<int>(error.code())) + ": " + error.what();
        EXPECT_FALSE(fs::exists(result)) << "a failed run left a result";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(result.parent_path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a run left its temporary file " << entry.path();
    return outcome;
}

std::string firstDifference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ":\n  streamed: " + a.substr(from, 100) + "\n  tree:     " + b.substr(from, 100);
}

// The three ways in: the run as the command line makes it, the window's (document loaded
// first, without its output part), and the tree built and saved whole.
struct Counts {
    std::size_t written = 0, streamable = 0, refused = 0;
    std::size_t emptyAsPair = 0; // XHTML documents, whose empty elements the save writes <a></a>
    std::size_t whileReading = 0; // results the run wrote while the document was still being read
};

void expectSameResult(const fs::path& chosen, const fs::path& exchange, Counts& counts)
{
    const fs::path result = resultPathFor(chosen);
    bool streamable = false;
    const Outcome tree = outcomeOf(result, [&] {
        ServiceDocument doc = ServiceDocument::load(chosen);
        streamable = doc.appendsExactly();
        ImportTables tables;
        buildResultDocumentAsTree(doc, chosen, tables, exchange);
    });
    const Outcome run = outcomeOf(result, [&] { counts.whileReading += runImport(chosen, exchange).writtenWhileReading; });
    const Outcome window = outcomeOf(result, [&] {
        ServiceDocument doc = ServiceDocument::loadWithoutOutputPart(chosen);
        ImportTables tables;
        buildResultDocument(doc, chosen, tables, exchange);
    });
    EXPECT_EQ(run.error, tree.error);
    EXPECT_EQ(window.error, tree.error);
    EXPECT_TRUE(run.bytes == tree.bytes) << firstDifference(run.bytes, tree.bytes);
    EXPECT_TRUE(window.bytes == tree.bytes) << firstDifference(window.bytes, tree.bytes);
    ++(tree.error.empty() ? counts.written : counts.refused);
    counts.streamable += tree.error.empty() && streamable;
    counts.emptyAsPair += streamable && tree.bytes.find("\"></salida>") != std::string::npos;
}

// Each result is synced to the disk three times over; in memory, where the system offers
// a folder there, that costs nothing and the test stays within seconds.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::error_code error;
        if (fs::is_directory("/dev/shm", error)) {
            m_path = fs::path("/dev/shm") / m_fallback.path().filename();
            if (!fs::create_directory(m_path, error))
                m_path.clear();
        }
        if (m_path.empty())
            m_path = m_fallback.path();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (m_path != m_fallback.path())
            fs::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return m_path; }

private:
    TempFolder m_fallback;
    fs::path m_path;
};

// `count` generated documents, each run the three ways over the same tables; stops at the
// first that differs.
Counts compareGeneratedDocuments(std::uint32_t seed, int count, bool outputPartLast)
{
    ScratchFolder temp;
    const fs::path exchange = temp.path() / "atemp";
    fs::create_directories(exchange);
    writeTables(exchange);
    const fs::path chosen = temp.path() / "elegido.xml";
    Random random(seed);
    Counts counts;
    for (int n = 0; n < count; ++n) {
        const GeneratedDocument document = generateDocument(random, outputPartLast);
        SCOPED_TRACE("document " + std::to_string(n) + ":\n" + document.text);
        writeFile(chosen, document.bytes);
        expectSameResult(chosen, exchange, counts);
        if (::testing::Test::HasFailure())
            break;
    }
    return counts;
}

TEST(ImportResultBytes, StreamedResultIsTheTreeSaveOfEveryGeneratedDocument)
{
    const Counts counts = compareGeneratedDocuments(20261212, 500, false);
    // Every kind occurs, so that no comparison is empty: results streamed, results written
    // through the tree (ISO-2022-JP, where the system has a converter for it: iconv does,
    // the Windows build has none and refuses such documents), and documents refused.
    EXPECT_GT(counts.streamable, 300u);
    if (xmlCharEncodingHandlerPtr stateful = xmlFindCharEncodingHandler("ISO-2022-JP")) {
        xmlCharEncCloseFunc(stateful);
        EXPECT_GT(counts.written, counts.streamable);
    }
    EXPECT_GT(counts.refused, 10u);
    EXPECT_GT(counts.emptyAsPair, 5u);
    // Mostly written once the document is read: the start written early seldom holds here.
    EXPECT_LT(counts.whileReading, counts.streamable / 2);
}

// The service's own shape: the output part last in the root. The run writes the result
// while it reads the document whenever the blanks after that part are the line break it
// took them for and nothing follows the root, and when not, writes it again once the
// document is read.
TEST(ImportResultBytes, ResultWrittenWhileReadingIsTheTreeSaveOfEveryGeneratedDocument)
{
    const Counts counts = compareGeneratedDocuments(20261213, 300, true);
    EXPECT_GT(counts.whileReading, 10u) << counts.whileReading; // 21 here, 18 in the Windows build
    EXPECT_LT(counts.whileReading, counts.streamable - 50);
    EXPECT_GT(counts.refused, 5u);
}

} // namespace
