// Numbers written into content streams, and the stream compressor.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <limits>
#include <string>

#include "pdf/pdf_out.hh"

namespace {

using typeset::pdf::put_num;
using typeset::pdf::round_half_away;

TEST(PdfNumbers, WritesShortestFixedForm) {
    struct Case {
        double v;
        int decimals;
        const char* want;
    };
    // Halves round away from zero, so 0.0005 gives 0.001, and zeros at the end are dropped. A
    // small negative that rounds to nothing must print as 0 without a sign. Sizes beyond
    // 1000000000 are held at that value, and values that are not finite become 0.
    const Case cases[] = {
        {0, 3, "0"},           {-0.0, 3, "0"},       {0.0004, 3, "0"},       {-0.0004, 3, "0"},
        {0.0005, 3, "0.001"},  {-0.0005, 3, "-0.001"}, {1.5, 0, "2"},        {-1.5, 0, "-2"},
        {2.5, 0, "3"},         {-206, 0, "-206"},    {12.25, 3, "12.25"},    {550.85, 3, "550.85"},
        {-13.2, 3, "-13.2"},   {100, 3, "100"},      {0.1, 3, "0.1"},        {1e12, 3, "1000000000"},
        {-1e12, 3, "-1000000000"}, {std::numeric_limits<double>::quiet_NaN(), 3, "0"},
        {std::numeric_limits<double>::infinity(), 3, "0"},
    };
    for (const Case& c : cases) {
        std::string out;
        put_num(out, c.v, c.decimals);
        EXPECT_EQ(out, c.want) << c.v << " with " << c.decimals << " decimals";
    }
}

TEST(PdfNumbers, RoundingMatchesTheLibrary) {
    // Adding 0.5 and cutting off fails here: 0.49999999999999994 plus 0.5 is already 1 in doubles,
    // and near 4503599627370497 the half no longer fits.
    const double values[] = {0.49999999999999994, 0.5, -0.5, 1.5, -2.5, 1e15 + 0.5, 4503599627370497.0,
                             -0.2, 7e300, -std::numeric_limits<double>::infinity(), 123456.4999};
    for (double v : values) {
        EXPECT_EQ(round_half_away(v), std::round(v)) << v;
        // Minus zero equals zero, so the sign of a rounded -0.2 needs its own check.
        EXPECT_EQ(std::signbit(round_half_away(v)), std::signbit(std::round(v))) << v;
    }
    EXPECT_TRUE(std::isnan(round_half_away(std::numeric_limits<double>::quiet_NaN())));
}

TEST(PdfNumbers, CompressedStreamsInflateToTheirInput) {
    using namespace std::string_literals;
    std::string text;
    // The s suffix keeps the zero bytes, which a plain literal would end at.
    for (int i = 0; i < 5000; ++i) text += "[(\x00\x41\x00\x42)-206(\x00\x43)]TJ\n"s + std::to_string(i);
    for (int level : {1, 6}) {
        typeset::pdf::Deflater deflater(level);
        ASSERT_TRUE(deflater.ok());
        std::string packed;
        ASSERT_TRUE(deflater.compress(text, packed));
        EXPECT_LT(packed.size(), text.size() / 2);
        std::string back(text.size(), '\0');
        // Goes in as the room in back and comes out as the number of bytes written.
        uLongf size = back.size();
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size,
                             reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
                  Z_OK);
        back.resize(size);
        EXPECT_EQ(back, text) << "level " << level;
    }
    std::string packed;
    typeset::pdf::Deflater deflater(1);
    ASSERT_TRUE(deflater.compress("", packed));
    EXPECT_FALSE(packed.empty());
}

}  // namespace
