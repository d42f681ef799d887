// SPDX-License-Identifier: MIT
// Purpose: findings as the window and the command line show them.
#include "report/findings.h"

namespace enlazio {

std::string findingsText(const std::vector<Finding>& findings, std::size_t maxLines)
{
    std::string text;
    std::size_t shown = 0;
    for (const Finding& finding : findings) {
        if (shown == maxLines) {
            text += "… y " + std::to_string(findings.size() - shown) + " avisos más\n";
            break;
        }
        text += finding.table.empty() ? finding.message : finding.table + ": " + finding.message;
        text += '\n';
        ++shown;
    }
    return text;
}

} // namespace enlazio
