// The binding capture: the run loop hands every SDL event here before
// Dear ImGui, and the next suitable key, mouse button, controller button,
// axis or chord becomes the binding the page asked for.
#pragma once

#include <cstdint>

struct LauncherModel;
union SDL_Event;

// -1 while no capture or Auto Map step of the controller page runs; the
// run loop keeps gamepad navigation off otherwise.
extern int32_t controller_config_capture_index;

// The controller page's Auto Map sequence: the next step (-1 idle) and the
// player it belongs to (-1 idle).
extern int32_t auto_map_step;
extern int32_t auto_map_player;
void binds_stop_auto_map();

// 1 when a capture used or swallowed the event, 0 when it belongs to the UI
// (no capture, or mouse input a capture waiting for a key does not take).
int binds_handle_capture_event(LauncherModel* model, const SDL_Event* event);
// Ends a gamepad capture's wait for release once the player's controller
// (any controller when the player has none and any_controller is set) is idle.
void end_release_wait_when_idle(LauncherModel* model, int32_t device, bool any_controller, int32_t event_controller);
// The player's controller: the chosen device, else the connected pad with
// the saved GUID; -1 when none is known.
int32_t binds_player_device(const LauncherModel* model, int player);
// Recomputes controller_config_capture_index from the model and Auto Map.
void binds_update_capture_index(const LauncherModel* model);
