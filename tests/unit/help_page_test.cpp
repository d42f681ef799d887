// SPDX-License-Identifier: MIT
// Purpose: the tool's own help page: an explanation for every finding kind, a page that stands alone, and its address.
#include "help/help_page.h"
#include "outcome/findings.h"
#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace enlazio;

namespace {

std::string readFile(const std::filesystem::path& file)
{
    // A missing file gives an empty string, which the parameterized test catches with its ASSERT.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& sourcePage()
{
    // Read once from the source tree and kept in a static for every test.
    static const std::string page = readFile(pathFromUtf8(ENLAZIO_SOURCE_DIR) / "help" / "ayuda.html");
    return page;
}

bool hasElementWithId(const std::string& page, std::string_view id)
{
    // The id must be an attribute of an opening tag, after its name and a space; id goes into the
    // pattern unescaped, so it must hold no regex special characters.
    return std::regex_search(page, std::regex("<[a-z][a-z0-9]*\\s[^>]*\\bid=\"" + std::string(id) + "\""));
}

// Every kind there is: a new one must be explained by the page.
std::vector<FindingKind> everyKind()
{
    std::vector<FindingKind> kinds;
    // Relies on the kinds being numbered 0 to kFindingKindCount - 1 with no gaps, so every one is
    // covered.
    for (std::size_t i = 0; i < kFindingKindCount; ++i)
        kinds.push_back(static_cast<FindingKind>(i));
    return kinds;
}

// ENLAZIO_HELP_URL set for one test's life.
class HelpUrlVariable {
public:
    explicit HelpUrlVariable(const char* value) { set(value); }
    // The destructor removes the variable rather than restoring an earlier value, so it is absent
    // after the test whatever it was before.
    ~HelpUrlVariable() { set(nullptr); }

private:
    static void set(const char* value)
    {
#ifdef _WIN32
        // Widened one char at a time, which gives the right characters only for ASCII text.
        const std::wstring name(kHelpUrlVariable, kHelpUrlVariable + std::strlen(kHelpUrlVariable));
        const std::wstring text = value != nullptr ? std::wstring(value, value + std::strlen(value)) : L"";
        ::SetEnvironmentVariableW(name.c_str(), value != nullptr ? text.c_str() : nullptr);
#else
        if (value != nullptr)
            ::setenv(kHelpUrlVariable, value, 1);
        else
            ::unsetenv(kHelpUrlVariable);
#endif
    }
};

} // namespace

class HelpPageExplains : public testing::TestWithParam<FindingKind> {};

TEST_P(HelpPageExplains, TheFindingKindUnderItsStableName)
{
    ASSERT_FALSE(sourcePage().empty());
    EXPECT_TRUE(hasElementWithId(sourcePage(), findingKindName(GetParam())))
        << "help/ayuda.html has no element with id=\"" << findingKindName(GetParam()) << "\"";
}

// Each test is named after findingKindName, so a failure names the missing id directly.
INSTANTIATE_TEST_SUITE_P(EveryKind, HelpPageExplains, testing::ValuesIn(everyKind()),
                         [](const testing::TestParamInfo<FindingKind>& info) {
                             return std::string(findingKindName(info.param));
                         });

TEST(HelpPage, HasTheWindowsTopicAndStandsAlone)
{
    const std::string& page = sourcePage();
    // The topic id must be on the page, as helpPageUrl(kWindowHelpTopic) links to it.
    EXPECT_TRUE(hasElementWithId(page, kWindowHelpTopic));
    EXPECT_NE(page.find("<html lang=\"es\">"), std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                        "style-src 'unsafe-inline'\">"),
              std::string::npos);
    // Alongside the policy above, no script element may appear at all.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    // Every link stays inside the page, and nothing is loaded from elsewhere.
    std::smatch link;
    // Each search resumes after the previous match; any src fails the first check, an href not
    // starting with '#' stops the test, and an anchor with no matching id fails.
    for (auto at = page.cbegin(); std::regex_search(at, page.cend(), link, std::regex("\\b(href|src)=\"([^\"]*)\""));
         at = link.suffix().first) {
        EXPECT_EQ(link[1].str(), "href") << link[0];
        ASSERT_TRUE(link[2].str().starts_with('#')) << link[0];
        EXPECT_TRUE(hasElementWithId(page, link[2].str().substr(1))) << "no target for " << link[0];
    }
}

TEST(HelpPage, TheBuildTreeHoldsTheSourcesPage)
{
    // The programs of a build find the page CMake copied beside their folders.
    const std::filesystem::path file = helpPageFile();
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << utf8Path(file);
    EXPECT_EQ(readFile(file), sourcePage());
}

TEST(HelpPage, FileUrlsAreEncoded)
{
    struct Case {
        const char* path;
        const char* url;
        bool windowsOnly;
    };
    const Case cases[] = {
        {"/usr/share/enlazio/ayuda/ayuda.html", "file:///usr/share/enlazio/ayuda/ayuda.html", false},
        {"/tmp/año nuevo/a#b%c?d.html", "file:///tmp/a%C3%B1o%20nuevo/a%23b%25c%3Fd.html", false},
        {"/x/../y/./z:w.html", "file:///y/z%3Aw.html", false},
        {"C:\\Aularis\\ayuda\\ayuda.html", "file:///C:/Aularis/ayuda/ayuda.html", true},
        {"\\\\servidor\\aularis\\ayuda.html", "file://servidor/aularis/ayuda.html", true},
    };
    // Windows is detected by path parsing: "C:\\" has a root name only where drive letters are
    // understood.
    const bool windows = pathFromUtf8("C:\\").has_root_name();
    for (const Case& c : cases) {
        if (c.windowsOnly && !windows)
            continue;
        // Shows percent-encoding of UTF-8 bytes, spaces and '#', '%', '?', ':', lexical
        // normalization of ".." and ".", and on Windows drive and server forms.
        EXPECT_EQ(fileUrl(pathFromUtf8(c.path)), c.url) << c.path;
    }
}

TEST(HelpPage, UrlTakesTheAnchorAndTheVariableInPlaceOfTheFile)
{
    EXPECT_EQ(helpPageUrl(), fileUrl(helpPageFile()));
    // The topic becomes a fragment after the file's URL.
    EXPECT_EQ(helpPageUrl(kWindowHelpTopic), fileUrl(helpPageFile()) + "#ventana");
    // While the variable is set, its value stands in for the file's URL and anchors are appended
    // to it.
    const HelpUrlVariable fixed("https://ayuda.example/enlazio.html");
    EXPECT_EQ(helpPageUrl(), "https://ayuda.example/enlazio.html");
    EXPECT_EQ(helpPageUrl("clave_repetida"), "https://ayuda.example/enlazio.html#clave_repetida");
}
