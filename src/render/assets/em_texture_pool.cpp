// Texture pool singleton.
#include "render/assets/em_texture_pool.h"

namespace Prelk::Eva {

EmTexturePool* EmTexturePool::GetInstance() {
    static EmTexturePool* pool = new EmTexturePool;  // lives to program exit
    return pool;
}

}  // namespace Prelk::Eva
