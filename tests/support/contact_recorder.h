#pragma once
// A behaviour that writes down every trigger and collision event its object receives.

#include "platform/core/math.h"
#include "platform/scene/component.h"

#include <string>
#include <vector>

namespace siren::testkit {

struct ContactRecord {
    enum class Kind { TriggerEnter, TriggerExit, CollisionEnter };
    Kind kind;
    std::string other_object; ///< name of the other collider's own object
    std::string other_tag;
    Collider* other = nullptr;
    std::uint64_t step = 0;        ///< physics step in which it was received
    Vec3 relative_velocity{0.0f};  ///< collisions only
    Vec3 first_normal{0.0f};       ///< collisions only
    std::size_t contact_count = 0; ///< collisions only
};

class ContactRecorder final : public Behaviour {
public:
    std::vector<ContactRecord> records;

    std::size_t count(ContactRecord::Kind kind) const;
    /// Records of one kind naming `other_object`.
    std::size_t count(ContactRecord::Kind kind, const std::string& other_object) const;

    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
    void on_collision_enter(const Collision& collision) override;
};

} // namespace siren::testkit
