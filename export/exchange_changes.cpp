// SPDX-License-Identifier: MIT
// Purpose: what an export changes in the exchange folder: its six tables compared by key with the ones there now.
#include "export/exchange_changes.h"

#include "dbase/first_rows.h"
#include "dbase/table_component.h"
#include "exchange/exchange_tables.h"
#include "outcome/error.h"
#include "text/codepage.h"
#include "outcome/counted.h"
#include "text/day_letters.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace enlazio {
namespace {

using Key = RowKey;

// A table compared: what the model says of it, and the image of what the export writes.
struct Compared {
    // Both point at data held elsewhere, the model from tableModel and the image inside the
    // ExportImage given to compareWithExchange, so both must outlive the comparison.
    const TableModel* model;
    const TableImage* image;
};

// A table of the folder, read as the import reads it: texts lent while it is open, copied
// only where its bytes are not the working text already.
class FolderTable {
public:
    explicit FolderTable(std::string_view table) : m_component(std::string(table), std::string(table)) {}

    void open(const std::filesystem::path& exchange) { m_component.open(exchange); }
    std::size_t rowCount() const { return m_component.rowCount(); }
    std::size_t field(std::string_view name) const { return m_component.fieldIndex(name); }

    // A field the table lacks reads as empty, as a value it never held.
    std::optional<std::size_t> fieldIfAny(std::string_view name) const
    {
        // Only FieldNotFound becomes nullopt; any other Error from the table still escapes.
        try {
            return m_component.fieldIndex(name);
        } catch (const Error& e) {
            if (e.code() != ErrorCode::FieldNotFound)
                throw;
            return std::nullopt;
        }
    }

    // The key fields, read by key(row): lent by the table while it is open, or copied once
    // where its bytes are not the working text already.
    void keepKeys(std::size_t first, std::optional<std::size_t> second)
    {
        m_keyFields = {first, second};
        // An empty table has no row to test and nothing to copy, and key is then never called.
        if (m_component.rowCount() == 0)
            return;
        // Whether the table lends its texts is judged on row 0 alone and taken to hold for every
        // row; one key field not lent sends both fields to the copies.
        const bool lent = m_component.textViewAt(0, first) && (!second || m_component.textViewAt(0, *second));
        if (lent)
            return;
        for (std::size_t row = 0; row < m_component.rowCount(); ++row) {
            m_copies.push_back(m_component.textAt(row, first));
            // The second slot stays empty for a one-field key, keeping two entries a row so that
            // key(row) finds its pair at 2*row and 2*row+1.
            m_copies.push_back(second ? m_component.textAt(row, *second) : std::string());
        }
    }

    Key key(std::size_t row) const
    {
        if (!m_copies.empty())
            return Key(m_copies[2 * row], m_copies[2 * row + 1]);
        const auto& [first, second] = m_keyFields;
        return Key(*m_component.textViewAt(row, first),
                   second ? *m_component.textViewAt(row, *second) : std::string_view());
    }

    std::string_view text(std::size_t row, std::size_t field, std::string& scratch) const
    {
        return textOf(m_component, row, field, scratch);
    }

    std::int32_t integer(std::size_t row, std::size_t field) const { return m_component.integerAt(row, field); }

private:
    TableComponent m_component;
    std::pair<std::size_t, std::optional<std::size_t>> m_keyFields;
    std::vector<std::string> m_copies; // the key fields' texts, two a row, where the table cannot lend them
};

// Each key field's name is followed by its value through quotedText; when the model has a second
// field, " y " joins that field's name and value after the first.
std::string keyText(const Compared& table, const Key& key)
{
    const auto& keyFields = table.model->key;
    std::string text = std::string(keyFields[0]) + " " + quotedText(key.first);
    if (!keyFields[1].empty())
        text += " y " + std::string(keyFields[1]) + " " + quotedText(key.second);
    return text;
}

class Comparison {
public:
    explicit Comparison(const std::filesystem::path& exchange) : m_exchange(exchange) {}

    // A table missing from the folder is not compared: the export makes it anew, and nothing
    // was built on it. One that cannot be read is said so, and the others compared.
    void compare(const Compared& table)
    {
        std::error_code ec;
        // Any spelling of NAME.DBF counts as present; an error left in ec is not looked at, and a
        // table that yields no files is skipped.
        if (findTableFiles(m_exchange, table.model->name, ec).tables.empty())
            return;
        TableChanges counts{std::string(table.model->name)};
        // A failure rolls back: the table's findings already added go, its dropped keys are
        // cleared so orphans counts nothing from a half-compared table, no counts are pushed, and
        // one unreadable finding stands in.
        const std::size_t findingsBefore = m_result.findings.size();
        try {
            compareTable(table, counts);
        } catch (const Error& e) {
            m_result.findings.resize(findingsBefore);
            m_removed[table.model->name].clear();
            m_result.findings.push_back(unreadable(table.model->name, e));
            return;
        }
        m_result.tables.push_back(std::move(counts));
    }

    void orphans(const std::vector<Compared>& tables)
    {
        // SOLUC is read only when a table tied to it (solucField set) drops some key and SOLUC
        // exists in the folder.
        const bool anyRemoved = std::any_of(tables.begin(), tables.end(), [&](const Compared& t) {
            return !t.model->solucField.empty() && !m_removed[t.model->name].empty();
        });
        std::error_code ec;
        if (!anyRemoved || findTableFiles(m_exchange, tableName(Table::Timetable), ec).tables.empty())
            return;
        // As in compare, a failure keeps no orphan finding, only the unreadable one.
        const std::size_t before = m_result.findings.size();
        try {
            tallyOrphans(tables);
        } catch (const Error& e) {
            m_result.findings.resize(before);
            m_result.findings.push_back(unreadable(tableName(Table::Timetable), e));
        }
    }

    ExchangeChanges result() { return std::move(m_result); }

private:
    // For one dropped code: the first SOLUC row that uses it, and how many rows do.
    struct Tally {
        std::size_t firstRow = 0, rows = 0;
    };
    using Removed = std::unordered_map<std::string, Tally, TextHash, std::equal_to<>>;

    static Finding unreadable(std::string_view table, const Error& e)
    {
        return {FindingKind::TableUnreadable, table, 0,
                "no se puede leer la tabla de la carpeta de intercambio para ver qué cambia la exportación: "
                    + std::string(e.what())};
    }

    void compareTable(const Compared& table, TableChanges& counts)
    {
        const TableImage& image = *table.image;
        // imageSecond is a placeholder 0 for one-field keys; twoFields keeps it from being read.
        const bool twoFields = !table.model->key[1].empty();
        const std::size_t imageFirst = image.fieldIndex(table.model->key[0]);
        const std::size_t imageSecond = twoFields ? image.fieldIndex(table.model->key[1]) : 0;
        // Keys of the new image; FirstRows is asked below which rows first carry their key and
        // where a key first appears.
        const FirstRows fresh(image.rowCount(), [&](std::size_t row) {
            return Key(image.text(row, imageFirst), twoFields ? image.text(row, imageSecond) : std::string_view());
        });

        FolderTable old(table.model->name);
        old.open(m_exchange);
        const std::size_t oldRows = old.rowCount();
        // Key fields are looked up only when the old table has rows, so an empty table lacking
        // them compares cleanly; a non-empty one lacking them throws, and compare reports it
        // unreadable.
        const std::size_t oldFirst = oldRows > 0 ? old.field(table.model->key[0]) : 0;
        const std::size_t oldSecond = oldRows > 0 && twoFields ? old.field(table.model->key[1]) : 0;
        old.keepKeys(oldFirst, twoFields ? std::optional<std::size_t>(oldSecond) : std::nullopt);
        const FirstRows before(oldRows, [&](std::size_t row) { return old.key(row); });
        // One slot per image field, nullopt where the old table lacks it; left empty when there
        // are no old rows, since nothing then indexes it.
        std::vector<std::optional<std::size_t>> oldFields;
        if (oldRows > 0)
            for (const std::string& field : image.fields())
                oldFields.push_back(old.fieldIfAny(field));

        std::string scratch, what;
        for (std::size_t row = 0; row < image.rowCount(); ++row) {
            // Later rows repeating a key are not compared; findings cite the first such row,
            // numbered from 1.
            if (!fresh.isFirst(row))
                continue;
            const Key key = fresh.keyOf(row);
            const std::optional<std::size_t> earlier = before.find(key);
            if (!earlier) {
                ++counts.added;
                add(FindingKind::EntryAdded, table, row, "alta de " + keyText(table, key) + values(table, image, row));
                continue;
            }
            what.clear();
            for (std::size_t field = 0; field < image.fields().size(); ++field) {
                const std::string_view now = image.text(row, field);
                // A field the old table lacks reads as empty, so a non-empty new value there
                // counts as a change, listed old → new after a colon, with commas between fields.
                const std::string_view then
                    = oldFields[field] ? old.text(*earlier, *oldFields[field], scratch) : std::string_view();
                if (now == then)
                    continue;
                what += what.empty() ? ": " : ", ";
                what += image.fields()[field] + " " + quotedText(then) + " → " + quotedText(now);
            }
            // A row equal in every image field adds neither a count nor a finding.
            if (!what.empty()) {
                ++counts.changed;
                add(FindingKind::EntryChanged, table, row, "cambio en " + keyText(table, key) + what);
            }
        }
        // Taken even when nothing is dropped, so orphans and tallyOrphans find an entry, perhaps
        // empty, for every compared table.
        Removed& removed = m_removed[table.model->name];
        for (std::size_t row = 0; row < oldRows; ++row) {
            if (!before.isFirst(row))
                continue;
            const Key key = before.keyOf(row);
            if (fresh.find(key))
                continue;
            ++counts.removed;
            std::string listed;
            for (std::size_t field = 0; field < image.fields().size(); ++field) {
                const std::string_view then = oldFields[field] ? old.text(row, *oldFields[field], scratch) : std::string_view();
                // A dropped row lists its old non-empty values, key fields aside, and only for
                // fields the new image has.
                if (then.empty() || isKeyField(table, image.fields()[field]))
                    continue;
                listed += listed.empty() ? ": " : ", ";
                listed += image.fields()[field] + " " + quotedText(then);
            }
            add(FindingKind::EntryRemoved, table, row, "baja de " + keyText(table, key) + listed);
            // Only the key's first part is kept, and try_emplace keeps one entry per code: two
            // dropped keys sharing their first part tally as one.
            if (!table.model->solucField.empty())
                removed.try_emplace(std::string(key.first));
        }
    }

    static bool isKeyField(const Compared& table, std::string_view field)
    {
        return field == table.model->key[0] || field == table.model->key[1];
    }

    static std::string values(const Compared& table, const TableImage& image, std::size_t row)
    {
        std::string listed;
        for (std::size_t field = 0; field < image.fields().size(); ++field) {
            const std::string_view now = image.text(row, field);
            if (now.empty() || isKeyField(table, image.fields()[field]))
                continue;
            listed += listed.empty() ? ": " : ", ";
            listed += image.fields()[field] + " " + quotedText(now);
        }
        return listed;
    }

    void add(FindingKind kind, const Compared& table, std::size_t row, std::string message)
    {
        m_result.findings.push_back({kind, table.model->name, row + 1, std::move(message)});
    }

    // SOLUC's rows that the import would write (DIA not 0), by the codes the new tables drop.
    void tallyOrphans(const std::vector<Compared>& tables)
    {
        FolderTable soluc(tableName(Table::Timetable));
        soluc.open(m_exchange);
        struct Watched {
            const Compared* table;
            Removed* removed;
            std::size_t field = 0;
        };
        std::vector<Watched> watched;
        std::optional<std::size_t> hour;
        // A SOLUC without DIA throws here, which orphans reports as unreadable.
        const std::size_t day = soluc.field("DIA");
        for (const Compared& table : tables) {
            Removed& removed = m_removed[table.model->name];
            if (table.model->solucField.empty() || removed.empty())
                continue;
            // A slot table is matched by a code built from DIA and HORA rather than by a field of
            // its own, so its field stays 0 and is unused.
            const bool isSlot = table.model->solucField == kSlotOfRow;
            if (isSlot)
                hour = soluc.field("HORA");
            watched.push_back({&table, &removed, isSlot ? 0 : soluc.field(table.model->solucField)});
        }
        std::string scratch, slot;
        for (std::size_t row = 0; row < soluc.rowCount(); ++row) {
            if (soluc.integer(row, day) == 0)
                continue; // never placed: the import writes no activity for it
            for (Watched& w : watched) {
                std::string_view code;
                if (w.table->model->solucField == kSlotOfRow) {
                    // slot is rebuilt for each row, and code views slot or scratch only until the
                    // next call reuses them; each use ends before that.
                    slotKeyOf(soluc.text(row, day, scratch), soluc.integer(row, *hour), slot);
                    code = slot;
                } else {
                    code = soluc.text(row, w.field, scratch);
                }
                if (code.empty())
                    continue;
                // The map's transparent hash and equal_to<> let a string_view code be looked up
                // without building a string.
                const auto it = w.removed->find(code);
                if (it == w.removed->end())
                    continue;
                // The post-increment sees 0 only on the first hit, so firstRow keeps the earliest
                // SOLUC row and later hits only count.
                if (it->second.rows++ == 0)
                    it->second.firstRow = row;
            }
        }
        struct Orphan {
            std::size_t firstRow, kind;
            Finding finding;
        };
        std::vector<Orphan> found;
        // k is the table's place in watched, which follows the order in which tables were given.
        for (std::size_t k = 0; k < watched.size(); ++k) {
            for (const auto& [code, tally] : *watched[k].removed) {
                if (tally.rows == 0)
                    continue;
                const Compared& table = *watched[k].table;
                found.push_back({tally.firstRow, k,
                                 {FindingKind::RowOrphaned, tableName(Table::Timetable), tally.firstRow + 1,
                                  "fila " + std::to_string(tally.firstRow + 1) + ": "
                                      + std::string(table.model->noun) + " "
                                      + quotedText(code) + " de " + counted(tally.rows, "fila", "filas")
                                      + " deja de estar en " + std::string(table.model->name) + ": "
                                      + std::string(table.model->unmatched)}});
            }
        }
        // One SOLUC row yields at most one code per table, so (firstRow, kind) is unique: the
        // order is total, and the unordered map's iteration order never reaches the findings.
        std::sort(found.begin(), found.end(), [](const Orphan& a, const Orphan& b) {
            return std::pair(a.firstRow, a.kind) < std::pair(b.firstRow, b.kind);
        });
        for (Orphan& orphan : found)
            m_result.findings.push_back(std::move(orphan.finding));
    }

    const std::filesystem::path& m_exchange;
    ExchangeChanges m_result;
    // Keyed by views of the model's names, which must outlive the comparison; operator[] adds an
    // empty entry on first use.
    std::unordered_map<std::string_view, Removed> m_removed; // per table, the first-row keys the new one drops
};

} // namespace

// A finding alone, such as an unreadable table, makes the result count as a change even when every
// count is zero.
bool ExchangeChanges::any() const
{
    return !findings.empty()
        || std::any_of(tables.begin(), tables.end(), [](const TableChanges& t) { return t.any(); });
}

ExchangeChanges compareWithExchange(const ExportImage& image, const std::filesystem::path& exchange)
{
    Comparison comparison(exchange);
    std::vector<Compared> reached;
    // An image whose name is empty is left out of both the comparison and the orphans.
    for (const Table table : kExportedTables)
        if (!image[table].name().empty())
            reached.push_back({&tableModel(table), &image[table]});
    for (const Compared& table : reached)
        comparison.compare(table);
    // Runs after every compare, since it reads the keys that each table dropped.
    comparison.orphans(reached);
    return comparison.result();
}

ExchangeChanges exchangeChanges(const ServiceSections& sections, const std::filesystem::path& exchange)
{
    // A folder without any of the six is a first export: nothing to compare, no image to make.
    std::error_code ec;
    // Any spelling of any of the six tables is enough to go on comparing; an error left in ec is
    // ignored.
    if (std::none_of(kExportTables.begin(), kExportTables.end(),
                     [&](std::string_view table) { return !findTableFiles(exchange, table, ec).tables.empty(); }))
        return {};
    ExportImage image;
    // The catch keeps whatever the image holds when exportImage throws, and that partial image is
    // compared as it stands.
    try {
        exportImage(sections, image);
    } catch (const Error&) {
        // The export stops at the same record; what it rebuilt before is still its doing.
    }
    return compareWithExchange(image, exchange);
}

} // namespace enlazio
