/*
 * Keeps one instance alive across scenes and starts the social SDK, or only activates it when it
 * is already running. The callbacks capture the engine rather than this object, because a
 * duplicate is destroyed while its request may still be open.
 */
#include "menu/fb_init.h"

#include "platform/social/social_sdk.h"

namespace siren {

void FbInit::on_create() {
    if (!instance) {
        instance = this;
        engine().dont_destroy_on_load(game_object());
    } else if (instance.get() != this) {
        engine().destroy(game_object());
    }
    SocialSdk& sdk = engine().service<SocialSdk>();
    if (sdk.is_initialized()) {
        sdk.activate_app();
        return;
    }
    // The SDK's callbacks outlive a destroyed duplicate: they go to the live instance.
    Engine* e = &engine();
    sdk.initialize(
        [e] {
            // With no live instance the app is activated directly, provided the service still
            // exists and did initialise.
            if (FbInit* live = instance.get())
                live->InitCallback();
            else if (SocialSdk* s = e->find_service<SocialSdk>(); s && s->is_initialized())
                s->activate_app();
        },
        [e](bool shown) { e->set_time_scale(shown ? 1.0f : 0.0f); });
}

void FbInit::InitCallback() {
    SocialSdk& sdk = engine().service<SocialSdk>();
    if (sdk.is_initialized())
        sdk.activate_app();
    else
        engine().log().info("Failed to Initialize the Facebook SDK");
}

void FbInit::OnHideGame(bool isGameShown) {
    // A hidden game gets time scale 0, which halts game time.
    engine().set_time_scale(isGameShown ? 1.0f : 0.0f);
}

} // namespace siren
