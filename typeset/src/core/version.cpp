/*
 * Exposes the engine's version text as a non-owning view.
 */
#include "typeset/version.h"

namespace typeset {

std::string_view engine_version() { return TESSALIND_VERSION; }

}  // namespace typeset
