// The APU's diagnostics: the field table behind its text dump and state
// hash, the raw save block, the HR line and the inspection accessors.
#include <cstring>

#include "records/report_printer.h"
#include "records/state_fields.h"
#include "records/trace.h"
#include "video_audio/apu.h"

namespace {

#define APU_FIELD(name) {#name, uint32_t(offsetof(ApuState, name)), uint32_t(sizeof(ApuState::name))}

// Offsets 0-93; the channel internals after them are saved but neither
// dumped nor hashed.
const StateFieldInfo apu_fields[] = {
    APU_FIELD(put),
    APU_FIELD(five_step),
    APU_FIELD(irq_inhibit),
    APU_FIELD(reset_delay),
    APU_FIELD(counter),
    APU_FIELD(quarter),
    APU_FIELD(half),
    APU_FIELD(frame_irq),
    APU_FIELD(frame_irq_clear),
    APU_FIELD(frame_irq_out),
    APU_FIELD(len),
    APU_FIELD(reg),
    APU_FIELD(dmc_irq_enable),
    APU_FIELD(dmc_loop),
    APU_FIELD(dmc_irq),
    APU_FIELD(dmc_rate),
    APU_FIELD(dmc_timer),
    APU_FIELD(dmc_level),
    APU_FIELD(dmc_sample_addr),
    APU_FIELD(dmc_sample_len),
    APU_FIELD(dmc_bytes),
    APU_FIELD(dmc_addr),
    APU_FIELD(dmc_buffer),
    APU_FIELD(dmc_shifter),
    APU_FIELD(dmc_have_buffer),
    APU_FIELD(dmc_out_silent),
    APU_FIELD(dmc_bits),
    APU_FIELD(dmc_silent),
    APU_FIELD(dmc_playing),
    APU_FIELD(dmc_enable),
    APU_FIELD(dmc_enable_delay),
    APU_FIELD(dmc_start_delay),
    APU_FIELD(dmc_dma_cooldown),
    APU_FIELD(implicit_abort),
    APU_FIELD(implicit_abort_armed),
    APU_FIELD(dmc_dma),
    APU_FIELD(dmc_dma_halt),
    APU_FIELD(oam_dma),
    APU_FIELD(oam_dma_first),
    APU_FIELD(oam_dma_halt),
    APU_FIELD(oam_dma_aligned),
    APU_FIELD(oam_dma_page),
    APU_FIELD(oam_dma_index),
    APU_FIELD(oam_dma_value),
    APU_FIELD(strobe),
    APU_FIELD(strobed),
    APU_FIELD(shift),
    APU_FIELD(shift_delay),
    APU_FIELD(buttons),
};
#undef APU_FIELD
constexpr size_t apu_field_count = sizeof(apu_fields) / sizeof(apu_fields[0]);
static_assert(apu_field_count == 49);

}  // namespace

ApuState* apu_state_block(size_t* size) {
    apu_sync();
    if (size) *size = sizeof(ApuState);
    apu_mix.levels_dirty = 1;
    apu_mark_pending();  // the caller may change the record through the pointer
    return &apu;
}

// Every index derived from the record is masked where it is used (duty and
// triangle steps, table lookups from register bits). The put flag must be 0
// or 1: it toggles with every step, and a put flag toggling between 254 and
// 255 would never give a pending DMA its get cycle, so the bus would hold the
// CPU halted for good.
bool apu_state_block_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != sizeof(ApuState)) return false;
    ApuState staged;
    std::memcpy(&staged, data, sizeof staged);
    if (staged.put > 1) return false;
    if (apply) {
        apu_sync();
        apu = staged;
        apu_mix.levels_dirty = 1;
        apu_mark_pending();
    }
    return true;
}

uint64_t apu_state_hash(uint64_t seed) {
    apu_sync();
    return trace_hash_combine(seed, state_fields_sum(apu_fields, apu_field_count, &apu));
}

void apu_state_text(FILE* out) {
    apu_sync();
    state_fields_text(out, "apu", apu_fields, apu_field_count, &apu);
}

void apu_hr_report() {
    apu_sync();
    report_counts("HR_apu", {{"apu_cycle_calls", apu_hr.apu_cycle_calls},
                             {"interval_cycles", apu_hr.interval_cycles},
                             {"constant_skipped_cycles", apu_hr.constant_skipped_cycles},
                             {"constant_spans", apu_hr.constant_spans},
                             {"audio_on_cycles", apu_hr.audio_on_cycles},
                             {"irq_inhibit", apu.irq_inhibit},
                             {"five_step", apu.five_step},
                             {"dmc_playing", apu.dmc_playing}});
}

bool apu_irq_pending() {
    apu_sync();
    return apu.frame_irq_out || apu.dmc_irq;
}

uint16_t apu_noise_shift() {
    apu_sync();
    return apu.noise_shift;
}

// A timer set from outside may bring a reload among the steps that were
// to be owed: the next step runs, and works out what may be owed again.
void apu_set_dmc_timer(uint16_t timer) {
    apu_sync();
    apu.dmc_timer = timer;
    apu_lag.limit = 0;
}

void apu_set_noise(uint16_t shift, uint16_t timer) {
    apu_sync();
    apu.noise_shift = shift;
    apu.noise_timer = timer;
    apu_mix.levels_dirty = 1;
}

void apu_dmc_snapshot(ApuDmcSnapshot& out) {
    apu_sync();
    out.bytes = apu.dmc_bytes;
    out.addr = apu.dmc_addr;
    out.timer = apu.dmc_timer;
    out.buffer = apu.dmc_buffer;
    out.have_buffer = apu.dmc_have_buffer;
    out.shifter = apu.dmc_shifter;
    out.bits = apu.dmc_bits;
    out.out_silent = apu.dmc_out_silent;
    out.playing = apu.dmc_playing;
    out.enable = apu.dmc_enable;
    out.dma = apu.dmc_dma;
}
