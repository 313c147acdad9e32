// typeset-tool: a developer's window into the engine, for tests and benchmarks.
#include <cstdio>

#include "tool.h"
#include "typeset/version.h"

namespace tool {
// Holds the table that maps command names to their entries and runs the one named on the command
// line; being a local static, it is built on first use, so registrations from other files can run
// in any order before main.
std::map<std::string, Entry>& commands() {
    static std::map<std::string, Entry> table;
    return table;
}
}  // namespace tool

static tool::Register version_cmd("version", "version", [](const std::vector<std::string>&) {
    std::printf("%.*s\n", int(typeset::engine_version().size()), typeset::engine_version().data());
    return 0;
});

int main(int argc, char** argv) {
    auto& table = tool::commands();
    if (argc < 2 || !table.count(argv[1])) {
        std::fprintf(stderr, "usage: typeset-tool COMMAND ...\ncommands:\n");
        for (auto& [name, entry] : table) std::fprintf(stderr, "  %s\n", entry.usage.c_str());
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    // The name was checked above, so this lookup cannot insert an empty entry.
    return table[argv[1]].run(args);
}
