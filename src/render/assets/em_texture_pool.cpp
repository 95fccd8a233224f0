// Texture pool singleton.
#include "render/assets/em_texture_pool.h"

#include "render/assets/em_texture.h"

namespace Prelk::Eva {

EmTexturePool* EmTexturePool::GetInstance() {
    static EmTexturePool* pool = new EmTexturePool;  // lives to program exit
    return pool;
}

uint32_t EmTexturePool::GetTotalBytes() {
    uint32_t total = 0;
    for (EmTexture* t = table_.First(true); t != nullptr; t = table_.Next(true))
        total += t->GetCountedSize();
    return total;
}

}  // namespace Prelk::Eva
