#include "commands/typesetting.h"

namespace tessalind {

// The engine's book entries are not linked yet; until they are, both names are unknown commands.
void register_typesetting_commands(Dispatcher&, ServiceEnv&) {}

}  // namespace tessalind
