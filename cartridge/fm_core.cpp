/*
 * Emulates an OPLL-type FM sound chip with nine two-operator channels, or six of them plus five
 * rhythm voices. Register writes change the state at once but leave derived values to per-operator
 * update requests, which the next chip sample applies before stepping that operator. One chip
 * sample advances the modulation counters, envelopes, phases and noise, then computes the voices.
 * The sample functions run as many chip samples as the output rate calls for, mix them and pass
 * them through a resampler where the rates differ. The patch tables must be decoded before a core
 * is used, which creation takes care of.
 */
#include "cartridge/fm_core.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "cartridge/fm_patch_sets.h"
#include "cartridge/fm_tables.h"

namespace {

constexpr int rhythm_bd = 6, rhythm_hh_sd = 7, rhythm_tom_cym = 8;  // channels
// Channel c owns operators 2c and 2c+1, so channel 7 holds HH at 14 and SD at 15.
constexpr int op_bd_mod = 12, op_bd_car = 13, op_hh = 14, op_sd = 15, op_tom = 16, op_cym = 17;

// 19 instruments of two operators give 38 entries, the modulator at 2i and the carrier at 2i+1.
// FmOperator::patch indexes a row of this shape.
FmPatch decoded_sets[fm_patch_set_count][38];
bool sets_decoded = false;

void decode_sets() {
    if (sets_decoded) return;
    for (int set = 0; set < fm_patch_set_count; ++set)
        for (int i = 0; i < 19; ++i) fm_patch_decode(fm_patch_sets[set][i], &decoded_sets[set][2 * i]);
    sets_decoded = true;
}

FmOperator& modulator(FmCoreState& s, int channel) { return s.operators[2 * channel]; }
FmOperator& carrier(FmCoreState& s, int channel) { return s.operators[2 * channel + 1]; }
const FmPatch& patch_of(const FmCoreState& s, const FmOperator& op) { return s.patches[op.patch]; }

// Requests pile up until apply_requests clears them, so several writes between two chip samples
// cost one recomputation.
void request(FmOperator& op, uint8_t updates) { op.update_requests |= updates; }

// The user instrument's two halves are shared by every channel playing
// instrument 0; a change reaches those channels' operators of one kind.
void request_user_instrument(FmCoreState& s, bool on_carriers, uint8_t updates) {
    for (int ch = 0; ch < 9; ++ch)
        if (s.instrument[ch] == 0) request(on_carriers ? carrier(s, ch) : modulator(s, ch), updates);
}

// Instruments 0 to 15 come from a register nibble; 16 to 18 are the rhythm ones set by
// update_rhythm_mode. Instrument 16, for example, selects patches 32 and 33.
void set_patch(FmCoreState& s, int channel, int instrument) {
    s.instrument[channel] = instrument;
    modulator(s, channel).patch = uint8_t(2 * instrument);
    carrier(s, channel).patch = uint8_t(2 * instrument + 1);
    request(modulator(s, channel), fm_update_all);
    request(carrier(s, channel), fm_update_all);
}

// Volume uses the scale of a modulator's TL: callers shift a nibble left by 2, giving 0 to 60 in
// steps of 4.
void set_volume(FmOperator& op, int volume) {
    op.volume = uint8_t(volume);
    request(op, fm_update_total_level);
}

void set_frequency(FmCoreState& s, int channel, int fnumber, int block) {
    for (FmOperator* op : {&modulator(s, channel), &carrier(s, channel)}) {
        op->fnumber = uint16_t(fnumber & 0x1FF);
        op->block = uint8_t(block & 7);
        // Packs pitch into 12 bits so the tables can be indexed by its top bits. Block 4 with
        // F-number 0x121 gives 0x921: index 73 for the level table (>> 5) and 9 for the rate table
        // (>> 8).
        op->block_fnumber = uint16_t(op->block << 9 | op->fnumber);
        request(*op, fm_update_total_level | fm_update_rate_key_scale | fm_update_envelope_rate);
    }
}

void set_sustain(FmCoreState& s, int channel, uint8_t sustain) {
    carrier(s, channel).sustain = sustain;
    request(carrier(s, channel), fm_update_envelope_rate);
    FmOperator& mod = modulator(s, channel);
    if (mod.kind & 1) {  // a rhythm carrier in the modulator's place (HH, TOM)
        mod.sustain = sustain;
        request(mod, fm_update_envelope_rate);
    }
}

// The note does not attack yet: the damp state first fades what is still sounding, and
// step_envelope calls start_note once the level is low enough.
void key_on(FmOperator& op) {
    op.key = 1;
    op.envelope_state = fm_damp;
    request(op, fm_update_envelope_rate);
}

void key_off(FmOperator& op) {
    op.key = 0;
    // A plain modulator stays in its envelope state and runs on at its current rate. With the key
    // flag clear, the next recompute_rate sets that rate to 0 and freezes its level.
    if (op.kind & 1) {
        op.envelope_state = fm_release;
        request(op, fm_update_envelope_rate);
    }
}

// Builds one key bit per operator and acts on the differences from the last set, so rewriting a
// register with the key still down does not restart the note. Channel and rhythm keys are ORed: a
// BD note is released when both sources are off.
void update_key_status(FmCoreState& s) {
    uint32_t keys = 0;
    // Channel 2, for example, sets bits 4 and 5, its modulator and carrier.
    for (int ch = 0; ch < 9; ++ch)
        if (s.registers[0x20 + ch] & 0x10) keys |= 3u << (2 * ch);
    if (s.rhythm_mode) {
        const uint8_t r = s.registers[0x0E];
        if (r & 0x10) keys |= 3u << op_bd_mod;
        if (r & 0x01) keys |= 1u << op_hh;
        if (r & 0x08) keys |= 1u << op_sd;
        if (r & 0x04) keys |= 1u << op_tom;
        if (r & 0x02) keys |= 1u << op_cym;
    }
    const uint32_t changed = s.key_status ^ keys;
    for (int i = 0; i < 18; ++i) {
        if (!(changed >> i & 1)) continue;
        if (keys >> i & 1)
            key_on(s.operators[i]);
        else
            key_off(s.operators[i]);
    }
    s.key_status = keys;
}

void update_rhythm_mode(FmCoreState& s) {
    const uint8_t mode = (s.registers[0x0E] >> 5) & 1;
    if (mode == s.rhythm_mode) return;
    if (mode) {
        set_patch(s, rhythm_bd, 16);
        set_patch(s, rhythm_hh_sd, 17);
        set_patch(s, rhythm_tom_cym, 18);
        // Kind 3 has the carrier bit set, so these operators take their level from the volume and
        // release on key-off. It differs from 1, which keeps start_note from treating the
        // neighbouring operator as their modulator. BD remains an ordinary pair.
        for (int i = op_hh; i <= op_cym; ++i) s.operators[i].kind = 3;
        // HH and CYM phases feed the shared short_noise bit, so a new note must not zero them.
        s.operators[op_hh].keep_phase = s.operators[op_cym].keep_phase = 1;
        // HH and TOM sit in modulator slots, whose volume is the upper nibble. Writes made before
        // the mode change had set an instrument from it, so the volume is taken from the stored
        // register now.
        set_volume(s.operators[op_hh], (s.registers[0x37] >> 4) << 2);
        set_volume(s.operators[op_tom], (s.registers[0x38] >> 4) << 2);
    } else {
        // Instrument nibbles written during rhythm mode were stored without being applied; they
        // take effect here.
        for (int ch = rhythm_bd; ch <= rhythm_tom_cym; ++ch) set_patch(s, ch, s.registers[0x30 + ch] >> 4);
        for (int i = op_bd_mod; i <= op_cym; ++i) {
            s.operators[i].kind = uint8_t(i & 1);
            s.operators[i].keep_phase = 0;
        }
    }
    for (int i = op_bd_mod; i <= op_cym; ++i) request(s.operators[i], fm_update_all);
    s.rhythm_mode = mode;
}

void write_register(FmCoreState& s, uint32_t reg, uint8_t v) {
    // These addresses mirror the channel registers nine below: 0x19 acts as 0x10 and 0x3F as 0x36.
    if ((reg >= 0x19 && reg <= 0x1F) || (reg >= 0x29 && reg <= 0x2F) || (reg >= 0x39 && reg <= 0x3F)) reg -= 9;
    // Stored before the dispatch because the key and rhythm updates read the register file, not
    // the value passed in.
    s.registers[reg & 63] = v;
    FmPatch* user = s.patches;  // instrument 0: [0] modulator, [1] carrier
    switch (reg) {
    case 0x00:
    case 0x01: {
        FmPatch& p = user[reg];
        p.AM = (v >> 7) & 1;
        p.PM = (v >> 6) & 1;
        p.EG = (v >> 5) & 1;
        p.KR = (v >> 4) & 1;
        p.ML = v & 15;
        request_user_instrument(s, reg == 1, fm_update_rate_key_scale | fm_update_envelope_rate);
        break;
    }
    case 0x02:
        user[0].KL = (v >> 6) & 3;
        user[0].TL = v & 63;
        request_user_instrument(s, false, fm_update_total_level);
        break;
    case 0x03:
        user[1].KL = (v >> 6) & 3;
        user[1].WS = (v >> 4) & 1;
        user[0].WS = (v >> 3) & 1;
        user[0].FB = v & 7;
        request_user_instrument(s, false, fm_update_wave);
        // KL shares this register with the wave bits and enters the carrier's total level, so that
        // level is redone too.
        request_user_instrument(s, true, fm_update_wave | fm_update_total_level);
        break;
    case 0x04:
    case 0x05:
        user[reg - 4].AR = (v >> 4) & 15;
        user[reg - 4].DR = v & 15;
        request_user_instrument(s, reg == 5, fm_update_envelope_rate);
        break;
    case 0x06:
    case 0x07:
        user[reg - 6].SL = (v >> 4) & 15;
        user[reg - 6].RR = v & 15;
        request_user_instrument(s, reg == 7, fm_update_envelope_rate);
        break;
    case 0x0E:
        // With the VRC7 kind the value is stored but has no effect, so the rhythm voices stay off.
        if (s.chip_kind == fm_chip_vrc7) break;
        // The mode must change first: update_key_status looks at the drum key bits only when
        // rhythm_mode is set, and this same write may carry both.
        update_rhythm_mode(s);
        update_key_status(s);
        break;
    case 0x0F: s.test_flags = v; break;
    default:
        if (reg >= 0x10 && reg <= 0x18) {
            // The F-number's ninth bit is in register 0x20+ch. A write of 0x21 with that bit set
            // gives 0x121, and the block stays as it was.
            const int ch = int(reg - 0x10);
            set_frequency(s, ch, v | (s.registers[0x20 + ch] & 1) << 8, carrier(s, ch).block);
        } else if (reg >= 0x20 && reg <= 0x28) {
            const int ch = int(reg - 0x20);
            set_frequency(s, ch, (v & 1) << 8 | s.registers[0x10 + ch], (v >> 1) & 7);
            set_sustain(s, ch, (v >> 5) & 1);
            update_key_status(s);
        } else if (reg >= 0x30 && reg <= 0x38) {
            const int ch = int(reg - 0x30);
            if (s.rhythm_mode && ch >= rhythm_bd) {
                // The percussion voices take volumes from both nibbles.
                if (ch != rhythm_bd) set_volume(modulator(s, ch), (v >> 4) << 2);
            } else {
                set_patch(s, ch, v >> 4);
            }
            set_volume(carrier(s, ch), (v & 15) << 2);
        }
        break;
    }
}

// Attack rates of 1..11 shift the step to slow it; the fast rates step every sample.
uint8_t envelope_shift(uint8_t rate_high, bool attack) {
    // The shift sets how many counter bits must be clear before a step. Rate 4 gives 9, so the low
    // nine bits are tested and the pattern repeats every 512 chip samples.
    if (attack) return rate_high > 0 && rate_high < 12 ? uint8_t(13 - rate_high) : 0;
    return rate_high < 13 ? uint8_t(13 - rate_high) : 0;
}

// Combines the rate of the current envelope state with key scaling. It has to run again after a
// change of state, key, sustain, patch rates or rks, which is what the envelope-rate request is
// for.
void recompute_rate(FmOperator& op, const FmPatch& p) {
    uint32_t rate = 0;
    if ((op.kind & 1) || op.key) {
        switch (op.envelope_state) {
        case fm_attack: rate = p.AR; break;
        case fm_decay: rate = p.DR; break;
        // A patch with EG set holds its level while the key is down; without it the note goes on
        // fading at RR.
        case fm_sustain: rate = p.EG ? 0 : p.RR; break;
        case fm_release: rate = op.sustain ? 5 : p.EG ? p.RR : 7; break;
        case fm_damp: rate = 12; break;
        default: break;
        }
    }
    // Returning here keeps key scaling from giving a held envelope a nonzero rate.
    if (rate == 0) {
        op.rate_high = op.rate_low = op.envelope_shift = 0;
        return;
    }
    // Key scaling is in quarter steps: its upper bits add to the rate and its lower two choose the
    // step pattern. Rate 13 with rks 9 gives a high part of 15 and a low part of 1.
    const uint32_t high = rate + (op.rks >> 2);
    op.rate_high = uint8_t(high < 15 ? high : 15);
    op.rate_low = op.rks & 3;
    op.envelope_shift = envelope_shift(op.rate_high, op.envelope_state == fm_attack);
}

void apply_requests(FmCoreState& s, FmOperator& op) {
    const FmTables& t = fm_tables();
    const FmPatch& p = patch_of(s, op);
    const uint8_t req = op.update_requests;
    if (req & fm_update_wave) op.half_sine = uint8_t(p.WS);
    // Carriers and single rhythm voices use the channel volume, modulators their patch's TL.
    if (req & fm_update_total_level)
        op.total_level = t.level_key_scale[op.block_fnumber >> 5][(op.kind & 1) ? op.volume : p.TL][p.KL];
    // Has to precede recompute_rate, which reads rks.
    if (req & fm_update_rate_key_scale) op.rks = t.rate_key_scale[op.block_fnumber >> 8][p.KR];
    if (req & (fm_update_rate_key_scale | fm_update_envelope_rate)) recompute_rate(op, p);
    op.update_requests = 0;
}

// The operator's requests for this chip sample have already been applied, so the new state's rate
// takes effect from the next one.
void enter(FmOperator& op, FmEnvelopeState state) {
    op.envelope_state = state;
    request(op, fm_update_envelope_rate);
}

// A key-on passes through the damp state; when the old note has faded the
// new one starts, with its phases zeroed unless the voice keeps them.
void start_note(FmCoreState& s, FmOperator& op, const FmPatch& p) {
    // An effective attack rate of 15 skips the attack and begins at full level; AR 13 with rks 8
    // reaches it, as 13 + 2. step_envelope relies on this, since its attack branch does not move
    // the level at rate 15.
    if (p.AR + (op.rks >> 2) >= 15) {
        op.envelope_out = 0;
        enter(op, fm_decay);
    } else {
        enter(op, fm_attack);
    }
    if (!(op.kind & 1)) return;
    if (!op.keep_phase) op.phase = 0;
    // A carrier restarts its modulator's phase too, so the pair begins aligned. A rhythm voice
    // must not: CYM at 17 would zero TOM at 16, an independent voice.
    if (op.kind == 1) {
        FmOperator& mod = s.operators[op.number - 1];
        if (!mod.keep_phase) mod.phase = 0;
    }
}

// Moves the 7-bit attenuation, where 0 is loudest and 127 silent. The shared counter clocks it:
// rate_high sets how often a step falls due and the rate_low row how the steps are spread.
void step_envelope(FmCoreState& s, FmOperator& op) {
    const FmPatch& p = patch_of(s, op);
    const uint32_t n = s.envelope_counter;
    const uint32_t mask = (1u << op.envelope_shift) - 1;
    const auto& steps = fm_envelope_step[op.rate_low];
    if (op.envelope_state != fm_attack && op.rate_high && (n & mask) == 0) {
        uint32_t step;
        switch (op.rate_high) {
        case 15: step = 2; break;
        case 14: step = steps[(n >> 1) & 6] + 1u; break;
        case 13: step = steps[((n >> 1) & 6) | (n & 1)]; break;
        default: step = steps[(n >> op.envelope_shift) & 7]; break;
        }
        // Summed in 32 bits and clamped before narrowing, so 127 + 2 stays at 127 and does not
        // break the range the state check expects.
        const uint32_t out = op.envelope_out + step;
        op.envelope_out = uint8_t(out < 127 ? out : 127);
    }
    switch (op.envelope_state) {
    case fm_attack:
        if (op.envelope_out == 0) {
            enter(op, fm_decay);
        } else if (op.rate_high && (n & mask) <= 3) {
            int shift = 0;
            const int t = steps[(n >> 1) & 6];
            switch (op.rate_high) {
            case 12: shift = 4 - t; break;
            case 13: shift = 3 - t; break;
            case 14: shift = 2 - t; break;
            case 15: break;
            default: shift = steps[(n >> op.envelope_shift) & 7] == 1 ? 4 : 0; break;
            }
            if (shift) {
                // The step shrinks with the attenuation, which makes the attack exponential: with
                // shift 4, 100 becomes 100 - 6 - 1 = 93. The extra 1 lets it reach 0 once the
                // shifted part is 0.
                const int out = op.envelope_out - (op.envelope_out >> shift) - 1;
                op.envelope_out = uint8_t(out > 0 ? out : 0);
                if (op.envelope_out == 0) enter(op, fm_decay);
            }
        }
        break;
    case fm_decay:
        // SL is compared with the top four bits of the level, so SL 5 matches 40 to 47. Decay
        // moves by at most 2 at a time and cannot jump over such a band.
        if ((op.envelope_out >> 3) == p.SL) enter(op, fm_sustain);
        break;
    case fm_damp:
        // Levels of 123 and up count as faded. After silence (127) the wait is therefore just for
        // the counter to line up.
        if (op.envelope_out > 122 && (n & mask) == 0) start_note(s, op, p);
        break;
    default: break;
    }
    if (s.test_flags & 1) op.envelope_out = 0;
}

void step_phase(FmCoreState& s, FmOperator& op, int vibrato_index) {
    const FmPatch& p = patch_of(s, op);
    const int v = p.PM ? fm_vibrato(op.fnumber >> 6, vibrato_index) : 0;
    // The F-number is doubled so that a vibrato offset of 1 is worth half a unit; the final shift
    // removes the extra scale.
    const uint32_t step = (uint32_t((2 * op.fnumber + v) * fm_multiplier[p.ML]) << op.block) >> 2;
    op.phase = ((s.test_flags & 4) ? step : op.phase + step) & 0x7FFFF;
    // The phase has 19 bits, of which the top ten pick one of the 1024 wave positions.
    op.phase_out = op.phase >> 9;
}

// Shifts the noise register 18 times per chip sample and takes the voices' noise bit after the
// fourteenth shift. The register must not be 0, which would stay 0; fm_core_reset seeds it with 1.
void advance_noise(FmCoreState& s, uint32_t& noise_bit) {
    for (int i = 0; i < 18; ++i) {
        if (s.noise & 1) s.noise ^= 0x800200;
        s.noise >>= 1;
        if (i == 13) noise_bit = s.noise & 1;
    }
}

int32_t operator_value(const FmCoreState& s, const FmOperator& op, uint32_t wave_index, bool tremolo) {
    if (op.envelope_out > 123) return 0;
    const FmTables& t = fm_tables();
    const uint16_t* wave = op.half_sine ? t.half_sine : t.full_sine;
    const bool am = tremolo && patch_of(s, op).AM;
    // Works on logarithms, so levels add instead of multiplying. One unit of attenuation is worth
    // 16 in x, and 16 units raise the shift below by one, halving the output.
    uint32_t attenuation = op.envelope_out + op.total_level + (am ? s.am_level : 0);
    if (attenuation > 127) attenuation = 127;
    const uint32_t x = (attenuation << 4) + wave[wave_index & 1023];
    const int32_t m = (t.exponent[255 - (x & 255)] + 1024) >> ((x >> 8) & 31);
    // Bit 15 carries the sign. The negative half is the complement, so m = 0 gives -2 there and 0
    // in the positive half.
    return (x & 0x8000) ? 2 * (-m - 1) : 2 * m;
}

// One melodic channel (or the BD voice): the modulator with its feedback
// phase-modulates the carrier. Returns the carrier's value.
int32_t channel_value(FmCoreState& s, int channel) {
    FmOperator& mod = modulator(s, channel);
    FmOperator& car = carrier(s, channel);
    const uint32_t fb = patch_of(s, mod).FB;
    // Feedback sums the modulator's last two outputs and scales them by FB: FB 7 shifts right by
    // 2, FB 1 by 8, and FB 0 turns it off.
    const int32_t feedback = fb ? (mod.output[1] + mod.output[0]) >> (9 - fb) : 0;
    mod.output[1] = mod.output[0];
    mod.output[0] = operator_value(s, mod, mod.phase_out + uint32_t(feedback), true);
    car.output[1] = car.output[0];
    car.output[0] = operator_value(s, car, car.phase_out + uint32_t(mod.output[0]), true);
    return car.output[0];
}

void compute_voices(FmCoreState& s, uint32_t noise_bit) {
    const uint32_t mask = s.mute_mask;
    // In rhythm mode channels 6 to 8 give way to the five rhythm voices. Muting skips just the
    // waveform work here; envelopes and phases go on in chip_update.
    const int melodic = s.rhythm_mode ? 6 : 9;
    for (int ch = 0; ch < melodic; ++ch)
        if (!(mask >> ch & 1)) s.channel_out[ch] = int16_t((-channel_value(s, ch)) >> 1);
    if (!s.rhythm_mode) return;
    // Rhythm voices are not halved and negated like the melodic ones, so they enter the mix at
    // twice the scale.
    if (!(mask & fm_mask_bd)) s.channel_out[fm_output_bd] = int16_t(channel_value(s, rhythm_bd));
    const FmOperator* ops = s.operators;
    if (!(mask & fm_mask_hh)) {
        // HH reads one of four fixed wave positions picked by the two noise bits. Its own phase
        // matters only through short_noise.
        const uint32_t index = s.short_noise ? (noise_bit ? 720 : 564) : (noise_bit ? 52 : 208);
        s.channel_out[fm_output_hh] = int16_t(operator_value(s, ops[op_hh], index, false));
    }
    if (!(mask & fm_mask_sd)) {
        const uint32_t index = (ops[op_sd].phase_out & 0x100) ? (noise_bit ? 768 : 512) : (noise_bit ? 0 : 256);
        s.channel_out[fm_output_sd] = int16_t(operator_value(s, ops[op_sd], index, false));
    }
    if (!(mask & fm_mask_tom))
        s.channel_out[fm_output_tom] = int16_t(operator_value(s, ops[op_tom], ops[op_tom].phase_out, false));
    if (!(mask & fm_mask_cym))
        s.channel_out[fm_output_cym] = int16_t(operator_value(s, ops[op_cym], s.short_noise ? 768 : 256, false));
}

// Advances the chip by one of its own samples, 72 clocks. The order matters: modulation first,
// then the operators, then the voices, which read the new phases and levels.
void chip_update(FmCoreState& s) {
    const FmTables& t = fm_tables();
    if (s.test_flags & 2) {
        s.pm_phase = 0;
        s.am_phase = 0;
        s.am_level = 0;
    } else {
        s.pm_phase += (s.test_flags & 8) ? 1024 : 1;
        s.am_phase += (s.test_flags & 8) ? 64 : 1;
        // The tremolo level moves one table entry per 64 chip samples and wraps at the table's
        // end. Test bit 3 advances it by a whole entry per sample.
        s.am_level = t.tremolo[uint32_t(s.am_phase >> 6) % fm_tremolo_length];
    }
    // Eight vibrato steps of 1024 chip samples make a cycle of 8192.
    const int vibrato_index = (s.pm_phase >> 10) & 7;

    // Read before the operators step, so short_noise comes from the previous sample's phases.
    const uint32_t h = s.operators[op_hh].phase_out, c = s.operators[op_cym].phase_out;
    s.short_noise = uint8_t((((h >> 2) ^ (h >> 7)) | ((h >> 3) ^ (c >> 5)) | ((c >> 3) ^ (c >> 5))) & 1);

    s.envelope_counter += 1;
    // Operators run in index order, so a modulator has already stepped when its carrier's
    // start_note zeroes its phase.
    for (FmOperator& op : s.operators) {
        if (op.update_requests) apply_requests(s, op);
        step_envelope(s, op);
        step_phase(s, op, vibrato_index);
    }
    uint32_t noise_bit = 0;
    advance_noise(s, noise_bit);
    compute_voices(s, noise_bit);
}

void mix_mono(FmCoreState& s) {
    int32_t sum = 0;
    for (int16_t out : s.channel_out) sum += out;
    s.mixed[0] = int16_t(sum);  // the chip's adder wraps
}

// Pan bit 1 sends a voice left and bit 0 right; the reset value 3 does both. The gains then scale
// the two sides separately.
void mix_stereo(FmCoreState& s) {
    int32_t left = 0, right = 0;
    for (int i = 0; i < fm_channel_outputs; ++i) {
        if (s.pan[i] & 2) left += int32_t(s.channel_out[i] * s.pan_gain[i][0]);
        if (s.pan[i] & 1) right += int32_t(s.channel_out[i] * s.pan_gain[i][1]);
    }
    s.mixed[0] = int16_t(left);
    s.mixed[1] = int16_t(right);
}

void rebuild_resampler(OpllCore* core) {
    fm_resampler_destroy(core->resampler);
    // Cleared before the early return, which would otherwise leave a pointer to the destroyed
    // resampler.
    core->resampler = nullptr;
    const FmCoreState& s = core->state;
    const double chip_rate = s.clock / 72.0;
    // A rate equal to the chip rate rounded down or to nearest needs no resampling. A clock of
    // 3579545 gives about 49715.9, so both 49715 and 49716 qualify.
    if (s.rate == int(std::floor(chip_rate)) || s.rate == int(std::floor(chip_rate + 0.5))) return;
    core->resampler = fm_resampler_create(2, chip_rate, s.rate);
}

}  // namespace

// Unpacks eight bytes laid out like user registers 0 to 7. Bytes 2 and 3 break the
// modulator/carrier pairing: byte 3 holds the carrier's KL with both wave bits and the modulator's
// FB. The carrier's own TL and FB have no place in the dump and stay 0.
void fm_patch_decode(const uint8_t d[8], FmPatch patch[2]) {
    FmPatch& m = patch[0];
    FmPatch& c = patch[1];
    m = {};
    c = {};
    m.AM = (d[0] >> 7) & 1, m.PM = (d[0] >> 6) & 1, m.EG = (d[0] >> 5) & 1, m.KR = (d[0] >> 4) & 1, m.ML = d[0] & 15;
    c.AM = (d[1] >> 7) & 1, c.PM = (d[1] >> 6) & 1, c.EG = (d[1] >> 5) & 1, c.KR = (d[1] >> 4) & 1, c.ML = d[1] & 15;
    m.KL = (d[2] >> 6) & 3, m.TL = d[2] & 63;
    c.KL = (d[3] >> 6) & 3, c.WS = (d[3] >> 4) & 1, m.WS = (d[3] >> 3) & 1, m.FB = d[3] & 7;
    m.AR = d[4] >> 4, m.DR = d[4] & 15;
    c.AR = d[5] >> 4, c.DR = d[5] & 15;
    m.SL = d[6] >> 4, m.RR = d[6] & 15;
    c.SL = d[7] >> 4, c.RR = d[7] & 15;
}

// Inverse of fm_patch_decode. Fields must be within their bit widths, or they spill into their
// neighbours in the byte; a carrier's TL and FB are dropped.
void fm_patch_encode(const FmPatch patch[2], uint8_t d[8]) {
    const FmPatch& m = patch[0];
    const FmPatch& c = patch[1];
    d[0] = uint8_t(m.AM << 7 | m.PM << 6 | m.EG << 5 | m.KR << 4 | m.ML);
    d[1] = uint8_t(c.AM << 7 | c.PM << 6 | c.EG << 5 | c.KR << 4 | c.ML);
    d[2] = uint8_t(m.KL << 6 | m.TL);
    d[3] = uint8_t(c.KL << 6 | c.WS << 4 | m.WS << 3 | m.FB);
    d[4] = uint8_t(m.AR << 4 | m.DR);
    d[5] = uint8_t(c.AR << 4 | c.DR);
    d[6] = uint8_t(m.SL << 4 | m.RR);
    d[7] = uint8_t(c.SL << 4 | c.RR);
}

void fm_rom_patch(int set, int instrument, FmPatch patch[2]) {
    decode_sets();
    patch[0] = decoded_sets[set % fm_patch_set_count][2 * (instrument % 19)];
    patch[1] = decoded_sets[set % fm_patch_set_count][2 * (instrument % 19) + 1];
}

OpllCore* fm_core_create(int clock, int rate) {
    fm_tables();
    decode_sets();
    OpllCore* core = new (std::nothrow) OpllCore{};
    if (!core) return nullptr;
    core->state.clock = clock;
    core->state.rate = rate;
    core->state.input_step = rate;
    core->state.output_step = clock / 72.0;
    // Reset writes zeros through registers 0 to 7 and so blanks instrument 0; loading the patch
    // set has to come after it.
    fm_core_reset(core);
    fm_core_set_chip_kind(core, 0);
    fm_core_load_patch_set(core, 0);
    return core;
}

namespace {

bool patch_fits(const FmPatch& p) {
    return p.TL < 64 && p.FB < 8 && p.EG < 2 && p.ML < 16 && p.AR < 16 && p.DR < 16 && p.SL < 16 && p.RR < 16 &&
           p.KR < 2 && p.KL < 4 && p.AM < 2 && p.PM < 2 && p.WS < 2;
}

// The bounds follow from the bit widths used when stepping and from the sizes of the tables
// indexed. Volume stops at 60 because the largest nibble gives 15 << 2.
bool operator_fits(const FmOperator& op, unsigned index) {
    return op.number == index && op.kind < 4 && op.patch < 38 && op.half_sine < 2 && op.phase < (1u << 19) &&
           op.phase_out < 1024 && op.block_fnumber < 4096 && op.fnumber < 512 && op.block < 8 &&
           op.envelope_state <= fm_damp && op.rks < 16 && op.rate_high < 16 && op.rate_low < 4 &&
           op.envelope_shift < 14 && op.envelope_out < 128 && op.volume <= 60;
}

}  // namespace

bool fm_core_state_fits(const OpllCore* core, const FmCoreState& c) {
    if (!core) return false;
    const FmCoreState& live = core->state;
    // These must equal the live core's, since its resampler was built for them and is not part of
    // the candidate state.
    if (c.clock != live.clock || c.rate != live.rate || c.chip_kind != live.chip_kind ||
        c.input_step != live.input_step || c.output_step != live.output_step)
        return false;
    // The sample loop runs while the output step is ahead of this time.
    if (!std::isfinite(c.output_time) || std::fabs(c.output_time) > c.output_step + c.input_step) return false;
    if (c.am_phase < 0 || c.am_level > 13) return false;
    for (int32_t instrument : c.instrument)
        if (instrument < 0 || instrument > 18) return false;  // 16-18: the rhythm instruments
    for (const auto& gains : c.pan_gain)
        if (!std::isfinite(gains[0]) || !std::isfinite(gains[1])) return false;
    for (const FmPatch& p : c.patches)
        if (!patch_fits(p)) return false;
    for (unsigned i = 0; i < 18; ++i)
        if (!operator_fits(c.operators[i], i)) return false;
    return true;
}

void fm_core_destroy(OpllCore* core) {
    if (!core) return;
    fm_resampler_destroy(core->resampler);
    delete core;
}

// Returns the chip to silence but keeps the clock, rates, chip kind and the patches of instruments
// 1 to 18.
void fm_core_reset(OpllCore* core) {
    if (!core) return;
    FmCoreState& s = core->state;
    s.address_latch = 0;
    s.test_flags = 0;
    s.rhythm_mode = 0;
    s.envelope_counter = 0;
    s.pm_phase = 0;
    s.am_phase = 0;
    s.am_level = 0;
    s.noise = 1;
    s.mute_mask = 0;
    s.key_status = 0;
    for (int k = 0; k < 18; ++k) {
        FmOperator& op = s.operators[k];
        // Also clears the kind and keep_phase left by rhythm mode, matching the rhythm_mode = 0
        // set above.
        op = {};
        op.number = uint8_t(k);
        op.kind = uint8_t(k & 1);
        op.patch = uint8_t(k & 1);
        op.envelope_out = 127;
        op.envelope_state = fm_release;
    }
    for (int ch = 0; ch < 9; ++ch) s.instrument[ch] = 0;
    // Goes through write_register so that patches, volumes and pitches follow the cleared
    // registers.
    for (uint32_t reg = 0; reg < 64; ++reg) write_register(s, reg, 0);
    for (int i = 0; i < 16; ++i) {
        s.pan[i] = 3;
        s.pan_gain[i][0] = s.pan_gain[i][1] = 1.0f;
    }
    std::memset(s.channel_out, 0, sizeof s.channel_out);
    rebuild_resampler(core);
}

void fm_core_set_chip_kind(OpllCore* core, int kind) { core->state.chip_kind = kind; }

// Replaces instrument 0 as well. No updates are requested, so levels and rates already derived
// from the old patches last until a request; fm_core_refresh makes one for all operators.
void fm_core_load_patch_set(OpllCore* core, int set) {
    decode_sets();
    std::memcpy(core->state.patches, decoded_sets[set % fm_patch_set_count], sizeof core->state.patches);
}

// Answers the old mask so that a caller can put it back.
uint32_t fm_core_set_mute_mask(OpllCore* core, uint32_t mask) {
    if (!core) return 0;
    const uint32_t previous = core->state.mute_mask;
    core->state.mute_mask = mask;
    return previous;
}

uint32_t fm_core_flip_mute_mask(OpllCore* core, uint32_t bits) {
    if (!core) return 0;
    const uint32_t previous = core->state.mute_mask;
    core->state.mute_mask ^= bits;
    return previous;
}

void fm_core_write(OpllCore* core, uint32_t reg, uint8_t value) {
    if (reg < 64) write_register(core->state, reg, value);
}

// Even ports latch a register number and odd ports write to it. Data is dropped while the latch is
// above 63.
void fm_core_port_write(OpllCore* core, uint32_t port, uint8_t value) {
    if (!(port & 1))
        core->state.address_latch = value;
    else if (core->state.address_latch <= 63)
        write_register(core->state, uint32_t(core->state.address_latch), value);
}

// Paces the chip with a running time: a chip sample adds the output rate, an output sample takes
// off the chip rate. At 44100 against 49715.9, starting from 0, the first call runs two chip
// samples and leaves 38484.1; the second runs one.
int16_t fm_core_sample(OpllCore* core) {
    FmCoreState& s = core->state;
    while (s.output_step > s.output_time) {
        s.output_time += s.input_step;
        chip_update(s);
        mix_mono(s);
        if (core->resampler) fm_resampler_put(core->resampler, 0, s.mixed[0]);
    }
    s.output_time -= s.output_step;
    // Without a resampler, the last chip sample mixed is the answer.
    if (core->resampler) s.mixed[0] = fm_resampler_get(core->resampler, 0);
    return s.mixed[0];
}

// Advances the same chip and time as fm_core_sample, so one output sample should come from one of
// the two, not both.
void fm_core_sample_stereo(OpllCore* core, int32_t out[2]) {
    FmCoreState& s = core->state;
    while (s.output_step > s.output_time) {
        s.output_time += s.input_step;
        chip_update(s);
        mix_stereo(s);
        if (core->resampler) {
            fm_resampler_put(core->resampler, 0, s.mixed[0]);
            fm_resampler_put(core->resampler, 1, s.mixed[1]);
        }
    }
    s.output_time -= s.output_step;
    if (core->resampler) {
        s.mixed[0] = fm_resampler_get(core->resampler, 0);
        s.mixed[1] = fm_resampler_get(core->resampler, 1);
    }
    out[0] = s.mixed[0];
    out[1] = s.mixed[1];
}

void fm_core_set_output_rate(OpllCore* core, int rate) {
    core->state.rate = rate;
    // output_step stays, as it depends on the clock alone.
    core->state.input_step = rate;
    rebuild_resampler(core);
}

void fm_core_set_pan(OpllCore* core, uint32_t output, uint8_t pan) { core->state.pan[output & 15] = pan; }

void fm_core_set_pan_gains(OpllCore* core, uint32_t output, float left, float right) {
    core->state.pan_gain[output & 15][0] = left;
    core->state.pan_gain[output & 15][1] = right;
}

// Brings the operators back in line with the instruments and patches after these were changed from
// outside the registers. Envelope states, levels and phases are kept, so sounding notes go on.
void fm_core_refresh(OpllCore* core) {
    FmCoreState& s = core->state;
    for (int ch = 0; ch < 9; ++ch) {
        modulator(s, ch).patch = uint8_t(2 * s.instrument[ch]);
        carrier(s, ch).patch = uint8_t(2 * s.instrument[ch] + 1);
    }
    for (FmOperator& op : s.operators) op.update_requests = fm_update_all;
}

void fm_core_set_all_patches(OpllCore* core, const uint8_t dumps[19 * 8]) {
    for (int i = 0; i < 19; ++i) fm_patch_decode(dumps + 8 * i, &core->state.patches[2 * i]);
}

// Even indices are modulators and odd ones carriers; index 3 is the carrier of instrument 1.
void fm_core_set_patch(OpllCore* core, int patch_index, const FmPatch& patch) {
    core->state.patches[patch_index % 38] = patch;
}
