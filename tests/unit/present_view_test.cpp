/*
 * Checks how wide the presented picture is for each view mode and window size, and when a change
 * to it takes effect. The PresentView tests drive one global present state, so the fixture resets
 * it together with the event ring, and each test then reads back the width, mode or drawable size.
 * Applied changes also land in the ring as video events, which lets a test tell a real change from
 * a call that had no effect. The last test needs no fixture, as it hands window_fit_view_size all
 * its input and looks only at the answer.
 */
#include <gtest/gtest.h>

#include "records/evring.h"
#include "runtime/present.h"
#include "window/window_present.h"

namespace {

class PresentView : public ::testing::Test {
protected:
    void SetUp() override {
        present_reset();
        // The tests expect exact event totals, so the count has to start from zero each time.
        evring_reset();
    }
    void TearDown() override { present_reset(); }

    static uint64_t video_events() { return evring_kind_total(ring_video); }
    // The newest "video" event as (width, mode, drawable width).
    static std::tuple<int, int, int> last_video_event() {
        RingEvent event{};
        // The newest event has number total - 1. The kind check fails if some other event was
        // recorded after the last video one.
        EXPECT_TRUE(evring_get(evring_total() - 1, event));
        EXPECT_EQ(event.kind, ring_video);
        return {event.a, int(event.b), int(event.c)};
    }
};

TEST_F(PresentView, WidthOfEachModeAndTheFitRule) {
    struct Case {
        int mode, drawable_width, drawable_height, width;
    };
    // The fit rule in numbers: 2560 / 1080 is 2.3704, times 120 plus 0.5 is 284.9, cut to 284 and
    // doubled to 568. Doubling last keeps the width even. 1066 x 1000 gives 128 and so exactly
    // 256, without the lower limit.
    const Case cases[] = {
        {present_mode_stock, 1920, 1080, 256},
        {present_mode_16_9, 0, 0, 426},
        {present_mode_21_9, 0, 0, 560},
        {present_mode_32_9, 640, 480, 854},
        {present_mode_fit, 1920, 1080, 426},   // 2 x trunc(1.7778 x 120 + 0.5)
        {present_mode_fit, 2560, 1080, 568},
        {present_mode_fit, 1280, 1024, 300},
        {present_mode_fit, 3840, 1080, 854},   // aspect capped at 32/9
        {present_mode_fit, 100000, 1, 854},
        {present_mode_fit, 1440, 1080, 320},   // 4:3
        {present_mode_fit, 1000, 1000, 256},   // below 16/15
        {present_mode_fit, 1066, 1000, 256},
        {present_mode_fit, 1100, 1000, 264},
        {present_mode_fit, 0, 1080, 256},
        {present_mode_fit, 1920, 0, 256},
        {present_mode_fit, -1920, -1080, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.drawable_width << "x" << c.drawable_height);
        EXPECT_EQ(present_mode_width(c.mode, c.drawable_width, c.drawable_height), c.width);
        // The reset drops the mode and size of the case before, so a width can't be left over from
        // it.
        present_reset();
        present_set_drawable_size(c.drawable_width, c.drawable_height);
        present_set_view_mode(c.mode);
        EXPECT_EQ(present_width(), c.width);
        EXPECT_EQ(present_side_margin(), (c.width - 256) / 2);
    }
}

TEST_F(PresentView, FitFollowsTheDrawableOtherModesIgnoreIt) {
    present_set_view_mode(present_mode_fit);
    EXPECT_EQ(present_width(), 256);  // no drawable yet
    present_set_drawable_size(2560, 1080);
    EXPECT_EQ(present_width(), 568);
    present_set_view_mode(present_mode_21_9);
    present_set_drawable_size(1920, 1080);
    EXPECT_EQ(present_width(), 560);
    int w = -1, h = -1;
    present_drawable_size(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    present_drawable_size(nullptr, nullptr);

    // An unknown mode is ignored: it neither falls back to stock nor moves to the nearest valid
    // mode.
    for (int invalid : {5, -1, 100}) {
        present_set_view_mode(invalid);
        EXPECT_EQ(present_view_mode(), present_mode_21_9);
        EXPECT_EQ(present_width(), 560);
    }
}

TEST_F(PresentView, ExplicitWidthsAndTheOverride) {
    struct Case {
        int asked, width;
    };
    for (const Case& c : {Case{1000, 864}, Case{427, 426}, Case{100, 256}, Case{-7, 256}, Case{863, 862}}) {
        // Starting from 32:9 shows that an explicit width puts the mode back to stock. The width
        // is limited to 256 to 864 and rounded down to even, so 863 becomes 862.
        present_set_view_mode(present_mode_32_9);
        present_set_width(c.asked);
        EXPECT_EQ(present_width(), c.width) << c.asked;
        EXPECT_EQ(present_view_mode(), present_mode_stock);
    }

    present_set_view_mode(present_mode_32_9);
    present_set_width_override(501);
    EXPECT_EQ(present_width(), 500);
    present_set_view_mode(present_mode_16_9);  // the override wins over the mode
    EXPECT_EQ(present_width(), 500);
    present_set_drawable_size(1920, 1080);
    EXPECT_EQ(present_width(), 500);
    present_set_width_override(-3);            // ignored
    EXPECT_EQ(present_width(), 500);
    present_set_width_override(0);             // cleared: back to the mode
    EXPECT_EQ(present_width(), 426);
    present_set_width_override(2000);
    EXPECT_EQ(present_width(), 864);
    // Had the override of 2000 survived this call, the 21:9 mode below would still show 864 and
    // not 560.
    present_set_width(300);                    // clears the override
    present_set_view_mode(present_mode_21_9);
    EXPECT_EQ(present_width(), 560);
}

TEST_F(PresentView, DeferredChangesWaitForApplyPending) {
    present_defer_changes();
    present_set_view_mode(present_mode_16_9);
    EXPECT_EQ(present_width(), 256);
    EXPECT_EQ(video_events(), 0u);
    EXPECT_TRUE(present_apply_pending());
    EXPECT_EQ(present_width(), 426);
    EXPECT_EQ(video_events(), 1u);
    EXPECT_FALSE(present_apply_pending());

    // A change undone before the safe point leaves nothing to apply.
    present_set_view_mode(present_mode_32_9);
    // What counts is the end result: 16:9 is already showing, so going to 32:9 and back cancels
    // out.
    present_set_view_mode(present_mode_16_9);
    EXPECT_FALSE(present_apply_pending());

    // Only the last of several waiting changes counts.
    present_set_view_mode(present_mode_32_9);
    present_set_view_mode(present_mode_21_9);
    EXPECT_TRUE(present_apply_pending());
    EXPECT_EQ(present_width(), 560);
    EXPECT_EQ(video_events(), 2u);
}

TEST_F(PresentView, EveryAppliedChangeIsRecorded) {
    present_set_view_mode(present_mode_stock);  // no change, no event
    EXPECT_EQ(video_events(), 0u);
    present_set_view_mode(present_mode_32_9);
    // The drawable width is 0 because no size was set since the reset.
    EXPECT_EQ(last_video_event(), std::make_tuple(854, 3, 0));
    present_set_drawable_size(2560, 1080);      // not fit: nothing happens
    EXPECT_EQ(video_events(), 1u);
    present_set_view_mode(present_mode_fit);
    EXPECT_EQ(last_video_event(), std::make_tuple(568, 4, 2560));
    // In fit mode a resize alone changes the width, here from 568 to 426, and so adds the third
    // event. Setting the same size again adds none.
    present_set_drawable_size(1920, 1080);
    EXPECT_EQ(last_video_event(), std::make_tuple(426, 4, 1920));
    present_set_drawable_size(1920, 1080);
    EXPECT_EQ(video_events(), 3u);
}

TEST_F(PresentView, ReplayGeometryIsCheckedThenAppliedAtOnce) {
    present_set_view_mode(present_mode_16_9);
    present_set_drawable_size(1920, 1080);
    const uint64_t events = video_events();
    struct Bad {
        int mode, width, drawable_width, drawable_height;
    };
    // Each row breaks one rule: the width must be even and within 256 to 864, the mode within 0 to
    // 4, no drawable side negative, and either both sides zero or neither.
    const Bad refused[] = {
        {1, 427, 1920, 1080}, {1, 254, 1920, 1080}, {1, 866, 1920, 1080}, {5, 426, 1920, 1080},
        {-1, 426, 1920, 1080}, {4, 426, -1, 1080}, {4, 426, 1920, -1}, {4, 426, 100, 0}, {4, 426, 0, 100},
    };
    for (const Bad& bad : refused) {
        EXPECT_FALSE(present_apply_replay_video(bad.mode, bad.width, bad.drawable_width, bad.drawable_height))
            << bad.mode << " " << bad.width << " " << bad.drawable_width << "x" << bad.drawable_height;
        int w = 0, h = 0;
        present_drawable_size(&w, &h);
        EXPECT_EQ(present_view_mode(), present_mode_16_9);
        EXPECT_EQ(present_width(), 426);
        EXPECT_EQ(w, 1920);
        EXPECT_EQ(h, 1080);
    }
    EXPECT_EQ(video_events(), events);

    // Deferral and the override are not consulted; a waiting change is
    // dropped.
    present_defer_changes();
    // With changes deferred, this override only waits. If the replay did not drop it,
    // present_apply_pending below would have a width of 300 to apply.
    present_set_width_override(300);
    ASSERT_TRUE(present_apply_replay_video(present_mode_fit, 568, 2560, 1080));
    EXPECT_EQ(present_width(), 568);
    EXPECT_EQ(present_view_mode(), present_mode_fit);
    EXPECT_EQ(last_video_event(), std::make_tuple(568, 4, 2560));
    EXPECT_FALSE(present_apply_pending());
    EXPECT_EQ(present_width(), 568);
    // Zero on both sides is accepted, unlike the sizes above with a single zero.
    EXPECT_TRUE(present_apply_replay_video(present_mode_stock, 256, 0, 0));
    EXPECT_EQ(present_width(), 256);
}

}  // namespace

namespace {

// The window at start-up in the fit view of a game with a wide picture.
TEST(WindowFitView, StartSizeFromTheWidePicture) {
    struct Case {
        int mode, wide_width, picture_height, scale;
        bool sized;
        int width, height;
    };
    // The wide width is made even before it is scaled to 240 lines, which is why 373 may stay odd:
    // 400 x 224 + 120 is 89720, and divided by 240 that gives 373. The window scale then
    // multiplies both sides.
    const Case cases[] = {
        {present_mode_fit, 400, 240, 2, true, 800, 480},
        {present_mode_fit, 401, 240, 1, true, 400, 240},   // the even width
        {present_mode_fit, 100, 240, 1, true, 256, 240},   // clamped up
        {present_mode_fit, 2000, 240, 1, true, 864, 240},  // and down
        {present_mode_fit, 400, 224, 3, true, 373 * 3, 672},  // (400 x 224 + 120) / 240
        {present_mode_fit, 0, 240, 2, false, 0, 0},
        {present_mode_fit, -4, 240, 2, false, 0, 0},
        {present_mode_fit - 1, 400, 240, 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " wide " << c.wide_width << " height "
                                        << c.picture_height);
        // Refused cases expect these zeros to be still there afterwards.
        int width = 0, height = 0;
        EXPECT_EQ(window_fit_view_size(c.mode, c.wide_width, c.picture_height, c.scale, &width, &height), c.sized);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

}  // namespace
