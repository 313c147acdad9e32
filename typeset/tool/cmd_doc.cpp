// `doc FILE` and `style FILE`: read a manuscript or a print style and print the record as one line of
// JSON with every field present, or the reader's message.
#include <cstdio>
#include <optional>
#include <string>

#include "book/files.hh"
#include "tool.h"
#include "typeset/model.h"

namespace {

template <class Parse>
int print_record(const std::vector<std::string>& args, Parse&& parse) {
    if (args.size() != 1) {
        std::fprintf(stderr, "expected one file\n");
        return 2;
    }
    const std::optional<std::string> text = typeset::read_text_file(args[0]);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
        return 2;
    }
    auto result = parse(*text);
    if (!result) {
        std::printf("%s\n", result.error().c_str());
        return 1;
    }
    std::printf("%s\n", typeset::to_json(*result).c_str());
    return 0;
}

tool::Register doc_cmd("doc", "doc FILE        read a manuscript and print it with every field", [](const auto& args) {
    return print_record(args, [](const std::string& t) { return typeset::parse_document(t); });
});

tool::Register style_cmd("style", "style FILE      read a print style and print it with every default",
                         [](const auto& args) {
                             return print_record(args, [](const std::string& t) { return typeset::parse_print_style(t); });
                         });

}  // namespace
