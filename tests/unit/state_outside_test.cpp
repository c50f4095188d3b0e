// What travels with save states from outside the machine: mod states (the
// background layer among them) and a host's section; and the state files.
// The mod-state registry lives for the process, so those tests run in a
// forked child.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/frame_runner.h"
#include "fresh_process.h"
#include "runtime/cyc_state.h"
#include "runtime/mod_api.h"
#include "runtime/mod_states.h"
#include "state_test_support.h"

namespace {

// Covers the parts of a save image that callbacks fill in, and the files that hold images. On a
// save, mod_save supplies a blob that goes into a MOD section behind a 64-byte name. On a load,
// mod_validate may refuse the whole image first, and mod_load receives the blob afterwards. The
// global mod decides what these callbacks answer and records what they were given. A host does
// both load steps in one function, where the apply argument tells a check from the real load.
class StateOutside : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(power_on_frame_program());
        cpu_run_frame();
    }
    void TearDown() override {
        trace_enabled = 0;
        state_set_host_handlers(nullptr);
    }
};

// A mod state whose behaviour each test sets.
struct TestMod {
    std::vector<uint8_t> saved = {1, 2, 3};
    uint32_t save_result = 3;  // above 1 MiB: the save must fail
    bool valid = true;
    bool take = true;
    std::vector<std::vector<uint8_t>> validated;  // what validate saw ("" for null)
    std::vector<std::vector<uint8_t>> loaded;
    // Null calls are counted here and add no entry to the lists, so they cannot be mistaken for a
    // blob of zero length.
    int null_loads = 0;
    int null_validates = 0;
};
// The callbacks are plain functions with no context argument, so their settings have to be global.
// Each forked child works on its own copy.
TestMod mod;

// Returns the size it needs even when that is above capacity, and then writes nothing. The copy
// stops at the smaller of the two sizes, so a save_result larger than saved never reads past the
// vector.
uint32_t mod_save(uint8_t* buffer, uint32_t capacity) {
    if (mod.save_result <= capacity)
        std::memcpy(buffer, mod.saved.data(), std::min<size_t>(mod.saved.size(), mod.save_result));
    return mod.save_result;
}
// Records the blob before answering, so a load that returns false still appears in the lists.
bool mod_load(const uint8_t* data, uint32_t size) {
    if (!data) ++mod.null_loads;
    else mod.loaded.emplace_back(data, data + size);
    return mod.take;
}
bool mod_validate(const uint8_t* data, uint32_t size) {
    if (!data) ++mod.null_validates;
    else mod.validated.emplace_back(data, data + size);
    return mod.valid;
}

// Builds the expected section: the name in the first 64 bytes, the blob from byte 64 on. Copying
// at most 63 characters keeps a zero at the end of the name. "test.mod" with {1, 2, 3} gives 67
// bytes.
std::vector<uint8_t> mod_section(const char* name, const std::vector<uint8_t>& blob) {
    std::vector<uint8_t> data(64 + blob.size(), 0);
    std::strncpy(reinterpret_cast<char*>(data.data()), name, 63);
    std::copy(blob.begin(), blob.end(), data.begin() + 64);
    return data;
}

// Names that start with a dot are left out, which drops the "." and ".." entries. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

std::string temporary_path(const char* name) {
    return std::string(::testing::TempDir()) + "/" + name + "-" + std::to_string(getpid());
}

// A null buffer asks for the size alone; the return value is 40 either way.
size_t host_save(uint8_t* buffer, size_t) {
    if (buffer) std::memset(buffer, 0xAB, 40);
    return 40;
}
int host_applied;
bool host_load(const uint8_t* data, size_t size, bool apply) {
    // The size is tested first, so data[0] is not read from a section of another length.
    if (size != 40 || data[0] != 0xAB) return false;
    // apply adds 1 or 0, so calls that only check are not counted.
    host_applied += apply;
    return true;
}

}  // namespace

TEST_F(StateOutside, ModStatesJoinSaveStates) {
    in_fresh_process([] {
        // Registration comes first, since the validate callback is attached to a mod by its name.
        ASSERT_TRUE(mod_state_register("test.mod", mod_save, mod_load));
        ASSERT_TRUE(mod_state_set_validate("test.mod", mod_validate));
        const std::vector<uint8_t> image = save_image();
        ParsedImage p = ParsedImage::of(image);
        const ImageSection* section = p.find_mod("test.mod");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->data, mod_section("test.mod", {1, 2, 3}));

        EXPECT_EQ(load_image(image), "loaded");
        // One load asks validate once and load once. The assertion also guards the index below.
        ASSERT_EQ(mod.validated.size(), 1u);
        EXPECT_EQ(mod.validated[0], (std::vector<uint8_t>{1, 2, 3}));
        ASSERT_EQ(mod.loaded.size(), 1u);

        // Two sections of one name: the last counts.
        p.add("MOD ", mod_section("test.mod", {9}));
        EXPECT_EQ(load_image(p.bytes()), "loaded");
        EXPECT_EQ(mod.loaded.back(), std::vector<uint8_t>{9});

        // No section: validate and load are asked with nothing.
        while (ImageSection* own = p.find_mod("test.mod")) *own = {ParsedImage::tag_of("ZZZZ"), {}};
        // Both sections of this name now carry the unknown tag ZZZZ, which a load skips, so the
        // mod has no data in this image.
        EXPECT_EQ(load_image(p.bytes()), "loaded");
        EXPECT_EQ(mod.null_validates, 1);
        EXPECT_EQ(mod.null_loads, 1);

        // A refusal changes nothing; a load callback's refusal is only reported.
        mod.valid = false;
        // An equal fingerprint after the refusal shows that validation comes before anything is
        // written to the machine.
        const MachineFingerprint before = MachineFingerprint::take();
        EXPECT_EQ(load_image(image), "mod state 'test.mod' is incompatible; nothing loaded");
        EXPECT_TRUE(MachineFingerprint::take() == before);
        mod.valid = true;
        // By the time mod_load answers, the image has been accepted. Its false therefore gives a
        // line on stderr while the load still counts as done.
        mod.take = false;
        std::string result;
        EXPECT_EQ(stderr_of([&] { result = load_image(image); }),
                  "[cyc state] mod 'test.mod' did not take its state\n");
        EXPECT_EQ(result, "loaded");

        // A state larger than 1 MiB fails the whole save.
        mod.save_result = (1u << 20) + 1;
        uint8_t* data = nullptr;
        size_t size = 0;
        char error[128] = "";
        EXPECT_FALSE(state_save_memory(&data, &size, error, sizeof error));
        EXPECT_STREQ(error, "mod state 'test.mod' does not fit; nothing saved");
        // 1048576 bytes is the largest size accepted; the 1048577 above was one too many. saved
        // grows to match, so the whole blob is really copied.
        mod.save_result = 1u << 20;
        mod.saved.assign(1u << 20, 0x5A);
        EXPECT_TRUE(state_save_memory(&data, &size, error, sizeof error)) << "exactly 1 MiB fits";
        // A successful save hands the buffer to the caller, who releases it with free.
        std::free(data);
    });
}

TEST_F(StateOutside, BackgroundLayerTravelsWithTheState) {
    in_fresh_process([] {
        cyc_background_enable(true);
        cyc_background.colour[3] = 0x21;
        // Every pixel is put, which is what the check of complete relies on after the load.
        for (uint32_t i = 0; i < uint32_t(ppu_screen_pixels); ++i) cyc_background_put(i, 1, false);
        const std::vector<uint8_t> image = save_image();
        ParsedImage p = ParsedImage::of(image);
        const ImageSection* section = p.find_mod("cyc.background");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->data.size(), 64u + 122888u);

        cyc_background_enable(false);
        EXPECT_EQ(load_image(image), "loaded") << "a run with the layer off ignores the blob";
        // The load succeeds, yet the blob's pixels are not taken over while the layer is off.
        EXPECT_EQ(cyc_background.pixels[5], 0);
        cyc_background_enable(true);
        EXPECT_EQ(load_image(image), "loaded");
        // The shift binds before the OR, so the value is 0x21 | 0x40 = 0x61: the colour with bit 6
        // set above it.
        EXPECT_EQ(cyc_background.pixels[5], 0x21 | 1 << 6);
        EXPECT_EQ(cyc_background.complete, 1);
        // A blob the layer cannot take refuses the whole state.
        p.find_mod("cyc.background")->data[64 + 4] = 64;
        EXPECT_EQ(load_image(p.bytes()), "mod state 'cyc.background' is incompatible; nothing loaded");
    });
}

TEST_F(StateOutside, HostSection) {
    const StateHostHandlers handlers = {host_save, host_load};
    // Installed before the save, so that the image gets a HOST section.
    state_set_host_handlers(&handlers);
    const std::vector<uint8_t> image = save_image();
    ParsedImage p = ParsedImage::of(image);
    ASSERT_NE(p.find("HOST"), nullptr);
    EXPECT_EQ(p.find("HOST")->data.size(), 40u);
    host_applied = 0;
    EXPECT_EQ(load_image(image), "loaded");
    // The load may call host_load to check as well, but only one call may apply.
    EXPECT_EQ(host_applied, 1);
    // host_load wants 0xAB in the first byte, so it now returns false and the image is refused.
    p.find("HOST")->data[0] = 0;
    EXPECT_EQ(load_image(p.bytes()), "save state's host section does not match this host");
    p.remove("HOST");
    host_applied = 0;
    EXPECT_EQ(load_image(p.bytes()), "loaded") << "a state from before the host section still loads";
    EXPECT_EQ(host_applied, 0);
    // The two mismatches differ: a host accepts an image without its section, but a section with
    // no host to take it is refused.
    state_set_host_handlers(nullptr);
    EXPECT_EQ(load_image(image), "save state's host section does not match this host");
}

TEST_F(StateOutside, StateFiles) {
    const std::string folder = temporary_path("states");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/file.state";
    char error[128] = "";
    ASSERT_TRUE(state_save_file(path.c_str(), error, sizeof error)) << error;
    cpu_run_frame();
    // The machine is one frame further on than at the first save, which lets the load below tell
    // the two files apart.
    ASSERT_TRUE(state_save_file(path.c_str(), error, sizeof error)) << "over the previous file";
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"file.state"}) << "no temporary file is left";
    const std::string in_missing_folder = folder + "/no-such-folder/x.state";
    EXPECT_FALSE(state_save_file(in_missing_folder.c_str(), error, sizeof error));
    EXPECT_STREQ(error, "cannot write the save state file");
    cpu_run_frame();
    EXPECT_TRUE(state_load_file(path.c_str(), error, sizeof error)) << error;
    // SetUp ran one frame and the test one more before the second save. A 1 here would mean the
    // first file had survived, and a 3 that the load changed nothing.
    EXPECT_EQ(machine_frame_number, 2u);

    const struct {
        const char* what;
        std::vector<uint8_t> contents;
        const char* message;
    } files[] = {
        {"an empty file", {}, "cannot read the save state file"},
        {"a short file", {'C', 'Y', 'C'}, "not a save state"},
    };
    for (const auto& f : files) {
        // Opening with "wb" empties the file, so the first row leaves it at zero bytes without
        // writing.
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!f.contents.empty()) std::fwrite(f.contents.data(), 1, f.contents.size(), file);
        std::fclose(file);
        EXPECT_FALSE(state_load_file(path.c_str(), error, sizeof error)) << f.what;
        // An empty file fails as a read, while three bytes are read and then rejected as an image.
        EXPECT_STREQ(error, f.message) << f.what;
    }
    std::remove(path.c_str());
    EXPECT_FALSE(state_load_file(path.c_str(), error, sizeof error));
    EXPECT_STREQ(error, "no save state there");
    // Messages are cut to the caller's buffer; a null buffer gets none.
    char small[6];
    // Six bytes hold five characters and the terminator, so "no save state there" becomes "no sa".
    EXPECT_FALSE(state_load_file(path.c_str(), small, sizeof small));
    EXPECT_STREQ(small, "no sa");
    EXPECT_FALSE(state_load_file(path.c_str(), nullptr, 0));
    // rmdir removes only an empty folder, so the state file had to be deleted first.
    rmdir(folder.c_str());
}
