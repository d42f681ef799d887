// SPDX-License-Identifier: MIT
// Purpose: the form's behaviour without a toolkit, against the scripted desktop and a fake view, on both systems.
#include "app/form/main_form.h"
#include "export/conversions.h"
#include "fake_desktop.h"
#include "help/help_page.h"
#include "platform/user_data.h"
#include "report/run_report.h"
#include "exchange/exchange_tables.h"
#include "dbase/table_writer.h"
#include "platform/windows_paths.h"
#include "import/result_document.h"
#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string_view>

namespace fs = std::filesystem;
using namespace enlazio;
using enlazio::test::FakeDesktop;

namespace {

// The window as the form sees it: embedding and closing recorded; closing asks the form,
// as each view's close handler does.
class FakeView : public FormView {
public:
    MainForm* form = nullptr;
    std::optional<std::uint32_t> host;
    int closeRequests = 0;
    bool shown = false;

    void embedInto(std::uint32_t hostWindow) override { host = hostWindow; }
    void closeWindow() override
    {
        ++closeRequests;
        if (form->closeQuery())
            shown = false;
    }
};

struct Window {
    FakeDesktop desktop;
    FakeView view;
    MainForm form;

    explicit Window(std::vector<std::string> arguments) : form(desktop, view, std::move(arguments))
    {
        view.form = &form;
        desktop.watchedVisibility = [this] { return view.shown; };
        form.FormCreate();
    }
    // The first show: the verb's run before the window is drawn.
    void show()
    {
        form.FormShow();
        view.shown = !form.isClosed();
    }
};

class FormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Linux: drive C: is the test's own (ENLAZIO_DRIVE_C); Windows: the test prefix's C:.
        m_exchange = exchangeFolder();
        fs::remove_all(m_exchange);
        fs::create_directories(m_exchange);
        m_documents = fs::temp_directory_path() / ("enlazio-form-" + std::to_string(std::random_device {}()));
        fs::create_directories(m_documents);
        fs::copy_file(pathFromUtf8(ENLAZIO_GUI_DATA_DIR) / "servicio.xml", m_documents / "servicio.xml");
        m_document = utf8Path(m_documents / "servicio.xml");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_documents, ec);
        fs::remove_all(m_exchange, ec);
    }
    void prepareImport() const
    {
        // The six tables from the sample, and the timetable Aularis would leave: one activity.
        runExport(pathFromUtf8(m_document), m_exchange);
        const TableLayout soluc = { { "PROF", FieldType::Text, 10 }, { "DIA", FieldType::Text, 2 },
                                    { "HORA", FieldType::Text, 2 },  { "ASIG", FieldType::Text, 10 },
                                    { "AULA", FieldType::Text, 10 }, { "CODGRUPO", FieldType::Text, 10 } };
        createTable(m_exchange, "SOLUC", soluc);
        TableWriter writer(m_exchange, "SOLUC");
        writer.open();
        writer.append();
        for (const auto& [field, value] : { std::pair { "PROF", "APG" }, { "DIA", "1" }, { "HORA", "1" },
                                            { "ASIG", "MAT1" }, { "AULA", "A21" }, { "CODGRUPO", "1A" } })
            writer.setText(field, value);
        writer.post();
        writer.close();
    }
    bool tablesWritten() const { return static_cast<bool>(findCaseInsensitive(m_exchange, "PROFT.DBF")); }
    // A finished run's details after their first line, which names the report the run wrote.
    static std::string runDetails(const FakeDesktop::Message& message)
    {
        const std::size_t end = message.details.find('\n');
        const std::string first = message.details.substr(0, end);
        EXPECT_TRUE(first.starts_with(kReportLine)) << message.details;
        EXPECT_TRUE(fs::is_regular_file(pathFromUtf8(first.substr(std::string_view(kReportLine).size())))) << first;
        return end == std::string::npos ? std::string() : message.details.substr(end + 1);
    }
    // The sample with each (from, to) replaced once: a document of its own, beside the sample.
    std::string variantOfSample(const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& replacements) const
    {
        std::ifstream in(m_documents / "servicio.xml", std::ios::binary);
        std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        for (const auto& [from, to] : replacements) {
            const std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                text.replace(at, from.size(), to);
        }
        const fs::path file = m_documents / name;
        std::ofstream(file, std::ios::binary) << text;
        return utf8Path(file);
    }
    // SOLUC as Aularis leaves it, one row per (PROF, ASIG, AULA, CODGRUPO), in the sample's two
    // slots by turns.
    void writeSoluc(const std::vector<std::array<const char*, 4>>& rows) const
    {
        const TableLayout soluc = { { "PROF", FieldType::Text, 10 }, { "DIA", FieldType::Text, 2 },
                                    { "HORA", FieldType::Text, 2 },  { "ASIG", FieldType::Text, 10 },
                                    { "AULA", FieldType::Text, 10 }, { "CODGRUPO", FieldType::Text, 10 } };
        createTable(m_exchange, "SOLUC", soluc);
        TableWriter writer(m_exchange, "SOLUC");
        writer.open();
        int row = 0;
        for (const auto& [teacher, subject, room, group] : rows) {
            writer.append();
            writer.setText("PROF", teacher);
            writer.setText("DIA", "1");
            writer.setText("HORA", std::to_string(row++ % 2 + 1));
            writer.setText("ASIG", subject);
            writer.setText("AULA", room);
            writer.setText("CODGRUPO", group);
            writer.post();
        }
        writer.close();
    }

    fs::path m_exchange;
    fs::path m_documents;
    std::string m_document;
};

struct Outcome {
    const char* name;
    std::vector<std::string> arguments;
    const char* click; // nullptr: the verb's own run at the first show
    const char* answer; // "doc", "missing" or nullptr for a cancelled dialog
    int code;
    const char* message;
    std::vector<std::int32_t> writes;
    bool closed;
};

const Outcome kOutcomes[] = {
    { "embedded export", { "EXPORTAR", "1f2e" }, nullptr, "doc", 1, "Proceso finalizado", { 1 }, true },
    { "embedded export cancelled", { "exportar", "1f2e" }, nullptr, nullptr, -1, "No existe archivo", { -1 }, true },
    { "embedded export of no file", { "exportar", "1F2E" }, nullptr, "missing", -1, "No existe archivo", { -1 }, true },
    { "embedded import", { "importar", "1f2e" }, nullptr, "doc", 1, "Proceso finalizado", { 1 }, true },
    { "embedded import cancelled", { "ImPoRtAr", "1f2e" }, nullptr, nullptr, 0, "No existe archivo", { 0 }, true },
    { "stand-alone export", {}, "export", "doc", 1, "Proceso finalizado", {}, false },
    { "stand-alone import", { "uno" }, "import", "doc", 1, "Proceso finalizado", {}, false },
    { "stand-alone cancelled", { "exportar", "1f2e", "tres" }, "export", nullptr, 0, "No existe archivo", {}, false },
    { "click after an unknown verb", { "exportar ", "1f2e" }, "export", "doc", 1, "Proceso finalizado", { 1 }, true },
};

class FormOutcomeTest : public FormTest, public testing::WithParamInterface<Outcome> {};

TEST_P(FormOutcomeTest, RunEndsAsTheLaunchModeSays)
{
    const Outcome& outcome = GetParam();
    const bool import = outcome.click ? std::string(outcome.click) == "import"
                                      : equalsIgnoringAsciiCase(outcome.arguments[0], "importar");
    if (import && outcome.answer)
        prepareImport();
    Window window(outcome.arguments);
    EXPECT_EQ(window.view.host.has_value(), outcome.arguments.size() == 2);
    if (outcome.answer == nullptr)
        window.desktop.answers.push_back(std::nullopt);
    else
        window.desktop.answers.push_back(std::string(outcome.answer) == "doc" ? m_document
                                                                              : utf8Path(m_documents / "no.xml"));
    window.show();
    if (outcome.click != nullptr) {
        ASSERT_TRUE(window.view.shown);
        if (import)
            window.form.BImportarClick();
        else
            window.form.BExportarClick();
    }
    EXPECT_EQ(window.desktop.unexpectedDialogs, 0);
    EXPECT_EQ(window.desktop.messageTexts(), std::vector<std::string> { outcome.message });
    EXPECT_EQ(window.form.runState().Transformado, outcome.code);
    EXPECT_EQ(window.desktop.writtenValues(), outcome.writes);
    for (const FakeDesktop::SettingsWrite& write : window.desktop.writes) {
        EXPECT_EQ(write.file, MainForm::settingsFile());
        EXPECT_EQ(write.section, "Transformadores");
        EXPECT_EQ(write.key, "Transformado");
    }
    EXPECT_EQ(window.form.isClosed(), outcome.closed);
    EXPECT_EQ(window.desktop.cursor, AppCursor::Default);
    const bool wrote = std::string(outcome.message) == "Proceso finalizado";
    EXPECT_EQ(tablesWritten(), wrote);
    EXPECT_EQ(fs::exists(resultPathFor(pathFromUtf8(m_document))), wrote && import);
    if (outcome.click == nullptr) { // the verb's run came before the window was shown
        EXPECT_FALSE(window.desktop.watchedVisible.empty());
        EXPECT_EQ(window.desktop.watchedVisible, std::vector<bool>(window.desktop.watchedVisible.size(), false));
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, FormOutcomeTest, testing::ValuesIn(kOutcomes),
                         [](const testing::TestParamInfo<Outcome>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(FormTest, BadHostHandleIsReportedAndTheWindowStaysTopLevel)
{
    Window window({ "exportar", "zz" });
    EXPECT_EQ(window.desktop.messageTexts(), std::vector<std::string> { "!'$zz' no es un valor entero válido" });
    EXPECT_FALSE(window.view.host.has_value());
    EXPECT_EQ(window.form.runState().NumParametros, 0);
    window.desktop.answers.push_back(m_document);
    window.show(); // the verb still runs, and the window stays open
    EXPECT_EQ(window.desktop.messageTexts().back(), "Proceso finalizado");
    EXPECT_FALSE(window.form.isClosed());
    EXPECT_TRUE(window.form.closeQuery());
    EXPECT_TRUE(window.desktop.writes.empty());
}

struct Failure {
    const char* name;
    const char* verb;
    bool brokenDocument; // else: no exchange folder
    AppCursor cursor;    // as the run left it: the hourglass once it has started its work
};

const Failure kFailures[] = {
    { "export_in_a_conversion", "exportar", false, AppCursor::HourGlass },
    { "export_of_a_broken_document", "exportar", true, AppCursor::Default },
    { "import_without_tables", "importar", false, AppCursor::HourGlass },
    { "import_of_a_broken_document", "importar", true, AppCursor::HourGlass },
};

class FormFailureTest : public FormTest, public testing::WithParamInterface<Failure> {};

TEST_P(FormFailureTest, FailedEmbeddedRunKeepsWindowCursorAndCode)
{
    const Failure& failure = GetParam();
    std::string document = m_document;
    if (failure.brokenDocument) {
        document = utf8Path(m_documents / "roto.xml");
        std::ofstream(pathFromUtf8(document), std::ios::binary) << "<SERVICIO><SALIDAS><listasal seq=\"MATERIAS\">";
        if (std::string(failure.verb) == "importar")
            prepareImport();
    } else {
        fs::remove_all(m_exchange);
    }
    Window window({ failure.verb, "1f2e" });
    window.desktop.answers.push_back(document);
    window.show();
    ASSERT_EQ(window.desktop.messages.size(), 1u);
    EXPECT_TRUE(window.desktop.messages[0].failure);
    EXPECT_FALSE(window.form.isClosed());
    EXPECT_EQ(window.desktop.cursor, failure.cursor);
    EXPECT_EQ(window.form.runState().Transformado, 0);
    EXPECT_TRUE(window.desktop.writes.empty());
    EXPECT_FALSE(fs::exists(resultPathFor(pathFromUtf8(document))));
    window.view.closeWindow(); // Salir
    EXPECT_EQ(window.desktop.writtenValues(), std::vector<std::int32_t> { 0 });
    EXPECT_TRUE(window.form.isClosed());
}

INSTANTIATE_TEST_SUITE_P(Runs, FormFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// The window's import is enlazio-cli's run: the same result, byte for byte, from the same tables
// and document, checked against the document as the command line checks it.
TEST_F(FormTest, ImportWritesTheCommandLinesResult)
{
    runExport(pathFromUtf8(m_document), m_exchange);
    writeSoluc({ { "APG", "MAT1", "A21", "1A" }, { "INR", "LEN1", "A21", "1A" }, { "APG", "MAT1", "Z99", "1A" } });
    const fs::path result = resultPathFor(pathFromUtf8(m_document));
    const ImportSummary run = runImport(pathFromUtf8(m_document), m_exchange);
    std::ifstream commandLine(result, std::ios::binary);
    const std::string expected { std::istreambuf_iterator<char>(commandLine), std::istreambuf_iterator<char>() };
    commandLine.close();
    fs::remove(result);

    Window window({});
    window.desktop.answers.push_back(m_document);
    window.show();
    window.form.BImportarClick();
    ASSERT_EQ(window.desktop.messageTexts(), std::vector<std::string> { "Proceso finalizado" });
    EXPECT_EQ(runDetails(window.desktop.messages[0]), findingsText(run.findings));
    std::ifstream written(result, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), expected);
}

TEST_F(FormTest, UnwritableSettingsAbandonTheClosingUntilSalirSucceeds)
{
    Window window({ "exportar", "1f2e" });
    window.desktop.answers.push_back(m_document);
    window.desktop.failingWrites = 1;
    window.show();
    EXPECT_EQ(window.desktop.messageTexts(),
              (std::vector<std::string> { "Proceso finalizado", "!Unable to write to " + MainForm::settingsFile().string() }));
    EXPECT_FALSE(window.form.isClosed());
    window.view.closeWindow();
    EXPECT_EQ(window.desktop.writtenValues(), std::vector<std::int32_t> { 1 });
    EXPECT_TRUE(window.form.isClosed());
}

TEST_F(FormTest, CancelledDialogReusesTheLastFileInEitherDirection)
{
    prepareImport();
    Window window({});
    window.desktop.answers = { m_document, std::nullopt };
    window.show();
    window.form.BExportarClick();
    window.form.BImportarClick();
    EXPECT_EQ(window.desktop.proposals, (std::vector<std::string> { "", m_document }));
    EXPECT_EQ(window.desktop.messageTexts(), (std::vector<std::string> { "Proceso finalizado", "Proceso finalizado" }));
    EXPECT_EQ(window.form.runState().ArchivoXML, m_document);
}

// The host's help file on the disk for one test, found where the window looks for it: the
// current drive's root on Windows, drive C:'s mapping elsewhere.
class HostHelpFile {
public:
    explicit HostHelpFile(bool present) : m_before(fs::current_path())
    {
        fs::current_path(driveCRoot());
        m_file = resolveWindowsPath(kHelpButtonFile);
        fs::remove_all(m_file.parent_path());
        if (present) {
            fs::create_directories(m_file.parent_path());
            std::ofstream(m_file, std::ios::binary) << "?_\x03";
        }
    }
    ~HostHelpFile()
    {
        std::error_code ec;
        fs::remove_all(m_file.parent_path(), ec);
        fs::current_path(m_before, ec);
    }

private:
    fs::path m_before;
    fs::path m_file;
};

struct HelpCase {
    const char* name;
    bool file;   // \BRUNM7\DELPHOS.HLP exists
    bool engine; // the system can show it
};

const HelpCase kHelpCases[] = {
    { "host_file_and_engine", true, true },
    { "no_host_file", false, true },
    { "no_engine", true, false },
    { "neither", false, false },
};

class FormHelpTest : public FormTest, public testing::WithParamInterface<HelpCase> {};

TEST_P(FormHelpTest, HelpButtonOpensContentsAndF1TheTopic)
{
    const HelpCase& help = GetParam();
    const HostHelpFile file(help.file);
    Window window({});
    window.desktop.hostHelpEngine = help.engine;
    window.show();
    window.form.helpTopic();
    window.form.Button1Click();
    window.form.helpTopic();
    EXPECT_TRUE(window.desktop.messages.empty());
    if (help.file && help.engine) {
        // The host's help as before: F1 at topic 1 of the file as set at start, the button its contents.
        EXPECT_TRUE(window.desktop.browserUrls.empty());
        ASSERT_EQ(window.desktop.helpRequests.size(), 3u);
        EXPECT_EQ(window.desktop.helpRequests[0].file, "\\brunm7\\DELPHOS.HLP");
        EXPECT_EQ(window.desktop.helpRequests[0].command, HelpCommand::Topic);
        EXPECT_EQ(window.desktop.helpRequests[0].context, 1);
        EXPECT_EQ(window.desktop.helpRequests[1].file, "\\BRUNM7\\DELPHOS.HLP");
        EXPECT_EQ(window.desktop.helpRequests[1].command, HelpCommand::Contents);
        EXPECT_EQ(window.desktop.helpRequests[2].file, "\\BRUNM7\\DELPHOS.HLP");
        EXPECT_EQ(window.desktop.helpRequests[2].command, HelpCommand::Topic);
        // A help file that cannot be shown after all is reported.
        window.desktop.helpFails = true;
        window.form.Button1Click();
        ASSERT_EQ(window.desktop.messages.size(), 1u);
        EXPECT_TRUE(window.desktop.messages[0].failure);
        return;
    }
    // The tool's own page in the browser: F1 at the window's topic, the button at its start.
    EXPECT_TRUE(window.desktop.helpRequests.empty());
    const std::string page = helpPageUrl();
    EXPECT_TRUE(page.starts_with("file:///") && page.ends_with("/ayuda/ayuda.html")) << page;
    EXPECT_EQ(window.desktop.browserUrls, (std::vector<std::string> { page + "#ventana", page, page + "#ventana" }));
    // No browser either: the message names the page.
    window.desktop.browserFails = true;
    window.form.Button1Click();
    ASSERT_EQ(window.desktop.messages.size(), 1u);
    EXPECT_TRUE(window.desktop.messages[0].failure);
    EXPECT_EQ(window.desktop.messages[0].text,
              "No se ha podido abrir el navegador para mostrar la ayuda. La ayuda de Enlazio está en "
                  + utf8Path(helpPageFile()));
}

INSTANTIATE_TEST_SUITE_P(Help, FormHelpTest, testing::ValuesIn(kHelpCases),
                         [](const testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

TEST_F(FormTest, HostGoneEndsWithoutClosing)
{
    Window window({ "ninguno", "7b" });
    window.show();
    EXPECT_EQ(window.view.host, std::optional<std::uint32_t>(0x7b));
    EXPECT_TRUE(window.form.hostGone());
    EXPECT_FALSE(window.form.hostGone()); // once
    EXPECT_TRUE(window.form.closeQuery());
    EXPECT_TRUE(window.desktop.writes.empty());
}

std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Two teachers whose ABREV are one once cut to four characters, and a subject code that
// repeats another but for its letter case: the export still runs, and its end says so.
TEST_F(FormTest, ExportWithFindingsNamesThemBehindTheFinishedMessage)
{
    const std::string document = variantOfSample(
        "avisos.xml", { { ">APG<", ">GARCIA<" },
                        { ">INR<", ">GARCES<" },
                        { "<salida dato=\"C_MATERIA\">LEN1</salida>", "<salida dato=\"C_MATERIA\">mat1</salida>" } });
    Window window({ "exportar", "1f2e" });
    window.desktop.answers.push_back(document);
    window.show();
    ASSERT_EQ(window.desktop.messages.size(), 1u);
    const FakeDesktop::Message& message = window.desktop.messages[0];
    EXPECT_EQ(message.text, "Proceso finalizado");
    EXPECT_FALSE(message.failure);
    // In the tables' order, one line each, naming the table, the entry and the values.
    const std::vector<std::string> lines = linesOf(runDetails(message));
    ASSERT_EQ(lines.size(), 2u) << message.details;
    EXPECT_TRUE(lines[0].starts_with("ASIGNOMT: entrada 2: ")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "'mat1'") && contains(lines[0], "'MAT1'")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "no se exporta")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("PROFT: entrada 2: ")) << lines[1];
    EXPECT_TRUE(contains(lines[1], "'GARCES'") && contains(lines[1], "'GARC'") && contains(lines[1], "'GARCIA'"))
        << lines[1];
    EXPECT_TRUE(message.details.ends_with('\n'));
    // Everything else of the run's end is as without findings.
    EXPECT_TRUE(tablesWritten());
    EXPECT_EQ(window.form.runState().Transformado, 1);
    EXPECT_EQ(window.desktop.writtenValues(), std::vector<std::int32_t> { 1 });
    EXPECT_TRUE(window.form.isClosed());
    EXPECT_EQ(window.desktop.cursor, AppCursor::Default);
}

// An export over an earlier export's tables and the timetable built on them: a teacher gone
// for another, a subject whose code now repeats another's. The details open with the changes
// per table, then what changes entry by entry and the timetable rows left without a match,
// then what the conversions did silently.
TEST_F(FormTest, ExportOverEarlierTablesListsTheChangesFirst)
{
    runExport(pathFromUtf8(m_document), m_exchange);
    writeSoluc({ { "APG", "MAT1", "A21", "1A" }, { "INR", "LEN1", "A21", "1A" }, { "INR", "LEN1", "A21", "1A" } });
    const std::string document = variantOfSample(
        "deriva.xml", { { ">INR<", ">LMS<" },
                        { "<salida dato=\"C_MATERIA\">LEN1</salida>", "<salida dato=\"C_MATERIA\">mat1</salida>" } });
    Window window({ "exportar", "1f2e" });
    window.desktop.answers.push_back(document);
    window.show();
    ASSERT_EQ(window.desktop.messages.size(), 1u);
    EXPECT_EQ(window.desktop.messages[0].text, "Proceso finalizado");
    const std::vector<std::string> lines = linesOf(runDetails(window.desktop.messages[0]));
    const std::vector<std::string> starts = { "Cambios en ASIGNOMT: 0 altas, 1 baja, 0 cambios",
                                              "Cambios en PROFT: 1 alta, 1 baja, 0 cambios",
                                              "ASIGNOMT: baja de COD 'LEN1'",
                                              "PROFT: alta de ABREV 'LMS'",
                                              "PROFT: baja de ABREV 'INR'",
                                              "SOLUC: fila 2: la asignatura 'LEN1' de 2 filas",
                                              "SOLUC: fila 2: el profesor 'INR' de 2 filas",
                                              "ASIGNOMT: entrada 2: " };
    ASSERT_EQ(lines.size(), starts.size()) << window.desktop.messages[0].details;
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with(starts[i])) << lines[i];
    EXPECT_TRUE(contains(lines[4], "X_EMPLEADO 'E002'")) << lines[4];
    EXPECT_TRUE(tablesWritten());
    EXPECT_TRUE(window.form.isClosed());
}

TEST_F(FormTest, CleanExportShowsOnlyItsReportBehindTheFinishedMessage)
{
    Window window({});
    window.desktop.answers.push_back(m_document);
    window.show();
    window.form.BExportarClick();
    ASSERT_EQ(window.desktop.messages.size(), 1u);
    EXPECT_EQ(window.desktop.messages[0].text, "Proceso finalizado");
    EXPECT_EQ(runDetails(window.desktop.messages[0]), "");
    EXPECT_TRUE(tablesWritten());
}

// Hundreds of findings would make a box taller than any screen: the window shows the first
// 200 and says how many more there are.
TEST_F(FormTest, ManyFindingsAreCutToTwoHundredLinesAndACount)
{
    std::string teachers;
    for (int i = 0; i < 205; ++i)
        teachers += "<listasal><salida dato=\"X_EMPLEADO\">E" + std::to_string(1000 + i)
            + "</salida><salida dato=\"F_TOMAPOS\">01/09/2005</salida><salida dato=\"NOMBRE\">Profesor "
            + std::to_string(i) + "</salida><salida dato=\"ABREV\">PROF" + std::to_string(i) + "</salida></listasal>";
    const std::string document
        = variantOfSample("muchos.xml", { { "<listasal seq=\"PROFESORES\">", "<listasal seq=\"PROFESORES\">" + teachers } });
    Window window({});
    window.desktop.answers.push_back(document);
    window.show();
    window.form.BExportarClick();
    ASSERT_EQ(window.desktop.messages.size(), 1u);
    EXPECT_EQ(window.desktop.messages[0].text, "Proceso finalizado");
    // PROF0 to PROF204 all become 'PROF': every teacher after the first collides, 204 findings.
    const std::vector<std::string> lines = linesOf(runDetails(window.desktop.messages[0]));
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end() - 1, [](const std::string& line) { return line.starts_with("PROFT: "); }));
    EXPECT_EQ(lines.back(), "… y 4 avisos más");
}

// A timetable row whose room the tables do not know: the import still writes its result.
TEST_F(FormTest, ImportWithAnUnknownRoomNamesItBehindTheFinishedMessage)
{
    runExport(pathFromUtf8(m_document), m_exchange);
    writeSoluc({ { "APG", "MAT1", "Z99", "1A" }, { "INR", "LEN1", "A21", "1A" }, { "APG", "MAT1", "Z99", "1A" } });
    Window window({ "importar", "1f2e" });
    window.desktop.answers.push_back(m_document);
    window.show();
    ASSERT_EQ(window.desktop.messages.size(), 1u);
    const FakeDesktop::Message& message = window.desktop.messages[0];
    EXPECT_EQ(message.text, "Proceso finalizado");
    EXPECT_FALSE(message.failure);
    const std::vector<std::string> lines = linesOf(runDetails(message));
    ASSERT_EQ(lines.size(), 1u) << message.details;
    EXPECT_TRUE(lines[0].starts_with("SOLUC: fila 1 ")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "'Z99'") && contains(lines[0], "AULAT")) << lines[0];
    EXPECT_TRUE(fs::exists(resultPathFor(pathFromUtf8(m_document))));
    EXPECT_EQ(window.desktop.writtenValues(), std::vector<std::int32_t> { 1 });
    EXPECT_TRUE(window.form.isClosed());
}

// The room was renumbered since the export: the window tells that first, then the row its
// tables do not know, and writes the result all the same.
TEST_F(FormTest, ImportTellsTheDocumentsDriftBeforeItsOtherFindings)
{
    runExport(pathFromUtf8(m_document), m_exchange);
    writeSoluc({ { "APG", "MAT1", "Z99", "1A" }, { "INR", "LEN1", "A21", "1A" } });
    const std::string now = variantOfSample("ahora.xml", { { ">R2B0019<", ">R2B0077<" } });
    Window window({ "importar", "1f2e" });
    window.desktop.answers.push_back(now);
    window.show();
    ASSERT_EQ(window.desktop.messages.size(), 1u);
    const FakeDesktop::Message& message = window.desktop.messages[0];
    EXPECT_EQ(message.text, "Proceso finalizado");
    const std::vector<std::string> lines = linesOf(runDetails(message));
    ASSERT_EQ(lines.size(), 2u) << message.details;
    EXPECT_TRUE(lines[0].starts_with("AULAT: fila ")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "'R2B0019' en las tablas y 'R2B0077' en el documento")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("SOLUC: fila 1:") && contains(lines[1], "'Z99'")) << lines[1];
    EXPECT_TRUE(fs::exists(resultPathFor(pathFromUtf8(now))));
}

TEST_F(FormTest, CleanImportShowsOnlyItsReportBehindTheFinishedMessage)
{
    runExport(pathFromUtf8(m_document), m_exchange);
    writeSoluc({ { "APG", "MAT1", "A21", "1A" }, { "INR", "LEN1", "A21", "1A" } });
    Window window({ "importar", "1f2e" });
    window.desktop.answers.push_back(m_document);
    window.show();
    ASSERT_EQ(window.desktop.messages.size(), 1u);
    EXPECT_EQ(window.desktop.messages[0].text, "Proceso finalizado");
    EXPECT_EQ(runDetails(window.desktop.messages[0]), "");
    EXPECT_TRUE(fs::exists(resultPathFor(pathFromUtf8(m_document))));
}

// The time a report shows and is named by, fixed for one test.
class FixedReportTime {
public:
    FixedReportTime() { set(kTime); }
    ~FixedReportTime() { set(nullptr); }
    static constexpr char kTime[] = "14/12/2026 10:42:05";

private:
    static void set(const char* value)
    {
#ifdef _WIN32
        _putenv_s(kReportTimeVariable, value != nullptr ? value : "");
#else
        if (value != nullptr)
            ::setenv(kReportTimeVariable, value, 1);
        else
            ::unsetenv(kReportTimeVariable);
#endif
    }
};

struct ReportCase {
    const char* name;
    bool import;
    bool embedded;
};

const ReportCase kReportCases[] = {
    { "stand_alone_export", false, false },
    { "embedded_export", false, true },
    { "stand_alone_import", true, false },
    { "embedded_import", true, true },
};

class FormReportTest : public FormTest, public testing::WithParamInterface<ReportCase> {
protected:
    // An import's beside its result; an export's in the user's data folder, by the time and the document.
    fs::path expectedReport() const
    {
        return GetParam().import ? m_documents / "ResultadoAulixservicio-informe.html"
                                 : platform::userDataFolder() / "informes" / "exportacion-20261214-104205-servicio.html";
    }
    // The case's run, to its end; the offered button pressed whenever there is one.
    void run(Window& window) const
    {
        window.desktop.takeOffers = true;
        window.desktop.answers.push_back(m_document);
        window.show();
        if (!GetParam().embedded) {
            if (GetParam().import)
                window.form.BImportarClick();
            else
                window.form.BExportarClick();
        }
    }
    std::vector<std::string> arguments() const
    {
        if (!GetParam().embedded)
            return {};
        return { GetParam().import ? "importar" : "exportar", "1f2e" };
    }
    static std::string readAll(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    // What every finished run ends with, report or none: the code, the closing, what it wrote.
    void expectTheRunsOwnEnd(const Window& window, const std::string& result) const
    {
        EXPECT_EQ(window.form.runState().Transformado, 1);
        EXPECT_EQ(window.form.isClosed(), GetParam().embedded);
        EXPECT_EQ(window.desktop.writtenValues(), GetParam().embedded ? std::vector<std::int32_t> { 1 } : std::vector<std::int32_t> {});
        EXPECT_TRUE(tablesWritten());
        if (GetParam().import) {
            EXPECT_EQ(readAll(resultPathFor(pathFromUtf8(m_document))), result);
        }
    }
    // The result the command line writes from the same tables, for an import.
    std::string commandLinesResult() const
    {
        if (!GetParam().import)
            return {};
        runImport(pathFromUtf8(m_document), m_exchange);
        const fs::path result = resultPathFor(pathFromUtf8(m_document));
        std::string bytes = readAll(result);
        fs::remove(result);
        return bytes;
    }
};

TEST_P(FormReportTest, WrittenAfterEveryRunNamedInTheDetailsAndOfferedStandAloneOnly)
{
    const FixedReportTime time;
    if (GetParam().import)
        prepareImport();
    const std::string result = commandLinesResult();
    const fs::path report = expectedReport();
    fs::remove(report);
    Window window(arguments());
    run(window);
    ASSERT_EQ(window.desktop.messageTexts(), std::vector<std::string> { "Proceso finalizado" });
    const FakeDesktop::Message& message = window.desktop.messages[0];
    EXPECT_EQ(message.details.substr(0, message.details.find('\n')), kReportLine + utf8Path(report));
    const std::string page = readAll(report);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 200);
    EXPECT_NE(page.find(GetParam().import ? "Ventana: importar" : "Ventana: exportar"), std::string::npos);
    EXPECT_NE(page.find(FixedReportTime::kTime), std::string::npos);
    // The run itself ends as it did before it had a report.
    expectTheRunsOwnEnd(window, result);
    if (GetParam().embedded) {
        // Nothing new stops the host's flow: the one button, no browser.
        EXPECT_EQ(message.offer, "");
        EXPECT_TRUE(window.desktop.browserUrls.empty());
    } else {
        EXPECT_EQ(message.offer, "Abrir el informe");
        EXPECT_EQ(window.desktop.browserUrls, std::vector<std::string> { fileUrl(report) });
    }
}

TEST_P(FormReportTest, OneThatCannotBeWrittenIsALineOfTheDetailsAndChangesNothingElse)
{
    const FixedReportTime time;
    if (GetParam().import)
        prepareImport();
    const std::string result = commandLinesResult();
    // The report's name taken by a folder.
    const fs::path report = expectedReport();
    fs::remove_all(report);
    fs::create_directories(report / "ocupado");
    Window window(arguments());
    run(window);
    ASSERT_EQ(window.desktop.messageTexts(), std::vector<std::string> { "Proceso finalizado" });
    const FakeDesktop::Message& message = window.desktop.messages[0];
    const std::string first = message.details.substr(0, message.details.find('\n'));
    EXPECT_TRUE(first.starts_with("No se ha escrito el informe " + utf8Path(report) + ": ")) << first;
    // No report to offer, and the folder is left as it was.
    EXPECT_EQ(message.offer, "");
    EXPECT_TRUE(window.desktop.browserUrls.empty());
    EXPECT_TRUE(fs::is_directory(report / "ocupado"));
    expectTheRunsOwnEnd(window, result);
    fs::remove_all(report);
}

INSTANTIATE_TEST_SUITE_P(Report, FormReportTest, testing::ValuesIn(kReportCases),
                         [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

} // namespace
