// Face metrics read from the raw OS/2 and hhea tables, so that the table version and length rules
// decide which fields count.
#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "typeset/font.h"

namespace typeset {

namespace {

constexpr double kFallbackCapHeight = 0.65;
constexpr double kFallbackDescender = 0.22;
constexpr double kMaxDescender = 0.6;

// A table's bytes, held for the lifetime of this object.
class Table {
public:
    Table(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
        unsigned len = 0;
        data_ = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(blob_, &len));
        size_ = data_ ? len : 0;
    }
    ~Table() { hb_blob_destroy(blob_); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    bool present() const { return size_ > 0; }
    std::size_t size() const { return size_; }
    // Big-endian fields; a field past the end reads as nothing.
    std::optional<std::uint16_t> u16(std::size_t offset) const {
        if (offset + 2 > size_) return std::nullopt;
        return std::uint16_t((data_[offset] << 8) | data_[offset + 1]);
    }
    std::optional<std::int16_t> i16(std::size_t offset) const {
        auto v = u16(offset);
        if (!v) return std::nullopt;
        return std::int16_t(*v);
    }

private:
    hb_blob_t* blob_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

constexpr hb_tag_t kOS2 = HB_TAG('O', 'S', '/', '2');
constexpr hb_tag_t kHhea = HB_TAG('h', 'h', 'e', 'a');

// A variable face adds its metrics-variation delta at the current coordinates; a sum that no longer
// fits 16 bits leaves the table's value standing.
std::int32_t with_variation(const Face& face, hb_ot_metrics_tag_t tag, std::int32_t value) {
    if (!hb_ot_var_has_data(face.hb_face())) return value;
    double sum = std::trunc(double(value) + double(hb_ot_metrics_get_variation(face.hb_font(), tag)));
    if (!(sum >= std::numeric_limits<std::int16_t>::min() && sum <= std::numeric_limits<std::int16_t>::max()))
        return value;
    return std::int32_t(sum);
}

std::int32_t descender(const Face& face) {
    Table os2(face.hb_face(), kOS2);
    if (os2.present()) {
        std::uint16_t version = os2.u16(0).value_or(0);
        bool typo = version >= 4 && os2.size() >= 64 && (os2.u16(62).value_or(0) & (1u << 7));
        if (typo) {
            std::int32_t v = os2.size() >= 72 ? os2.i16(70).value_or(0) : 0;
            return with_variation(face, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, v);
        }
    }
    Table hhea(face.hb_face(), kHhea);
    std::int32_t v = hhea.i16(6).value_or(0);
    if (v != 0 || !os2.present()) return v;
    std::int32_t typo_descender = os2.size() >= 72 ? os2.i16(70).value_or(0) : 0;
    if (typo_descender != 0) return with_variation(face, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, typo_descender);
    std::int32_t win_descent = os2.size() >= 78 ? os2.u16(76).value_or(0) : 0;
    return with_variation(face, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, -win_descent);
}

}  // namespace

double cap_height_ratio(const FaceSet& faces, Role role) {
    const Face& face = face_for(faces, Style{false, false, role});
    Table os2(face.hb_face(), kOS2);
    if (!os2.present() || os2.u16(0).value_or(0) < 2 || os2.size() < 90) return kFallbackCapHeight;
    std::int32_t cap = with_variation(face, HB_OT_METRICS_TAG_CAP_HEIGHT, *os2.i16(88));
    return double(cap) / double(face.units_per_em());
}

double descender_ratio(const FaceSet& faces) {
    const Face& face = face_for(faces, Style{});
    double r = std::fabs(double(descender(face))) / double(face.units_per_em());
    if (r > 0 && r < kMaxDescender) return r;
    return kFallbackDescender;
}

}  // namespace typeset
