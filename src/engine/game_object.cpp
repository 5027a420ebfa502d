#include "engine/game_object.h"

#include "engine/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace vorla::engine {

GameObject::GameObject(Scene& scene, std::string name, std::uint64_t serial)
    : scene_(&scene), name_(std::move(name)), serial_(serial), pose_step_(scene.motion_step()), born_step_(pose_step_) {
}

// Only moves made in a step are drawn between steps; one made between them (a pointer
// event, a frame's callback) shows as it is.
void GameObject::settle_tweens(bool position_only) const {
    scene_->tweens().settle(const_cast<GameObject&>(*this), position_only);
}

void GameObject::before_move() {
    if (!scene_->in_fixed_step()) return;
    const std::uint64_t step = scene_->steps_done();
    if (pose_step_ == step) return;
    pose_step_ = step;
    previous_ = {local_position_, local_rotation_, local_scale_};
}

namespace {
// The bits of a float (std::bit_cast is missing from the web build's libc++).
std::uint32_t bits_of(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The same bits make the same matrices: a change to them moves nothing.
template <typename T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Exactly the identity, to the sign of each zero: such a turn's matrix is the identity's.
bool unturned(Quat q) { return q.w == 1 && bits_of(q.x) == 0 && bits_of(q.y) == 0 && bits_of(q.z) == 0; }

Mat4 compose(Vec3 position, Quat rotation, Vec3 scale) {
    // Translation * rotation * scale, built in place; most objects are never turned.
    Mat4 m = unturned(rotation) ? Mat4(1) : glm::toMat4(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(position, 1);
    return m;
}
} // namespace

bool GameObject::moving() const { return pose_step_ == scene_->steps_done() && pose_step_ != born_step_; }

void GameObject::restart_pose() {
    settle();
    previous_ = {local_position_, local_rotation_, local_scale_};
    pose_step_ = scene_->motion_step();
}

Vec3 GameObject::interpolated_local_scale(float alpha) const {
    settle();
    if (!moving() || alpha >= 1) return local_scale_;
    return glm::mix(previous_.scale, local_scale_, alpha);
}

Mat4 GameObject::interpolated_matrix(float alpha) const {
    settle();
    const Mat4 local = moving() ? compose(glm::mix(previous_.position, local_position_, alpha),
                                          glm::slerp(previous_.rotation, local_rotation_, alpha),
                                          glm::mix(previous_.scale, local_scale_, alpha))
                                : compose(local_position_, local_rotation_, local_scale_);
    return parent_ ? parent_->interpolated_matrix(alpha) * local : local;
}

void GameObject::update_hierarchy() {
    in_hierarchy_ = active_ && (!parent_ || parent_->in_hierarchy_);
    for (GameObject* child : children_) child->update_hierarchy();
}

void GameObject::keep_as_made() {
    settle();
    made_ = {local_position_, local_rotation_, local_scale_};
    made_active_ = active_;
    for (auto& c : components_) c->made_enabled_ = c->enabled_;
}

void GameObject::as_made(std::uint64_t step) {
    settle();
    local_position_ = made_.position;
    local_rotation_ = made_.rotation;
    local_scale_ = made_.scale;
    active_ = made_active_;
    previous_ = made_;
    pose_step_ = born_step_ = step;
    dirty_ = z_dirty_ = true;
    inverse_valid_ = false;
    wake_self_ = wake_subtree_ = wake_below_ = false;
}

void GameObject::set_active(bool active) {
    if (active_ == active) return;
    active_ = active;
    update_hierarchy();
    scene_->activity_changed(*this);
}

void GameObject::detach_from_parent() {
    if (!parent_) return;
    settle();
    std::erase(parent_->children_, this);
    parent_ = nullptr;
    update_hierarchy();
    moved();
}

void GameObject::moved(bool z) {
    settle();
    if (dirty_ && (z_dirty_ || !z)) return;
    dirty_ = true;
    z_dirty_ = z_dirty_ || z;
    inverse_valid_ = false;
    for (TriggerShape* c : colliders_) scene_->physics().moved(*c, z);
    for (GameObject* child : children_) child->moved(z);
}

// The world z of everything below is a sum of terms, one per local axis, each the axis's
// share of world z in the parent's frame times the position along it. An axis with no share
// (y under an unturned parent: a tile dropping in) adds a zero before and after the change.
bool GameObject::shifts_world_z(Vec3 to) const {
    settle();
    for (int i = 0; i < 3; ++i) {
        if (to[i] == local_position_[i]) continue;
        const float share = parent_ ? parent_->world_matrix()[i][2] : (i == 2 ? 1.0f : 0.0f);
        if (share != 0 || !std::isfinite(to[i]) || !std::isfinite(local_position_[i])) return true;
    }
    return false;
}

void GameObject::set_parent(GameObject* parent) {
    settle();
    const Vec3 position = this->position();
    const Quat rotation = this->rotation();
    const Vec3 scale = world_scale();
    detach_from_parent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    update_hierarchy();
    moved();
    set_position(position);
    set_rotation(rotation);
    const Vec3 parent_scale = parent_ ? parent_->world_scale() : Vec3(1);
    local_scale_ = scale / parent_scale;
    moved();
    // The pose before was in the old parent's frame: no drawing between the two this step.
    previous_ = {local_position_, local_rotation_, local_scale_};
    pose_step_ = scene_->motion_step();
    scene_->activity_changed(*this);
}

GameObject* GameObject::find_child(std::string_view name) const {
    for (GameObject* child : children_) {
        if (child->name_ == name) return child;
        if (GameObject* found = child->find_child(name)) return found;
    }
    return nullptr;
}

// Most of the scene is never turned: a scale and a shift along the world's axes make such
// an object's matrix from its parent's with a few products, each the one term of the full
// product's sum that is not a zero.
const Mat4& GameObject::recompute_world_matrix() const {
    settle();
    const Mat4* parent = parent_ ? &parent_->world_matrix() : nullptr;
    aligned_ = unturned(local_rotation_) && (!parent_ || parent_->aligned_);
    if (aligned_ && parent) {
        const Mat4& p = *parent;
        const Vec3 s(p[0][0], p[1][1], p[2][2]);
        world_ = Mat4(1);
        world_[0][0] = s.x * local_scale_.x;
        world_[1][1] = s.y * local_scale_.y;
        world_[2][2] = s.z * local_scale_.z;
        world_[3] = glm::vec4(s * local_position_ + Vec3(p[3]), 1);
    } else {
        const Mat4 local = compose(local_position_, local_rotation_, local_scale_);
        world_ = parent ? *parent * local : local;
    }
    dirty_ = z_dirty_ = false;
    return world_;
}

const Mat4& GameObject::inverse_world_matrix() const {
    if (dirty_ || !inverse_valid_) {
        inverse_world_ = glm::inverse(world_matrix());
        inverse_valid_ = true;
    }
    return inverse_world_;
}

// A moving object asks its place every step and is moved at once: the last column of the
// world matrix alone, worked out as the full product would, spares a whole matrix product.
Vec3 GameObject::position() const {
    settle_position();
    if (!parent_) return local_position_;
    if (!dirty_) return Vec3(world_[3]);
    const Mat4& p = parent_->world_matrix();
    const Vec3 l = local_position_;
    return Vec3(p[0] * l.x + p[1] * l.y + p[2] * l.z + p[3] * 1.0f);
}

void GameObject::set_local_position(Vec3 p) {
    settle();
    before_move();
    if (same_bits(p, local_position_)) return;
    // Only colliders keep z ranges: an object with none, here or below, need not ask.
    const bool z = (children_.empty() && colliders_.empty()) || shifts_world_z(p);
    local_position_ = p;
    moved(z);
}

void GameObject::set_local_rotation(Quat q) {
    settle();
    before_move();
    if (same_bits(q, local_rotation_)) return;
    local_rotation_ = q;
    moved();
}

void GameObject::set_local_scale(Vec3 s) {
    settle();
    before_move();
    if (same_bits(s, local_scale_)) return;
    local_scale_ = s;
    moved();
}

void GameObject::set_position(Vec3 position) {
    set_local_position(parent_ ? Vec3(parent_->inverse_world_matrix() * glm::vec4(position, 1)) : position);
}

Quat GameObject::rotation() const { return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_; }

void GameObject::set_rotation(Quat rotation) {
    set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * rotation : rotation);
}

Vec3 GameObject::world_scale() const {
    settle();
    return parent_ ? parent_->world_scale() * local_scale_ : local_scale_;
}

Vec3 GameObject::local_euler_angles() const { return glm::degrees(glm::eulerAngles(local_rotation_)); }

void GameObject::attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    component->index_ = static_cast<std::uint32_t>(components_.size());
    Component& ref = *component;
    components_.push_back(std::move(component));
    scene_->component_added(ref);
}

} // namespace vorla::engine
