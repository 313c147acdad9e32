// The program's own commands, typeset_pdf and typeset_preview: the seam where the engine's entries join
// the dispatcher. Each call reads its named arguments in order (Args), moves them into a job on a worker
// thread, sends page messages on its channel from that thread, and answers once. Folder and file arguments
// (`resources`, `bundle`, `out`, `dir`) go through checked_path_argument, so the web view's own data folder
// stays out of reach.
#pragma once
#include "bridge/dispatcher.h"
#include "services/env.h"

namespace tessalind {

void register_typesetting_commands(Dispatcher& d, ServiceEnv& env);

}  // namespace tessalind
