// The two places a record is read from: straight from the JSON text, or from a buffered value (the
// fields of a manuscript block, read once the block's tag is known). Record readers are written once
// as templates over the source; the sources differ in where refusals are placed and in how an array
// with too many elements is refused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/reader.hh"

namespace typeset::model {

// What a record reader needs to know of a record.
struct RecordInfo {
    std::string_view expected;     // "struct Run"
    std::string_view length_text;  // "struct Run with 6 elements"
    const std::string_view* keys;  // in declaration order
    std::size_t count;
    std::uint32_t required;  // bit i: field i has no default
};

inline int field_index(const RecordInfo& info, std::string_view key) {
    for (std::size_t i = 0; i < info.count; ++i)
        if (info.keys[i] == key) return int(i);
    return -1;
}

inline constexpr std::string_view kString = "a string";
inline constexpr std::string_view kBoolean = "a boolean";
inline constexpr std::string_view kSequence = "a sequence";
inline constexpr std::string_view kF64 = "f64";

// Reading straight from the text. Refusals of a value are placed after the value; a record's own
// refusals (missing, duplicate, length) after the record, once it is closed as far as it can be.
class TextSource {
public:
    explicit TextSource(json::Reader& reader) : r_(reader) {}

    std::string str(std::string_view expected = kString) { return std::string(r_.read_string(expected)); }
    bool boolean() { return r_.read_bool(kBoolean); }
    double f64() {
        json::Number n = r_.read_number(kF64);
        switch (n.kind) {
            case json::Number::Unsigned: return double(n.u);
            case json::Number::Signed: return double(n.i);
            case json::Number::Float: break;
        }
        return n.f;
    }
    std::uint64_t uint(std::uint64_t max, std::string_view expected) {
        json::Number n = r_.read_number(expected);
        if (n.kind == json::Number::Float) r_.refuse_here(json::invalid_type(n.found(), expected));
        if (n.kind == json::Number::Signed) {
            if (n.i < 0 || std::uint64_t(n.i) > max) r_.refuse_here(json::invalid_value(n.found(), expected));
            return std::uint64_t(n.i);
        }
        if (n.u > max) r_.refuse_here(json::invalid_value(n.found(), expected));
        return n.u;
    }
    bool null() { return r_.read_null(); }

    template <class Each>
    void sequence(std::string_view expected, Each&& each) {
        r_.open_array(expected);
        guard(json::Form::Array, [&] {
            while (r_.next_element()) each();
        });
        r_.close(json::Form::Array);
    }

    template <class Field>
    void record(const RecordInfo& info, Field&& field) {
        json::Form form = r_.open_record(info.expected);
        guard(form, [&] {
            std::uint32_t seen = 0;
            if (form == json::Form::Object) {
                std::string_view key;
                while (r_.next_key(key)) {
                    int i = field_index(info, key);
                    if (i < 0) {
                        r_.colon();
                        r_.skip_value();
                        continue;
                    }
                    if (seen & (1u << i)) json::fail(json::duplicate_field(info.keys[i]));
                    seen |= 1u << i;
                    r_.colon();
                    field(i);
                }
                for (std::size_t i = 0; i < info.count; ++i)
                    if ((info.required & ~seen) & (1u << i)) json::fail(json::missing_field(info.keys[i]));
            } else {
                std::size_t i = 0;
                for (; i < info.count && r_.next_element(); ++i) field(int(i));
                for (; i < info.count; ++i)
                    if (info.required & (1u << i)) json::fail(json::invalid_length(i, info.length_text));
            }
        });
        r_.close(form);
    }

    json::Reader& reader() { return r_; }

    // Runs `body`; a refusal without position is placed where closing the container leaves the reader.
    template <class Body>
    void guard(json::Form form, Body&& body) {
        try {
            body();
        } catch (json::Failure& f) {
            if (f.line == 0) {
                r_.settle(form);
                r_.place(f);
            }
            throw;
        }
    }

private:
    json::Reader& r_;
};

// Reading from a buffered value. Refusals carry no position; the text reader that holds the buffer's
// block places them.
class TreeSource {
public:
    TreeSource(const json::Tree& tree, std::size_t index) : t_(tree), at_(index) {}

    const json::Node& node() const { return t_.nodes[at_]; }

    std::string str(std::string_view expected = kString) {
        const json::Node& n = node();
        if (n.kind != json::Node::String) json::fail(json::invalid_type(n.found(), expected));
        return std::string(n.str);
    }
    bool boolean() {
        const json::Node& n = node();
        if (n.kind != json::Node::Bool) json::fail(json::invalid_type(n.found(), kBoolean));
        return n.b;
    }
    double f64() {
        const json::Node& n = node();
        switch (n.kind) {
            case json::Node::Unsigned: return double(n.number.u);
            case json::Node::Signed: return double(n.number.i);
            case json::Node::Float: return n.number.f;
            default: json::fail(json::invalid_type(n.found(), kF64));
        }
    }
    std::uint64_t uint(std::uint64_t max, std::string_view expected) {
        const json::Node& n = node();
        if (n.kind == json::Node::Unsigned) {
            if (n.number.u > max) json::fail(json::invalid_value(n.found(), expected));
            return n.number.u;
        }
        if (n.kind == json::Node::Signed) {
            if (n.number.i < 0 || std::uint64_t(n.number.i) > max)
                json::fail(json::invalid_value(n.found(), expected));
            return std::uint64_t(n.number.i);
        }
        json::fail(json::invalid_type(n.found(), expected));
    }
    bool null() { return node().kind == json::Node::Null; }

    template <class Each>
    void sequence(std::string_view expected, Each&& each) {
        const json::Node& n = node();
        if (n.kind != json::Node::Seq) json::fail(json::invalid_type(n.found(), expected));
        std::size_t saved = at_;
        for (std::size_t c = at_ + 1, k = 0; k < n.count; ++k, c = t_.nodes[c].end) {
            at_ = c;
            each();
        }
        at_ = saved;
    }

    template <class Field>
    void record(const RecordInfo& info, Field&& field) {
        const json::Node& n = node();
        std::size_t saved = at_;
        std::uint32_t seen = 0;
        if (n.kind == json::Node::Map) {
            for (std::size_t c = at_ + 1, k = 0; k < n.count; ++k, c = t_.nodes[c].end) {
                int i = field_index(info, t_.nodes[c].key);
                if (i < 0) continue;
                if (seen & (1u << i)) json::fail(json::duplicate_field(info.keys[i]));
                seen |= 1u << i;
                at_ = c;
                field(i);
            }
            at_ = saved;
            for (std::size_t i = 0; i < info.count; ++i)
                if ((info.required & ~seen) & (1u << i)) json::fail(json::missing_field(info.keys[i]));
        } else if (n.kind == json::Node::Seq) {
            std::size_t c = at_ + 1;
            std::size_t i = 0;
            for (; i < info.count && i < n.count; ++i, c = t_.nodes[c].end) {
                at_ = c;
                field(int(i));
            }
            at_ = saved;
            for (; i < info.count; ++i)
                if (info.required & (1u << i)) json::fail(json::invalid_length(i, info.length_text));
            if (n.count > info.count)
                json::fail(json::invalid_length(n.count, json::elements_in_sequence(info.count)));
        } else {
            json::fail(json::invalid_type(n.found(), info.expected));
        }
    }

private:
    const json::Tree& t_;
    std::size_t at_;
};

}  // namespace typeset::model
