// A strict JSON pull reader that knows where it stands: every refusal carries the line and byte column
// at which reading stopped. Record readers are built on it (see model/), and any caller that reads
// JSON arguments can use it the same way.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace typeset::json {

// One refusal. `line` 0 means the position is not known yet: the value reader that raised it did not
// stand on the text (a record's own check, or a buffered value). The enclosing record or list reader
// of the text puts in the position it reaches once it has closed as far as it can.
struct Failure {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    // The message, then " at line L column C" when the position is known.
    std::string text() const;
};

// Throws a refusal whose position the enclosing reader fills in.
[[noreturn]] void fail(std::string message);

// Message forms.
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// `expected` lists the accepted words: one alone, two joined by " or ", more after "one of ".
std::string unknown_variant(std::string_view found, const std::vector<std::string_view>& expected);
// "N elements in sequence" for a buffered record of N fields.
std::string elements_in_sequence(std::size_t count);

// What-was-found texts.
std::string found_bool(bool v);
std::string found_unsigned(std::uint64_t v);
std::string found_signed(std::int64_t v);
std::string found_float(double v);
std::string found_string(std::string_view v);

struct Number {
    enum Kind : std::uint8_t { Unsigned, Signed, Float } kind = Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    std::string found() const;
};

// One JSON value held in memory with its kinds intact, for records whose reading must wait until the
// whole value is seen (a tag may stand anywhere in an object). Nodes are stored in document order; a
// container's children follow it, and `end` is the index past its last descendant.
struct Node {
    enum Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Seq, Map } kind = Null;
    bool b = false;
    std::size_t count = 0;  // children of a Seq or Map
    std::size_t end = 0;
    Number number;
    std::string_view str;  // a String's text
    std::string_view key;  // the key, for a child of a Map

    std::string found() const;
};

struct Tree {
    std::vector<Node> nodes;
    std::deque<std::string> strings;  // unescaped texts that could not point into the source
    void clear() {
        nodes.clear();
        strings.clear();
    }
};

enum class Form { Object, Array };

class Reader {
public:
    static constexpr unsigned kMaxDepth = 128;

    explicit Reader(std::string_view text) : text_(text) {}

    // The next byte after blanks (not consumed), or -1 at the end of the text.
    int skip_blanks();

    // Refusals at the byte just read, or at the byte about to be read.
    [[noreturn]] void refuse_here(std::string message) const;
    [[noreturn]] void refuse_ahead(std::string message) const;
    // Fills in the position of a refusal that has none, at the byte just read.
    void place(Failure& f) const;

    // Scalars read straight from the text; a value of another kind is read over and refused as an
    // invalid type with the expected text.
    std::string_view read_string(std::string_view expected);  // valid until the next string is read
    bool read_bool(std::string_view expected);
    Number read_number(std::string_view expected);
    // `null` is read and true returned; otherwise nothing is read.
    bool read_null();
    // Reads any value and refuses it as an invalid type (a scalar is read over first).
    [[noreturn]] void refuse_value(std::string_view expected);

    // Containers. `open_*` enters one level of nesting.
    Form open_record(std::string_view expected);  // an object or an array
    void open_array(std::string_view expected);
    // Next key of the open object (false at its closing brace); the colon is left for `colon`.
    // The key is valid until the next key is read.
    bool next_key(std::string_view& key);
    void colon();
    // Next element of the open array (false at its closing bracket).
    bool next_element();
    // Closes the container: its closing character must come next.
    void close(Form form);
    // After a refusal without position inside the container: reads on as far as closing would, so that
    // the refusal is placed there. Never throws.
    void settle(Form form);

    void skip_value();
    // Reads one value into the tree (appended; `key` when it is an entry of a Map).
    void read_tree(Tree& tree, std::string_view key = {});

    // Only blanks may follow the value.
    void finish();

    // A key or string just read, kept in the tree when it does not point into the text.
    std::string_view keep(Tree& tree, std::string_view s) const;

private:
    int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
    void enter();
    void parse_ident(std::string_view rest);
    Number parse_integer(bool positive);
    Number parse_float_tail(bool positive, std::size_t start);
    std::string_view parse_string(std::string& scratch);
    void skip_string();
    void parse_escape(std::string& out);
    unsigned decode_hex4();
    void skip_number();

    std::string_view text_;
    std::size_t pos_ = 0;
    // One flag per open container: no entry read yet.
    std::vector<char> first_;
    bool escaped_ = false;  // the last string read was unescaped into a scratch buffer
    std::string scratch_;
    std::string key_scratch_;
};

}  // namespace typeset::json
