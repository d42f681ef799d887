// SPDX-License-Identifier: MIT
// Purpose: proves the Windows toolchain: static libxml2 as configured, GoogleTest, std::thread, all under Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlversion.h>

#include <memory>
#include <string>
#include <thread>

// Without it the headers ask for libxml2.dll's imports, and the static library has none.
#ifndef LIBXML_STATIC
#error "LIBXML_STATIC must come with LibXml2::LibXml2 when libxml2 is the static library"
#endif

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

Doc parse(const std::string& bytes)
{
    return Doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "check.xml", nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// The root's text, which libxml2 always hands back in UTF-8.
std::string rootText(const Doc& doc)
{
    xmlChar* text = xmlNodeGetContent(xmlDocGetRootElement(doc.get()));
    std::string result(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

const std::string kEnye = "\xC3\xB1"; // ñ in UTF-8

TEST(LibXml2, ReadsUtf8)
{
    Doc doc = parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Espa\xC3\xB1"
                    "a \xE2\x82\xAC</a>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(rootText(doc), "Espa" + kEnye + "a \xE2\x82\xAC");
}

TEST(LibXml2, ReadsUtf16WithByteOrderMark)
{
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>Espa\u00F1a \u20AC</a>";
    std::string bytes = "\xFF\xFE"; // little-endian byte order mark
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    Doc doc = parse(bytes);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(rootText(doc), "Espa" + kEnye + "a \xE2\x82\xAC");
}

TEST(LibXml2, ReadsIso88591)
{
    Doc doc = parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Espa\xF1"
                    "a</a>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(rootText(doc), "Espa" + kEnye + "a");
}

TEST(LibXml2, ReadsIso885915WithoutIconv)
{
    // 0xA4 is the euro sign in ISO-8859-15 alone: libxml2's own tables, not iconv, decode it.
    Doc doc = parse("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\xA4</a>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(rootText(doc), "\xE2\x82\xAC");
}

TEST(LibXml2, BuiltWithoutIconvCompressionOrNetwork)
{
    EXPECT_FALSE(xmlHasFeature(XML_WITH_ICONV));
    EXPECT_FALSE(xmlHasFeature(XML_WITH_ICU));
    EXPECT_FALSE(xmlHasFeature(XML_WITH_ZLIB));
    EXPECT_FALSE(xmlHasFeature(XML_WITH_LZMA));
    EXPECT_FALSE(xmlHasFeature(XML_WITH_HTTP));
    EXPECT_FALSE(xmlHasFeature(XML_WITH_FTP));
    EXPECT_TRUE(xmlHasFeature(XML_WITH_ISO8859X));
}

TEST(LibXml2, UnknownEncodingIsRefused)
{
    // windows-1252 needs a handler of the project's own: without iconv libxml2 must not guess.
    EXPECT_EQ(parse("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80</a>"), nullptr);
}

TEST(Runtime, ThreadsRun)
{
    int value = 0;
    std::thread worker([&value] { value = 42; });
    worker.join();
    EXPECT_EQ(value, 42);
}

TEST(GoogleMock, MatchersLink)
{
    EXPECT_THAT(std::string("enlazio-cli.exe"), ::testing::EndsWith(".exe"));
}

} // namespace
