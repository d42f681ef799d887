// SPDX-License-Identifier: MIT
// Purpose: where the window keeps a run's report: beside the result, or in the user's data folder, never in the exchange folder.
#include "report/run_report.h"

#include "platform/utf8_path.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace enlazio {
namespace {

namespace fs = std::filesystem;

TEST(WindowReportPath, BesideTheResultOrInTheUsersFolderNeverInTheExchange)
{
    const testutil::TempFolder folder;
    fs::create_directories(folder.path() / "ATEMP" / "delphos");
    RunOutcome import;
    import.direction = RunDirection::Import;
    import.document = utf8Path(folder.path() / "ATEMP" / "delphos" / "centro.xml");
    import.result = utf8Path(folder.path() / "ATEMP" / "delphos" / "ResultadoAulixcentro.xml");
    EXPECT_EQ(windowReportPath(import, folder.path() / "ATEMP"),
              folder.path() / "ATEMP" / "delphos" / "ResultadoAulixcentro-informe.html");

    ::setenv("XDG_DATA_HOME", utf8Path(folder.path() / "datos").c_str(), 1);
    ::setenv(kReportTimeVariable, "14/12/2026 10:42:05", 1);
    import.result = utf8Path(folder.path() / "ATEMP" / "ResultadoAulixcentro.xml"); // a document in the exchange itself
    EXPECT_EQ(windowReportPath(import, folder.path() / "ATEMP"),
              folder.path() / "datos" / "enlazio" / "informes" / "importacion-20261214-104205-centro.html");
    RunOutcome exported;
    exported.document = import.document;
    EXPECT_EQ(windowReportPath(exported, folder.path() / "ATEMP"),
              folder.path() / "datos" / "enlazio" / "informes" / "exportacion-20261214-104205-centro.html");
    EXPECT_TRUE(fs::is_directory(folder.path() / "datos" / "enlazio" / "informes"));
    ::unsetenv(kReportTimeVariable);
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace enlazio
