// SPDX-License-Identifier: MIT
// Purpose: the export's tables in memory are what the six conversions write, field by field as the tables read back.
#include "export/table_image.h"

#include "export/conversions.h"
#include "tables/table_model.h"

#include "dbase/table_component.h"
#include "outcome/error.h"

#include "export_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace enlazio;
using namespace enlazio::testing;

namespace {

// Tests exportImage, which builds in memory the six tables of an export, against what
// exportConversions writes to the exchange folder. expectSameTable reads a written table back with
// TableComponent and compares every row and field with a TableImage, which must list the layout's
// fields in order. The cases are whole documents and the HORAS, NIVEL and SESIONES texts of
// assignments. They also cover a document whose minutes stop both paths after the same records,
// and images that keep only some fields.
const fs::path kData = fs::path(ENLAZIO_TEST_DATA_DIR) / "export";

class ExportTableImage : public ExchangeFolderTest { };

// Every field of every row of the written table, read with the import's table component,
// against the image; the layout's fields in its order.
void expectSameTable(const fs::path& exchange, const TableImage& image, const TableLayout& layout,
                     const std::string& document)
{
    SCOPED_TRACE(document + " " + std::string(image.name()));
    std::vector<std::string> names;
    for (const FieldDef& field : layout)
        names.push_back(field.name);
    ASSERT_EQ(image.fields(), names);
    TableComponent table("wwTableTest", std::string(image.name()));
    table.open(exchange);
    std::size_t row = 0;
    // The row counter moves with the cursor. ASSERT_LT stops the test before image.text is asked
    // for a row the image lacks, and the check after the loop catches a file with fewer rows than
    // the image.
    for (table.first(); !table.eof(); table.next(), ++row) {
        ASSERT_LT(row, image.rowCount());
        for (const std::string& field : names)
            EXPECT_EQ(image.text(row, image.fieldIndex(field)), table.asString(field)) << "fila " << row + 1 << " " << field;
    }
    EXPECT_EQ(row, image.rowCount());
}

TEST_F(ExportTableImage, IsWhatTheConversionsWriteForEveryDocument)
{
    // The school sample is taken from the source tree rather than the test data. mitad.xml is not
    // among these documents because it stops the run. Each conversion writes into the same folder
    // before its tables are read.
    const std::vector<fs::path> documents
        = {kData / "edge_cases.xml", kData / "acentos_utf8.xml", kData / "acentos_latin1.xml",
           kData / "mitad_correcto.xml", fs::path(ENLAZIO_SOURCE_DIR) / "samples" / "ies_fuente_nueva.xml"};
    for (const fs::path& document : documents) {
        const ServiceSections sections = readServiceSections(document);
        const ExportImage image = exportImage(sections);
        exportConversions(sections, m_exchange);
        const std::string name = document.filename().string();
        expectSameTable(m_exchange, image[Table::Subjects], layoutOf(Table::Subjects), name);
        expectSameTable(m_exchange, image[Table::Teachers], layoutOf(Table::Teachers), name);
        expectSameTable(m_exchange, image[Table::Rooms], layoutOf(Table::Rooms), name);
        expectSameTable(m_exchange, image[Table::Groups], layoutOf(Table::Groups), name);
        expectSameTable(m_exchange, image[Table::Assignments], layoutOf(Table::Assignments), name);
        expectSameTable(m_exchange, image[Table::Slots], layoutOf(Table::Slots), name);
    }
}

TEST_F(ExportTableImage, SessionsAndHoursAreTheTablesOwnTexts)
{
    // Minutes that give fractions, none, a default and more than thirteen sessions.
    ServiceSections sections;
    // 90 minutes give HORAS 1.5, and the empty level gives NIV. 20 and 45 minutes take the
    // one-hour minimum. 'FIS' has two values only and is still written. 900 minutes are 15
    // sessions, written '2' plus thirteen ones. All five entries are written.
    sections[Table::Assignments] = positional({{"MAT", "1A", "A1", "M", "", "1", "A", "90", "G1"},
                                       {"LEN", "1A", "A1", "M", "ESO", "1", "A", "20", "G2"},
                                       {"FIS", "1A"},
                                       {"QUI", "1A", "A1", "M", "ESO", "1", "A", "900", "G3"},
                                       {"BIO", "1A", "A1", "M", "ESO", "1", "A", "45", "G4"}});
    const ExportImage image = exportImage(sections);
    exportConversions(sections, m_exchange);
    expectSameTable(m_exchange, image[Table::Assignments], layoutOf(Table::Assignments), "en memoria");
    ASSERT_EQ(image[Table::Assignments].rowCount(), 5u);
    const std::size_t horas = image[Table::Assignments].fieldIndex("HORAS");
    // The image holds HORAS as the table reads it back, as the text '1.5'.
    EXPECT_EQ(image[Table::Assignments].text(0, horas), "1.5");
    EXPECT_EQ(image[Table::Assignments].text(0, image[Table::Assignments].fieldIndex("NIVEL")), "NIV");
    EXPECT_EQ(image[Table::Assignments].text(3, image[Table::Assignments].fieldIndex("SESIONES")), "2" + std::string(13, '1'));
}

TEST_F(ExportTableImage, MinutesThatAreNoIntegerThrowAsTheConversionAfterTheSameRecords)
{
    const ServiceSections sections = readServiceSections(kData / "mitad.xml");
    std::string conversion, imageError;
    // Both codes start as Internal and change only on a throw. The non-empty conversion text
    // proves the conversion threw, and the image must then give the same code and message.
    ErrorCode conversionCode = ErrorCode::Internal, imageCode = ErrorCode::Internal;
    try {
        exportConversions(sections, m_exchange);
    } catch (const Error& e) {
        conversionCode = e.code();
        conversion = e.what();
    }
    ExportImage image;
    try {
        // This overload fills the image passed in and keeps the tables built before the throw,
        // which the checks below read; the overload that returns an image just throws.
        exportImage(sections, image);
    } catch (const Error& e) {
        imageCode = e.code();
        imageError = e.what();
    }
    ASSERT_FALSE(conversion.empty());
    EXPECT_EQ(imageError, conversion);
    EXPECT_EQ(imageCode, conversionCode);
    EXPECT_THROW(exportImage(sections), Error);
    // What the stopped run left: four tables whole, ASIGT up to the failing entry, no DIASHORAST.
    expectSameTable(m_exchange, image[Table::Subjects], layoutOf(Table::Subjects), "mitad.xml");
    expectSameTable(m_exchange, image[Table::Teachers], layoutOf(Table::Teachers), "mitad.xml");
    expectSameTable(m_exchange, image[Table::Rooms], layoutOf(Table::Rooms), "mitad.xml");
    expectSameTable(m_exchange, image[Table::Groups], layoutOf(Table::Groups), "mitad.xml");
    expectSameTable(m_exchange, image[Table::Assignments], layoutOf(Table::Assignments), "mitad.xml");
    EXPECT_EQ(image[Table::Assignments].rowCount(), 2u);
    EXPECT_TRUE(image[Table::Slots].name().empty());
    EXPECT_EQ(image[Table::Slots].rowCount(), 0u);
}

// An image of a few fields: those fields in the layout's order, each row's text as the whole
// image gives it; the same refusal after the same records, numbers left out included.
TEST_F(ExportTableImage, KeepingSomeFieldsGivesTheirTextsAndTheSameRefusal)
{
    // Each list is given out of layout order, yet the image must list its fields in layout order,
    // e.g. COD before MATERIA. Slots has no entry, so its image keeps every field.
    ImageFields kept;
    kept[Table::Subjects] = {"MATERIA", "COD"};
    kept[Table::Teachers] = {"F_TOMAPOS", "ABREV"};
    kept[Table::Rooms] = {"DEPCENTRO", "ABREV"}; // a room without a code takes ABREV from its identifier
    kept[Table::Groups] = {"NIVEL"};            // "NIV" when the document gives none
    kept[Table::Assignments] = {"SESIONES", "CGRUP"};  // sessions come from HORAS, left out of the image
    const std::vector<fs::path> documents
        = {kData / "edge_cases.xml", kData / "acentos_utf8.xml", kData / "mitad.xml",
           fs::path(ENLAZIO_SOURCE_DIR) / "samples" / "ies_fuente_nueva.xml"};
    // mitad.xml is the one document expected to be refused; the final count checks that the
    // refusal path was taken exactly once.
    std::size_t refusals = 0;
    for (const fs::path& document : documents) {
        SCOPED_TRACE(document.filename().string());
        const ServiceSections sections = readServiceSections(document);
        ExportImage whole, some;
        std::string wholeError, someError;
        try {
            exportImage(sections, whole);
        } catch (const Error& e) {
            wholeError = e.what();
        }
        try {
            exportImage(sections, some, kept);
        } catch (const Error& e) {
            someError = e.what();
        }
        EXPECT_EQ(someError, wholeError);
        refusals += wholeError.empty() ? 0 : 1;
        // Pairs follow Table order, so tables[t] lines up with expectedFields[t].
        const std::pair<const TableImage*, const TableImage*> tables[]
            = {{&whole[Table::Subjects], &some[Table::Subjects]}, {&whole[Table::Teachers], &some[Table::Teachers]},   {&whole[Table::Rooms], &some[Table::Rooms]},
               {&whole[Table::Groups], &some[Table::Groups]},   {&whole[Table::Assignments], &some[Table::Assignments]},   {&whole[Table::Slots], &some[Table::Slots]}};
        const std::vector<std::string> expectedFields[] = {{"COD", "MATERIA"}, {"ABREV", "F_TOMAPOS"},
                                                           {"ABREV", "DEPCENTRO"}, {"NIVEL"}, {"CGRUP", "SESIONES"},
                                                           whole[Table::Slots].fields()};
        for (std::size_t t = 0; t < std::size(tables); ++t) {
            const auto [all, few] = tables[t];
            EXPECT_EQ(few->name(), all->name());
            // After a refusal, the tables not yet reached have empty names in both images and are
            // skipped.
            if (all->name().empty())
                continue; // after the refusal
            EXPECT_EQ(few->fields(), expectedFields[t]);
            ASSERT_EQ(few->rowCount(), all->rowCount()) << all->name();
            // Each image is indexed through its own fieldIndex, because a field's index differs
            // between the whole image and the kept one.
            for (std::size_t row = 0; row < all->rowCount(); ++row)
                for (const std::string& field : few->fields())
                    EXPECT_EQ(few->text(row, few->fieldIndex(field)), all->text(row, all->fieldIndex(field)))
                        << all->name() << " fila " << row + 1 << " " << field;
        }
    }
    EXPECT_EQ(refusals, 1u);
    // A field name not in the layout is refused even with no sections, so the field check does not
    // depend on the document.
    ImageFields unknown;
    unknown[Table::Teachers] = {"ABREV", "NO_EXISTE"};
    ExportImage image;
    EXPECT_THROW(exportImage(ServiceSections{}, image, unknown), Error);
}

} // namespace

