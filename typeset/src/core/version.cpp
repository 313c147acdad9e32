#include "typeset/version.h"

namespace typeset {

std::string_view engine_version() { return "0.1.0"; }

}  // namespace typeset
