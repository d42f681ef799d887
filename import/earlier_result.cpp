// SPDX-License-Identifier: MIT
// Purpose: the new result in the form of an earlier one read back, and what changed from one to the other.
#include "import/earlier_result.h"

#include "text/codepage.h"
#include "xml/result_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace enlazio {

// The plan's texts are converted to UTF-8 at the same indices. The sections and the six values of
// each activity keep the plan's text numbers.
ResultActivities currentActivities(const ResultPlan& plan)
{
    ResultActivities result;
    // Clearing first keeps each text number equal to the plan's, so the numbers copied below stay
    // valid.
    result.texts.clear();
    result.texts.reserve(plan.texts.size());
    for (const std::string& text : plan.texts)
        result.texts.push_back(codePageToUtf8(text));
    result.sections.reserve(plan.teachers.size());
    for (const ResultPlan::Teacher& teacher : plan.teachers)
        result.sections.push_back(
            {teacher.employee, teacher.takingOffice, teacher.firstActivity, teacher.activityCount});
    const std::vector<Timetable::Activity>& activities = plan.timetable->activities;
    result.activities.resize(activities.size());
    for (std::size_t a = 0; a < activities.size(); ++a)
        plan.values(activities[a], result.activities[a].value);
    return result;
}

namespace {

// A value of the document for a message: on one line, and not a page long.
std::string shown(std::string_view value)
{
    constexpr std::size_t kLongest = 80;
    // The value is cut at 80 bytes, then moved back over UTF-8 continuation bytes (10xxxxxx) so
    // that no character is split. For example, with 0xC3 at byte 79 and 0xA9 at byte 80, the size
    // drops to 79.
    std::size_t size = std::min(value.size(), kLongest);
    // The size > 0 test stops the walk when every byte before the cut is a continuation byte.
    while (size < value.size() && size > 0 && (static_cast<unsigned char>(value[size]) & 0xC0) == 0x80)
        --size; // at a character's start
    std::string out(value.substr(0, size));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    // The ellipsis marks a value that was cut.
    return "'" + out + (size < value.size() ? "…'" : "'");
}

std::string otherOnes(std::string_view what, std::string_view name, std::string_view earlier, std::string_view chosen)
{
    // An empty earlier value is shown as "ausente" rather than as quotes around nothing.
    return "de otro " + std::string(what) + " (" + std::string(name) + " "
        + (earlier.empty() ? std::string("ausente") : shown(earlier)) + "; en el documento elegido, " + shown(chosen)
        + ")";
}

} // namespace

std::optional<std::string> whyNotComparable(const ResultActivities& earlier, std::string_view centre,
                                            std::string_view year)
{
    std::string why;
    // An empty centre or year from the chosen document skips that test. When both differ, the two
    // reasons are joined with " y ".
    if (!centre.empty() && earlier.centre != centre)
        why = otherOnes("centro", result_names::kCentre, earlier.centre, centre);
    if (!year.empty() && earlier.year != year)
        why += (why.empty() ? "" : " y ") + otherOnes("curso", result_names::kYear, earlier.year, year);
    if (why.empty())
        return std::nullopt;
    return "El resultado anterior es " + why;
}

namespace {

// kNone marks "no counterpart": an unmatched section, an added activity without an earlier one, or
// a text not yet in the output.
constexpr std::uint32_t kNone = ResultComparison::kNone;
using Values = std::array<std::uint32_t, 6>;
// These are positions within an activity's six values.
enum : std::size_t { kActivityCode = 0, kDay = 1, kSlot = 2, kGroup = 4, kSubject = 5 };

// One side of the comparison, its texts numbered with the other's.
struct Side {
    const ResultActivities& result;
    // Equal texts on both sides get the same joint number, so values can be compared as numbers
    // across the results.
    std::vector<std::uint32_t> joint; // its text number -> the joint one

    Values values(std::size_t activity) const
    {
        Values v;
        // Each of the activity's own text numbers is translated into the joint numbering.
        for (std::size_t k = 0; k < 6; ++k)
            v[k] = joint[result.activities[activity].value[k]];
        return v;
    }
};

std::size_t hashOf(const Values& values)
{
    // This mixes the six numbers for the open-addressed table in `difference`. Only the low bits
    // are used, through the mask, and the final shift folds higher bits into them.
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::uint32_t v : values)
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

class Comparer {
public:
    Comparer(const ResultActivities& earlier, const ResultActivities& current, ResultComparison& out)
        : m_earlier{earlier, {}}, m_current{current, {}}, m_out(out)
    {
        // Both sides' texts are numbered jointly before anything else, because m_numbering fills
        // m_texts. m_outNumber is therefore sized to every text the comparison can meet.
        for (Side* side : {&m_earlier, &m_current}) {
            side->joint.reserve(side->result.texts.size());
            for (const std::string& text : side->result.texts)
                side->joint.push_back(m_numbering.number(text));
        }
        m_outNumber.assign(m_texts.size(), kNone);
        // Joint text 0 is the one m_texts starts with. It maps to output number 0 and is never
        // appended by outText.
        m_outNumber[0] = 0;
    }

    void compare()
    {
        // Current sections are matched to earlier ones first. Unmatched current ones are new,
        // matched pairs are compared, and earlier ones left unmatched are gone.
        const std::vector<std::uint32_t> matchOf = matchSections();
        std::vector<bool> matched(m_earlier.result.sections.size(), false);
        for (std::size_t c = 0; c < matchOf.size(); ++c) {
            if (matchOf[c] == kNone) {
                newSection(c);
            } else {
                matched[matchOf[c]] = true;
                comparePair(matchOf[c], c);
            }
        }
        for (std::size_t e = 0; e < matched.size(); ++e)
            if (!matched[e])
                goneSection(e);
        // Removed activities are ordered by earlier activity, then by section, before their values
        // are copied into the output.
        std::stable_sort(m_removed.begin(), m_removed.end());
        m_out.removed.reserve(m_removed.size());
        for (const auto& [activity, section] : m_removed)
            m_out.removed.push_back(earlierActivity(activity, section));
        // The sort runs only when the sections did not give changes in activity order. Being
        // stable, it keeps the order in which each section listed its changes.
        if (!std::is_sorted(m_out.changes.begin(), m_out.changes.end(),
                            [](const auto& a, const auto& b) { return a.activity < b.activity; }))
            std::stable_sort(m_out.changes.begin(), m_out.changes.end(),
                             [](const auto& a, const auto& b) { return a.activity < b.activity; });
    }

private:
    static constexpr std::int64_t kNotANumber = -1;

    // For each current section, the earlier one it matches, or kNone: by X_EMPLEADO and
    // F_TOMAPOS, the k-th of a pair with the k-th.
    std::vector<std::uint32_t> matchSections() const
    {
        const auto keyOf = [](const Side& side, const ResultActivities::Section& s) {
            // The joint employee number takes the high 32 bits and the taking-office number the
            // low 32.
            return std::uint64_t{side.joint[s.employee]} << 32 | side.joint[s.takingOffice];
        };
        const auto& earlier = m_earlier.result.sections;
        std::unordered_map<std::uint64_t, std::uint32_t> next; // the first earlier one of a pair not yet matched
        std::vector<std::uint32_t> following(earlier.size(), kNone);
        next.reserve(earlier.size());
        // The walk is backwards, so that `next` ends at the first earlier section of each key and
        // `following` chains it to the later ones in order. For example, with earlier sections 2,
        // 5 and 7 sharing a key: 7, then 5 (following[5] = 7), then 2 (following[2] = 5).
        for (std::size_t e = earlier.size(); e-- > 0;) {
            auto [it, inserted] = next.try_emplace(keyOf(m_earlier, earlier[e]), static_cast<std::uint32_t>(e));
            if (!inserted)
                following[e] = std::exchange(it->second, static_cast<std::uint32_t>(e));
        }
        std::vector<std::uint32_t> matchOf;
        matchOf.reserve(m_current.result.sections.size());
        for (const ResultActivities::Section& section : m_current.result.sections) {
            const auto it = next.find(keyOf(m_current, section));
            if (it == next.end() || it->second == kNone) {
                matchOf.push_back(kNone);
            } else {
                matchOf.push_back(it->second);
                // This advances along the chain, so the current sections of that key take 2, then
                // 5, then 7, and a fourth gets kNone.
                it->second = following[it->second];
            }
        }
        return matchOf;
    }

    void newSection(std::size_t c)
    {
        const ResultActivities::Section& section = m_current.result.sections[c];
        ResultComparison::Section& out = addSection(m_current, section);
        out.current = static_cast<std::uint32_t>(c);
        out.isNew = true;
        out.added = section.activityCount;
        // Each activity of a new section is a change with no earlier activity.
        for (std::size_t a = 0; a < section.activityCount; ++a)
            m_out.changes.push_back({static_cast<std::uint32_t>(section.firstActivity + a), kNone});
        ++m_out.teachersNew;
        m_out.added += section.activityCount;
    }

    void goneSection(std::size_t e)
    {
        const ResultActivities::Section& section = m_earlier.result.sections[e];
        // This is the place the section is about to take in m_out.sections, taken before
        // addSection appends it.
        const auto index = static_cast<std::uint32_t>(m_out.sections.size());
        ResultComparison::Section& out = addSection(m_earlier, section);
        out.gone = true;
        out.removed = section.activityCount;
        for (std::size_t a = 0; a < section.activityCount; ++a)
            m_removed.emplace_back(section.firstActivity + a, index);
        ++m_out.teachersGone;
        m_out.removedCount += section.activityCount;
    }

    ResultComparison::Section& addSection(const Side& side, const ResultActivities::Section& section)
    {
        // The reference is valid only until the next emplace_back, which can reallocate. Callers
        // finish with it before adding another section.
        ResultComparison::Section& out = m_out.sections.emplace_back();
        out.employee = outText(side.joint[section.employee]);
        out.takingOffice = outText(side.joint[section.takingOffice]);
        return out;
    }

    // The week of one teacher section in both results.
    void comparePair(std::size_t e, std::size_t c)
    {
        const ResultActivities::Section& was = m_earlier.result.sections[e];
        const ResultActivities::Section& is = m_current.result.sections[c];
        // Identical values in the same order need neither the hash table nor an output section.
        if (sameInOrder(was, is))
            return; // most sections of a result made again: no table needed
        m_added.clear();
        m_gone.clear();
        m_moved.clear();
        difference(was, is);
        // Moves are sought only when something was both added and gone.
        if (!m_added.empty() && !m_gone.empty())
            pairMoves();
        // The same activities in another order give no added or gone ones, so a reordering alone
        // is not reported.
        if (m_added.empty() && m_gone.empty() && m_moved.empty())
            return;

        const auto index = static_cast<std::uint32_t>(m_out.sections.size());
        ResultComparison::Section& out = addSection(m_current, is);
        out.current = static_cast<std::uint32_t>(c);
        out.added = m_added.size();
        out.removed = m_gone.size();
        out.moved = m_moved.size();
        ++m_out.teachersChanged;
        m_out.added += m_added.size();
        m_out.removedCount += m_gone.size();
        m_out.moved += m_moved.size();

        // Added activities join the moved ones with no earlier counterpart and are sorted by
        // current activity. This section's changes therefore come in current order, and each move
        // also records its earlier form in m_out.was.
        for (const std::size_t a : m_added)
            m_moved.emplace_back(a, kNone);
        std::sort(m_moved.begin(), m_moved.end());
        for (const auto& [activity, from] : m_moved) {
            std::uint32_t movedFrom = kNone;
            if (from != kNone) {
                movedFrom = static_cast<std::uint32_t>(m_out.was.size());
                m_out.was.push_back(earlierActivity(from, index));
            }
            m_out.changes.push_back({static_cast<std::uint32_t>(activity), movedFrom});
        }
        for (const std::size_t a : m_gone)
            m_removed.emplace_back(a, index);
    }

    bool sameInOrder(const ResultActivities::Section& was, const ResultActivities::Section& is) const
    {
        // Sections with different activity counts cannot be identical.
        if (was.activityCount != is.activityCount)
            return false;
        for (std::size_t a = 0; a < was.activityCount; ++a)
            if (m_earlier.values(was.firstActivity + a) != m_current.values(is.firstActivity + a))
                return false;
        return true;
    }

    // The multiset difference by all six values: into m_added (current activities, in order)
    // and m_gone (earlier ones, in order); the first ones of equal values are kept.
    void difference(const ResultActivities::Section& was, const ResultActivities::Section& is)
    {
        // The table has at least 16 slots and at least twice the earlier count, always a power of
        // two. It is never more than half full, so the probe always reaches a match or an empty
        // slot.
        std::size_t slots = 16;
        while (slots < 2 * was.activityCount)
            slots *= 2;
        m_table.assign(slots, Entry{});
        const std::size_t mask = slots - 1;
        const auto find = [&](const Values& values) -> Entry& {
            for (std::size_t i = hashOf(values) & mask;; i = (i + 1) & mask) {
                Entry& entry = m_table[i];
                // An entry is found either empty or holding the same values as its first earlier
                // activity.
                if (entry.count == 0 || m_earlier.values(entry.activity) == values)
                    return entry;
            }
        };
        for (std::size_t a = was.firstActivity; a < was.firstActivity + was.activityCount; ++a) {
            Entry& entry = find(m_earlier.values(a));
            if (entry.count++ == 0)
                entry.activity = static_cast<std::uint32_t>(a);
        }
        // The first `count` current activities with given values are kept; any beyond that are
        // added. A value absent from the earlier section finds an empty entry, where `count` is 0,
        // and is never inserted.
        for (std::size_t a = is.firstActivity; a < is.firstActivity + is.activityCount; ++a) {
            Entry& entry = find(m_current.values(a));
            if (entry.kept < entry.count)
                ++entry.kept;
            else
                m_added.push_back(a);
        }
        // The first `kept` earlier activities with given values are matched; the rest are gone.
        // For example, earlier twice and current once gives one kept and one gone.
        for (std::size_t a = was.firstActivity; a < was.firstActivity + was.activityCount; ++a) {
            Entry& entry = find(m_earlier.values(a));
            if (entry.taken < entry.kept)
                ++entry.taken;
            else
                m_gone.push_back(a);
        }
    }

    // Of those gone and those added, each of the same subject and group taken in day and slot
    // order, the k-th gone one with the k-th added one: a class moved.
    void pairMoves()
    {
        // The slot ranks cover every joint text and do not depend on the section, so they are
        // computed once per comparison.
        if (m_slotRank.empty())
            rankSlotTexts();
        const std::vector<MoveKey> gone = moveKeys(m_earlier, m_gone), added = moveKeys(m_current, m_added);
        m_gone.clear();
        m_added.clear();
        std::size_t i = 0, j = 0;
        // This merges two lists sorted by their three group values. Equal groups pair k-th with
        // k-th in day and slot order, and leftovers stay gone or added. For example, with gone
        // MAT/1A on Monday slots 2 and 4 and added MAT/1A on Tuesday slot 1, Monday slot 2 is
        // moved and slot 4 stays gone.
        while (i < gone.size() || j < added.size()) {
            if (j == added.size() || (i < gone.size() && gone[i].group < added[j].group))
                m_gone.push_back(gone[i++].activity);
            else if (i == gone.size() || added[j].group < gone[i].group)
                m_added.push_back(added[j++].activity);
            else
                m_moved.emplace_back(added[j++].activity, static_cast<std::uint32_t>(gone[i++].activity));
        }
        // Sorting again restores activity order after the merge by group.
        std::sort(m_gone.begin(), m_gone.end());
        std::sort(m_added.begin(), m_added.end());
    }

    // What a gone or added class is sorted by: its subject and group, then day and slot, then
    // where it stands, so that equal ones keep their order.
    struct MoveKey {
        std::array<std::uint32_t, 3> group; // X_ACTIVIDAD, X_MATERIAOMC, X_UNIDAD
        std::uint32_t day, slot;            // ranks
        std::size_t activity;

        bool operator<(const MoveKey& other) const
        {
            return std::tie(group, day, slot, activity) < std::tie(other.group, other.day, other.slot, other.activity);
        }
    };

    std::vector<MoveKey> moveKeys(const Side& side, const std::vector<std::size_t>& activities) const
    {
        std::vector<MoveKey> keys;
        keys.reserve(activities.size());
        for (const std::size_t a : activities) {
            const Values v = side.values(a);
            // Day and slot are replaced by their ranks, so "10" sorts after "9" rather than by
            // bytes.
            keys.push_back({{v[kActivityCode], v[kSubject], v[kGroup]}, m_slotRank[v[kDay]], m_slotRank[v[kSlot]], a});
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Every text's place in day and slot order, once: numbers by their value (and before any
    // other text), other texts as bytes, equal numbers written differently by their bytes.
    void rankSlotTexts()
    {
        std::vector<std::pair<std::int64_t, std::uint32_t>> order; // its number (or kNotANumber), the text
        order.reserve(m_texts.size());
        for (std::size_t t = 0; t < m_texts.size(); ++t)
            order.emplace_back(numberOf(m_texts[t]), static_cast<std::uint32_t>(t));
        std::sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
            // Any number ranks before any text that is not one.
            if ((a.first == kNotANumber) != (b.first == kNotANumber))
                return b.first == kNotANumber;
            if (a.first != b.first)
                return a.first < b.first;
            // Equal numbers written differently, such as "02" and "2", are ordered by bytes, so
            // "02" comes first.
            return m_texts[a.second] < m_texts[b.second];
        });
        m_slotRank.resize(m_texts.size());
        for (std::size_t r = 0; r < order.size(); ++r)
            m_slotRank[order[r].second] = static_cast<std::uint32_t>(r);
    }

    static std::int64_t numberOf(std::string_view digits)
    {
        // At most 18 digits fit in int64 without overflow. A sign, a space or an empty text is not
        // a number.
        if (digits.empty() || digits.size() > 18)
            return kNotANumber;
        std::int64_t number = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return kNotANumber;
            number = number * 10 + (c - '0');
        }
        return number;
    }

    std::uint32_t outText(std::uint32_t joint)
    {
        // A text is copied into the output the first time it is reported, so m_out.texts holds
        // only the texts the comparison uses.
        std::uint32_t& number = m_outNumber[joint];
        if (number == kNone) {
            number = static_cast<std::uint32_t>(m_out.texts.size());
            m_out.texts.emplace_back(m_texts[joint]);
        }
        return number;
    }

    ResultComparison::EarlierActivity earlierActivity(std::size_t activity, std::uint32_t section)
    {
        ResultComparison::EarlierActivity out{};
        const Values values = m_earlier.values(activity);
        for (std::size_t k = 0; k < 6; ++k)
            out.value[k] = outText(values[k]);
        // `section` is the activity's section's place in m_out.sections.
        out.section = section;
        return out;
    }

    // Equal values in the earlier section: how many, how many the current one kept, and
    // how many of those the last walk has met.
    struct Entry {
        // `activity` is the first earlier activity with these values, the one the probe compares
        // against.
        std::uint32_t activity = 0, count = 0, kept = 0, taken = 0;
    };

    std::vector<std::string_view> m_texts{""}; // both sides' texts, each once
    TextNumbering<std::string_view> m_numbering{m_texts};
    Side m_earlier, m_current;
    ResultComparison& m_out;
    std::vector<std::uint32_t> m_outNumber;  // joint number -> number in m_out.texts
    std::vector<std::uint32_t> m_slotRank;   // joint number -> its place in day and slot order

    std::vector<Entry> m_table;
    std::vector<std::size_t> m_added, m_gone;
    std::vector<std::pair<std::size_t, std::uint32_t>> m_moved;   // current activity, earlier one (or kNone)
    std::vector<std::pair<std::size_t, std::uint32_t>> m_removed; // earlier activity, its section in m_out
};

} // namespace

ResultComparison compareResults(const ResultActivities& earlier, const ResultActivities& current,
                                std::string earlierPath)
{
    ResultComparison out;
    out.earlier = std::move(earlierPath);
    // The comparer writes straight into `out`, which outlives it.
    Comparer(earlier, current, out).compare();
    return out;
}

} // namespace enlazio
