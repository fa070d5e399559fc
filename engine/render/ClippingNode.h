#pragma once

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/StencilCommand.h"

namespace eng {

// Draws its children only where the stencil node draws (or, inverted, only
// where it does not). With an alpha threshold below 1 a textured stencil
// counts only where its texels are more opaque than the threshold, so a
// sprite's silhouette becomes the mask. The stencil is not a child: it is
// never drawn visibly, but it runs actions and follows this node's transform.
// Clipping nodes nest (up to 8 deep). Without a stencil the mask is empty:
// nothing shows, or everything when inverted.
class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    void setStencil(Node* stencil);
    Node* getStencil() const { return _stencil; }
    // 1 (default): the stencil's whole quads; lower: only texels with alpha above it.
    void setAlphaThreshold(float threshold) { _alphaThreshold = clampf(threshold, 0.0f, 1.0f); }
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setInverted(bool inverted) { _inverted = inverted; }
    bool isInverted() const { return _inverted; }

    void visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

protected:
    ClippingNode() = default;
    void visitContent(Renderer* renderer, uint32_t flags);

    RefPtr<Node> _stencil;
    float _alphaThreshold = 1.0f;
    bool _inverted = false;
    StencilCommand _beginMask;
    StencilCommand _beginContent;
    StencilCommand _end;
};

}  // namespace eng
