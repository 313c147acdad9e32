// Every field of every record, walked from the field tables: changed on its own, it shows in the printed
// form and survives being read back. A field added to a table is covered here without another edit.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "model/fields.hh"
#include "typeset/model.h"

namespace {

using namespace typeset;
using namespace typeset::model;

// A value unlike the one given, of the same type.
void change(std::string& v) { v += "-changed"; }
void change(double& v) { v += 0.25; }
void change(bool& v) { v = !v; }
void change(std::uint64_t& v) { v += 2; }
void change(std::uint8_t& v) { v = std::uint8_t(v + 1); }
void change(std::optional<std::string>& v) { v = v.value_or("") + "-changed"; }
void change(Boxed<std::string>& v) { v = (v ? *v : std::string()) + "-changed"; }
void change(std::optional<std::uint64_t>& v) { v = v.value_or(0) + 2; }
void change(std::optional<Align>& v) { v = v == Align::Right ? Align::Center : Align::Right; }

// The record a path reaches: an empty list gains an element, an absent record is made present.
template <class T>
T& reach(T& v) {
    return v;
}
template <class T>
T& reach(std::vector<T>& v) {
    if (v.empty()) v.emplace_back();
    return v.front();
}
template <class T>
T& reach(std::optional<T>& v) {
    if (!v) v.emplace();
    return *v;
}
template <class T>
T& reach(Boxed<T>& v) {
    if (!v) v = T{};
    return *v;
}

template <class M>
struct Inner {
    using type = M;
};
template <class T>
struct Inner<std::vector<T>> {
    using type = T;
};
template <class T>
struct Inner<std::optional<T>> {
    using type = T;
};
template <class T>
struct Inner<Boxed<T>> {
    using type = T;
};

// Calls `each(path, change_it)` for every leaf field below T, where `change_it(root)` changes that one
// field of a root record reached through `get`.
template <class Root, class T, class Each>
void each_leaf(const std::string& path, std::function<T&(Root&)> get, Each& each) {
    for_each_field<T>([&](const auto& f) {
        using M = typename std::remove_cvref_t<decltype(f)>::member_type;
        using I = typename Inner<M>::type;
        std::string here = path + "." + std::string(f.key);
        auto member = f.member;
        if constexpr (IsRecord<I> && !std::is_same_v<M, std::vector<Block>>) {
            std::function<I&(Root&)> inner = [get, member](Root& root) -> I& { return reach(get(root).*member); };
            each_leaf<Root, I>(here, inner, each);
        } else if constexpr (std::is_same_v<I, RunList>) {
            std::function<Run&(Root&)> inner = [get, member](Root& root) -> Run& {
                return reach(reach(get(root).*member));
            };
            each_leaf<Root, Run>(here + "[0]", inner, each);
        } else if constexpr (!std::is_same_v<M, std::vector<Block>>) {
            each(here, [get, member](Root& root) { change(get(root).*member); });
        }
    });
}

template <class T>
std::string round_trip(const T& value) {
    std::string printed = to_json(value);
    if constexpr (std::is_same_v<T, Document>) {
        auto read = parse_document(printed);
        return read ? to_json(*read) : read.error();
    } else {
        auto read = parse_print_style(printed);
        return read ? to_json(*read) : read.error();
    }
}

// Changes one field of a fresh root at a time: each change prints differently from every other and
// from the unchanged roots, and reads back as printed.
template <class Root>
struct LeafCheck {
    std::set<std::string> printed;
    int leaves = 0;
    void operator()(const std::string& path, const auto& change_it) {
        Root root;
        change_it(root);
        std::string text = to_json(root);
        EXPECT_TRUE(printed.insert(text).second) << path << " does not show in the printed form";
        EXPECT_EQ(round_trip(root), text) << path;
        ++leaves;
    }
};

TEST(ModelFields, EveryStyleFieldIsWrittenAndReadBack) {
    LeafCheck<PrintStyle> each;
    each.printed.insert(to_json(PrintStyle{}));
    each_leaf<PrintStyle, PrintStyle>("style", [](PrintStyle& s) -> PrintStyle& { return s; }, each);
    EXPECT_GT(each.leaves, 40);
}

TEST(ModelFields, EveryFieldOfEveryBlockKindIsWrittenAndReadBack) {
    LeafCheck<Document> each;
    auto& printed = each.printed;
    each_leaf<Document, Document>("document", [](Document& d) -> Document& { return d; }, each);
    for_each_block_kind([&](auto i) {
        using Kind = BlockKind<i>;
        std::function<Kind&(Document&)> get = [](Document& d) -> Kind& {
            d.blocks.resize(1);
            if (!block_as<Kind>(d.blocks[0])) d.blocks[0].value = Kind{};
            return *block_as<Kind>(d.blocks[0]);
        };
        Document base;
        get(base);
        printed.insert(to_json(base));
        EXPECT_EQ(round_trip(base), to_json(base)) << Record<Kind>::tag;
        each_leaf<Document, Kind>(std::string(Record<Kind>::tag), get, each);
    });
    EXPECT_GT(each.leaves, 40);
}

}  // namespace
