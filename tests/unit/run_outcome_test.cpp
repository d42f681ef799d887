// SPDX-License-Identifier: MIT
// Purpose: one outcome of a run told three ways: enlazio-cli's text, its JSON, the window's details.
#include "outcome/run_outcome.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace enlazio;

namespace {

// An export outcome: per-table record counts, per-table changes (table, altas, bajas, cambios) and
// two findings. The direction is left at its default, which the expected JSON reads as "exportar".
RunOutcome exportWithChanges()
{
    RunOutcome outcome;
    outcome.document = "/d/horario.xml";
    outcome.counts = {{"ASIGNOMT", 1}, {"PROFT", 2}};
    // ASIGNOMT's all-zero change is left out of the text's "Cambios en" lines but kept in JSON's
    // "cambios".
    outcome.changes = {{"ASIGNOMT", 0, 0, 0}, {"PROFT", 1, 0, 2}};
    // A finding without a table prints its message alone in the text. In JSON it keeps "tabla": ""
    // and "posicion": 0.
    outcome.findings = {{FindingKind::EntryAdded, "PROFT", 2, "alta de ABREV 'LMS'"},
                        {FindingKind::FolderMissing, "", 0, "no existe la carpeta \"C:\\ATEMP\""}};
    return outcome;
}

// An import outcome with the given mode, status and findings. For imports, the counts of EMPLEADO
// and ACTIVIDAD are told in the text as teacher sections and activity entries.
RunOutcome importOf(RunMode mode, RunStatus status, std::vector<Finding> findings)
{
    RunOutcome outcome;
    outcome.direction = RunDirection::Import;
    outcome.mode = mode;
    outcome.status = status;
    outcome.document = "/d/horario.xml";
    outcome.counts = {{"EMPLEADO", 1}, {"ACTIVIDAD", 3}};
    outcome.findings = std::move(findings);
    outcome.result = "/d/ResultadoAulixhorario.xml";
    return outcome;
}

// A code-changed finding, shared by the refused and review cases.
const Finding kDrift{FindingKind::CodeChanged, "AULAT", 4, "fila 4: código cambiado"};

// One outcome with the text and JSON it must give. An empty json means only the text is checked.
struct Told {
    const char* name;
    RunOutcome outcome;
    std::string text;
    std::string json;
};

TEST(RunOutcome, ToldAsTextAndJson)
{
    // The JSON differs with the mode. A refused run adds "resultado_escrito": false, simulation
    // and review set "simulacion": true, and review becomes "orden": "revisar". Messages have
    // their quotes and backslashes escaped.
    const Told cases[] = {
        {"export run", exportWithChanges(),
         "Proceso finalizado\nASIGNOMT: 1 registro\nPROFT: 2 registros\nCambios en PROFT: 1 alta, 0 bajas, 2 cambios\n"
         "Avisos: 2\nPROFT: alta de ABREV 'LMS'\nno existe la carpeta \"C:\\ATEMP\"\n",
         "{\"orden\": \"exportar\", \"simulacion\": false, \"documento\": \"/d/horario.xml\", \"registros\": "
         "{\"ASIGNOMT\": 1, \"PROFT\": 2}, \"cambios\": {\"ASIGNOMT\": {\"altas\": 0, \"bajas\": 0, \"cambios\": 0}, "
         "\"PROFT\": {\"altas\": 1, \"bajas\": 0, \"cambios\": 2}}, \"avisos\": [\n"
         "  {\"tipo\": \"alta\", \"tabla\": \"PROFT\", \"posicion\": 2, \"mensaje\": \"alta de ABREV 'LMS'\"},\n"
         "  {\"tipo\": \"carpeta_ausente\", \"tabla\": \"\", \"posicion\": 0, \"mensaje\": "
         "\"no existe la carpeta \\\"C:\\\\ATEMP\\\"\"}\n]}\n"},
        {"import simulation", importOf(RunMode::Simulation, RunStatus::Done, {}),
         "Simulación: no se ha escrito nada\nDocumento de resultado: /d/ResultadoAulixhorario.xml\n"
         "Secciones de profesor: 1\nEntradas de actividad: 3\n",
         "{\"orden\": \"importar\", \"simulacion\": true, \"documento\": \"/d/horario.xml\", \"registros\": "
         "{\"EMPLEADO\": 1, \"ACTIVIDAD\": 3}, \"avisos\": []}\n"},
        {"import refused", importOf(RunMode::Run, RunStatus::Refused, {kDrift}),
         "Sin resultado (--estricto): no se ha escrito nada\nAvisos: 1\nAULAT: fila 4: código cambiado\n",
         "{\"orden\": \"importar\", \"simulacion\": false, \"documento\": \"/d/horario.xml\", \"resultado_escrito\": "
         "false, \"registros\": {\"EMPLEADO\": 1, \"ACTIVIDAD\": 3}, \"avisos\": [\n  {\"tipo\": \"codigo_cambiado\", "
         "\"tabla\": \"AULAT\", \"posicion\": 4, \"mensaje\": \"fila 4: código cambiado\"}\n]}\n"},
        {"import simulation refused", importOf(RunMode::Simulation, RunStatus::Refused, {kDrift}),
         "Simulación: con --estricto no se escribiría el resultado\nAvisos: 1\nAULAT: fila 4: código cambiado\n", ""},
        {"import review without findings", importOf(RunMode::Review, RunStatus::Done, {}),
         "Sin avisos: la importación no hará nada sin decirlo\n",
         "{\"orden\": \"revisar\", \"simulacion\": true, \"documento\": \"/d/horario.xml\", \"registros\": "
         "{\"EMPLEADO\": 1, \"ACTIVIDAD\": 3}, \"avisos\": []}\n"},
        {"import review with findings", importOf(RunMode::Review, RunStatus::Done, {kDrift}),
         "Avisos: 1\nAULAT: fila 4: código cambiado\n", ""},
    };
    for (const Told& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcomeText(c.outcome), c.text);
        if (!c.json.empty()) {
            EXPECT_EQ(outcomeJson(c.outcome), c.json);
        }
    }
}

// The window's details: the changes per table, then the findings, cut after maxFindings.
TEST(RunOutcome, ToldAsTheWindowsDetails)
{
    // With a cap of 200, both findings are shown after the changes line.
    EXPECT_EQ(outcomeDetails(exportWithChanges(), 200),
              "Cambios en PROFT: 1 alta, 0 bajas, 2 cambios\nPROFT: alta de ABREV 'LMS'\nno existe la carpeta \"C:\\ATEMP\"\n");
    // With maxFindings 1, the first finding is kept and the rest are counted in a closing line.
    EXPECT_EQ(outcomeDetails(exportWithChanges(), 1),
              "Cambios en PROFT: 1 alta, 0 bajas, 2 cambios\nPROFT: alta de ABREV 'LMS'\n… y 1 avisos más\n");
    // An import with no changes, findings or comparison has no details at all.
    EXPECT_EQ(outcomeDetails(importOf(RunMode::Run, RunStatus::Done, {}), 200), "");
}

// JSON read back as a script would read it: the whole grammar, nothing tolerated beyond it.
struct Json {
    // The kind defaults to Null, so a default-built Json, like the one returned for a missing key,
    // reads as null.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    std::string text; // a string's value, a number's digits, "true" or "false"
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members; // in their order

    // Member names in document order, with any duplicates kept, so tests can check the writer's
    // key order.
    std::vector<std::string> keys() const
    {
        std::vector<std::string> names;
        for (const auto& member : members)
            names.push_back(member.first);
        return names;
    }
    // Linear search returning the first member with that key. A missing key records a non-fatal
    // failure and returns a static null, so the test goes on and reports the later checks too.
    const Json& operator[](std::string_view key) const
    {
        for (const auto& member : members)
            if (member.first == key)
                return member.second;
        static const Json missing;
        ADD_FAILURE() << "no key " << key;
        return missing;
    }
    // The number's digits through stol, or -1 for any other kind.
    long number() const { return kind == Number ? std::stol(text) : -1; }
};

// Recursive-descent reader over a string_view with one cursor, m_at. The viewed text must outlive
// the reader.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // Succeeds only when one value, followed by optional whitespace, uses up the whole text. "{}
    // {}" is therefore refused.
    std::optional<Json> document()
    {
        std::optional<Json> value = this->value();
        space();
        return value && m_at == m_text.size() ? value : std::nullopt;
    }

private:
    // Skips the four whitespace characters JSON allows between tokens.
    void space()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\t' || m_text[m_at] == '\r'))
            ++m_at;
    }
    // Skips whitespace before matching, so every token may have whitespace in front of it.
    bool take(char c)
    {
        space();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // No whitespace is skipped here, since value() has already done so. substr clamps at the end,
    // so a short tail such as "tru}" compares unequal.
    bool word(std::string_view w)
    {
        if (m_text.substr(m_at, w.size()) != w)
            return false;
        m_at += w.size();
        return true;
    }
    // Reads a quoted string and resolves its escapes. A missing opening quote, a raw control
    // character, an unknown escape or a missing closing quote each give nullopt.
    std::optional<std::string> string()
    {
        if (!take('"'))
            return std::nullopt;
        std::string out;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return out;
            // JSON forbids unescaped characters below 0x20, so "\"a\x01\"" is refused.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character has no escape letter to read.
            if (m_at == m_text.size())
                return std::nullopt;
            const char e = m_text[m_at++];
            // The escape letter's position in plain picks the character at the same position in
            // meant. For example, 'n' is at 5 and gives '\n'.
            const std::string_view plain = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (plain.find(e) != std::string_view::npos) {
                out += meant[plain.find(e)];
            } else if (e == 'u' && m_at + 4 <= m_text.size()) {
                const unsigned long code = std::stoul(std::string(m_text.substr(m_at, 4)), nullptr, 16);
                if (code >= 0x80) // the writer escapes control characters alone
                    return std::nullopt;
                out += static_cast<char>(code);
                m_at += 4;
            } else {
                return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }
    // Chooses what to read by the first non-space character: object, array, string, null, true or
    // false, and otherwise an integer.
    std::optional<Json> value()
    {
        space();
        Json v;
        if (m_at == m_text.size())
            return std::nullopt;
        const char c = m_text[m_at];
        if (c == '{') {
            v.kind = Json::Object;
            ++m_at;
            // An empty object right after '{'.
            if (take('}'))
                return v;
            // Members are appended in document order. After a comma another key must follow, so a
            // trailing comma as in "{\"a\": 1,}" fails at string().
            do {
                std::optional<std::string> key = string();
                if (!key || !take(':'))
                    return std::nullopt;
                std::optional<Json> member = value();
                if (!member)
                    return std::nullopt;
                v.members.emplace_back(std::move(*key), std::move(*member));
            } while (take(','));
            // Without a closing '}', a missing comma such as "{\"a\" 1}" or any other stray token
            // makes the whole value fail.
            return take('}') ? std::optional<Json>(v) : std::nullopt;
        }
        if (c == '[') {
            v.kind = Json::Array;
            ++m_at;
            if (take(']'))
                return v;
            do {
                std::optional<Json> item = value();
                if (!item)
                    return std::nullopt;
                v.items.push_back(std::move(*item));
            } while (take(','));
            return take(']') ? std::optional<Json>(v) : std::nullopt;
        }
        if (c == '"') {
            std::optional<std::string> text = string();
            if (!text)
                return std::nullopt;
            v.kind = Json::String;
            v.text = std::move(*text);
            return v;
        }
        if (word("null"))
            return v;
        if (word("true") || word("false")) {
            v.kind = Json::Bool;
            return v;
        }
        // Integers are all the writer gives.
        const std::size_t start = m_at;
        // An optional minus sign, then digits.
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        // Refused when nothing was read, when only "-" was read, or when a leading 0 has more
        // digits after it. So "01" fails while "0" is accepted.
        if (m_at == start || m_text[m_at - 1] == '-' || (m_text[start] == '0' && m_at - start > 1))
            return std::nullopt;
        v.kind = Json::Number;
        v.text = std::string(m_text.substr(start, m_at - start));
        return v;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// A parse failure is recorded without stopping the test, and a null Json is returned so that later
// key lookups fail visibly instead of crashing.
Json parsed(const std::string& text)
{
    std::optional<Json> json = JsonReader(text).document();
    if (!json) {
        ADD_FAILURE() << "not JSON: " << text;
        return {};
    }
    return *json;
}

TEST(JsonReader, RefusesWhatIsNotJson)
{
    // Each string breaks one rule: trailing comma, missing colon, missing comma, raw control
    // character, unknown escape, leading zero, two documents, and a misspelt literal.
    for (const char* bad : {"{\"a\": 1,}", "{\"a\" 1}", "[1 2]", "\"a\x01\"", "\"\\x\"", "01", "{} {}", "{\"a\": tru}"})
        EXPECT_FALSE(JsonReader(bad).document()) << bad;
    EXPECT_TRUE(JsonReader(" {\"a\": [1, -2, \"\\u0001\\\"\", null, false], \"b\": {}}\n").document());
}

// An import whose result replaces an earlier one, with its timetable's load.
constexpr std::uint32_t kNone = ResultComparison::kNone;

// Only the earlier result's path is set. All totals stay zero and there are no sections, which the
// text tells as "sin cambios".
std::shared_ptr<const ResultComparison> unchanged()
{
    auto c = std::make_shared<ResultComparison>();
    c->earlier = "/d/ResultadoAulixhorario.xml";
    return c;
}

// The first teacher section lost and gained classes, the second is new, and one of the
// earlier result's is gone; its X_EMPLEADO carries what JSON must escape.
std::shared_ptr<const ResultComparison> changedWithNewAndGone()
{
    auto c = std::make_shared<ResultComparison>();
    c->earlier = "/d/\"viejo\".xml";
    c->texts = {"", "1001", "01/09/2020", "1002", "01/09/2021", "10\"0\\3\x01ñ", "01/09/2019"};
    // Each section holds its text numbers, its current index (kNone for the gone one), two flags,
    // then added, removed and moved. The JSON test reads these back as cambiado 2/1/1, nuevo 3/0/0
    // and que_falta 0/2/0.
    c->sections = {{1, 2, 0, false, false, 2, 1, 1}, {3, 4, 1, true, false, 3, 0, 0}, {5, 6, kNone, false, true, 0, 2, 0}};
    c->teachersChanged = 1;
    c->teachersNew = 1;
    c->teachersGone = 1;
    c->added = 5;
    c->removedCount = 3;
    c->moved = 1;
    return c;
}

// Sets the six totals, with as many default sections as the teacher totals add up to, to test the
// line's wording.
std::shared_ptr<const ResultComparison> counts(std::size_t changed, std::size_t isNew, std::size_t gone,
                                               std::size_t added, std::size_t removed, std::size_t moved)
{
    auto c = std::make_shared<ResultComparison>();
    c->sections.resize(changed + isNew + gone);
    c->teachersChanged = changed;
    c->teachersNew = isNew;
    c->teachersGone = gone;
    c->added = added;
    c->removedCount = removed;
    c->moved = moved;
    return c;
}

// Singular and plural forms are checked. The new and gone parts appear only when they are
// non-zero. "0 movidas" is still written once activities are listed.
TEST(RunOutcome, ComparisonToldInOneLine)
{
    const struct {
        const char* name;
        std::shared_ptr<const ResultComparison> comparison;
        const char* line;
    } cases[] = {
        {"unchanged", unchanged(), "Desde el resultado anterior: sin cambios\n"},
        {"changes with new and gone teachers", changedWithNewAndGone(),
         "Desde el resultado anterior: 1 profesor cambia de horario: 5 actividades nuevas, 3 quitadas, 1 movida, "
         "1 profesor nuevo, 1 que falta\n"},
        {"plurals", counts(4, 2, 3, 6, 5, 3),
         "Desde el resultado anterior: 4 profesores cambian de horario: 6 actividades nuevas, 5 quitadas, 3 movidas, "
         "2 profesores nuevos, 3 que faltan\n"},
        {"one of each", counts(1, 0, 0, 1, 1, 0),
         "Desde el resultado anterior: 1 profesor cambia de horario: 1 actividad nueva, 1 quitada, 0 movidas\n"},
        {"teachers gone alone", counts(0, 0, 2, 0, 0, 0), "Desde el resultado anterior: 2 profesores que faltan\n"},
        {"a new teacher without classes", counts(0, 1, 0, 0, 0, 0), "Desde el resultado anterior: 1 profesor nuevo\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comparisonText(*c.comparison), c.line);
        // The run's text ends with it; the window's details give it before the findings.
        RunOutcome outcome = importOf(RunMode::Run, RunStatus::Done, {kDrift});
        outcome.comparison = c.comparison;
        EXPECT_EQ(outcomeText(outcome),
                  std::string("Proceso finalizado\nDocumento de resultado: /d/ResultadoAulixhorario.xml\n"
                              "Secciones de profesor: 1\nEntradas de actividad: 3\nAvisos: 1\n"
                              "AULAT: fila 4: código cambiado\n")
                      + c.line);
        // The details give the comparison line before the findings.
        EXPECT_EQ(outcomeDetails(outcome, 200), std::string(c.line) + "AULAT: fila 4: código cambiado\n");
        // In review with no findings, the comparison line follows the no-findings message.
        outcome.mode = RunMode::Review;
        outcome.findings.clear();
        EXPECT_EQ(outcomeText(outcome), std::string("Sin avisos: la importación no hará nada sin decirlo\n") + c.line);
    }
}

// Two teachers, the second with a quote in its code to test escaping. Per teacher, the load holds
// classes, gaps and classes per day.
std::shared_ptr<const Timetable> withLoad()
{
    auto t = std::make_shared<Timetable>();
    t->teachers = {{"ABC", "Ana", 0, 0}, {"D\"E", "Dani", 1, 0}};
    t->days = {"1", "2", "3"};
    // Ana: 2 classes on Monday with a gap between them, 1 on Tuesday; Dani none.
    t->load = {{3, 1, {2, 1, 0}}, {0, 0, {0, 0, 0}}};
    return t;
}

// Load and comparison keys come after the five keys every run has, and only when present. A
// timetable without load adds no "carga".
TEST(RunOutcome, LoadAndComparisonInJsonAfterTheKeysEveryRunHas)
{
    const struct {
        const char* name;
        std::shared_ptr<const Timetable> timetable;
        std::shared_ptr<const ResultComparison> comparison;
        std::vector<std::string> keys;
    } cases[] = {
        {"neither", nullptr, nullptr, {"orden", "simulacion", "documento", "registros", "avisos"}},
        {"a timetable without load", std::make_shared<Timetable>(), nullptr,
         {"orden", "simulacion", "documento", "registros", "avisos"}},
        {"load", withLoad(), nullptr, {"orden", "simulacion", "documento", "registros", "avisos", "carga"}},
        {"unchanged", nullptr, unchanged(), {"orden", "simulacion", "documento", "registros", "avisos", "comparacion"}},
        {"both", withLoad(), changedWithNewAndGone(),
         {"orden", "simulacion", "documento", "registros", "avisos", "carga", "comparacion"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is checked with and without a finding, so a non-empty "avisos" array does not
        // change the key order.
        for (const bool findings : {false, true}) {
            RunOutcome outcome = importOf(RunMode::Simulation, RunStatus::Done, findings ? std::vector{kDrift} : std::vector<Finding>{});
            outcome.timetable = c.timetable;
            outcome.comparison = c.comparison;
            const std::string text = outcomeJson(outcome);
            EXPECT_TRUE(text.ends_with("}\n"));
            const Json json = parsed(text);
            EXPECT_EQ(json.keys(), c.keys);
            EXPECT_EQ(json["avisos"].items.size(), findings ? 1u : 0u);
            // Without load or comparison, the bytes scripts have always read.
            if (c.keys.size() == 5 && !findings) {
                EXPECT_EQ(text, "{\"orden\": \"importar\", \"simulacion\": true, \"documento\": \"/d/horario.xml\", "
                                "\"registros\": {\"EMPLEADO\": 1, \"ACTIVIDAD\": 3}, \"avisos\": []}\n");
            }
        }
    }
}

// Load entries follow teacher order. "seccion" is EMPLEADO_ followed by the index plus one, and
// the keys of "por_dia" are the day texts.
TEST(RunOutcome, LoadInJsonPerTeacherSection)
{
    RunOutcome outcome = importOf(RunMode::Run, RunStatus::Done, {});
    outcome.timetable = withLoad();
    const Json load = parsed(outcomeJson(outcome))["carga"];
    ASSERT_EQ(load.items.size(), 2u);
    const Json& ana = load.items[0];
    EXPECT_EQ(ana.keys(), (std::vector<std::string>{"seccion", "profesor", "clases", "por_dia", "huecos"}));
    EXPECT_EQ(ana["seccion"].text, "EMPLEADO_1");
    EXPECT_EQ(ana["profesor"].text, "ABC");
    EXPECT_EQ(ana["clases"].number(), 3);
    EXPECT_EQ(ana["por_dia"].keys(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(ana["por_dia"]["1"].number(), 2);
    EXPECT_EQ(ana["por_dia"]["2"].number(), 1);
    EXPECT_EQ(ana["huecos"].number(), 1);
    EXPECT_EQ(load.items[1]["seccion"].text, "EMPLEADO_2");
    EXPECT_EQ(load.items[1]["profesor"].text, "D\"E");
    EXPECT_EQ(load.items[1]["clases"].number(), 0);
}

TEST(RunOutcome, ComparisonInJsonPerTeacherSection)
{
    RunOutcome outcome = importOf(RunMode::Run, RunStatus::Done, {});
    outcome.comparison = unchanged();
    // An unchanged comparison still writes every total as 0 and an empty "profesores" array.
    const Json same = parsed(outcomeJson(outcome))["comparacion"];
    EXPECT_EQ(same["anterior"].text, "/d/ResultadoAulixhorario.xml");
    for (const char* total : {"profesores_cambiados", "profesores_nuevos", "profesores_que_faltan",
                              "actividades_nuevas", "actividades_quitadas", "actividades_movidas"})
        EXPECT_EQ(same[total].number(), 0) << total;
    EXPECT_EQ(same["profesores"].kind, Json::Array);
    EXPECT_TRUE(same["profesores"].items.empty());

    outcome.comparison = changedWithNewAndGone();
    const Json changed = parsed(outcomeJson(outcome))["comparacion"];
    // The totals come first in a fixed order, then the per-section array.
    EXPECT_EQ(changed.keys(), (std::vector<std::string>{"anterior", "profesores_cambiados", "profesores_nuevos",
                                                        "profesores_que_faltan", "actividades_nuevas",
                                                        "actividades_quitadas", "actividades_movidas", "profesores"}));
    EXPECT_EQ(changed["anterior"].text, "/d/\"viejo\".xml");
    EXPECT_EQ(changed["profesores_cambiados"].number(), 1);
    EXPECT_EQ(changed["profesores_nuevos"].number(), 1);
    EXPECT_EQ(changed["profesores_que_faltan"].number(), 1);
    EXPECT_EQ(changed["actividades_nuevas"].number(), 5);
    EXPECT_EQ(changed["actividades_quitadas"].number(), 3);
    EXPECT_EQ(changed["actividades_movidas"].number(), 1);
    const std::vector<Json>& teachers = changed["profesores"].items;
    ASSERT_EQ(teachers.size(), 3u);
    // One row per section of changedWithNewAndGone. The gone one has a null "seccion", because its
    // current index is kNone.
    const struct {
        const char *employee, *takingOffice;
        std::optional<std::string> section;
        const char* state;
        long added, removed, moved;
    } expected[] = {
        {"1001", "01/09/2020", "EMPLEADO_1", "cambiado", 2, 1, 1},
        {"1002", "01/09/2021", "EMPLEADO_2", "nuevo", 3, 0, 0},
        {"10\"0\\3\x01ñ", "01/09/2019", std::nullopt, "que_falta", 0, 2, 0},
    };
    for (std::size_t i = 0; i < teachers.size(); ++i) {
        SCOPED_TRACE(i);
        const Json& t = teachers[i];
        EXPECT_EQ(t.keys(), (std::vector<std::string>{"x_empleado", "f_tomapos", "seccion", "estado", "nuevas",
                                                      "quitadas", "movidas"}));
        EXPECT_EQ(t["x_empleado"].text, expected[i].employee);
        EXPECT_EQ(t["f_tomapos"].text, expected[i].takingOffice);
        // A gone teacher has no current section, so "seccion" must be null rather than a string.
        if (expected[i].section)
            EXPECT_EQ(t["seccion"].text, *expected[i].section);
        else
            EXPECT_EQ(t["seccion"].kind, Json::Null);
        EXPECT_EQ(t["estado"].text, expected[i].state);
        EXPECT_EQ(t["nuevas"].number(), expected[i].added);
        EXPECT_EQ(t["quitadas"].number(), expected[i].removed);
        EXPECT_EQ(t["movidas"].number(), expected[i].moved);
    }
}

} // namespace
