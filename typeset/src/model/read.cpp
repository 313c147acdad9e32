// Reading the manuscript and the print style from JSON text.
#include <optional>
#include <string>
#include <vector>

#include "json/reader.hh"
#include "model/fields.hh"
#include "model/source.hh"
#include "typeset/model.h"

namespace typeset {
namespace model {
namespace {

constexpr std::uint64_t kU64Max = UINT64_MAX;
constexpr std::string_view kU64 = "u64";
constexpr std::string_view kU8 = "u8";

// What the record reader needs of T, made once from its field table.
template <IsRecord T>
const RecordInfo& record_info() {
    static constexpr auto keys = keys_of<T>();
    static const std::string expected = "struct " + std::string(Record<T>::name);
    static const std::string length_text =
        expected + " with " + std::to_string(keys.size()) + (keys.size() == 1 ? " element" : " elements");
    static const RecordInfo info{expected, length_text, keys.data(), keys.size(), required_of<T>()};
    return info;
}

// Every value reader, declared first so that each can read the others.
template <class Src> void read_value(Src& s, std::string& v);
template <class Src> void read_value(Src& s, double& v);
template <class Src> void read_value(Src& s, bool& v);
template <class Src> void read_value(Src& s, std::uint64_t& v);
template <class Src> void read_value(Src& s, std::uint8_t& v);
template <class Src, class T> void read_value(Src& s, std::optional<T>& v);
template <class Src, class T> void read_value(Src& s, Boxed<T>& v);
template <class Src, class T> void read_value(Src& s, std::vector<T>& v);
template <class Src, IsRecord T> void read_value(Src& s, T& v);
void read_value(TreeSource& s, std::optional<Align>& v);
void read_value(TextSource& s, std::vector<Block>& blocks);

// ---------------------------------------------------------------------------------------------
// Values, by the type of the member they fill. Records are read through their field table; nested
// records start from their own defaults, not from the member's.

template <class Src>
void read_value(Src& s, std::string& v) {
    v = s.str();
}

template <class Src>
void read_value(Src& s, double& v) {
    v = s.f64();
}

template <class Src>
void read_value(Src& s, bool& v) {
    v = s.boolean();
}

template <class Src>
void read_value(Src& s, std::uint64_t& v) {
    v = s.uint(kU64Max, kU64);
}

template <class Src>
void read_value(Src& s, std::uint8_t& v) {
    v = std::uint8_t(s.uint(255, kU8));
}

// An optional value: null leaves it out.
template <class Src, class T>
void read_value(Src& s, std::optional<T>& v) {
    if (s.null()) {
        v.reset();
        return;
    }
    T value{};
    read_value(s, value);
    v = std::move(value);
}

template <class Src, class T>
void read_value(Src& s, Boxed<T>& v) {
    if (s.null()) {
        v = std::nullopt;
        return;
    }
    T value{};
    read_value(s, value);
    v = std::move(value);
}

template <class Src, class T>
void read_value(Src& s, std::vector<T>& v) {
    std::vector<T> items;
    s.sequence(kSequence, [&] { read_value(s, items.emplace_back()); });
    v = std::move(items);
}

template <class Src, IsRecord T>
void read_value(Src& s, T& v) {
    T fresh{};
    s.record(record_info<T>(), [&](int i) {
        with_field<T>(std::size_t(i), [&](const auto& f) { read_value(s, fresh.*f.member); });
    });
    v = std::move(fresh);
}

const std::vector<std::string_view> kAlignWords{"center", "right"};

// An alignment is a word, or a map of one word to nothing.
void read_value(TreeSource& s, std::optional<Align>& v) {
    const json::Node& n = s.node();
    auto word = [](std::string_view w) {
        if (w == "center") return Align::Center;
        if (w == "right") return Align::Right;
        json::fail(json::unknown_variant(w, kAlignWords));
    };
    switch (n.kind) {
        case json::Node::Null: v.reset(); return;
        case json::Node::String: v = word(n.str); return;
        case json::Node::Map: {
            if (n.count != 1) json::fail(json::invalid_value("map", "map with a single key"));
            // The one entry follows the map node.
            const json::Node& entry = (&n)[1];
            Align a = word(entry.key);
            bool unit = entry.kind == json::Node::Null || (entry.kind == json::Node::Map && entry.count == 0);
            if (!unit) json::fail(json::invalid_type(entry.found(), "unit"));
            v = a;
            return;
        }
        default: json::fail(json::invalid_type(n.found(), "string or map"));
    }
}

// ---------------------------------------------------------------------------------------------
// Manuscript blocks: tagged by `type`, read from their buffered value

const std::vector<std::string_view> kBlockTags = [] {
    std::vector<std::string_view> tags;
    for_each_block_kind([&](auto i) { tags.push_back(Record<BlockKind<i>>::tag); });
    return tags;
}();

// The block is made from its value: a default block would first hold a title page of its own.
Block read_variant(std::size_t tag, TreeSource& s) {
    std::optional<Block> block;
    for_each_block_kind([&](auto i) {
        if (i != tag) return;
        BlockKind<i> value;
        read_value(s, value);
        block.emplace(Block{std::move(value)});
    });
    if (!block) throw InvariantError("block reader: no kind with that tag");
    return std::move(*block);
}

std::size_t read_tag(json::Reader& r) {
    std::string_view name = r.read_string("variant identifier");
    for (std::size_t i = 0; i < kBlockTags.size(); ++i)
        if (kBlockTags[i] == name) return i;
    r.refuse_here(json::unknown_variant(name, kBlockTags));
}

constexpr std::string_view kBlockExpected = "internally tagged enum Block";

// A block's entries are buffered until its tag is known, wherever the tag stands; its fields are then
// read from the buffer.
Block read_block(TextSource& s, json::Tree& tree) {
    json::Reader& r = s.reader();
    int c = r.skip_blanks();
    if (c != '{' && c != '[') r.refuse_value(kBlockExpected);
    json::Form form = r.open_record(kBlockExpected);
    tree.clear();
    tree.nodes.emplace_back();
    std::optional<std::size_t> tag;
    s.guard(form, [&] {
        std::size_t count = 0;
        if (form == json::Form::Object) {
            std::string_view key;
            while (r.next_key(key)) {
                if (key == "type") {
                    if (tag) json::fail(json::duplicate_field("type"));
                    r.colon();
                    tag = read_tag(r);
                    continue;
                }
                key = r.keep(tree, key);
                r.colon();
                r.read_tree(tree, key);
                ++count;
            }
            if (!tag) json::fail(json::missing_field("type"));
        } else {
            if (!r.next_element()) json::fail(json::missing_field("type"));
            tag = read_tag(r);
            while (r.next_element()) {
                r.read_tree(tree);
                ++count;
            }
        }
        json::Node& root = tree.nodes[0];
        root.kind = form == json::Form::Object ? json::Node::Map : json::Node::Seq;
        root.count = count;
        root.end = tree.nodes.size();
    });
    r.close(form);
    TreeSource buffered(tree, 0);
    return read_variant(*tag, buffered);
}

// The blocks of a manuscript share one buffer.
void read_value(TextSource& s, std::vector<Block>& blocks) {
    json::Tree tree;
    std::vector<Block> read;
    s.sequence(kSequence, [&] { read.push_back(read_block(s, tree)); });
    blocks = std::move(read);
}

template <class T>
Result<T> read_text(std::string_view text) {
    json::Reader reader(text);
    TextSource source(reader);
    try {
        T value{};
        read_value(source, value);
        reader.finish();
        return value;
    } catch (json::Failure& f) {
        reader.place(f);
        return Error{f.text()};
    }
}

}  // namespace
}  // namespace model

Result<Document> parse_document(std::string_view json) {
    return model::read_text<Document>(json);
}

Result<PrintStyle> parse_print_style(std::string_view json) {
    return model::read_text<PrintStyle>(json);
}

}  // namespace typeset
