// The rules of a numeric mod option: how its value text reads, which
// widget edits it, and where a committed value lands on its grid.
#pragma once

#include <cstdint>

struct NumericRange {
    int64_t minimum;
    int64_t maximum;
    int64_t step;  // 0 or less counts as 1
};

enum class NumericWidget { integer_slider, scaled_slider, input_field };

// The value text as a signed decimal: an empty text reads 0, a text that
// does not read completely (or overflows) reads as the minimum.
int64_t numeric_option_read(const char* text, int64_t minimum);

int64_t numeric_option_clamp(int64_t value, const NumericRange& range);

// Clamped, then moved down onto the step grid that starts at the minimum.
int64_t numeric_option_commit_value(int64_t value, const NumericRange& range);

// The slider shows the stored integer divided by scale with this many
// decimals: 1 up to 19, one more for each further factor of ten.
int numeric_option_scale_decimals(int64_t scale);

// Sliders only where their float or 64-bit range holds the option's range.
NumericWidget numeric_option_widget(bool slider, int64_t scale, const NumericRange& range);
