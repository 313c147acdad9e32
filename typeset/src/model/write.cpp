// Compact JSON of the records, every field present, for the developer tool and tests.
#include <charconv>
#include <cmath>

#include "json/quote.hh"
#include "model/fields.hh"
#include "typeset/model.h"

namespace typeset {
namespace {

// Turns a record into one compact JSON string. The type of each value picks an overload of
// write_value, and the overloads call one another down through optionals, boxes, lists, blocks and
// records, all appending to the same Writer. The Writer checks no nesting: callers must pair open
// with close, and call key before each object member or item before each array element.
class Writer {
public:
    std::string out;

    // The key goes out unescaped, so it must hold no quote, backslash or control character. Its
    // value follows directly, without a call to item.
    Writer& key(std::string_view k) {
        if (!first_) out += ',';
        first_ = false;
        out += '"';
        out += k;
        out += "\":";
        return *this;
    }
    void open(char c) {
        out += c;
        first_ = true;
    }
    // One flag serves every depth: a container just closed was itself an entry of the one around
    // it, so the next entry there needs a comma, as in [[1],[2]].
    void close(char c) {
        out += c;
        first_ = false;
    }
    void item() {
        if (!first_) out += ',';
        first_ = false;
    }
    void str(std::string_view s) { json::append_quoted(out, s); }
    void boolean(bool b) { out += b ? "true" : "false"; }
    void num(double d) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
        std::string s(buf, ec == std::errc() ? end : buf);
        // A whole number such as 3 leaves to_chars as "3" and becomes "3.0", so it still reads as
        // a float; "1e+30" is left alone because of its e.
        if (s.find_first_of(".e") == std::string::npos && std::isfinite(d)) s += ".0";
        out += s;
    }
    void num(std::uint64_t n) { out += std::to_string(n); }

private:
    bool first_ = true;
};

// Every value writer, declared first so that each can write the others.
void write_value(Writer& w, const std::string& v);
void write_value(Writer& w, double v);
void write_value(Writer& w, bool v);
void write_value(Writer& w, std::uint64_t v);
void write_value(Writer& w, std::uint8_t v);
void write_value(Writer& w, Align v);
void write_value(Writer& w, const Block& v);
template <class T> void write_value(Writer& w, const std::optional<T>& v);
template <class T> void write_value(Writer& w, const Boxed<T>& v);
template <class T> void write_value(Writer& w, const std::vector<T>& v);
template <model::IsRecord T> void write_value(Writer& w, const T& v);

void write_value(Writer& w, const std::string& v) { w.str(v); }
void write_value(Writer& w, double v) { w.num(v); }
void write_value(Writer& w, bool v) { w.boolean(v); }
void write_value(Writer& w, std::uint64_t v) { w.num(v); }
// The cast picks the integer overload; a bare uint8_t converts equally well to double, which would
// make the call ambiguous.
void write_value(Writer& w, std::uint8_t v) { w.num(std::uint64_t(v)); }
void write_value(Writer& w, Align v) { w.str(v == Align::Center ? "center" : "right"); }

template <class T>
void write_value(Writer& w, const std::optional<T>& v) {
    // Nothing held still has to write null, because the key or comma before it is already out.
    if (v) write_value(w, *v);
    else w.out += "null";
}

template <class T>
void write_value(Writer& w, const Boxed<T>& v) {
    if (v) write_value(w, *v);
    else w.out += "null";
}

template <class T>
void write_value(Writer& w, const std::vector<T>& v) {
    w.open('[');
    for (const T& item : v) {
        w.item();
        write_value(w, item);
    }
    w.close(']');
}

// Kept apart from the braces so that a block can put its tag into the same object, ahead of the
// fields.
template <model::IsRecord T>
void write_fields(Writer& w, const T& v) {
    model::for_each_field<T>([&](const auto& f) {
        w.key(f.key);
        write_value(w, v.*f.member);
    });
}

template <model::IsRecord T>
void write_value(Writer& w, const T& v) {
    w.open('{');
    write_fields(w, v);
    w.close('}');
}

// A block is its tag followed by the fields of its kind.
void write_value(Writer& w, const Block& b) {
    w.open('{');
    std::visit(
        [&](const auto& held) {
            const auto& v = unboxed(held);
            // Writing the tag clears the first-entry flag, so the field after it gets its comma:
            // {"type":"x","k":1}.
            w.key("type").str(model::Record<std::remove_cvref_t<decltype(v)>>::tag);
            write_fields(w, v);
        },
        b.value);
    w.close('}');
}

template <class T>
std::string write_json(const T& v) {
    Writer w;
    write_value(w, v);
    // A member is not moved implicitly on return; without the move the whole text would be copied.
    return std::move(w.out);
}

}  // namespace

std::string to_json(const Document& d) { return write_json(d); }

std::string to_json(const PrintStyle& s) { return write_json(s); }

}  // namespace typeset
