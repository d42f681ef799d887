// SPDX-License-Identifier: MIT
// Purpose: the import run: SOLUC and the six exchange tables rebuild SALIDAS, written into the result file.
#include "import/result_document.h"

#include "outcome/error.h"
#include "import/drift_check.h"
#include "xml/xml_content_writer.h"
#include "platform/utf8_path.h"
#include "xml/result_names.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace enlazio {
namespace {

using namespace result_names;

// The order matters: StreamSink indexes its two section start tags by a Section cast to
// std::size_t, so Teacher must stay 0 and Activity 1.
enum class Section { Teacher, Activity };

// Only the prefix of the seq attribute; each sink adds the section's number after it, so the first
// teacher's seq is this prefix followed by 1.
std::string_view seqPrefix(Section section)
{
    return section == Section::Teacher ? result_names::kTeacherPrefix : result_names::kActivityPrefix;
}

// Where the new content goes: nodes of the tree, or bytes of the result file.
class OutputPartSink {
public:
    virtual ~OutputPartSink() = default;
    virtual void beginStatus() = 0;                                              // ERROR
    virtual void beginSection(Section section, std::size_t number) = 0;           // listasal seq=EMPLEADO_<number>...
    virtual void value(Dato dato, std::uint32_t text) = 0;                       // salida dato=...
    // Closes the element most recently opened by beginStatus or beginSection; value writes a whole
    // element and is never closed by end, so each begin needs one end, innermost first.
    virtual void end() = 0;
};

// The new content of the output part, in the order it has always been written: the status,
// then one section per teacher with its two values and its activities.
void emitOutputPart(const ResultPlan& plan, OutputPartSink& sink)
{
    sink.beginStatus();
    // The status texts are fixed indices into plan.texts, given as ResultPlan constants, so they
    // are the same for every plan.
    sink.value(Dato::CnError, ResultPlan::kStatusCode);
    sink.value(Dato::TeError, ResultPlan::kStatusText);
    sink.end();
    for (std::size_t t = 0; t < plan.teachers.size(); ++t) {
        const ResultPlan::Teacher& teacher = plan.teachers[t];
        // Sections are numbered from 1: the teacher at index 0 becomes section 1.
        sink.beginSection(Section::Teacher, t + 1);
        sink.value(Dato::XEmpleado, teacher.employee);
        sink.value(Dato::FTomapos, teacher.takingOffice);
        // Filled by plan.values with six indices into plan.texts, one per name in kActivityValues
        // and in that order; a teacher's activities lie together in timetable->activities from
        // firstActivity on.
        std::uint32_t text[6];
        for (std::size_t a = 0; a < teacher.activityCount; ++a) {
            plan.values(plan.timetable->activities[teacher.firstActivity + a], text);
            // Activity numbering restarts at 1 for each teacher, so every teacher's first activity
            // is section 1 inside that teacher's section.
            sink.beginSection(Section::Activity, a + 1);
            for (std::size_t v = 0; v < 6; ++v)
                sink.value(kActivityValues[v], text[v]);
            sink.end();
        }
        // The teacher section is closed only after all its activity sections, which therefore end
        // up nested inside it.
        sink.end();
    }
}

// Every element a node appended to the tree.
class TreeSink : public OutputPartSink {
public:
    TreeSink(ServiceDocument& doc, XmlNode* target, const ResultPlan& plan) : m_doc(doc), m_plan(plan)
    {
        // The stack starts with target, so the status and teacher sections become children of the
        // new SALIDAS, and each activity section a child of the teacher section on top.
        m_open.push_back(target);
    }

    void beginStatus() override { begin(m_doc.createElement(kStatus)); }
    void beginSection(Section kind, std::size_t number) override
    {
        XmlNode* section = m_doc.createElement(kSection);
        m_doc.setAttribute(section, kSeq, std::string(seqPrefix(kind)) + std::to_string(number));
        begin(section);
    }
    void value(Dato dato, std::uint32_t text) override
    {
        XmlNode* value = m_doc.createElement(kValue);
        m_doc.setAttribute(value, kDato, datoName(dato));
        m_doc.setText(value, m_plan.texts[text]);
        // A value element is appended to the innermost open element without being pushed, which is
        // why values need no end call.
        m_doc.appendChild(m_open.back(), value);
    }
    void end() override { m_open.pop_back(); }

private:
    void begin(XmlNode* element)
    {
        m_doc.appendChild(m_open.back(), element);
        m_open.push_back(element);
    }

    ServiceDocument& m_doc;
    const ResultPlan& m_plan;
    std::vector<XmlNode*> m_open;
};

// Every element bytes of the file, each piece converted once: the start of each kind of
// element, and each text of the plan together with the end of its element.
class StreamSink : public OutputPartSink {
public:
    StreamSink(xml::XmlContentWriter& out, const ResultPlan& plan) : m_out(out)
    {
        // Each tag piece and each text is encoded once here, with the writer's own encoder, so the
        // calls below only put prepared bytes; this costs one encoded copy of every text of the
        // plan.
        const xml::XmlContentEncoder& encoder = out.encoder();
        m_statusStart = encoder.startTag(kStatus, {}) + encoder.startTagEnd(false);
        m_statusEnd = encoder.endTag(kStatus);
        for (Section section : {Section::Teacher, Section::Activity}) {
            std::string& start = m_sectionStart[static_cast<std::size_t>(section)];
            start = encoder.startTag(kSection, kSeq);
            // The section start tag stops inside the seq value, right after the prefix, so that
            // beginSection can put the number and then m_sectionStartEnd.
            encoder.appendAttributeValue(start, seqPrefix(section));
        }
        m_sectionStartEnd = encoder.startTagEnd(true);
        m_sectionEnd = encoder.endTag(kSection);
        for (std::size_t d = 0; d < std::size(kDatoNames); ++d) {
            std::string start = encoder.startTag(kValue, kDato);
            encoder.appendAttributeValue(start, kDatoNames[d]);
            m_valueStart[d] = start + encoder.startTagEnd(true);
            // Two forms per dato name: a start tag for a value that has text, and a whole empty
            // element for ResultPlan::kEmpty.
            m_emptyValue[d] = start + encoder.emptyEnd(kValue, true);
        }
        const std::string valueEnd = encoder.endTag(kValue);
        m_textAndEnd.reserve(plan.texts.size());
        // m_textAndEnd[i] is text i of the plan encoded and followed by the value's end tag, so
        // the index value() receives selects it directly.
        for (const std::string& text : plan.texts) {
            m_textAndEnd.emplace_back();
            encoder.appendText(m_textAndEnd.back(), text);
            m_textAndEnd.back() += valueEnd;
        }
    }

    void beginStatus() override
    {
        m_out.put(m_statusStart);
        m_open.push_back(&m_statusEnd);
    }
    void beginSection(Section section, std::size_t number) override
    {
        // A std::size_t of up to 64 bits has at most 20 decimal digits, so 24 chars always hold
        // the number and the error code is not read.
        char digits[24];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
        (void)ec;
        m_out.put(m_sectionStart[static_cast<std::size_t>(section)]);
        m_out.putAttributeValue(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        m_out.put(m_sectionStartEnd);
        m_open.push_back(&m_sectionEnd);
    }
    void value(Dato dato, std::uint32_t text) override
    {
        const auto d = static_cast<std::size_t>(dato);
        // An empty value is written as one self-closed element; any other as its prepared start
        // tag, then its prepared text together with the end tag.
        if (text == ResultPlan::kEmpty) {
            m_out.put(m_emptyValue[d]);
        } else {
            m_out.put(m_valueStart[d]);
            m_out.put(m_textAndEnd[text]);
        }
    }
    void end() override
    {
        // m_open holds pointers to end tags owned by this sink, so closing writes the innermost
        // element's end tag without building it again.
        m_out.put(*m_open.back());
        m_open.pop_back();
    }

private:
    xml::XmlContentWriter& m_out;
    std::string m_statusStart, m_statusEnd, m_sectionStart[2], m_sectionStartEnd, m_sectionEnd;
    std::string m_valueStart[std::size(kDatoNames)], m_emptyValue[std::size(kDatoNames)];
    std::vector<std::string> m_textAndEnd;
    std::vector<const std::string*> m_open;
};

} // namespace

void writeOutputPart(xml::XmlContentWriter& out, const ResultPlan& plan)
{
    // A new sink on each call, since its prepared bytes depend on both this writer's encoder and
    // this plan's texts.
    StreamSink sink(out, plan);
    emitOutputPart(plan, sink);
}

ImportSummary writeResultAsTree(ServiceDocument& doc, XmlNode* target, ImportSummary summary, const ResultPlan& plan)
{
    // Every element becomes a node under target, then the whole tree, new content included, is
    // saved to summary.resultPath; the summary itself comes back unchanged.
    TreeSink sink(doc, target, plan);
    emitOutputPart(plan, sink);
    doc.save(summary.resultPath);
    return summary;
}

ImportSummary writeResult(ServiceDocument& doc, XmlNode* target, ImportSummary summary, const ResultPlan& plan)
{
    // A document whose bytes cannot be appended exactly falls back to the tree; otherwise
    // saveAppending is handed writeOutputPart to produce the content at target.
    if (!doc.appendsExactly())
        return writeResultAsTree(doc, target, std::move(summary), plan);
    doc.saveAppending(summary.resultPath, target, [&](xml::XmlContentWriter& out) { writeOutputPart(out, plan); });
    return summary;
}

ImportSummary summaryOf(const ResultPlan& plan, const fs::path& chosenFile, const CollectedSections* sections,
                        const ServiceDocument& doc, ChosenDocumentImage* image)
{
    // Counts come from the plan; both flags start false and findings, timetable and comparison
    // empty, to be filled below or by the caller.
    ImportSummary summary{resultPathFor(chosenFile), plan.teachers.size(), plan.activityCount(), false, false, {}, {}, {}};
    // The timetable is held through a shared pointer, so naming its school here changes it for
    // every holder of plan.timetable, even though plan is const.
    plan.timetable->school = doc.inputValue(result_names::kSchoolName);
    summary.timetable = plan.timetable;
    if (sections != nullptr)
        summary.findings = image != nullptr ? image->check(plan, *sections) : checkAgainstDocument(plan, *sections);
    summary.findings.insert(summary.findings.end(), plan.findings.begin(), plan.findings.end());
    return summary;
}

RunOutcome importOutcome(ImportSummary summary, const std::filesystem::path& file, RunMode mode)
{
    RunOutcome outcome;
    outcome.direction = RunDirection::Import;
    outcome.mode = mode;
    // A refused import still yields a full outcome, with the counts of the result it would have
    // written.
    outcome.status = summary.refused ? RunStatus::Refused : RunStatus::Done;
    outcome.document = utf8Path(file);
    outcome.counts = {{"EMPLEADO", summary.teachers}, {"ACTIVIDAD", summary.activities}};
    outcome.findings = std::move(summary.findings);
    outcome.result = utf8Path(summary.resultPath);
    outcome.timetable = std::move(summary.timetable);
    outcome.comparison = std::move(summary.comparison);
    return outcome;
}

// Takes the old output part out and returns the element that receives the new content:
// the first SALIDAS child of the root once the new one has been appended. With two old
// output parts that is the second old one, as the service has always seen it.
XmlNode* replaceOutputPart(ServiceDocument& doc, const fs::path& chosenFile)
{
    XmlNode* root = doc.documentElement();
    if (!root)
        throw Error(ErrorCode::XmlStructure,
                    "El documento '" + utf8Path(chosenFile)
                        + "' no tiene elemento raíz: no se puede escribir el resultado");
    XmlNode* oldOutput = doc.selectSingleChild(root, result_names::kOutputPart);
    if (!oldOutput)
        throw Error(ErrorCode::XmlStructure,
                    "El documento '" + utf8Path(chosenFile)
                        + "' no tiene elemento " + result_names::kOutputPart
                        + " bajo su raíz: no se puede escribir el resultado");
    // Root children A, SALIDAS, B become A, B and a new empty SALIDAS, which the selection below
    // then finds first and returns.
    doc.removeChild(root, oldOutput);
    doc.appendChild(root, doc.createElement(result_names::kOutputPart));
    return doc.selectSingleChild(root, result_names::kOutputPart);
}

fs::path resultPathFor(const fs::path& chosenFile)
{
    // The name is joined as UTF-8 and converted back, so for a chosen file folder/horario.xml the
    // result is folder/ResultadoAulixhorario.xml, with no separator.
    return chosenFile.parent_path() / pathFromUtf8("ResultadoAulix" + utf8Path(chosenFile.filename()));
}

} // namespace enlazio
