#pragma once

#include "engine/core/Layer.h"

namespace eng {

// A layer filled with one colour. The colour's alpha becomes the node's
// opacity; drawing uses the displayed (cascaded) colour and opacity.
class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;
    std::string describe() const override;

protected:
    LayerColor() = default;
};

}  // namespace eng
