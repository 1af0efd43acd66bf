#pragma once
// Holds the mesh a MeshRenderer on the same object draws.

#include "engine/core/component.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    MeshPtr mesh;  // shared: several objects may show one mesh
};

}  // namespace engine
