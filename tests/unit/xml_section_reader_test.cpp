// SPDX-License-Identifier: MIT
// Purpose: the streaming read of the six sections: envelope, values, text, encodings, and unsafe or broken input.
#include "outcome/error.h"
#include "xml/service_document.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace enlazio;
using enlazio::xmltest::Encoding;
using enlazio::xmltest::TempFolder;

namespace {

using Entries = std::vector<std::vector<std::string>>;

// Flattens a section into one list of value texts per entry, in entry and position order, copying
// each text into a std::string so the result compares directly with an Entries literal. An entry
// with no values still contributes an empty inner list, so two empty entries give {{}, {}}, which
// differs from no entries at all.
Entries textsOf(const SectionEntries& section)
{
    Entries entries;
    for (std::size_t e = 0; e < section.entryCount(); ++e) {
        std::vector<std::string> values;
        for (std::size_t p = 0; p < section.valueCount(e); ++p)
            values.emplace_back(section.text(e, p));
        entries.push_back(values);
    }
    return entries;
}

// Always writes under the one name doc.xml in the given folder, so a second call with the same
// folder replaces the file the first call read.
ServiceSections readText(const TempFolder& folder, const std::string& xml)
{
    return readServiceSections(folder.write("doc.xml", xml));
}

// The text of the only value of the only MATERIAS entry, given the value element's content.
std::string valueText(const TempFolder& folder, const std::string& content, const std::string& salidaAttributes = "")
{
    // Wraps the content in the smallest envelope that yields one MATERIAS entry with one salida.
    // salidaAttributes is pasted straight after the element name, so it must begin with a space,
    // as in " xml:space=\"preserve\"".
    const ServiceSections sections = readText(
        folder, "<SERVICIO><SALIDAS><listasal seq=\"MATERIAS\"><listasal><salida" + salidaAttributes + ">" + content +
                    "</salida></listasal></listasal></SALIDAS></SERVICIO>");
    // These checks do not stop the test. If they fail, text(0, 0) is still called;
    // MissingPositionReadsEmpty shows that such a read gives an empty text rather than throwing.
    EXPECT_EQ(sections[Table::Subjects].entryCount(), 1u);
    EXPECT_EQ(sections[Table::Subjects].valueCount(0), 1u);
    // The copy is taken while sections is still alive, so the returned string does not depend on
    // the local object that is destroyed on return.
    return std::string(sections[Table::Subjects].text(0, 0));
}

// The read must throw an Error. The error's code is returned and, when message is given, its
// what() text is stored there. The caller compares the code with the one it expects.
ErrorCode errorCodeOf(const std::filesystem::path& file, std::string* message = nullptr)
{
    try {
        readServiceSections(file);
    } catch (const Error& error) {
        if (message != nullptr)
            *message = error.what();
        return error.code();
    }
    // A read that did not throw is recorded as a failure. Returning Internal then also makes the
    // caller's comparison against XmlParse or FileNotFound fail, so the test cannot pass by
    // accident.
    ADD_FAILURE() << "the read of " << file << " did not fail";
    return ErrorCode::Internal;
}

// One envelope document and the texts expected from its Subjects section. name becomes the test's
// name and is what PrintTo shows.
struct EnvelopeCase {
    const char* name;
    const char* xml;
    Entries materias;
};
// gtest finds this overload through argument-dependent lookup, so a failing case is reported by
// its name instead of as a dump of the struct's bytes.
void PrintTo(const EnvelopeCase& c, std::ostream* out) { *out << c.name; }

class ServiceSectionsEnvelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(ServiceSectionsEnvelope, GivesWhatTheSectionQueryGives)
{
    TempFolder folder;
    // Only the Subjects section is compared; every case puts its values under seq="MATERIAS".
    const ServiceSections sections = readText(folder, GetParam().xml);
    EXPECT_EQ(textsOf(sections[Table::Subjects]), GetParam().materias);
}

// Each name becomes a test name through the lambda passed to INSTANTIATE_TEST_SUITE_P, so names
// must be unique and use only letters, digits and underscores. In
// OnlyDirectSalidaChildrenArePositions, the texts of the inner salida join into its parent (p1
// followed by inner gives "p1inner"). The salida inside grupo and the one spelled Salida are not
// positions, and <salida/> adds an empty third value.
const EnvelopeCase kEnvelopeCases[] = {
    {"TwoSectionsOfOneNameJoinInDocumentOrder",
     R"(<SERVICIO><SALIDAS>
          <listasal seq="MATERIAS"><listasal><salida>G1</salida><salida>MAT</salida></listasal></listasal>
          <listasal seq="AULAS"><listasal><salida>R1</salida><salida>A1</salida></listasal></listasal>
          <listasal seq="MATERIAS"><listasal><salida>G2</salida><salida>LEN</salida></listasal>
                                   <listasal><salida>G3</salida></listasal></listasal>
        </SALIDAS></SERVICIO>)",
     {{"G1", "MAT"}, {"G2", "LEN"}, {"G3"}}},
    {"RootNotServicioGivesNoEntries",
     R"(<SERVICIOS><SALIDAS><listasal seq="MATERIAS"><listasal><salida>G1</salida></listasal></listasal></SALIDAS></SERVICIOS>)",
     {}},
    {"OutputPartMisnamedGivesNoEntries",
     R"(<SERVICIO><Salidas><listasal seq="MATERIAS"><listasal><salida>G1</salida></listasal></listasal></Salidas></SERVICIO>)",
     {}},
    {"SectionOutsideTheOutputPartIsNotRead",
     R"(<SERVICIO><ENTRADAS><listasal seq="MATERIAS"><listasal><salida>E1</salida></listasal></listasal></ENTRADAS>
        <SALIDAS><otro><listasal seq="MATERIAS"><listasal><salida>O1</salida></listasal></listasal></otro>
        <listasal seq="MATERIAS"><listasal><salida>G1</salida></listasal></listasal></SALIDAS></SERVICIO>)",
     {{"G1"}}},
    {"SeqMustMatchExactly",
     R"(<SERVICIO><SALIDAS><listasal seq="materias"><listasal><salida>a</salida></listasal></listasal>
        <listasal seq=" MATERIAS"><listasal><salida>b</salida></listasal></listasal>
        <listasal><listasal><salida>c</salida></listasal></listasal>
        <listasal seq="MATERIAS"><listasal><salida>d</salida></listasal></listasal></SALIDAS></SERVICIO>)",
     {{"d"}}},
    {"EveryOutputPartOfTheRootCounts",
     R"(<SERVICIO><SALIDAS><listasal seq="MATERIAS"><listasal><salida>1</salida></listasal></listasal></SALIDAS>
        <SALIDAS><listasal seq="MATERIAS"><listasal><salida>2</salida></listasal></listasal></SALIDAS></SERVICIO>)",
     {{"1"}, {"2"}}},
    {"OnlyDirectSalidaChildrenArePositions",
     R"(<SERVICIO><SALIDAS><listasal seq="MATERIAS"><listasal>
          <nota>x</nota><salida>p0</salida><grupo><salida>nested</salida></grupo>
          <Salida>case</Salida><salida>p1<salida>inner</salida></salida>texto<!-- c --><salida/>
        </listasal><otro><salida>z</salida></otro></listasal></SALIDAS></SERVICIO>)",
     {{"p0", "p1inner", ""}}},
    {"ElementsInANamespaceAreNotTheEnvelope",
     R"(<SERVICIO xmlns="urn:delphos"><SALIDAS><listasal seq="MATERIAS"><listasal><salida>G1</salida></listasal></listasal></SALIDAS></SERVICIO>)",
     {}},
    {"EntryWithoutValuesIsStillAnEntry",
     R"(<SERVICIO><SALIDAS><listasal seq="MATERIAS"><listasal/><listasal><otro/></listasal></listasal></SALIDAS></SERVICIO>)",
     {{}, {}}},
};

// The parameter's name is copied into a std::string because gtest's name generator must return
// one.
INSTANTIATE_TEST_SUITE_P(Cases, ServiceSectionsEnvelope, ::testing::ValuesIn(kEnvelopeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceSections, EachSectionGoesToItsOwnList)
{
    TempFolder folder;
    // Seven sections are written, one per seq, and each holds a single value whose text is its own
    // seq. A section routed to the wrong table therefore shows up as a wrong text. OTRAS matches
    // no table and has to be skipped without disturbing the other six.
    std::string xml = "<SERVICIO><SALIDAS>";
    for (const char* seq : {"TRAMOS", "ASIGNATURAS", "GRUPOS", "AULAS", "PROFESORES", "MATERIAS", "OTRAS"})
        xml += std::string("<listasal seq=\"") + seq + "\"><listasal><salida>" + seq + "</salida></listasal></listasal>";
    xml += "</SALIDAS></SERVICIO>";
    const ServiceSections sections = readText(folder, xml);
    EXPECT_EQ(textsOf(sections[Table::Subjects]), Entries{{"MATERIAS"}});
    EXPECT_EQ(textsOf(sections[Table::Teachers]), Entries{{"PROFESORES"}});
    EXPECT_EQ(textsOf(sections[Table::Rooms]), Entries{{"AULAS"}});
    EXPECT_EQ(textsOf(sections[Table::Groups]), Entries{{"GRUPOS"}});
    EXPECT_EQ(textsOf(sections[Table::Assignments]), Entries{{"ASIGNATURAS"}});
    EXPECT_EQ(textsOf(sections[Table::Slots]), Entries{{"TRAMOS"}});
}

// expected is a byte string in Windows-1252, for example \xBA for º and \x80 for the euro sign.
struct TextCase {
    const char* name;
    const char* content; // what the salida element holds
    const char* expected; // Windows-1252
};
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class ServiceSectionsValueText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ServiceSectionsValueText, IsJoinedTrimmedAndConverted)
{
    TempFolder folder;
    // Each case goes through valueText, so it also checks that exactly one entry with exactly one
    // value comes out.
    EXPECT_EQ(valueText(folder, GetParam().content), GetParam().expected);
}

// Some expected literals are split, as in "1\xBA" "ESO": otherwise the hex escape would swallow
// the following hex digit (\xBAE would be one escape). In BlankTextBetweenElementsDropped, the
// newline and spaces between the two b elements are dropped, which gives "F\xEDsicay", with no
// blank before y.
const TextCase kTextCases[] = {
    {"SpacesTabsAndLineBreaksTrimmed", " \t\r\n Lengua  Castellana \n\t ", "Lengua  Castellana"},
    {"NoBreakSpaceStays", "&#160;x&#160;", "\xA0x\xA0"},
    {"ControlCharacterReferencesTrimmed", "&#9;&#13;&#10;x&#x20;", "x"},
    {"OnlyBlanksReadsEmpty", " \n\t ", ""},
    {"EmptyElementReadsEmpty", "", ""},
    {"ChildElementsJoinInDocumentOrder", " 1º<b>E</b><i>SO</i> ", "1\xBA" "ESO"},
    {"CdataJoinsAndKeepsItsBlanks", "a<![CDATA[ <b> & ]]>c", "a <b> & c"},
    {"BlankTextBetweenElementsDropped", "<b>Física</b>\n  <b>y Química</b>", "F\xEDsicay Qu\xEDmica"},
    {"PredefinedEntitiesAndCharacterReferences", "&amp;&lt;&gt;&quot;&apos;&#241;&#xD1;&#8364;", "&<>\"'\xF1\xD1\x80"},
    {"CharacterOutside1252BecomesBestFitOrQuestionMark", "Ω-Ł-東", "O-L-?"},
    {"CommentsAndProcessingInstructionsCarryNoText", "a<!-- b --><?pi c?>d", "ad"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServiceSectionsValueText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceSections, BlanksUnderXmlSpacePreserveAreKept)
{
    TempFolder folder;
    // Under preserve, the single blank between the two b elements counts as text, which gives "a
    // b" instead of the "ab" the default rule gives.
    EXPECT_EQ(valueText(folder, "<b>a</b> <b>b</b>", " xml:space=\"preserve\""), "a b");
}

// xml:space holds down to the element that says otherwise, and again after that element ends.
TEST(ServiceSections, XmlSpaceHoldsUntilAnInnerElementSaysOtherwise)
{
    TempFolder folder;
    // The first salida inherits preserve from the outer listasal, giving "a b". The second says
    // default, giving "ab", but its inner i says preserve again, adding "c d", which gives "abc
    // d". The third is back under the inherited preserve, giving "a b".
    const ServiceSections sections = readText(
        folder, "<SERVICIO><SALIDAS><listasal seq=\"MATERIAS\" xml:space=\"preserve\"><listasal>"
                "<salida><b>a</b> <b>b</b></salida>"
                "<salida xml:space=\"default\"><b>a</b> <b>b</b><i xml:space=\"preserve\"><b>c</b> <b>d</b></i></salida>"
                "<salida><b>a</b> <b>b</b></salida>"
                "</listasal></listasal></SALIDAS></SERVICIO>");
    ASSERT_EQ(sections[Table::Subjects].valueCount(0), 3u);
    EXPECT_EQ(sections[Table::Subjects].text(0, 0), "a b");
    EXPECT_EQ(sections[Table::Subjects].text(0, 1), "abc d");
    EXPECT_EQ(sections[Table::Subjects].text(0, 2), "a b");
}

TEST(ServiceSections, LongTextKeepsItsInnerBlanks)
{
    // Long enough to reach the parser in many pieces: no piece of blanks may be lost.
    TempFolder folder;
    std::string text;
    // Each round adds 703 characters: "ab", 700 spaces and a newline. After 3000 rounds the text
    // is 2,109,000 characters long, so it reaches the parser in many pieces.
    for (int i = 0; i < 3000; ++i)
        text += "ab" + std::string(700, ' ') + "\n";
    // Only the final 700 spaces and newline are trailing blanks and are trimmed, so 701 characters
    // come off the end. Every inner run of 700 spaces must survive.
    const std::string expected = text.substr(0, text.size() - 701);
    EXPECT_EQ(valueText(folder, text), expected);
}

TEST(ServiceSections, DatoNamesAreConvertedButNotTrimmed)
{
    TempFolder folder;
    // The dato names cover padded, lower-case, missing, empty and non-ASCII forms. The value with
    // dato="" must read as an empty name, which is distinct from the missing one, which reads as
    // nullopt.
    const ServiceSections sections = readText(folder, R"(<SERVICIO><SALIDAS><listasal seq="TRAMOS"><listasal>
        <salida dato="NOMBRE">L1</salida><salida dato=" NOMBRE ">a</salida><salida dato="nombre">b</salida>
        <salida>sin dato</salida><salida dato="">vacío</salida><salida dato="AÑO">2024</salida>
        <salida dato="NOMBRE">L2</salida></listasal></listasal></SALIDAS></SERVICIO>)");
    const SectionEntries& tramos = sections[Table::Slots];
    ASSERT_EQ(tramos.entryCount(), 1u);
    ASSERT_EQ(tramos.valueCount(0), 7u);
    const std::vector<std::optional<std::string>> expected = {
        "NOMBRE", " NOMBRE ", "nombre", std::nullopt, "", "A\xD1O", "NOMBRE"};
    for (std::size_t p = 0; p < expected.size(); ++p) {
        const auto dato = tramos.dato(0, p);
        // The dato is turned into an optional std::string so that it compares with the expected
        // list. Streaming p names the position that failed.
        EXPECT_EQ(dato ? std::optional<std::string>(std::string(*dato)) : std::nullopt, expected[p]) << p;
    }
    // The value with an empty dato still has its text converted; í becomes \xED.
    EXPECT_EQ(tramos.text(0, 4), "vac\xEDo");
    EXPECT_EQ(tramos.text(0, 6), "L2");
}

// A section large enough that its values and texts outgrow the heap into blocks of their own:
// every value keeps its text, its dato name (71 names: past the shared ones too) and its place.
TEST(ServiceSections, LargeSectionKeepsEveryValueInPlace)
{
    const std::size_t kEntries = 90000; // three values each: 270,000 values, 2 MB of texts
    std::string xml = "<SERVICIO><SALIDAS><listasal seq=\"ASIGNATURAS\">";
    // Each entry has a C_MATERIA value, an unnamed text holding ú as the UTF-8 bytes C3 BA, and an
    // empty value named D0 to D69. Together with C_MATERIA that makes the 71 dato names the
    // comment above mentions.
    for (std::size_t i = 0; i < kEntries; ++i) {
        const std::string n = std::to_string(i);
        xml += "<listasal><salida dato=\"C_MATERIA\">M" + n + "</salida><salida>n\xC3\xBA" "mero " + n +
               "</salida><salida dato=\"D" + std::to_string(i % 70) + "\"></salida></listasal>";
    }
    xml += "</listasal></SALIDAS></SERVICIO>";
    TempFolder folder;
    const ServiceSections sections = readText(folder, xml);
    const SectionEntries& s = sections[Table::Assignments];
    ASSERT_EQ(s.entryCount(), kEntries);
    // The stride of 997 samples 91 entries, from 0 to 89,731. Since 997 mod 70 is 17 and 17 shares
    // no factor with 70, consecutive samples step through all 70 D names.
    for (std::size_t i = 0; i < kEntries; i += 997) {
        const std::string n = std::to_string(i);
        ASSERT_EQ(s.valueCount(i), 3u) << i;
        EXPECT_EQ(s.text(i, 0), "M" + n);
        EXPECT_EQ(s.dato(i, 0), std::optional<std::string_view>("C_MATERIA"));
        EXPECT_EQ(s.text(i, 1), "n\xFAmero " + n);
        EXPECT_EQ(s.dato(i, 1), std::nullopt);
        EXPECT_EQ(s.text(i, 2), "");
        EXPECT_EQ(s.dato(i, 2), std::optional<std::string_view>("D" + std::to_string(i % 70)));
    }
    // The stride never lands on the last entry, 89,999, so the end of the storage is checked
    // separately. Its dato is D59, since 89,999 mod 70 is 59.
    EXPECT_EQ(s.text(kEntries - 1, 1), "n\xFAmero " + std::to_string(kEntries - 1));
    EXPECT_EQ(s.dato(kEntries - 1, 2), std::optional<std::string_view>("D" + std::to_string((kEntries - 1) % 70)));
}

TEST(ServiceSections, MissingPositionReadsEmpty)
{
    TempFolder folder;
    const ServiceSections sections = readText(
        folder, R"(<SERVICIO><SALIDAS><listasal seq="GRUPOS"><listasal><salida dato="U">1</salida><salida>1A</salida>
        </listasal></listasal></SALIDAS></SERVICIO>)");
    EXPECT_EQ(sections[Table::Groups].valueCount(0), 2u);
    // Reading past the last value, at position 5 of a 2-value entry, or past the last entry, at
    // entry 3 of a 1-entry section, gives an empty text, no dato and zero values, and does not
    // throw.
    EXPECT_EQ(sections[Table::Groups].text(0, 5), "");
    EXPECT_EQ(sections[Table::Groups].dato(0, 5), std::nullopt);
    EXPECT_EQ(sections[Table::Groups].text(3, 0), "");
    EXPECT_EQ(sections[Table::Groups].valueCount(3), 0u);
}

TEST(ServiceSections, DocumentWithoutSectionsGivesEmptyLists)
{
    TempFolder folder;
    // The root is present but has no SALIDAS at all; the XML declaration must not disturb the read
    // either.
    const ServiceSections sections = readText(folder, "<?xml version=\"1.0\"?>\n<SERVICIO><ENTRADAS/></SERVICIO>");
    for (const SectionEntries* section : {&sections[Table::Subjects], &sections[Table::Teachers], &sections[Table::Rooms], &sections[Table::Groups],
                                          &sections[Table::Assignments], &sections[Table::Slots]})
        EXPECT_EQ(section->entryCount(), 0u);
}

struct EncodingCase {
    const char* name;
    // The encoding that xmltest::encode turns the UTF-8 document text into before it is written to
    // disk.
    Encoding encoding;
    const char* declaration; // nullptr: none
};
void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class ServiceSectionsEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ServiceSectionsEncoding, GivesTheSame8BitText)
{
    const EncodingCase& c = GetParam();
    // Latin-1 has no euro sign, so only the Latin-1 cases leave it out of the second value. Every
    // other encoding must turn € into the Windows-1252 byte \x80.
    const bool hasEuro = c.encoding != Encoding::Latin1;
    std::string xml;
    if (c.declaration != nullptr)
        xml = std::string("<?xml version=\"1.0\" encoding=\"") + c.declaration + "\"?>\n";
    // The first value is padded with spaces and its dato is AÑO, so trimming and the conversion of
    // attribute values are both checked in every encoding.
    xml += "<SERVICIO><SALIDAS><listasal seq=\"PROFESORES\"><listasal><salida dato=\"AÑO\"> Begoña Núñez Güell </salida>"
           "<salida>Educación Física" + std::string(hasEuro ? " €" : "") +
           "</salida></listasal></listasal></SALIDAS></SERVICIO>";
    TempFolder folder;
    const ServiceSections sections = readServiceSections(folder.write("doc.xml", xmltest::encode(xml, c.encoding)));
    ASSERT_EQ(sections[Table::Teachers].entryCount(), 1u);
    // "Bego\xF1" "a" is split because a is a hex digit and would otherwise join the escape.
    EXPECT_EQ(sections[Table::Teachers].text(0, 0), "Bego\xF1" "a N\xFA\xF1" "ez G\xFC" "ell");
    EXPECT_EQ(sections[Table::Teachers].dato(0, 0), std::optional<std::string_view>("A\xD1O"));
    EXPECT_EQ(sections[Table::Teachers].text(0, 1), std::string("Educaci\xF3n F\xEDsica") + (hasEuro ? " \x80" : ""));
}

// The undeclared cases rely on the default (UTF-8) or on the byte order mark (UTF-16 big-endian).
// The lower-case iso-8859-1 case requires the encoding name to be matched without regard to case.
const EncodingCase kEncodingCases[] = {
    {"Utf8Undeclared", Encoding::Utf8, nullptr},
    {"Utf8Declared", Encoding::Utf8, "UTF-8"},
    {"Utf8WithByteOrderMark", Encoding::Utf8Bom, nullptr},
    {"Utf16LittleEndian", Encoding::Utf16LeBom, "UTF-16"},
    {"Utf16BigEndianUndeclared", Encoding::Utf16BeBom, nullptr},
    {"Latin1", Encoding::Latin1, "ISO-8859-1"},
    {"Latin1LowerCase", Encoding::Latin1, "iso-8859-1"},
    {"Windows1252", Encoding::Windows1252, "windows-1252"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServiceSectionsEncoding, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceSections, NotWellFormedFileFailsNamingFileAndLine)
{
    TempFolder folder;
    // SALIDAS is still open when </SERVICIO> arrives on the fourth line, so the mismatch is
    // reported there.
    const auto file = folder.write("roto.xml", "<?xml version=\"1.0\"?>\n<SERVICIO>\n<SALIDAS>\n</SERVICIO>\n");
    std::string message;
    EXPECT_EQ(errorCodeOf(file, &message), ErrorCode::XmlParse);
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("línea 4"), std::string::npos) << message;
    EXPECT_NE(message.find("SALIDAS"), std::string::npos) << message; // the parser's reason names the open element
}

TEST(ServiceSections, BrokenInputFailsAsAParseError)
{
    TempFolder folder;
    // One case for each way a read can break: no root at all, a document cut off mid-value, a
    // prefix with no namespace declared, the byte C3 followed by a non-continuation byte, an
    // encoding the parser does not know, and a reference to an entity never declared. Each must
    // surface as XmlParse and not as another code.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"truncated", "<SERVICIO><SALIDAS><listasal seq=\"MATERIAS\"><listasal><salida>G1"},
        {"undeclaredPrefix", "<SERVICIO><d:SALIDAS/></SERVICIO>"},
        {"badUtf8", "<SERVICIO><SALIDAS>\xC3(</SALIDAS></SERVICIO>"},
        {"unknownEncoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><SERVICIO/>"},
        {"undeclaredEntity", "<SERVICIO>&nada;</SERVICIO>"},
    };
    // Each case is written to its own file, so each message names a distinct file.
    for (const auto& [name, xml] : cases)
        EXPECT_EQ(errorCodeOf(folder.write(std::string(name) + ".xml", xml)), ErrorCode::XmlParse) << name;
}

TEST(ServiceSections, MissingFileIsFileNotFound)
{
    TempFolder folder;
    // A missing path and a path that is a folder both come out as FileNotFound.
    EXPECT_EQ(errorCodeOf(folder.path() / "no-existe.xml"), ErrorCode::FileNotFound);
    EXPECT_EQ(errorCodeOf(folder.path()), ErrorCode::FileNotFound);
}

TEST(ServiceSections, InternalEntityExpandsIntoTheValue)
{
    TempFolder folder;
    // nombre refers to centro, which holds markup. The <b> it brings becomes a child element whose
    // text joins the value, and &quot; and &amp; resolve inside the expansion.
    const ServiceSections sections = readText(folder, R"(<?xml version="1.0"?>
<!DOCTYPE SERVICIO [
<!ENTITY centro "IES &quot;Gregorio&quot; <b>Marañón</b>">
<!ENTITY nombre "&centro; &amp; Cía">
]>
<SERVICIO><SALIDAS><listasal seq="AULAS"><listasal><salida dato="X">&nombre;</salida></listasal></listasal></SALIDAS></SERVICIO>)");
    EXPECT_EQ(sections[Table::Rooms].text(0, 0), "IES \"Gregorio\" Mara\xF1\xF3n & C\xED" "a");
}

TEST(ServiceSections, ExternalEntityIsNeverRead)
{
    TempFolder folder;
    const auto secret = folder.write("secreto.txt", "CONTENIDO-SECRETO");
    // Two external entities are declared: one points at a file this test writes, and one at a
    // system path.
    const std::string doctype = "<!DOCTYPE SERVICIO [\n<!ENTITY x SYSTEM \"" + testutil::fileUri(secret) +
                                "\">\n<!ENTITY p SYSTEM \"file:///etc/passwd\">\n]>\n";
    // Referred to from a value: the read stops rather than read it or give an empty value.
    std::string message;
    const auto inValue = folder.write(
        "valor.xml", doctype + "<SERVICIO><SALIDAS><listasal seq=\"AULAS\"><listasal><salida>a&x;b</salida>"
                               "</listasal></listasal></SALIDAS></SERVICIO>");
    // The refusal must name the entity "x" and must not carry the file's contents, so the entity
    // is never read, not even into the message.
    EXPECT_EQ(errorCodeOf(inValue, &message), ErrorCode::XmlParse);
    EXPECT_NE(message.find("\"x\""), std::string::npos) << message;
    EXPECT_EQ(message.find("SECRETO"), std::string::npos) << message;
    // Referred to elsewhere: not read, and the sections read as usual.
    const ServiceSections sections = readServiceSections(folder.write(
        "fuera.xml", doctype + "<SERVICIO><ENTRADAS>&x;&p;</ENTRADAS><SALIDAS><listasal seq=\"AULAS\"><listasal>"
                               "<salida>A1</salida></listasal></listasal></SALIDAS></SERVICIO>"));
    EXPECT_EQ(textsOf(sections[Table::Rooms]), Entries{{"A1"}});
}

TEST(ServiceSections, ExternalDtdIsNotLoaded)
{
    TempFolder folder;
    // A DTD that would give every salida a dato if it were read, and that is not even well-formed.
    folder.write("defs.dtd", "<!ATTLIST salida dato CDATA \"DESDE-DTD\"> <!ENTITY");
    const auto file = folder.write("doc.xml", "<!DOCTYPE SERVICIO SYSTEM \"defs.dtd\"><SERVICIO><SALIDAS><listasal "
                                              "seq=\"AULAS\"><listasal><salida>A</salida></listasal></listasal>"
                                              "</SALIDAS></SERVICIO>");
    const ServiceSections sections = readServiceSections(file);
    // Had the DTD been loaded, either the read would fail, since the file ends in a broken
    // declaration, or the salida would get DESDE-DTD as its dato. A successful read with no dato
    // shows the file was not opened.
    EXPECT_EQ(sections[Table::Rooms].dato(0, 0), std::nullopt);
}

TEST(ServiceSections, InternalDtdGivesEntitiesToAttributesAndXmlSpaceButNoDato)
{
    // A default from the DTD is no attribute of the tree (so no dato), but xml:space looks it up.
    TempFolder folder;
    // seq="AU&las;" expands to AULAS, so the values land in Rooms. The first salida's b gets
    // xml:space="preserve" from the DTD default, so its lone blank is kept, giving "w x". The
    // second dato resolves &amp;, &#38; and &uno; to a&b&uño.
    const ServiceSections sections = readText(folder, R"(<!DOCTYPE SERVICIO [
<!ENTITY las "LAS"> <!ENTITY uno "u&#241;o">
<!ATTLIST salida dato CDATA "DESDE-DTD"> <!ATTLIST b xml:space (default|preserve) "preserve">
]>
<SERVICIO><SALIDAS><listasal seq="AU&las;"><listasal>
<salida>w<b> </b>x</salida><salida dato="a&amp;b&#38;&uno;">y</salida></listasal></listasal></SALIDAS></SERVICIO>)");
    ASSERT_EQ(textsOf(sections[Table::Rooms]), (Entries{{"w x", "y"}}));
    EXPECT_EQ(sections[Table::Rooms].dato(0, 0), std::nullopt);
    EXPECT_EQ(sections[Table::Rooms].dato(0, 1), "a&b&u\xF1o");
}

TEST(ServiceSections, ResourceExhaustingInputFailsCleanly)
{
    TempFolder folder;
    // A nested entity declaration, ten levels deep, built by the shared helper; the document below
    // refers to its top level.
    const std::string laughs = xmltest::entityBombDoctype(10);
    const std::string value = "<SERVICIO><SALIDAS><listasal seq=\"AULAS\"><listasal><salida>";
    const std::string close = "</salida></listasal></listasal></SALIDAS></SERVICIO>";

    // 20,000 characters times 2,000 references comes to 40,000,000 characters once expanded.
    std::string repeated = "<!DOCTYPE SERVICIO [<!ENTITY a \"" + std::string(20000, 'a') + "\">]>" + value;
    for (int i = 0; i < 2000; ++i) // 40 MB once expanded, from a file of 30 kB
        repeated += "&a;";
    repeated += close;
    // Outside the values too: each reference is parsed again, so it costs the same.
    std::string repeatedOutside = "<!DOCTYPE SERVICIO [<!ENTITY a \"" + std::string(20000, 'a') + "\">]><SERVICIO>";
    for (int i = 0; i < 2000; ++i)
        repeatedOutside += "&a;";
    repeatedOutside += "<SALIDAS/></SERVICIO>";

    std::string deep = value;
    // 300 nested b elements inside one value.
    for (int i = 0; i < 300; ++i)
        deep += "<b>";
    for (int i = 0; i < 300; ++i)
        deep += "</b>";
    deep += close;

    // A single text of 11,000,000 characters in one value.
    const std::string hugeText = value + std::string(11'000'000, 'x') + close;

    const std::pair<const char*, std::string> cases[] = {
        {"entityBomb", laughs + value + "&l10;" + close},
        {"repeatedLargeEntity", repeated},
        {"repeatedLargeEntityOutsideValues", repeatedOutside},
        {"deepNesting", deep},
        {"hugeTextNode", hugeText},
    };
    // Each case must end as an XmlParse refusal, not as a crash, an exhausted process, another
    // code or a normal read.
    for (const auto& [name, xml] : cases)
        EXPECT_EQ(errorCodeOf(folder.write(std::string(name) + ".xml", xml)), ErrorCode::XmlParse) << name;
}

TEST(ServiceSections, BundledSampleHasWhatTheExportReads)
{
    // The sample's sections are expected to have fixed sizes. For example, Subjects has 72 entries
    // of 4 values and Assignments 145 entries of 9.
    const ServiceSections sections = readServiceSections(ENLAZIO_SOURCE_DIR "/samples/ies_fuente_nueva.xml");
    const struct {
        const SectionEntries& entries;
        std::size_t count;
        std::size_t values;
    } expected[] = {{sections[Table::Subjects], 72, 4}, {sections[Table::Teachers], 31, 4}, {sections[Table::Rooms], 24, 4},
                    {sections[Table::Groups], 14, 6},   {sections[Table::Assignments], 145, 9}, {sections[Table::Slots], 30, 5}};
    for (const auto& section : expected) {
        EXPECT_EQ(section.entries.entryCount(), section.count);
        for (std::size_t e = 0; e < section.entries.entryCount(); ++e)
            EXPECT_EQ(section.entries.valueCount(e), section.values) << e;
    }
    // Accented names arrive in 8-bit text, trimmed.
    EXPECT_EQ(sections[Table::Teachers].text(0, 2), "\xC1lvarez Mu\xF1oz, Mar\xED" "a Jos\xE9");
    EXPECT_EQ(sections[Table::Teachers].text(15, 2), "P\xE9rez Gal\xE1n, Tom\xE1s");
    // The slots are read by name.
    for (std::size_t e = 0; e < sections[Table::Slots].entryCount(); ++e) {
        std::string names;
        for (std::size_t p = 0; p < sections[Table::Slots].valueCount(e); ++p)
            names += std::string(sections[Table::Slots].dato(e, p).value_or("-")) + ",";
        EXPECT_EQ(names, "CODIGO_DELPHOS,NOMBRE,INICIO,FIN,NINUTOS,") << e;
    }
    EXPECT_EQ(sections[Table::Slots].text(29, 1), "V6");
    // The quirks the sample carries on purpose.
    auto anyEntry = [](const SectionEntries& entries, auto predicate) {
        for (std::size_t e = 0; e < entries.entryCount(); ++e) {
            if (predicate(e))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(anyEntry(sections[Table::Rooms], [&](std::size_t e) { return sections[Table::Rooms].text(e, 1).empty(); }));
    EXPECT_TRUE(anyEntry(sections[Table::Groups], [&](std::size_t e) { return sections[Table::Groups].text(e, 3).empty(); }));
    EXPECT_TRUE(anyEntry(sections[Table::Assignments], [&](std::size_t e) { return sections[Table::Assignments].text(e, 7) == "90"; }));
    EXPECT_TRUE(anyEntry(sections[Table::Subjects], [&](std::size_t e) { return sections[Table::Subjects].text(e, 0)[0] != 'G'; }));
    EXPECT_TRUE(anyEntry(sections[Table::Rooms], [&](std::size_t e) {
        return sections[Table::Rooms].text(e, 2) == "Aula de Audiovisuales & Idiomas";
    }));
    // declaredEncoding gives the name as written in the sample's XML declaration, although the
    // sections above come out as Windows-1252 text.
    EXPECT_EQ(ServiceDocument::load(ENLAZIO_SOURCE_DIR "/samples/ies_fuente_nueva.xml").declaredEncoding(), "ISO-8859-1");
}

} // namespace

// Everything the export's read keeps of a document, as text: each section's presence, then its
// entries with every value's dato and text, and where a text lost characters.
std::string dumpOf(const ServiceSections& sections)
{
    // Lives outside the anonymous namespace. It renders everything the read kept as one string, so
    // comparing two reads shows any difference in a single message.
    std::string out;
    const std::pair<const char*, const SectionEntries*> all[] = {
        {"MATERIAS", &sections[Table::Subjects]}, {"PROFESORES", &sections[Table::Teachers]}, {"AULAS", &sections[Table::Rooms]},
        {"GRUPOS", &sections[Table::Groups]},     {"ASIGNATURAS", &sections[Table::Assignments]}, {"TRAMOS", &sections[Table::Slots]}};
    for (const auto& [name, entries] : all) {
        // present() tells a section that is absent from the document apart from one that is
        // present but empty. In the first load case, <listasal seq="TRAMOS"/> is present with no
        // entries.
        out += std::string(name) + (entries->present() ? "\n" : " (ausente)\n");
        for (std::size_t e = 0; e < entries->entryCount(); ++e) {
            out += " -";
            for (std::size_t p = 0; p < entries->valueCount(e); ++p)
                out += " [" + std::string(entries->dato(e, p).value_or("<sin dato>")) + "=" +
                       std::string(entries->text(e, p)) + "]";
            out += "\n";
        }
        // Lists the values whose text lost characters, by entry and position, together with their
        // UTF-8 form. In the load cases, the GRUPOS value holding €, œ and 日 is the one with a
        // character outside Windows-1252.
        for (const SectionEntries::InexactValue& inexact : entries->inexactValues())
            out += " inexacto " + std::to_string(inexact.entry) + "," + std::to_string(inexact.position) + ": " +
                   inexact.utf8 + "\n";
    }
    return out;
}

// Documents for the import's load: entities, blanks, two output parts, refusals.
struct LoadCase {
    const char* name;
    std::string xml;
    bool refused;
};

// entities declares nested internal entities, an entity holding only blanks, and the external
// entity x. value opens an AULAS entry whose single value is named D.
std::vector<LoadCase> importLoadCases()
{
    const std::string entities = R"(<!DOCTYPE SERVICIO [
<!ENTITY centro "IES &quot;Gregorio&quot; <b>Marañón</b>">
<!ENTITY nombre "&centro; &amp; Cía">
<!ENTITY blanco "  ">
<!ENTITY x SYSTEM "file:///etc/passwd">
]>
)";
    const std::string value = "<listasal seq=\"AULAS\"><listasal><salida dato=\"D\">";
    const std::string valueEnd = "</salida></listasal></listasal>";
    // The cases mix output parts split by other elements, entities first expanded outside or
    // inside the sections, xml:space and comments, characters outside Windows-1252, and the
    // external entity referred to from a value (refused) or from elsewhere (read).
    return {
        {"sections in two SALIDAS, the second kept in the tree",
         "<SERVICIO><SALIDAS><listasal seq=\"MATERIAS\"><listasal><salida>A</salida><salida> B </salida></listasal>"
         "</listasal></SALIDAS><OTRO/><SALIDAS><listasal seq=\"MATERIAS\"><listasal><salida>C</salida></listasal>"
         "</listasal><listasal seq=\"TRAMOS\"/></SALIDAS></SERVICIO>",
         false},
        {"entities first met outside the sections",
         entities + "<SERVICIO><ENTRADAS>&nombre;&blanco;</ENTRADAS><SALIDAS>" + value + "a&nombre;b" + valueEnd + value +
             "&centro;<![CDATA[ c ]]>&nombre;" + valueEnd + "</SALIDAS><SALIDAS>" + value + "&nombre;" + valueEnd +
             "</SALIDAS></SERVICIO>",
         false},
        {"entities first met inside the sections",
         entities + "<SERVICIO><SALIDAS>" + value + "&nombre;&blanco;x&blanco;" + valueEnd + value + "&nombre;" +
             valueEnd + "</SALIDAS><ENTRADAS>&centro;</ENTRADAS><SALIDAS>" + value + "&centro;" + valueEnd +
             "</SALIDAS></SERVICIO>",
         false},
        {"blanks, comments and xml:space",
         "<SERVICIO><SALIDAS><listasal seq=\"PROFESORES\" xml:space=\"preserve\"><listasal><salida>  <!-- c --> x "
         "</salida><salida><b> </b>y</salida></listasal></listasal><listasal seq=\"GRUPOS\"><listasal><salida> "
         "<b> </b> z<?pi?> </salida><salida>\xE2\x82\xAC\xC5\x93\xE6\x97\xA5</salida></listasal></listasal>"
         "</SALIDAS></SERVICIO>",
         false},
        {"dato names",
         "<SERVICIO><SALIDAS><listasal seq=\"PROFESORES\"><listasal><salida dato=\"X_EMPLEADO\">E1</salida>"
         "<salida dato=\"F_TOMAPOS\">F1</salida><salida dato=\"NOMBRE\">Ana</salida></listasal></listasal>"
         "</SALIDAS></SERVICIO>",
         false},
        {"an external entity in a value",
         entities + "<SERVICIO><SALIDAS>" + value + "a&x;b" + valueEnd + "</SALIDAS></SERVICIO>", true},
        {"an external entity outside the values",
         entities + "<SERVICIO><ENTRADAS>&x;</ENTRADAS><SALIDAS>" + value + "&nombre;" + valueEnd +
             "</SALIDAS></SERVICIO>",
         false},
    };
}

// The import's load reads the sections in its own pass, with the export's rules: the same
// values, or the same refusal (then only the sections fail, never the load).
TEST(ServiceSections, TheImportsLoadReadsThemAsTheExportDoes)
{
    TempFolder folder;
    // Both reads see the same file. The export's refusal is an exception; the import's refusal is
    // a message in collected.failure. Each is turned into a "refused: " string, so the two must
    // agree even on the text of the message.
    for (const auto& [name, xml, refused] : importLoadCases()) {
        const auto file = folder.write("doc.xml", xml);
        std::string exported;
        try {
            exported = dumpOf(readServiceSections(file));
        } catch (const Error& refusal) {
            exported = std::string("refused: ") + refusal.what();
        }
        CollectedSections collected;
        // The call is not wrapped in a try block: any refusal of the sections has to arrive in
        // collected.failure.
        ServiceDocument::loadWithoutOutputPart(file, {}, &collected);
        const std::string imported =
            collected.failure ? "refused: " + *collected.failure : dumpOf(collected.sections);
        EXPECT_EQ(imported, exported) << name;
        // This ties each case's refused flag to what the export actually did.
        EXPECT_EQ(exported.starts_with("refused"), refused) << name << ": " << exported;
    }
}

// A load that keeps some values of each section: the others are still counted, in their
// places, as values without text or dato name, and the read refuses what it refused. A
// section may keep its values' texts without their dato names.
TEST(ServiceSections, AnImportsLoadKeepingSomeValuesCountsTheOthers)
{
    // Only some positions are kept per section. Teachers keeps positions 0 and 2 but drops their
    // dato names, Groups keeps none, and Slots keeps its default.
    PerSection<ValuesKept> kept;
    kept[Table::Subjects] = ValuesKept::only({1});
    kept[Table::Teachers] = ValuesKept::only({0, 2});
    kept[Table::Teachers].datos = false;
    kept[Table::Rooms] = ValuesKept::only({1}); // the values of the cases above are left out
    kept[Table::Groups] = ValuesKept::only({});
    kept[Table::Assignments] = ValuesKept::only({0, 8});
    // Every value as read; with `blank`, those the lean load leaves out as it must give them.
    const auto dump = [&](const ServiceSections& sections, bool blank) {
        std::string out;
        for (const Table table : kExportedTables) {
            const SectionEntries& section = sections[table];
            const ValuesKept* values = &kept[table];
            out += section.present() ? "presente\n" : "ausente\n";
            for (std::size_t e = 0; e < section.entryCount(); ++e) {
                for (std::size_t p = 0; p < section.valueCount(e); ++p)
                    out += !blank || values->keeps(p)
                        ? " [" + std::string(!blank || values->datos ? section.dato(e, p).value_or("<sin dato>") : "<sin dato>")
                            + "=" + std::string(section.text(e, p)) + "]"
                        : " [<sin dato>=]";
                out += "\n";
            }
            for (const SectionEntries::InexactValue& inexact : section.inexactValues())
                if (!blank || values->keeps(inexact.position))
                    out += " inexacto " + std::to_string(inexact.entry) + "," + std::to_string(inexact.position) + "\n";
        }
        return out;
    };
    TempFolder folder;
    std::size_t blanked = 0;
    for (const auto& [name, xml, refused] : importLoadCases()) {
        const auto file = folder.write("doc.xml", xml);
        CollectedSections whole;
        // The full load gives the reference; the lean one receives kept before loading.
        ServiceDocument::loadWithoutOutputPart(file, {}, &whole);
        CollectedSections lean;
        lean.kept = kept;
        ServiceDocument::loadWithoutOutputPart(file, {}, &lean);
        // The lean load must leave the kept positions it was given unchanged.
        EXPECT_EQ(lean.kept[Table::Rooms].positions, kept[Table::Rooms].positions) << name;
        // ASSERT stops here, because the comparisons that follow would read a missing failure or
        // missing sections.
        ASSERT_EQ(lean.failure.has_value(), refused) << name;
        if (refused) {
            EXPECT_EQ(*lean.failure, *whole.failure) << name;
            continue;
        }
        // The lean load must equal the full load with the dropped positions blanked: same entries,
        // same counts, same places.
        EXPECT_EQ(dump(lean.sections, false), dump(whole.sections, true)) << name;
        // Counts the cases in which blanking changes the full dump at all; otherwise the
        // comparison above could pass even if the lean load dropped nothing.
        blanked += dump(whole.sections, false) != dump(whole.sections, true) ? 1 : 0;
    }
    EXPECT_GT(blanked, 0u); // the cases do leave values out
}

