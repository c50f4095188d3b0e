/*
 * Compares the parsed options against a table of pairs and prints one warning for each option
 * whose companion is missing, changing nothing in the options.
 */
#include "runtime/option_partners.h"

#include "runtime/diagnostics_log.h"

namespace {

// A range of 0 to -1 counts as not given, so asking for exactly that range draws no warning.
bool range_given(const FrameRange& range) { return range.first != 0 || range.last != -1; }

}  // namespace

void warn_options_without_partner(const RuntimeOptions& o) {
    // Zero marks a period as not given and a negative number marks a frame as not given, so
    // --trace-frame 0 counts as given while --shot-every 0 does not.
    const struct {
        bool given;
        bool partner_given;
        const char* option;
        const char* partner;
    } pairs[] = {
        {o.shot_every != 0, o.screenshot != nullptr, "--shot-every", "--screenshot"},
        {range_given(o.ring_frames), o.ring_out != nullptr, "--ring-frames", "--ring-out"},
        {range_given(o.frame_log_frames), o.frame_log != nullptr, "--frame-log-frames", "--frame-log"},
        {o.trace_frame >= 0, o.trace_out != nullptr, "--trace-frame", "--trace-out"},
        {o.state_frame >= 0, o.state_out != nullptr, "--state-frame", "--state-out"},
        {o.mem_frame >= 0, o.mem_out != nullptr, "--mem-frame", "--mem-out"},
        {o.present_every != 0, o.present_out != nullptr, "--present-every", "--present-out"},
    };
    for (const auto& pair : pairs)
        if (pair.given && !pair.partner_given)
            diag_warn("warning: %s does nothing without %s\n", pair.option, pair.partner);
}
