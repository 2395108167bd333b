#pragma once

#include <string>

namespace platform {

// The system's reason for a failed file operation as the pharmacist reads it: a Korean sentence
// for the reasons met on a pharmacy's PC, with the system's own text in parentheses so that an
// installer can look it up ("권한이 없습니다 (Permission denied)"). Any other error number gives
// the system's text alone.
std::string SystemErrorText(int error_number);

}  // namespace platform
