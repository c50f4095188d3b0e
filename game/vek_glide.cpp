/*
 * Smooths the movement of sprites by giving each OAM slot a start and an end offset for the frame.
 * vek_sprite_glide_step matches visible sprites with those of the previous call, joins touching
 * ones into groups, settles on one move per group and passes it to vek_glide_step. The motion
 * history travels in a GlideTracker, copied to every member of a group so that any of them can
 * hand it on next frame. Results go to vek_sprite_glide, indexed by OAM slot, while the history is
 * indexed by position in the visible list.
 */
#include "game/vek_glide.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

SpriteGlide vek_sprite_glide;

namespace {

struct PreviousSprite {
    uint8_t y, tile, attribute, x;
};

struct PreviousFrame {
    PreviousSprite sprites[64];
    GlideTracker trackers[64];
    int count;
} previous;

// Shifts the drawn offset back by the new move d, so the sprite starts exactly where it was last
// drawn, then advances it at a speed halfway between the last applied one and the average of
// recent moves. From rest, a first move of 2 gives start -2 and end -1; a following move of 0
// gives start -1 and end 0. The count must be at least 1.
void glide_axis(float& applied, float& drawn, int8_t* moves, int count, int d, float& start, float& end) {
    float sum = 0;
    for (int i = 0; i < count; ++i) sum += moves[i];
    const float a = sum / float(count);
    const float s = drawn - float(d);
    float v = s + applied + 0.5f * (a - applied);
    // The drawn sprite may trail its real position by up to 2 pixels but never run ahead of it in
    // the average direction.
    v = a >= 0 ? std::clamp(v, -2.0f, 0.0f) : std::clamp(v, 0.0f, 2.0f);
    drawn = v;
    applied = v - s;
    start = s;
    end = v;
}

bool is_puck(const uint8_t* s) { return s[1] == 2 && (s[2] & 3) == 0; }

int find_root(int* parent, int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

GlideOffsets vek_glide_step(GlideTracker& t, int dx, int dy, int char_glide) {
    // Newest move first; the oldest of the four drops out.
    std::memmove(t.moves_x + 1, t.moves_x, 3);
    std::memmove(t.moves_y + 1, t.moves_y, 3);
    t.moves_x[0] = int8_t(std::clamp(dx, -128, 127));
    t.moves_y[0] = int8_t(std::clamp(dy, -128, 127));
    t.move_count = uint8_t(std::min(t.move_count + 1, 4));
    GlideOffsets out;
    glide_axis(t.applied_x, t.drawn_x, t.moves_x, t.move_count, dx, out.start_x, out.end_x);
    glide_axis(t.applied_y, t.drawn_y, t.moves_y, t.move_count, dy, out.start_y, out.end_y);
    // Mode 2 hands back the raw move instead, but the tracker has still been advanced, so its
    // history stays current.
    if (char_glide == 2) out = {0.0f, float(dx), 0.0f, float(dy)};
    return out;
}

void vek_sprite_glide_reset() {
    vek_sprite_glide = SpriteGlide{};
    previous = PreviousFrame{};
}

int vek_sprite_glide_step(const uint8_t* oam, bool sprite16, int dx, int dy, int char_glide) {
    SpriteGlide& g = vek_sprite_glide;
    g = SpriteGlide{};
    const int h = sprite16 ? 16 : 8;
    int visible[64], count = 0;
    for (int e = 0; e < 64; ++e)
        if (oam[4 * e] <= 238) visible[count++] = e;

    // Each visible entry's nearest previous sprite, and its same-tile match.
    int nearest[64], same[64], move_x[64], move_y[64];
    for (int n = 0; n < count; ++n) {
        const uint8_t* s = oam + 4 * visible[n];
        // The puck gets a wider search than the other sprites and is matched only with a puck.
        const int tolerance = is_puck(s) ? 24 : 10;
        int best = -1, best_distance = 1 << 30, best_same = -1, same_distance = 1 << 30;
        for (int p = 0; p < previous.count; ++p) {
            const PreviousSprite& q = previous.sprites[p];
            const uint8_t qs[4] = {q.y, q.tile, q.attribute, q.x};
            if (is_puck(s) != is_puck(qs)) continue;
            const int ddx = s[3] + dx - q.x, ddy = s[0] + dy - q.y;
            if (std::abs(ddx) > tolerance || std::abs(ddy) > tolerance) continue;
            const int distance = std::abs(ddx) + std::abs(ddy);
            if (distance < best_distance) best = p, best_distance = distance;
            // nearest accepts any tile, while same also needs equal tile and flip bits. Only same
            // gives a trustworthy move, as a changed tile may sit elsewhere within the figure.
            if (q.tile == s[1] && ((q.attribute ^ s[2]) < 64) && distance < same_distance)
                best_same = p, same_distance = distance;
        }
        nearest[n] = best;
        same[n] = best_same;
        move_x[n] = best_same >= 0 ? s[3] + dx - previous.sprites[best_same].x : 0;
        move_y[n] = best_same >= 0 ? s[0] + dy - previous.sprites[best_same].y : 0;
    }

    // Groups: sprites side by side whose rows overlap move as one.
    int parent[64];
    for (int n = 0; n < count; ++n) parent[n] = n;
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b) {
            const uint8_t* p = oam + 4 * visible[a];
            const uint8_t* q = oam + 4 * visible[b];
            if (is_puck(p) || is_puck(q)) continue;
            // Sprites 8 pixels apart touch, and one more pixel of gap is tolerated in both
            // directions.
            if (std::abs(p[3] - q[3]) <= 9 && q[0] + h + 1 >= p[0] && p[0] + h + 1 >= q[0])
                parent[find_root(parent, a)] = find_root(parent, b);
        }

    PreviousFrame next{};
    int gliding = 0;
    for (int root = 0; root < count; ++root) {
        if (find_root(parent, root) != root) continue;
        int members[64], member_count = 0, matched = 0;
        for (int n = 0; n < count; ++n)
            if (find_root(parent, n) == root) {
                members[member_count++] = n;
                matched += same[n] >= 0;
            }
        // The most common move among matched members.
        int winner = -1, winner_votes = 0;
        for (int i = 0; i < member_count; ++i) {
            const int a = members[i];
            if (same[a] < 0) continue;
            int votes = 0;
            for (int k = 0; k < member_count; ++k) {
                const int b = members[k];
                votes += same[b] >= 0 && move_x[b] == move_x[a] && move_y[b] == move_y[a];
            }
            if (votes > winner_votes) winner = a, winner_votes = votes;
        }
        GlideTracker tracker{};
        int mx = 0, my = 0;
        bool glides = false;
        // The winning move needs at least half of the matched members and more than one vote,
        // unless just one member matched. Two members with different moves get one vote each and
        // fail.
        if (winner >= 0 && 2 * winner_votes >= matched && (winner_votes > 1 || matched == 1)) {
            tracker = previous.trackers[same[winner]];
            mx = move_x[winner];
            my = move_y[winner];
            glides = true;
        } else {
            // Without a clear move, as when a pose changes all tiles, the group borrows the
            // tracker of the closest previous sprite and carries on at its last applied speed,
            // rounded to whole pixels. A tracker that has no moves yet cannot lend, so the group
            // then stands without glide and starts with an empty history.
            int lender = -1, lender_distance = 1 << 30;
            for (int i = 0; i < member_count; ++i) {
                const int a = members[i];
                if (nearest[a] < 0) continue;
                const uint8_t* s = oam + 4 * visible[a];
                const PreviousSprite& q = previous.sprites[nearest[a]];
                const int distance = std::abs(s[3] + dx - q.x) + std::abs(s[0] + dy - q.y);
                if (distance < lender_distance) lender = a, lender_distance = distance;
            }
            if (lender >= 0 && previous.trackers[nearest[lender]].move_count > 0) {
                tracker = previous.trackers[nearest[lender]];
                mx = int(std::lround(tracker.applied_x));
                my = int(std::lround(tracker.applied_y));
                glides = true;
            }
        }
        GlideOffsets offsets{};
        if (glides) offsets = vek_glide_step(tracker, mx, my, char_glide);
        for (int i = 0; i < member_count; ++i) {
            const int n = members[i], slot = visible[n];
            if (glides) {
                g.moved_x[slot] = int8_t(std::clamp(mx, -128, 127));
                g.moved_y[slot] = int8_t(std::clamp(my, -128, 127));
                g.gliding[slot] = 1;
                g.offsets[slot] = offsets;
                // Counts sprites rather than groups, and leaves out those whose move is zero.
                gliding += mx != 0 || my != 0;
            }
            next.trackers[n] = tracker;
        }
    }
    for (int n = 0; n < count; ++n) {
        const uint8_t* s = oam + 4 * visible[n];
        next.sprites[n] = {s[0], s[1], s[2], s[3]};
    }
    next.count = count;
    // Replaced only now, because the matching and the trackers above read the old frame
    // throughout.
    previous = next;
    return gliding;
}
