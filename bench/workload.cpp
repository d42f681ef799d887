// SPDX-License-Identifier: MIT
// Purpose: seeded generator of service documents and SOLUC tables for the benchmarks, from one school to a zone of hundreds.
#include "bench/workload.h"

#include "text/codepage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <unistd.h>

namespace enlazio::bench {
namespace {

// splitmix64: the same numbers on every platform and standard library, unlike the
// distributions of <random>.
class Random {
public:
    // Each (seed, school, stream) triple starts its own sequence. School and stream are each
    // shifted by one before being multiplied into the seed, so index 0 still changes the state.
    Random(std::uint64_t seed, std::size_t school, std::uint64_t stream)
        : m_state(seed ^ (0x9E3779B97F4A7C15ull * (school + 1)) ^ (0xD1B54A32D192ED03ull * (stream + 1)))
    {
    }
    // Advances the state by a fixed step and scrambles a copy of it with shifts and multiplies.
    // The draws therefore follow from the seed alone.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Reduces one draw to 0..n-1 by remainder; n must be above zero.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // True when a draw in 0..999 falls below chance: perMille(4) holds about 4 times in 1000,
    // perMille(850) about 85 times in 100.
    bool perMille(unsigned chance) { return below(1000) < chance; }
    // Uniform choice from a fixed array, using one draw per call.
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items)
    {
        return items[below(N)];
    }

private:
    std::uint64_t m_state;
};

// One stream per purpose, so the draws taken for one kind of data never shift another's. Teacher t
// uses stream kTeacherStream + t, which is why that enumerator comes last.
enum Stream : std::uint64_t { kCatalogueStream, kAssignmentStream, kSolucStream, kSchoolStream, kTeacherStream };

// First names drawn for each teacher. Several are compound or start with an accented capital,
// which initialOf folds.
constexpr std::array<std::string_view, 72> kFirstNames = {
    "María José", "Jesús", "Begoña", "Ángel", "Iñaki", "Lucía", "José Ramón", "Inés", "Raúl", "Nuria", "Óscar",
    "Concepción", "Sofía", "Andrés", "Mónica", "Tomás", "Elena", "Fermín", "Pilar", "Víctor", "Marta", "Joaquín",
    "Rocío", "Cristóbal", "Ainhoa", "Emilio", "Noemí", "Rubén", "Maite", "Ramón", "Patricia", "Ana Belén", "Íñigo",
    "Asunción", "Remedios", "Álvaro", "Adrián", "Nerea", "Gonzalo", "Milagros", "Sebastián", "Luis Miguel",
    "Encarnación", "Macarena", "Agustín", "Fátima", "Beatriz", "Julián", "Amparo", "Nicolás", "Mercedes", "Jorge",
    "Yolanda", "Francisco Javier", "Carmen", "Teresa", "Miguel Ángel", "Rosario", "Dolores", "Salvador", "Eugenia",
    "Martín", "Gemma", "Ignacio", "Candela", "Hugo", "Lidia", "Efrén", "Zoë", "Jaume", "Núria", "Xosé",
};

// Surnames include a particle ("de la Peña"), an apostrophe ("O'Neill") and letters outside
// ISO-8859-1, which Output::text writes as numeric references in an ISO-8859-1 document.
constexpr std::array<std::string_view, 112> kSurnames = {
    "Álvarez", "Muñoz", "Benítez", "Ruiz", "Castaño", "Pérez", "Díaz", "Núñez", "Echevarría", "Gómez", "Fernández",
    "Sánchez", "García", "Martín", "de la Peña", "Hernández", "Ortiz", "Ibáñez", "Soler", "Jiménez", "Carreño",
    "López", "Morán", "Martínez", "Peñalver", "Navarro", "Gutiérrez", "Ortega", "Vázquez", "Galán", "Quintana",
    "Ríos", "Ramírez", "Acuña", "Sáez", "Montaño", "Torres", "Albéniz", "Ureña", "Blázquez", "Vidal", "Cañete",
    "Zamora", "Ledesma", "Aguilar", "Domínguez", "Bermúdez", "Calvo", "Cortés", "Villalón", "Delgado", "Ayuso",
    "Fuentes", "Ordóñez", "Gil", "Estévez", "Herrero", "Lázaro", "O'Neill", "Agüero", "Peña", "Muñiz", "Iglesias",
    "Romero", "Moreno", "Rubio", "Molina", "Serrano", "Marín", "Suárez", "Castro", "Garrido", "Cabrera", "Medina",
    "Campos", "Vega", "León", "Prieto", "Méndez", "Carrasco", "Santana", "Nieto", "Pascual", "Herrera", "Montero",
    "Lorenzo", "Santiago", "Rodríguez", "González", "Gallego", "Caballero", "Mora", "Vicente", "Arias", "Carmona",
    "Crespo", "Román", "Pastor", "Sáenz de Buruaga", "Zubizarreta", "Güemes", "Alarcón", "Ñíguez", "Dvořák",
    "Œhlenschläger", "Nguyễn", "Benjelloun", "Ferrándiz", "Valcárcel", "Sotomayor", "Cuesta", "Barrios",
};

// A subject or module as a catalogue lists it. The stem feeds subjectCode and subjectId, and
// decides the REL and TUT cases.
struct CatalogueEntry {
    // The stem is three letters: subjectCode keeps it whole for ESO keys and cuts it to two
    // letters for every other key.
    std::string_view stem, name;
    int sessions;          // weekly
    std::string_view room; // special room code, "" for the group's own
};

// Subjects of secondary and upper secondary school, and of the adult courses.
constexpr std::array<CatalogueEntry, 44> kGeneralSubjects = {{
    {"LEN", "Lengua Castellana y Literatura", 4, ""},
    {"MAT", "Matemáticas", 4, ""},
    {"ING", "Inglés", 4, "IDI"},
    {"GEH", "Geografía e Historia", 3, ""},
    {"BYG", "Biología y Geología", 3, "LBG"},
    {"FYQ", "Física y Química", 3, "LFQ"},
    {"EFI", "Educación Física", 2, "GIM"},
    {"TUT", "Tutoría", 1, ""},
    {"REL", "Religión Católica", 1, ""},
    {"VAL", "Atención Educativa", 1, ""},
    {"MUS", "Música", 2, "MUS"},
    {"PLA", "Educación Plástica, Visual y Audiovisual", 2, "PLA"},
    {"TEC", "Tecnología y Digitalización", 2, "TEC"},
    {"FRA", "Francés (Segunda Lengua Extranjera)", 2, ""},
    {"ALE", "Alemán (Segunda Lengua Extranjera)", 2, ""},
    {"CCL", "Cultura Clásica", 2, ""},
    {"CRO", "Computación y Robótica", 2, "INF"},
    {"ORA", "Oratoria y Debate", 1, ""},
    {"ECV", "Educación en Valores Cívicos y Éticos", 1, ""},
    {"LAT", "Latín", 3, ""},
    {"DIG", "Digitalización", 2, "INF"},
    {"EMP", "Emprendimiento, Sostenibilidad y Consumo Responsable", 2, ""},
    {"EXP", "Expresión Artística", 2, "PLA"},
    {"FIL", "Filosofía", 3, ""},
    {"HES", "Historia de España", 3, ""},
    {"HFI", "Historia de la Filosofía", 3, ""},
    {"MCS", "Matemáticas Aplicadas a las Ciencias Sociales", 4, ""},
    {"ECO", "Economía", 4, ""},
    {"HMC", "Historia del Mundo Contemporáneo", 4, ""},
    {"GRI", "Griego", 4, ""},
    {"DTE", "Dibujo Técnico", 4, "PLA"},
    {"BGA", "Biología, Geología y Ciencias Ambientales", 4, "LBG"},
    {"TIN", "Tecnología e Ingeniería", 4, "TEC"},
    {"FIS", "Física", 4, "LFQ"},
    {"QUI", "Química", 4, "LFQ"},
    {"BIO", "Biología", 4, "LBG"},
    {"GEO", "Geografía", 4, ""},
    {"HAR", "Historia del Arte", 4, ""},
    {"ANA", "Anatomía Aplicada", 2, "LBG"},
    {"TIC", "Tecnologías de la Información y la Comunicación", 2, "INF"},
    {"PSI", "Psicología", 2, ""},
    {"FOT", "Fotografía y Técnicas Audiovisuales «Luz y Sombra»", 2, "PLA"},
    {"LIT", "Literatura Universal", 4, ""},
    {"ACM", "Ámbito Científico y Matemático", 4, ""},
}};

// Modules of the vocational courses.
constexpr std::array<CatalogueEntry, 36> kVocationalModules = {{
    {"MME", "Montaje y Mantenimiento de Equipos", 4, "TAL"},
    {"SOM", "Sistemas Operativos Monopuesto", 3, "INF"},
    {"AOF", "Aplicaciones Ofimáticas", 4, "INF"},
    {"RLO", "Redes Locales", 4, "IN2"},
    {"SEG", "Seguridad Informática", 3, "IN2"},
    {"SER", "Servicios en Red", 4, "IN2"},
    {"AWE", "Aplicaciones Web", 2, "INF"},
    {"FOL", "Formación y Orientación Laboral", 2, ""},
    {"EIE", "Empresa e Iniciativa Emprendedora", 2, ""},
    {"ITE", "Inglés Técnico", 2, "IDI"},
    {"PRO", "Programación", 4, "INF"},
    {"BDA", "Bases de Datos", 3, "INF"},
    {"LMA", "Lenguajes de Marcas y Sistemas de Gestión de Información", 2, "INF"},
    {"EDE", "Entornos de Desarrollo", 2, "INF"},
    {"DWC", "Desarrollo Web en Entorno Cliente", 4, "IN2"},
    {"DWS", "Desarrollo Web en Entorno Servidor", 4, "IN2"},
    {"DAW", "Despliegue de Aplicaciones Web", 2, "IN2"},
    {"DIW", "Diseño de Interfaces Web", 3, "IN2"},
    {"TII", "Tratamiento Informático de la Información", 4, "INF"},
    {"OAC", "Operaciones Administrativas de Compraventa", 2, ""},
    {"TCO", "Técnica Contable", 2, ""},
    {"CEA", "Comunicación Empresarial y Atención al Cliente", 2, ""},
    {"EAU", "Empresa en el Aula", 3, ""},
    {"TDC", "Tratamiento de la Documentación Contable", 2, ""},
    {"OGT", "Operaciones Auxiliares de Gestión de Tesorería", 2, ""},
    {"HMH", "Higiene del Medio Hospitalario y Limpieza de Material", 3, "LAB"},
    {"TBE", "Técnicas Básicas de Enfermería", 4, "LAB"},
    {"PSA", "Promoción de la Salud y Apoyo Psicológico al Paciente", 2, ""},
    {"RET", "Relaciones en el Equipo de Trabajo", 1, ""},
    {"MOT", "Motores", 4, "TA2"},
    {"SES", "Sistemas Eléctricos y de Seguridad y Confortabilidad", 4, "TA2"},
    {"CFL", "Circuitos de Fluidos, Suspensión y Dirección", 3, "TA2"},
    {"STF", "Sistemas de Transmisión y Frenado", 3, "TA2"},
    {"ELE", "Electrónica Aplicada", 3, "TAL"},
    {"PIN", "Proyecto Intermodular", 2, ""},
    {"ITG", "Itinerario Personal para la Empleabilidad", 2, ""},
}};

// A special room; its code is what CatalogueEntry::room names and what roomByCode looks up.
struct Room0 {
    std::string_view code, name, building;
};
// Appended after the 45 ordinary rooms. The last entry has an empty code, so the document and
// SOLUC refer to it by its generated id.
constexpr std::array<Room0, 15> kSpecialRooms = {{
    {"LBG", "Laboratorio de Biología y Geología", "B"},
    {"LFQ", "Laboratorio de Física y Química", "B"},
    {"TEC", "Taller de Tecnología", "A"},
    {"INF", "Aula de Informática", "A"},
    {"IN2", "Aula de Informática 2 (Ciclos)", "C"},
    {"MUS", "Aula de Música", "A"},
    {"PLA", "Aula de Plástica", "A"},
    {"IDI", "Aula de Audiovisuales & Idiomas", "A"},
    {"GIM", "Gimnasio", "P"},
    {"PIS", "Pista polideportiva", "P"},
    {"TAL", "Taller de Electrónica", "C"},
    {"TA2", "Taller de Automoción", "C"},
    {"LAB", "Laboratorio de Enfermería", "C"},
    {"BIB", "Biblioteca «Miguel Delibes»", "A"},
    {"", "Salón de actos", "A"}, // the service gives it no code
}};

// The school's groups: (code, shift, level, course, letter, catalogue key).
struct GroupPlan {
    // The key selects the catalogue through catalogueOf, subjectCode and levelName. Shift, level,
    // course and letter are copied to the Group and written in both GRUPOS and ASIGNATURAS.
    std::string_view code, shift, level, course, letter, key;
};
// Sixty groups per school. Indices 0–23 are ESO, 24–25 diversification, 26–33 and 56–59 upper
// secondary, 34–49 vocational and 50–55 adult. Index g fixes both the group's id and, through g %
// 45, its home room.
constexpr std::array<GroupPlan, 60> kGroups = {{
    {"1ESA", "M", "ESO", "1º", "A", "ESO1"}, {"1ESB", "M", "ESO", "1º", "B", "ESO1"},
    {"1ESC", "M", "ESO", "1º", "C", "ESO1"}, {"1ESD", "M", "ESO", "1º", "D", "ESO1"},
    {"1ESE", "M", "ESO", "1º", "E", "ESO1"}, {"1ESF", "M", "ESO", "1º", "F", "ESO1"},
    {"2ESA", "M", "ESO", "2º", "A", "ESO2"}, {"2ESB", "M", "ESO", "2º", "B", "ESO2"},
    {"2ESC", "M", "ESO", "2º", "C", "ESO2"}, {"2ESD", "M", "ESO", "2º", "D", "ESO2"},
    {"2ESE", "M", "ESO", "2º", "E", "ESO2"}, {"2ESF", "M", "ESO", "2º", "F", "ESO2"},
    {"3ESA", "M", "ESO", "3º", "A", "ESO3"}, {"3ESB", "M", "ESO", "3º", "B", "ESO3"},
    {"3ESC", "M", "ESO", "3º", "C", "ESO3"}, {"3ESD", "M", "ESO", "3º", "D", "ESO3"},
    {"3ESE", "M", "ESO", "3º", "E", "ESO3"}, {"3ESF", "M", "ESO", "3º", "F", "ESO3"},
    {"4ESA", "M", "ESO", "4º", "A", "ESO4"}, {"4ESB", "M", "ESO", "4º", "B", "ESO4"},
    {"4ESC", "M", "ESO", "4º", "C", "ESO4"}, {"4ESD", "M", "ESO", "4º", "D", "ESO4"},
    {"4ESE", "M", "ESO", "4º", "E", "ESO4"}, {"4ESF", "M", "ESO", "4º", "F", "ESO4"},
    // Curricular diversification: the service sends these without a level.
    {"3PDC", "M", "", "3º", "D", "PDC3"}, {"4PDC", "M", "", "4º", "D", "PDC4"},
    {"1BCA", "M", "BACH", "1º", "A", "BC1"}, {"1BCB", "M", "BACH", "1º", "B", "BC1"},
    {"1BHA", "M", "BACH", "1º", "C", "BH1"}, {"1BHB", "M", "BACH", "1º", "D", "BH1"},
    {"2BCA", "M", "BACH", "2º", "A", "BC2"}, {"2BCB", "M", "BACH", "2º", "B", "BC2"},
    {"2BHA", "M", "BACH", "2º", "C", "BH2"}, {"2BHB", "M", "BACH", "2º", "D", "BH2"},
    {"1SMR", "M", "CFGM", "1º", "A", "SMR1"}, {"2SMR", "M", "CFGM", "2º", "A", "SMR2"},
    {"1GAD", "M", "CFGM", "1º", "B", "GAD1"}, {"2GAD", "M", "CFGM", "2º", "B", "GAD2"},
    {"1EMV", "M", "CFGM", "1º", "C", "EMV1"}, {"2EMV", "M", "CFGM", "2º", "C", "EMV2"},
    {"1CAE", "M", "CFGM", "1º", "D", "CAE1"}, {"2CAE", "M", "CFGM", "2º", "D", "CAE2"},
    {"1DAW", "T", "CFGS", "1º", "A", "DAW1"}, {"2DAW", "T", "CFGS", "2º", "A", "DAW2"},
    {"1ASI", "T", "CFGS", "1º", "B", "ASI1"}, {"2ASI", "T", "CFGS", "2º", "B", "ASI2"},
    {"1AFI", "T", "CFGS", "1º", "C", "AFI1"}, {"2AFI", "T", "CFGS", "2º", "C", "AFI2"},
    {"1IEA", "T", "CFGS", "1º", "D", "IEA1"}, {"2IEA", "T", "CFGS", "2º", "D", "IEA2"},
    {"1EPA", "N", "ESPA", "1º", "A", "EPA1"}, {"1EPB", "N", "ESPA", "1º", "B", "EPA1"},
    {"1EPC", "N", "ESPA", "1º", "C", "EPA1"}, {"2EPA", "N", "ESPA", "2º", "A", "EPA2"},
    {"2EPB", "N", "ESPA", "2º", "B", "EPA2"}, {"2EPC", "N", "ESPA", "2º", "C", "EPA2"},
    {"1BNA", "N", "BACH", "1º", "E", "BC1"},  {"1BNB", "N", "BACH", "1º", "F", "BH1"},
    {"2BNA", "N", "BACH", "2º", "E", "BC2"},  {"2BNB", "N", "BACH", "2º", "F", "BH2"},
}};

constexpr std::size_t kSubjectsPerGroup = 20; // and 5 split sessions: 25 assignments a group
// The split sessions per group: the school's assignment count shared equally among the 60 groups,
// less each group's 20 catalogue subjects. With the 25 per group of the comment above, that is 5.
constexpr std::size_t kSplitsPerGroup = kAssignmentsPerSchool / kGroups.size() - kSubjectsPerGroup;
// One letter per day; a slot's name joins the letter and the one-based hour, as in "L1".
constexpr std::string_view kDays = "LMXJV";
// Five days by seven hours gives the 35-slot cycle that writeSoluc places each teacher's sessions
// on.
constexpr int kHoursPerDay = 7;
// Start and end of each hour, indexed 0–6; Zone::school copies them into every school's slots.
constexpr std::array<std::array<std::string_view, 2>, kHoursPerDay> kHours = {{
    {"08:30", "09:25"}, {"09:25", "10:20"}, {"10:20", "11:15"}, {"11:45", "12:40"},
    {"12:40", "13:35"}, {"13:35", "14:30"}, {"16:00", "16:55"},
}};

// The catalogue keys in a fixed order, so that subject identifiers are the same in
// every school, as in the service's regional catalogue.
std::size_t keyNumber(std::string_view key)
{
    // A key's position in this list is its number. subjectId multiplies it by 50, so reordering
    // the list changes every subject identifier.
    static constexpr std::array<std::string_view, 26> kKeys = {
        "ESO1", "ESO2", "ESO3", "ESO4", "PDC3", "PDC4", "BC1",  "BH1",  "BC2",  "BH2",  "SMR1", "SMR2", "GAD1",
        "GAD2", "EMV1", "EMV2", "CAE1", "CAE2", "DAW1", "DAW2", "ASI1", "ASI2", "AFI1", "AFI2", "IEA1", "IEA2"};
    // Linear scan; vocational calls it twice per call.
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (kKeys[i] == key)
            return i;
    // Keys outside the list get the next two numbers: EPA1 gets 26 and any other key (EPA2 in
    // kGroups) gets 27. Both fall outside the vocational range.
    return kKeys.size() + (key == "EPA1" ? 0 : 1);
}

// Only keys numbered 10 to 25 (SMR1 through IEA2) take modules; every other key, the adult ones
// included, takes general subjects.
bool vocational(std::string_view key)
{
    return keyNumber(key) >= 10 && keyNumber(key) < 26;
}

// The subjects a catalogue key teaches: its first entries always (the core), then a
// fixed choice of the rest. The same in every school.
std::vector<std::size_t> catalogueOf(std::string_view key, std::uint64_t seed)
{
    // The pool holds 36 modules or 44 subjects, both above 20, so the filling loop below always
    // ends.
    const std::size_t poolSize = vocational(key) ? kVocationalModules.size() : kGeneralSubjects.size();
    // The first 4 modules or the first 8 subjects are always chosen; for general keys those are
    // LEN through TUT.
    const std::size_t core = vocational(key) ? 4 : 8;
    // The key's number, offset by 100000, takes the place of the school index. The choice
    // therefore depends on the seed and key alone and is the same in every school and every call.
    Random random(seed, 100000 + keyNumber(key), kCatalogueStream);
    std::vector<std::size_t> chosen;
    std::vector<bool> taken(poolSize, false);
    for (std::size_t i = 0; i < core; ++i) {
        chosen.push_back(i);
        taken[i] = true;
    }
    // Draws indices until 20 distinct ones are held. Repeats are skipped, so the number of draws
    // varies, but the seed fixes the outcome.
    while (chosen.size() < kSubjectsPerGroup) {
        const std::size_t i = random.below(poolSize);
        if (!taken[i]) {
            taken[i] = true;
            chosen.push_back(i);
        }
    }
    // Returns 20 pool indices, core first, then the rest in draw order. Zone::school uses this
    // order for both the subject list and each group's assignments.
    return chosen;
}

// index is a position in the pool catalogueOf chose from, so it is only valid together with the
// key it was chosen for.
const CatalogueEntry& entryOf(std::string_view key, std::size_t index)
{
    return vocational(key) ? kVocationalModules[index] : kGeneralSubjects[index];
}

// The key's last character, e.g. "ESO3" gives "3" and "DAW1" gives "1".
std::string courseDigit(std::string_view key)
{
    return std::string(1, key.back());
}

// Codes as the schools make them: three letters and the course in secondary school,
// two letters, the course and a letter for the level elsewhere; four characters at most,
// so that different subjects of different levels now and then share a code.
std::string subjectCode(std::string_view key, std::string_view stem)
{
    // Examples: ESO3 with MAT gives "MAT3", PDC3 with LEN "LE3D", BH1 with FIL "FI1B", EPA2 with
    // LEN "LE2E", DAW1 with PRO "PR1D". BC and BH keys both append B, so BC1 and BH1 both code LEN
    // as "LE1B".
    const std::string digit = courseDigit(key);
    if (key.starts_with("ESO"))
        return std::string(stem) + digit;
    if (key.starts_with("PDC"))
        return std::string(stem.substr(0, 2)) + digit + "D";
    if (key.starts_with("BC") || key.starts_with("BH"))
        return std::string(stem.substr(0, 2)) + digit + "B";
    if (key.starts_with("EPA"))
        return std::string(stem.substr(0, 2)) + digit + "E";
    return std::string(stem.substr(0, 2)) + digit + key.front();
}

// The id depends on the key, the pool index and the stem only, so a subject has the same id in
// every school of every zone.
std::string subjectId(std::string_view key, std::size_t index, std::string_view stem)
{
    char buf[16];
    // Serial = key number × 50 + pool index: ESO2 (1) with index 1 gives 51 and "G40051". Under
    // ESO1, REL (index 8) gives "R00708" and TUT (index 7) gives "T00907".
    const unsigned serial = static_cast<unsigned>(keyNumber(key) * 50 + index);
    // Religion and tutoring come from other catalogues and carry no G identifier.
    if (stem == "REL")
        std::snprintf(buf, sizeof buf, "R%05u", 700 + serial);
    else if (stem == "TUT")
        std::snprintf(buf, sizeof buf, "T%05u", 900 + serial);
    else
        std::snprintf(buf, sizeof buf, "G%05u", 40000 + serial);
    return buf;
}

// Level text for subject names. Vocational keys fall through to "Ciclo" plus the key without its
// course digit: "DAW1" gives "Ciclo DAW".
std::string levelName(std::string_view key)
{
    if (key.starts_with("ESO"))
        return "ESO";
    if (key.starts_with("PDC"))
        return "ESO, diversificación";
    if (key.starts_with("EPA"))
        return "ESPA";
    if (key.starts_with("B"))
        return key.starts_with("BC") ? "Bachillerato de Ciencias" : "Bachillerato de Humanidades";
    return "Ciclo " + std::string(key.substr(0, key.size() - 1));
}

// The first letter of a UTF-8 text, without its accent, in capitals; "Ñ" stays.
std::string initialOf(std::string_view word)
{
    // Two-byte UTF-8 accented letters, capital and small, folded to a plain capital; "Œ" folds to
    // O.
    static constexpr std::array<std::pair<std::string_view, char>, 12> kFold = {{
        {"Á", 'A'}, {"É", 'E'}, {"Í", 'I'}, {"Ó", 'O'}, {"Ú", 'U'}, {"á", 'A'},
        {"é", 'E'}, {"í", 'I'}, {"ó", 'O'}, {"ú", 'U'}, {"Œ", 'O'}, {"Ü", 'U'},
    }};
    // Ñ is kept whole as a two-byte string, so a code can be longer in bytes than in characters.
    if (word.starts_with("Ñ") || word.starts_with("ñ"))
        return "Ñ";
    for (const auto& [accented, plain] : kFold)
        if (word.starts_with(accented))
            return std::string(1, plain);
    // Any other first byte is taken as is; an empty word gives 'X'.
    char c = word.empty() ? 'X' : word.front();
    // Small ASCII letters are made capital by subtracting 32.
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
    return std::string(1, c);
}

// Only surnames that start with "de " are cut to their last word; "Sáenz de Buruaga" keeps S.
std::string_view surnameWord(std::string_view surname)
{
    // "de la Peña" files under Peña.
    const std::size_t space = surname.rfind(' ');
    return surname.starts_with("de ") && space != std::string_view::npos ? surname.substr(space + 1) : surname;
}

struct TeacherName {
    std::string_view first, surname1, surname2;
};

// Usually the initials of the first name, first surname and second surname: Lucía, de la Peña,
// Ñíguez give "LPÑ", three characters in four bytes.
std::string initialsOf(const TeacherName& name)
{
    std::string_view s1 = surnameWord(name.surname1);
    // O'Neill keeps its apostrophe: codes such as "PO'B" reach the SOLUC filter quoted.
    if (s1.starts_with("O'"))
        return initialOf(name.first) + "O'" + initialOf(surnameWord(name.surname2));
    return initialOf(name.first) + initialOf(s1) + initialOf(surnameWord(name.surname2));
}

// Counts code points by counting bytes that are not UTF-8 continuation bytes (10xxxxxx): "LPÑ"
// counts 3 and "AO'R" counts 4.
std::size_t utf8Length(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Teacher t of a school, from its own stream; the code is the zone's to give.
struct TeacherDraw {
    // The drawn name parts, kept apart for initialsOf; teacher.name is their joined form.
    TeacherName name;
    bool shared = false; // also works in the previous school: the same person there
    Teacher teacher;
};

// Every field comes from this school's stream kTeacherStream + t, so one teacher's draw never
// depends on another's. The draws run in a fixed order (names, shared, id, day, month, year,
// padding); reordering them changes every teacher.
TeacherDraw drawTeacher(std::uint64_t seed, std::size_t school, std::size_t t)
{
    Random random(seed, school, kTeacherStream + t);
    TeacherDraw draw;
    draw.name = {random.pick(kFirstNames), random.pick(kSurnames), random.pick(kSurnames)};
    // School 0 never shares, which is what ends originOf's walk back.
    draw.shared = school > 0 && random.perMille(4);
    char buf[32];
    // Id = 3000000 + school × 1000 + t × 3 + 0..2, zero-padded to seven digits: school 2, teacher
    // 5 gives 3002015 to 3002017.
    std::snprintf(buf, sizeof buf, "%07zu", 3000000 + school * 1000 + t * 3 + random.below(3));
    draw.teacher.id = buf;
    // 85 in 100 dates fall on day 1 and, in a separate draw, 85 in 100 in month 9. The rest spread
    // over days 1–28 and months 1–12, with years from 1990 to 2024.
    const int day = random.perMille(850) ? 1 : 1 + static_cast<int>(random.below(28));
    const int month = random.perMille(850) ? 9 : 1 + static_cast<int>(random.below(12));
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, 1990 + static_cast<int>(random.below(35)));
    draw.teacher.since = buf;
    // Stored as both surnames, a comma, then the first name, as in "García López, Elena".
    draw.teacher.name = std::string(draw.name.surname1) + " " + std::string(draw.name.surname2) + ", "
        + std::string(draw.name.first);
    if (random.perMille(30))
        draw.teacher.name += ' '; // the service pads some names
    return draw;
}

// The school a teacher first appears in.
std::size_t originOf(std::uint64_t seed, std::size_t school, std::size_t t)
{
    // Walks back one school at a time while teacher t is drawn as shared. Zone::school then takes
    // that teacher's id, date and name from the school found, so a shared teacher is the same
    // person in both schools.
    while (drawTeacher(seed, school, t).shared)
        --school;
    return school;
}

// ---- output ----

class Output {
public:
    // Opens in binary mode so bytes go out unchanged, and throws if the file cannot be created.
    // The reserve leaves room past the flush mark for the append that crosses it.
    Output(const std::filesystem::path& file, Encoding encoding) : m_encoding(encoding)
    {
        m_file = std::fopen(file.c_str(), "wb");
        if (!m_file)
            throw std::runtime_error("no se puede crear " + file.string());
        m_buffer.reserve(kFlushAt + 4096);
    }
    // Closes without checking; write errors show up in finish, not here.
    ~Output()
    {
        if (m_file)
            std::fclose(m_file);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Appends markup as given, without escaping, and hands the buffer on once it reaches the flush
    // mark.
    void raw(std::string_view s)
    {
        m_buffer += s;
        if (m_buffer.size() >= kFlushAt)
            flush();
    }
    // Text content or attribute value, escaped; characters ISO-8859-1 lacks as references.
    void text(std::string_view utf8, bool attribute = false)
    {
        // Walks the UTF-8 text one character at a time. ASCII bytes are escaped where needed, and
        // longer sequences are copied or converted whole.
        for (std::size_t i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                switch (c) {
                case '&': m_buffer += "&amp;"; break;
                case '<': m_buffer += "&lt;"; break;
                case '>': m_buffer += "&gt;"; break;
                // A double quote is escaped only in attributes, whose values value() puts between
                // double quotes. In text content it is written as is.
                case '"':
                    if (attribute) {
                        m_buffer += "&quot;";
                        break;
                    }
                    [[fallthrough]];
                default: m_buffer += static_cast<char>(c);
                }
                ++i;
                continue;
            }
            // Sequence length comes from the lead byte: F0 and up is 4 bytes, E0 and up is 3, and
            // any other non-ASCII byte is 2.
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            // In UTF-8 output the bytes are copied unchanged.
            if (m_encoding == Encoding::Utf8) {
                m_buffer.append(utf8.substr(i, length));
            } else {
                // Keeps the lead byte's payload bits (mask 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes)
                // and adds six bits per continuation byte. "ñ" (C3 B1) gives 0xF1, and "Œ" (C5 92)
                // gives 0x152.
                char32_t code = c & (0xFF >> (length + 1));
                for (std::size_t k = 1; k < length; ++k)
                    code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
                // ISO-8859-1 holds code points up to 0xFF as single bytes. The rest become decimal
                // references: "Œ" as "&#338;", "ễ" (E1 BB 85) as "&#7877;".
                if (code <= 0xFF)
                    m_buffer += static_cast<char>(code);
                else
                    m_buffer += "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
            }
            i += length;
        }
        if (m_buffer.size() >= kFlushAt)
            flush();
    }
    // Writes what is buffered, flushes the stream and returns the bytes written, which is the
    // document's size in its encoding. A failure throws runtime_error.
    std::uint64_t finish()
    {
        flush();
        if (std::fflush(m_file) != 0 || std::ferror(m_file))
            throw std::runtime_error("no se pudo escribir el documento");
        return m_written;
    }

private:
    // An empty buffer skips fwrite, and a short write throws. m_written counts bytes after
    // encoding, which is what finish reports.
    void flush()
    {
        if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
            throw std::runtime_error("no se pudo escribir el documento");
        m_written += m_buffer.size();
        m_buffer.clear();
    }

    // 1 MiB, the size at which raw and text hand the buffer to fwrite.
    static constexpr std::size_t kFlushAt = 1 << 20;
    std::FILE* m_file = nullptr;
    // Fixed at construction; only text reads it.
    Encoding m_encoding;
    std::string m_buffer;
    std::uint64_t m_written = 0;
};

// One output value as a salida element indented eight spaces. The field name is escaped as an
// attribute and the value as text content.
void value(Output& out, std::string_view dato, std::string_view text)
{
    out.raw("        <salida dato=\"");
    out.text(dato, true);
    out.raw("\">");
    out.text(text);
    out.raw("</salida>\n");
}

} // namespace

// Builds teacher codes for the whole zone first, then builds every school once to count its
// sessions. school() reads m_teacherCodes, so the codes must exist before that second loop.
Zone::Zone(const ZoneOptions& options) : m_options(options)
{
    if (options.schools == 0)
        throw std::invalid_argument("una zona tiene al menos un centro");
    // Codes are the teachers' initials; a code already taken gets a fourth character.
    std::unordered_set<std::string> taken;
    // Characters tried as a fourth one, in this order, when the three initials are already taken.
    static constexpr std::string_view kFourth = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::size_t fallback = 0;
    m_teacherCodes.resize(options.schools);
    // A new code is never one already given anywhere in the zone: taken spans every school, not
    // just the current one.
    for (std::size_t s = 0; s < options.schools; ++s) {
        for (std::size_t t = 0; t < kTeachersPerSchool; ++t) {
            const TeacherDraw draw = drawTeacher(options.seed, s, t);
            // A shared teacher reuses the code of teacher t in the previous school. drawTeacher
            // never marks school 0 as shared, so s - 1 always exists here.
            if (draw.shared) {
                m_teacherCodes[s].push_back(m_teacherCodes[s - 1][t]);
                continue;
            }
            const std::string base = initialsOf(draw.name);
            std::string code = base;
            // If "PLG" is taken, "PLG2" is tried, then "PLG3" and so on, through at most 32 tries.
            for (std::size_t k = 0; taken.contains(code) && k < kFourth.size(); ++k)
                code = base + kFourth[k];
            // Falls back when every try is taken or the code has more than four characters (a
            // four-character base such as "AO'R" grows to five). The fallback is "Z" plus three
            // base-36 digits of a zone-wide counter, least significant first: 0 gives "Z000", 37
            // gives "Z110". Counter values whose code is taken are skipped.
            while (taken.contains(code) || utf8Length(code) > 4) {
                static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
                std::size_t n = fallback++;
                code.assign(1, 'Z');
                for (int i = 0; i < 3; ++i, n /= 36)
                    code += kDigits[n % 36];
            }
            taken.insert(code);
            // Exactly one push per t, so m_teacherCodes[s][t] always lines up with teacher t.
            m_teacherCodes[s].push_back(code);
        }
    }
    // Per-school session counts, kept so that sessions() never has to rebuild a school.
    for (std::size_t s = 0; s < options.schools; ++s) {
        const School one = school(s);
        std::size_t count = 0;
        for (const Assignment& a : one.assignments)
            count += static_cast<std::size_t>(a.sessions);
        m_sessions.push_back(count);
    }
}

// Regenerates the school from the seed and index on every call, with nothing cached, so the same
// index always yields the same school. writeDocument calls it once per section and writeSoluc once
// more per school.
School Zone::school(std::size_t index) const
{
    School school;
    const std::uint64_t seed = m_options.seed;
    char buf[64];

    for (std::size_t t = 0; t < kTeachersPerSchool; ++t) {
        // Drawn in the school where the teacher first appears, so a shared teacher keeps that
        // school's id, date and name. The code comes from the zone's table.
        Teacher teacher = drawTeacher(seed, originOf(seed, index, t), t).teacher;
        teacher.code = m_teacherCodes[index][t];
        school.teachers.push_back(std::move(teacher));
    }

    // Rooms: ordinary rooms of buildings A and B, then the special ones.
    for (char building : {'A', 'B'})
        for (int floor = 1; floor <= (building == 'A' ? 3 : 2); ++floor)
            for (int room = 1; room <= 9; ++room) {
                // The loops give 27 rooms in building A (three floors of nine) and 18 in building
                // B, at indices 0–44, with codes such as "A11" or "B29".
                Room r;
                std::snprintf(buf, sizeof buf, "%c%d%d", building, floor, room);
                r.code = buf;
                std::snprintf(buf, sizeof buf, "Aula %d.%d%s", floor, room, building == 'B' ? " (edificio B)" : "");
                r.name = buf;
                r.building = std::string(1, building);
                school.rooms.push_back(std::move(r));
            }
    // Special rooms follow at indices 45–59, in kSpecialRooms order, and get their ids in the loop
    // below with the ordinary ones.
    for (const Room0& special : kSpecialRooms)
        school.rooms.push_back({"", std::string(special.code), std::string(special.name), std::string(special.building)});
    for (std::size_t r = 0; r < school.rooms.size(); ++r) {
        // Ids join the school index modulo 1000 and the one-based position: school 7, position 46
        // gives "R0070046".
        std::snprintf(buf, sizeof buf, "R%03zu%04zu", index % 1000, r + 1);
        school.rooms[r].id = buf;
    }
    // Index of the first room with the code; a code that matches no room gives 0, which is room
    // A11.
    auto roomByCode = [&](std::string_view code) {
        for (std::size_t r = 0; r < school.rooms.size(); ++r)
            if (school.rooms[r].code == code)
                return r;
        return std::size_t {0};
    };

    for (std::size_t g = 0; g < kGroups.size(); ++g) {
        const GroupPlan& plan = kGroups[g];
        Group group;
        // Id is "7", the school index modulo 1000, then the group number: school 12, group 5 gives
        // "7012005".
        std::snprintf(buf, sizeof buf, "7%03zu%03zu", index % 1000, g + 1);
        group.id = buf;
        group.code = plan.code;
        group.shift = plan.shift;
        group.level = plan.level;
        group.course = plan.course;
        group.letter = plan.letter;
        // Groups 45–59 wrap to rooms 0–14: group 50 gets room 5, "A16".
        group.homeRoom = g % 45; // ordinary rooms, shared by the morning and evening shifts
        school.groups.push_back(std::move(group));
    }

    // The catalogue: every subject the school's groups take, once per key, in key order;
    // then two projects of the school's own.
    Random schoolRandom(seed, index, kSchoolStream);
    // The distinct keys in kGroups order, 28 of them, each expanded to its 20 catalogue subjects.
    // The evening upper secondary groups reuse keys already seen.
    std::vector<std::string_view> keys;
    for (const GroupPlan& plan : kGroups)
        if (std::find(keys.begin(), keys.end(), plan.key) == keys.end())
            keys.push_back(plan.key);
    for (std::string_view key : keys) {
        for (std::size_t i : catalogueOf(key, seed)) {
            const CatalogueEntry& e = entryOf(key, i);
            Subject subject;
            subject.id = subjectId(key, i, e.stem);
            subject.code = subjectCode(key, e.stem);
            // The long code appends the key without its digit: "MAT3" under ESO3 gives "MAT3ESO".
            // The name reads like "Matemáticas (3º ESO)".
            subject.longCode = subject.code + std::string(key.substr(0, key.size() - 1));
            subject.name = std::string(e.name) + " (" + courseDigit(key) + "º " + levelName(key) + ")";
            school.subjects.push_back(subject);
            // The service now and then lists a subject twice, the second time in small
            // letters or for a bilingual programme: the first entry wins.
            if (schoolRandom.perMille(8)) {
                // About 8 entries in 1000 are listed a second time, with capitals in the code made
                // small and the name marked bilingual; the id stays the same.
                Subject twice = subject;
                for (char& c : twice.code)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c + 32);
                twice.name += ", programa bilingüe";
                school.subjects.push_back(std::move(twice));
            }
        }
    }
    // Two projects per school, drawn after the catalogue from the same stream. Any change to the
    // duplicate draws above therefore changes the project codes.
    for (int p = 0; p < 2; ++p) {
        static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        Subject project;
        project.code = "P";
        // The first project draws decimal digits only (1000 possible codes); the second draws from
        // all 36 characters.
        for (int i = 0; i < 3; ++i)
            project.code += kDigits[schoolRandom.below(p == 0 ? 10 : 36)]; // codes collide between schools
        // Id is "G6", the school index modulo 100, then p: school 3, project 1 gives "G603001".
        std::snprintf(buf, sizeof buf, "G6%02zu%03zu", index % 100, static_cast<std::size_t>(p));
        project.id = buf;
        project.longCode = project.code + "PROY";
        project.name = p == 0 ? "Proyecto de centro: huerto escolar y compostaje" : "Proyecto de radio escolar «Ondas»";
        school.subjects.push_back(std::move(project));
    }

    // Teaching assignments: each group's subjects, then a few split sessions in another room.
    Random assignmentRandom(seed, index, kAssignmentStream);
    // Round-robin over the school's teachers across all groups, so per-teacher assignment counts
    // differ by at most one.
    std::size_t nextTeacher = 0;
    // Each call draws from assignmentRandom in a fixed order: for a split, the room and the
    // session count, then the roll for every call. Reordering these draws changes every later
    // assignment.
    auto addAssignment = [&](const Group& group, std::size_t g, std::string_view key, std::size_t i, bool split) {
        const CatalogueEntry& e = entryOf(key, i);
        Assignment a;
        a.subjectCode = subjectCode(key, e.stem);
        a.subjectId = subjectId(key, i, e.stem);
        a.group = g;
        a.room = e.room.empty() ? group.homeRoom : roomByCode(e.room);
        // A split session goes to a random ordinary room of building B, at indices 27 to 44.
        if (split)
            a.room = 27 + assignmentRandom.below(18); // building B takes the split half
        a.teacher = nextTeacher++ % kTeachersPerSchool;
        // Split sessions take 1–3 weekly sessions; the others take the catalogue's weekly count.
        a.sessions = split ? 1 + static_cast<int>(assignmentRandom.below(3)) : e.sessions;
        // The roll is in 0..999. Below 20 (2%) gives a 90-minute, two-session practice. 20–29 (1%)
        // gives empty minutes and one session. Otherwise minutes are 55 per session, "220" for
        // four, padded as " 220 " for rolls 30–39.
        const unsigned roll = static_cast<unsigned>(assignmentRandom.below(1000));
        if (roll < 20) {
            a.minutes = "90"; // a practice of an hour and a half: two sessions
            a.sessions = 2;
        } else if (roll < 30) {
            a.minutes = ""; // no minutes: one hour
            a.sessions = 1;
        } else {
            a.minutes = std::to_string(a.sessions * 55);
            if (roll < 40)
                a.minutes = " " + a.minutes + " ";
        }
        school.assignments.push_back(std::move(a));
    };
    // Each group takes its key's 20 subjects, then kSplitsPerGroup split sessions chosen from
    // those 20, repeats allowed.
    for (std::size_t g = 0; g < school.groups.size(); ++g) {
        const std::string_view key = kGroups[g].key;
        const std::vector<std::size_t> subjects = catalogueOf(key, seed);
        for (std::size_t i : subjects)
            addAssignment(school.groups[g], g, key, i, false);
        for (std::size_t k = 0; k < kSplitsPerGroup; ++k)
            addAssignment(school.groups[g], g, key, subjects[assignmentRandom.below(subjects.size())], true);
    }

    // Slot code is 2800 + 100 × school + 7 × day + hour. The 35 codes of a school never reach the
    // next school's: school 1, day 2 ("X"), hour index 3 gives 2917, named "X4".
    for (std::size_t d = 0; d < kDays.size(); ++d)
        for (int h = 0; h < kHoursPerDay; ++h) {
            Slot slot;
            slot.code = std::to_string(2800 + index * 100 + d * kHoursPerDay + static_cast<std::size_t>(h));
            slot.name = std::string(1, kDays[d]) + std::to_string(h + 1);
            slot.start = kHours[static_cast<std::size_t>(h)][0];
            slot.end = kHours[static_cast<std::size_t>(h)][1];
            slot.minutes = "55";
            school.slots.push_back(std::move(slot));
        }
    return school;
}

// Sums the counts taken in the constructor; no school is rebuilt.
std::size_t Zone::sessions() const
{
    std::size_t total = 0;
    for (std::size_t n : m_sessions)
        total += n;
    return total;
}

// Streams the whole zone as one service document in the options' encoding and returns its size in
// bytes. The XML declaration names the same encoding Output writes in.
std::uint64_t Zone::writeDocument(const std::filesystem::path& file) const
{
    Output out(file, m_options.encoding);
    out.raw(m_options.encoding == Encoding::Utf8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                  : "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
    out.raw("<!-- Documento de servicio de prueba: " + std::to_string(m_options.schools) + " centros, semilla "
            + std::to_string(m_options.seed) + " -->\n");
    // The envelope's attributes and input values are constants, the same for every zone.
    out.raw("<SERVICIO modulo=\"HORARIOS\" version=\"2.5\" fecha=\"16/09/2024 10:42:07\">\n"
            "  <ENTRADAS>\n"
            "    <entrada dato=\"X_CENTRO\">99009901</entrada>\n");
    out.raw("    <entrada dato=\"D_CENTRO\">");
    out.text("Zona educativa de Fuentelaguna (" + std::to_string(m_options.schools) + " centros)");
    out.raw("</entrada>\n    <entrada dato=\"C_ANNO\">2024</entrada>\n  </ENTRADAS>\n  <SALIDAS>\n");

    // Opens one listasal for the section, then visits every school in order, rebuilding each one.
    // Every school is therefore generated once per section, six times per document.
    auto section = [&](std::string_view seq, auto&& entries) {
        out.raw("    <listasal seq=\"");
        out.raw(seq);
        out.raw("\">\n");
        for (std::size_t s = 0; s < m_options.schools; ++s)
            entries(school(s));
        out.raw("    </listasal>\n");
    };
    // Wraps one record's values in a nested listasal.
    auto entry = [&](auto&& values) {
        out.raw("      <listasal>\n");
        values();
        out.raw("      </listasal>\n");
    };
    // Duplicated subjects and projects are written too. Each section holds the schools' records
    // one after another, with no marker between schools.
    section("MATERIAS", [&](const School& school) {
        for (const Subject& m : school.subjects)
            entry([&] {
                value(out, "X_MATERIAOMC", m.id);
                value(out, "C_CODMATERIA", m.code);
                value(out, "C_CODLARGO", m.longCode);
                value(out, "D_MATERIA", m.name);
            });
    });
    // A shared teacher is listed again in each school it works in, with the same id.
    section("PROFESORES", [&](const School& school) {
        for (const Teacher& t : school.teachers)
            entry([&] {
                value(out, "X_EMPLEADO", t.id);
                value(out, "F_TOMAPOS", t.since);
                value(out, "D_NOMBRE", t.name);
                value(out, "C_ABREV", t.code);
            });
    });
    section("AULAS", [&](const School& school) {
        for (const Room& r : school.rooms)
            entry([&] {
                value(out, "X_DEPENDENCIA", r.id);
                value(out, "C_ABREV", r.code);
                value(out, "D_DEPENDENCIA", r.name);
                value(out, "C_EDIFICIO", r.building);
            });
    });
    section("GRUPOS", [&](const School& school) {
        for (const Group& g : school.groups)
            entry([&] {
                value(out, "X_UNIDAD", g.id);
                value(out, "C_ABREV", g.code);
                value(out, "C_TURNO", g.shift);
                value(out, "C_NIVEL", g.level);
                value(out, "C_CURSO", g.course);
                value(out, "C_GRUPO", g.letter);
            });
    });
    // Each assignment repeats its group's code, shift, level, course and letter beside its subject
    // code and id.
    section("ASIGNATURAS", [&](const School& school) {
        for (const Assignment& a : school.assignments) {
            const Group& g = school.groups[a.group];
            const Room& r = school.rooms[a.room];
            entry([&] {
                value(out, "C_MATERIA", a.subjectCode);
                value(out, "C_UNIDAD", g.code);
                // Rooms without a code are referred to by their id, as writeSoluc also does.
                value(out, "C_DEPENDENCIA", r.code.empty() ? r.id : r.code);
                value(out, "C_TURNO", g.shift);
                value(out, "C_NIVEL", g.level);
                value(out, "C_CURSO", g.course);
                value(out, "C_GRUPO", g.letter);
                value(out, "N_MINUTOS", a.minutes);
                value(out, "X_MATERIAOMC", a.subjectId);
            });
        }
    });
    section("TRAMOS", [&](const School& school) {
        for (const Slot& t : school.slots)
            entry([&] {
                value(out, "CODIGO_DELPHOS", t.code);
                value(out, "NOMBRE", t.name);
                value(out, "INICIO", t.start);
                value(out, "FIN", t.end);
                value(out, "NINUTOS", t.minutes);
            });
    });
    out.raw("  </SALIDAS>\n</SERVICIO>\n");
    // Bytes written, the figure schoolsForDocumentBytes and the benchmarks rely on.
    return out.finish();
}

// Writes the zone's first rows sessions, school by school, as a dBASE table of six fields, and
// returns how many rows carry day and hour 0. Asking for more rows than the zone has sessions
// throws before anything is written.
std::size_t Zone::writeSoluc(const std::filesystem::path& file, std::size_t rows) const
{
    if (rows > sessions())
        throw std::invalid_argument("la zona tiene " + std::to_string(sessions()) + " sesiones y se piden "
                                    + std::to_string(rows));
    struct FieldSpec {
        const char* name;
        char type;
        int width;
    };
    static constexpr std::array<FieldSpec, 6> kFields = {{
        {"PROF", 'C', 4}, {"DIA", 'N', 1}, {"HORA", 'N', 2}, {"ASIG", 'C', 4}, {"AULA", 'C', 4}, {"CODGRUPO", 'C', 4},
    }};
    // A 32-byte file header, one 32-byte descriptor per field, and a terminator byte: 32 + 192 + 1
    // = 225.
    const std::size_t headerLength = 32 + 32 * kFields.size() + 1;
    // One byte for the deletion flag plus the field widths: 1 + 4 + 1 + 2 + 4 + 4 + 4 = 20.
    std::size_t recordLength = 1;
    for (const FieldSpec& f : kFields)
        recordLength += static_cast<std::size_t>(f.width);

    std::string header(headerLength, '\0');
    header[0] = 0x03;
    header[1] = 124; // 2024-09-01: a fixed date keeps the file the same from run to run
    header[2] = 9;
    header[3] = 1;
    // Record count, little-endian, in bytes 4–7: 100,000 rows write A0 86 01 00.
    for (int i = 0; i < 4; ++i)
        header[4 + static_cast<std::size_t>(i)] = static_cast<char>((rows >> (8 * i)) & 0xFF);
    // Header and record lengths, little-endian, in bytes 8–11: E1 00 and 14 00.
    header[8] = static_cast<char>(headerLength & 0xFF);
    header[9] = static_cast<char>(headerLength >> 8);
    header[10] = static_cast<char>(recordLength & 0xFF);
    header[11] = static_cast<char>(recordLength >> 8);
    header[29] = 0x57; // Windows ANSI
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        char* d = &header[32 + 32 * i];
        // Each descriptor holds the name at offset 0 (at most ten characters and a NUL), the type
        // letter at 11 and the width at 16.
        std::snprintf(d, 11, "%s", kFields[i].name);
        d[11] = kFields[i].type;
        d[16] = static_cast<char>(kFields[i].width);
    }
    // 0x0D closes the list of field descriptors.
    header[headerLength - 1] = 0x0D;

    // Closed by fclose on every return or throw.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out)
        throw std::runtime_error("no se puede crear " + file.string());
    std::fwrite(header.data(), 1, header.size(), out.get());

    std::string record;
    // Truncates to the width and pads right with spaces: "AB" in width 4 gives "AB  ".
    auto put = [&](std::string_view ansi, std::size_t width) {
        std::string cell(ansi.substr(0, width));
        cell.resize(width, ' ');
        record += cell;
    };
    // Right-aligned number: hour 3 in width 2 gives " 3".
    auto number = [&](int n, int width) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%*d", width, n);
        record += buf;
    };
    // Schools are taken in order, each one rebuilt, until the requested rows are out; the last
    // school may stop part-way.
    std::size_t written = 0, unplaced = 0;
    for (std::size_t s = 0; s < m_options.schools && written < rows; ++s) {
        const School school = this->school(s);
        // Each school has its own stream, so a school's rows do not depend on how many rows came
        // before it.
        Random random(m_options.seed, s, kSolucStream);
        // Placed sessions per teacher so far; an unplaced session does not advance it.
        std::vector<int> load(kTeachersPerSchool, 0);
        for (const Assignment& a : school.assignments) {
            // Teacher, subject and room codes go through utf8ToCodePage; group codes are written
            // unconverted.
            const std::string teacher = utf8ToCodePage(school.teachers[a.teacher].code);
            const Room& room = school.rooms[a.room];
            for (int k = 0; k < a.sessions && written < rows; ++k, ++written) {
                // Sessions of a teacher go one after another through the week; a few
                // Aularis could not place, with day and hour 0.
                int day = 0, hour = 0;
                // About 1 session in 100 stays unplaced, with day 0 and hour 0.
                if (!random.perMille(10)) {
                    // A teacher's n-th placed session takes slot n mod 35, with day = slot mod 5 +
                    // 1 and hour = slot / 5 + 1. The eighth session (slot 7) lands on day 3, hour
                    // 2; the 36th starts the week again.
                    const int slot = load[a.teacher]++ % (static_cast<int>(kDays.size()) * kHoursPerDay);
                    day = slot % static_cast<int>(kDays.size()) + 1;
                    hour = slot / static_cast<int>(kDays.size()) + 1;
                } else {
                    ++unplaced;
                }
                // The leading space marks the record as not deleted.
                record.assign(1, ' ');
                put(teacher, 4);
                number(day, 1);
                number(hour, 2);
                put(utf8ToCodePage(a.subjectCode), 4);
                // Rooms without a code go out by their id, truncated to four characters like every
                // cell.
                put(utf8ToCodePage(room.code.empty() ? room.id : room.code), 4);
                put(school.groups[a.group].code, 4);
                std::fwrite(record.data(), 1, record.size(), out.get());
            }
        }
    }
    // 0x1A ends the dBASE file after the last record.
    std::fputc(0x1A, out.get());
    // Errors from the writes above surface here through ferror.
    if (std::fflush(out.get()) != 0 || std::ferror(out.get()))
        throw std::runtime_error("no se pudo escribir " + file.string());
    return unplaced;
}

// Estimates how many schools make a document of the given size. It writes probe documents of two
// schools and one school and takes the difference as the size of one school.
std::size_t schoolsForDocumentBytes(std::uint64_t bytes, const ZoneOptions& options)
{
    ZoneOptions one = options;
    one.schools = 2;
    // The probe is named by process id, written twice and removed afterwards.
    const std::filesystem::path probe =
        std::filesystem::temp_directory_path() / ("enlazio-bench-probe-" + std::to_string(::getpid()) + ".xml");
    const std::uint64_t two = Zone(one).writeDocument(probe);
    one.schools = 1;
    const std::uint64_t single = Zone(one).writeDocument(probe);
    std::filesystem::remove(probe);
    // The difference is one school's records; what is left of the one-school document is the
    // envelope.
    const std::uint64_t perSchool = two - single;
    const std::uint64_t fixed = single - perSchool;
    // Sizes up to one school's document take a single school.
    if (bytes <= single)
        return 1;
    // Ceiling of the bytes left after the envelope, divided by one school's size. With single
    // 900,000 and two 1,700,000, a school is 800,000 and the envelope 100,000, so 5,000,000 bytes
    // need 7 schools.
    return static_cast<std::size_t>((bytes - fixed + perSchool - 1) / perSchool);
}

// Smallest school count whose zone holds at least rows sessions.
std::size_t schoolsForSolucRows(std::size_t rows, const ZoneOptions& options)
{
    ZoneOptions zone = options;
    zone.schools = 1;
    // One school's sessions give the first estimate. With 4,000 per school, 10,000 rows start at 3
    // schools; since schools differ slightly, the count is then raised until the zone really holds
    // enough.
    const std::size_t perSchool = Zone(zone).sessions();
    // Schools differ a little, so the estimate is checked.
    zone.schools = std::max<std::size_t>(1, (rows + perSchool - 1) / perSchool);
    // Each check builds a whole Zone, which generates every school.
    while (Zone(zone).sessions() < rows)
        ++zone.schools;
    return zone.schools;
}

} // namespace enlazio::bench
