// Save states taken mid-note on the expansion sound chips whose state lives
// partly outside the cartridge record (the VRC7's FM core) or in expansion
// RAM (the Namco 163's wave RAM): a state saved while the note plays and
// loaded into a machine that has run elsewhere meanwhile gives the same hash
// lines and the same audio samples as the uninterrupted run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cartridge/board_vrc7.h"
#include "cartridge/cart_loader.h"
#include "cartridge/fm_core.h"
#include "machine/machine.h"
#include "core/frame_runner.h"
#include "records/trace.h"
#include "runtime/cyc_state.h"
#include "video_audio/audio_output.h"

namespace {

constexpr int save_frame = 60;  // the tone starts at frame 40
constexpr int resumed_frames = 40;

struct FrameOutput {
    uint64_t state_hash;
    uint64_t memory_hash;
    std::vector<int16_t> samples;
    bool operator==(const FrameOutput&) const = default;
};

void power_on(const std::vector<uint8_t>& image) {
    char message[256] = "";
    ASSERT_TRUE(cart_load_image(image.data(), image.size(), message, sizeof message)) << message;
    machine_power_on(0);
    apu_output_enable(true, 48000);
    trace_enabled = 1;
}

FrameOutput run_frame() {
    cpu_run_frame();
    FrameOutput out{machine_state_hash(), machine_memory_hash(), std::vector<int16_t>(4096)};
    out.samples.resize(size_t(apu_read_samples(out.samples.data(), int(out.samples.size()))));
    return out;
}

std::vector<uint8_t> program(const char* file) {
    const std::string path = std::string(ICEBRAND_ASM_BINARY_DIR) + "/" + file;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> save_state() {
    uint8_t* data = nullptr;
    size_t size = 0;
    char message[128] = "";
    EXPECT_TRUE(state_save_memory(&data, &size, message, sizeof message)) << message;
    std::vector<uint8_t> saved(data, data + size);
    std::free(data);
    return saved;
}

// The body of the first section with the tag, or null.
uint8_t* find_section(std::vector<uint8_t>& state, const char tag[5], uint32_t* length = nullptr) {
    for (size_t at = 32; at + 8 <= state.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &state[at + 4], 4);
        if (std::memcmp(&state[at], tag, 4) == 0) {
            if (length) *length = size;
            return &state[at + 8];
        }
        at += 8 + size;
    }
    return nullptr;
}

class StateAudioResume : public testing::TestWithParam<const char*> {};

TEST_P(StateAudioResume, MidNoteStateResumesSampleForSample) {
    const std::vector<uint8_t> image = program(GetParam());

    power_on(image);
    for (int f = 0; f <= save_frame; ++f) run_frame();
    const std::vector<uint8_t> saved = save_state();
    char message[128] = "";
    std::vector<FrameOutput> straight;
    bool sounding = false;
    for (int f = 0; f < resumed_frames; ++f) {
        straight.push_back(run_frame());
        for (int16_t s : straight.back().samples) sounding |= s > 1000 || s < -1000;
    }
    EXPECT_TRUE(sounding) << "the note is not playing at the save";

    power_on(image);
    for (int f = 0; f < 45; ++f) run_frame();  // elsewhere: mid-note with other phases
    ASSERT_TRUE(state_load_memory(saved.data(), saved.size(), message, sizeof message)) << message;
    for (int f = 0; f < resumed_frames; ++f) ASSERT_TRUE(run_frame() == straight[size_t(f)]) << "frame " << f;
    apu_output_enable(false, 48000);
    trace_enabled = 0;
}

// The FM core's block travels in its own section: a block the core cannot
// run is refused with the machine untouched; a file without the section
// (written before it existed) still loads, the core rebuilt from its
// register mirror.
TEST(StateFmSection, CorruptBlockRefusedAndMissingBlockRebuilt) {
    power_on(program("expansion_tone_vrc7.nes"));
    for (int f = 0; f <= save_frame; ++f) run_frame();
    std::vector<uint8_t> state = save_state();
    uint32_t length = 0;
    uint8_t* fm = find_section(state, "OPLL", &length);
    ASSERT_NE(fm, nullptr);
    ASSERT_EQ(length, board_fm_state_size());
    run_frame();
    const uint64_t before = machine_state_hash();

    std::vector<uint8_t> corrupt = state;
    find_section(corrupt, "OPLL")[offsetof(FmCoreState, operators) + 2] = 200;  // operator 0's patch index
    char message[128] = "";
    EXPECT_FALSE(state_load_memory(corrupt.data(), corrupt.size(), message, sizeof message));
    EXPECT_STREQ(message, "save state sections do not match this machine");
    EXPECT_EQ(machine_state_hash(), before);

    std::vector<uint8_t> older = state;
    std::memcpy(find_section(older, "OPLL") - 8, "OLD ", 4);  // a tag no reader knows
    EXPECT_TRUE(state_load_memory(older.data(), older.size(), message, sizeof message)) << message;
    apu_output_enable(false, 48000);
    trace_enabled = 0;
}

INSTANTIATE_TEST_SUITE_P(Chips, StateAudioResume,
                         testing::Values("expansion_tone_vrc7.nes", "expansion_tone_n163.nes"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(15, 4);
                         });

}  // namespace
