/*
 * Draws a node's content through a mask made by a separate stencil node. Because the stencil is
 * outside the child list, each lifecycle call is passed on to it by hand, and setStencil() brings
 * a new stencil to the running state of this node. visit() queues begin-mask, the stencil,
 * begin-content, the content and end, in that order.
 */
#include "engine/render/ClippingNode.h"

#include <new>
#include <utility>

#include "engine/core/Renderer.h"

namespace eng {

ClippingNode* ClippingNode::create() {
    return create(nullptr);
}

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* node = new (std::nothrow) ClippingNode();
    if (node && node->init()) {
        node->setStencil(stencil);
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ClippingNode::~ClippingNode() {
    if (_stencil) {
        if (_stencil->isRunning()) _stencil->onExit();
        _stencil = nullptr;
    }
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == _stencil) return;
    // Holds the new stencil before the old one is let go, in case the old one has the last
    // reference to it.
    RefPtr<Node> next(stencil);
    if (_stencil && _stencil->isRunning()) {
        _stencil->onExitTransitionDidStart();
        _stencil->onExit();
    }
    _stencil = std::move(next);
    if (_stencil && _running) {
        _stencil->onEnter();
        _stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (_stencil && !_stencil->isRunning()) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    // Mirrors onEnter(): the stencil leaves before its owner, having entered after it.
    if (_stencil && _stencil->isRunning()) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (_stencil) _stencil->cleanup();
    Node::cleanup();
}

void ClippingNode::visitContent(Renderer* renderer, uint32_t flags) {
    sortAllChildren();
    std::size_t i = 0;
    // Relies on the sort above. With z orders -1, 0 and 2, the first child is visited before
    // draw() and the other two after it.
    for (; i < _children.size(); ++i) {
        if (_children[i]->getLocalZOrder() >= 0) break;
        _children[i]->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children[i]->visit(renderer, _modelViewTransform, flags);
}

void ClippingNode::visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    uint32_t flags = parentFlags | (_selfFlags & kNodeFlagTransformDirty);
    if (flags & kNodeFlagTransformDirty) _modelViewTransform = parentTransform * getNodeToParentTransform();
    _selfFlags &= ~kNodeFlagTransformDirty;

    // A hidden stencil counts as an empty mask, the same as having none, so no stencil commands
    // are queued.
    if (!_stencil || !_stencil->isVisible()) {
        if (_inverted) visitContent(renderer, flags);
        return;
    }

    // One group, so sorting by global z cannot pull the mask and its content apart.
    renderer->pushGroup(_globalZOrder);
    // The three commands are members because the renderer is given their addresses, which must
    // outlive this call.
    _beginMask.init(_globalZOrder, StencilCommand::Phase::BeginMask, _alphaThreshold, _inverted);
    renderer->addCommand(&_beginMask);
    // The stencil node is visited with this node as its parent space.
    _stencil->visit(renderer, _modelViewTransform, flags | kNodeFlagTransformDirty);
    _beginContent.init(_globalZOrder, StencilCommand::Phase::BeginContent, _alphaThreshold, _inverted);
    renderer->addCommand(&_beginContent);
    visitContent(renderer, flags);
    _end.init(_globalZOrder, StencilCommand::Phase::End, _alphaThreshold, _inverted);
    renderer->addCommand(&_end);
    renderer->popGroup();
}

}  // namespace eng
