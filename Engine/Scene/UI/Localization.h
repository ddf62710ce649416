#pragma once

#include <string>

namespace Zelvane {

// The process-wide language that localized texts show: "English" at start, replaced whole by
// scripts. Main thread only.
const std::string& GetCurrentLanguage();
void SetCurrentLanguage(std::string language);

}
