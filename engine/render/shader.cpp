/*
 * Keeps the process-wide table of shaders by name. The table is built with its built-in entries on
 * the first call to Find or Register, and a mutex guards it afterwards because worlds on different
 * threads may share it. Shaders are handed out as shared pointers, so a caller's shader outlives
 * its replacement in the table.
 */
#include "engine/render/shader.h"

#include <map>
#include <mutex>

#include "engine/core/log.h"

namespace engine {

namespace {

// Shaders are code, not game state: one table for the process, filled at start and by
// registration, shared by every world.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Shader>> shaders;

    // Runs without the lock: the table is a function-local static, so no other thread can reach it
    // until construction ends.
    Registry() {
        auto add = [&](const char* name, ShaderKind kind, BlendMode blend, int queue) {
            shaders[name] = std::make_shared<Shader>(name, kind, blend, queue);
        };
        add("Unlit/Texture", ShaderKind::Unlit, BlendMode::Opaque, Shader::QUEUE_OPAQUE);
        add("Unlit/Color", ShaderKind::Unlit, BlendMode::Opaque, Shader::QUEUE_OPAQUE);
        add("Unlit/Transparent", ShaderKind::Unlit, BlendMode::Alpha, Shader::QUEUE_TRANSPARENT);
        add("Standard", ShaderKind::Standard, BlendMode::Opaque, Shader::QUEUE_OPAQUE);
        add("Sprites/Default", ShaderKind::Sprite, BlendMode::Alpha, Shader::QUEUE_TRANSPARENT);
        add("Particles/Additive", ShaderKind::Particle, BlendMode::Additive,
            Shader::QUEUE_TRANSPARENT);
        add("Particles/Alpha Blended", ShaderKind::Particle, BlendMode::Alpha,
            Shader::QUEUE_TRANSPARENT);
        add("Particles/Screen", ShaderKind::Particle, BlendMode::Screen, Shader::QUEUE_TRANSPARENT);
        add("UI/Default", ShaderKind::UI, BlendMode::Alpha, Shader::QUEUE_TRANSPARENT);
        add("Hidden/BlitCopy", ShaderKind::Image, BlendMode::Opaque, Shader::QUEUE_OPAQUE);
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

Shader::Shader(std::string name, ShaderKind kind, BlendMode blend, int renderQueue,
               ImageFunction image)
    : name_(std::move(name)),
      kind_(kind),
      blend_(blend),
      renderQueue_(renderQueue),
      image_(std::move(image)) {}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    Registry& r = TheRegistry();
    {
        // The lock covers just the lookup and is released before the warning is logged.
        std::lock_guard lock(r.mutex);
        if (auto it = r.shaders.find(name); it != r.shaders.end()) return it->second;
    }
    Log::Warning("Shader.Find: no shader named '" + name + "'");
    return nullptr;
}

void Shader::Register(std::shared_ptr<Shader> shader) {
    if (!shader) return;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // std::move is only a cast here; the pointer is moved by the assignment, after name() has
    // supplied the key. Replacing a name affects later Find calls, not materials that already hold
    // the old shader.
    r.shaders[shader->name()] = std::move(shader);
}

}  // namespace engine
