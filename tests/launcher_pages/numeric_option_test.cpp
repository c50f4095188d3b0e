/*
 * Checks the arithmetic behind numeric options and the audio buffer slider with tables of inputs
 * and expected results. Nothing is drawn: reading a text, committing a value, choosing a widget
 * and placing the slider are plain functions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "launcher/pages/audio_buffer_slider.h"
#include "launcher/pages/numeric_option.h"

// The second argument is the minimum, used when the text is not wholly a number or does not fit 64
// bits. Reading does not clamp: -7 stays below the minimum 5 until it is committed.
TEST(NumericOption, ValueTextReadsAsADecimalOrTheMinimum) {
    EXPECT_EQ(numeric_option_read("42", 5), 42);
    EXPECT_EQ(numeric_option_read("-7", 5), -7);
    EXPECT_EQ(numeric_option_read("", 5), 0);  // empty reads 0 even outside the range
    EXPECT_EQ(numeric_option_read(nullptr, 5), 0);
    EXPECT_EQ(numeric_option_read("abc", 5), 5);
    EXPECT_EQ(numeric_option_read("12x", 5), 5);
    EXPECT_EQ(numeric_option_read("99999999999999999999", -3), -3);
}

// The value is clamped first and then falls to the grid, which counts from the minimum and not
// from 0: -5 is 5 above -10, steps of 4 keep 4 of that, and the result is -6.
TEST(NumericOption, CommitClampsAndFallsOntoTheStepGrid) {
    struct Case {
        int64_t value;
        NumericRange range;
        int64_t committed;
    };
    // From lowest to highest the distance is 2^64 - 1, too large for int64_t, so the offset needs
    // unsigned arithmetic. It is odd, so a step of 2 lands one below highest.
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    const int64_t highest = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {17, {0, 100, 5}, 15},
        {-4, {0, 100, 5}, 0},
        {103, {0, 100, 5}, 100},
        {99, {0, 100, 7}, 98},
        {3, {1, 10, 0}, 3},   // a step of 0 counts as 1
        {3, {1, 10, -2}, 3},
        {-7, {-10, 10, 4}, -10},
        {-5, {-10, 10, 4}, -6},
        {0, {lowest, highest, 1}, 0},
        {highest, {lowest, highest, 2}, highest - 1},
        {5, {10, 0, 1}, 10},  // an inverted range keeps its minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(numeric_option_commit_value(c.value, c.range), c.committed)
            << c.value << " in " << c.range.minimum << ".." << c.range.maximum << " step " << c.range.step;
}

TEST(NumericOption, ScaleDecimalsAndWidgets) {
    // One more decimal is added at 20, 200 and 2000.
    const std::pair<int64_t, int> decimals[] = {{2, 1}, {19, 1}, {20, 2}, {199, 2}, {200, 3}, {1999, 3}, {2000, 4}};
    for (const auto& [scale, expected] : decimals) EXPECT_EQ(numeric_option_scale_decimals(scale), expected) << scale;

    // ImGui's 64-bit sliders accept half of the integer range, -2^62 to 2^62 - 1; one more means
    // an input field.
    const int64_t big = int64_t(1) << 62;
    // A double holds integers exactly up to 2^53, so the scaled slider is offered for ends below
    // that.
    const int64_t exact = int64_t(1) << 53;
    EXPECT_EQ(numeric_option_widget(true, 1, {-big, big - 1, 1}), NumericWidget::integer_slider);
    EXPECT_EQ(numeric_option_widget(true, 0, {0, big, 1}), NumericWidget::input_field);
    EXPECT_EQ(numeric_option_widget(true, 10, {-(exact - 1), exact - 1, 1}), NumericWidget::scaled_slider);
    EXPECT_EQ(numeric_option_widget(true, 10, {0, exact, 1}), NumericWidget::input_field);
    EXPECT_EQ(numeric_option_widget(false, 1, {0, 10, 1}), NumericWidget::input_field);
}

// Position 0 is 20 and each position adds 5, so 69 falls to 9 and 180 is 32; values outside stop
// at the ends. The tag follows the exact value: 70 and 73 share position 10 but not the tag.
TEST(AudioBufferSlider, PositionsAndTags) {
    struct Case {
        int value;
        int position;
        const char* tag;
    };
    const Case cases[] = {
        {10, 0, "Experimental"},  {20, 0, "Experimental / Unstable"}, {21, 0, "Experimental"},
        {69, 9, "Experimental"},  {70, 10, "Recommended"},           {73, 10, "More reserve"},
        {180, 32, "More reserve"}, {400, 32, "More reserve"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio_buffer_position(c.value).position, c.position) << c.value;
        EXPECT_STREQ(audio_buffer_position(c.value).tag, c.tag) << c.value;
    }
    // A position must survive the trip through its value, or the slider would move by itself when
    // redrawn.
    for (int p = 0; p <= audio_buffer_last_position; ++p)
        EXPECT_EQ(audio_buffer_position(audio_buffer_value_at(p)).position, p);
    EXPECT_EQ(audio_buffer_value_at(10), 70);
}
