#pragma once

#include <string_view>

namespace typeset {

// The engine's name and version, shown by the host and the developer tool.
std::string_view engine_version();

}  // namespace typeset
