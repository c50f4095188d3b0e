// The PPU's diagnostics and save blocks: one table of named fields drives the
// text dump and the hash; the blocks are the records' raw bytes.
#include <bit>
#include <cstring>

#include "records/state_fields.h"
#include "records/trace.h"
#include "video_audio/palette.h"
#include "video_audio/ppu_internal.h"

// Gives the rest of the program the PPU's state as a hash, a text dump and four raw blocks
// (registers and memories, picture, lines, background mask), plus direct pointers into the live
// records. Each load checks first and writes last, so a refused block leaves the current state as
// it was, and a call with apply false is a check alone. The hash and the dump walk the field
// table, while the blocks copy whole objects, so a member without a row still travels in the
// block.
static_assert(std::endian::native == std::endian::little, "the PPU's stored records are little-endian");

namespace {

// An array member such as oam2 becomes one row, its size covering the whole array.
#define PPU_FIELD(name) {#name, uint32_t(offsetof(PpuState, name)), uint32_t(sizeof(PpuState::name))}
// The sprite memory, palette and CIRAM have no row, so a difference in them alone changes neither
// the hash nor the dump. Renaming a member also renames its label, since the label is the member's
// spelling.
const StateFieldInfo ppu_field_table[] = {
    PPU_FIELD(scanline), PPU_FIELD(dot), PPU_FIELD(odd_frame), PPU_FIELD(skipped_dot),
    PPU_FIELD(nmi_enable), PPU_FIELD(inc32), PPU_FIELD(sprite16), PPU_FIELD(sprite_table),
    PPU_FIELD(bg_table), PPU_FIELD(greyscale), PPU_FIELD(emphasis), PPU_FIELD(show_bg8),
    PPU_FIELD(show_spr8), PPU_FIELD(show_bg), PPU_FIELD(show_spr), PPU_FIELD(eval_bg),
    PPU_FIELD(eval_spr), PPU_FIELD(instant_bg), PPU_FIELD(instant_spr), PPU_FIELD(render_count),
    PPU_FIELD(w2001_value), PPU_FIELD(w2001_delay), PPU_FIELD(w2001_emph_delay), PPU_FIELD(w2001_oam_delay),
    PPU_FIELD(w2001_was_rendering), PPU_FIELD(w2005_value), PPU_FIELD(w2005_delay), PPU_FIELD(w2006_delay),
    PPU_FIELD(copy_v), PPU_FIELD(w2006_value), PPU_FIELD(w2006_old_v), PPU_FIELD(v),
    PPU_FIELD(t), PPU_FIELD(fine_x), PPU_FIELD(addr_latch), PPU_FIELD(vblank),
    PPU_FIELD(s0hit), PPU_FIELD(s0hit_late), PPU_FIELD(s0hit_pending1), PPU_FIELD(s0hit_pending2),
    PPU_FIELD(can_s0hit), PPU_FIELD(overflow), PPU_FIELD(overflow_late), PPU_FIELD(vset),
    PPU_FIELD(vset_latch1), PPU_FIELD(vset_latch2), PPU_FIELD(vblank_pending), PPU_FIELD(read2002),
    PPU_FIELD(io_bus), PPU_FIELD(io_decay_clock), PPU_FIELD(io_decay_deadline), PPU_FIELD(read_buffer),
    PPU_FIELD(oam_addr), PPU_FIELD(vbus), PPU_FIELD(octal_latch), PPU_FIELD(ale),
    PPU_FIELD(rd), PPU_FIELD(wr), PPU_FIELD(rd_sr), PPU_FIELD(wr_sr),
    PPU_FIELD(rl), PPU_FIELD(wl), PPU_FIELD(pd_rb), PPU_FIELD(rd_ale),
    PPU_FIELD(wr_ale), PPU_FIELD(db_par), PPU_FIELD(tstep_latch), PPU_FIELD(blnk_latch),
    PPU_FIELD(pal_enable), PPU_FIELD(write_data), PPU_FIELD(par_chr), PPU_FIELD(fetch_data),
    PPU_FIELD(commit), PPU_FIELD(lo_plane), PPU_FIELD(hi_plane), PPU_FIELD(attribute),
    PPU_FIELD(attr_latch), PPU_FIELD(bg_lo), PPU_FIELD(bg_hi), PPU_FIELD(attr_lo),
    PPU_FIELD(attr_hi), PPU_FIELD(oam2), PPU_FIELD(oam2_addr), PPU_FIELD(oam2_full),
    PPU_FIELD(oam2_reset), PPU_FIELD(eval_tick), PPU_FIELD(eval_wrapped), PPU_FIELD(eval_nine),
    PPU_FIELD(eval_odd_corrupt), PPU_FIELD(sprite_row), PPU_FIELD(oam_buffer_in), PPU_FIELD(oam_buffer),
    PPU_FIELD(oam_latch), PPU_FIELD(spr_lo), PPU_FIELD(spr_hi), PPU_FIELD(spr_attr),
    PPU_FIELD(spr_x), PPU_FIELD(load_tile), PPU_FIELD(load_attr), PPU_FIELD(next_has_s0),
    PPU_FIELD(cur_has_s0), PPU_FIELD(oamc_disabled), PPU_FIELD(oamc_disabled_now), PPU_FIELD(oamc_pending),
    PPU_FIELD(oamc_index), PPU_FIELD(oamc_reenabled), PPU_FIELD(palc_disabled), PPU_FIELD(palc_v_left),
    PPU_FIELD(color),
};
#undef PPU_FIELD
constexpr size_t ppu_field_count = sizeof ppu_field_table / sizeof ppu_field_table[0];
// Counts rows, not members of PpuState: a new row needs this number raised, but a new member
// without a row still compiles.
static_assert(ppu_field_count == 109);

// Values that later index tables, shift counts or the picture: a block that
// holds one out of range is refused whole. (Booleans and counters are left
// as they are: every step treats them as any non-zero / any value.)
bool ppu_state_indices_in_range(const PpuState& s) {
    if (s.scanline > ppu_pal_prerender_line || s.dot > ppu_last_dot) return false;
    // An oamc_index of 32 is allowed because restart_check folds anything from 32 up to row 0
    // before indexing, while oam2_addr has to stay a real index, 0 to 31.
    if (s.oam2_addr > 31 || s.oamc_index > 32 || s.eval_tick > 3) return false;
    if (s.fine_x > 7 || s.emphasis > 7 || s.render_count > 5) return false;
    for (uint8_t colour : s.color)
        if (colour > 0x3F) return false;
    // Six bits per entry, the same range ppu_palette_corruption keeps by masking what it writes
    // with 0x3F.
    for (uint8_t entry : s.palette)
        if (entry > 0x3F) return false;
    return true;
}

}  // namespace

uint64_t ppu_state_hash(uint64_t seed) {
    return trace_hash_combine(seed, state_fields_sum(ppu_field_table, ppu_field_count, &ppu));
}

void ppu_state_text(FILE* out) { state_fields_text(out, "ppu", ppu_field_table, ppu_field_count, &ppu); }

// The caller provides sizeof(PpuState) bytes. The layout is the struct's own, so moving or
// resizing a member changes the stored format.
void ppu_state_block_save(uint8_t* out) { std::memcpy(out, &ppu, sizeof ppu); }

bool ppu_state_block_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != sizeof(PpuState)) return false;
    PpuState staged;
    // Copied out so that the fields can be checked as a PpuState, whatever the alignment of data,
    // before the live one is touched.
    std::memcpy(&staged, data, sizeof staged);
    if (!ppu_state_indices_in_range(staged)) return false;
    if (apply) {
        ppu = staged;
        // Has to follow the assignment, so that it acts on the loaded state. The sprite line masks
        // need no reset, as they compare OAM by content at each call.
        ppu_reset_fast_state();
    }
    return true;
}

void ppu_picture_block_save(uint8_t* out) { std::memcpy(out, &ppu_picture, sizeof ppu_picture); }

bool ppu_picture_block_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != sizeof(PpuPixelBuffer)) return false;
    // Pixels index the 512-colour table.
    for (size_t i = 0; i < ppu_screen_pixels; ++i) {
        // Low byte first: FF 01 gives 511 and passes, 00 02 gives 512 and refuses the whole
        // picture.
        const uint16_t pixel = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
        if (pixel > 511) return false;
    }
    if (apply) std::memcpy(&ppu_picture, data, sizeof ppu_picture);
    return true;
}

void ppu_lines_block_save(uint8_t* out) { std::memcpy(out, ppu_lines, sizeof ppu_lines); }

bool ppu_lines_block_load(const uint8_t* data, size_t size, bool apply) {
    // Only presence and exact size are checked here; the contents are taken as they come.
    if (!data || size != sizeof ppu_lines) return false;
    if (apply) std::memcpy(ppu_lines, data, sizeof ppu_lines);
    return true;
}

void ppu_mask_block_save(uint8_t* out) { std::memcpy(out, &ppu_bg_mask, sizeof ppu_bg_mask); }

bool ppu_mask_block_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != sizeof(BgOpaqueMask)) return false;
    if (apply) std::memcpy(&ppu_bg_mask, data, sizeof ppu_bg_mask);
    return true;
}

// These pointers lead into the live records, which a load overwrites in place, so they stay valid
// but show the new contents afterwards.
uint8_t* ppu_oam_ram() { return ppu.oam; }
uint8_t* ppu_palette_ram() { return ppu.palette; }
uint8_t* ppu_ciram() { return ppu.ciram; }
uint16_t ppu_scanline() { return ppu.scanline; }
uint16_t ppu_dot() { return ppu.dot; }
const uint16_t* ppu_pixel_buffer() { return ppu_picture.pixels; }
const uint32_t* ppu_rgb_table() { return palette_rgb_table.rgb; }
