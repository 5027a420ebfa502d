/*
 * Draws a whole frame by running the passes in order. draw gathers the scene into frame_, clears
 * the target, draws the backdrops and the 3D view at the scaled size, then the overlay at full
 * size. draw_3d works from the same gathered frame: meshes, then world widgets, then effects. Both
 * fill stats_, which starts afresh with each call. The passes share one program cache, and the
 * widget pass also uses the sprite and text caches.
 */
#include "backend/gl/renderer.h"

#include "backend/gl/camera_view.h"
#include "backend/gl/effects_pass.h"
#include "backend/gl/frame_target.h"
#include "backend/gl/mesh_pass.h"
#include "backend/gl/program_cache.h"
#include "backend/gl/scaled_view.h"
#include "backend/gl/sprite_cache.h"
#include "backend/gl/text_cache.h"
#include "backend/gl/ui_pass.h"
#include "engine/game_object.h"
#include "engine/scene.h"

#include <epoxy/gl.h>

namespace vorla::gl {

// Needs a current context, since it queries GL and builds the passes. The caches come first
// because the passes are handed pointers and references to them.
Renderer::Renderer(const std::filesystem::path& assets, platform::Log* log, AntiAliasing antialiasing,
                   const std::filesystem::path& program_cache)
    : programs_(std::make_unique<ProgramCache>(program_cache)),
      sprites_(std::make_unique<SpriteCache>(assets / "images", log)),
      texts_(std::make_unique<TextCache>(assets / "fonts", log)) {
    const bool gles = !epoxy_is_desktop_gl();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const ProgramCache* programs = programs_.get();
    target_ = std::make_unique<FrameTarget>(gles, choose_antialiasing(antialiasing, name ? name : ""), programs);
    meshes_ = std::make_unique<MeshPass>(gles, programs);
    widgets_ = std::make_unique<UiPass>(gles, *sprites_, *texts_, programs);
    effects_ = std::make_unique<EffectsPass>(gles, programs);
    scaled_ = std::make_unique<ScaledView>(gles, programs);
    // Keeps the first error in this order: if the meshes and the target both fail, the meshes'
    // reason is reported.
    for (const std::string* e : {&meshes_->error(), &widgets_->error(), &effects_->error(), &target_->error()})
        if (error_.empty() && !e->empty()) error_ = *e;
}

// Defined here, where the passes' headers are included, because a unique_ptr can only delete a
// complete type.
Renderer::~Renderer() = default;

AntiAliasing Renderer::antialiasing() const { return target_->mode(); }

std::size_t Renderer::cached_texts() const { return texts_->size(); }
std::size_t Renderer::remembered_trails() const { return effects_->history().size(); }

// The first Image among the backdrops decides, and other widgets are passed over. draw uses the
// colour for the clear, the scaled view and the fog, so distant meshes fade into what lies behind
// them.
engine::Color Renderer::backdrop_color() const {
    for (const engine::Widget* w : frame_.backdrops)
        if (const auto* image = dynamic_cast<const engine::Image*>(w)) return image->color;
    return style_.clear_color;
}

void Renderer::draw(const engine::Scene& scene, glm::ivec2 drawable) {
    stats_ = {};
    // A height of 0 would divide by zero in the aspect ratio. The counts are reset before this
    // test, so a skipped frame reports zeros.
    if (!ok() || drawable.x <= 0 || drawable.y <= 0) return;
    frame_.gather(scene);
    // Comes before the camera test, so frames without a 3D view are remembered too.
    effects_->remember(frame_, scene.time());

    const engine::Color clear = backdrop_color();
    target_->begin(drawable);
    glViewport(0, 0, drawable.x, drawable.y);
    // glClear leaves depth alone while the mask is off, whatever state the previous frame ended
    // in.
    glDepthMask(GL_TRUE);
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // What lies under and in the 3D view may be drawn at a share of the resolution (into a
    // buffer cleared to the same colour); the widgets over it always at the full one.
    const glm::ivec2 view = scaled_->begin(drawable, view_scale_, {clear.r, clear.g, clear.b});
    stats_.view_size = view;
    widgets_->begin_frame(clear);
    widgets_->draw_screen(frame_.backdrops, view, frame_.interpolation);
    // Asked after the backdrops and before the 3D view, as it tells MeshPass whether it may leave
    // out opaque meshes lost in the fog.
    const bool plain_backdrop = widgets_->target_untouched();
    widgets_->forget_clear();
    if (frame_.camera) draw_3d(scene, view, {clear.r, clear.g, clear.b}, plain_backdrop);
    scaled_->finish();
    widgets_->draw_screen(frame_.overlay, drawable, frame_.interpolation);
    stats_.program_changes += target_->finish();
    texts_->end_frame();
    const UiPass::Counts& ui = widgets_->counts();
    stats_.widget_draw_calls = ui.draw_calls;
    stats_.widget_clears = ui.clears;
    stats_.widget_clears_skipped = ui.clears_skipped;
    stats_.texture_binds += ui.texture_binds;
    // Added rather than set, because draw_3d and the target's finish have already counted theirs.
    stats_.program_changes += ui.program_changes;
}

// `drawable` is the size the scaled view returned, which may be smaller than the window's.
void Renderer::draw_3d(const engine::Scene& scene, glm::ivec2 drawable, glm::vec3 fog, bool plain_backdrop) {
    const CameraView view =
        make_camera_view(*frame_.camera, float(drawable.x) / float(drawable.y), frame_.interpolation);
    // Blended meshes don't write depth, so their order in the buckets decides how they cover each
    // other; it has to be settled for this eye position before the mesh pass runs.
    frame_.sort_blended(view.position);
    stats_.drew_3d = true;
    const MeshPass::Counts meshes = meshes_->draw(frame_, view, style_, fog, plain_backdrop);
    stats_.mesh_instances = meshes.drawn;
    stats_.mesh_culled = meshes.culled;
    stats_.mesh_fogged = meshes.fogged;
    stats_.mesh_draw_calls = meshes.draw_calls;
    ++stats_.program_changes;
    widgets_->draw_world(frame_.world, view, {style_.fog_start, style_.fog_end});
    stats_.effect_draw_calls = effects_->draw(frame_, scene.time(), view);
    // Each effect draw call counts as one program change.
    stats_.program_changes += stats_.effect_draw_calls;
}

} // namespace vorla::gl
