#include "engine/game_object.h"

#include "engine/scene.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace vorla::engine {

bool GameObject::active_in_hierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::set_active(bool active) {
    if (active_ == active) return;
    active_ = active;
    scene_->activity_changed(*this);
}

void GameObject::detach_from_parent() {
    if (!parent_) return;
    std::erase(parent_->children_, this);
    parent_ = nullptr;
}

void GameObject::set_parent(GameObject* parent) {
    const Vec3 position = this->position();
    const Quat rotation = this->rotation();
    const Vec3 scale = world_scale();
    detach_from_parent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    set_position(position);
    set_rotation(rotation);
    const Vec3 parent_scale = parent_ ? parent_->world_scale() : Vec3(1);
    local_scale_ = scale / parent_scale;
    scene_->activity_changed(*this);
}

GameObject* GameObject::find_child(std::string_view name) const {
    for (GameObject* child : children_) {
        if (child->name_ == name) return child;
        if (GameObject* found = child->find_child(name)) return found;
    }
    return nullptr;
}

Mat4 GameObject::world_matrix() const {
    Mat4 local = glm::translate(Mat4(1), local_position_) * glm::toMat4(local_rotation_) *
                 glm::scale(Mat4(1), local_scale_);
    return parent_ ? parent_->world_matrix() * local : local;
}

Vec3 GameObject::position() const {
    return parent_ ? Vec3(parent_->world_matrix() * glm::vec4(local_position_, 1)) : local_position_;
}

void GameObject::set_position(Vec3 position) {
    local_position_ = parent_ ? Vec3(glm::inverse(parent_->world_matrix()) * glm::vec4(position, 1)) : position;
}

Quat GameObject::rotation() const {
    return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

void GameObject::set_rotation(Quat rotation) {
    local_rotation_ = parent_ ? glm::inverse(parent_->rotation()) * rotation : rotation;
}

Vec3 GameObject::world_scale() const { return parent_ ? parent_->world_scale() * local_scale_ : local_scale_; }

Vec3 GameObject::local_euler_angles() const { return glm::degrees(glm::eulerAngles(local_rotation_)); }

void GameObject::attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    scene_->component_added(ref);
}

} // namespace vorla::engine
