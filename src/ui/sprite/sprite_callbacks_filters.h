// The image-filter callbacks: a bound key switches the player's quad to the class's filter
// program (its "Mrt" twin with flag bit 0), and around the draw the class feeds the program one
// float4 of constants in pixel-shader register 136 and, with flag bit 1, writes the second
// render target too.
#pragma once

#include <cstdint>

#include "ui/sprite/sprite_action_player.h"

namespace Prelk::Game::Sprite::Callback {

// The pixel-shader register every filter program reads its constants from.
inline constexpr uint32_t kFilterConstantRegister = 136;
// Callback flag bits of the filters.
inline constexpr uint32_t kFilterMrtProgram = 0x1;
inline constexpr uint32_t kFilterSecondOutput = 0x2;

// A filter's program pair, found by name on first use. The index is kept while the shader table
// still holds that name there, so a table loaded again is searched again; a missing program
// answers a negative index.
class FilterPrograms {
public:
    FilterPrograms(const char* name, const char* mrtName) : names_{name, mrtName} {}
    int32_t Get(bool mrt);
    const char* GetName(bool mrt) const { return names_[mrt ? 1 : 0]; }

private:
    const char* names_[2];
    int32_t indices_[2] = {-1, -1};
    bool reported_[2] = {false, false};  // a missing program is reported once
};

// The texture size a filter divides by: the player's texture, 1 x 1 without one.
void FilterTextureSize(const Eva::EmSpriteActionPlayer* player, float* width, float* height);

class Stroke : public Eva::IEmSpriteActionCallback {
public:
    void OnBind(Eva::EmSpriteActionPlayer* player) override;
    void OnBeginDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) override;
    void OnEndDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) override;
    static FilterPrograms& Programs();
};

// The blurs and the edge detectors share the bind and the draw; each class gives its programs
// and its constants.
class Filter : public Eva::IEmSpriteActionCallback {
public:
    void OnBind(Eva::EmSpriteActionPlayer* player) override;
    void OnBeginDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) override;
    void OnEndDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) override;
    virtual FilterPrograms& GetPrograms() const = 0;

protected:
    virtual void FilterConstants(const int32_t p[3], float width, float height,
                                 float out[4]) const = 0;
};

class Blur : public Filter {
public:
    // p1..p3 of the bound key over a texture of width x height.
    virtual void ComputeConstants(const int32_t p[3], float width, float height,
                                  float out[4]) const = 0;

protected:
    void FilterConstants(const int32_t p[3], float width, float height,
                         float out[4]) const override {
        ComputeConstants(p, width, height, out);
    }
};

class Edge : public Filter {
public:
    // Every edge detector reads the same constants.
    static void ComputeConstants(const int32_t p[3], float width, float height, float out[4]);

protected:
    void FilterConstants(const int32_t p[3], float width, float height,
                         float out[4]) const override {
        ComputeConstants(p, width, height, out);
    }
};

class DirBlur : public Blur {
public:
    FilterPrograms& GetPrograms() const override;
    void ComputeConstants(const int32_t p[3], float width, float height,
                          float out[4]) const override;
};

class RadialBlur : public Blur {
public:
    FilterPrograms& GetPrograms() const override;
    void ComputeConstants(const int32_t p[3], float width, float height,
                          float out[4]) const override;
};

class TwistBlur : public Blur {
public:
    FilterPrograms& GetPrograms() const override;
    void ComputeConstants(const int32_t p[3], float width, float height,
                          float out[4]) const override;
};

class GaussianBlur : public Blur {
public:
    FilterPrograms& GetPrograms() const override;
    void ComputeConstants(const int32_t p[3], float width, float height,
                          float out[4]) const override;
};

class SobelEdge : public Edge {
public:
    FilterPrograms& GetPrograms() const override;
};

class PrewittEdge : public Edge {
public:
    FilterPrograms& GetPrograms() const override;
};

class Laplacian4Edge : public Edge {
public:
    FilterPrograms& GetPrograms() const override;
};

class Laplacian8Edge : public Edge {
public:
    FilterPrograms& GetPrograms() const override;
};

}  // namespace Prelk::Game::Sprite::Callback
