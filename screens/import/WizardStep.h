#pragma once

#include <QString>

#include <optional>

namespace wl {

// The three steps of the GPX import wizard, in the order the wizard shows them.
enum class WizardStep { fileAndCheck = 0, dataAndPreparation = 1, summaryAndExecution = 2 };

// The step of a raw value; nothing for any value other than 0, 1 or 2.
std::optional<WizardStep> wizardStepFromRaw(int raw);

// "File & Check", "Data & Preparation", "Summary & Execution".
QString wizardStepTitle(WizardStep step);

} // namespace wl
