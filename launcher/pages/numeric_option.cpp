#include "launcher/pages/numeric_option.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// A double holds every integer up to 2^53 exactly; a 64-bit slider keeps
// its arithmetic within 2^62 so that the range's width cannot overflow.
constexpr int64_t exact_double_limit = (int64_t(1) << 53) - 1;
constexpr int64_t integer_slider_limit = (int64_t(1) << 62) - 1;

int64_t positive_step(const NumericRange& range) { return range.step > 0 ? range.step : 1; }

}  // namespace

int64_t numeric_option_read(const char* text, int64_t minimum) {
    if (!text || !*text) return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno == ERANGE || end == text || *end != '\0') return minimum;
    return value;
}

int64_t numeric_option_clamp(int64_t value, const NumericRange& range) {
    // A provider's inverted range keeps its minimum, as the commit rule reads it.
    return std::max(range.minimum, std::min(value, range.maximum));
}

int64_t numeric_option_commit_value(int64_t value, const NumericRange& range) {
    const int64_t clamped = numeric_option_clamp(value, range);
    // The distance from the minimum can exceed int64 for the widest ranges.
    const uint64_t distance = uint64_t(clamped) - uint64_t(range.minimum);
    return int64_t(uint64_t(clamped) - distance % uint64_t(positive_step(range)));
}

int numeric_option_scale_decimals(int64_t scale) {
    int decimals = 1;
    for (int64_t rest = scale; rest > 19; rest /= 10) ++decimals;
    return decimals;
}

NumericWidget numeric_option_widget(bool slider, int64_t scale, const NumericRange& range) {
    if (slider && scale <= 1 && range.minimum >= -integer_slider_limit - 1 && range.maximum <= integer_slider_limit)
        return NumericWidget::integer_slider;
    if (slider && scale > 1 && range.minimum >= -exact_double_limit && range.maximum <= exact_double_limit)
        return NumericWidget::scaled_slider;
    return NumericWidget::input_field;
}
