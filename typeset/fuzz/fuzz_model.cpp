// Any text, read as a manuscript and as a print style, gives a record or one positioned message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "typeset/model.h"
#include "typeset/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = typeset::parse_document(text);
    if (doc) {
        // What was read prints and reads back the same.
        std::string printed = typeset::to_json(*doc);
        auto again = typeset::parse_document(printed);
        if (!again || typeset::to_json(*again) != printed) std::abort();
        for (const typeset::Block& b : doc->blocks)
            if (auto* p = std::get_if<typeset::Block::Paragraph>(&b.value)) typeset::smarten_runs(p->runs);
    } else if (doc.error().find(" at line ") == std::string::npos) {
        std::abort();
    }
    auto style = typeset::parse_print_style(text);
    if (style) {
        std::string printed = typeset::to_json(*style);
        auto again = typeset::parse_print_style(printed);
        if (!again || typeset::to_json(*again) != printed) std::abort();
    } else if (style.error().find(" at line ") == std::string::npos) {
        std::abort();
    }
    return 0;
}
