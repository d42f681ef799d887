// SPDX-License-Identifier: MIT
// Purpose: every real table of the shared test data reads with the layout and values its MANIFEST gives.
#include "dbase/dbf_format.h"
#include "outcome/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

// The dbf folder under the directory the ENLAZIO_SHARED_TESTDATA_DIR macro gives. Every path in
// this file, and those the MANIFEST lists, is relative to it.
const fs::path kDbfData = fs::path(ENLAZIO_SHARED_TESTDATA_DIR) / "dbf";

// Holds one MANIFEST "### " section. An unset optional means the section had no such line, and an
// unset version is how the tests tell memo files from tables.
struct ManifestEntry {
    std::string file;                // "infused-dbf/dbase_03.dbf"
    std::optional<int> version, ldid;
    std::optional<std::size_t> records, deleted;
    std::string encoding = "latin-1"; // how the MANIFEST's names and texts were decoded
    std::optional<std::vector<std::string>> fields; // "NAME:T(w[,d])"
};

// Works as a small state machine: each "### path" heading starts a new entry, and the lines after
// it fill that last entry until the next heading. Lines before the first heading are skipped. A
// missing MANIFEST gives an empty list, which the coverage test asserts against.
std::vector<ManifestEntry> readManifest()
{
    std::ifstream in(kDbfData / "MANIFEST.md");
    if (!in)
        return {};
    std::vector<ManifestEntry> entries;
    // Needs two uppercase hex digits for each byte. For example, "- version byte 0x83 (x); LDID
    // 0x00 " gives version 131 and ldid 0. Lowercase hex would not match, leaving the entry
    // without a version.
    const std::regex versionLine(R"(^- version byte 0x([0-9A-F]{2}) .*; LDID 0x([0-9A-F]{2}) )");
    // The deleted count may be "?", which leaves it unset. The optional "decoded as X" tail sets
    // the encoding, otherwise it stays latin-1. For example, "- records 14, deleted ?; y decoded
    // as cp1251)" gives records 14, no deleted count and cp1251.
    const std::regex recordsLine(R"(^- records (\d+), deleted (\d+|\?);.*?(?:decoded as ([a-z0-9-]+))?\)?$)");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        // rfind with position 0 only tests for the prefix.
        if (line.rfind("### ", 0) == 0) {
            entries.emplace_back();
            entries.back().file = line.substr(4);
        } else if (entries.empty()) {
            continue;
        } else if (std::regex_search(line, m, versionLine)) {
            entries.back().version = std::stoi(m[1], nullptr, 16);
            entries.back().ldid = std::stoi(m[2], nullptr, 16);
        } else if (std::regex_search(line, m, recordsLine)) {
            entries.back().records = std::stoul(m[1]);
            if (m[2] != "?")
                entries.back().deleted = std::stoul(m[2]);
            if (m[3].matched)
                entries.back().encoding = m[3];
        } else if (line.rfind("- fields: ", 0) == 0 && line != "- fields: see expected values") {
            std::vector<std::string> fields;
            std::string list = line.substr(10);
            if (list != "(none)") {
                std::size_t start = 0, comma;
                // Splits on ", ": "A:C(10), B:N(5,2)" becomes "A:C(10)" and "B:N(5,2)". The last
                // piece is pushed after the loop.
                while ((comma = list.find(", ", start)) != std::string::npos) {
                    fields.push_back(list.substr(start, comma - start));
                    start = comma + 2;
                }
                fields.push_back(list.substr(start));
            }
            entries.back().fields = fields;
        }
    }
    return entries;
}

// The 8-bit text in the named encoding, as UTF-8 (glibc's iconv, independent of our code pages).
std::string decodeAs(std::string_view bytes, std::string encoding)
{
    // Only the MANIFEST's default name is mapped to iconv's spelling; any other name, such as
    // "cp1252", goes to iconv_open as it stands.
    if (encoding == "latin-1")
        encoding = "LATIN1";
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv lacks " << encoding;
        return {};
    }
    // Up to 4 UTF-8 bytes per input byte, plus 4 spare, so the output can never run out of room.
    // That leaves invalid input as the only way the conversion fails.
    std::string in(bytes), out(bytes.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    // A conversion error is reported as a test failure, but the text converted so far is still
    // returned. The caller's comparison then shows where it stopped.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        ADD_FAILURE() << "not " << encoding << ": " << in;
    iconv_close(cd);
    // outLeft is the unused tail of the buffer; cutting it off leaves exactly the converted bytes.
    out.resize(out.size() - outLeft);
    return out;
}

// Builds the MANIFEST's field notation. For example, name PRICE, type N, width 10 and decimals 2
// give "PRICE:N(10,2)". With decimals 0 the part after the comma is left out, as in "NAME:C(20)".
std::string describeField(const dbf::Field& f, const std::string& encoding)
{
    std::string s = decodeAs(f.name, encoding) + ":" + f.type + "(" + std::to_string(f.width);
    if (f.decimals != 0)
        s += "," + std::to_string(f.decimals);
    return s + ")";
}

// Gives the indexes of unflagged records in file order. The value test uses this list to turn
// live-row numbers into record indexes, and the deleted count is the total minus its size.
std::vector<std::size_t> liveRecords(const dbf::Reader& r)
{
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < r.recordCount(); ++i)
        if (!r.isDeleted(i))
            live.push_back(i);
    return live;
}

// Picks both the Value kind the reader must report and how the text is compared.
enum class Match { Text, Number, Date, DateTime, Logical, Empty };

// An entry finds its field by decoding the header names and comparing them with field, so names
// written in other scripts still match.
struct Expected {
    const char* file;
    int row; // among the live records; -1 is the last
    const char* field;
    Match match;
    const char* value; // as the MANIFEST writes it, in UTF-8
};

// The values that the MANIFEST's "expected" lines quote.
const Expected kExpected[] = {
    {"infused-dbf/dbase_03_cyrillic.dbf", 0, "ШАР", Match::Text, "Номер"},
    {"infused-dbf/dbase_83.dbf", 0, "ID", Match::Number, "87"},
    {"infused-dbf/dbase_83.dbf", 0, "CODE", Match::Text, "1"},
    {"infused-dbf/dbase_83.dbf", 0, "NAME", Match::Text, "Assorted Petits Fours"},
    {"infused-dbf/dbase_83.dbf", 0, "WEIGHT", Match::Number, "5.51"},
    {"infused-dbf/dbase_83.dbf", 0, "DESC", Match::Empty, ""},
    {"infused-dbf/dbase_83.dbf", -1, "ID", Match::Number, "94"},
    {"infused-dbf/dbase_83.dbf", -1, "CODE", Match::Text, "BD02"},
    {"infused-dbf/dbase_83.dbf", -1, "NAME", Match::Text, "Trio of Biscotti"},
    {"infused-dbf/dbase_83.dbf", -1, "WEIGHT", Match::Number, "0"},
    {"infused-dbf/dbase_8b.dbf", 0, "CHARACTER", Match::Text, "One"},
    {"infused-dbf/dbase_8b.dbf", 0, "NUMERICAL", Match::Number, "1"},
    {"infused-dbf/dbase_8b.dbf", 0, "LOGICAL", Match::Logical, "true"},
    {"infused-dbf/dbase_8b.dbf", 0, "FLOAT", Match::Number, "1.23456789012346"},
    {"infused-dbf/dbase_8b.dbf", 0, "MEMO", Match::Empty, ""}, // memo text stays in the .dbt
    {"infused-dbf/dbase_8b.dbf", -1, "CHARACTER", Match::Text, "Ten records stored in this database"},
    {"infused-dbf/dbase_8b.dbf", -1, "NUMERICAL", Match::Number, "10"},
    {"infused-dbf/dbase_8b.dbf", -1, "DATE", Match::Empty, ""},
    {"infused-dbf/dbase_8b.dbf", -1, "LOGICAL", Match::Empty, ""},
    {"infused-dbf/dbase_8b.dbf", -1, "FLOAT", Match::Number, "0.1"},
    {"infused-dbf/dbase_31.dbf", 0, "PRODUCTID", Match::Number, "1"},
    {"infused-dbf/dbase_31.dbf", 0, "PRODUCTNAM", Match::Text, "Chai"},
    {"infused-dbf/dbase_31.dbf", 0, "REORDERLEV", Match::Number, "10"},
    {"infused-dbf/dbase_31.dbf", 0, "DISCONTINU", Match::Logical, "false"},
    {"infused-dbf/dbase_31.dbf", -1, "PRODUCTID", Match::Number, "77"},
    {"infused-dbf/dbase_31.dbf", -1, "PRODUCTNAM", Match::Text, "Original Frankfurter grüne Soáe"},
    {"infused-dbf/dbase_31.dbf", -1, "REORDERLEV", Match::Number, "15"},
    {"infused-dbf/cp1251.dbf", 0, "NAME", Match::Text, "амбулаторно-поликлиническое"},
    {"infused-dbf/mazovia.dbf", 0, "A2", Match::Text, "English"},
    {"yortus-dbffile/PYACFL.DBF", 0, "AFCLPD", Match::Text, "W"},
    {"yortus-dbffile/PYACFL.DBF", 0, "AFHRPW", Match::Number, "2.92308"},
    {"yortus-dbffile/PYACFL.DBF", 0, "AFLVCL", Match::Number, "0.00"},
    {"yortus-dbffile/PYACFL.DBF", 0, "AFCRDA", Match::Date, "1999-03-25"},
    {"yortus-dbffile/PYACFL.DBF", 0, "AFPSDS", Match::Empty, ""},
    {"yortus-dbffile/PYACFL.DBF", -1, "AFCLPD", Match::Text, "W"},
    {"yortus-dbffile/PYACFL.DBF", -1, "AFHRPW", Match::Number, "0"},
    {"yortus-dbffile/PYACFL.DBF", -1, "AFCRDA", Match::Date, "1991-04-15"},
    {"yortus-dbffile/dbase_not_latin1.dbf", 0, "畜主姓名", Match::Text, "徐"},
    {"yortus-dbffile/dbase_not_latin1.dbf", 0, "電話", Match::Text, "292"},
    {"yortus-dbffile/vfp9_30.dbf", 0, "FIELD1", Match::Text, "carlos manuel"},
    {"yortus-dbffile/vfp9_30.dbf", 0, "FIELD2", Match::Date, "2013-12-12"},
    {"yortus-dbffile/vfp9_30.dbf", 0, "FIELD3", Match::DateTime, "2013-12-12T08:30:00Z"},
    {"yortus-dbffile/vfp9_30.dbf", 0, "FIELD4", Match::Number, "17000000000"},
    {"yortus-dbffile/vfp9_30.dbf", 0, "FIELD5", Match::Number, "2500.55"},
    {"yortus-dbffile/vfp9_30.dbf", 0, "FIELD6", Match::Logical, "true"},
    {"yortus-dbffile/vfp9_30.dbf", -1, "FIELD1", Match::Text, "ricardo enrique"},
    {"yortus-dbffile/vfp9_30.dbf", -1, "FIELD5", Match::Number, "2500.45"},
    {"yortus-dbffile/vfp9_30_memo.dbf", 0, "ID", Match::Number, "1"},
    {"yortus-dbffile/vfp9_30_memo.dbf", 0, "CHAR", Match::Text, "Text1"},
    {"yortus-dbffile/vfp9_30_memo.dbf", 0, "NUM", Match::Number, "999.50"},
    {"yortus-dbffile/vfp9_30_memo.dbf", 0, "DATE", Match::Date, "2021-10-11"},
    {"yortus-dbffile/vfp9_30_memo.dbf", -1, "ID", Match::Number, "3"},
    {"yortus-dbffile/vfp9_30_memo.dbf", -1, "MEMO", Match::Empty, ""},
    {"yortus-dbffile/vfp9_30_memo.dbf", -1, "CHAR", Match::Text, "Text3"},
    {"yortus-dbffile/vfp9_30_memo.dbf", -1, "NUM", Match::Number, "10.11"},
    {"yortus-dbffile/vfp9_30_memo.dbf", -1, "DATE", Match::Date, "2020-01-01"},
    {"yortus-dbffile/dbase_currency.dbf", 0, "HCODE", Match::Text, "43659"},
    {"yortus-dbffile/dbase_currency.dbf", 0, "LCCODE", Match::Text, "6505-003-0001"},
    {"yortus-dbffile/dbase_currency.dbf", 0, "STDCODE", Match::Text, "1033097"},
    {"yortus-dbffile/dbase_currency.dbf", 0, "UP", Match::Number, "350.0000"},
    {"yortus-dbffile/dbase_currency.dbf", 0, "DATEBEG", Match::DateTime, "2023-05-13T00:00:00Z"},
    {"yortus-dbffile/dbase_currency.dbf", 0, "DATEEND", Match::DateTime, "9999-12-31T00:00:00Z"},
    {"yortus-dbffile/dbase_currency.dbf", -1, "LCCODE", Match::Text, "6505-003-0002"},
    {"yortus-dbffile/dbase_currency.dbf", -1, "STDCODE", Match::Text, "690439"},
    {"yortus-dbffile/dbase_currency.dbf", -1, "UP", Match::Number, "560.0000"},
    {"tmontaigu-dbase-rs/line.dbf", 0, "name", Match::Text, "linestring1"},
    {"tmontaigu-dbase-rs/stations.dbf", 1, "name", Match::Text, "Franconia-Springfield"},
    {"tmontaigu-dbase-rs/stations.dbf", 1, "marker-col", Match::Text, "#0000ff"},
    {"tmontaigu-dbase-rs/stations.dbf", 1, "marker-sym", Match::Text, "rail-metro"},
    {"tmontaigu-dbase-rs/stations.dbf", 1, "line", Match::Text, "blue"},
    {"tmontaigu-dbase-rs/stations_with_deleted.dbf", 0, "name", Match::Text, "Franconia-Springfield"},
    {"tmontaigu-dbase-rs/stations_with_deleted.dbf", 0, "marker-col", Match::Text, "#0000ff"},
    {"tmontaigu-dbase-rs/stations_with_deleted.dbf", 0, "marker-sym", Match::Text, "rail-metro"},
    {"tmontaigu-dbase-rs/stations_with_deleted.dbf", 0, "line", Match::Text, "blue"},
    {"tmontaigu-dbase-rs/contain_none_float.dbf", 0, "name", Match::Text, "tralala"},
    {"tmontaigu-dbase-rs/contain_none_float.dbf", 0, "value_f", Match::Number, "12.345"},
    {"tmontaigu-dbase-rs/contain_none_float.dbf", 0, "value_f_non", Match::Empty, ""},
    {"tmontaigu-dbase-rs/contain_none_float.dbf", 0, "value_n", Match::Number, "4"},
    {"tmontaigu-dbase-rs/contain_none_float.dbf", 0, "value_n_non", Match::Empty, ""},
    {"tmontaigu-dbase-rs/contain_null_padded_numeric.dbf", 0, "number", Match::Number, "1234"},
    {"tmontaigu-dbase-rs/cp850.dbf", 0, "TEXT", Match::Text, "Äöü!§$%&/"},
    {"tmontaigu-dbase-rs/cp936.dbf", 0, "TEST", Match::Text, "测试中文"},
    {"albfernandez-javadbf/provincias_es.dbf", -3, "Texto", Match::Text, "Zaragoza"},
    {"albfernandez-javadbf/provincias_es.dbf", -2, "Texto", Match::Text, "Ceuta"},
    {"albfernandez-javadbf/provincias_es.dbf", -1, "Texto", Match::Text, "Melilla"},
    {"albfernandez-javadbf/dbase_7.dbf", 0, "DATE", Match::Date, "2015-02-23"},
    {"albfernandez-javadbf/dbase_7.dbf", 0, "USER", Match::Text, "DFG"},
    {"albfernandez-javadbf/dbase_7.dbf", 0, "ID", Match::Text, "1"},
    {"albfernandez-javadbf/dbase_7.dbf", 1, "DATE", Match::Date, "2013-01-31"},
    {"albfernandez-javadbf/dbase_7.dbf", 1, "USER", Match::Text, "GFS"},
    {"albfernandez-javadbf/dbase_7.dbf", 1, "ID", Match::Text, "2"},
    {"albfernandez-javadbf/dbase_7.dbf", 2, "DATE", Match::Date, "2014-10-28"},
    {"albfernandez-javadbf/dbase_7.dbf", 2, "USER", Match::Text, "HSJ"},
    {"albfernandez-javadbf/dbase_7.dbf", 2, "ID", Match::Text, "3"},
    {"luads-php-xbase/dBaseIV.dbf", 0, "RATE", Match::Number, "1.2"},
    {"luads-php-xbase/dBaseIV.dbf", 1, "RATE", Match::Number, "1.23"},
    {"luads-php-xbase/dBaseVII.dbf", 2, "DATETIME", Match::DateTime, "2020-02-20T20:20:20Z"},
    {"luads-php-xbase/dBaseVII_double.dbf", 0, "double", Match::Number, "-199.99"},
    {"luads-php-xbase/dBaseVII_double.dbf", 1, "double", Match::Number, "-74.62"},
    {"luads-php-xbase/dBaseVII_double.dbf", 2, "double", Match::Number, "43.65"},
    {"luads-php-xbase/dBaseVII_double.dbf", 3, "double", Match::Number, "150.48"},
    {"luads-php-xbase/dBaseVII_double.dbf", 4, "double", Match::Number, "0.0"},
    {"luads-php-xbase/dBaseVII_int.dbf", 0, "INT", Match::Number, "1"},
    {"luads-php-xbase/dBaseVII_int.dbf", 1, "INT", Match::Number, "-1"},
    {"luads-php-xbase/dBaseVII_int.dbf", 2, "INT", Match::Number, "5000000"},
    {"luads-php-xbase/dBaseVII_int.dbf", 3, "INT", Match::Number, "-5000000"},
    {"luads-php-xbase/dBaseVII_int.dbf", 4, "INT", Match::Number, "2147483647"},
    {"luads-php-xbase/dBaseVII_int.dbf", 5, "INT", Match::Number, "-2147483647"},
    {"luads-php-xbase/dBaseVII_ts.dbf", 0, "TS", Match::DateTime, "1900-01-01T00:00:00Z"},
    {"luads-php-xbase/dBaseVII_ts.dbf", 1, "TS", Match::DateTime, "1900-01-02T00:00:00Z"},
    {"luads-php-xbase/dBaseVII_ts.dbf", 2, "TS", Match::DateTime, "1900-01-03T00:00:00Z"},
    {"luads-php-xbase/dBaseVII_ts.dbf", 3, "TS", Match::DateTime, "2000-01-01T00:00:00Z"},
    {"luads-php-xbase/dBaseVII_ts.dbf", 7, "TS", Match::DateTime, "2000-01-05T00:00:00Z"},
    {"luads-php-xbase/dBaseVII_ts.dbf", 8, "TS", Match::DateTime, "2000-01-10T00:00:00Z"},
    {"luads-php-xbase/pr90.dbf", 0, "UCODE", Match::Text, "MASTER     06/27/2007 11:27"},
    {"luads-php-xbase/pr90.dbf", 0, "SDATE", Match::Date, "2007-05-17"},
    {"luads-php-xbase/pr90.dbf", 0, "N2", Match::Number, "108551.0"},
    {"luads-php-xbase/pr90.dbf", 0, "N1", Match::Empty, ""},
    {"luads-php-xbase/pr90.dbf", 0, "NOTEMEMO", Match::Empty, ""}, // memo text stays in the .fpt
    {"luads-php-xbase/currency.dbf", 0, "amount", Match::Number, "10412.1241"},
};

// Text the MANIFEST read in another encoding than the table's language driver says:
// the bytes are checked in that encoding (our reader gives them undecoded).
const std::map<std::string, std::string> kForeignText = {
    {"infused-dbf/dbase_03_cyrillic.dbf", "utf-8"}, {"infused-dbf/cp1251.dbf", "cp1251"},
    {"yortus-dbffile/dbase_not_latin1.dbf", "big5"}, {"tmontaigu-dbase-rs/cp850.dbf", "cp850"},
    {"tmontaigu-dbase-rs/cp936.dbf", "gbk"},
};

// Turns "2013-12-12" into "20131212", the form the reader gives for dates.
std::string withoutDashes(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

} // namespace

// The real-world tables live beside the project, not in it: a clone on its own skips these.
class DbfTestData : public ::testing::Test {
protected:
    // GTEST_SKIP leaves SetUp, and googletest then does not run the test body.
    void SetUp() override
    {
        if (!fs::is_directory(kDbfData))
            GTEST_SKIP() << "no está la carpeta de tablas reales " << kDbfData.string();
    }
};

// First the MANIFEST and the folder must list exactly the same files, so an unlisted file and a
// listed but missing one both fail. Then each table entry is opened and its header, counts and
// field layout checked, and every value read. Version 0x02 must instead be refused with a format
// error.
TEST_F(DbfTestData, ManifestCoversEveryFileAndEveryFileReadsAsItSays)
{
    const auto manifest = readManifest();
    ASSERT_FALSE(manifest.empty()) << "no MANIFEST.md in " << kDbfData;
    std::set<std::string> listed, present;
    for (const auto& e : manifest)
        listed.insert(e.file);
    // Collects every regular file below the folder as a path relative to it, to compare with the
    // MANIFEST's headings.
    for (const auto& entry : fs::recursive_directory_iterator(kDbfData))
        if (entry.is_regular_file() && entry.path().filename() != "MANIFEST.md")
            present.insert(fs::relative(entry.path(), kDbfData).string());
    EXPECT_EQ(listed, present);
    // Both counts together pin the data set: if they hold, 49 of the 59 entries have a version
    // line and the other ten are skipped as memo files.
    EXPECT_EQ(listed.size(), 59u);

    std::size_t tables = 0;
    for (const ManifestEntry& e : manifest) {
        if (!e.version)
            continue; // a memo file
        ++tables;
        SCOPED_TRACE(e.file);
        const fs::path path = kDbfData / e.file;
        // A dBase II table must throw; ADD_FAILURE runs only when open returns. The error must
        // name the format and the full path.
        if (*e.version == 0x02) {
            try {
                dbf::Reader::open(path);
                ADD_FAILURE() << "dBase II read";
            } catch (const Error& err) {
                EXPECT_EQ(err.code(), ErrorCode::TableFormat);
                EXPECT_NE(std::string(err.what()).find("dBase II"), std::string::npos) << err.what();
                EXPECT_NE(std::string(err.what()).find(path.string()), std::string::npos) << err.what();
            }
            continue;
        }
        try {
            auto r = dbf::Reader::open(path);
            EXPECT_EQ(r.header().version, *e.version);
            EXPECT_EQ(r.header().languageDriver, *e.ldid);
            // e.records is an optional: an entry with a version line but no records line compares
            // unequal and fails.
            EXPECT_EQ(r.recordCount(), e.records);
            if (e.deleted) {
                EXPECT_EQ(r.recordCount() - liveRecords(r).size(), *e.deleted);
            }
            if (e.fields) {
                // A copy, so the one correction below does not change the manifest list.
                std::vector<std::string> expected = *e.fields;
                // The MANIFEST lists what dbfread saw; its "expected" line explains that
                // the record length makes this field C(8) with a meaningless decimals byte.
                if (e.file == "albfernandez-javadbf/wrong-exented-character-field.dbf")
                    std::replace(expected.begin(), expected.end(), std::string("FLUGHOEHE:C(520)"),
                                 std::string("FLUGHOEHE:C(8,2)"));
                std::vector<std::string> fields;
                for (const dbf::Field& f : r.header().fields)
                    fields.push_back(describeField(f, e.encoding));
                EXPECT_EQ(fields, expected);
            }
            // Every value of every record is read and thrown away, only to prove that no field
            // throws. A throw lands in the catch below as a failure with the reader's message.
            for (std::size_t rec = 0; rec < r.recordCount(); ++rec)
                for (std::size_t f = 0; f < r.header().fields.size(); ++f)
                    (void)r.value(rec, f);
        } catch (const Error& err) {
            ADD_FAILURE() << err.what();
        }
    }
    EXPECT_EQ(tables, 49u);
}

// For each quoted value: find the field by its decoded name, map the live-row number to a record
// index, read the value and compare it in the way its Match asks.
TEST_F(DbfTestData, ValuesTheSourceSuitesExpect)
{
    for (const Expected& x : kExpected) {
        SCOPED_TRACE(std::string(x.file) + " row " + std::to_string(x.row) + " " + x.field);
        const auto foreign = kForeignText.find(x.file);
        auto r = dbf::Reader::open(kDbfData / x.file);
        std::optional<std::size_t> field;
        // The loop stops at the first match because of !field in its condition, so a repeated name
        // resolves to its first field.
        for (std::size_t f = 0; f < r.header().fields.size() && !field; ++f)
            if (decodeAs(r.header().fields[f].name, foreign != kForeignText.end() ? foreign->second : "cp1252")
                == x.field)
                field = f;
        ASSERT_TRUE(field.has_value());
        const auto live = liveRecords(r);
        // Negative rows count back from the end of the live list. For example, with 52 live
        // records row -3 becomes 49, while row 1 stays 1.
        const long row = x.row < 0 ? static_cast<long>(live.size()) + x.row : x.row;
        // An ASSERT here ends the whole test, so later entries are not checked once one row is out
        // of range.
        ASSERT_TRUE(row >= 0 && row < static_cast<long>(live.size()));
        // live[row] skips deleted records, so row 0 of a table with deleted records is its first
        // unflagged record, not record 0.
        const dbf::Value v = r.value(live[static_cast<std::size_t>(row)], *field);
        using K = dbf::Value::Kind;
        switch (x.match) {
        case Match::Text:
            EXPECT_EQ(v.kind, K::Text);
            // Foreign text is checked through iconv in the MANIFEST's encoding. All other text
            // goes through the library's own codePageToUtf8 with the table's code page.
            if (foreign != kForeignText.end())
                EXPECT_EQ(decodeAs(v.text, foreign->second), x.value);
            else
                EXPECT_EQ(codePageToUtf8(v.text, r.header().codePage), x.value);
            break;
        case Match::Number:
            EXPECT_EQ(v.kind, K::Number);
            // Compared as doubles, so "0.00" matches "0" and "350.0000" matches "350".
            EXPECT_EQ(std::stod(v.text), std::stod(x.value)) << v.text;
            break;
        case Match::Date:
            EXPECT_EQ(v.kind, K::Date);
            // The reader gives dates as YYYYMMDD with no separators.
            EXPECT_EQ(v.text, withoutDashes(x.value));
            break;
        case Match::DateTime: {
            std::string iso = x.value; // 2013-12-12T08:30:00Z
            EXPECT_EQ(v.kind, K::DateTime);
            // "2013-12-12T08:30:00Z" becomes "20131212 08:30:00": the first 10 characters without
            // dashes, a space, then the 8 time characters, dropping T and Z.
            EXPECT_EQ(v.text, withoutDashes(iso.substr(0, 10)) + " " + iso.substr(11, 8));
            break;
        }
        case Match::Logical:
            EXPECT_EQ(v.kind, K::Logical);
            // The reader gives logical values as "T" or "F".
            EXPECT_EQ(v.text, std::string(x.value) == "true" ? "T" : "F");
            break;
        // Streaming the text shows what the reader returned instead of an empty value.
        case Match::Empty: EXPECT_EQ(v.kind, K::Empty) << v.text; break;
        }
    }
}

// Checks field count, header length and record length for a few tables, then single reader
// behaviours: untrimmed raw bytes, deleted records, repeated names, a forced code page and a
// driver given by name.
TEST_F(DbfTestData, LayoutsTheSourceSuitesExpect)
{
    struct Layout {
        const char* file;
        std::size_t fields, headerLength, recordLength;
    };
    const Layout layouts[] = {
        {"luads-php-xbase/dBaseIII.dbf", 6, 225, 70},       {"luads-php-xbase/dBaseIII_nomemo.dbf", 18, 609, 225},
        {"luads-php-xbase/dBaseIV.dbf", 7, 257, 80},        {"luads-php-xbase/dBaseVII.dbf", 12, 645, 126},
        {"luads-php-xbase/Foxpro2.dbf", 8, 289, 90},        {"albfernandez-javadbf/a3.dbf", 17, 577, 1057},
    };
    for (const Layout& l : layouts) {
        auto r = dbf::Reader::open(kDbfData / l.file);
        EXPECT_EQ(r.header().fields.size(), l.fields) << l.file;
        EXPECT_EQ(r.header().headerLength, l.headerLength) << l.file;
        EXPECT_EQ(r.header().recordLength, l.recordLength) << l.file;
    }
    // Untrimmed, a text field keeps its whole width.
    auto r060 = dbf::Reader::open(kDbfData / "albfernandez-javadbf/060.dbf");
    // rawField keeps padding, so the full declared width of 100 bytes comes back.
    EXPECT_EQ(r060.rawField(0, *r060.fieldIndex("DESCRIPTIO")).size(), 100u);
    // The deleted Big5 record is still there, only flagged.
    auto big5 = dbf::Reader::open(kDbfData / "yortus-dbffile/dbase_not_latin1.dbf");
    EXPECT_TRUE(big5.isDeleted(1));
    // value() takes a record index that counts deleted records too, so the flagged record 1 can
    // still be read.
    EXPECT_EQ(big5.value(1, 0).text, "Chen");
    // A field name repeated: lookups find the first.
    auto dup = dbf::Reader::open(kDbfData / "infused-dbf/dbase_03.dbf");
    EXPECT_EQ(dup.fieldIndex("Point_ID"), 0u);
    // A table is read in the code page it is opened with.
    auto cp850 = dbf::Reader::open(kDbfData / "tmontaigu-dbase-rs/cp850.dbf", CodePage::Ibm850);
    EXPECT_EQ(codePageToUtf8(cp850.value(0, 0).text, cp850.header().codePage), "Äöü!§$%&/");
    // Level 7 names its language driver instead of the byte.
    auto level7 = dbf::Reader::open(kDbfData / "albfernandez-javadbf/inventory.dbf");
    EXPECT_EQ(level7.header().driverName, "DB437US0");
    EXPECT_EQ(level7.header().codePage, CodePage::Ibm437);
}

// Each table is read in the code page its driver names, where this system converts it; the texts
// come out as the MANIFEST or its source suite gives them.
TEST_F(DbfTestData, TablesReadInTheCodePageTheirDriverNames)
{
    // named is what the table's driver names (driverCodePage), and read is the code page actually
    // used (codePage); they differ where the named one cannot be converted.
    struct Case {
        const char* file;
        std::optional<CodePage> named;
        CodePage read;
        const char* field;
        std::size_t record;
        const char* text; // UTF-8; nullptr where only the code page is checked
    } const cases[] = {
        {"infused-dbf/cp1251.dbf", CodePage::Windows1251, CodePage::Windows1251, "NAME", 0, "амбулаторно-поликлиническое"},
        {"tmontaigu-dbase-rs/cp936.dbf", CodePage::Gbk, CodePage::Gbk, "TEST", 0, "测试中文"},
        {"albfernandez-javadbf/gbk.dbf", CodePage::Gbk, CodePage::Gbk, nullptr, 0, nullptr},
        {"luads-php-xbase/issue115.dbf", CodePage::Windows1250, CodePage::Windows1250, nullptr, 0, nullptr},
        {"yortus-dbffile/dbase_currency.dbf", CodePage::Windows874, CodePage::Windows874, nullptr, 0, nullptr},
        {"luads-php-xbase/dBaseVII.dbf", CodePage::Ibm866, CodePage::Ibm866, nullptr, 0, nullptr},
        {"albfernandez-javadbf/inventory.dbf", CodePage::Ibm437, CodePage::Ibm437, nullptr, 0, nullptr},
        {"albfernandez-javadbf/dbase_7.dbf", CodePage::Windows1252, CodePage::Windows1252, nullptr, 0, nullptr},
        {"albfernandez-javadbf/provincias_es.dbf", CodePage::Windows1252, CodePage::Windows1252, nullptr, 0, nullptr},
        // 620: named, but no system converts it; the default stays.
        {"infused-dbf/mazovia.dbf", CodePage::Mazovia, CodePage::Windows1252, "A2", 0, "English"},
        // A byte no driver uses, and none at all: the default.
        {"infused-dbf/dbase_03_cyrillic.dbf", std::nullopt, CodePage::Windows1252, nullptr, 0, nullptr},
        {"yortus-dbffile/dbase_not_latin1.dbf", std::nullopt, CodePage::Windows1252, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto table = dbf::Reader::open(kDbfData / c.file);
        // Both code pages are checked for every case. The text is compared only where the case
        // gives one, decoded with the code page the table was read in.
        EXPECT_EQ(table.header().driverCodePage, c.named);
        EXPECT_EQ(table.header().codePage, c.read);
        if (c.text) {
            EXPECT_EQ(codePageToUtf8(table.value(c.record, *table.fieldIndex(c.field)).text, table.header().codePage),
                      c.text);
        }
    }
}
