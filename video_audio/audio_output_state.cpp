// The output stage's "AOUT" save-state block (version 2, 67728 bytes,
// little-endian).
#include <cmath>
#include <cstring>

#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

constexpr uint32_t block_version = 2;

// Byte offsets inside the block.
namespace aout {
constexpr size_t version = 0;
constexpr size_t enabled = 4;
constexpr size_t console_kind = 8;
constexpr size_t legacy_count = 12;
constexpr size_t ring_write = 16;
constexpr size_t ring_read = 20;
constexpr size_t cycles_per_sample = 24;
constexpr size_t legacy_phase = 32;
constexpr size_t legacy_sum = 40;
constexpr size_t filter = 48;  // seven doubles, in AudioFilterState order
constexpr size_t ring = 104;
constexpr size_t stage = 65640;
// The stage field ends at 65644, so four unused bytes precede this one and keep the 64-bit fields
// on multiples of 8.
constexpr size_t input_cycle = 65648;
constexpr size_t output_index = 65656;
constexpr size_t last_level = 65664;
constexpr size_t running_sum = 65672;
constexpr size_t deltas = 65680;
}  // namespace aout
static_assert(aout::ring + 2 * audio_ring_size == aout::stage);
static_assert(aout::deltas + 8 * audio_delta_slots == apu_output_block_size);
static_assert(sizeof(AudioFilterState) == 7 * sizeof(double));

// Copying bytes lets a field sit at any alignment in the caller's buffer. The bytes keep the
// host's order, so the type given must have exactly the width the layout reserves.
template <typename T>
void put(uint8_t* block, size_t offset, T value) {
    std::memcpy(block + offset, &value, sizeof value);
}
template <typename T>
T get(const uint8_t* block, size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

// Everything a block carries beyond its configuration.
struct DynamicState {
    uint32_t legacy_count;
    uint32_t ring_write, ring_read;
    double legacy_phase, legacy_sum;
    // Kept in AudioFilterState order, so take_dynamic can copy it over the struct whole.
    double filter[7];
    uint64_t input_cycle, output_index;
    double last_level, running_sum;
    double deltas[audio_delta_slots];
};

bool bounded(double value) { return std::isfinite(value) && std::fabs(value) <= 1000000.0; }

// Fills a staged copy, so the values can be checked before the live stage changes. The ring is not
// staged: any 16-bit pattern is a valid sample, and take_dynamic copies it straight from the
// block.
void read_dynamic(const uint8_t* block, DynamicState& d) {
    d.legacy_count = get<uint32_t>(block, aout::legacy_count);
    d.ring_write = get<uint32_t>(block, aout::ring_write);
    d.ring_read = get<uint32_t>(block, aout::ring_read);
    d.legacy_phase = get<double>(block, aout::legacy_phase);
    d.legacy_sum = get<double>(block, aout::legacy_sum);
    for (int i = 0; i < 7; ++i) d.filter[i] = get<double>(block, aout::filter + 8 * i);
    d.input_cycle = get<uint64_t>(block, aout::input_cycle);
    d.output_index = get<uint64_t>(block, aout::output_index);
    d.last_level = get<double>(block, aout::last_level);
    d.running_sum = get<double>(block, aout::running_sum);
    for (uint32_t i = 0; i < audio_delta_slots; ++i) d.deltas[i] = get<double>(block, aout::deltas + 8 * i);
}

bool block_valid(const uint8_t* block, const DynamicState& d) {
    const uint32_t enabled = get<uint32_t>(block, aout::enabled);
    const int32_t kind = get<int32_t>(block, aout::console_kind);
    const int32_t stage = get<int32_t>(block, aout::stage);
    const double cps = get<double>(block, aout::cycles_per_sample);
    if (get<uint32_t>(block, aout::version) != block_version || enabled > 1) return false;
    if (stage > 1) return false;
    // The default kind stands for a stage that has never been enabled, since enabling replaces it
    // with NES or Famicom; an enabled block must therefore name one of those two.
    if (kind != console_nes && kind != console_famicom && !(kind == console_default && enabled == 0)) return false;
    // Zero cycles per sample is likewise accepted only with output off; an enabled stage needs at
    // least one CPU cycle per sample.
    if (!std::isfinite(cps) || cps < 0.0 || (enabled && cps < 1.0)) return false;
    if (!std::isfinite(d.legacy_phase) || d.legacy_phase < 0.0) return false;
    // The legacy stage subtracts a period as soon as the phase reaches it, so a stored phase must
    // lie below the period: with 37.3 cycles per sample, 37.2 passes and 37.3 is refused. With no
    // period the phase must be 0.
    if (cps != 0.0 ? !(cps > d.legacy_phase) : d.legacy_phase != 0.0) return false;
    // Allows 1000000 for each level summed and one more as slack, so a count of 2 permits a
    // magnitude up to 3000000.
    if (!std::isfinite(d.legacy_sum) || std::fabs(d.legacy_sum) > (double(d.legacy_count) + 1.0) * 1000000.0)
        return false;
    // A period of 37.3 cycles takes in at most 38 levels, hence the rounding up.
    if (d.legacy_count > std::ceil(cps)) return false;
    // audio_output_emit stores at ring_write without masking it, so an index outside the ring
    // would write past the array.
    if (d.ring_write >= audio_ring_size || d.ring_read >= audio_ring_size) return false;
    for (double value : d.filter)
        if (!bounded(value)) return false;
    if (!bounded(d.last_level) || !bounded(d.running_sum)) return false;
    for (double value : d.deltas)
        if (!bounded(value)) return false;
    // Samples made at another rate cannot continue this stream.
    if (enabled && audio_output.enabled && cps != audio_output.cycles_per_sample) return false;
    return true;
}

// Expects a block that block_valid has accepted. The configuration and the filter coefficients
// stay as they are in the live stage.
void take_dynamic(const uint8_t* block, const DynamicState& d) {
    AudioOutputStage& s = audio_output;
    s.legacy_count = d.legacy_count;
    s.legacy_sum = d.legacy_sum;
    s.legacy_phase = d.legacy_phase;
    std::memcpy(&s.filter, d.filter, sizeof s.filter);
    s.ring_write = d.ring_write;
    s.ring_read = d.ring_read;
    std::memcpy(s.ring, block + aout::ring, sizeof s.ring);
    s.input_cycle = d.input_cycle;
    s.output_index = d.output_index;
    s.last_level = d.last_level;
    s.running_sum = d.running_sum;
    std::memcpy(s.deltas, d.deltas, sizeof s.deltas);
}

// The synthesis resets leave the filter memory and the ring alone, so both are cleared here too;
// unread samples are dropped.
void reset_dynamic() {
    AudioOutputStage& s = audio_output;
    audio_synthesis_reset_legacy();
    audio_synthesis_reset_band_limited();
    s.filter = {};
    s.ring_write = 0;
    s.ring_read = 0;
    std::memset(s.ring, 0, sizeof s.ring);
}

}  // namespace

// A buffer too short for the block gets nothing and the answer 0, so a
// caller that trusts the answer as a length never writes a torn section.
size_t apu_output_state_save(uint8_t* buffer, size_t size) {
    if (!buffer) return apu_output_block_size;
    if (size < apu_output_block_size) return 0;
    // Pays the owed cycles before any field is read, so that the sums, positions and ring saved
    // all belong to the same moment.
    apu_sync();
    const AudioOutputStage& s = audio_output;
    // Clears the padding after the stage field as well, so equal states give identical blocks.
    std::memset(buffer, 0, apu_output_block_size);
    put<uint32_t>(buffer, aout::version, block_version);
    put<uint32_t>(buffer, aout::enabled, s.enabled ? 1 : 0);
    put<int32_t>(buffer, aout::console_kind, s.console_kind);
    put<uint32_t>(buffer, aout::legacy_count, s.legacy_count);
    put<uint32_t>(buffer, aout::ring_write, s.ring_write);
    put<uint32_t>(buffer, aout::ring_read, s.ring_read);
    put<double>(buffer, aout::cycles_per_sample, s.cycles_per_sample);
    put<double>(buffer, aout::legacy_phase, s.legacy_phase);
    put<double>(buffer, aout::legacy_sum, s.legacy_sum);
    std::memcpy(buffer + aout::filter, &s.filter, sizeof s.filter);
    std::memcpy(buffer + aout::ring, s.ring, sizeof s.ring);
    put<int32_t>(buffer, aout::stage, s.stage);
    put<uint64_t>(buffer, aout::input_cycle, s.input_cycle);
    put<uint64_t>(buffer, aout::output_index, s.output_index);
    put<double>(buffer, aout::last_level, s.last_level);
    put<double>(buffer, aout::running_sum, s.running_sum);
    std::memcpy(buffer + aout::deltas, s.deltas, sizeof s.deltas);
    return apu_output_block_size;
}

bool apu_output_state_load(const uint8_t* data, size_t size, bool apply) {
    // Loading needs the exact size, whereas saving accepts a larger buffer.
    if (!data || size != apu_output_block_size) return false;
    DynamicState staged;
    read_dynamic(data, staged);
    if (!block_valid(data, staged)) return false;
    // A check without apply ends here, before apu_sync, and so changes nothing.
    if (!apply) return true;
    // Owed cycles go into the outgoing state; paid after the load, they would be added to the
    // restored sums and ring.
    apu_sync();
    const AudioOutputStage& s = audio_output;
    // The console kind is not compared: both filter chains run whichever is selected, so their
    // saved memory fits either kind, and the live kind stays in force.
    const bool same_configuration = (get<uint32_t>(data, aout::enabled) != 0) == s.enabled &&
                                    get<double>(data, aout::cycles_per_sample) == s.cycles_per_sample &&
                                    get<int32_t>(data, aout::stage) == s.stage;
    if (same_configuration) take_dynamic(data, staged);
    else reset_dynamic();
    // The cached mix level predates the load, so the next apu_mix_level call works it out again.
    apu_mix.levels_dirty = 1;
    // A valid block from another configuration also returns true, although it only reset the
    // stage.
    return true;
}
