// SPDX-License-Identifier: MIT
// Purpose: the identifiers an import's result will carry, checked against the sections of the chosen document.
#pragma once

#include "import/result_plan.h"
#include "outcome/findings.h"
#include "xml/service_document.h"

#include <memory>
#include <vector>

namespace enlazio {

// Whether a finding says that the result carries an identifier the chosen document does not
// hold as the tables do (the notes that the check could not run are not).
bool isDriftFinding(const Finding& finding);

// The tables were exported months ago; the chosen document is the service as it is now. Every
// service identifier of the planned result is checked against the six tables an export of
// the document's sections would write, one finding per looked-up code or teacher, naming the
// identifier on both sides and who carries it:
// "empleado_desconocido", "profesor_cambiado", "identificador_desconocido", "codigo_cambiado".
// Empty identifiers and the activity code "G439" are not checked, nor a section the document
// lacks. A document without any of the six sections, or whose sections the export would
// refuse, gives one note saying so ("documento_sin_secciones", "secciones_ilegibles") and
// nothing else.
std::vector<Finding> checkAgainstDocument(const ResultPlan& plan, const CollectedSections& document);

// The same check with the document's image made on another thread while the load still reads
// the document: given to the load as its hand-off (CollectedSections::handOff), it takes the
// entries of the sections block by block, and imageWhileLoading images them as they come.
class ChosenDocumentImage final : public SectionHandOff {
public:
    ChosenDocumentImage();
    ~ChosenDocumentImage() override;

    bool takes(Table section) const override;
    void take(Table section, SectionEntries&& entries) override; // the load's thread

    // On another thread: images what the load hands off until loadEnded(), then returns.
    void imageWhileLoading();
    // Once the load has returned or failed; without it imageWhileLoading never returns.
    void loadEnded();
    // Once imageWhileLoading has returned, or never ran: what checkAgainstDocument finds
    // with `rest`, the sections as the load left them.
    std::vector<Finding> check(const ResultPlan& plan, const CollectedSections& rest);

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};

// The values of the document's sections that the check reads, for the load that collects
// them (CollectedSections::kept): those that fill the fields it compares, and those a
// conversion could refuse the document on; the others are only counted.
PerSection<ValuesKept> valuesTheCheckReads();

} // namespace enlazio
