// Playing recorded command lists on the graphics device: the state cache of the redundant-state
// filter and the three handler tables (executor, release, filter) indexed by opcode.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/afx_command_buffer.h"

namespace Prelk::Afx {

class Device;

// Last value sent per filtered state. Every byte is 0xCD after creation, after every frame and
// after every callback command, so the first state command of each kind always reaches the
// device. Object slots hold the object's address (the operand is a per-arena index).
struct CommandStateCache {
    static constexpr uint32_t kWords = 91;
    static constexpr uint32_t kColorWrite = 0;  // 0-3 by target
    static constexpr uint32_t kZEnable = 4;
    static constexpr uint32_t kZWriteEnable = 5;
    static constexpr uint32_t kZFunc = 6;
    static constexpr uint32_t kAlphaTestEnable = 7;
    static constexpr uint32_t kAlphaFunc = 8;  // 8 function, 9 reference
    static constexpr uint32_t kStencilEnable = 10;
    static constexpr uint32_t kStencilFunc = 11;  // 11-13 function, reference, read mask
    static constexpr uint32_t kStencilWriteMask = 14;
    static constexpr uint32_t kStencilOp = 15;  // 15-17 fail, depth-fail, pass
    static constexpr uint32_t kCullMode = 18;
    static constexpr uint32_t kBlend = 19;              // 19-22 by slot
    static constexpr uint32_t kSamplerAddress = 23;     // 23-38 by sampler
    static constexpr uint32_t kSamplerFilter = 39;      // 39-54
    static constexpr uint32_t kSamplerAnisotropy = 55;  // 55-70
    static constexpr uint32_t kVertexDeclaration = 72;
    static constexpr uint32_t kVertexShader = 73;
    static constexpr uint32_t kPixelShader = 74;
    static constexpr uint32_t kTexture = 75;  // 75-90 by stage

    uintptr_t words[kWords];

    CommandStateCache() { Invalidate(); }
    void Invalidate() { std::memset(words, 0xCD, sizeof words); }
};

using CommandHandler = int (*)(Device& device, const uint32_t* command);

// The handler tables, exposed so that tests can check them against the opcode list.
CommandHandler GetCommandExecutor(uint32_t opcode);
CommandHandler GetCommandRelease(uint32_t opcode);
CommandHandler GetCommandFilter(uint32_t opcode);

}  // namespace Prelk::Afx
