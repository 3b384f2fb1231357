#pragma once
// Automation scripts: a line-based list of steps that drive the game through its own input
// paths (clicks go through the UI's pointer events, keys through the input module) and check
// what it shows and stores.
//
//   wait SECONDS              frames until this much real time has passed
//   frames N                  N frames
//   run SECONDS               frames of the real time between them, for this much real time
//   mark NAME                 a named mark in the frame log (performance runs)
//   click PATH                press and release the pointer at the widget's centre
//   key NAME tap|down|up      a key
//   touch FINGER PHASE X Y    a touch (PHASE: began, moved, stationary, ended, canceled)
//   drive THROTTLE STEER BRAKE  hold driving inputs (0..1, -1..1, 0..1)
//   expect-pref KEY VALUE     the stored value, compared in the key's own type
//   expect-active PATH true|false
//   expect-text PATH TEXT     the rest of the line, exactly
//   expect-scene NAME
//   set-pref KEY int|float|string VALUE
//   print-prefs KEY...        commit, then print "prefs KEY=VALUE ..." (- for a missing key)
//   load-scene NAME           load a scene at the next frame (as a menu button's scene load does)
//   dump-tree                 print the scene tree
//   screenshot FILE
//   # a comment
//
// PATH names a scene object by names from a root, separated by '/'; "#N" takes the N-th child.

#include "platform/prefs/pref_store.h"
#include "platform/scene/engine.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace siren {

enum class KeyAction { Tap, Down, Up };

/// What the runner needs from the game around it. Any hook left empty makes its step fail with
/// a clear message instead of passing silently.
struct ScriptHooks {
    /// One frame of `dt` real seconds: input, the engine's step, rendering.
    std::function<void(float dt)> step;
    /// Presses and releases the pointer over the object's widget; false (and why) when it
    /// cannot be clicked (no widget, covered, not interactable, off screen).
    std::function<bool(GameObject& object, std::string& why)> click;
    std::function<bool(const std::string& key, KeyAction action, std::string& why)> key;
    std::function<bool(int finger, const std::string& phase, float x, float y, std::string& why)>
        touch;
    std::function<void(float throttle, float steer, float brake)> drive;
    /// The text the object's text widget shows, or nullopt when it has none.
    std::function<std::optional<std::string>(GameObject& object)> text_of;
    std::function<bool(const std::string& file, std::string& why)> screenshot;
    /// One frame as the game plays it: paced like the main loop, its delta the real time since
    /// the last. `run` uses it; empty: `run` steps through `step` every frame_delta of real
    /// time, with the measured delta.
    std::function<void()> real_time_step;
    /// Records a named mark (performance runs); empty: marks are ignored.
    std::function<void(const std::string& name)> mark;
};

struct ScriptResult {
    bool ok = true;
    int line = 0; ///< the failing line (1-based), 0 when ok
    /// What failed, naming the line: "line N: STEP: WHY", where the step and the reason are
    /// quoted with control bytes escaped (\xHH) and cut to 200 bytes each.
    std::string message;
};

struct ScriptSettings {
    float frame_delta = 1.0f / 60.0f;
    int max_frames = 60 * 60 * 30; ///< a script never runs longer than this many frames in all
};

/// Runs `text` against the engine and store. Prints dump-tree and progress lines to `out`.
ScriptResult run_script(const std::string& text, Engine& engine, PrefStore& store,
                        const ScriptHooks& hooks, std::ostream& out, ScriptSettings settings = {});

} // namespace siren
