// The developer tool's subcommands register themselves, one file each.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tool {

using Command = std::function<int(const std::vector<std::string>& args)>;

struct Entry {
    Command run;
    std::string usage;
};

std::map<std::string, Entry>& commands();

struct Register {
    Register(const std::string& name, std::string usage, Command run) {
        commands()[name] = Entry{std::move(run), std::move(usage)};
    }
};

}  // namespace tool
