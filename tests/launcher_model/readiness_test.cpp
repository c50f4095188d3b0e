/*
 * Tests when the launcher model allows play, how it takes a new BIOS path, which texts it gives
 * for netplay start errors and why it refuses to generate. BiosHost sets up a sandbox with a game
 * and two BIOS files, and a model whose BIOS check is fake_describe_bios. The fake judges by file
 * name and counts its calls in validator_calls, which the constructor resets once the model is set
 * up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/model/content_verification.h"
#include "launcher/model/readiness.h"
#include "launcher/model/selection_files.h"
#include "launcher_test_support.h"

namespace {

int validator_calls = 0;

// The host's BIOS check: "good.rom" is usable, "retail.rom" needs a build,
// "refused" fails, anything else is not a BIOS.
int fake_describe_bios(void*, const char* bios, const char*, BiosStatusInfo* info) {
    ++validator_calls;
    const std::string name = bios;
    // Returning 0 means that the check itself failed and leaves info as it came; returning 1 with
    // both flags 0 means that the file is no usable BIOS.
    if (name.find("refused") != std::string::npos) return 0;
    info->usable = name.find("good.rom") != std::string::npos;
    info->needs_build = name.find("retail.rom") != std::string::npos;
    return 1;
}

struct BiosHost {
    // Declared first, so it is destroyed last, after the model that works on its files.
    LauncherSandbox sandbox;
    LaunchDescriptor d = {};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    BiosHost() {
        d.system_name = "FAMICOM DISK SYSTEM";
        d.needs_bios = 1;
        d.describe_bios = fake_describe_bios;
        d.host_takes_selection = 1;
        write_text(sandbox.file("good.rom"), "bios");
        write_text(sandbox.file("retail.rom"), "bios");
        write_text(sandbox.file("game.fds"), "disk");
        launcher_model_init(model.get(), nullptr, &d, sandbox.file("game.fds").c_str());
        // Setting up the model may already ask the fake, so counting starts from here.
        validator_calls = 0;
    }
};

}  // namespace

TEST(Readiness, PlayRules) {
    LauncherSandbox sandbox;
    write_bytes(sandbox.file("any.nes"), pattern_bytes(64));
    LaunchDescriptor d = {};
    d.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    d.rom_patch_supported = 1;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, sandbox.file("any.nes").c_str());
    EXPECT_EQ(model->verdict.code, verdict_not_verified);
    EXPECT_TRUE(launcher_model_can_play(model.get()));  // no references: any readable ROM
    model->settings.rom_patch_enabled = 1;               // a patch enabled without its file
    EXPECT_FALSE(launcher_model_can_play(model.get()));
    model->settings.rom_patch_enabled = 0;
    // A size text of "--" marks a file that could not be read, and it outweighs the verified
    // verdict set on the next line.
    std::snprintf(model->verdict.size_text, sizeof model->verdict.size_text, "--");
    model->verdict.code = verdict_verified;
    EXPECT_FALSE(launcher_model_can_play(model.get()));  // unreadable even when verified
    uint8_t digest[1][32] = {};
    d.builtfrom_sha256 = digest;
    d.builtfrom_sha256_count = 1;
    // With a reference digest that the ROM does not match, the verdict changes from not verified
    // to not recognized, and that blocks play.
    launcher_model_init(model.get(), nullptr, &d, sandbox.file("any.nes").c_str());
    EXPECT_EQ(model->verdict.code, verdict_not_recognized);
    EXPECT_FALSE(launcher_model_can_play(model.get()));
    model->job_running = 1;
    EXPECT_FALSE(launcher_model_can_open_mods(model.get()));
    EXPECT_FALSE(launcher_model_can_play(nullptr));
}

TEST(Readiness, BiosSelectionAsksTheHostOnce) {
    BiosHost host;
    LauncherModel* model = host.model.get();
    EXPECT_TRUE(launcher_model_bios_missing(model));  // no BIOS chosen, host says not usable
    launcher_model_set_bios_path(model, host.sandbox.file("good.rom").c_str());
    // Choosing the same file again, even in another spelling, must not ask the host again.
    launcher_model_set_bios_path(model, host.sandbox.file("good.rom").c_str());
    launcher_model_set_bios_path(model, "./good.rom");  // resolves to the same file
    EXPECT_EQ(validator_calls, 1 + 1);                  // one choice and one status refresh
    EXPECT_TRUE(model->bios_ok);
    EXPECT_FALSE(launcher_model_bios_missing(model));
    EXPECT_TRUE(launcher_model_can_play(model));

    // junk.bin is not created, since the fake goes by the name alone. A file that is no BIOS is
    // refused outright, and the stored path stays good.rom.
    launcher_model_set_bios_path(model, host.sandbox.file("junk.bin").c_str());
    EXPECT_TRUE(model->bios_refused);
    EXPECT_STREQ(model->bios_text, "That file is not a usable BIOS.");
    EXPECT_EQ(std::string(model->settings.bios_path), host.sandbox.file("good.rom"));

    // A failed check opens the switch question instead, with the path held as pending until it is
    // answered.
    launcher_model_set_bios_path(model, host.sandbox.file("refused.rom").c_str());
    EXPECT_TRUE(model->bios_switch_open);
    EXPECT_STREQ(model->bios_text, "BIOS verification failed.");
    EXPECT_EQ(std::string(model->bios_switch_pending), host.sandbox.file("refused.rom"));
    launcher_model_cancel_bios_switch(model);
    EXPECT_FALSE(model->bios_switch_open);
    EXPECT_STREQ(model->bios_switch_pending, "");

    launcher_model_bios_not_ready_use_openbios(model);
    EXPECT_STREQ(model->settings.bios_path, "");
}

TEST(Readiness, BiosNeedingABuildSwitchesAtOnceInsideTheWizard) {
    BiosHost host;
    LauncherModel* model = host.model.get();
    launcher_model_set_bios_path(model, host.sandbox.file("good.rom").c_str());
    // With the wizard showing, the switch is made without a question, and the former path is kept
    // in bios_switch_previous.
    model->setup_shown = 1;
    launcher_model_set_bios_path(model, host.sandbox.file("retail.rom").c_str());
    EXPECT_FALSE(model->bios_switch_open);
    EXPECT_EQ(std::string(model->settings.bios_path), host.sandbox.file("retail.rom"));
    EXPECT_EQ(std::string(model->bios_switch_previous), host.sandbox.file("good.rom"));
    EXPECT_TRUE(model->bios_switch_during_setup);
    EXPECT_STREQ(model->bios_text, "This retail BIOS is not compiled into the current build. Generate & rebuild to "
                                   "add it (or Use OpenBIOS).");
}

TEST(Readiness, NetplayStartErrorTexts) {
    const char* relay_host = netplay_start_error_text("relay_unavailable", 1);
    const char* relay_port = netplay_start_error_text("relay_unavailable", 0);
    // Stops the test here on null, since building a std::string from null below would be
    // undefined.
    ASSERT_TRUE(relay_host && relay_port);
    EXPECT_STRNE(relay_host, relay_port);
    EXPECT_EQ(std::string(relay_port).find("Check port forwarding/UPnP"), std::string(relay_port).find("Check"));
    EXPECT_NE(netplay_start_error_text("ice_not_connected", 0), nullptr);
    // An unknown, empty or null code gives null, so a caller has to be ready for having no text.
    EXPECT_EQ(netplay_start_error_text("unknown_code", 0), nullptr);
    EXPECT_EQ(netplay_start_error_text("", 0), nullptr);
    EXPECT_EQ(netplay_start_error_text(nullptr, 0), nullptr);
}

TEST(Readiness, GenerateRefusalsNeedJobs) {
    BiosHost host;
    LauncherModel* model = host.model.get();
    EXPECT_EQ(launcher_model_generate_refusal(model), nullptr);  // no jobs in this program
    model->jobs_enabled = 1;
    // Writes the setting directly, past launcher_model_set_bios_path, so the BIOS status has to be
    // refreshed by hand before the refusal is asked for.
    std::snprintf(model->settings.bios_path, 512, "%s", host.sandbox.file("retail.rom").c_str());
    verify_refresh_bios_status(model);
    EXPECT_STREQ(launcher_model_generate_refusal(model), "Generate is unavailable (project/SDK not found)");
    model->job_running = 1;
    // The running job is reported ahead of the missing project, which still holds.
    EXPECT_STREQ(launcher_model_generate_refusal(model), "Wait for the current job to finish");
}
